// Object paths of the script language on a real engine, and script blocks
// inside patch texts.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "ZentrixFrame/Script/ZT_PScript.h"
#include "ZentrixFrame/Script/ZT_ScriptObjects.h"
#include "ZentrixFrame/ZT_ParaMan.h"
#include "tests/ZentrixFrame/LogCapture.h"
#include "tests/ZentrixFrame/support/EngineScript.h"
#include "tests/ZentrixFrame/support/PatchEngine.h"

using namespace ZT_Test;

namespace {

// Three numbered modules "Op1" to "Op3" with a gain, numbered levels and
// sub-parameters "A1 B", "A2 B", "A1 C", "A2 C", before the patch engine's
// own modules.
void addOperators(TestEngine& engine) {
    // The short name before the colon ("OP2") is what the tests pass to set() and value(), while
    // the part after it ("Op2") is what a script path reaches as Op[2].
    for (int k = 1; k <= 3; ++k) {
        const std::string name = "OP" + std::to_string(k) + ": Op" + std::to_string(k);
        auto* op = engine.add(new FakeModule(&engine.audioMan, name.c_str()));
        // The last three numbers are minimum, maximum and default. The default of 1 is what the
        // row "Op[0].Gain" expects, since nothing sets the gain of the first module.
        op->records.push_back(makeRecord("Gain", "Gain", k_float, 0, 10, 1));
        op->records.push_back(makeRecord("Lvl1", "Lvl1", k_float, 0, 10, 0));
        op->records.push_back(makeRecord("Lvl2", "Lvl2", k_float, 0, 10, 0));
        // The blank in the second name separates two path segments: Op[1].A[2].B reads the value
        // stored under "A2B", so the digit is the index of the first segment and "B" is the
        // second.
        op->records.push_back(makeRecord("A1B", "A1 B", k_float, 0, 10, 0));
        op->records.push_back(makeRecord("A2B", "A2 B", k_float, 0, 10, 0));
        op->records.push_back(makeRecord("A1C", "A1 C", k_float, 0, 10, 0));
        op->records.push_back(makeRecord("A2C", "A2 C", k_float, 0, 10, 0));
        op->records.push_back(makeRecord("Lock", "Lock", k_float, 0, 10, 0));
        op->records.push_back(makeRecord("Cnt", "Count", k_integer, 0, 8, 2));
        // Taken from the vector after the last push_back, so that the announced count matches the
        // records; a record added below this line would not be counted.
        op->setParamCount(int32_t(op->records.size()));
    }
}

struct ScriptEngine {
    ScriptEngine() : e(addOperators) {}

    // Compiles and runs one block on a fresh machine of this engine.
    int32_t run(const std::string& text) { return script.run(*e.engine.core, text); }
    double var(const char* name) { return script.var(name); }

    // Declared before the script so that it is built first and destroyed last: the script runs on
    // this engine's core and must not outlive it.
    PatchEngine e;
    EngineScript script;
};

}  // namespace

