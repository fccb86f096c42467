// The script language on a machine of its own (no engine): a table of
// source texts with the values they leave or the error code they give,
// every compiler error code, the limits that keep untrusted scripts
// bounded, the run-time behaviour of the byte-code machine, and a bounded
// mutation fuzz of the compiler.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "ZentrixFrame/Script/ZT_MachineCompiler.h"
#include "ZentrixFrame/Script/ZT_PScript.h"
#include "ZentrixFrame/ZT_SharedRandom.h"
#include "tests/ZentrixFrame/LogCapture.h"

using namespace ZT_Test;

namespace {

// The machine owns its keyword manager, so two machines share no names; tests that need a clean
// start simply make a new one.
std::unique_ptr<ZT_PScript> makeMachine() {
    return std::make_unique<ZT_PScript>(std::make_unique<KeyWordMan>());
}

// Runs one block; answers the compile error (0 when it compiled).
int32_t runBlock(ZT_PScript& m, const std::string& text, int32_t* used = nullptr) {
    // Passed as a variable because the machine counts lines from it; a block run through this
    // helper reports its first line as 1.
    int32_t line = 1;
    const int32_t n = m.run(text.c_str(), int32_t(text.size()), line);
    if (used) *used = n;
    // Only compile errors show here. A block that compiled and was then stopped while running
    // still answers 0; the recursion test reads runError for that.
    return m.lastCompileError;
}

// The type selects the store that the slot indexes, so the same slot number can belong to a float
// and to an int. The result is a double because it holds an int such as 16777217 exactly, which a
// float cannot.
double valueOf(ZT_PScript& m, const std::string& name) {
    const ZT_ScriptVariable* v = m.findVariable(name.c_str());
    // NAN equals nothing, itself included, so a missing variable or one of another type fails any
    // EXPECT_DOUBLE_EQ and cannot pass as 0.
    if (!v) return NAN;
    if (v->type == kScriptFloat) return m.floats[v->slot];
    if (v->type == kScriptInt) return m.ints[v->slot];
    return NAN;
}

// "x=3 y=1.5": every named variable holds its value after the run.
void expectValues(ZT_PScript& m, const std::string& expected, const std::string& label) {
    std::istringstream in(expected);
    std::string pair;
    // Pairs are split at white space, so none may contain a blank, and the part behind "=" must be
    // a number because std::stod throws otherwise.
    while (in >> pair) {
        const size_t eq = pair.find('=');
        const std::string name = pair.substr(0, eq);
        EXPECT_DOUBLE_EQ(valueOf(m, name), std::stod(pair.substr(eq + 1))) << label << ": " << name;
    }
}

std::string repeat(const std::string& s, int n, const std::string& separator = "") {
    std::string out;
    // The separator goes in front of every copy but the first: repeat("1", 3, ", ") gives "1, 1,
    // 1". With n = 0 the result is empty.
    for (int k = 0; k < n; ++k) out += (k ? separator : "") + s;
    return out;
}

struct Case {
    // Label only: it is printed when the case fails and has no part in the check.
    const char* why;
    std::string source;
    std::string values;  // "name=value ..." after the run
};

}  // namespace

// ---------------------------------------------------------------- language

