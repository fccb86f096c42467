#include "ZentrixFrame/Script/ZT_MachineCompiler.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "ZentrixFrame/Script/ZT_PScript.h"
#include "ZentrixFrame/Script/ZT_ScriptObjects.h"
#include "ZentrixFrame/ZT_Log.h"
#include "ZentrixFrame/ZT_TextField.h"

namespace {

using Result = ZT_MachineCompiler::Result;

// Error codes of the language.
enum : int32_t {
    kErrPathAfterType = -1,
    kErrTypeNotAtStart = -2,
    kErrRedeclared = -3,
    kErrTypeWithoutBlank = -4,
    kErrBracket = -6,
    kErrSecondDot = -7,
    kErrFloatSuffix = -8,
    kErrNumberInPath = -9,
    kErrNumberAfterOperand = -10,
    kErrSizeNotAfterName = -12,
    kErrSizeBelowOne = -13,
    kErrNoType = -14,
    kErrCannotCreate = -15,
    kErrCloseBracket = -17,
    kErrParenInPath = -19,
    kErrParenAfterOperand = -21,
    kErrParenAfterOperator = -22,
    kErrWholeArray = -23,
    kErrCloseParen = -24,
    kErrDot = -25,
    kErrPathDots = -26,
    kErrPathEnd = -27,
    kErrSemicolon = -28,
    kErrPostfix = -29,
    kErrNoLeftPlus = -30,
    kErrNotAssignable = -31,
    kErrNoLeftMultiply = -32,
    kErrNoLeftDivide = -33,
    kErrPending = -34,
    kErrIntRegisters = -35,
    kErrFloatRegisters = -36,
    kErrBraceInExpression = -37,
    kErrCloseBraceInExpression = -38,
    kErrCommaInParenthesis = -39,
    kErrComma = -40,
    kErrCommaInInitialiser = -41,
    kErrNoLeftAssign = -42,
    kErrDeclarationAfterStep = -44,
    kErrKeywordAfterStep = -45,
    kErrKeywordNotAtStart = -46,
    kErrSizeNotClosed = -51,
    kErrDeclaration = -52,
    kErrTooManyValues = -53,
    kErrNoValue = -55,
    kErrNoParenthesis = -56,
    kErrElse = -58,
    kErrNotAfterOperand = -59,
    kErrStepTooLong = -60,
    kErrBreakSemicolon = -61,
    kErrBreakOutsideBody = -62,
    kErrUnknownFunction = -63,
    kErrSignature = -64,
    kErrCallGap = -66,
    kErrArgumentCount = -67,
    kErrUnresolved = -68,
    kErrNestedDefinition = -70,
    kErrParameterList = -71,
    kErrParameterOutside = -72,
    kErrBreakOutsideLoop = -73,
    kErrReturnOutside = -74,
    kErrReturnNoResult = -75,
    kErrEndInside = -50,
};

// A handler's answer besides an error: go on, or a statement is complete.
constexpr int32_t kGoOn = 0;
constexpr int32_t kStatementDone = 1;

constexpr int32_t kMaxStepText = 64;

bool isDecimalDigit(char c) {
    return c >= '0' && c <= '9';
}
bool isLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool isNameStart(char c) {
    return isLetter(c) || c == '_' || c == '$';
}
bool isNameChar(char c) {
    return isNameStart(c) || isDecimalDigit(c);
}
bool isSpaceOrTab(char c) {
    return c == ' ' || c == '\t';
}

bool isTypeKeyword(const char* s) {
    return !std::strcmp(s, "float") || !std::strcmp(s, "int") || !std::strcmp(s, "const") ||
           !std::strcmp(s, "string");
}
bool isStatementKeyword(const char* s) {
    return !std::strcmp(s, "return") || !std::strcmp(s, "else") || !std::strcmp(s, "if") ||
           !std::strcmp(s, "for") || !std::strcmp(s, "break");
}

bool isAssignable(uint8_t kind) {
    return kind <= kPreIntElement || kind == kPreFloatObject || kind == kPreIntObject;
}
bool isPostfix(uint8_t op) {
    return op == kOpPostIncrement || op == kOpPostDecrement;
}
bool isAssignment(uint8_t op) {
    return op == kOpAssign || op == kOpAddAssign || op == kOpSubtractAssign ||
           op == kOpMultiplyAssign || op == kOpDivideAssign;
}
// 0 float, 1 int (whole arrays travel as their int slot number).
int32_t typeOf(const ZT_PreCode& e) {
    if (e.kind == kPreFloatArray || e.kind == kPreIntArray) return 1;
    return e.kind & 1;
}

class Compiler {
public:
    explicit Compiler(ZT_PScript& machine) : m(machine) {}

    int32_t compile(int32_t mode, Result* results, int32_t count);

private:
    // ---- one compile() call ----
    // What one compile() call compiles and the state its character
    // handlers share.
    struct Frame {
        int32_t mode;
        Result* results;
        int32_t count;
        int32_t base;
        int32_t entryScope;
        int32_t entryLevel;
        int32_t declType = -1;  // type of the declaration being compiled
        int32_t values = 0;     // initialiser values so far
        bool statementLevel = false;
        bool atStart = false;
    };
    // A statement body ends when the scope stack is back at its depth on
    // entry (after a simple statement, or the "}" of its block).
    bool bodyDone(const Frame& f) const {
        return f.mode == ZT_MachineCompiler::kScope && m.scopeLevel() == f.entryLevel;
    }
    // The character handlers of compile(): nothing to go on, else what
    // compile() returns (an error, or the position after the part).
    std::optional<int32_t> punctuation(char c, Frame& f);
    std::optional<int32_t> closeBrace(Frame& f);
    std::optional<int32_t> closeParenthesis(Frame& f);
    std::optional<int32_t> comma(Frame& f);

    // ---- characters ----
    char peek(int32_t ahead = 0) const {
        const int64_t p = int64_t(m.pos) + ahead;
        return p >= 0 && p < m.length ? m.text[p] : 0;
    }
    void newline() {
        const char c = m.text[m.pos++];
        ++m.line;
        const char d = peek();
        if ((d == '\n' || d == '\r') && d != c) ++m.pos;
    }
    void skipBlanks();
    int32_t readName(char (&out)[64]);
    bool atWord(const char* word) const;

    // ---- entries ----
    ZT_PreCode* last(int32_t base) {
        return m.preCount > base ? &m.preCode[m.preCount - 1] : nullptr;
    }
    static bool expectsOperand(const ZT_PreCode* l) {
        return !l || l->kind == kPreEmpty || l->kind == kPrePrefix;
    }
    int32_t append(const ZT_PreCode& e) {
        if (m.preCount >= ZT_PScript::kPreCodeSize + 2) return kErrPending;
        m.preCode[m.preCount++] = e;
        return kGoOn;
    }
    int32_t pushOperand(int32_t base, const ZT_PreCode& e, int32_t errorAfterOperand);
    // A prefix operator takes the place of the empty entry that waits for an
    // operand (or follows another prefix).
    int32_t appendPrefix(int32_t base, uint8_t op) {
        ZT_PreCode e{};
        e.kind = kPrePrefix;
        e.op = op;
        ZT_PreCode* l = last(base);
        if (l && l->kind == kPreEmpty) {
            *l = e;
            return kGoOn;
        }
        return append(e);
    }
    int32_t appendEmpty() {
        ZT_PreCode e{};
        e.kind = kPreEmpty;
        return append(e);
    }

