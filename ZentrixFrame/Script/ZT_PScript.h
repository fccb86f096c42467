// ZT_PScript: the script machine of one patch-text read. It holds the
// declared variables and arrays, the emitted byte code, two register files
// and the compiler's working state, and runs each block as soon as it has
// compiled.
//
// Design rules of the machine:
// - Threaded code: every instruction carries its routine; a routine does
//   its work and answers whether the chain goes on, and a small loop calls
//   the next routine. There is no switch over opcodes. A chain is normally
//   one statement (the compiler ends every statement with "end of line");
//   branches and calls continue the chain. Measured at about 4 ns an
//   instruction (bench/ScriptMachineBench.cpp): scripts run once per read.
// - Scripts are untrusted (presets and host states from anywhere), so
//   every run is bounded: at most 100,001 chains per run, function calls
//   nested at most kMaxCallDepth deep (the call routine recurses on the C++
//   stack, so endless recursion would otherwise overflow it), and a chain
//   longer than the code array is cut off. Register files hold 256 entries
//   although the compiler uses at most 128, so that no 8-bit register
//   number can leave them; variable and array slots are masked the same
//   way. Int arithmetic wraps, int division by zero gives 0, and float to
//   int conversion saturates (NaN gives 0): no script can reach undefined
//   behaviour.
// - A script reaches only the engine's own objects, through accessors that
//   the keyword manager resolved at compile time. The language has no file,
//   process or network access.
//
// Thread contract: the thread that reads the patch text (main thread); one
// machine per read, never shared. Nothing here runs on the audio thread.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "ZentrixFrame/Patch/ZT_PatchScript.h"
#include "ZentrixFrame/Script/ZT_ScriptTables.h"

class ZTM_ObjectProperty;

// Opcodes the compiler emits by name; the families of binary operators
// start at their float-with-float row (variants +1 int-int, +2 float-int,
// +3 int-float).
enum ZT_ScriptOp : uint8_t {
    kOpEndOfLine = 0,
    kOpStop = 1,
    kOpNop = 2,
    kOpJump = 3,
    kOpBranch = 4,
    kOpBranchTrue = 5,
    kOpBranchFalse = 6,
    kOpJSR = 7,
    kOpRTS = 8,
    kOpLoadF = 9,
    kOpLoadI = 10,
    kOpLoadElementF = 11,
    kOpLoadElementI = 12,
    kOpLoadConstF = 13,
    kOpLoadConstI = 14,
    kOpLoadObjectF = 15,
    kOpLoadObjectI = 16,
    kOpStoreF = 17,
    kOpStoreI = 18,
    kOpStoreElementF = 19,
    kOpStoreElementI = 20,
    kOpStoreObjectF = 21,
    kOpStoreObjectI = 22,
    kOpResult = 23,
    kOpArgument = 24,
    kOpIncrement = 25,
    kOpDecrement = 27,
    kOpNegate = 29,
    kOpNot = 31,
    kOpComplement = 33,
    kOpMoveFF = 37,
    kOpMoveII = 38,
    kOpMoveFI = 39,
    kOpMoveIF = 40,
    kOpMultiply = 41,
    kOpDivide = 45,
    kOpRemainder = 49,
    kOpAdd = 53,
    kOpSubtract = 57,
    kOpShiftLeft = 61,
    kOpShiftRight = 65,
    kOpLess = 69,
    kOpLessEqual = 73,
    kOpGreater = 77,
    kOpGreaterEqual = 81,
    kOpEqual = 85,
    kOpNotEqual = 89,
    kOpPostIncrement = 121,
    kOpPostDecrement = 123,
    kOpAssign = 125,
    kOpAddAssign = 129,
    kOpSubtractAssign = 133,
    kOpMultiplyAssign = 137,
    kOpDivideAssign = 141,
    kOpCallF = 169,
    kOpCallI = 170,
    kOpCallObjectF = 171,
    kOpCallObjectI = 172,
    kOpDone = 173,
};