TEST(ScriptLanguage, SourcesAndTheirResults) {
    // Several rows pin results that differ from C. In 1 + 0.5 the right side becomes int 0,
    // leaving 1. In g(2.9, 1.5) a is 2, and a + b adds 1 for b, giving 3. 5.7 << 2 is 5 * 4 = 20.
    // As relations and equality share a level, 3 == 3 < 2 is read as (3 == 3) < 2, which is 1.
    const std::vector<Case> cases = {
        // Typing follows the left operand; the right one is converted first.
        {"int division first", "int n = 7; float x = n / 2;", "x=3"},
        {"int left operand truncates 0.5", "float y = 1 + 0.5;", "y=1"},
        {"float left operand", "float y = 0.5 + 1;", "y=1.5"},
        {"int times 0.5 is int times 0", "int n = 6; int k = n * 0.5;", "k=0"},
        {"float divides by 2.0", "float x = 5; x = x / 2;", "x=2.5"},
        {"int division truncates toward zero", "int n = -7 / 2;", "n=-3"},
        {"comparison in the left type", "float c = 2.5 > 1; int d = 3 == 3;", "c=1 d=1"},
        {"float shift goes through int", "float s = 5.7 << 2; int r = -8 >> 1;", "s=20 r=-4"},
        {"assignment truncates toward zero", "int n = -2.9;", "n=-2"},
        {"compound in the target type", "int n = 5; n += 2.9; n *= 2;", "n=14"},
        // Precedence, left to right within a level.
        {"a - b - c groups to the left", "float a = 10; float b = 3; float d = a - b - 2;", "d=5"},
        {"multiply before add", "float a; a = 2 + 3 * 4;", "a=14"},
        {"shift below add", "int s = 1 << 2 + 1;", "s=8"},
        {"relational and equality share a level", "int e = 1 < 2 == 1; int f = 3 == 3 < 2;",
         "e=1 f=1"},
        {"parentheses group", "float a = (2 + 3) * 4;", "a=20"},
        {"unary minus folds into the constant", "float a = -2 * -3; int n = - -4;", "a=6 n=4"},
        {"! on floats and ints",
         "float z = 0; float w = 2.5; float a = !z; float b = !w; int c = !0; float d = !0.0;",
         "a=0 b=1 c=1 d=0"},
        {"postfix yields the old value", "float y = 5; float x = y++;", "x=5 y=6"},
        {"prefix yields the new value", "float y = 5; float x = ++y;", "x=6 y=6"},
        {"prefix decrement of an element", "int t[2] = {4, 9}; int v = --t[1];", "v=8"},
        // Conditions and control flow.
        {"float condition truncates", "float x = 0; float y = 0; if (0.9) x = 1; if (1.2) y = 1;",
         "x=0 y=1"},
        {"else after if", "int a = 0; if (0) a = 1; else a = 2;", "a=2"},
        {"else not taken", "int a = 0; if (1) { a = 1; } else { a = 2; }", "a=1"},
        {"nested if takes its own else", "int a = 0; if (1) if (0) a = 1; else a = 2;", "a=2"},
        {"for with break",
         "int n = 0; int i; for (i = 0; i < 3; i++) { if (i == 1) break; n += 1; }", "n=1 i=1"},
        {"for declares its variable", "int s = 0; for (int k = 0; k < 5; k++) s += k;", "s=10"},
        {"nested loops break the inner one",
         "int n = 0; int i; int j; for (i = 0; i < 3; i++) for (j = 0; j < 3; j++) { if (j == 1) "
         "break; n++; }",
         "n=3"},
        {"static storage: a declaration zeroes once",
         "int s = 0; int i; for (i = 0; i < 3; i++) { int c; c += 1; s = c; }", "s=3"},
        {"scope closes and the name is free again", "{ float x = 1; } float x = 2;", "x=2"},
        // Functions.
        {"function result", "float f(float x) { return x * 2; } float y = f(3);", "y=6"},
        {"arguments converted to parameter types",
         "int g(int a, float b) { return a + b; } int r = g(2.9, 1.5);", "r=3"},
        {"partial result kept across a call",
         "float f(float x) { return x * 2; } float y = 0.5 + f(2);", "y=4.5"},
        {"recursion sees its own parameters",
         "int fib(int n) { if (n < 2) return n; return fib(n - 1) + fib(n - 2); } int r = fib(10);",
         "r=55"},
        {"function ending in a false if returns",
         "float f(float x) { if (x > 5) return 1; } float y = f(1); float z = 3;", "z=3"},
        {"later definition of a name wins",
         "float f(float x) { return 1; } float f(float x2) { return 2; } float y = f(0);", "y=2"},
        {"parameters are restored after a call",
         "float a = 7; float f(float b) { return b; } float y = f(1) + a;", "y=8 a=7"},
        // Built-ins.
        {"built-ins",
         "float a = sin(0); float b = max(2, 3); float c = clamp(5, 2); float d = sqrt(-4); float "
         "e = pow(2, 3); float g = abs(-1.5);",
         "a=0 b=3 c=2 d=0 e=8 g=1.5"},
        {"two blanks make a parenthesis, not a call", "float y = sin  (2);", "y=2"},
        {"one blank is still a call", "float y = cos (0);", "y=1"},
        {"a user function cannot take a built-in's name",
         "float sin(float x) { return 42; } float y = sin(0);", "y=0"},
        // Arrays.
        {"initialiser and elements", "int t[2] = {5, 6}; int u = t[0] * 10 + t[1];", "u=56"},
        {"out-of-range reads 0 and writes nothing",
         "float a[4]; a[5] = 3; a[-1] = 2; float r = a[5] + a[-1] + a[3];", "r=0"},
        {"int copy is exact", "int a = 16777217; int b = a;", "b=16777217"},
        // Lexical rules.
        {"comments and line ends", "float a = 1; // x = 2;\n/* a = 3;\n */ a += 1;\r\n", "a=2"},
        {"leading dot and f suffix", "float a = .5 + 1.5f;", "a=2"},
        {"unknown characters are skipped", "float a = 1; % # a = 4;", "a=4"},
        {"const is accepted and has no effect", "const int n = 3;", "n=3"},
    };
    for (const Case& c : cases) {
        // A new machine for each row, because many rows declare the same names (a, x, n, f) and a
        // second declaration in one scope is an error.
        auto m = makeMachine();
        EXPECT_EQ(runBlock(*m, c.source), 0) << c.why;
        expectValues(*m, c.values, c.why);
    }
}

