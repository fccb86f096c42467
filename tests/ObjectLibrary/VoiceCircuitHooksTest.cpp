// What a product may install in the voice circuit beyond this product's
// set-up, and the hooks it calls: its own mode names (which reach the
// arpeggiator, unison and poly2 modes), per-voice glide variation, the
// per-voice calls of child circuits, the diagnostics message, and a matrix
// route to a module behind the voice circuit.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ObjectLibrary/ZT_VoiceCircuit.h"
#include "ZentrixFrame/ZT_Messages.h"
#include "ZentrixFrame/ZT_ParaMan.h"
#include "ZentrixFrame/ZT_RenderInfo.h"
#include "tests/ObjectLibrary/VoiceCircuitFixture.h"
#include "tests/ZentrixFrame/LogCapture.h"

using namespace ZT_Test;

namespace {

// The voice engine (circuit and probe), then what a test adds before
// engage: `setup` runs inside createModules.
class HookEngine : public VoiceEngine {
public:
    void createModules() override {
        VoiceEngine::createModules();
        if (setup) setup(*this);
    }
    std::function<void(HookEngine&)> setup;
};

struct HookRig : EngineDriver<HookEngine> {
    explicit HookRig(std::function<void(HookEngine&)> setup, int32_t matrixSlots = 0) {
        audioMan.setup = std::move(setup);
        audioMan.setMatrixSlots(matrixSlots);
        engage();
    }
    ZT_VoiceCircuit* vcc() const { return audioMan.vcc; }
    void set(int32_t parameter, float value) {
        audioMan.vcc->setParameter(parameter, value, false);
    }
};

std::vector<std::string>* g_hookLog = nullptr;

// A module that logs each voice it runs for, with the voice circuit's gate
// value it finds at the end of the call.
class HookChild : public ZT_AudioObject {
public:
    HookChild(ZT_AudioMan* audioMan, ZT_VoiceCircuit* vcc)
        : ZT_AudioObject(audioMan, "HKC: HookChild"), m_vcc(vcc) {
        m_numChannels = 0;
    }
    int32_t getDataSize() override { return 16; }
    int32_t getStateSize() override { return 0; }
    ZT_ProcessFunction getProcessFunction(ZT_RenderInfo*) override { return &run; }
    static void run(int32_t first, int32_t count, ZT_RoutingRecord* record, ZT_RenderInfo* info) {
        auto* self = static_cast<HookChild*>(record->module);
        const float gate = info->lane(self->m_vcc->getFirstBlockRecord())[4 * (first + count) - 1];
        g_hookLog->push_back("run " + std::to_string(record->instance) + " gate " +
                             std::to_string(int(gate * 100.0f + 0.5f)));
    }

private:
    ZT_VoiceCircuit* m_vcc;
};

// A circuit inside the voice circuit that logs the per-voice calls.
class HookCircuit : public ZT_CircuitObject {
public:
    HookCircuit(ZT_AudioMan* audioMan, ZT_VoiceCircuit* vcc)
        : ZT_CircuitObject(audioMan, "HKS: HookCircuit", 2), m_vcc(vcc) {}
    bool beforeVoiceRender(ZT_RoutingRecord* record, int32_t lastValue,
                           ZT_RenderInfo* info) override {
        const float gate = info->lane(m_vcc->getFirstBlockRecord())[lastValue];
        g_hookLog->push_back("before key " + std::to_string(info->voiceKey) + " gate " +
                             std::to_string(int(gate * 100.0f + 0.5f)) +
                             (record == m_vcc->findRecord(this) ? " own" : " other"));
        return wantsAfter;
    }
    void afterVoiceRender(ZT_RoutingRecord* record, ZT_RenderInfo* info) override {
        g_hookLog->push_back("after key " + std::to_string(info->voiceKey));
    }
    bool wantsAfter = true;

private:
    ZT_VoiceCircuit* m_vcc;
};

// A module of the main loop behind the voice circuit whose float parameter
// a matrix slot may target (module flags 0); logs the value it runs with.
class RouteTarget : public ZT_AudioObject {
public:
    explicit RouteTarget(ZT_AudioMan* audioMan) : ZT_AudioObject(audioMan, "RTG: RouteTarget") {
        ZT_declareParameter(m_record, "Amt", "Amount", k_float, 0, 1, 0.25f,
                            ZT_ParamFlag_Modulatable);
        setParamCount(1);
        m_numChannels = 0;
    }
    void finishSetup() override { setModuleFlags(0, false, false); }
    int32_t getDataSize() override { return 16; }
    int32_t getStateSize() override { return 16; }
    ZT_parameter* getParameterInfo(int32_t index) override {
        return index == 0 ? &m_record : nullptr;
    }
    void* getParameterAddress(int32_t index) override {
        return index == 0 && m_stateBlock ? m_stateBlock : nullptr;
    }
    ZT_ProcessFunction getProcessFunction(ZT_RenderInfo*) override { return &run; }
    static void run(int32_t, int32_t, ZT_RoutingRecord* record, ZT_RenderInfo*) {
        auto* self = static_cast<RouteTarget*>(record->module);
        self->seen.push_back(*static_cast<const float*>(record->stateBlock));
    }
    float stored() const { return *reinterpret_cast<const float*>(m_stateBlock); }
    std::vector<float> seen;

private:
    ZT_parameter m_record{};
};

}  // namespace

