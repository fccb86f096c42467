// What modules may offer patch scripts beyond parameter values: method
// paths compiled and called end to end, the keyword manager's path
// operations (read, write, call, read position) and the scope stack, on
// an engine with two modules that offer methods and a complex parameter
// with inner paths (tests/support/ScriptTestModule.h).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ZentrixFrame/Script/ZT_MachineCompiler.h"
#include "ZentrixFrame/Script/ZT_PScript.h"
#include "ZentrixFrame/Script/ZT_ScriptObjects.h"
#include "ZentrixFrame/ZT_ParaMan.h"
#include "tests/ZentrixFrame/LogCapture.h"
#include "tests/ZentrixFrame/support/EngineScript.h"
#include "tests/ZentrixFrame/support/PatchEngine.h"
#include "tests/support/ScriptTestModule.h"

using namespace ZT_Test;

namespace {

// "CAL1: Calc1" and "CAL2: Calc2" before the patch engine's own modules.
struct MethodEngine {
    MethodEngine()
        : e([this](TestEngine& engine) {
              calc1 = engine.add(new ScriptTestModule(&engine.audioMan, "CAL1: Calc1"));
              calc2 = engine.add(new ScriptTestModule(&engine.audioMan, "CAL2: Calc2"));
          }) {
        e.set("CAL1", "Gain", 2.0f);
        e.set("CAL2", "Gain", 3.0f);
        keywords = std::make_unique<ParamKeyWords>(*e.engine.core);
    }

    // Compiles and runs one block on a fresh machine; the compile error.
    int32_t run(const std::string& text) { return script.run(*e.engine.core, text); }
    double var(const char* name) { return script.var(name); }

    ScriptTestModule* calc1 = nullptr;
    ScriptTestModule* calc2 = nullptr;
    PatchEngine e;
    std::unique_ptr<ParamKeyWords> keywords;  // path operations, outside any read
    EngineScript script;
};

}  // namespace

TEST(ScriptMethods, CallsReachTheModuleWithTheirArguments) {
    MethodEngine s;
    struct Row {
        const char* script;
        const char* variable;
        double expected;
    };
    const std::vector<Row> rows = {
        {"float y = Calc1.scale(3);", "y", 6.0},
        {"float y = Calc1.scale (1.5) + 1;", "y", 4.0},  // one blank before "(" is allowed
        {"float y = Calc[2].scale(3);", "y", 9.0},       // the numbered modules, 1-based
        {"float y = Calc[0].scale(3);", "y", 6.0},       // 0 counts as 1
        {"float y = Calc[3].scale(3);", "y", 0.0},       // beyond them: no module, 0
        {"float y = 0; int k; for (k = 1; k <= 2; k++) y += Calc[k].scale(1);", "y", 5.0},
        {"float y = 2 * Calc1.scale(Calc2.scale(1));", "y", 12.0},  // nested, partial results
        {"int n = 7; float y = Calc1.scale(n);", "y", 14.0},        // int converted to float
        {"float a[4] = {1, 2, 3, 4}; float y = Calc1.sum(a, 3);", "y", 6.0},
        {"float a[2] = {1, 2}; float y = Calc1.sum(a, 99);", "y", 3.0},  // bounded by the array
        {"int r = Calc1.store(5, 7.5);", "r", 1.0},
        {"int r = Calc1.store(16, 1);", "r", 0.0},
    };
    for (const Row& row : rows) {
        ASSERT_EQ(s.run(row.script), 0) << row.script;
        EXPECT_DOUBLE_EQ(s.var(row.variable), row.expected) << row.script;
    }
    EXPECT_FLOAT_EQ(s.calc1->state()->table[5], 7.5f) << "store wrote the module's table";
    // Each path is resolved once, at compile time, by the first module it
    // names (the loop's path too); only "Calc2.scale" asked the second.
    const auto created = [](const ScriptTestModule* m) {
        return std::count(m->calls.begin(), m->calls.end(), "create scale");
    };
    EXPECT_EQ(created(s.calc1), 8);
    EXPECT_EQ(created(s.calc2), 1);
}