TEST(ScriptLanguage, BlocksShareVariablesAndFunctionsWithinOneRead) {
    auto m = makeMachine();
    int32_t used = 0;
    // " tail" stands for patch text behind the block; the machine must leave it alone and answer
    // the position right after the closing mark, where the caller goes on.
    const std::string first = "float f(float x) { return x + 1; } float a = 1; ?> tail";
    EXPECT_EQ(runBlock(*m, first, &used), 0);
    EXPECT_EQ(used, int32_t(first.find("?>") + 2)) << "consumed up to and including ?>";
    // The same machine still knows f and the value of a, so this gives f(1) = 2.
    EXPECT_EQ(runBlock(*m, "a = f(a); ?>"), 0);
    EXPECT_DOUBLE_EQ(valueOf(*m, "a"), 2.0);

    // A new machine (a new read) starts empty: the function is unknown.
    auto fresh = makeMachine();
    // -63 is the code for a call to an unknown function, the same one a failed definition leads to
    // in the next test.
    EXPECT_EQ(runBlock(*fresh, "float b = f(1);"), -63);
}

TEST(ScriptLanguage, AFailedBlockRunsNothingAndKeepsEarlierDeclarations) {
    auto m = makeMachine();
    LogCapture log;
    int line = 5;
    const std::string text = "float a = 1;\nfloat b = 2 +* 3;\nfloat c = 4;";
    m->run(text.c_str(), int32_t(text.size()), line);
    EXPECT_EQ(m->lastCompileError, -32);
    EXPECT_NE(log.text().find("Error in Line 6: Code -32"), std::string::npos);
    EXPECT_DOUBLE_EQ(valueOf(*m, "a"), 0.0) << "declared, but nothing of the block ran";
    // Compiling stops at the first error, so the third line was not reached and its variable does
    // not exist, unlike a, which was declared before the error.
    EXPECT_EQ(m->findVariable("c"), nullptr);
    // A function whose body failed to compile is never callable.
    EXPECT_EQ(runBlock(*m, "float f(float x) { return x +* 1; }"), -32);
    EXPECT_EQ(runBlock(*m, "a = f(1);"), -63);
    // An error does not lock the machine: later blocks compile, run and can use a variable that
    // the failed block declared.
    EXPECT_EQ(runBlock(*m, "a = 3;"), 0);
    EXPECT_DOUBLE_EQ(valueOf(*m, "a"), 3.0);
}

// ---------------------------------------------------------------- error codes

