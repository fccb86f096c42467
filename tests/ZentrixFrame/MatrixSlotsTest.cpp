// The matrix slots a product may ask for: the parameter manager generates
// five parameters per slot, keeps their values in the slots' routes, checks
// the targets it is given, and the circuits apply the routes to the target
// modules once per slice. Without slots (the product) nothing of it exists.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ZentrixFrame/ZT_ParaMan.h"
#include "ZentrixFrame/ZT_RenderInfo.h"
#include "ZentrixFrame/ZT_ThreadContract.h"
#include "tests/ZentrixFrame/support/TestEngine.h"

using namespace ZT_Test;

namespace {

// Takes matrix targets (module flags 0, set once the tree stands: adding a
// module gives it its parent's flags) and records the first word of its
// state block ("Gain") each time it runs.
class MatrixProbe : public FakeModule {
public:
    using FakeModule::FakeModule;
    void finishSetup() override { setModuleFlags(0, false, false); }
    ZT_ProcessFunction getProcessFunction(ZT_RenderInfo*) override { return &probe; }
    // Static, because the record holds a plain function pointer; the object comes from
    // record->module. The cast relies on this function being handed out by MatrixProbe alone.
    static void probe(int32_t, int32_t, ZT_RoutingRecord* record, ZT_RenderInfo*) {
        auto* self = static_cast<MatrixProbe*>(record->module);
        // Read while the module runs, between the circuit's applying and restoring of the routes.
        // After the slice the block holds the unmodulated value again.
        self->seen.push_back(static_cast<const State*>(record->stateBlock)->gain);
    }
    std::vector<float> seen;
};

// Two matrix slots; "LFO1" (one source writing 0.5) in the main loop, then
// the circuit "CRC" with the probe "TGT1" (module flags 0: takes matrix
// targets), and "REF1" (module flags -1: refuses them) in the main loop.
struct MatrixEngine : TestEngine {
    // The slot count is set before anything is added, and engage() comes last, when every module
    // has its records: the generated parameters take their ranges from the finished set of
    // parameters and sources.
    explicit MatrixEngine(int32_t slots = 2) {
        audioMan.setMatrixSlots(slots);
        lfo = add(new FakeModule(&audioMan, "LFO1: Lfo"));
        lfo->setModSourceCount(1);
        lfo->setBlockRecordCount(1);
        lfo->laneValue = 0.5f;
        circuit = add(new ZT_CircuitObject(&audioMan, "CRC: Circuit", 2));
        target = new MatrixProbe(&audioMan, "TGT1: Target");
        // The range 0 to 2 makes one percent of it 0.02, the scale expected of the route. "Value"
        // has no modulatable flag and is accepted as a target all the same; "Choice" is an integer
        // and is refused.
        target->records = {makeRecord("Gain", "Gain", k_float, 0, 2, 1, ZT_ParamFlag_Modulatable),
                           makeRecord("Value", "Value", k_float, 0, 1, 0),
                           makeRecord("Choice", "Choice", k_integer, 0, 3, 0)};
        target->setParamCount(3);
        circuit->add(target);
        refuser = add(new FakeModule(&audioMan, "REF1: Refuser"));
        refuser->records = {makeRecord("Gain", "Gain", k_float, 0, 2, 1)};
        refuser->setParamCount(1);
        engage();
    }

    ZT_parameter* record(const char* module, const char* name) {
        return audioMan.findParameter(module, name);
    }
    int32_t id(const char* module, const char* name) {
        const ZT_parameter* r = record(module, name);
        // An unknown name gives -1, which is also the selector's value for no target. A misspelt
        // name in a test would therefore look like "none".
        return r ? r->ParamID : -1;
    }
    void set(const char* module, const char* name, float value) {
        core->setParam(id(module, name), true, value, 48000.0f);
    }
    // Setting a target only asks for a rebuild. The circuit's counts of routes to apply and
    // restore change here, so a test calls this after choosing a target and before rendering.
    void rebuild() {
        ZT_AudioThreadScope audio;
        audioMan.rebuildMatrixTargets();
    }

    FakeModule* lfo = nullptr;
    ZT_CircuitObject* circuit = nullptr;
    MatrixProbe* target = nullptr;
    FakeModule* refuser = nullptr;
};

}  // namespace