TEST(VoiceCircuitHooks, ModeNamesReachEveryInternalMode) {
    static const ZT_ValueName kNames[] = {"Poly", "mono",   "legato", "arpeggiator",
                                          "duo",  "unison", "poly2",  "chords"};
    HookRig rig([](HookEngine& e) { e.vcc->setModeNames(kNames, 8); });
    ZT_VoiceCircuit& vcc = *rig.vcc();
    const ZT_parameter* mode = rig.audioMan.findParameter("VCC", "Mode");
    ASSERT_NE(mode, nullptr);
    EXPECT_FLOAT_EQ(mode->maxValue, 7.0f);
    const ZT_ValueName* names = nullptr;
    EXPECT_EQ(vcc.getValueStrings(ZT_VoiceCircuit::kMode, names), 8);
    EXPECT_STREQ(names[5], "unison");

    struct Row {
        int32_t mode, internal;
        bool poly, mono;
    };
    const Row rows[] = {{0, 0, true, false},  {1, 1, false, true}, {2, 2, false, true},
                        {3, 3, false, false}, {4, 4, false, true}, {5, 5, true, false},
                        {6, 6, true, false},  {7, 0, true, false}};  // an unknown name: poly
    for (const Row& row : rows) {
        rig.set(ZT_VoiceCircuit::kMode, float(row.mode));
        rig.render(64);  // the audio thread takes the set-up over
        EXPECT_EQ(vcc.data()->internalMode, row.internal) << names[row.mode];
        EXPECT_EQ(vcc.isPolyMode(), row.poly) << names[row.mode];
        EXPECT_EQ(vcc.isMonoMode(), row.mono) << names[row.mode];
    }
    // Unison and poly2 schedule like poly: two keys sound on two voices.
    for (int32_t m : {5, 6}) {
        rig.set(ZT_VoiceCircuit::kMode, float(m));
        rig.render(64);
        rig.note(0, 60, 100);
        rig.note(0, 64, 100);
        rig.render(64);
        int32_t sounding = 0;
        for (int32_t v = 0; v < ZT_VOICES; ++v) sounding += vcc.voice(v)->playing == 1;
        EXPECT_EQ(sounding, 2) << names[m];
        rig.event(ZT_MidiEvent_AllNotesOff, 0, 0, 0);
        rig.render(64, 20);
    }
}

TEST(VoiceCircuitHooks, WithoutModeNamesModeIsPolyMonoLegatoDuo) {
    HookRig rig({});
    EXPECT_FLOAT_EQ(rig.audioMan.findParameter("VCC", "Mode")->maxValue, 3.0f);
    rig.set(ZT_VoiceCircuit::kMode, 3);
    rig.render(64);
    EXPECT_EQ(rig.vcc()->data()->internalMode, ZT_VoiceCircuit::kDuo);
}

TEST(VoiceCircuitHooks, GlideVariationZeroLeavesAVoiceWithoutGlide) {
    // Voice 0 glides as set, voice 1 (factor 0) not at all.
    static const float kTable[] = {1.0f, 0.0f};
    HookRig rig([](HookEngine& e) { e.vcc->setGlideVariation(kTable, 2); });
    rig.set(ZT_VoiceCircuit::kDrft, 0);
    rig.set(ZT_VoiceCircuit::kPorta, 20);
    rig.render(64);
    rig.note(0, 60, 100);  // voice 0
    rig.note(0, 64, 100);  // voice 1
    rig.render(64);
    const VoiceProbe& probe = *rig.audioMan.probe;
    ASSERT_NE(probe.lastRow(1), nullptr);
    EXPECT_FLOAT_EQ(probe.lastRow(1)->keyFollow, (64.0f - 64.0f) / 64.0f);
    EXPECT_NE(probe.lastRow(0)->keyFollow, (60.0f - 64.0f) / 64.0f) << "still gliding";
}