TEST(ScriptCompiler, EveryErrorCode) {
    // These 61 blanks stretch the step of the -60 row to 70 characters, counted from the semicolon
    // to the closing parenthesis; 64 are still accepted, as a test below shows.
    const std::string step65(61, ' ');
    // Builds "float p1, float p2, ... float p16". The first parameter stands apart because it has
    // no comma in front, so the loop starts at 2. Sixteen parameters are already refused with -78.
    const std::string params16 = repeat("float p", 1) + "1" + [] {
        std::string s;
        for (int k = 2; k <= 16; ++k) s += ", float p" + std::to_string(k);
        return s;
    }();
    // Each row pairs a source with the one code that its compile must end with. Some codes repeat
    // to cover different contexts: -46 is given for "if" used as a value and for "return" behind a
    // plus. Rows near a limit go past it on purpose, such as 70 nested parentheses for -81.
    const std::vector<std::pair<std::string, int32_t>> cases = {
        {"float Osc.x;", -1},
        {"float x; x = 1 + float y;", -2},
        {"float x; float x;", -3},
        {"float x; { float x; }", -3},
        {"float(x);", -4},
        {"float x; x[1] = 2;", -6},
        {"float x = 1.2.3;", -7},
        {"float x = 5f;", -8},
        {"float x = Osc.3;", -9},
        {"float x = 1 2;", -10},
        {"float a [3];", -12},
        {"float a[0];", -13},
        {"const x = 1;", -14},
        {"string s;", -15},
        {"float x = 1];", -17},
        {"float x = Osc.(1);", -19},
        {"float x; float y; x = y (1);", -21},
        {"float y; float x = y++(1);", -22},
        {"float a[3]; float x = a;", -23},
        {"float x = 1);", -24},
        {"float x = .;", -25},
        {"float x = Osc..a;", -26},
        {"float x = Osc.;", -27},
        {"float x = (1;", -28},
        {"float x = 3++;", -29},
        {"float x = + 1;", -30},
        {"float x; 3 = x;", -31},
        {"float x = * 2;", -32},
        {"float x = / 2;", -33},
        {"float x; x = " + repeat("x", 128, " + ") + ";", -34},
        {"int t[70] = {" + repeat("1", 70, ", ") + "};", -35},
        {"float t[70] = {" + repeat("1.0", 70, ", ") + "};", -36},
        {"float x = {1};", -37},
        {"float x = 1 };", -38},
        {"float x = (1, 2);", -39},
        {"float x; x = 1, 2;", -40},
        {"float a[3] = {1,,2};", -41},
        {"= 3;", -42},
        {"float x; ++float y;", -44},
        {"float x; ++if (1) x = 1;", -45},
        {"float x = if;", -46},
        {"float x; x = 1 + return;", -46},
        {"if (1) ?>", -50},
        {"float x = (1", -50},
        {"float a[3;", -51},
        {"float x y;", -52},
        {"float a[4] = {1, 2, 3, 4, 5};", -53},
        {"float x = ();", -55},
        {"float x = 1 + ;", -55},
        {"float x; if 1 x = 2;", -56},
        {"float x; else x = 1;", -58},
        {"float x; float y = x ! 2;", -59},
        {"int i; for (i = 0; i < 3; i = i +" + step65 + "1) { }", -60},
        {"int i; for (i = 0; i < 3; i++) { break }", -61},
        {"break;", -62},
        {"float x = nosuch(1);", -63},
        {"string s(float a) { a = 1; } float x = s(1);", -64},
        {"float x = sin!(1);", -66},
        {"float x = sin(1, 2);", -67},
        {"float x = main(1);", -67},
        {"float f(float x) { return x; } float y = f();", -67},
        {"float x = Nothing.here;", -68},
        {"float f(float a) { float g(float b) { return b; } return a; }", -70},
        {"float f() { return 1; }", -71},
        {"float f(float a[2]) { return 1; }", -71},
        {"float x = (float y);", -72},
        {"if (1) break;", -73},
        {"return 1;", -74},
        {"string s(float a) { return 1; }", -75},
        // Limits that keep untrusted scripts bounded.
        {"float f(" + params16 + ") { return 1; }", -78},
        {"}", -79},
        {"{ } }", -79},
        {"float f(float a) { return a; } }", -79},
        {"float " + std::string(32, 'n') + ";", -80},
        // A path segment is a name of at most 31 characters: a longer one is
        // refused, not cut (31 reaches the resolution, which knows no "m...").
        {"float x = " + std::string(32, 'm') + ".Level;", -80},
        {"float x = Osc." + std::string(32, 'p') + ";", -80},
        {"float x = " + std::string(31, 'm') + ".Level;", -68},
        {"float x = " + std::string(70, '(') + "1" + std::string(70, ')') + ";", -81},
        {"int i; for (i = 0;; i++) { }", -82},
    };
    for (const auto& [source, code] : cases) {
        // A machine of its own for each source, so that names left by a failed row cannot turn the
        // next row's error into another one, such as -3 for a repeated name.
        auto m = makeMachine();
        EXPECT_EQ(runBlock(*m, source), code) << source;
    }
}

