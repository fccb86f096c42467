// The oscilloscope's capture against hand-computed points: samples per
// point, display bytes and their limits, the trigger, the buffered double
// capture, the modulation input and the frequency log.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "ObjectLibrary/ZT_Oscilloscope.h"
#include "ZentrixFrame/ZT_RenderInfo.h"
#include "ZentrixFrame/ZT_ThreadContract.h"
#include "tests/ZentrixFrame/LogCapture.h"

namespace {

using Scope = ZT_Oscilloscope;

// A scope with its blocks and a render record of its own; signals go onto
// bus channels 0 and 1 in chunks of 64 frames.
class ScopeRig {
public:
    explicit ScopeRig(float sampleRate = 44100.0f) : m_scope(nullptr) {
        ZT_RenderLayout layout;
        layout.blockRecords = 4;
        layout.busChannels = 2;
        m_arena.assign(ZT_RenderInfo::arenaPartSize(layout) + 16, 0);
        info = reinterpret_cast<ZT_RenderInfo*>((uintptr_t(m_arena.data()) + 15) & ~uintptr_t(15));
        info->placeAreas(layout);
        info->sampleRate = sampleRate;
        m_blocks.assign(size_t(ZT_AudioObject::sumDataSizes(&m_scope) +
                               ZT_AudioObject::sumStateSizes(&m_scope)) +
                            16,
                        0);
        uint8_t* at =
            reinterpret_cast<uint8_t*>((uintptr_t(m_blocks.data()) + 15) & ~uintptr_t(15));
        uint8_t* state = at;
        uint8_t* data = at + ZT_roundUp16(m_scope.getStateSize());
        m_scope.assignMemory(data, state, info);
        *m_scope.state() = {0, -5.0f, 0.0f, Scope::kMid, 0.0f, 0.0f, 0, 0};
        m_record.module = &m_scope;
        m_record.dataBlock = m_scope.getDataBlock(0);
        m_record.stateBlock = m_scope.getStateBlock();
    }

    Scope& scope() { return m_scope; }
    Scope::State& state() { return *m_scope.state(); }
    Scope::Data& data() { return *m_scope.data(); }

    // `left` (and `right`, the same when empty) through the scope, in
    // chunks of 64 frames; the last chunk is filled up with zeros.
    void run(const std::vector<float>& left, std::vector<float> right = {}) {
        if (right.empty()) right = left;
        ZT_AudioThreadScope audio;
        for (size_t at = 0; at < left.size(); at += ZT_CHUNK_FRAMES) {
            float* l = info->busChannel(0);
            float* r = info->busChannel(1);
            for (int32_t i = 0; i < ZT_CHUNK_FRAMES; ++i) {
                l[i] = at + i < left.size() ? left[at + size_t(i)] : 0.0f;
                r[i] = at + i < right.size() ? right[at + size_t(i)] : 0.0f;
            }
            Scope::processBlock(0, 4, &m_record, info);
        }
    }

    // One process call over `count` slices from slice `first` of the pass.
    void runSlices(int32_t first, int32_t count) {
        ZT_AudioThreadScope audio;
        Scope::processBlock(first, count, &m_record, info);
    }

