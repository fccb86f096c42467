/*
 * Holds the run-time half of a small register machine for script blocks: its operator routines,
 * its opcode table, its variable store and the loops that execute it. ZT_PScript::run hands the
 * text to the compiler, which is given the machine itself; emit copies each opcode's routine from
 * the table into the instruction, so execution needs no lookup. A chain is a run of routines that
 * each move ip on and answer true, until one answers false. execute and runBody string chains
 * together and share one chain count and the halted flag. Values live in slots that variables
 * refer to by number, and registers carry them between instructions.
 */
#include "ZentrixFrame/Script/ZT_PScript.h"

#include <fmt/format.h>

#include <algorithm>
#include <bit>
#include <climits>
#include <cstring>
#include <vector>

#include "ZentrixFrame/Script/ZT_MachineCompiler.h"
#include "ZentrixFrame/Script/ZT_ScriptObjects.h"
#include "ZentrixFrame/ZT_Log.h"
#include "ZentrixFrame/ZT_Memory.h"
#include "ZentrixFrame/ZT_Strings.h"

namespace {

// ---------------------------------------------------------------- values

// Float to int by truncation toward zero, saturating (NaN gives 0): a plain
// cast of an out-of-range float is undefined behaviour.
inline int32_t toInt(float f) {
    // NaN is the one value that differs from itself, so this test has to come before the range
    // checks, which NaN would pass through to the cast.
    if (!(f == f)) return 0;
    // The bound is 2^31, which a float holds exactly. INT32_MAX has no exact float, so the test is
    // ">=" against the first value that no longer fits.
    if (f >= 2147483648.0f) return INT32_MAX;
    if (f <= -2147483648.0f) return INT32_MIN;
    return int32_t(f);
}

// Keeps the low 32 bits, so int arithmetic done in 64 bits wraps instead of overflowing:
// 2147483647 + 1 becomes -2147483648.
inline int32_t wrap(int64_t v) {
    return int32_t(uint32_t(uint64_t(v)));
}

// The operator families: f() for a float left operand, i() for an int one.
// Remainder, shifts and bitwise operators on a float left operand compute
// in int and convert back.
struct Mul {
    static float f(float a, float b) { return a * b; }
    // Any product of two 32-bit ints fits in 64 bits; 65536 * 65536 is 2^32 and wraps to 0.
    static int32_t i(int32_t a, int32_t b) { return wrap(int64_t(a) * b); }
};
struct Div {
    // Unlike the int form, a float division by zero follows IEEE and gives an infinity or NaN.
    static float f(float a, float b) { return a / b; }
    // By zero gives 0; the most negative int by -1 wraps to itself.
    static int32_t i(int32_t a, int32_t b) { return b == 0 ? 0 : wrap(int64_t(a) / b); }
};
struct Mod {
    // The 64-bit remainder keeps the most negative int by -1 defined (it gives 0). The sign
    // follows the left operand: -7 by 3 gives -1.
    static int32_t i(int32_t a, int32_t b) { return b == 0 ? 0 : int32_t(int64_t(a) % b); }
    // Both operands are truncated first, so 7.9 by 3.5 is computed as 7 by 3 and gives 1.0. A
    // right operand between -1 and 1 truncates to 0 and yields 0.
    static float f(float a, float b) { return float(i(toInt(a), toInt(b))); }
};
struct Add {
    static float f(float a, float b) { return a + b; }
    static int32_t i(int32_t a, int32_t b) { return wrap(int64_t(a) + b); }
};
struct Sub {
    static float f(float a, float b) { return a - b; }
    static int32_t i(int32_t a, int32_t b) { return wrap(int64_t(a) - b); }
};
struct Shl {
    // Shifting as unsigned keeps bits moving through the sign position defined. The count is taken
    // modulo 32: 33 shifts by 1 and -1 shifts by 31.
    static int32_t i(int32_t a, int32_t b) { return int32_t(uint32_t(a) << (uint32_t(b) & 31u)); }
    static float f(float a, float b) { return float(i(toInt(a), toInt(b))); }
};
struct Shr {
    // The shift is arithmetic and keeps the sign, so -8 by 1 gives -4; the count is masked as in
    // Shl.
    static int32_t i(int32_t a, int32_t b) { return a >> (uint32_t(b) & 31u); }
    static float f(float a, float b) { return float(i(toInt(a), toInt(b))); }
};
struct BitAnd {
    static int32_t i(int32_t a, int32_t b) { return a & b; }
    // 6.9 and 3.2 are truncated to 6 and 3, and the result 2 goes back as 2.0.
    static float f(float a, float b) { return float(i(toInt(a), toInt(b))); }
};
struct BitXor {
    static int32_t i(int32_t a, int32_t b) { return a ^ b; }
    static float f(float a, float b) { return float(i(toInt(a), toInt(b))); }
};
struct BitOr {
    static int32_t i(int32_t a, int32_t b) { return a | b; }
    static float f(float a, float b) { return float(i(toInt(a), toInt(b))); }
};
// Comparisons follow IEEE for NaN (only "!=" is true).
#define ZT_COMPARISON(Name, op)                                             \
    struct Name {                                                           \
        static float f(float a, float b) { return (a op b) ? 1.0f : 0.0f; } \
        static int32_t i(int32_t a, int32_t b) { return (a op b) ? 1 : 0; } \
    };
// The result takes the type of the left operand, 1.0 or 1. The conditional branches read int
// registers only, so a float result must be moved to one before it can steer a branch.
ZT_COMPARISON(Less, <)
ZT_COMPARISON(LessEqual, <=)
ZT_COMPARISON(Greater, >)
ZT_COMPARISON(GreaterEqual, >=)
ZT_COMPARISON(Equal, ==)
ZT_COMPARISON(NotEqual, !=)
#undef ZT_COMPARISON
// A float counts as true when it is not zero (NaN is true).
struct LogicalAnd {
    // Both operands are already in registers when this runs, so the operator only combines two
    // values; it does not skip evaluation of the right-hand side.
    static float f(float a, float b) { return (a != 0.0f && b != 0.0f) ? 1.0f : 0.0f; }
    static int32_t i(int32_t a, int32_t b) { return (a != 0 && b != 0) ? 1 : 0; }
};
struct LogicalOr {
    static float f(float a, float b) { return (a != 0.0f || b != 0.0f) ? 1.0f : 0.0f; }
    static int32_t i(int32_t a, int32_t b) { return (a != 0 || b != 0) ? 1 : 0; }
};

// ---------------------------------------------------------------- routines

inline const ZT_ScriptInstruction& current(ZT_PScript& m) {
    // The index is not checked here. runChain fetches the routine through the bounds-checked
    // instructionAt first, so a routine may rely on ip only until it changes ip itself.
    return m.code[m.ip];
}

// A routine that does not branch ends with this: step to the following instruction and keep the
// chain going.
inline bool next(ZT_PScript& m) {
    ++m.ip;
    return true;
}

// Leaves ip on the instruction that ended the chain. execute depends on that to step past it, and
// runBody to recognise the RTS. Rows without an action of their own use it too.
bool endChain(ZT_PScript&) {
    return false;
}

bool nop(ZT_PScript& m) {
    return next(m);
}

// Distances are relative to the branch itself, not to the instruction after it: a value of 3 at
// index 10 leads to 13, and 0 would repeat the branch until runChain stops it.
bool branch(ZT_PScript& m) {
    m.ip += current(m).value.i;
    return true;
}

// The distance counts from this instruction; when the branch is not taken, the step of 1 falls
// through to the next one.
bool branchTrue(ZT_PScript& m) {
    const ZT_ScriptInstruction& in = current(m);
    m.ip += m.intRegs[in.regA] != 0 ? in.value.i : 1;
    return true;
}

bool branchFalse(ZT_PScript& m) {
    const ZT_ScriptInstruction& in = current(m);
    m.ip += m.intRegs[in.regA] == 0 ? in.value.i : 1;
    return true;
}

inline int32_t floatSlot(int32_t v) {
    // The mask brings any value, negative ones included, into the array without a branch. It needs
    // the limit to be a power of two: with a limit of 256, slot 300 would become 44. Keep that in
    // mind when changing the limits; the int and array slots work the same way.
    return v & (ZT_PScript::kMaxFloats - 1);
}
inline int32_t intSlot(int32_t v) {
    return v & (ZT_PScript::kMaxInts - 1);
}
inline int32_t arraySlot(int32_t v) {
    return v & (ZT_PScript::kMaxArrays - 1);
}

bool loadF(ZT_PScript& m) {
    const ZT_ScriptInstruction& in = current(m);
    m.floatRegs[in.regA] = m.floats[floatSlot(in.value.i)];
    return next(m);
}
bool loadI(ZT_PScript& m) {
    const ZT_ScriptInstruction& in = current(m);
    m.intRegs[in.regA] = m.ints[intSlot(in.value.i)];
    return next(m);
}
bool loadElementF(ZT_PScript& m) {
    const ZT_ScriptInstruction& in = current(m);
    const ZT_PScript::FloatArray& a = m.floatArrays[arraySlot(in.value.i)];
    const int32_t index = m.intRegs[in.regB];
    // An index outside the array reads as zero rather than stopping the script. An array slot with
    // a count of 0 fails the test for every index, so its element pointer is not touched.
    m.floatRegs[in.regA] = index >= 0 && index < a.count ? a.elements[index] : 0.0f;
    return next(m);
}
bool loadElementI(ZT_PScript& m) {
    const ZT_ScriptInstruction& in = current(m);
    const ZT_PScript::IntArray& a = m.intArrays[arraySlot(in.value.i)];
    const int32_t index = m.intRegs[in.regB];
    m.intRegs[in.regA] = index >= 0 && index < a.count ? a.elements[index] : 0;
    return next(m);
}
bool loadConstF(ZT_PScript& m) {
    const ZT_ScriptInstruction& in = current(m);
    m.floatRegs[in.regA] = in.value.f;
    return next(m);
}
bool loadConstI(ZT_PScript& m) {
    const ZT_ScriptInstruction& in = current(m);
    m.intRegs[in.regA] = in.value.i;
    return next(m);
}

// Copies the low 16 bits of each mapped index register into the accessor.
void copyIndexes(ZT_PScript& m, ZTM_ObjectProperty* p) {
    for (int32_t k = 0; k < ZT_ScriptPath::kMaxSegments; ++k) {
        // A negative entry marks a segment with no index register; its stored index value stays as
        // it was.
        const int8_t r = p->indexMap[k];
        // Going through unsigned types makes the narrowing a plain cut to 16 bits: 70000 arrives
        // as 4464 and 40000 as -25536.
        if (r >= 0) p->indexValues[k] = int16_t(uint16_t(uint32_t(m.intRegs[r]) & 0xFFFFu));
    }
}

bool loadObjectF(ZT_PScript& m) {
    const ZT_ScriptInstruction& in = current(m);
    // The indexes must be in the accessor before the get, because it is one shared object that
    // keeps them as state between calls.
    copyIndexes(m, in.value.object);
    m.floatRegs[in.regA] = in.value.object->getFloat(m);
    return next(m);
}
bool loadObjectI(ZT_PScript& m) {
    const ZT_ScriptInstruction& in = current(m);
    copyIndexes(m, in.value.object);
    m.intRegs[in.regA] = in.value.object->getInt(m);
    return next(m);
}
// A module's method (rows 171 and 172): the index values, then the
// arguments in signature order, floats from register a upward, ints and
// array slots from register b upward; the accessor performs the call in
// its get operation of the result's type.
bool callObject(ZT_PScript& m) {
    const ZT_ScriptInstruction& in = current(m);
    auto* method = static_cast<ZT_AudioObjectMethod*>(in.value.object);
    copyIndexes(m, method);
    // Two cursors run independently over the two register files. With the letters "FIf", a = 2 and
    // b = 0, the arguments come from float register 2, int register 0 and int register 1.
    int32_t nf = in.regA, ni = in.regB;
    for (int32_t k = 0; k < ZT_AudioObjectMethod::kMaxArguments; ++k) {
        const char letter = method->argumentLetters[k];
        // A zero letter ends a signature shorter than the maximum.
        if (letter == 0) break;
        if (letter == 'F') {
            // Clearing the wide member before the narrow one is written keeps bits of an earlier
            // call out of the argument. The order must stay: clearing afterwards could wipe the
            // value.
            method->arguments[k].wide = 0;
            // The mask keeps a cursor that runs past 255 inside the range a register number can
            // have; it wraps to 0.
            method->arguments[k].f = m.floatRegs[nf++ & 0xFF];
        } else if (letter == 'I' || letter == 'f' || letter == 'i') {
            method->arguments[k].wide = 0;
            method->arguments[k].i = m.intRegs[ni++ & 0xFF];
        } else {
            ZT_STD::printv("ERROR: unknown ObjFunc Attribute '%c' on execution\n", letter);
        }
    }
    ZT_STD::printv("exectuting inst_objectFunc f: %d, i: %d, mode = '%c'\n", int32_t(in.regA),
                   int32_t(in.regB), method->resultLetter);
    // The result replaces the first argument register of its own type, a for a float and b for an
    // int, so code after the call must not expect that argument to be there still.
    if (method->resultLetter == 'F') {
        m.floatRegs[in.regA] = method->getFloat(m);
    } else if (method->resultLetter == 'I') {
        m.intRegs[in.regB] = method->getInt(m);
    } else {
        ZT_STD::printv("ERROR: unknown ObjFunc Attribute '%c' on execution\n",
                       method->resultLetter);
    }
    return next(m);
}

bool storeF(ZT_PScript& m) {
    const ZT_ScriptInstruction& in = current(m);
    m.floats[floatSlot(in.value.i)] = m.floatRegs[in.regA];
    return next(m);
}
bool storeI(ZT_PScript& m) {
    const ZT_ScriptInstruction& in = current(m);
    m.ints[intSlot(in.value.i)] = m.intRegs[in.regA];
    return next(m);
}
bool storeElementF(ZT_PScript& m) {
    const ZT_ScriptInstruction& in = current(m);
    ZT_PScript::FloatArray& a = m.floatArrays[arraySlot(in.value.i)];
    const int32_t index = m.intRegs[in.regB];
    // A store outside the array is dropped silently and the script goes on, matching the zero that
    // a load gives for such an index.
    if (index >= 0 && index < a.count) a.elements[index] = m.floatRegs[in.regA];
    return next(m);
}
bool storeElementI(ZT_PScript& m) {
    const ZT_ScriptInstruction& in = current(m);
    ZT_PScript::IntArray& a = m.intArrays[arraySlot(in.value.i)];
    const int32_t index = m.intRegs[in.regB];
    if (index >= 0 && index < a.count) a.elements[index] = m.intRegs[in.regA];
    return next(m);
}
bool storeObjectF(ZT_PScript& m) {
    const ZT_ScriptInstruction& in = current(m);
    // As for the loads, the index values have to be set before the accessor is used.
    copyIndexes(m, in.value.object);
    in.value.object->setFloat(m.floatRegs[in.regA]);
    return next(m);
}
bool storeObjectI(ZT_PScript& m) {
    const ZT_ScriptInstruction& in = current(m);
    copyIndexes(m, in.value.object);
    in.value.object->setInt(m.intRegs[in.regA]);
    return next(m);
}

// The step routines change a register only. The variable gets the new value when a store
// instruction writes the register back.
bool incF(ZT_PScript& m) {
    m.floatRegs[current(m).regA] += 1.0f;
    return next(m);
}
bool incI(ZT_PScript& m) {
    int32_t& r = m.intRegs[current(m).regA];
    r = wrap(int64_t(r) + 1);
    return next(m);
}
bool decF(ZT_PScript& m) {
    m.floatRegs[current(m).regA] += -1.0f;
    return next(m);
}
bool decI(ZT_PScript& m) {
    int32_t& r = m.intRegs[current(m).regA];
    r = wrap(int64_t(r) - 1);
    return next(m);
}
bool negF(ZT_PScript& m) {
    float& r = m.floatRegs[current(m).regA];
    // Flipping the sign bit negates every value the same way, zero (which becomes -0) and NaN
    // included.
    r = std::bit_cast<float>(std::bit_cast<uint32_t>(r) ^ 0x80000000u);
    return next(m);
}
bool negI(ZT_PScript& m) {
    int32_t& r = m.intRegs[current(m).regA];
    // The most negative int has no positive counterpart and wraps to itself.
    r = wrap(-int64_t(r));
    return next(m);
}
// "!f" yields 1.0 for a non-zero (or NaN) operand and 0.0 for zero.
bool notF(ZT_PScript& m) {
    float& r = m.floatRegs[current(m).regA];
    r = r != 0.0f ? 1.0f : 0.0f;
    return next(m);
}
bool notI(ZT_PScript& m) {
    int32_t& r = m.intRegs[current(m).regA];
    r = r == 0 ? 1 : 0;
    return next(m);
}
bool complementF(ZT_PScript& m) {
    float& r = m.floatRegs[current(m).regA];
    // 2.7 is truncated to 2 and its complement -3 comes back as -3.0.
    r = float(~toInt(r));
    return next(m);
}
bool complementI(ZT_PScript& m) {
    int32_t& r = m.intRegs[current(m).regA];
    r = ~r;
    return next(m);
}

bool moveFF(ZT_PScript& m) {
    const ZT_ScriptInstruction& in = current(m);
    m.floatRegs[in.regA] = m.floatRegs[in.regB];
    return next(m);
}
bool moveII(ZT_PScript& m) {
    const ZT_ScriptInstruction& in = current(m);
    m.intRegs[in.regA] = m.intRegs[in.regB];
    return next(m);
}
bool moveFI(ZT_PScript& m) {
    const ZT_ScriptInstruction& in = current(m);
    // A float has 24 significant bits, so larger ints may be rounded: 16777217 becomes 16777216.
    m.floatRegs[in.regA] = float(m.intRegs[in.regB]);
    return next(m);
}
bool moveIF(ZT_PScript& m) {
    const ZT_ScriptInstruction& in = current(m);
    // Truncates toward zero and saturates, so 2.9 stores 2 and 1e20 stores INT32_MAX.
    m.intRegs[in.regA] = toInt(m.floatRegs[in.regB]);
    return next(m);
}

// a <- a op b in the type of a; b converted to that type first.
template <class Op, int Variant>
bool binaryRoutine(ZT_PScript& m) {
    // Variant gives the operand types, left then right: 0 is float-float, 1 int-int, 2 float-int,
    // 3 int-float. The left type decides the arithmetic, so int 7 times float 2.9 is 7 * 2 = 14,
    // while float 2.9 times int 7 is about 20.3.
    const ZT_ScriptInstruction& in = current(m);
    float* f = m.floatRegs;
    int32_t* i = m.intRegs;
    if constexpr (Variant == 0) f[in.regA] = Op::f(f[in.regA], f[in.regB]);
    if constexpr (Variant == 1) i[in.regA] = Op::i(i[in.regA], i[in.regB]);
    if constexpr (Variant == 2) f[in.regA] = Op::f(f[in.regA], float(i[in.regB]));
    if constexpr (Variant == 3) i[in.regA] = Op::i(i[in.regA], toInt(f[in.regB]));
    return next(m);
}

// ---------------------------------------------------------------- table

struct Family {
    // Row of the float-float form; the other three follow directly, in the order of the Variant
    // numbers of binaryRoutine.
    int32_t first;
    const char* symbol;
    bool spaced;
    ZT_ScriptRoutine routines[4];
};

template <class Op>
constexpr Family family(int32_t first, const char* symbol, bool spaced) {
    return {
        first,
        symbol,
        spaced,
        {binaryRoutine<Op, 0>, binaryRoutine<Op, 1>, binaryRoutine<Op, 2>, binaryRoutine<Op, 3>}};
}

// The row number is the opcode: emit and listing index the table with it directly. Renumbering a
// row therefore means changing whatever emits it.
struct Table {
    ZT_ScriptOpcode rows[175];