TEST(ScriptMethods, UnresolvedOrMisusedMethodsFailToCompile) {
    MethodEngine s;
    struct Row {
        const char* script;
        int32_t error;
    };
    const std::vector<Row> rows = {
        {"float y = Calc1.nope(1);", -68},        // the module makes no such method
        {"float y = OscOne.scale(1);", -68},      // a module without methods
        {"float y = Nope.scale(1);", -68},        // no module
        {"float y = Module[0].scale(1);", -68},   // Module[] selects no maker
        {"float y = Global.scale(1);", -68},      // Global has no methods
        {"float y = Calc1.Gain.scale(1);", -68},  // two segments behind the module
        {"float y = Calc1.scale(1, 2);", -67},    // one argument too many
        {"float y = Calc1.scale();", -67},        // one too few
    };
    for (const Row& row : rows) {
        EXPECT_EQ(s.run(row.script), row.error) << row.script;
    }
    // Arguments of the wrong kind are the language's conversions, as for
    // any call: an array passes its slot number, a number where an array
    // goes names a slot that holds none, and the method finds no array.
    LogCapture log;
    EXPECT_EQ(s.run("float a[2] = {5, 6}; float y = Calc1.scale(a);"), 0);
    EXPECT_DOUBLE_EQ(s.var("y"), 0.0) << "slot 0 times the gain";
    EXPECT_EQ(s.run("float y = Calc1.sum(2, 3);"), 0);
    EXPECT_DOUBLE_EQ(s.var("y"), 0.0);
    EXPECT_NE(log.text().find("WARNING: expected float[]"), std::string::npos);
    // A method does not take a value.
    EXPECT_NE(s.run("Calc1.scale = 3;"), 0);
}

TEST(ScriptPaths, ReadPropertyAnswersValuesPropertiesAndModulators) {
    MethodEngine s;
    ParamKeyWords& k = *s.keywords;
    s.calc1->state()->table[3] = 0.75f;
    const int32_t gainId = s.e.id("CAL1", "Gain");
    const int32_t srcId = s.e.id("OSC1", "Src");
    struct Row {
        std::string path;
        bool found;
        float expected;
    };
    const std::vector<Row> rows = {
        {"Calc1.Gain", true, 2.0f},
        {"Calc1.Count", true, 2.0f},
        {"Calc1.Gain.max", true, 10.0f},
        {"Calc1.Gain.min", true, 0.0f},
        {"Calc1.Gain.id", true, float(gainId)},
        {"Calc1.Count.type", true, float(k_integer)},
        {"Calc1.Gain.isModSource", true, 0.0f},
        {"OscOne.Source.isModSource", true, 1.0f},
        {"Calc1.id", true, float(s.calc1->getModuleIndex())},
        {"Calc1.NumParameters", true, 3.0f},
        {"Calc1.Parameter" + std::to_string(gainId), true, 2.0f},
        {"Calc2.Parameter" + std::to_string(srcId) + ".isModSource", true, 1.0f},
        {"Calc1.Table", true, 16.0f},  // the module's own reading of the block
        {"Calc1.Table.3", true, 0.75f},
        {"Calc1.Table.99", false, 1.0f},  // the module refuses: nothing matched
        {"Calc1.Parameter0", false, -5.0f},
        {"Modulator.count", true, float(s.e.engine.core->getSourceCount())},
        {"Modulator.OscB", true, float(s.e.engine.audioMan.getModSourceIndex("OscB"))},
        {"Modulator.Nope", false, -5.0f},
        {"Calc1.Nope", false, 1.0f},
        {"Nope.Gain", false, 1.0f},
        {"Calc1.Gain.nope", false, 1.0f},
    };
    for (const Row& row : rows) {
        float value = -5.0f;
        EXPECT_EQ(k.readProperty(row.path.c_str(), value), row.found) << row.path;
        EXPECT_FLOAT_EQ(value, row.expected) << row.path;
    }
    LogCapture out;
    float value = 0;
    k.readProperty("Modulator.Nope", value);
    k.readProperty("Calc1.Nope", value);
    const std::string text = out.text();
    EXPECT_NE(text.find("ERROR: No Modulator with that name: Nope\n"), std::string::npos);
    EXPECT_NE(text.find("Couldn't find ParameterID\n"), std::string::npos);
}