TEST(ScriptCompiler, PartialResultsAcrossACallAreLimited) {
    // 32 float results live across the call still work, 33 do not.
    for (int live : {32, 33}) {
        // Each cos(0) is 1 and f(1) is 1, so the accepted variant must give 32 + 1 = 33; a partial
        // result lost or overwritten in the call would change the sum.
        auto m = makeMachine();
        const std::string source =
            "float f(float x) { return x; } float y = " + repeat("cos(0)", live, " + ") +
            " + f(1);";
        EXPECT_EQ(runBlock(*m, source), live == 32 ? 0 : -77) << live;
        if (live == 32) EXPECT_DOUBLE_EQ(valueOf(*m, "y"), 33.0);
    }
}

TEST(ScriptCompiler, TheCodeArrayIsLimited) {
    // 8,200 statements of four instructions make 32,800, only 32 more than the array holds, so the
    // limit is met near the end of the text and not by a wide margin.
    auto m = makeMachine();
    // Four instructions a statement: 8,200 statements need more than 32,768.
    EXPECT_EQ(runBlock(*m, "float x;" + repeat("x = 1;", 8200)), -76);
    // The array stays full for the rest of the read; nothing overflows.
    EXPECT_EQ(runBlock(*m, "x = 2;"), -76);
    // Checked after both failures, because a compile that gives up must not leave a count beyond
    // the array either.
    EXPECT_LE(m->codeCount, ZT_PScript::kCodeSize);
}

// The code array starts small and grows as code is emitted: a function and
// a loop before the growth, a call to the function after it, and a second
// block of the same read all run as written.
TEST(ScriptCompiler, CodeOutgrowingTheFirstArrayRunsAsWritten) {
    auto m = makeMachine();
    // The function and the loop are compiled while the array is still small, and f is called from
    // code emitted after the growth, so positions noted earlier must stay valid. The values: n is
    // 3 after the loop and 5003 after the statements, and y is twice that, 10006.
    const std::string source =
        "int n = 0; float f(float x) { return x * 2; } int i; "
        "for (i = 0; i < 3; i++) n++; " +
        repeat("n = n + 1;", 5000) + " float y = f(n);";
    EXPECT_EQ(runBlock(*m, source), 0);
    // Makes sure the source is long enough to test growth at all; if the first array were made
    // larger, this check would fail before the test lost its meaning.
    EXPECT_GT(m->codeCount, 16 * ZT_PScript::kInitialCode);
    expectValues(*m, "n=5003 y=10006", "first block");
    // The second block adds 2 to n, giving 5005, and calls f again, so the function from before
    // the growth must also survive into a later block.
    EXPECT_EQ(runBlock(*m, "for (i = 0; i < 2; i++) n++; y = f(n);"), 0);
    expectValues(*m, "n=5005 y=10010", "second block");
}

TEST(ScriptCompiler, StepTextOfSixtyFourCharactersIsAccepted) {
    auto m = makeMachine();
    // "i = i + 1" has 9 characters; with 54 blanks behind it and the one after the semicolon that
    // makes 64, the longest step that is accepted.
    const std::string step = "i = i + 1" + std::string(54, ' ');  // 64 with the blank before
    EXPECT_EQ(runBlock(*m, "int n = 0; int i; for (i = 0; i < 3; " + step + ") n++;"), 0);
    EXPECT_DOUBLE_EQ(valueOf(*m, "n"), 3.0);
}

TEST(ScriptCompiler, SeventeenthFloatArrayFails) {
    auto m = makeMachine();
    LogCapture log;
    std::string source;
    // Declares a0 to a15, which takes all sixteen float arrays; the write to a15 proves that the
    // last one is usable.
    for (int k = 0; k < 16; ++k) source += "float a" + std::to_string(k) + "[2];";
    EXPECT_EQ(runBlock(*m, source + "a15[1] = 4;"), 0);
    // Runs on the same machine, so the sixteen arrays of the first block still count.
    EXPECT_EQ(runBlock(*m, "float b[2];"), -15);
    EXPECT_NE(log.text().find("OUT OF MEMORY ERROR: can't create float array b"),
              std::string::npos);
    // The refused declaration must leave the existing arrays as they were, so the 4 written before
    // it is read back.
    EXPECT_EQ(runBlock(*m, "float r = a15[1];"), 0);
    EXPECT_DOUBLE_EQ(valueOf(*m, "r"), 4.0);
}