    ZT_RenderInfo* info;

private:
    std::vector<uint8_t> m_arena, m_blocks;
    Scope m_scope;
    ZT_RoutingRecord m_record{};
};

std::vector<float> constant(size_t n, float v) {
    return std::vector<float>(n, v);
}

TEST(Oscilloscope, DeclaresItsParameters) {
    Scope scope(nullptr);
    EXPECT_STREQ(scope.getParameterInfo(Scope::kFrq)->shortName, "frq");
    EXPECT_EQ(scope.getParameterInfo(Scope::kFrq)->defaultValue, -5.0f);
    EXPECT_EQ(scope.getParameterInfo(Scope::kPlot)->type, k_complexBinary);
    EXPECT_EQ(scope.getParameterInfo(Scope::kPlot)->maxValue, 1536.0f);
    EXPECT_EQ(scope.getParameterInfo(Scope::kUpd)->type, k_meter);
    EXPECT_EQ(scope.getParameterInfo(Scope::kMod)->flags, uint32_t(ZT_ParamFlag_ModSource));
    EXPECT_EQ(scope.getParameterInfo(Scope::kParameters), nullptr);
    const ZT_ValueName* names = nullptr;
    ASSERT_EQ(scope.getValueStrings(Scope::kMode, names), 2);
    EXPECT_STREQ(names[1], "Buffered");
}

TEST(Oscilloscope, PointsSpanTwoToTheFrequencySeconds) {
    struct Case {
        float frequency, sampleRate;
        int32_t perPoint;
    };
    // 2^-5 x 44100 / 512 = 2.69 -> 2; 2^-8 x 44100 / 512 = 0.34 -> 1.
    for (const Case& c : {Case{-5, 44100, 2}, Case{-8, 44100, 1}, Case{0, 48000, 93}}) {
        ScopeRig rig(c.sampleRate);
        rig.state().frequency = c.frequency;
        std::vector<float> ramp(size_t(c.perPoint) * 3);
        for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = i < size_t(c.perPoint) ? 0.5f : -0.5f;
        rig.run(ramp);
        EXPECT_EQ(rig.data().a.average[0], Scope::displayByte(0.5f)) << c.frequency;
        EXPECT_EQ(rig.data().a.average[1], Scope::displayByte(-0.5f)) << c.frequency;
    }
}

TEST(Oscilloscope, LevelsOutsideTheRangeDrawAtTheEdges) {
    for (float level : {2.0f, -2.0f}) {
        ScopeRig rig;
        rig.state().scale = 0.0f;
        rig.run(constant(64, level));
        const uint8_t edge = level > 0 ? 254 : 0;
        EXPECT_EQ(rig.data().a.maximum[0], edge);
        EXPECT_EQ(rig.data().a.minimum[0], edge);
        EXPECT_EQ(rig.data().a.average[0], edge);
        EXPECT_EQ(rig.data().a.average[500], 127) << "the rest of a cleared capture";
    }
    EXPECT_EQ(Scope::displayByte(0.0f), 127);
    EXPECT_EQ(Scope::displayByte(std::nanf("")), 127);
}

TEST(Oscilloscope, TheTriggerArmsOnAFallAndFiresOnARise) {
    ScopeRig rig;
    rig.state().frequency = -8;  // one value per point
    rig.state().scale = 0.0f;
    std::vector<float> x = constant(512, 0.25f);  // the first capture, at once
    rig.run(x);
    ASSERT_EQ(rig.data().position, 512);
    EXPECT_EQ(rig.scope().getUpdate(), 1.0f);
    // Waiting: a rise alone does nothing; a fall arms; the value after the
    // arming one never fires; a rise from below 0 starts the capture.
    rig.run({-0.5f, 0.5f});
    EXPECT_EQ(rig.data().position, 512);
    EXPECT_EQ(rig.data().armed, 1) << "0.25 -> -0.5 armed";
    // Armed with the value before the fall (0.25) as previous: 0.5 does not
    // fire (nor do the zeros after it), then -0.25 -> 0.75 does and starts
    // the capture with 0.75; 0.1 and the 61 zeros of the chunk follow.
    rig.run({-0.25f, 0.75f, 0.1f});
    EXPECT_EQ(rig.data().position, 63);
    EXPECT_EQ(rig.data().a.average[0], Scope::displayByte(0.75f));
    EXPECT_EQ(rig.data().a.average[1], Scope::displayByte(0.1f));
}

TEST(Oscilloscope, BufferedCapturesAlternateAndTheReaderGetsTheFinishedOne) {
    ScopeRig rig;
    rig.state().mode = 1;
    rig.state().frequency = -8;
    rig.state().scale = 0.0f;
    rig.run(constant(512, 0.5f));  // first capture into A
    EXPECT_EQ(rig.scope().getUpdate(), 1.0f);
    auto* first = static_cast<Scope::Capture*>(rig.scope().getParameterData(Scope::kPlot));
    EXPECT_EQ(rig.scope().getUpdate(), 0.0f);
    // Phase 0 while A is written: the reader gets B (the capture before).
    EXPECT_EQ(first, &rig.data().b);
    // Arm (-0.5), fire (-0.25 -> 0.25): the second capture goes into B.
    std::vector<float> x = {-0.5f, -0.25f};
    const std::vector<float> more = constant(510, 0.25f);
    x.insert(x.end(), more.begin(), more.end());
    rig.run(x);
    EXPECT_EQ(rig.data().phase, 1);
    EXPECT_EQ(rig.data().position, 510);
    // While B fills the reader gets A, the last completed capture...
    EXPECT_EQ(rig.scope().getParameterData(Scope::kPlot), &rig.data().a);
    rig.run({0.25f, 0.25f});
    EXPECT_EQ(rig.data().position, 512);
    EXPECT_EQ(rig.scope().getUpdate(), 1.0f);
    // ... and between the end of a capture and the next trigger still the
    // capture before it.
    auto* second = static_cast<Scope::Capture*>(rig.scope().getParameterData(Scope::kPlot));
    EXPECT_EQ(second, &rig.data().a);
    EXPECT_EQ(second->average[0], Scope::displayByte(0.5f));
    EXPECT_EQ(rig.data().b.average[0], Scope::displayByte(0.25f));
    EXPECT_EQ(rig.data().b.average[511], Scope::displayByte(0.25f));
}

TEST(Oscilloscope, ReadsAModulationSourceAndRefusesOtherData) {
    ScopeRig rig;
    rig.state().input = Scope::kModulation;
    rig.state().modSource = 2;
    rig.state().frequency = -8;
    rig.state().scale = 0.0f;
    std::fill(rig.info->lane(2), rig.info->lane(2) + 16, -0.5f);
    rig.run(constant(64, 0.9f));
    EXPECT_EQ(rig.data().position, 16) << "four values per 16 frames";
    EXPECT_EQ(rig.data().a.average[15], Scope::displayByte(-0.5f));
    ZT_Test::LogCapture log;
    EXPECT_EQ(rig.scope().getParameterData(Scope::kFrq), nullptr);
    EXPECT_EQ(log.text(), "ZT_Oscilloscope::getParameterData ( int id ) wrong id!!!|n\n");
}

TEST(Oscilloscope, ACallFromALaterSliceReadsThatSlicesValues) {
    // The main loop may call the scope for the last slices of a pass: both
    // the audio and the modulation input are read from the call's first
    // slice on (a modulation lane from its value 4 x slice), not from the
    // start of the pass.
    for (int32_t input : {int32_t(Scope::kLeft), int32_t(Scope::kModulation)}) {
        ScopeRig rig;
        rig.state().input = input;
        rig.state().modSource = 2;
        rig.state().frequency = -8;  // one value per point
        rig.state().scale = 0.0f;
        float* left = rig.info->busChannel(0);
        float* lane = rig.info->lane(2);
        std::fill(left, left + 32, -0.5f);
        std::fill(left + 32, left + 64, 0.5f);
        std::fill(lane, lane + 8, -0.5f);
        std::fill(lane + 8, lane + 16, 0.5f);
        rig.runSlices(2, 2);
        const int32_t values = input == Scope::kModulation ? 8 : 32;
        ASSERT_EQ(rig.data().position, values) << input;
        for (int32_t p = 0; p < values; ++p) {
            ASSERT_EQ(rig.data().a.average[p], Scope::displayByte(0.5f)) << input << " " << p;
        }
    }
}

TEST(Oscilloscope, LogsTheFrequencyEveryFourCrossings) {
    ZT_Test::LogCapture log;
    ScopeRig rig;
    rig.state().pitchCrossings = 2;
    std::vector<float> sine(44100 / 10);
    for (size_t i = 0; i < sine.size(); ++i) {
        sine[i] = float(std::sin(2.0 * M_PI * 100.0 * double(i) / 44100.0 + 0.1));
    }
    rig.run(sine);
    const std::string text = log.text();
    const size_t at = text.find("frequency ");
    ASSERT_NE(at, std::string::npos);
    EXPECT_NEAR(std::stod(text.substr(at + 10)), 100.0, 1.0);
}

TEST(Oscilloscope, AVoiceStartRestartsTheCapture) {
    ScopeRig rig;
    rig.state().frequency = -8;
    rig.run(constant(100, 0.5f));
    rig.scope().handleEvent(3, 1, 1.0f, 60.0f, rig.info);
    rig.run(constant(10, 0.5f));
    EXPECT_EQ(rig.data().position, 10 + 54) << "the chunk's 54 padding zeros count too";
}

}  // namespace