TEST(ScriptPaths, WritePropertySetsValuesAndInnerValues) {
    MethodEngine s;
    ParamKeyWords& k = *s.keywords;
    ZT_parameter* gain = s.e.engine.audioMan.findParameter("CAL1", "Gain");
    gain->flags |= ZT_ParamFlag_ChunkMark;  // "not yet given by the text"
    EXPECT_TRUE(k.writeProperty("Calc1.Gain", 2.5f));
    EXPECT_FLOAT_EQ(s.e.value("CAL1", "Gain"), 2.5f);
    EXPECT_FALSE(gain->flags & ZT_ParamFlag_ChunkMark) << "written counts as given";
    EXPECT_TRUE(k.writeProperty("Calc1.Count", 3.9f));
    EXPECT_FLOAT_EQ(s.e.value("CAL1", "Count"), 3.0f) << "truncated, not rounded";
    EXPECT_TRUE(k.writeProperty("Calc1.Count", -0.9f));
    EXPECT_FLOAT_EQ(s.e.value("CAL1", "Count"), 0.0f);
    EXPECT_TRUE(k.writeProperty("Calc1.Gain", 99.0f));
    EXPECT_FLOAT_EQ(s.e.value("CAL1", "Gain"), 10.0f) << "clamped like a host value";
    EXPECT_TRUE(k.writeProperty("Calc1.Table.5", -2.0f));
    EXPECT_FLOAT_EQ(s.calc1->state()->table[5], -2.0f);

    LogCapture out;
    EXPECT_FALSE(k.writeProperty("Calc1.Table", 1.0f));
    EXPECT_FALSE(k.writeProperty("Calc1.Gain.max", 1.0f));
    EXPECT_FALSE(k.writeProperty("Calc1.Nope", 1.0f));
    EXPECT_FALSE(k.writeProperty("Calc1.Table.99", 1.0f)) << "the module refused it";
    EXPECT_FALSE(k.writeProperty("Calc1.Parameter0", 1.0f));
    const std::string text = out.text();
    EXPECT_NE(text.find("ERROR: Can't write numerical value to  Calc1.Table\n"), std::string::npos);
    EXPECT_NE(text.find("ERROR: Can't write to Calc1.Gain.max\n"), std::string::npos);
    EXPECT_NE(text.find("ERROR: Can't find writable Parameter Nope in Module Calc1\n"),
              std::string::npos);
    EXPECT_FLOAT_EQ(gain->maxValue, 10.0f);
}

TEST(ScriptPaths, CallMethodLetsTheModuleDecide) {
    MethodEngine s;
    ParamKeyWords& k = *s.keywords;
    ZT_ScriptWord arguments[3] = {};
    arguments[0].f = 0.5f;
    EXPECT_EQ(k.callMethod("Calc1.Table.fill", arguments), 1);
    arguments[0].f = 4.0f;
    EXPECT_EQ(k.callMethod("Calc1.Table.scale", arguments), 1);
    for (float entry : s.calc1->state()->table) EXPECT_FLOAT_EQ(entry, 2.0f);
    for (float entry : s.calc2->state()->table) EXPECT_FLOAT_EQ(entry, 0.0f);

    LogCapture out;
    EXPECT_EQ(k.callMethod("Calc1.Table.nope", arguments), 0);
    EXPECT_EQ(k.callMethod("Calc1.Gain.fill", arguments), 0) << "not a complex parameter";
    EXPECT_EQ(k.callMethod("Calc1.Table", arguments), 0) << "no method segment";
    EXPECT_EQ(k.callMethod("Nope.Table.fill", arguments), 0);
    const std::string text = out.text();
    EXPECT_NE(
        text.find("ERROR: No method for Calc1.Table.nope\nERROR: No method for Calc1.Table\n"),
        std::string::npos);
    EXPECT_NE(text.find("ERROR: Can't find method for Gain in Module Calc1\n"), std::string::npos);
}