TEST(ScriptCompiler, ArrayStorageOfOneReadIsBounded) {
    auto m = makeMachine();
    // A refused array uses up nothing: the next line can still take 1,048,576 elements in one
    // piece.
    EXPECT_EQ(runBlock(*m, "float a[99999999];"), -15) << "no 400 MB from a preset";
    EXPECT_EQ(runBlock(*m, "float b[1048576];"), 0);
    // One int element no longer fits after the float array, so both types draw on the same limit.
    EXPECT_EQ(runBlock(*m, "int c[1];"), -15);
}

// ---------------------------------------------------------------- machine

TEST(ScriptMachine, EndlessRecursionStopsWithAnErrorCode) {
    // The call f(n + 1) never ends by itself. Since the first call has n = 0, the deepest one that
    // still runs stores 127 in d, one less than the limit of 128.
    auto m = makeMachine();
    LogCapture log;
    EXPECT_EQ(
        runBlock(
            *m, "int d = 0; int f(int n) { d = n; return f(n + 1); } int r = f(0); int after = 1;"),
        0);
    // The compile result above is 0 because the source is correct; the stop is reported
    // separately, in runError.
    EXPECT_EQ(m->runError, ZT_PScript::kErrorCallDepth);
    EXPECT_DOUBLE_EQ(valueOf(*m, "d"), ZT_PScript::kMaxCallDepth - 1.0);
    // The variable exists, since it was declared when the block compiled, but its assignment comes
    // after the call that stopped the run.
    EXPECT_DOUBLE_EQ(valueOf(*m, "after"), 0.0) << "the run stops";
    EXPECT_NE(log.text().find("calls nested deeper than 128"), std::string::npos);
    // The next block runs normally.
    EXPECT_EQ(runBlock(*m, "after = 2;"), 0);
    // The error belongs to one run and is cleared by the next, so a caller has to read it before
    // running another block.
    EXPECT_EQ(m->runError, 0);
    EXPECT_DOUBLE_EQ(valueOf(*m, "after"), 2.0);
}

TEST(ScriptMachine, ChainBudgetEndsEndlessLoopsAndRenewsPerBlock) {
    // All blocks here use one machine, so a budget that was not renewed would stop the second
    // loop. In the last block g nests at most 61 calls deep, below the limit of 128, so the depth
    // check does not end it; the calls double at each level, and the chain budget has to.
    auto m = makeMachine();
    LogCapture log;
    // The step sets i back to 0, so i < 1 stays true and only the budget can end the loop.
    EXPECT_EQ(runBlock(*m, "int n = 0; int i; for (i = 0; i < 1; i = 0) n++;"), 0);
    EXPECT_NE(log.text().find("stopped machine after 100000 instruction chains"),
              std::string::npos);
    // More than 30,000 passes out of 100,000 chains means that one pass may cost little more than
    // three chains; code that splits the loop into more chains would fail here.
    EXPECT_GT(valueOf(*m, "n"), 30000.0);
    EXPECT_EQ(runBlock(*m, "int k = 0; for (i = 0; i < 10; i++) k++;"), 0);
    EXPECT_DOUBLE_EQ(valueOf(*m, "k"), 10.0) << "a fresh budget";
    // Recursion that fans out is bounded by the same budget.
    EXPECT_EQ(
        runBlock(*m, "int g(int d) { if (d < 60) { g(d + 1); g(d + 1); } return 0; } k = g(0);"),
        0);
}

TEST(ScriptMachine, IntArithmeticNeverStopsTheProgram) {
    // In C++ a division by zero, the smallest int divided by -1 and a shift by 40 are undefined,
    // so the machine needs a defined result for each. Division by zero gives 0, and the smallest
    // int stays itself when divided by or multiplied with -1.
    auto m = makeMachine();
    EXPECT_EQ(runBlock(*m,
                       "int z = 0; int a = 5 / z; int b = -2147483647 - 1; int c = b / -1; "
                       "int d = b * -1; int e = 2147483647 + 1; "
                       "float h = 3000000000.0; int t = h; float q = 0; float nan = q / q; "
                       "int u = nan; int s = 1 << 40;"),
              0);
    // 2147483647 + 1 wraps to the smallest int. Converting 3000000000.0 stops at the largest int,
    // and a NaN becomes 0. The shift by 40 acts like a shift by 8, the remainder of 40 by 32,
    // hence 256.
    expectValues(*m, "a=0 c=-2147483648 d=-2147483648 e=-2147483648 t=2147483647 u=0 s=256",
                 "int edges");
}