    void set(int32_t op, int32_t kind, int32_t binary, int32_t level, ZT_ScriptRoutine routine,
             const std::string& name) {
        ZT_ScriptOpcode& r = rows[op];
        r.opcode = op;
        r.kind = kind;
        r.binary = binary;
        r.level = level;
        r.routine = routine;
        ZT_STD::copyName(r.name, name.c_str());
    }

    // Fills four consecutive rows. The letter tables must keep the order of the Variant numbers,
    // or a row's name would no longer match its routine: for "+" at 53, row 55 is v = 2, "f+i",
    // and runs the float-int form.
    void setFamily(const Family& f, int32_t kind, int32_t level, const char* suffix = "") {
        static const char kLeft[4] = {'f', 'i', 'f', 'i'};
        static const char kRight[4] = {'f', 'i', 'i', 'f'};
        for (int v = 0; v < 4; ++v) {
            const std::string name =
                f.spaced ? fmt::format("{} {}{} {}", kLeft[v], f.symbol, suffix, kRight[v])
                         : fmt::format("{}{}{}{}", kLeft[v], f.symbol, suffix, kRight[v]);
            set(f.first + v, kind, 1, level, f.routines[v], name);
        }
    }

    Table() {
        // Rows 0 to 173 are all set below. Zeroing matters for row 174, which gets just its opcode
        // of -1 as an end mark and so has no routine.
        std::memset(rows, 0, sizeof rows);
        set(0, kOpKindValue, 0, 2, endChain, "end of line");
        set(1, kOpKindControl, 0, 2, nullptr, "stop");
        set(2, kOpKindControl, 0, 2, nop, "nop");
        set(3, kOpKindControl, 0, 2, branch, "Jump");
        set(4, kOpKindControl, 0, 2, branch, "branch");
        set(5, kOpKindControl, 0, 2, branchTrue, "branch equal/true");
        set(6, kOpKindControl, 0, 2, branchFalse, "branch not equal/false");
        set(7, kOpKindControl, 0, 2, ZT_userCallRoutine(), "JSR");
        set(8, kOpKindControl, 0, 2, endChain, "RTS");
        // The order fixes the opcodes, and the names below must run in parallel: entry 4, the
        // float constant, lands in row 9 + 4 = 13.
        const ZT_ScriptRoutine loads[] = {loadF,      loadI,      loadElementF, loadElementI,
                                          loadConstF, loadConstI, loadObjectF,  loadObjectI};
        const char* loadNames[] = {"Load f",  "Load I",  "Load f[i]",  "Load i[i]",
                                   "Load #f", "Load #i", "Load Obj f", "Load Obj I"};
        for (int k = 0; k < 8; ++k) set(9 + k, kOpKindValue, 0, 3, loads[k], loadNames[k]);
        const ZT_ScriptRoutine stores[] = {storeF,        storeI,       storeElementF,
                                           storeElementI, storeObjectF, storeObjectI};
        const char* storeNames[] = {"Store f",    "Store i",     "Store f[i]",
                                    "Store i[i]", "Store Obj f", "Store Obj i"};
        // Stores occupy rows 17 to 22 in the order of both lists; the float object store is 17 + 4
        // = 21.
        for (int k = 0; k < 6; ++k) set(17 + k, kOpKindStore, 0, 3, stores[k], storeNames[k]);
        set(23, kOpKindValue, 0, 13, endChain, "ix->ix(result)");
        set(24, kOpKindValue, 0, 13, endChain, "ix->ix(result(ix))");
        set(25, kOpKindStep, 0, 4, incF, "++f");
        set(26, kOpKindStep, 0, 4, incI, "++i");
        set(27, kOpKindStep, 0, 4, decF, "--f");
        set(28, kOpKindStep, 0, 4, decI, "--i");
        set(29, kOpKindValue, 0, 4, negF, "-f");
        set(30, kOpKindValue, 0, 4, negI, "-i");
        set(31, kOpKindValue, 0, 4, notF, "!f");
        set(32, kOpKindValue, 0, 4, notI, "!i");
        set(33, kOpKindValue, 0, 4, complementF, "~f");
        set(34, kOpKindValue, 0, 4, complementI, "~i");
        set(35, kOpKindControl, 0, 2, endChain, "&f[0]->ix");
        set(36, kOpKindControl, 0, 2, endChain, "&i[0]->ix");
        set(37, kOpKindControl, 0, 2, moveFF, "f<-f");
        set(38, kOpKindControl, 0, 2, moveII, "i<-i");
        set(39, kOpKindControl, 0, 2, moveFI, "f<-i");
        set(40, kOpKindControl, 0, 2, moveIF, "i<-f");

        // These ten families are kept in variables because the compound assignments further down
        // reuse their routines; the comparison and logical families are needed once and are built
        // in place.
        const Family mul = family<Mul>(41, "*", false), div = family<Div>(45, "/", false),
                     mod = family<Mod>(49, "mod", true), add = family<Add>(53, "+", false),
                     sub = family<Sub>(57, "-", false), shl = family<Shl>(61, "<<", true),
                     shr = family<Shr>(65, ">>", true), bitAnd = family<BitAnd>(93, "&", true),
                     bitXor = family<BitXor>(97, "^", true), bitOr = family<BitOr>(101, "|", true);
        // The level is the binding strength, and a smaller number binds tighter: in 1 + 2 * 3 the
        // product (5) is done before the sum (6), giving 7.
        setFamily(mul, kOpKindValue, 5);
        setFamily(div, kOpKindValue, 5);
        setFamily(mod, kOpKindValue, 5);
        setFamily(add, kOpKindValue, 6);
        setFamily(sub, kOpKindValue, 6);
        setFamily(shl, kOpKindValue, 7);
        setFamily(shr, kOpKindValue, 7);
        // All six comparisons share one level, so a < b == c groups from the left as (a < b) == c.
        setFamily(family<Less>(69, "<", true), kOpKindValue, 8);
        setFamily(family<LessEqual>(73, "<=", true), kOpKindValue, 8);
        setFamily(family<Greater>(77, ">", true), kOpKindValue, 8);
        setFamily(family<GreaterEqual>(81, ">=", true), kOpKindValue, 8);
        setFamily(family<Equal>(85, "==", true), kOpKindValue, 8);
        setFamily(family<NotEqual>(89, "!=", true), kOpKindValue, 8);
        // The three bitwise operators share a level too, so they group left to right among
        // themselves instead of ranking "&" before "^" before "|" as C does.
        setFamily(bitAnd, kOpKindValue, 9);
        setFamily(bitXor, kOpKindValue, 9);
        setFamily(bitOr, kOpKindValue, 9);
        // "&&" and "||" rank equally: 1 || 0 && 0 groups as (1 || 0) && 0 and gives 0, where C
        // would give 1.
        setFamily(family<LogicalAnd>(105, "&&", true), kOpKindValue, 10);
        setFamily(family<LogicalOr>(109, "||", true), kOpKindValue, 10);
        // The conditional operator has rows but no routine that does
        // anything: the language does not offer it.
        setFamily({113, "?", true, {endChain, endChain, endChain, endChain}}, kOpKindValue, 11);
        setFamily({117, ":", true, {endChain, endChain, endChain, endChain}}, kOpKindValue, 11);
        set(121, kOpKindStep, 0, 1, incF, "f ++");
        set(122, kOpKindStep, 0, 1, incI, "i ++");
        set(123, kOpKindStep, 0, 1, decF, "f --");
        set(124, kOpKindStep, 0, 1, decI, "i --");
        set(125, kOpKindStore, 1, 12, moveFF, "f = f");
        set(126, kOpKindStore, 1, 12, moveII, "i = i");
        set(127, kOpKindStore, 1, 12, moveFI, "f = i");
        set(128, kOpKindStore, 1, 12, moveIF, "i = f");
        // The position in this list sets the opcode: "*=" is entry 2 and takes rows 129 + 8 = 137
        // to 140. Reordering the list renumbers the rows.
        const Family* compound[] = {&add,    &sub,   &mul,    &div, &mod,
                                    &bitAnd, &bitOr, &bitXor, &shl, &shr};
        for (int k = 0; k < 10; ++k) {
            Family f = *compound[k];
            f.first = 129 + 4 * k;
            f.spaced = true;
            // The routine is that of the plain operator, so it leaves the result in the left
            // register only; changing the variable itself takes a separate store instruction. The
            // suffix turns "+" into "+=" in the name.
            setFamily(f, kOpKindCompoundStore, 12, "=");
        }
        set(169, kOpKindValue, 0, 3, endChain, "f()");
        set(170, kOpKindValue, 0, 3, endChain, "i()");
        set(171, kOpKindValue, 0, 3, callObject, "f callObj()");
        set(172, kOpKindValue, 0, 3, callObject, "i callObj()");
        set(173, kOpKindControl, 0, 0, endChain, "done");
        rows[174].opcode = -1;
    }
};

// Runs one chain from m.ip: until a routine ends it (m.ip then names that
// instruction), a routine is missing, or the chain outgrows the code array,
// which only a broken branch could make happen.
void runChain(ZT_PScript& m) {
    int32_t steps = 0;
    for (;;) {
        // As unsigned, a negative ip becomes a huge number, so this one comparison catches both
        // ends.
        if (uint32_t(m.ip) > uint32_t(ZT_PScript::kCodeSize)) {
            m.halted = true;
            return;
        }
        const ZT_ScriptRoutine routine = m.instructionAt(m.ip).routine;
        // Either way of stopping leaves ip on the last instruction reached, and both callers
        // continue from there.
        if (!routine || !routine(m)) return;
        // A chain without a backward branch cannot have more steps than there are instructions, so
        // a longer one is circling. The chain budget of the callers cannot catch this, because
        // they count only when a chain returns.
        if (++steps > ZT_PScript::kCodeSize + 1) {
            ZT_STD::printv("stopped machine: runaway chain at %d\n", m.ip);
            m.halted = true;
            m.runError = ZT_PScript::kErrorRunawayChain;
            return;
        }
    }
}

}  // namespace

