// The voice mixer: the equal-power pan law and its pan controls, the quick
// fade of a stopped voice, the soft and immediate starts (the partner
// follows its partner's setting), cleared inputs, and the voice-finished
// report kept back while the voice is heard.
#include <gtest/gtest.h>

#include <cmath>

#include "ObjectLibrary/ZT_SimpleVoiceMixer.h"
#include "tests/support/ModuleRig.h"

using ZT_Test::ModuleRig;
using Mix = ZT_SimpleVoiceMixer;

namespace {

// Two mixers as the product builds them: mono, pan depth as pan, the
// second reading the slot after the first's and following its start mode.
// Both read bus channels 2 and 3 (the voice's output) and add into 0 and 1.
struct MixerRig : ModuleRig {
    Mix* vca1 = nullptr;
    Mix* vca2 = nullptr;
    MixerRig()
        : ModuleRig([this](ZT_Test::ModuleEngine& e, ZT_VoiceCircuit* vcc) {
              vca1 = new Mix(&e, "VCA1: VoiceMix1");
              vca2 = new Mix(&e, "VCA2: VoiceMix2");
              vca1->setPanDepthAsPan(true);
              vca2->setPanDepthAsPan(true);
              vca2->setPartner(1, vca1);
              vca1->setChannelOffsets(2, 0);
              vca2->setChannelOffsets(2, 0);
              vcc->add(vca1);
              vcc->add(vca2);
          }) {
        engage();
        for (Mix* m : {vca1, vca2}) {
            Mix::State& s = *m->state();
            s.volume = 100;
            s.pan = s.panDepth = 0;
            s.ampSource = 0;  // the first amplitude source: the circuit's gate
            s.modSource = s.panSource = 0;
            s.attackSmooth = 0;
        }
        amplitude(1.0f);
    }
    int32_t gateLane() const { return audioMan.vcc->getFirstBlockRecord(); }
    void amplitude(float a) { std::fill(lane(gateLane()), lane(gateLane()) + 16, a); }
    // A constant input on the voice's left (and right) output slot, the
    // mix cleared.
    void input(float left, float right = 0.0f) {
        std::fill(info->busChannel(2), info->busChannel(2) + 64, left);
        std::fill(info->busChannel(3), info->busChannel(3) + 64, right);
        std::fill(info->busChannel(0), info->busChannel(0) + 64, 0.0f);
        std::fill(info->busChannel(1), info->busChannel(1) + 64, 0.0f);
    }
    float out(int32_t channel, int32_t frame) const { return info->busChannel(channel)[frame]; }
};

}  // namespace

TEST(VoiceMixerPan, TheEqualPowerLawAndItsControls) {
    struct Case {
        const char* what;
        float pan, panDepth, source;
        int32_t panSource;
        float left, right;
    };
    const float c = float(std::sqrt(0.5));
    const Case cases[] = {
        {"centre", 0, 0, 0, 0, c, c},
        {"Pan alone does nothing without a source", 100, 0, 0, 0, c, c},
        {"PanDpt is the pan control", 0, 100, 0, 0, 0, 1},
        {"PanDpt -50", 0, -50, 0, 0, float(std::sqrt(0.75)), 0.5f},
        {"a source at +1 with depth 100 and Pan 50 is held at full right", 50, 100, 1, 1, 0, 1},
        {"a source at -0.5 with depth 100", 0, 100, -0.5f, 1, float(std::sqrt(0.75)), 0.5f},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        MixerRig rig;
        Mix::State& s = *rig.vca1->state();
        s.pan = k.pan;
        s.panDepth = k.panDepth;
        s.panSource = k.panSource;
        s.volume = 50;
        std::fill(rig.lane(1), rig.lane(1) + 16, k.source);
        rig.input(1.0f);
        rig.gate(rig.vca1, 0, 1);
        rig.run(rig.vca1, 0, 0, 1);
        EXPECT_NEAR(rig.out(0, 8), 0.5f * k.left, 1e-5f);
        EXPECT_NEAR(rig.out(1, 8), 0.5f * k.right, 1e-5f);
        // Sum of powers: Vol^2.
        EXPECT_NEAR(rig.out(0, 8) * rig.out(0, 8) + rig.out(1, 8) * rig.out(1, 8), 0.25f, 1e-5f);
    }
}