TEST(ScriptMachine, RandDrawsFromTheSharedGenerator) {
    // The words as at load; the first draw by hand: s1 = 0x3336A4C3, s2 = 0x8C52F + s1.
    const uint32_t s2 = 0x8C52Fu + 0x3336A4C3u;
    // The low 23 bits become the fraction of a float whose exponent is that of 1.0. That gives a
    // number from 1 up to but not including 2, and subtracting 1 moves it to 0 up to 1. Here r is
    // about 0.4954.
    const float r = std::bit_cast<float>(0x3F800000u | (s2 & 0x7FFFFFu)) - 1.0f;
    // The words are static and shared by all machines, so any earlier draw in the same process
    // would have moved them; without this the computed first draw would depend on the order of the
    // tests.
    ZT_SharedRandom::g_a.store(0);
    ZT_SharedRandom::g_b.store(0);
    auto m = makeMachine();
    // a has to come first, since only the first draw is computed by hand: 2 + (4 - 2) * r is about
    // 2.99. The second draw is checked for its range only.
    EXPECT_EQ(runBlock(*m, "float a = rand(2, 4); float b = rand(0, 1);"), 0);
    EXPECT_FLOAT_EQ(float(valueOf(*m, "a")), 2.0f + 2.0f * r);
    EXPECT_GE(valueOf(*m, "b"), 0.0);
    EXPECT_LT(valueOf(*m, "b"), 1.0);
}

TEST(ScriptMachine, VariablesAreLoggedAtTheEnd) {
    auto m = makeMachine();
    LogCapture log;
    // inner belongs to a scope that is closed when the block ends, yet it is expected in the log:
    // closing a scope frees the name but keeps the variable for logging.
    EXPECT_EQ(runBlock(*m, "float x = 1.5; int n = 3; int t[2] = {4, 5}; { float inner = 2; }"), 0);
    m->logVariables();
    const std::string text = log.text();
    // The pieces also fix the format: floats and ints are printed differently, and element indexes
    // are padded with blanks.
    for (const char* line : {"x = 1.50", "n = 3", "t[  0 ] = 4", "t[  1 ] = 5", "inner = 2.00"}) {
        EXPECT_NE(text.find(line), std::string::npos) << line;
    }
}

// A short script may declare a million elements: the log gets the first
// ones and a count of the rest, not a message for each. (The log's own
// repeat summary keeps all but the first 20 like lines out of the file.)
TEST(ScriptMachine, LargeArraysAreLoggedInPart) {
    auto m = makeMachine();
    LogCapture log;
    // Both arrays together have 1,000,064 elements, which stays within the 1,048,576 that one
    // machine allows. Element 1 is set because it lies in the part that is logged.
    EXPECT_EQ(runBlock(*m, "int big[1000000]; big[1] = 7; float f[64];"), 0);
    m->logVariables();
    const std::string text = log.text();
    // Ties the numbers in this test to the constant: 1,000,000 - 64 = 999,936, and f has exactly
    // 64 elements. If the constant changes, the build stops here and both have to be adapted.
    static_assert(ZT_PScript::kMaxLoggedElements == 64);
    EXPECT_NE(text.find("big[  1 ] = 7"), std::string::npos);
    EXPECT_NE(text.find("big[ ... ] 999936 more elements not logged"), std::string::npos);
    // An array of exactly the logged count is logged whole, without the line.
    EXPECT_NE(text.find("f[  0 ] = 0"), std::string::npos);
    // Guards the edge of the limit: a comparison that is off by one would print the line with "0
    // more" or drop the last element.
    EXPECT_EQ(text.find("f[ ... ]"), std::string::npos);
}

TEST(ScriptMachine, ListingShowsTheBlock) {
    auto m = makeMachine();
    LogCapture log;
    // The listing is written while the block is compiled and run, without a call to
    // logVariables(). The "if" is there to produce the conditional branch that is looked for
    // below.
    EXPECT_EQ(runBlock(*m, "int a = 0; if (a) a = 2;"), 0);
    const std::string text = log.text();
    EXPECT_NE(text.find("branch not equal/false"), std::string::npos);
    EXPECT_NE(text.find(":\t eol"), std::string::npos);
}