    // ---- pieces ----
    int32_t name(int32_t mode, int32_t base, int32_t& declType);
    int32_t number(int32_t base);
    int32_t operatorCharacter(int32_t base);
    int32_t binaryOperator(int32_t base, uint8_t op);
    int32_t step(int32_t base, bool increment);
    int32_t parenthesis(int32_t base);
    int32_t variable(ZT_ScriptVariable* v, int32_t mode, int32_t base);
    int32_t path(const char* first, int32_t base);
    bool pathFollowsIndex() const;
    int32_t declaration(const char* keyword, int32_t mode, int32_t base, int32_t& declType);
    int32_t declarator(int32_t type, bool first, int32_t mode, int32_t base, int32_t& declType);
    int32_t initialiser(ZT_ScriptVariable* v);
    int32_t defineFunction(int32_t type, const char* functionName);
    int32_t parameters(ZT_Symbol& s);
    int32_t call(const ZT_ScriptBuiltin& f, int32_t base);
    // A call of `signature` (result letter, then argument letters): the
    // argument list, then the call instruction `opcode` with the first float
    // and int argument registers, which `finish` completes.
    template <class Finish>
    int32_t callWith(const char* signature, int32_t signatureLength, bool userFunction,
                     uint8_t floatOpcode, uint8_t intOpcode, int32_t base, Finish finish);
    int32_t ifStatement();
    int32_t forStatement();
    int32_t breakStatement(int32_t mode);
    int32_t returnStatement();
    int32_t endStatement(int32_t base, Result* results, int32_t count);
    int32_t finishPart(int32_t base, Result* results, int32_t count, uint8_t resultOp);
    void dropPending(int32_t base);

    // ---- code ----
    int32_t writeCode(int32_t from, Result* results, int32_t count);
    int32_t load(ZT_PreCode& e, int32_t index, int32_t from);
    void access(const ZT_PreCode& e, bool store);
    int32_t allocate(int32_t type) {
        const int32_t r = type ? m.i_ix++ : m.f_ix++;
        if (r >= ZT_PScript::kRegisters && m_registerError == 0) {
            m_registerError = type ? kErrIntRegisters : kErrFloatRegisters;
        }
        return std::min(r, ZT_PScript::kRegisters - 1);
    }
    int32_t emitPointer(uint8_t op, int32_t regA, int32_t regB, void* pointer, uint8_t kind);