// Row kinds of the instruction table.
enum ZT_ScriptOpKind : int32_t {
    kOpKindControl = 0,
    kOpKindValue = 1,
    kOpKindStore = 2,
    kOpKindCompoundStore = 3,
    kOpKindStep = 4,
};

struct ZT_ScriptOpcode {
    int32_t opcode;
    int32_t kind;    // ZT_ScriptOpKind
    int32_t binary;  // 1 for operators with two operands
    int32_t level;   // precedence level (the compiler's)
    ZT_ScriptRoutine routine;
    char name[32];  // printed in listings
};

// The instruction table: 174 rows, opcodes 0 to 173, and an end row with
// opcode -1.
const ZT_ScriptOpcode* ZT_ScriptOpcodes();

struct ZT_ScriptInstruction {
    uint8_t kind;  // operand kind (informational); 16 without an operand
    uint8_t regB;  // source, index register, first int argument register
    uint8_t regA;  // destination and left operand, tested register, first float argument
    uint8_t opcode;
    union {
        int32_t i;  // slot, immediate int, branch offset, source line
        float f;
        ZTM_ObjectProperty* object;
        ZT_Symbol* symbol;
    } value;
    ZT_ScriptRoutine routine;
};

// One pending operand of the statement being compiled.
struct ZT_PreCode {
    uint8_t kind;   // see ZT_PreKind
    uint8_t regB;   // index register of an array element
    uint8_t regA;   // register holding the operand once loaded
    uint8_t op;     // opcode (float-with-float row) of the operator behind it
    bool consumed;  // taken as the right operand of a binary operator
    bool postfixCopy;
    union {
        ZT_ScriptVariable* variable;
        int32_t bits;
        ZTM_ObjectProperty* object;
    } value;
};

enum ZT_PreKind : uint8_t {
    kPreFloatVariable = 0,
    kPreIntVariable = 1,
    kPreFloatElement = 2,
    kPreIntElement = 3,
    kPreFloatArray = 4,
    kPreIntArray = 5,
    kPreFloatConstant = 6,
    kPreIntConstant = 7,
    kPreFloatObject = 8,
    kPreIntObject = 9,
    kPreFloatResult = 14,
    kPreIntResult = 15,
    kPrePrefix = 17,
    kPreEmpty = 25,
};

class ZT_PScript final : public ZT_PatchScript {
public:
    static constexpr int32_t kMaxFloats = 256;
    static constexpr int32_t kMaxInts = 256;
    static constexpr int32_t kMaxArrays = 16;
    static constexpr int32_t kCodeSize = 32768;
    // The code array's first size; it doubles as code is emitted.
    static constexpr int32_t kInitialCode = 256;
    static constexpr int32_t kRegisters = 128;  // what the compiler may use
    static constexpr int32_t kRegisterFile =
        256 + 8;  // what any 8-bit number (+ built-in args) reaches
    static constexpr int32_t kPreCodeSize = 128;
    static constexpr int32_t kChainBudget = 100000;
    // Calls nested deeper than this stop the run. Each level takes a few
    // hundred bytes of C++ stack (saved registers and parameters); 128
    // levels stay far inside the smallest thread stack a host gives (512 kB).
    static constexpr int32_t kMaxCallDepth = 128;
    // Partial results a user-function call saves, per register file.
    static constexpr int32_t kMaxSavedRegisters = 32;
    // All arrays of one machine together hold at most this many elements
    // (4 MB): a preset must not be able to make the host allocate gigabytes
    // with "float a[99999999];".
    static constexpr int32_t kMaxArrayElements = 1 << 20;
    // logVariables writes the first this many elements of an array, then
    // one line with the count of the others: a 30-byte script may declare
    // a million elements, and a message for each (formatted, then counted
    // by the log's repeat summary) cost every read of the preset 40 s
    // under the sanitizers (found by fuzzing the script machine).
    static constexpr int32_t kMaxLoggedElements = 64;
    // Run-time error codes (compile errors are the compiler's).
    static constexpr int32_t kErrorCallDepth = -83;
    static constexpr int32_t kErrorRunawayChain = -84;

