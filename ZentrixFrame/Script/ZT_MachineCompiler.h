// ZT_MachineCompiler: compiles one script block into the byte code of a
// ZT_PScript and runs it.
//
// The text is read once, character by character, with no token pass and no
// syntax tree: the operands of an expression statement are collected as a
// flat list of pending entries (ZT_PreCode), each carrying the operator
// behind it, and at the end of the statement writeCode emits loads,
// operations level by level (tightest first, left to right within a level)
// and stores, into registers numbered afresh for every statement. Nested
// parts (parentheses, indexes, argument lists, initialisers, statement
// bodies, parameter lists) are compiled by the same routine in a mode.
//
// Error codes are negative; the compile stops at the first one and nothing
// of the block runs. Besides the language's own codes it reports the
// limits that keep untrusted scripts bounded:
//   -76 more than 32,768 instructions in one machine
//   -77 more than 32 float or 32 int partial results live across a call
//   -78 more than 15 parameters
//   -79 "}" without a matching "{"
//   -80 a name longer than its field (31 characters, 63 for functions)
//   -81 parts nested deeper than 64 (parentheses, bodies, indexes)
//   -82 "for" without a condition
//
// Thread contract: the thread that reads the patch text.
#pragma once

#include <cstdint>

class ZT_PScript;

class ZT_MachineCompiler {
public:
    enum Mode : int32_t {
        kTopLevel = 0,
        kScope = 1,
        kParameters = 2,
        kIndex = 3,
        kParenthesis = 4,
        kInitialiser = 6,
        kArguments = 7,
    };

    // An expected result: type -1 any, 0 float, 1 int, 2 float array,
    // 3 int array; the register is filled in.
    struct Result {
        int32_t type;
        int32_t reg;
    };

    static constexpr int32_t kErrorCodeFull = -76;
    static constexpr int32_t kErrorSavedRegisters = -77;
    static constexpr int32_t kErrorTooManyParameters = -78;
    static constexpr int32_t kErrorStrayBrace = -79;
    static constexpr int32_t kErrorNameTooLong = -80;
    static constexpr int32_t kErrorNesting = -81;
    static constexpr int32_t kErrorNoCondition = -82;
    static constexpr int32_t kMaxNesting = 64;

    // Compiles text[0 .. length) (the text behind "<?") from line `line`,
    // runs it when it compiles, and answers the characters consumed ("?>"
    // included); after an error, the position where compiling stopped.
    // The machine's line counter holds the line reached.
    static int32_t run(ZT_PScript& machine, const char* text, int32_t line, int32_t length);

    // One part in `mode`: characters consumed or a negative error code.
    static int32_t compile(ZT_PScript& machine, int32_t mode, Result* results, int32_t count);
};