    ZT_PScript& m;
    int32_t m_registerError = 0;
};

// ---------------------------------------------------------------- characters

void Compiler::skipBlanks() {
    for (;;) {
        const char c = peek();
        if (isSpaceOrTab(c)) {
            ++m.pos;
        } else if (c == '\n' || c == '\r') {
            newline();
        } else if (c == '/' && peek(1) == '/') {
            while (peek() && peek() != '\n' && peek() != '\r') ++m.pos;
        } else if (c == '/' && peek(1) == '*') {
            m.pos += 2;
            while (peek() && !(peek() == '*' && peek(1) == '/')) {
                if (peek() == '\n' || peek() == '\r') {
                    newline();
                } else {
                    ++m.pos;
                }
            }
            if (peek()) m.pos += 2;
        } else {
            return;
        }
    }
}

// Reads a name into `out` (at most 63 characters kept); answers its full
// length.
int32_t Compiler::readName(char (&out)[64]) {
    int32_t n = 0;
    while (isNameChar(peek())) {
        if (n < 63) out[n] = peek();
        ++n;
        ++m.pos;
    }
    out[std::min(n, 63)] = 0;
    return n;
}

bool Compiler::atWord(const char* word) const {
    const int32_t n = int32_t(std::strlen(word));
    for (int32_t k = 0; k < n; ++k) {
        if (peek(k) != word[k]) return false;
    }
    return !isNameChar(peek(n));
}

// ---------------------------------------------------------------- main loop

int32_t Compiler::compile(int32_t mode, Result* results, int32_t count) {
    if (m.nesting >= ZT_MachineCompiler::kMaxNesting) return ZT_MachineCompiler::kErrorNesting;
    struct Nesting {
        ZT_PScript& m;
        explicit Nesting(ZT_PScript& machine) : m(machine) { ++m.nesting; }
        ~Nesting() { --m.nesting; }
    } nesting(m);
    if (m.preCount > ZT_PScript::kPreCodeSize - 1) return kErrPending;
    Frame f{mode, results, count, m.preCount, m.scopeDepth, m.scopeLevel()};
    if (mode == ZT_MachineCompiler::kScope) m.f_ix = m.i_ix = 0;

    for (;;) {
        if (m.i_ix >= ZT_PScript::kRegisters) return kErrIntRegisters;
        if (m.f_ix >= ZT_PScript::kRegisters) return kErrFloatRegisters;
        if (m.preCount > ZT_PScript::kPreCodeSize - 1) return kErrPending;
        if (m.codeFull) return ZT_MachineCompiler::kErrorCodeFull;
        f.statementLevel =
            mode == ZT_MachineCompiler::kTopLevel || mode == ZT_MachineCompiler::kScope;
        f.atStart = m.preCount == f.base && f.declType < 0;
        const char c = peek();

        if (c == 0) {
            if (mode != ZT_MachineCompiler::kTopLevel) return kErrEndInside;
            dropPending(f.base);
            return m.pos;
        }
        if (isSpaceOrTab(c)) {
            ++m.pos;
            continue;
        }
        if (c == '\n' || c == '\r') {
            newline();
            continue;
        }
        if (c == '/' && (peek(1) == '/' || peek(1) == '*')) {
            skipBlanks();
            continue;
        }
        if (isNameStart(c)) {
            const int32_t r = name(mode, f.base, f.declType);
            if (r < 0) return r;
            if (r == kStatementDone && bodyDone(f)) return m.pos;
            continue;
        }
        if (isDecimalDigit(c) || (c == '.' && isDecimalDigit(peek(1)))) {
            const int32_t r = number(f.base);
            if (r < 0) return r;
            continue;
        }
        if (const std::optional<int32_t> done = punctuation(c, f)) return *done;
    }
}

std::optional<int32_t> Compiler::punctuation(char c, Frame& f) {
    const int32_t mode = f.mode;
    int32_t r = kGoOn;
    switch (c) {
        case '?':
            if (peek(1) == '>') {
                if (mode != ZT_MachineCompiler::kTopLevel) return kErrEndInside;
                m.pos += 2;
                dropPending(f.base);
                return m.pos;
            }
            ZT_STD::printv("Conditional Operator not yet implemented. Line %d\n", m.line);
            ++m.pos;
            break;
        case '"':
            ZT_STD::printv("oh, a constant integer array");
            ++m.pos;
            break;
        case '\'':
            ZT_STD::printv("oh, an integer constant");
            ++m.pos;
            break;
        case '.':
            return kErrDot;
        case ';':
            if (!f.statementLevel) return kErrSemicolon;
            ++m.pos;
            r = endStatement(f.base, f.results, f.count);
            if (r < 0) return r;
            f.declType = -1;
            if (bodyDone(f)) return m.pos;
            break;
        case '{':
            if (!f.statementLevel || !f.atStart || f.count > 0) return kErrBraceInExpression;
            ++m.pos;
            m.openScope();
            break;
        case '}':
            return closeBrace(f);
        case '(':
            r = parenthesis(f.base);
            break;
        case ')':
            return closeParenthesis(f);
        case ']':
            if (mode == ZT_MachineCompiler::kIndex) {
                ++m.pos;
                return finishPart(f.base, f.results, f.count, kOpResult);
            }
            return kErrCloseBracket;
        case '[':
            return kErrBracket;
        case ',':
            return comma(f);
        default:
            if (std::strchr("*/+-<>=!", c)) {
                r = operatorCharacter(f.base);
                break;
            }
            if (uint8_t(c) < 32)
                ZT_STD::printv("Ouch, read character %d on line %d\n", int32_t(c), m.line);
            ZT_STD::printv("ERROR: Unknown instruction in Line %d: '%c'\n", m.line, int32_t(c));
            ++m.pos;
            break;
    }
    if (r < 0) return r;
    return std::nullopt;
}

std::optional<int32_t> Compiler::closeBrace(Frame& f) {
    const int32_t mode = f.mode;
    if (mode == ZT_MachineCompiler::kInitialiser) {
        ++m.pos;
        ZT_PreCode* l = last(f.base);
        if (l) {
            if (expectsOperand(l)) return kErrCommaInInitialiser;
            if (l->op == 0) l->op = kOpArgument;
            ++f.values;
        }
        if (f.values > f.count) return kErrTooManyValues;
        m.argumentCount = f.values;
        const int32_t r = writeCode(f.base, f.results, f.values);
        return r < 0 ? r : m.pos;
    }
    if (!f.statementLevel || !f.atStart) return kErrCloseBraceInExpression;
    if (m.scopeDepth <= 0 || (mode == ZT_MachineCompiler::kScope && m.scopeDepth <= f.entryScope)) {
        return ZT_MachineCompiler::kErrorStrayBrace;
    }
    ++m.pos;
    ZT_STD::printv("closing scope... line %d\n", m.line);
    m.closeScope();
    if (bodyDone(f)) return m.pos;
    return std::nullopt;
}

std::optional<int32_t> Compiler::closeParenthesis(Frame& f) {
    const int32_t mode = f.mode;
    if (mode == ZT_MachineCompiler::kParenthesis) {
        ++m.pos;
        return finishPart(f.base, f.results, f.count, kOpResult);
    }
    if (mode == ZT_MachineCompiler::kArguments) {
        ++m.pos;
        ZT_PreCode* l = last(f.base);
        if (l) {
            if (expectsOperand(l)) return kErrNoValue;
            if (l->op == 0) l->op = kOpArgument;
        }
        int32_t n = 0;
        for (int32_t i = f.base; i < m.preCount; ++i) {
            const ZT_PreCode& e = m.preCode[i];
            if (e.kind != kPrePrefix && !isPostfix(e.op) && e.op == kOpArgument) ++n;
        }
        m.argumentCount = n;
        if (n != f.count) return kErrArgumentCount;
        const int32_t r = writeCode(f.base, f.results, f.count);
        return r < 0 ? r : m.pos;
    }
    return kErrCloseParen;
}

std::optional<int32_t> Compiler::comma(Frame& f) {
    const int32_t mode = f.mode;
    int32_t r = kGoOn;
    if (mode == ZT_MachineCompiler::kArguments || mode == ZT_MachineCompiler::kInitialiser) {
        ZT_PreCode* l = last(f.base);
        if (expectsOperand(l)) {
            return mode == ZT_MachineCompiler::kInitialiser ? kErrCommaInInitialiser : kErrNoValue;
        }
        l->op = kOpArgument;
        ++m.pos;
        if (mode == ZT_MachineCompiler::kInitialiser && ++f.values > f.count) {
            return kErrTooManyValues;
        }
        r = appendEmpty();
    } else if (f.statementLevel && f.declType >= 0) {
        ++m.pos;
        ZT_PreCode* l = last(f.base);
        if (l) {
            if (expectsOperand(l)) return kErrNoValue;
            if (l->op == 0) l->op = kOpResult;
            r = writeCode(f.base, nullptr, 0);
            if (r < 0) return r;
        }
        r = declarator(f.declType, false, mode, f.base, f.declType);
    } else {
        return mode == ZT_MachineCompiler::kParenthesis ? kErrCommaInParenthesis : kErrComma;
    }
    if (r < 0) return r;
    return std::nullopt;
}

void Compiler::dropPending(int32_t base) {
    if (m.preCount > base) {
        ZT_STD::printv("unfinished statement dropped in Line %d\n", m.line);
        m.preCount = base;
    }
}

int32_t Compiler::finishPart(int32_t base, Result* results, int32_t count, uint8_t resultOp) {
    ZT_PreCode* l = last(base);
    if (expectsOperand(l)) return kErrNoValue;
    if (l->op == 0) l->op = resultOp;
    const int32_t r = writeCode(base, results, count);
    return r < 0 ? r : m.pos;
}

int32_t Compiler::endStatement(int32_t base, Result* results, int32_t count) {
    ZT_PreCode* l = last(base);
    if (l && expectsOperand(l)) return kErrNoValue;
    if (m.preCount > base || count > 0) {
        if (l && l->op == 0) l->op = kOpResult;
        const int32_t r = writeCode(base, results, count);
        if (r < 0) return r;
        if (m.emit(kOpEndOfLine, 0, 0, m.line) < 0) return ZT_MachineCompiler::kErrorCodeFull;
    } else {
        ZT_STD::printv("nothing to write in Line %d\n", m.line);
    }
    m.preCount = base;
    m.f_ix = m.i_ix = 0;
    return kGoOn;
}

// ---------------------------------------------------------------- operands

int32_t Compiler::pushOperand(int32_t base, const ZT_PreCode& e, int32_t errorAfterOperand) {
    ZT_PreCode* l = last(base);
    if (l && l->kind == kPreEmpty) {
        *l = e;
        return kGoOn;
    }
    if (expectsOperand(l)) return append(e);
    return errorAfterOperand;
}

int32_t Compiler::number(int32_t base) {
    const int32_t start = m.pos;
    bool dot = false;
    while (isDecimalDigit(peek()) || peek() == '.') {
        if (peek() == '.') {
            if (dot) return kErrSecondDot;
            dot = true;
        }
        ++m.pos;
    }
    const int32_t end = m.pos;
    if (peek() == 'f') {
        if (!dot) return kErrFloatSuffix;
        ++m.pos;
    }
    ZT_PreCode e{};
    if (dot) {
        // from_chars wants a digit first: ".5" is read as "0.5".
        std::string digits = m.text[start] == '.' ? "0" : "";
        digits.append(m.text + start, size_t(end - start));
        float value = 0.0f;
        std::from_chars(digits.data(), digits.data() + digits.size(), value);
        e.kind = kPreFloatConstant;
        std::memcpy(&e.value.bits, &value, 4);
    } else {
        uint32_t value = 0;
        for (int32_t k = start; k < end; ++k) value = value * 10u + uint32_t(m.text[k] - '0');
        e.kind = kPreIntConstant;
        e.value.bits = int32_t(value);
    }
    return pushOperand(base, e, kErrNumberAfterOperand);
}

int32_t Compiler::variable(ZT_ScriptVariable* v, int32_t mode, int32_t base) {
    ZT_PreCode e{};
    e.value.variable = v;
    if (v->type <= kScriptInt) {
        e.kind = uint8_t(v->type);
        return pushOperand(base, e, kErrParenAfterOperand);
    }
    if (peek() == '[') {
        ++m.pos;
        Result index{1, -1};
        const int32_t r = compile(ZT_MachineCompiler::kIndex, &index, 1);
        if (r < 0) return r;
        e.kind = v->type == kScriptFloatArray ? kPreFloatElement : kPreIntElement;
        e.regB = uint8_t(index.reg);
        m.i_ix = std::max(m.i_ix, index.reg + 1);
        return pushOperand(base, e, kErrParenAfterOperand);
    }
    if (mode != ZT_MachineCompiler::kArguments) {
        // A whole array stands only in an argument list or before "=".
        const int32_t pos = m.pos, line = m.line;
        skipBlanks();
        const bool initialiser = peek() == '=' && peek(1) != '=';
        m.pos = pos;
        m.line = line;
        if (!initialiser) return kErrWholeArray;
    }
    e.kind = v->type == kScriptFloatArray ? kPreFloatArray : kPreIntArray;
    return pushOperand(base, e, kErrParenAfterOperand);
}

int32_t Compiler::parenthesis(int32_t base) {
    ZT_PreCode* l = last(base);
    if (!expectsOperand(l)) return l->postfixCopy ? kErrParenAfterOperator : kErrParenAfterOperand;
    ++m.pos;
    Result r{-1, -1};
    const int32_t rc = compile(ZT_MachineCompiler::kParenthesis, &r, 1);
    if (rc < 0) return rc;
    ZT_PreCode e{};
    e.kind = r.type == 0 ? kPreFloatResult : kPreIntResult;
    e.regA = uint8_t(r.reg);
    if (r.type == 0) {
        m.f_ix = std::max(m.f_ix, r.reg + 1);
    } else {
        m.i_ix = std::max(m.i_ix, r.reg + 1);
    }
    return pushOperand(base, e, kErrParenAfterOperand);
}

// ---------------------------------------------------------------- operators

int32_t Compiler::operatorCharacter(int32_t base) {
    const char c = peek();
    const char d = peek(1);
    auto take = [&](int32_t n, uint8_t op) {
        m.pos += n;
        return binaryOperator(base, op);
    };
    switch (c) {
        case '*':
            return d == '=' ? take(2, kOpMultiplyAssign) : take(1, kOpMultiply);
        case '/':
            return d == '=' ? take(2, kOpDivideAssign) : take(1, kOpDivide);
        case '+':
            if (d == '+') {
                m.pos += 2;
                return step(base, true);
            }
            return d == '=' ? take(2, kOpAddAssign) : take(1, kOpAdd);
        case '-':
            if (d == '-') {
                m.pos += 2;
                return step(base, false);
            }
            return d == '=' ? take(2, kOpSubtractAssign) : take(1, kOpSubtract);
        case '<':
            if (d == '<') return take(2, kOpShiftLeft);
            return d == '=' ? take(2, kOpLessEqual) : take(1, kOpLess);
        case '>':
            if (d == '>') return take(2, kOpShiftRight);
            return d == '=' ? take(2, kOpGreaterEqual) : take(1, kOpGreater);
        case '=':
            return d == '=' ? take(2, kOpEqual) : take(1, kOpAssign);
        default: {  // '!'
            if (d == '=') return take(2, kOpNotEqual);
            if (!expectsOperand(last(base))) return kErrNotAfterOperand;
            ++m.pos;
            return appendPrefix(base, kOpNot);
        }
    }
}

int32_t Compiler::binaryOperator(int32_t base, uint8_t op) {
    ZT_PreCode* l = last(base);
    if (expectsOperand(l)) {
        if (op == kOpSubtract) return appendPrefix(base, kOpNegate);
        if (op == kOpMultiply) return kErrNoLeftMultiply;
        if (op == kOpDivide) return kErrNoLeftDivide;
        if (isAssignment(op)) return kErrNoLeftAssign;
        return kErrNoLeftPlus;
    }
    if (isAssignment(op)) {
        if (op == kOpAssign && (l->kind == kPreFloatArray || l->kind == kPreIntArray)) {
            ZT_ScriptVariable* v = l->value.variable;
            --m.preCount;
            skipBlanks();
            if (peek() != '{') return kErrDeclaration;
            ++m.pos;
            return initialiser(v);
        }
        if (!isAssignable(l->kind)) return kErrNotAssignable;
    }
    l->op = op;
    return appendEmpty();
}

int32_t Compiler::step(int32_t base, bool increment) {
    ZT_PreCode* l = last(base);
    if (expectsOperand(l)) return appendPrefix(base, increment ? kOpIncrement : kOpDecrement);
    if (!isAssignable(l->kind)) return kErrPostfix;
    // The operand is incremented after the statement; a copy of it, with
    // the old value, is what the rest of the expression uses.
    l->op = increment ? kOpPostIncrement : kOpPostDecrement;
    ZT_PreCode copy = *l;
    copy.op = 0;
    copy.postfixCopy = true;
    copy.consumed = false;
    return append(copy);
}

// ---------------------------------------------------------------- names

bool Compiler::pathFollowsIndex() const {
    int32_t depth = 0;
    for (int32_t k = 0; peek(k); ++k) {
        const char c = peek(k);
        if (c == '[') ++depth;
        if (c == ']' && --depth == 0) return peek(k + 1) == '.';
        if (c == ';' || c == '\n' || c == '\r') return false;
    }
    return false;
}

int32_t Compiler::name(int32_t mode, int32_t base, int32_t& declType) {
    char text[64];
    const int32_t n = readName(text);
    if (n > 63) return ZT_MachineCompiler::kErrorNameTooLong;
    ZT_PreCode* l = last(base);
    const bool atStart = m.preCount == base && declType < 0;
    const bool afterStep =
        l && l->kind == kPrePrefix && (l->op == kOpIncrement || l->op == kOpDecrement);
    ZT_ScriptVariable* v = m.findVariable(text);

    if (peek() == '.' ||
        (peek() == '[' && !(v && v->type >= kScriptFloatArray) && pathFollowsIndex())) {
        return path(text, base);
    }
    if (isTypeKeyword(text)) {
        if (mode != ZT_MachineCompiler::kTopLevel && mode != ZT_MachineCompiler::kScope) {
            return kErrParameterOutside;
        }
        if (afterStep) return kErrDeclarationAfterStep;
        if (!atStart) return kErrTypeNotAtStart;
        return declaration(text, mode, base, declType);
    }
    if (v) return variable(v, mode, base);
    if (isStatementKeyword(text)) {
        if (afterStep) return kErrKeywordAfterStep;
        if (!atStart ||
            (mode != ZT_MachineCompiler::kTopLevel && mode != ZT_MachineCompiler::kScope)) {
            return !std::strcmp(text, "break") && atStart ? kErrBreakOutsideBody
                                                          : kErrKeywordNotAtStart;
        }
        if (!std::strcmp(text, "if")) return ifStatement();
        if (!std::strcmp(text, "for")) return forStatement();
        if (!std::strcmp(text, "break")) return breakStatement(mode);
        if (!std::strcmp(text, "return")) return returnStatement();
        return kErrElse;
    }
    // A call: "(" directly or after one blank.
    int32_t gap = -1;
    if (peek() == '(') gap = 0;
    if (isSpaceOrTab(peek()) && peek(1) == '(') gap = 1;
    if (gap >= 0) {
        const ZT_ScriptBuiltin* f = m.keywords->findFunction(text);
        if (!f) return kErrUnknownFunction;
        m.pos += gap + 1;
        return call(*f, base);
    }
    if (peek() && !isSpaceOrTab(peek()) && peek(1) == '(' && m.keywords->findFunction(text)) {
        return kErrCallGap;
    }
    ZT_STD::printv("unknown name '%s' dropped in Line %d\n", text, m.line);
    return kGoOn;
}

int32_t Compiler::path(const char* first, int32_t base) {
    // A segment names a module, a parameter or a property, none longer than
    // the 31 characters of a name field; a longer segment is refused, never
    // cut into a name that might resolve to something else.
    ZT_ScriptPath p;
    if (std::strlen(first) > 31) return ZT_MachineCompiler::kErrorNameTooLong;
    ZT_copyTextField(p.segments[0], sizeof p.segments[0], first);
    p.count = 1;
    int32_t current = 0;
    for (;;) {
        if (peek() == '[') {
            ++m.pos;
            Result index{1, -1};
            const int32_t r = compile(ZT_MachineCompiler::kIndex, &index, 1);
            if (r < 0) return r;
            p.indexed[current] = true;
            p.registers[current] = int8_t(index.reg);
            m.i_ix = std::max(m.i_ix, index.reg + 1);
            continue;
        }
        if (peek() != '.') break;
        ++m.pos;
        const char c = peek();
        if (c == '.') return kErrPathDots;
        if (isDecimalDigit(c)) return kErrNumberInPath;
        if (c == '(') return kErrParenInPath;
        if (!isNameStart(c)) return kErrPathEnd;
        char segment[64];
        if (readName(segment) > 31) return ZT_MachineCompiler::kErrorNameTooLong;
        if (p.count == ZT_ScriptPath::kMaxSegments) {
            ZT_STD::printv("Eeeek, more than 7 dots in an Object. That doesn't work here/n");
            current = ZT_ScriptPath::kMaxSegments - 1;
            p.indexed[current] = false;
            p.registers[current] = -1;
        } else {
            current = p.count++;
        }
        ZT_copyTextField(p.segments[current], sizeof p.segments[current], segment);
    }
    if (p.count < 2) return kErrPathEnd;
    if (peek() == '(' || (isSpaceOrTab(peek()) && peek(1) == '(')) {
        ZT_AudioObjectMethod* method = m.keywords->resolveMethod(p);
        if (!method) return kErrUnresolved;
        for (int32_t k = 0; k < ZT_ScriptPath::kMaxSegments; ++k) {
            method->indexMap[k] = p.registers[k];
        }
        m.pos += isSpaceOrTab(peek()) ? 2 : 1;
        char signature[ZT_AudioObjectMethod::kMaxArguments + 2] = {method->resultLetter};
        std::memcpy(signature + 1, method->argumentLetters, ZT_AudioObjectMethod::kMaxArguments);
        return callWith(signature, method->signatureLength, false, kOpCallObjectF, kOpCallObjectI,
                        base, [&](ZT_ScriptInstruction& in) { in.value.object = method; });
    }
    ZTM_ObjectProperty* accessor = m.keywords->resolveObject(p);
    if (!accessor) return kErrUnresolved;
    for (int32_t k = 0; k < ZT_ScriptPath::kMaxSegments; ++k) {
        accessor->indexMap[k] = p.registers[k];
    }
    ZT_PreCode e{};
    e.kind = accessor->resultIsInt ? kPreIntObject : kPreFloatObject;
    e.value.object = accessor;
    return pushOperand(base, e, kErrParenAfterOperand);
}

// ---------------------------------------------------------------- declarations

int32_t Compiler::declaration(const char* keyword, int32_t mode, int32_t base, int32_t& declType) {
    char type[64];
    std::strcpy(type, keyword);
    if (!std::strcmp(type, "const")) {
        if (!isSpaceOrTab(peek())) return kErrTypeWithoutBlank;
        while (isSpaceOrTab(peek())) ++m.pos;
        if (!isNameStart(peek())) return kErrNoType;
        readName(type);
        if (std::strcmp(type, "float") && std::strcmp(type, "int") && std::strcmp(type, "string")) {
            return kErrNoType;
        }
    }
    if (!isSpaceOrTab(peek())) return kErrTypeWithoutBlank;
    declType = !std::strcmp(type, "float") ? kScriptFloat
               : !std::strcmp(type, "int") ? kScriptInt
                                           : kScriptString;
    return declarator(declType, true, mode, base, declType);
}

int32_t Compiler::declarator(int32_t type, bool first, int32_t mode, int32_t base,
                             int32_t& declType) {
    skipBlanks();
    if (!isNameStart(peek())) return kErrDeclaration;
    char text[64];
    const int32_t n = readName(text);
    if (n > 63) return ZT_MachineCompiler::kErrorNameTooLong;
    if (peek() == '.') return kErrPathAfterType;
    if (first && (peek() == '(' || (isSpaceOrTab(peek()) && peek(1) == '('))) {
        declType = -1;
        return defineFunction(type, text);
    }
    if (n > 31) return ZT_MachineCompiler::kErrorNameTooLong;
    if (m.findVariable(text)) return kErrRedeclared;
    int32_t elements = 0;
    if (peek() == '[') {
        ++m.pos;
        int32_t digits = 0;
        while (isDecimalDigit(peek())) {
            if (++digits > 8) return kErrSizeNotClosed;
            elements = elements * 10 + (peek() - '0');
            ++m.pos;
        }
        if (peek() != ']') return kErrSizeNotClosed;
        ++m.pos;
        if (elements < 1) return kErrSizeBelowOne;
    } else {
        skipBlanks();
        if (peek() == '[') return kErrSizeNotAfterName;
    }
    ZT_ScriptVariable* v = m.declareVariable(text, type, elements, 0);
    if (!v) return kErrCannotCreate;
    v->scopeDepth = m.scopeDepth;
    skipBlanks();
    const char c = peek();
    if (c == ',' || c == ';') return kGoOn;
    if (c == '=' && peek(1) != '=') {
        if (elements > 0) {
            ++m.pos;
            skipBlanks();
            if (peek() != '{') return kErrDeclaration;
            ++m.pos;
            return initialiser(v);
        }
        ZT_PreCode e{};
        e.kind = uint8_t(v->type);
        e.value.variable = v;
        return pushOperand(base, e, kErrParenAfterOperand);
    }
    (void)mode;
    return kErrDeclaration;
}

// After "{": the values, then one store per value into elements 0, 1, ...
int32_t Compiler::initialiser(ZT_ScriptVariable* v) {
    const bool isFloat = v->type == kScriptFloatArray;
    // Room for every value a statement can hold; the element count is the
    // limit the values are checked against.
    std::vector<Result> results(ZT_PScript::kPreCodeSize + 4, Result{isFloat ? 0 : 1, -1});
    const int32_t r = compile(ZT_MachineCompiler::kInitialiser, results.data(), v->elementCount);
    if (r < 0) return r;
    const int32_t n = m.argumentCount;
    const int32_t indexReg = m.i_ix + (isFloat ? 0 : n);
    if (indexReg >= ZT_PScript::kRegisters) return kErrIntRegisters;
    for (int32_t k = 0; k < n; ++k) {
        m.emit(kOpLoadConstI, indexReg, 0, k, kPreIntConstant);
        m.emit(isFloat ? kOpStoreElementF : kOpStoreElementI, results[size_t(k)].reg, indexReg,
               v->slot, uint8_t(v->type));
    }
    return m.codeFull ? ZT_MachineCompiler::kErrorCodeFull : kGoOn;
}

// ---------------------------------------------------------------- functions

int32_t Compiler::defineFunction(int32_t type, const char* functionName) {
    if (m.inFunction) return kErrNestedDefinition;
    if (isSpaceOrTab(peek())) ++m.pos;
    ++m.pos;  // "("
    const int32_t over = m.emit(kOpBranch, 0, 0, 1);
    if (over < 0) return ZT_MachineCompiler::kErrorCodeFull;
    auto symbol = std::make_unique<ZT_Symbol>();
    ZT_Symbol& s = *symbol;
    s.codeStart = m.codeCount;
    ZT_copyTextField(s.name, sizeof s.name, functionName);  // readName kept at most 63
    s.signature[0] = type == kScriptFloat ? 'F' : type == kScriptInt ? 'I' : 'C';
    s.signatureLength = 1;
    m.openScope();
    const int32_t r = parameters(s);
    if (r < 0) return r;
    ZT_STD::printv("Okay, Symbol '%s' has %d Arguments: %s\n", s.name, s.signatureLength - 1,
                   s.signature);
    m.keywords->addFunction(std::move(symbol));
    m.function = &s;
    const bool wasInLoop = m.inLoop;
    m.inLoop = false;  // a break in the body must not jump out of the function
    m.inFunction = true;
    m.f_ix = m.i_ix = 0;
    const int32_t body = compile(ZT_MachineCompiler::kScope, nullptr, 0);
    if (body < 0) return body;
    m.inFunction = false;
    m.function = nullptr;
    m.inLoop = wasInLoop;
    m.closeScope();
    if (m.codeCount == 0 || m.code[m.codeCount - 1].opcode != kOpRTS) m.emit(kOpRTS);
    m.code[over].value.i = m.codeCount - over;
    return m.codeFull ? ZT_MachineCompiler::kErrorCodeFull : kStatementDone;
}

int32_t Compiler::parameters(ZT_Symbol& s) {
    for (;;) {
        skipBlanks();
        if (peek() == ')') {
            if (s.signatureLength == 1) return kErrParameterList;
            ++m.pos;
            return kGoOn;
        }
        if (!isNameStart(peek())) return kErrParameterList;
        char keyword[64];
        readName(keyword);
        if (!std::strcmp(keyword, "const")) {
            if (!isSpaceOrTab(peek())) return kErrTypeWithoutBlank;
            while (isSpaceOrTab(peek())) ++m.pos;
            readName(keyword);
        }
        const bool isFloat = !std::strcmp(keyword, "float");
        if (!isFloat && std::strcmp(keyword, "int")) return kErrParameterList;
        if (!isSpaceOrTab(peek())) return kErrTypeWithoutBlank;
        skipBlanks();
        if (!isNameStart(peek())) return kErrParameterList;
        char text[64];
        if (readName(text) > 31) return ZT_MachineCompiler::kErrorNameTooLong;
        if (peek() == '[') return kErrParameterList;
        if (m.findVariable(text)) return kErrRedeclared;
        const int32_t index = s.signatureLength - 1;
        if (index >= ZT_Symbol::kMaxParameters) return ZT_MachineCompiler::kErrorTooManyParameters;
        ZT_ScriptVariable* v = m.declareVariable(text, isFloat ? kScriptFloat : kScriptInt, 0, 0);
        if (!v) return kErrCannotCreate;
        v->scopeDepth = m.scopeDepth;
        s.parameters[index] = v;
        s.signature[s.signatureLength++] = isFloat ? 'F' : 'I';
        skipBlanks();
        if (peek() == ',') {
            ++m.pos;
            continue;
        }
        if (peek() == ')') {
            ++m.pos;
            return kGoOn;
        }
        return kErrParameterList;
    }
}

int32_t Compiler::call(const ZT_ScriptBuiltin& f, int32_t base) {
    return callWith(f.signature, f.signatureLength, f.symbol != nullptr, kOpCallF, kOpCallI, base,
                    [&](ZT_ScriptInstruction& in) {
                        in.routine = f.routine;
                        if (f.symbol) in.value.symbol = f.symbol;
                    });
}

template <class Finish>
int32_t Compiler::callWith(const char* signature, int32_t signatureLength, bool userFunction,
                           uint8_t floatOpcode, uint8_t intOpcode, int32_t base, Finish finish) {
    const int32_t parameterCount = signatureLength - 1;
    Result results[16];
    bool hasFloat = false, hasInt = false;
    for (int32_t k = 0; k < parameterCount && k < 15; ++k) {
        // F float, I int, f float array, i int array: result types 0 to 3.
        static const char kLetters[] = "FIfi";
        const char letter = signature[k + 1];
        const char* at = letter ? std::strchr(kLetters, letter) : nullptr;
        if (!at) return kErrSignature;
        results[k] = {int32_t(at - kLetters), -1};
        hasFloat |= results[k].type == 0;
        hasInt |= results[k].type != 0;
    }
    const int32_t r = compile(ZT_MachineCompiler::kArguments, results, parameterCount);
    if (r < 0) return r;
    const char letter = signature[0];
    if (letter != 'F' && letter != 'I') return kErrSignature;
    int32_t nf = m.f_ix, ni = m.i_ix;
    for (int32_t k = parameterCount - 1; k >= 0; --k) {
        if (results[k].type == 0) nf = results[k].reg;
        if (results[k].type != 0) ni = results[k].reg;
    }
    if (userFunction &&
        (nf > ZT_PScript::kMaxSavedRegisters || ni > ZT_PScript::kMaxSavedRegisters)) {
        return ZT_MachineCompiler::kErrorSavedRegisters;
    }
    const int32_t at = m.emit(letter == 'F' ? floatOpcode : intOpcode, nf, ni, 0);
    if (at < 0) return ZT_MachineCompiler::kErrorCodeFull;
    finish(m.code[at]);
    ZT_PreCode e{};
    e.kind = letter == 'F' ? kPreFloatResult : kPreIntResult;
    e.regA = uint8_t(letter == 'F' ? nf : ni);
    m.f_ix = letter == 'F' ? nf + 1 : (hasFloat ? nf : m.f_ix);
    m.i_ix = letter == 'I' ? ni + 1 : (hasInt ? ni : m.i_ix);
    return pushOperand(base, e, kErrParenAfterOperand);
}

// ---------------------------------------------------------------- statements

int32_t Compiler::ifStatement() {
    if (peek() == '(') {
        ++m.pos;
    } else if (isSpaceOrTab(peek()) && peek(1) == '(') {
        m.pos += 2;
    } else {
        return kErrNoParenthesis;
    }
    Result condition{1, -1};
    int32_t r = compile(ZT_MachineCompiler::kParenthesis, &condition, 1);
    if (r < 0) return r;
    const int32_t reg = condition.reg;
    const int32_t skip = m.emit(kOpBranchFalse, reg, 0, 1);
    if (skip < 0) return ZT_MachineCompiler::kErrorCodeFull;
    r = compile(ZT_MachineCompiler::kScope, nullptr, 0);
    if (r < 0) return r;
    // The condition register says whether the body ran, for an "else".
    if (m.emit(kOpLoadConstI, reg, 0, 1, kPreIntConstant) < 0) {
        return ZT_MachineCompiler::kErrorCodeFull;
    }
    m.code[skip].value.i = m.codeCount - skip;
    ZT_STD::printv("if not taken branches %d ByteCodes to to %d\n", m.codeCount - skip,
                   m.codeCount);
    const int32_t pos = m.pos, line = m.line;
    skipBlanks();
    if (!atWord("else")) {
        m.pos = pos;
        m.line = line;
        return kStatementDone;
    }
    m.pos += 4;
    const int32_t taken = m.emit(kOpBranchTrue, reg, 0, 1);
    if (taken < 0) return ZT_MachineCompiler::kErrorCodeFull;
    r = compile(ZT_MachineCompiler::kScope, nullptr, 0);
    if (r < 0) return r;
    m.code[taken].value.i = m.codeCount - taken;
    ZT_STD::printv("if taken branches else %d ByteCodes to to %d\n", m.codeCount - taken,
                   m.codeCount);
    return kStatementDone;
}

int32_t Compiler::forStatement() {
    if (peek() == '(') {
        ++m.pos;
    } else if (isSpaceOrTab(peek()) && peek(1) == '(') {
        m.pos += 2;
    } else {
        return kErrNoParenthesis;
    }
    m.openScope();
    const bool wasInLoop = m.inLoop;
    m.inLoop = true;
    int32_t r = compile(ZT_MachineCompiler::kScope, nullptr, 0);  // initialisation
    if (r < 0) return r;
    const int32_t loopStart = m.codeCount;
    skipBlanks();
    if (peek() == ';') return ZT_MachineCompiler::kErrorNoCondition;
    Result condition{1, -1};
    r = compile(ZT_MachineCompiler::kScope, &condition, 1);
    if (r < 0) return r;
    const int32_t exit = m.emit(kOpBranchFalse, condition.reg, 0, 1);
    if (exit < 0) return ZT_MachineCompiler::kErrorCodeFull;

    // The step text runs after the body: find the ")" that closes the header.
    int32_t depth = 0, end = m.pos;
    for (; end < m.length; ++end) {
        const char c = m.text[end];
        if (c == '(') ++depth;
        if (c == ')' && depth-- == 0) break;
    }
    if (end >= m.length) return kErrEndInside;
    const int32_t stepLength = end - m.pos;
    if (stepLength > kMaxStepText) return kErrStepTooLong;
    char stepText[kMaxStepText + 2];
    std::memcpy(stepText, m.text + m.pos, size_t(stepLength));
    stepText[stepLength] = ';';
    while (m.pos < end) {
        if (peek() == '\n' || peek() == '\r') {
            newline();
        } else {
            ++m.pos;
        }
    }
    m.pos = end + 1;

    ZT_STD::printv("Starting FOR in line %d\n", m.line);
    r = compile(ZT_MachineCompiler::kScope, nullptr, 0);
    if (r < 0) return r;
    ZT_STD::printv("Finished FOR in line %d\n", m.line);

    const char* text = m.text;
    const int32_t length = m.length, pos = m.pos, line = m.line;
    m.text = stepText;
    m.length = stepLength + 1;
    m.pos = 0;
    r = compile(ZT_MachineCompiler::kScope, nullptr, 0);
    m.text = text;
    m.length = length;
    m.pos = pos;
    m.line = line;
    if (r < 0) return r;

    const int32_t back = m.emit(kOpBranch);
    if (back < 0) return ZT_MachineCompiler::kErrorCodeFull;
    m.code[back].value.i = loopStart - back;
    m.code[exit].value.i = m.codeCount - exit;
    for (int32_t k = exit + 1; k < m.codeCount; ++k) {
        ZT_ScriptInstruction& in = m.code[k];
        if (in.opcode == kOpBranch && in.kind == kPreEmpty) {
            in.value.i = m.codeCount - k;
            in.kind = 16;
        }
    }
    m.inLoop = wasInLoop;
    m.closeScope();
    return kStatementDone;
}

int32_t Compiler::breakStatement(int32_t mode) {
    if (mode != ZT_MachineCompiler::kScope) return kErrBreakOutsideBody;
    if (!m.inLoop) return kErrBreakOutsideLoop;
    skipBlanks();
    if (peek() != ';') return kErrBreakSemicolon;
    ++m.pos;
    // A placeholder the loop turns into a branch to its end.
    if (m.emit(kOpBranch, 0, 0, 1, kPreEmpty) < 0) return ZT_MachineCompiler::kErrorCodeFull;
    return kStatementDone;
}

int32_t Compiler::returnStatement() {
    if (!m.inFunction || !m.function) return kErrReturnOutside;
    const char letter = m.function->signature[0];
    if (letter != 'F' && letter != 'I') return kErrReturnNoResult;
    Result result{letter == 'F' ? 0 : 1, -1};
    const int32_t r = compile(ZT_MachineCompiler::kScope, &result, 1);
    if (r < 0) return r;
    if (m.emit(kOpRTS) < 0) return ZT_MachineCompiler::kErrorCodeFull;
    return kStatementDone;
}

// ---------------------------------------------------------------- code

int32_t Compiler::emitPointer(uint8_t op, int32_t regA, int32_t regB, void* pointer, uint8_t kind) {
    const int32_t at = m.emit(op, regA, regB, 0, kind);
    if (at >= 0) m.code[at].value.object = static_cast<ZTM_ObjectProperty*>(pointer);
    return at;
}

// The load or store instruction of an operand: loads and stores of
// variables, elements and objects sit in the same order in the table.
void Compiler::access(const ZT_PreCode& e, bool store) {
    switch (e.kind) {
        case kPreFloatVariable:
        case kPreIntVariable:
        case kPreFloatElement:
        case kPreIntElement:
            m.emit(uint8_t((store ? kOpStoreF : kOpLoadF) + e.kind), e.regA, e.regB,
                   e.value.variable->slot, e.kind);
            break;
        case kPreFloatObject:
        case kPreIntObject:
            emitPointer(uint8_t((store ? kOpStoreObjectF : kOpLoadObjectF) + e.kind - 8), e.regA, 0,
                        e.value.object, e.kind);
            break;
        case kPreFloatResult:
        case kPreIntResult:
            if (store) ZT_STD::printv("WARNING: Can't store a Result Code\n");
            break;
        case kPreFloatArray:  // an array travels as its slot number
        case kPreIntArray:
            if (!store) m.emit(kOpLoadConstI, e.regA, 0, e.value.variable->slot, e.kind);
            break;
        case kPreFloatConstant:
        case kPreIntConstant:
            if (!store)
                m.emit(uint8_t(kOpLoadConstF + e.kind - 6), e.regA, 0, e.value.bits, e.kind);
            break;
        default:
            break;
    }
}

int32_t Compiler::load(ZT_PreCode& e, int32_t index, int32_t from) {
    const int32_t type = typeOf(e);
    if (e.kind == kPreFloatConstant || e.kind == kPreIntConstant) {
        // Prefixes on a constant are folded, the nearest first.
        for (int32_t j = index - 1; j >= from && m.preCode[j].kind == kPrePrefix; --j) {
            const uint8_t op = m.preCode[j].op;
            if (e.kind == kPreFloatConstant) {
                float v;
                std::memcpy(&v, &e.value.bits, 4);
                if (op == kOpIncrement) v += 1.0f;
                if (op == kOpDecrement) v -= 1.0f;
                if (op == kOpNegate) v = -v;
                if (op == kOpNot) v = v == 0.0f ? 0.0f : 1.0f;
                std::memcpy(&e.value.bits, &v, 4);
            } else {
                const uint32_t v = uint32_t(e.value.bits);
                if (op == kOpIncrement) e.value.bits = int32_t(v + 1u);
                if (op == kOpDecrement) e.value.bits = int32_t(v - 1u);
                if (op == kOpNegate) e.value.bits = int32_t(0u - v);
                if (op == kOpNot) e.value.bits = v == 0 ? 1 : 0;
            }
        }
    }
    const bool plainStore = ZT_ScriptOpcodes()[e.op].kind == kOpKindStore && e.op != 0;
    if (e.kind == kPreEmpty || e.kind == kPrePrefix) return kErrNoValue;
    if (e.kind != kPreFloatResult && e.kind != kPreIntResult) {
        e.regA = uint8_t(allocate(type));
        if (!plainStore) access(e, false);
    }
    if (e.kind == kPreFloatConstant || e.kind == kPreIntConstant) return kGoOn;
    for (int32_t j = index - 1; j >= from && m.preCode[j].kind == kPrePrefix; --j) {
        const uint8_t op = m.preCode[j].op;
        if (e.kind == kPreFloatArray || e.kind == kPreIntArray) {
            ZT_STD::printv("WARNING: Prefixing non-Value Type in Line %d\n", m.line);
            continue;
        }
        m.emit(uint8_t(op + type), e.regA, 0, 0, e.kind);
        if (op == kOpIncrement || op == kOpDecrement) access(e, true);
    }
    return kGoOn;
}

int32_t Compiler::writeCode(int32_t from, Result* results, int32_t count) {
    const int32_t to = m.preCount;
    const int32_t fStart = m.f_ix, iStart = m.i_ix;
    const ZT_ScriptOpcode* table = ZT_ScriptOpcodes();
    m_registerError = 0;
    ZT_STD::printv("Writing Line %d from %d to %d \t\t f_ix=%d, i_ix=%d\n", m.line, from, to,
                   fStart, iStart);
    auto skipped = [](const ZT_PreCode& e) {
        return e.kind == kPrePrefix || e.consumed || isPostfix(e.op);
    };
    auto isResult = [](const ZT_PreCode& e) { return e.op == kOpResult || e.op == kOpArgument; };

    // 1. One float and one int register per result, so that no load can
    //    take a register a result is moved into.
    int32_t resultCount = 0;
    for (int32_t i = from; i < to; ++i) {
        if (!skipped(m.preCode[i]) && isResult(m.preCode[i])) ++resultCount;
    }
    m.f_ix += resultCount;
    m.i_ix += resultCount;
    if (m.i_ix > ZT_PScript::kRegisters) return kErrIntRegisters;
    if (m.f_ix > ZT_PScript::kRegisters) return kErrFloatRegisters;

    // 2, 3. Loads and prefixes.
    for (int32_t i = from; i < to; ++i) {
        ZT_PreCode& e = m.preCode[i];
        if (e.kind == kPrePrefix) continue;
        if (e.kind == kPreEmpty) return kErrNoValue;
        const int32_t r = load(e, i, from);
        if (r < 0) return r;
        if (m_registerError) return m_registerError;
    }

    // 4. Binary operators, level by level, each from left to right.
    for (int32_t level = 5; level <= 12; ++level) {
        for (int32_t i = from; i < to; ++i) {
            ZT_PreCode& e = m.preCode[i];
            if (skipped(e)) continue;
            while (e.op != 0 && table[e.op].binary && table[e.op].level == level) {
                int32_t j = i + 1;
                while (j < to && skipped(m.preCode[j])) ++j;
                if (j >= to) return kErrNoValue;
                ZT_PreCode& right = m.preCode[j];
                const int32_t left = typeOf(e), rightType = typeOf(right);
                const int32_t variant = left == rightType ? left : (left == 0 ? 2 : 3);
                if (left != rightType) ZT_STD::printv("type cast!\n");
                m.emit(uint8_t(e.op + variant), e.regA, right.regA, 0, e.kind);
                const int32_t kind = table[e.op].kind;
                if (kind == kOpKindStore || kind == kOpKindCompoundStore) access(e, true);
                e.op = right.op;
                right.consumed = true;
            }
        }
    }

    // 5. Postfix increments and decrements, last.
    for (int32_t i = from; i < to; ++i) {
        const ZT_PreCode& e = m.preCode[i];
        if (e.kind == kPrePrefix || !isPostfix(e.op)) continue;
        m.emit(uint8_t(e.op + typeOf(e)), e.regA, 0, 0, e.kind);
        access(e, true);
    }

    // 6. Results into the registers the caller expects.
    m.f_ix = fStart;
    m.i_ix = iStart;
    int32_t fNext = fStart, iNext = iStart, d = 0;
    for (int32_t i = from; i < to; ++i) {
        const ZT_PreCode& e = m.preCode[i];
        if (skipped(e) || !isResult(e)) continue;
        if (results && d < count) {
            Result& result = results[d];
            if (result.type == -1) {
                result.type = typeOf(e);
                ZT_STD::printv("switched result->RegisterType to %d\n", result.type);
            }
            if (result.type == 2 && e.kind != kPreFloatArray)
                ZT_STD::printv("WARNING: expected float[]\n");
            if (result.type == 3 && e.kind != kPreIntArray)
                ZT_STD::printv("WARNING: expected int[]\n");
            const bool toFloat = result.type == 0;
            const int32_t target = toFloat ? fNext++ : iNext++;
            result.reg = target;
            const bool fromFloat = typeOf(e) == 0;
            if (toFloat && fromFloat && e.regA != target) m.emit(kOpMoveFF, target, e.regA);
            if (toFloat && !fromFloat) m.emit(kOpMoveFI, target, e.regA);
            if (!toFloat && !fromFloat && e.regA != target) m.emit(kOpMoveII, target, e.regA);
            if (!toFloat && fromFloat) m.emit(kOpMoveIF, target, e.regA);
        }
        if (e.op == kOpArgument) ++d;
    }
    m.preCount = from;
    return m.codeFull ? ZT_MachineCompiler::kErrorCodeFull : kGoOn;
}

}  // namespace