    // `keywords` is the read's keyword manager (owned by the machine).
    explicit ZT_PScript(std::unique_ptr<KeyWordMan> keywords);
    ~ZT_PScript() override;

    // ---- ZT_PatchScript ----
    int32_t run(const char* text, int32_t available, int32_t& line) override;
    void logVariables() override;

    // ---- variables and scopes ----
    // Declares `name` (at most 31 characters) of base type 0 (float),
    // 1 (int) or 18 (string; refused), as an array when elementCount > 0.
    // None, with a log line, when it cannot be made.
    ZT_ScriptVariable* declareVariable(const char* name, int32_t baseType, int32_t elementCount,
                                       int32_t key);
    // The visible variable of that name, or none.
    ZT_ScriptVariable* findVariable(const char* name) const;
    // Raises the scope depth and pushes on the scope stack.
    void openScope();
    // Moves the variables of the current depth to the closed list, lowers
    // the depth and pops the scope stack.
    void closeScope();
    // The current scope's depth (0 without one): the scope depth + 1 while
    // blocks open and close in pairs.
    int32_t scopeLevel() const { return scopes ? scopes->depth : 0; }

    // ---- code ----
    // Appends an instruction (routine from the table); -1 when the code
    // array is full (codeFull is then set).
    int32_t emit(uint8_t opcode, int32_t regA = 0, int32_t regB = 0, int32_t value = 0,
                 uint8_t kind = 16);
    // The instruction at `at` (0 to kCodeSize), an empty one (no routine)
    // past the code.
    const ZT_ScriptInstruction& instructionAt(int32_t at) const;
    // Runs the instructions from `start` to the instruction count.
    void execute(int32_t start);
    // Runs one user function body (the call routine); false when stopped.
    void runBody(int32_t start);
    void listing(int32_t from, int32_t to) const;

    // ---- state (a record: the compiler and the routines use it directly) ----
    std::unique_ptr<KeyWordMan> keywords;
    std::unique_ptr<ExpScope> scopes;  // the innermost scope, depth 1 at the start
    int32_t scopeDepth = 0;

    float floats[kMaxFloats] = {};
    int32_t ints[kMaxInts] = {};
    struct FloatArray {
        float* elements;
        int32_t count;
    } floatArrays[kMaxArrays] = {};
    struct IntArray {
        int32_t* elements;
        int32_t count;
    } intArrays[kMaxArrays] = {};
    int32_t created[4] = {};  // per ZT_ScriptType 0 to 3
    int32_t arrayElements = 0;

    int32_t codeCount = 0;
    int32_t ip = 0;
    int32_t chains = 0;
    int32_t callDepth = 0;
    bool halted = false;
    bool codeFull = false;
    int32_t runError = 0;  // of the last run: 0 or a run-time error code
    // The emitted code and room for the end of line and the stop that close
    // a block. It grows with the code (to kCodeSize + 1 at most) rather than
    // being made at full size: a patch script emits a few hundred
    // instructions, and zeroing all 768 KB for every read took half the time
    // of a small script's read under the sanitizers. Places past its end
    // read as empty instructions (instructionAt), as the zeroed ones did.
    std::vector<ZT_ScriptInstruction> code;

    float floatRegs[kRegisterFile] = {};
    int32_t intRegs[kRegisterFile] = {};

    // Compiler state.
    const char* text = nullptr;
    int32_t length = 0;
    int32_t pos = 0;
    int32_t line = 0;
    int32_t f_ix = 0;
    int32_t i_ix = 0;
    ZT_PreCode preCode[kPreCodeSize + 4] = {};
    int32_t preCount = 0;
    bool inFunction = false;
    bool inLoop = false;
    int32_t argumentCount = 0;
    ZT_Symbol* function = nullptr;  // being defined
    int32_t nesting = 0;            // nested compiles
    int32_t lastCompileError = 0;   // of the last block

private:
    struct Bucket;
    std::unique_ptr<Bucket[]> m_buckets;  // 32, by name length
    std::unique_ptr<Bucket> m_closed;
};