// The table is built on the first call and shared by all machines; later calls return the same
// rows, so the pointer can be kept.
const ZT_ScriptOpcode* ZT_ScriptOpcodes() {
    static const Table table;
    return table.rows;
}

// ---------------------------------------------------------------- variables

struct ZT_PScript::Bucket {
    // Each variable is allocated on its own, so pointers handed out by declareVariable and
    // findVariable stay valid when the vector grows or the entry moves to the closed list.
    std::vector<std::unique_ptr<ZT_ScriptVariable>> list;  // newest last
};

// Variables are spread over 32 buckets by name length: bucket n - 1 for n characters, the last one
// for 32 and more. The code array starts small and grows in emit.
ZT_PScript::ZT_PScript(std::unique_ptr<KeyWordMan> keywordManager)
    : keywords(std::move(keywordManager)),
      scopes(std::make_unique<ExpScope>(this, 1)),
      code(kInitialCode),
      m_buckets(new Bucket[32]),
      m_closed(new Bucket) {}

ZT_PScript::~ZT_PScript() {
    // The element blocks belong to these tables, not to the variables, which hold just a slot
    // number; so they are released here, whatever scope their variable was in.
    for (FloatArray& a : floatArrays) ZT_TRACKED_FREE_IF_ANY(a.elements);
    for (IntArray& a : intArrays) ZT_TRACKED_FREE_IF_ANY(a.elements);
    if (keywords) keywords->releaseAll();
}