// ---------------------------------------------------------------- fuzz

// Mutated scripts (bytes replaced, inserted, deleted, blocks duplicated)
// must each compile or fail with a code, and run in bounded time, under
// the sanitizers. A few hundred mutants of a few seeds; deterministic.
// ZT_SCRIPT_FUZZ_MUTANTS asks for a longer run by hand.
TEST(ScriptCompiler, MutatedScriptsNeverCrash) {
    const char* wanted = std::getenv("ZT_SCRIPT_FUZZ_MUTANTS");
    // atoi answers 0 for text that is not a number, and max turns that or a negative count into 1,
    // so the loop runs at least once. Without the variable there are 300 mutants, 60 for each of
    // the five seeds.
    const int kMutants = wanted ? std::max(1, std::atoi(wanted)) : 300;
    const std::vector<std::string> seeds = {
        "int n = 0; int i; for (i = 0; i < 4; i++) { if (i == 2) break; n += i; } ?>",
        "float f(float x, int k) { if (k > 0) return f(x * 2, k - 1); return x; } float y = f(1, "
        "3); ?>",
        "float a[4] = {1, 2, 3, 4}; int t[2]; a[t[1]] = -a[2] + !t[0]; float s = sin(a[0]) * "
        "max(1, 2); ?>",
        "float x = Osc.Level; Module[0].active; Global.Parameter[1].id; x++; --x; x /= 2; ?>",
        "{ float q = .5f; q = q << 2 >> 1; if (q != 2) { q = 3; } else q = 4; } /* c */ // d\n",
    };
    // Mostly characters that mean something to the compiler, so that edits change the structure.
    // "?" and ">" are among them, so a mutant can also end its block early or lose its end.
    const std::string alphabet = "(){}[];,.=+-*/<>!?\"'ifor 0123456789abcfxn\n\t";
    // The engine's sequence is fixed by the C++ standard and is used through remainders, not
    // through a distribution, whose results may differ between libraries; a mutant can therefore
    // be found again by its number.
    std::mt19937 random(1234);
    LogCapture log;  // the traces go to a file, not the test output
    for (int k = 0; k < kMutants; ++k) {
        std::string text = seeds[size_t(k) % seeds.size()];
        // Drawn once before the loop, so a text gets one to four edits.
        const int edits = 1 + int(random() % 4);
        // The test for an empty text protects the remainder by text.size() below, since erasing
        // can shorten the text.
        for (int e = 0; e < edits && !text.empty(); ++e) {
            const size_t at = random() % text.size();
            switch (random() % 4) {
                case 0:
                    text[at] = alphabet[random() % alphabet.size()];
                    break;
                case 1:
                    text.insert(at, 1, alphabet[random() % alphabet.size()]);
                    break;
                case 2:
                    // Removes one to three characters; std::string stops at the end of the text,
                    // so a position near the end is no special case.
                    text.erase(at, 1 + random() % 3);
                    break;
                default:
                    // Doubles up to 11 characters in place. substr returns a copy, so inserting it
                    // into the same string is fine, and a length of 0 changes nothing.
                    text.insert(at, text.substr(at, random() % 12));
                    break;
            }
        }
        auto m = makeMachine();
        int32_t line = 1;
        const int32_t used = m->run(text.c_str(), int32_t(text.size()), line);
        // The answer is how far the caller moves on in its text, so it must stay within 0 and the
        // size, also when the compile failed or the end mark was damaged.
        ASSERT_GE(used, 0) << text;
        ASSERT_LE(used, int32_t(text.size())) << text;
        // As in the path fuzz, only the sign is checked: which code a mutant gives does not
        // matter. A run stopped by the chain budget or the call depth still counts as compiled.
        ASSERT_LE(m->lastCompileError, 0);
        // A second block on the same machine after whatever the first left.
        const std::string again = "float zz = 1; ?>";
        // The result is not checked, because the first block may have left the machine in a state
        // that refuses this one; it only has to return. The line count goes on from where the
        // first block left it.
        m->run(again.c_str(), int32_t(again.size()), line);
    }
}