TEST(ScriptObjects, PathsReadTheEngine) {
    // Every row below compiles "float v = path;" on a fresh machine, so rows share the engine's
    // values but no script variables.
    ScriptEngine s;
    ZT_AudioMan& am = s.e.engine.audioMan;
    // The values set here differ from each other and from the defaults, so a path that picks a
    // wrong module or a wrong level index gives a visibly wrong number.
    s.e.set("OSC1", "Level", 3.5f);
    s.e.set("OP2", "Gain", 7.0f);
    s.e.set("OP3", "Lvl2", 4.0f);
    s.e.set("OP1", "A2B", 6.0f);
    s.e.set("OP1", "A2C", 8.0f);
    struct Row {
        std::string path;  // read into "float v"
        double expected;
    };
    // Asked from the engine, not written as a number, because the id shifts with the modules and
    // records added before this one.
    const int32_t levelId = s.e.id("OSC1", "Level");
    const std::vector<Row> rows = {
        {"Global.numModules", double(am.getNumModules())},
        {"Global.numParameters", double(am.getNumParameters(false))},
        {"Global.Parameter[0].id", 0},
        {"Global.Parameter[" + std::to_string(levelId) + "]", 3.5},
        {"OscOne.Level", 3.5},
        {"OscOne.Level.max", 10},
        {"OscOne.Level.id", double(levelId)},
        {"OscOne.Mode.type", double(k_integer)},
        {"OscOne.Source.modSource", 1},
        {"OscOne.Level.modSource", 0},
        {"OscOne.numParameters", 10},
        {"OscOne.id", double(s.e.osc->getModuleIndex())},
        {"Op[2].Gain", 7},  // named module array, 1-based
        {"Op[0].Gain", 1},  // 0 counts as 1
        {"Op[4].Gain", 0},  // beyond the three: nothing
        {"Op[3].Lvl[2]", 4},
        {"Op[1].A[2].B", 6},
        {"Op[1].A[2].C", 8},
        {"Op[1].A.B", 0},  // "A B" does not exist: no accessor (see below)
        {"Module[0].active",
         am.getModule(am.getModuleInfo(0)->moduleIndex)->isSelfActive() ? 1.0 : 0.0},
        {"Module[99].id", 0},
        {"Module[1].Parameter[0].id",
         double(am.getModule(am.getModuleInfo(1)->moduleIndex)->getFirstParameterID())},
    };
    for (const Row& row : rows) {
        const std::string& path = row.path;
        // This row has no value to compare, because the path does not compile; the check behind
        // the loop expects its error code instead.
        if (path == "Op[1].A.B") continue;
        EXPECT_EQ(s.run("float v = " + path + ";"), 0) << path;
        EXPECT_DOUBLE_EQ(s.var("v"), row.expected) << path;
    }
    // An unknown name is a compile error (-68), whereas an index out of range, such as Op[4] or
    // Module[99] above, compiles and reads 0 when it runs.
    EXPECT_EQ(s.run("float v = Op[1].A.B;"), -68);
    EXPECT_EQ(s.run("float v = Nope.Level;"), -68);
    EXPECT_EQ(s.run("float v = OscOne.Nope;"), -68);
    EXPECT_EQ(s.run("float v = Module[0].Level;"), -68) << "Module[] offers no names";
    EXPECT_EQ(s.run("float v = OscOne.Level.x.y;"), -68);
}

TEST(ScriptObjects, IndexesAreEvaluatedEachTime) {
    ScriptEngine s;
    s.e.set("OP1", "Gain", 1.0f);
    s.e.set("OP2", "Gain", 2.0f);
    s.e.set("OP3", "Gain", 3.0f);
    // The body is compiled once but run three times, so the index has to be read from k in each
    // pass: 1 + 2 + 3 = 6. An index fixed at compile time would add the same gain three times.
    EXPECT_EQ(s.run("float sum = 0; int k; for (k = 1; k <= 3; k++) sum += Op[k].Gain;"), 0);
    EXPECT_DOUBLE_EQ(s.var("sum"), 6.0);
    // The same holds for the target of an assignment: the passes write 2, 4 and 6 into the three
    // modules, and the last one is checked.
    EXPECT_EQ(s.run("int k; for (k = 1; k <= 3; k++) Op[k].Gain = k * 2;"), 0);
    EXPECT_FLOAT_EQ(s.e.value("OP3", "Gain"), 6.0f);
}

TEST(ScriptObjects, WritesGoThroughTheParameterManager) {
    ScriptEngine s;
    // Or-ed in, so the record's other flags stay, and set before the run so that the write to Lock
    // below already meets it.
    s.e.engine.audioMan.findParameter("OP1", "Lock")->flags |= ZT_ParamFlag_ReadOnly;
    EXPECT_EQ(s.run("OscOne.Level = 0.25; OscOne.Step += 7; OscOne.Level.max = 3;"), 0);
    EXPECT_FLOAT_EQ(s.e.value("OSC1", "Level"), 0.25f);
    EXPECT_FLOAT_EQ(s.e.value("OSC1", "Step"), 12.0f) << "default 5 + 7";
    // Assigning to .max compiles and runs without an error, but the record keeps its maximum; the
    // clamp to 10 further down relies on that.
    EXPECT_FLOAT_EQ(s.e.engine.audioMan.findParameter("OSC1", "Level")->maxValue, 10.0f);
    // Clamped like a host value; read-only, meter and complex parameters stay.
    EXPECT_EQ(s.run("OscOne.Level = 99; Op[1].Lock = 5; OscOne.Blob = 3;"), 0);
    EXPECT_FLOAT_EQ(s.e.value("OSC1", "Level"), 10.0f);
    EXPECT_FLOAT_EQ(s.e.value("OP1", "Lock"), 0.0f);
    // Module[].Parameter[] writes too; an index that selects nothing does nothing.
    const int32_t osc = s.e.osc->getModuleIndex();
    // Parameter[7] counts within the chosen module, not across the engine; in this module index 7
    // is Step, which is checked below.
    EXPECT_EQ(s.run("Module[" + std::to_string(osc) +
                    "].Parameter[7] = 42; Module[999].Parameter[0] = 1;"),
              0);
    EXPECT_FLOAT_EQ(s.e.value("OSC1", "Step"), 42.0f);
}