// Creates a variable, or answers the existing one when name, type, element count and key all
// agree. It answers null for an empty name, a conflicting declaration, an invalid type or a full
// store, and logs the reason except for the empty name. The machine owns the result.
ZT_ScriptVariable* ZT_PScript::declareVariable(const char* name, int32_t baseType,
                                               int32_t elementCount, int32_t key) {
    const size_t nameLength = strnlen(name, 64);
    if (nameLength == 0) return nullptr;
    Bucket& bucket = m_buckets[std::min<size_t>(nameLength, 32) - 1];
    // An element count turns a scalar type into its array type: base type 1 (int) with 8 elements
    // becomes 3 (int array).
    const int32_t type = elementCount > 0 ? baseType + 2 : baseType;
    // The search does not look at scopes, so an inner declaration does not shadow an open outer
    // one: the same kind of variable is shared, another kind is refused.
    for (auto it = bucket.list.rbegin(); it != bucket.list.rend(); ++it) {
        ZT_ScriptVariable& v = **it;
        if (std::strncmp(v.name, name, 31) != 0) continue;
        if (v.type == type && v.elementCount == elementCount && v.key == key) return &v;
        ZT_STD::printv("ERROR can't redeclare variable %s\n", name);
        return nullptr;
    }
    if (type < 0 || type > 3) {
        ZT_STD::printv("ERROR can't create variable %s of type %d\n", name, type);
        return nullptr;
    }
    // Slots are handed out in order, one counter per type. The counter goes up only after every
    // check has passed, so a refused declaration uses up no slot.
    const int32_t slot = created[type];
    static const char* kFull[4] = {"OUT OF MEMORY ERROR: can't create float %s\n",
                                   "OUT OF MEMORY ERROR: can't create int %s\n",
                                   "OUT OF MEMORY ERROR: can't create float array %s\n",
                                   "OUT OF MEMORY ERROR: can't create int array %s\n"};
    if (slot >= (type < 2 ? kMaxFloats : kMaxArrays)) {
        ZT_STD::printv(kFull[type], name);
        return nullptr;
    }
    if (type == kScriptFloat) floats[slot] = 0.0f;
    if (type == kScriptInt) ints[slot] = 0;
    if (type >= kScriptFloatArray) {
        // Subtracting from the limit avoids the overflow that adding a huge element count to the
        // running total could cause.
        if (elementCount > kMaxArrayElements - arrayElements) {
            ZT_STD::printv(type == kScriptFloatArray
                               ? "OUT OF MEMORY ERROR: can't create float array %s[ %d ]\n"
                               : "OUT OF MEMORY ERROR: can't create int array %s[ %d ]\n",
                           name, elementCount);
            return nullptr;
        }
        void* block = ZT_TRACKED_ALLOC(size_t(elementCount) * 4);
        // Elements start at zero, as scalars do, so a script can read them before it writes them.
        std::memset(block, 0, size_t(elementCount) * 4);
        arrayElements += elementCount;
        if (type == kScriptFloatArray) {
            floatArrays[slot] = {static_cast<float*>(block), elementCount};
        } else {
            intArrays[slot] = {static_cast<int32_t*>(block), elementCount};
        }
    }
    auto v = std::make_unique<ZT_ScriptVariable>();
    // With the record zeroed and at most 31 characters copied, the name stays terminated even when
    // it is cut.
    std::memset(v.get(), 0, sizeof(ZT_ScriptVariable));
    std::memcpy(v->name, name, std::min<size_t>(nameLength, 31));
    v->slot = slot;
    v->type = type;
    v->elementCount = elementCount;
    v->key = key;
    // New variables start at depth 0, which closeScope does not close; a caller that wants a local
    // variable has to set the depth on the result.
    v->scopeDepth = 0;
    ++created[type];
    bucket.list.push_back(std::move(v));
    return bucket.list.back().get();
}