TEST(MatrixSlots, FiveGeneratedParametersPerSlot) {
    MatrixEngine e;
    const int32_t base = e.core->getFirstParameterID() + e.core->matrixBase();
    const int32_t n = e.core->getParameterCount();
    const int32_t g = e.core->getSourceCount();
    struct Row {
        const char* shortName;
        const char* longName;
        int32_t type;
        float minimum, maximum, defaultValue;
        uint32_t flags;
        const char* paired;
    };
    // The upper ends depend on the engine as built: the highest source and the highest parameter
    // ID. They are taken from the manager, so another module in the engine does not upset the
    // table.
    const float lastSource = float(g - 1), lastId = float(n - 1);
    const std::vector<Row> rows = {
        {"MMT1", "Matrix1 Target", k_target, -1, lastId, -1, 0x10080, ""},
        {"MMS1", "Matrix1 Source", k_integer, 0, lastSource, 0, 0x14, "MMD1"},
        {"MMD1", "Matrix1 Depth", k_float, -100, 100, 0, 0x7, ""},
        {"MMVS1", "Matrix1 ViaSrc", k_integer, 0, lastSource, 0, 0x14, "MMVD1"},
        {"MMVD1", "Matrix1 Via", k_float, -100, 100, 0, 0x7, ""},
        {"MMT2", "Matrix2 Target", k_target, -1, lastId, -1, 0x10080, ""},
        {"MMS2", "Matrix2 Source", k_integer, 0, lastSource, 0, 0x14, "MMD2"},
        {"MMD2", "Matrix2 Depth", k_float, -100, 100, 0, 0x7, ""},
        {"MMVS2", "Matrix2 ViaSrc", k_integer, 0, lastSource, 0, 0x14, "MMVD2"},
        {"MMVD2", "Matrix2 Via", k_float, -100, 100, 0, 0x7, ""},
    };
    // The order of the rows is part of what is checked: slot s, counted from 0, starts at base + 5
    // * s, so "MMT2" is at base + 5.
    for (size_t k = 0; k < rows.size(); ++k) {
        const Row& row = rows[k];
        const ZT_parameter* r = e.core->getRecord(base + int32_t(k));
        ASSERT_NE(r, nullptr) << row.shortName;
        EXPECT_STREQ(r->shortName, row.shortName);
        EXPECT_STREQ(r->longName, row.longName);
        EXPECT_EQ(r->type, row.type) << row.shortName;
        EXPECT_FLOAT_EQ(r->minValue, row.minimum) << row.shortName;
        EXPECT_FLOAT_EQ(r->maxValue, row.maximum) << row.shortName;
        EXPECT_FLOAT_EQ(r->defaultValue, row.defaultValue) << row.shortName;
        // Compares the low 24 bits and leaves the top byte of the flags out of the check.
        EXPECT_EQ(r->flags & 0xFFFFFFu, row.flags) << row.shortName;
        // The name field is 8 bytes and may be full without a closing zero, so its length is
        // limited before the string is made.
        EXPECT_EQ(std::string(r->pairedName, strnlen(r->pairedName, 8)), row.paired);
        EXPECT_EQ(r->moduleIndex, e.core->getModuleIndex());
        EXPECT_EQ(int32_t(r->indexInModule), e.core->matrixBase() + int32_t(k));
    }
    // The core parameters follow the slots; the usage words precede them.
    EXPECT_STREQ(e.core->getRecord(base - 1)->shortName, "ModU2");
    // Two slots of five parameters take base to base + 9, so the first core parameter is at base +
    // 10.
    EXPECT_STREQ(e.core->getRecord(base + 10)->shortName, "SBase");
    EXPECT_EQ(e.core->getParamCount(), 2 + 10 + ZT_ParaMan::kCoreParameters);
    // Sources and depths are the routes' words.
    e.set("PCore", "MMS2", 1);
    e.set("PCore", "MMD2", -40);
    e.set("PCore", "MMVS2", 1);
    e.set("PCore", "MMVD2", 25);
    // Slots are numbered from 1 in the names and from 0 in the array: "MMS2" is the source of
    // routes[1].
    const ZT_ModRoute& route = e.info->routes[1];
    EXPECT_EQ(route.source, 1);
    EXPECT_FLOAT_EQ(route.depth, -40.0f);
    EXPECT_EQ(route.viaSource, 1);
    EXPECT_FLOAT_EQ(route.viaAmount, 25.0f);
    EXPECT_EQ(route.targetId, -1) << "no target until one is set";
}

TEST(MatrixSlots, OnlyFloatParametersOfWillingModulesBecomeTargets) {
    MatrixEngine e;
    const int32_t gain = e.id("TGT1", "Gain");
    struct Row {
        const char* label;
        int32_t target;
        int32_t taken;
    };
    const std::vector<Row> rows = {
        {"a float of a module with flags 0", gain, gain},
        {"none", -1, -1},
        {"an integer", e.id("TGT1", "Choice"), -1},
        {"a module with flags -1", e.id("REF1", "Gain"), -1},
        {"below the selector's own index", 0, -1},
        {"a second float of the willing module", e.id("TGT1", "Value"), e.id("TGT1", "Value")},
    };
    for (const Row& row : rows) {
        // Each row starts from no target, so an ID found afterwards must have been taken from this
        // row and not left by an earlier one.
        e.set("PCore", "MMT1", -1);
        // IDs travel as floats like any other parameter value. A refused one does not raise an
        // error; the selector and the route both read -1.
        e.set("PCore", "MMT1", float(row.target));
        EXPECT_FLOAT_EQ(e.core->getValue(e.id("PCore", "MMT1"), false), float(row.taken))
            << row.label;
        EXPECT_EQ(e.info->routes[0].targetId, row.taken) << row.label;
        EXPECT_TRUE(e.audioMan.isMatrixTargetRebuildRequested()) << row.label;
    }
}