TEST(ScriptObjects, NineSegmentsResolveAgainstTheFirstEight) {
    ScriptEngine s;
    LogCapture log;
    // The path has nine segments and eight dots. The excess is only logged; the -68 comes from
    // resolving what is left, which names no parameter.
    EXPECT_EQ(s.run("float v = OscOne.a.b.c.d.e.f.g.Level;"), -68);
    EXPECT_NE(log.text().find("Eeeek, more than 7 dots"), std::string::npos);
}

// ---------------------------------------------------------------- patch texts

TEST(PatchScript, BlocksSetParametersWhileTheTextIsRead) {
    // Worked through: f(1.25) is 2.5 for Level. The second block adds n = 3 and f(2) = 4 to give
    // 7. "Step=" before the first block and "11" behind it join to one line, "Step=11".
    PatchEngine e;
    LogCapture log;
    e.read(
        "#cm=OSC1\nStep=<? float f(float x) { return x * 2; } OscOne.Level = f(1.25); "
        "int n = 3; ?>11\nMode=2\n"
        "<? EnvOne.Step = n + f(2); float t[2] = {1, 2}; ?>\n",
        0);
    EXPECT_FLOAT_EQ(e.value("OSC1", "Level"), 2.5f);
    EXPECT_FLOAT_EQ(e.value("ENV1", "Step"), 7.0f) << "the second block sees the first's names";
    EXPECT_FLOAT_EQ(e.value("OSC1", "Step"), 11.0f) << "the line goes on behind the block";
    EXPECT_FLOAT_EQ(e.value("OSC1", "Mode"), 2.0f);
    const std::string text = log.text();
    // The block opens in the second line of the text, behind "#cm=OSC1", so line numbers count
    // from the start of the patch text and not from the block.
    EXPECT_NE(text.find("start Compile in line 2"), std::string::npos);
    // "x = " is the parameter of f: function parameters are logged along with the variables.
    for (const char* line : {"n = 3", "t[  1 ] = 2.000000", "x = "}) {
        EXPECT_NE(text.find(line), std::string::npos) << "variables logged at the end: " << line;
    }
    // The next read starts empty: the function is gone.
    e.read("<? float y = f(1); ?>\n", 0);
    EXPECT_NE(log.text().find("Error in Line 1: Code -63"), std::string::npos);
}

TEST(PatchScript, BadScriptsLogAndTheReadGoesOn) {
    PatchEngine e;
    LogCapture log;
    // Some entries fail to compile, such as the oversized array; others compile and are stopped
    // while running, such as the loop whose step sets i back to 0.
    const std::vector<std::string> scripts = {
        "x +* 1;",
        "int f(int n) { return f(n); } int r = f(0);",
        "for (;;) {}",
        "int i; for (i = 0; i < 1; i = 0) {}",
        "{{{{",
        "}",
        "\"'?%\x01",
        "float a[99999999];",
        std::string(200, '('),
    };
    for (const std::string& script : scripts) {
        // Step is 1 before the block and 33 behind it, so the check passes only if reading resumed
        // after the closing mark.
        e.read("#cm=OSC1\nStep=1\n<? " + script + " ?>\nStep=33\n", 0);
        EXPECT_FLOAT_EQ(e.value("OSC1", "Step"), 33.0f) << script;
    }
    EXPECT_NE(log.text().find("Error in Line"), std::string::npos);
}

TEST(PatchScript, AScriptValueSurvivesTheDefaultsOfTheRead) {
    // A text that does not name a parameter resets it to its default at the
    // end of the read; a value the text's script set is kept.
    PatchEngine e;
    // Moved away from the default of 5 first; otherwise an untouched parameter would look the same
    // as one that was reset.
    e.set("OSC1", "Step", 50);
    e.read("#cm=OSC1\nMode=1\n<? OscOne.Level = 4; ?>\n", 0);
    EXPECT_FLOAT_EQ(e.value("OSC1", "Step"), 5.0f) << "not named: default";
    EXPECT_FLOAT_EQ(e.value("OSC1", "Level"), 4.0f);
}