// Answers the newest variable of that name, or null. Names above 31 characters are not looked up,
// since stored names hold no more than that.
ZT_ScriptVariable* ZT_PScript::findVariable(const char* name) const {
    const size_t nameLength = strnlen(name, 64);
    if (nameLength == 0 || nameLength > 31) return nullptr;
    const Bucket& bucket = m_buckets[nameLength - 1];
    for (auto it = bucket.list.rbegin(); it != bucket.list.rend(); ++it) {
        if (std::strcmp((*it)->name, name) == 0) return it->get();
    }
    return nullptr;
}

void ZT_PScript::openScope() {
    ++scopeDepth;
    // closeScope can drop the last scope block and leave the pointer empty, so it is made anew
    // when needed.
    if (!scopes) scopes = std::make_unique<ExpScope>(this, 0);
    scopes->push();
}

void ZT_PScript::closeScope() {
    if (scopeDepth <= 0) return;
    for (int32_t b = 0; b < 31; ++b) {
        auto& list = m_buckets[b].list;
        // Newer variables sit at the back, so those of the innermost scope form the tail of each
        // list and the loop can stop at the first one of another depth.
        while (!list.empty() && list.back()->scopeDepth == scopeDepth) {
            // Closed variables are moved, not destroyed: compiled code still addresses their
            // slots, the slot counters are not turned back, and logVariables can still show them.
            // The space they took therefore stays used for the life of the machine.
            m_closed->list.push_back(std::move(list.back()));
            list.pop_back();
        }
    }
    // The depth goes down only after the lists are cleared, because the loop above compares
    // against the scope being closed.
    --scopeDepth;
    // When the head block has nothing left to pop, its successor takes over. The move assignment
    // takes the successor out of the old head before destroying it.
    if (scopes && !scopes->pop()) scopes = std::move(scopes->next);
}