TEST(ScriptPaths, ReadPositionIsTheReadersPlaceInTheText) {
    MethodEngine s;
    ParamKeyWords& k = *s.keywords;
    const int32_t n = s.e.engine.core->getParameterCount();
    k.setReadPosition(5);
    EXPECT_EQ(k.getReadPosition(), 5);
    k.setReadPosition(n + 1000);
    EXPECT_EQ(k.getReadPosition(), n) << "held to the table";
    k.setReadPosition(-3);
    EXPECT_EQ(k.getReadPosition(), 0);

    // Inside a read, a script sees where the reader stands (the parameter
    // the last line named) and may move it; the read restores the outer
    // position when it ends.
    k.setReadPosition(7);
    const int32_t count = s.e.id("CAL1", "Count");
    s.e.read(
        "#cm=CAL1\nGain=4\nCount=1\n<? int p = Calc1.position(); int q = Calc1.seek(2); ?>\n"
        "Gain=5\n",
        0);
    EXPECT_EQ(k.getReadPosition(), 7) << "the outer position is back";
    EXPECT_FLOAT_EQ(s.e.value("CAL1", "Gain"), 5.0f) << "lines after the seek still find theirs";
    EXPECT_NE(std::find(s.calc1->calls.begin(), s.calc1->calls.end(), "call position"),
              s.calc1->calls.end());
    // Run the same calls on a machine of its own to see the answers.
    s.e.engine.core->setLastFoundParameter(count);
    ASSERT_EQ(s.run("int p = Calc1.position(); int q = Calc1.seek(2); int r = Calc1.position();"),
              0);
    EXPECT_EQ(s.var("p"), count);
    EXPECT_EQ(s.var("q"), 2);
    EXPECT_EQ(s.var("r"), 2);
}

TEST(ScriptScopes, TheStackFollowsBlocksAndLoops) {
    ExpScope scope(nullptr, 1);
    EXPECT_EQ(scope.getFlag(), 1);
    EXPECT_FALSE(scope.hasEntries());
    EXPECT_TRUE(scope.push());
    EXPECT_EQ(scope.depth, 2);
    EXPECT_TRUE(scope.pop()) << "from 2: still above 1";
    EXPECT_FALSE(scope.pop()) << "from 1: the scope is done";
    scope.count = 1;
    EXPECT_TRUE(scope.hasEntries());

    MethodEngine s;
    ASSERT_EQ(s.run("int x = 1; { int y = 2; { int z = 3; x = x + y + z; } int z = 10; x += z; }"
                    " int i; for (i = 0; i < 2; i++) { int w = i; x += w; } int y = 100;"),
              0);
    EXPECT_EQ(s.var("x"), 17);
    EXPECT_EQ(s.var("y"), 100) << "the inner y closed with its block";
    EXPECT_EQ(s.script.machine->scopeDepth, 0);
    ASSERT_TRUE(s.script.machine->scopes);
    EXPECT_EQ(s.script.machine->scopeLevel(), 1) << "back at the depth a read starts with";
    EXPECT_FALSE(s.script.machine->scopes->next);
    // A block that fails inside open scopes leaves none of them open.
    EXPECT_NE(s.run("{ { int a = ; } }"), 0);
    EXPECT_EQ(s.script.machine->scopeLevel(), 1);
    EXPECT_EQ(s.run("} int b = 1;"), ZT_MachineCompiler::kErrorStrayBrace);
    EXPECT_EQ(s.script.machine->scopeLevel(), 1);
}