TEST(MatrixSlots, TheCircuitAppliesTheRouteWhileItsModuleRuns) {
    MatrixEngine e;
    const int32_t source = e.lfo->getFirstModSource();
    e.set("PCore", "MMT1", float(e.id("TGT1", "Gain")));
    e.set("PCore", "MMS1", float(source));
    e.set("PCore", "MMD1", 50);
    e.rebuild();
    EXPECT_FALSE(e.audioMan.isMatrixTargetRebuildRequested());
    const ZT_ModRoute& route = e.info->routes[0];
    EXPECT_FLOAT_EQ(route.scale, 0.02f) << "1 % of the range 0..2";
    EXPECT_FLOAT_EQ(route.minimum, 0.0f);
    EXPECT_FLOAT_EQ(route.maximum, 2.0f);
    // The route is held by the circuit that contains the target, not by the main loop, although
    // the source module stands in the main loop.
    const int32_t holder = e.circuit->getCircuitIndex();
    ASSERT_GE(holder, 0);
    EXPECT_EQ(e.info->circuitApplyCounts[holder], 1);
    EXPECT_EQ(e.info->circuitRestoreCounts[holder], 1);

    e.renderSlice(0, 1);
    e.renderSlice(1, 1);
    ASSERT_EQ(e.target->seen.size(), 2u);
    // 1 + depth 50 x scale 0.02 x lane 0.5, every slice, never on top of itself.
    EXPECT_FLOAT_EQ(e.target->seen[0], 1.5f);
    EXPECT_FLOAT_EQ(e.target->seen[1], 1.5f);
    EXPECT_FLOAT_EQ(e.target->state()->gain, 1.0f) << "restored after the slice";

    // A via source at 100 % scales by its own value.
    e.set("PCore", "MMVS1", float(source));
    e.set("PCore", "MMVD1", 100);
    // No rebuild is needed after a change of source or depth, as these are read from the route
    // itself. The lane is 0.5, so the via source halves the modulation: 1 + 0.5 * 0.5 = 1.25.
    e.renderSlice(2, 1);
    EXPECT_FLOAT_EQ(e.target->seen.back(), 1.25f);
    // Clamped to the target's range.
    e.set("PCore", "MMVD1", 0);
    e.set("PCore", "MMD1", 100);
    // Unclamped this would be 1 + 100 * 0.02 * 1 = 3, beyond the maximum of 2. The via amount of 0
    // takes the via source out of the sum although "MMVS1" still names one.
    e.lfo->laneValue = 1.0f;
    e.renderSlice(3, 1);
    e.renderSlice(0, 1);
    EXPECT_FLOAT_EQ(e.target->seen.back(), 2.0f);
    // Without a target nothing is applied.
    e.set("PCore", "MMT1", -1);
    // The circuit goes on applying its list until it is rebuilt, so clearing the selector is
    // followed by a rebuild before the slice is checked.
    e.rebuild();
    e.renderSlice(1, 1);
    EXPECT_FLOAT_EQ(e.target->seen.back(), 1.0f);
    EXPECT_EQ(e.info->circuitApplyCounts[holder], 0);
}

TEST(MatrixSlots, APatchCarriesTheSlots) {
    MatrixEngine e;
    const int32_t gain = e.id("TGT1", "Gain");
    e.set("PCore", "MMT2", float(gain));
    e.set("PCore", "MMS2", float(e.lfo->getFirstModSource()));
    e.set("PCore", "MMD2", 33);
    int32_t length = 0;
    const char* written = e.core->writeState(&length, false, nullptr);
    // Copied with its length before any other call on the core, since the test goes on to change
    // the state the text describes.
    const std::string text(written, size_t(length));
    // The target is written by module and parameter name instead of by number, so the text does
    // not depend on how the parameters are numbered in the engine that reads it.
    EXPECT_NE(text.find("MMT2=TGT1:Gain\n"), std::string::npos) << text;
    EXPECT_NE(text.find("MMD2=33.00\n"), std::string::npos);

    // Cleared first, so the values found after loading can come from the text alone.
    e.set("PCore", "MMT2", -1);
    e.set("PCore", "MMD2", 0);
    e.audioMan.setStateInfo(text.data(), int32_t(text.size()), 0);
    // Loading has turned the name "TGT1:Gain" back into this engine's ID.
    EXPECT_EQ(e.info->routes[1].targetId, gain);
    EXPECT_FLOAT_EQ(e.info->routes[1].depth, 33.0f);
}

TEST(MatrixSlots, AnEngineWithoutSlotsHasNone) {
    MatrixEngine e(0);
    EXPECT_EQ(e.record("PCore", "MMT1"), nullptr);
    EXPECT_EQ(e.core->getParamCount(), 2 + ZT_ParaMan::kCoreParameters);
    // With no slots there is no route array at all, so code that walks the routes must go by the
    // slot count or check the pointer.
    EXPECT_EQ(e.info->routes, nullptr);
    e.rebuild();  // nothing to do, nothing to break
    EXPECT_FALSE(e.audioMan.isMatrixTargetRebuildRequested());
}