// Logs open variables first, grouped by name length and newest first within a group, then the
// closed ones, whose slots still hold their last values.
void ZT_PScript::logVariables() {
    auto logList = [&](const Bucket& bucket) {
        for (auto it = bucket.list.rbegin(); it != bucket.list.rend(); ++it) {
            const ZT_ScriptVariable& v = **it;
            switch (v.type) {
                case kScriptFloat:
                    ZT_STD::printv("%s = %.2f\n", v.name, double(floats[floatSlot(v.slot)]));
                    break;
                case kScriptInt:
                    ZT_STD::printv("%s = %d\n", v.name, ints[intSlot(v.slot)]);
                    break;
                case kScriptFloatArray:
                case kScriptIntArray: {
                    const bool isFloat = v.type == kScriptFloatArray;
                    const int32_t s = arraySlot(v.slot);
                    const int32_t count = isFloat ? floatArrays[s].count : intArrays[s].count;
                    if ((isFloat ? (void*)floatArrays[s].elements : (void*)intArrays[s].elements) ==
                        nullptr) {
                        ZT_STD::printv("Aaargh! %s is NULL\n", v.name);
                        break;
                    }
                    // Caps the output per array; the number left out is reported after the loop.
                    const int32_t logged = std::min(count, kMaxLoggedElements);
                    for (int32_t k = 0; k < logged; ++k) {
                        const std::string text = isFloat
                                                     ? fmt::format("{}[ {: d} ] = {:f}\n", v.name,
                                                                   k, floatArrays[s].elements[k])
                                                     : fmt::format("{}[ {: d} ] = {}\n", v.name, k,
                                                                   intArrays[s].elements[k]);
                        // The finished text goes through "%s" so that a percent sign in it is not
                        // read as a format.
                        ZT_STD::printv("%s", text.c_str());
                    }
                    if (count > logged)
                        ZT_STD::printv("%s[ ... ] %d more elements not logged\n", v.name,
                                       count - logged);
                    break;
                }
                default:
                    break;
            }
        }
    };
    for (int32_t b = 0; b < 31; ++b) logList(m_buckets[b]);
    logList(*m_closed);
}