// ---------------------------------------------------------------- entry points

int32_t ZT_MachineCompiler::compile(ZT_PScript& machine, int32_t mode, Result* results,
                                    int32_t count) {
    Compiler compiler(machine);
    return compiler.compile(mode, results, count);
}

int32_t ZT_MachineCompiler::run(ZT_PScript& m, const char* text, int32_t line, int32_t length) {
    const int32_t start = m.codeCount;
    m.text = text;
    m.length = length;
    m.pos = 0;
    m.line = line;
    std::memset(m.preCode, 0, sizeof m.preCode);
    m.preCount = 0;
    m.f_ix = m.i_ix = 0;
    m.inFunction = false;
    m.inLoop = false;
    m.function = nullptr;
    m.nesting = 0;
    m.argumentCount = 0;
    m.codeFull = false;
    const int32_t scopeAtStart = m.scopeDepth;

    const int32_t result = compile(m, kTopLevel, nullptr, 0);
    int32_t used;
    if (result < 0) {
        ZT_STD::printv("Error in Line %d: Code %d\n", m.line, result);
        m.lastCompileError = result;
        // A definition that did not compile is never callable, and a
        // failed block leaves no scope open behind it.
        if (m.function) m.function->failed = true;
        while (m.scopeDepth > scopeAtStart) m.closeScope();
        used = m.pos;
    } else {
        m.lastCompileError = 0;
        ZT_ScriptInstruction& eol = m.code[m.codeCount];
        eol = ZT_ScriptInstruction{};
        eol.kind = 16;
        eol.opcode = kOpEndOfLine;
        eol.value.i = m.line;
        eol.routine = ZT_ScriptOpcodes()[kOpEndOfLine].routine;
        ++m.codeCount;
        ZT_ScriptInstruction& stop = m.code[m.codeCount];
        stop = ZT_ScriptInstruction{};
        stop.kind = 16;
        stop.opcode = kOpStop;
        m.listing(start, m.codeCount);
        m.chains = 0;
        m.halted = false;
        m.runError = 0;
        m.callDepth = 0;
        m.execute(start);
        used = result;
    }
    ZT_STD::printv("finished compile in Line %d\n", m.line);
    m.text = nullptr;
    m.length = 0;
    m.function = nullptr;
    return used;
}