TEST(VoiceCircuitHooks, GlideVariationIsMeasuredInGlideTime) {
    // The same glide on voice 0 with factors 1 and 2: the glide phase grows
    // by c / (rate x a^3) per call, so a doubled factor takes eight times
    // as many calls to arrive (96 and 768 calls at a Glide of 20, each count
    // one more for the call that first holds the target).
    auto callsToArrive = [](float factor) {
        const float table[] = {factor};
        HookRig rig([&](HookEngine& e) { e.vcc->setGlideVariation(table, 1); });
        rig.set(ZT_VoiceCircuit::kDrft, 0);
        rig.set(ZT_VoiceCircuit::kPorta, 20);
        rig.render(64);
        rig.note(0, 57, 100);
        int32_t calls = 0;
        const float goal = (57.0f - 64.0f) / 64.0f;
        do {
            rig.render(64);
            ++calls;
        } while (rig.audioMan.probe->lastRow(0)->keyFollow != goal && calls < 100000);
        return calls;
    };
    const int32_t one = callsToArrive(1.0f), two = callsToArrive(2.0f);
    EXPECT_NEAR(double(two) / double(one), 8.0, 0.15) << one << " " << two;
}

TEST(VoiceCircuitHooks, ChildCircuitsHearOfEveryVoiceAroundItsModules) {
    std::vector<std::string> log;
    g_hookLog = &log;
    HookCircuit* circuit = nullptr;
    HookRig rig([&](HookEngine& e) {
        circuit = new HookCircuit(&e, e.vcc);
        circuit->add(new HookChild(&e, e.vcc));
        e.vcc->add(circuit);
    });
    rig.render(64);
    log.clear();
    rig.note(0, 60, 100);
    rig.render(64);
    // The note's voice: before its modulation values are written for the
    // call (the gate still 0 there), its circuit's module with the gate at
    // 1, after everything.
    ASSERT_GE(log.size(), 3u);
    EXPECT_EQ(log[0], "before key 60 gate 0 own");
    EXPECT_EQ(log[1], "run 0 gate 100");
    EXPECT_EQ(log[2], "after key 60");

    // Without the wish for the after-call there is none.
    circuit->wantsAfter = false;
    log.clear();
    rig.render(64);
    ASSERT_FALSE(log.empty());
    for (const std::string& line : log) EXPECT_EQ(line.find("after"), std::string::npos);
    g_hookLog = nullptr;
}

TEST(VoiceCircuitHooks, DiagnosticsMessagePrintsTheCircuit) {
    HookRig rig({});
    ZT_Test::LogCapture log;
    rig.audioMan.sendMessage(0, ZT_Message_Diagnostics, 0, nullptr);
    const std::string out = log.text();
    const std::string rule(40, '-');
    EXPECT_NE(out.find(rule + "\nDataDiagnostics Object VCC: VoiceCircuit:\n" + rule + "\n"),
              std::string::npos)
        << out;
}

TEST(VoiceCircuitHooks, ARouteBehindTheVoiceCircuitDoesNotAddUpPerVoice) {
    // A matrix slot from the voice circuit's velocity to a module that runs
    // after it in the main loop: applied and restored once per slice by the
    // main loop, whatever number of voices the voice circuit renders.
    RouteTarget* target = nullptr;
    HookRig rig(
        [&](HookEngine& e) {
            target = new RouteTarget(&e);
            e.createMainLoop(target);
        },
        1);
    ZT_ParaMan& core = *rig.audioMan.getParaMan();
    const int32_t velocity = rig.vcc()->getFirstModSource() + ZT_VoiceCircuit::kVelocitySource;
    auto setCore = [&](const char* name, float value) {
        core.setParam(rig.audioMan.findParameter("PCore", name)->ParamID, true, value, 48000.0f);
    };
    setCore("MMT1", float(rig.audioMan.findParameter("RTG", "Amt")->ParamID));
    setCore("MMS1", float(velocity));
    setCore("MMD1", 10);
    rig.note(0, 60, 127);
    rig.note(0, 64, 127);
    rig.note(0, 67, 127);
    rig.render(64, 20);
    ASSERT_FALSE(target->seen.empty());
    // 0.25 + depth 10 x 1 % of the range 0..1 x velocity 1.
    EXPECT_FLOAT_EQ(target->seen.back(), 0.35f);
    for (float value : target->seen) EXPECT_LE(value, 0.35f + 1e-6f);
    EXPECT_FLOAT_EQ(target->stored(), 0.25f) << "restored after every slice";
}