// ---------------------------------------------------------------- code

int32_t ZT_PScript::emit(uint8_t opcode, int32_t regA, int32_t regB, int32_t value, uint8_t kind) {
    // The last slot stays free for the end of line that closes a block.
    if (codeCount >= kCodeSize - 1) {
        // The flag outlives this call, so the compiler can go on and report the full code array
        // later; the -1 must not be used as an instruction index.
        codeFull = true;
        return -1;
    }
    // Room for this one and the two that may close the block after it.
    if (size_t(codeCount) + 3 > code.size())
        code.resize(std::min(code.size() * 2, size_t(kCodeSize) + 1));
    ZT_ScriptInstruction& in = code[codeCount];
    in.kind = kind;
    in.regA = uint8_t(regA);
    in.regB = uint8_t(regB);
    in.opcode = opcode;
    // The pointer member is cleared before the int is written, so no old pointer remains; where
    // the members share storage, the reverse order would wipe the value.
    in.value.object = nullptr;
    in.value.i = value;
    in.routine = ZT_ScriptOpcodes()[opcode].routine;
    // Answers the index of the new instruction. Callers that patch it later, such as a forward
    // branch, should keep this index and not a reference, since growing the array moves the
    // instructions.
    return codeCount++;
}

const ZT_ScriptInstruction& ZT_PScript::instructionAt(int32_t at) const {
    static const ZT_ScriptInstruction empty{};
    // The array may still be shorter than kCodeSize, so a position within the limit can lie behind
    // its end; such reads get the shared empty instruction.
    return at >= 0 && size_t(at) < code.size() ? code[size_t(at)] : empty;
}