TEST(VoiceMixerStarts, SoftStartsRampOver64FramesAndThePartnerFollowsItsPartner) {
    for (int32_t smooth : {0, 1}) {
        MixerRig rig;
        rig.vca1->state()->attackSmooth = smooth;
        rig.vca2->state()->attackSmooth = 1 - smooth;  // ignored: VCA2 follows VCA1
        for (Mix* m : {rig.vca1, rig.vca2}) {
            rig.input(1.0f, 1.0f);
            rig.gate(m, 0, 1);
            rig.run(m, 0, 0, 4);
            const float full = float(std::sqrt(0.5));
            if (smooth) {
                // From silence: the gains glide over the call, the amplitude
                // over 4 frames, the attack over 64.
                EXPECT_NEAR(rig.out(0, 0), full / 64.0f * 0.25f / 64.0f, 1e-7f);
                EXPECT_NEAR(rig.out(0, 31), full * 0.25f, 1e-6f);
                EXPECT_NEAR(rig.out(0, 63), full, 1e-6f);
            } else {
                EXPECT_NEAR(rig.out(0, 0), full, 1e-6f);
            }
        }
    }
}

TEST(VoiceMixerStarts, AStoppedVoiceFadesAlongASquaredRampOver28Slices) {
    MixerRig rig;
    rig.gate(rig.vca1, 0, 1);
    rig.input(1.0f);
    rig.run(rig.vca1, 0, 0, 4);
    rig.gate(rig.vca1, 0, 2);
    const float full = float(std::sqrt(0.5));
    for (int32_t slice = 0; slice < 30; ++slice) {
        rig.input(1.0f);
        rig.run(rig.vca1, 0, 0, 1);
        // The gain after this slice: 1 - (slice + 1) / 28, squared.
        const float g = std::max(0.0f, 1.0f - float(slice + 1) / 28.0f);
        EXPECT_NEAR(rig.out(0, 15), full * g * g, 1e-5f) << slice;
    }
    EXPECT_EQ(rig.out(0, 15), 0.0f);
    rig.gate(rig.vca1, 0, 1);  // a new start ends the fade
    rig.input(1.0f);
    rig.run(rig.vca1, 0, 0, 1);
    EXPECT_NEAR(rig.out(0, 15), full, 1e-6f);
}

TEST(VoiceMixerSlots, InputsAreClearedSoASecondMixerOnTheSameSlotAddsNothing) {
    MixerRig rig;
    rig.vca2->setPartner(0, nullptr);  // both read slot 2
    rig.vca2->getProcessData(rig.info);
    rig.input(1.0f);
    rig.gate(rig.vca1, 0, 1);
    rig.gate(rig.vca2, 0, 1);
    rig.run(rig.vca1, 0, 0, 4);
    const float once = rig.out(0, 20);
    rig.run(rig.vca2, 0, 0, 4);
    EXPECT_EQ(rig.out(0, 20), once);
    for (int i = 0; i < 64; ++i) EXPECT_EQ(rig.info->busChannel(2)[i], 0.0f);
}

TEST(VoiceMixerSlots, AReportedEndWaitsUntilTheVoiceIsSilent) {
    MixerRig rig;
    rig.gate(rig.vca1, 0, 1);
    ZT_RoutingRecord r = rig.recordFor(rig.vca1, 0);
    r.flags |= ZT_ROUTE_VoiceFinished;
    rig.input(1.0f);
    {
        ZT_AudioThreadScope audio;
        r.process(0, 1, &r, rig.info);
    }
    EXPECT_FALSE(r.flags & ZT_ROUTE_VoiceFinished);
    rig.amplitude(0.0f);
    r.flags |= ZT_ROUTE_VoiceFinished;
    {
        ZT_AudioThreadScope audio;
        r.process(1, 1, &r, rig.info);
    }
    EXPECT_TRUE(r.flags & ZT_ROUTE_VoiceFinished);
}

TEST(VoiceMixerParameters, RecordsAndValueTexts) {
    MixerRig rig;
    const ZT_parameter* vca = rig.vca1->getParameterInfo(Mix::kVCA);
    EXPECT_EQ(vca->flags & 0x500010u, 0x500010u);
    EXPECT_EQ(rig.vca1->getParameterInfo(Mix::kVol)->defaultValue, 30.0f);
    EXPECT_EQ(rig.vca1->getParameterInfo(Mix::kGate)->flags & 0x10110u, 0x10110u);
    const ZT_ValueName* names = nullptr;
    ASSERT_EQ(rig.vca1->getValueStrings(Mix::kAttS, names), 2);
    EXPECT_STREQ(names[1], "on");
    EXPECT_EQ(rig.vca1->getValueStrings(Mix::kPan, names), 0);
    EXPECT_TRUE(rig.vca1->hasNoPartner());
    EXPECT_EQ(rig.vca2->getPartnerState(), rig.vca1->state());
}