TEST(PatchScript, ABlockWithoutItsEndRunsToTheEndOfTheText) {
    PatchEngine e;
    // The last line looks like a patch line, but it belongs to the open block and is a script
    // comment there, so Step keeps the 9 read before the block.
    e.read("#cm=OSC1\nStep=9\n<? OscOne.Level = 6;\n// Step=10\n", 0);
    EXPECT_FLOAT_EQ(e.value("OSC1", "Level"), 6.0f);
    EXPECT_FLOAT_EQ(e.value("OSC1", "Step"), 9.0f) << "the rest of the text was script";
}

namespace {

// A module whose parameter "Go" reads another text while the text that set
// it is still being read.
class NestingModule : public FakeModule {
public:
    using FakeModule::FakeModule;
    void parameterChanged(int32_t& index, float& value, float& sampleRate) override {
        // Only the change to 1 starts the inner read, so setting "Go" back to 0 does not start
        // another one. An empty text means no nesting.
        if (index == 0 && value == 1.0f && !inner.empty()) {
            getAudioMan()->getParaMan()->readState(inner.data(), int32_t(inner.size()), 0);
        }
    }
    // Has to be filled before the outer text is read, since it is used in the middle of that read.
    std::string inner;
};

}  // namespace

TEST(PatchScript, NestedReadsKeepTheirOwnFunctionsAndAccessors) {
    // Filled in by the setup function, which captures it by reference, so it is declared before
    // the engine and is valid once the engine is constructed.
    NestingModule* nest = nullptr;
    PatchEngine e([&](TestEngine& engine) {
        nest = engine.add(new NestingModule(&engine.audioMan, "NEST: Nest", 16, 16));
        nest->records.push_back(makeRecord("Go", "Go", k_integer, 0, 1, 0, ZT_ParamFlag_Notify));
        nest->setParamCount(1);
    });
    // The inner read defines and releases its own function and accessor.
    nest->inner = "<? float g(float x) { return x; } EnvTwo.Level = g(3); ?>\n";
    // The order matters: f is defined, then "Go=1" runs the whole inner read, and only then does
    // the second block call f. It gives 1 + 1 = 2, while the inner g(3) leaves 3 in the other
    // module.
    e.read(
        "<? float f(float x) { return x + 1; } ?>\n#cm=NEST\nGo=1\n"
        "<? OscOne.Level = f(1); ?>\n",
        0);
    EXPECT_FLOAT_EQ(e.value("ENV2", "Level"), 3.0f);
    EXPECT_FLOAT_EQ(e.value("OSC1", "Level"), 2.0f) << "the outer read's function survived";
}

// Mutated scripts full of paths, on a real engine: whatever the indexes,
// accessors select a record or nothing, under the sanitizers.
TEST(ScriptObjects, MutatedPathScriptsNeverCrash) {
    ScriptEngine s;
    // The loops run from below zero to far beyond the last module; in the second seed k reaches
    // 299, so Global.Parameter is indexed up to 11960.
    const std::vector<std::string> seeds = {
        "int k; for (k = -3; k < 12; k++) { Op[k].Gain = k; Op[k].Lvl[k] += 1; Op[1].A[k].B[k] = "
        "Op[k].A[2].C; } ?>",
        "int k; for (k = -2; k < 300; k += 7) { Module[k].Parameter[k] = Global.Parameter[k].max; "
        "Module[k].active; Global.Parameter[k * 40] = 1; } ?>",
        "float v = OscOne.Level.min + OscOne.Target + Op[3].Count.modSource + Module[2].id; "
        "OscOne.Target = 91; OscOne.Target = -5; ?>",
    };
    const std::string alphabet = "[]().=+-*;0123456789OpkAB";
    // A fixed seed makes each run produce the same mutants, so a failing text can be reproduced.
    std::mt19937 random(99);
    LogCapture log;
    for (int k = 0; k < 200; ++k) {
        std::string text = seeds[size_t(k) % seeds.size()];
        // The bound is drawn again at each test of the condition. It lies between 1 and 3, so a
        // text gets at least one edit and at most three.
        for (int e = 0; e < 1 + int(random() % 3); ++e) {
            // Edits replace or insert but do not delete, so the text is never empty and the
            // remainder is defined.
            const size_t at = random() % text.size();
            if (random() % 2) {
                text[at] = alphabet[random() % alphabet.size()];
            } else {
                text.insert(at, 1, alphabet[random() % alphabet.size()]);
            }
        }
        // The machine is new for each text, but the engine is the same one, so later mutants run
        // on values that earlier ones wrote.
        const int32_t code = s.run(text);
        // A mutant may compile (0) or fail with a negative code; a positive result would be
        // neither. The first violation ends the test and prints its text.
        ASSERT_LE(code, 0) << text;
    }
}