// Runs the main code from start to the last emitted instruction, one chain at a time. Once halted
// is set, by a limit here or in a function body, later calls run nothing.
void ZT_PScript::execute(int32_t start) {
    ip = start;
    while (ip >= 0 && ip < codeCount && !halted) {
        if (!code[ip].routine) {
            ZT_STD::printv("stopped machine after missing callback in %d\n", ip);
            break;
        }
        runChain(*this);
        // The count is a member that neither this loop nor runBody resets, so a loop in the script
        // and the functions it calls draw on the same budget.
        if (chains++ >= kChainBudget) {
            ZT_STD::printv("stopped machine after 100000 instruction chains\n");
            halted = true;
            break;
        }
        // ip names the instruction that ended the chain, so the next chain starts one behind it.
        ++ip;
    }
    // However the run ended, ip is left behind the emitted code, where the instructions of a
    // following block will begin.
    ip = codeCount;
}

// Runs a function body until its RTS and leaves ip there, so the code that made the call must
// restore its own position. It is not bounded by codeCount as execute is; the RTS, the halted flag
// and the limits end it.
void ZT_PScript::runBody(int32_t start) {
    ip = start;
    for (;;) {
        // Tests before running as well, so a body whose next chain begins with the RTS returns
        // without counting a chain.
        if (halted || ip < 0 || ip > kCodeSize || instructionAt(ip).opcode == kOpRTS) return;
        if (!instructionAt(ip).routine) {
            ZT_STD::printv("returning from function after missing callback in %d\n", ip);
            return;
        }
        runChain(*this);
        if (chains++ >= kChainBudget) {
            ZT_STD::printv("returning from function after 100000 instruction chains\n");
            halted = true;
            return;
        }
        // A return inside a longer chain ends that chain on the RTS; without this test the
        // increment would step over it into whatever code follows.
        if (ip < 0 || ip > kCodeSize || instructionAt(ip).opcode == kOpRTS) return;
        ++ip;
    }
}

// Logs the instructions from `from` up to but not including `to`.
void ZT_PScript::listing(int32_t from, int32_t to) const {
    const ZT_ScriptOpcode* table = ZT_ScriptOpcodes();
    for (int32_t k = std::max(from, 0); k < to && k <= kCodeSize; ++k) {
        const ZT_ScriptInstruction& in = code[k];
        const char* name = table[in.opcode < 174 ? in.opcode : 173].name;
        // Branches show the stored distance and the target it leads to: a value of 5 at index 10
        // prints as 5 (15).
        if (in.opcode >= kOpBranch && in.opcode <= kOpBranchFalse) {
            ZT_STD::printv("%d:\t %s %d (%d)\n", k, name, in.value.i, k + in.value.i);
        } else if (in.opcode == kOpEndOfLine) {
            ZT_STD::printv("%d:\t eol\n", k);
        } else {
            ZT_STD::printv("%d:\t %d %s %d\n", k, int32_t(in.regA), name, int32_t(in.regB));
        }
    }
}

// Compiles and runs one block and answers how many characters were consumed. lineNumber goes in as
// the line the block starts on and comes back as the line reached; it is left alone when there is
// no text.
int32_t ZT_PScript::run(const char* blockText, int32_t available, int32_t& lineNumber) {
    if (!blockText || available <= 0) return 0;
    // The text ends at a zero character or at the available length, whichever comes first, so it
    // need not be terminated.
    const int32_t textLength = int32_t(strnlen(blockText, size_t(available)));
    const int32_t used = ZT_MachineCompiler::run(*this, blockText, lineNumber, textLength);
    lineNumber = line;
    // Keeps the answer within the text, so a caller can add it to its position without running
    // backward or past the end.
    return std::clamp(used, 0, textLength);
}
