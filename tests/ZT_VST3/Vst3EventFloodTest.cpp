// The product's VST3 processor under more events than its engine queues for
// a block: the event floods of tests/support/EventFloods.h as a host passes
// them (values its main thread set before the block, then the block's
// parameters, then its events), and a host's automation test that sets
// every MIDI controller parameter from its main thread and again in the
// block, or many times over without a block between. Every held note ends;
// the engine ends at the values set last; no parameter change is lost or
// logged as lost.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "ObjectLibrary/ZT_VoiceCircuit.h"
#include "ObjectLibrary/ZT_VoiceData.h"
#include "Platform/VST3/Host/ZT_Vst3HostInstance.h"
#include "ZT_VST3/ZT_VST3_Processor.h"
#include "ZT_VST3/ZT_VST3_Values.h"
#include "ZentrixFrame/ZT_AudioMan.h"
#include "ZentrixFrame/ZT_MainLoopCircuit.h"
#include "tests/ZentrixFrame/LogCapture.h"
#include "tests/support/EventFloods.h"
#include "tests/support/ProductVst3Host.h"

using namespace ZT_Vst3;

namespace {

// The product's processor hosted in this process, started with blocks of
// `block` frames at 48 kHz.
struct FloodHost {
    explicit FloodHost(int32 block) {
        std::string error;
        ZT_Test::HostedProductVst3 hosted = ZT_Test::hostProductVst3("Flood Host", false, error);
        host = std::move(hosted.host);
        processor = hosted.processor;
        EXPECT_TRUE(host) << error;
        if (!host) return;
        host->activateDefaultBuses();
        EXPECT_EQ(host->setupProcessing(ZT_Test::kFloodRate, block), kResultOk);
        EXPECT_EQ(host->start(), kResultOk);
    }
    // The controller parameter of MIDI controller `number` (128 channel
    // pressure, 129 pitch bend) on `channel`.
    static ParamID controllerId(int32_t channel, int32_t number) {
        return ZT_VST3_Processor::kVST3ParamMidiBase + ParamID(16 * number + channel);
    }
    // Passes `m` as its route says, at `offset` in the next block.
    void pass(const ZT_Test::FloodMessage& m, int32 offset) {
        const int16 channel = m.bytes[0] & 0x0F;
        const uint8_t status = m.bytes[0] & 0xF0, d1 = m.bytes[1], d2 = m.bytes[2];
        if (status == 0x90 && d2 > 0) {
            host->inputEvents().addNoteOn(offset, d1, float(d2) / 127.0f, channel);
        } else if (status == 0x80 || status == 0x90) {
            host->inputEvents().addNoteOff(offset, d1, 0.0f, channel);
        } else if (status == 0xA0) {
            host->inputEvents().addPolyPressure(offset, d1, float(d2) / 127.0f, channel);
        } else {
            const bool pressure = status == 0xD0;
            const ParamID id = controllerId(channel, pressure ? 128 : d1);
            const double value = (pressure ? d1 : d2) / 127.0;
            if (m.route == ZT_Test::FloodMessage::kPrefill)
                host->controller()->setParamNormalized(id, value);
            else
                host->inputChanges().addChange(id, offset, value);
        }
    }

    ZT_Test::LogCapture log;  // an isolated home for the engine's files
    std::unique_ptr<HostInstance> host;
    ZT_VST3_Processor* processor = nullptr;
};

}  // namespace

TEST(Vst3EventFloods, EveryHeldNoteEnds) {
    using namespace ZT_Test;
    for (const EventFlood& flood : eventFloods()) {
        if (!flood.viaVst3) continue;
        SCOPED_TRACE(flood.why);
        FloodHost h(kFloodBlock);
        ASSERT_TRUE(h.host && h.processor);
        const int64_t released = kFloodEndFrame + int64_t(kFloodReleaseSeconds * kFloodRate);
        const int64_t frames = released + kFloodRate / 2;
        float sounding = 0.0f, after = 0.0f;
        size_t next = 0;
        for (int64_t at = 0; at < frames; at += kFloodBlock) {
            for (; next < flood.messages.size() && flood.messages[next].frame < at + kFloodBlock;
                 ++next)
                h.pass(flood.messages[next], int32(flood.messages[next].frame - at));
            ASSERT_EQ(h.host->process(kFloodBlock), kResultOk);
            for (int32 c = 0; c < 2; ++c) {
                const float* out = h.host->output(0, c);
                for (int64_t i = 0; i < kFloodBlock; ++i) {
                    const float v = std::fabs(out[i]);
                    if (at + i >= kFloodBlock && at + i < kFloodEndFrame)
                        sounding = std::max(sounding, v);
                    if (at + i >= released) after = std::max(after, v);
                }
            }
        }
        EXPECT_GT(sounding, 0.05f) << "the notes sound until the flood ends them";
        EXPECT_LT(after, floodSilence()) << 20.0 * std::log10(double(after)) << " dBFS";
    }
}

// As a host's editor automation test drives a module: every MIDI
// controller parameter set from the main thread, then again in the block
// with other values, beside a thousand poly pressures: some 5,200 events
// for a buffer of 3,072. The values set last are the engine's after the
// block, and no parameter change is logged as lost.
TEST(Vst3EventFloods, AutomationOfEveryControllerEndsAtTheLastValues) {
    FloodHost h(512);
    ASSERT_TRUE(h.host && h.processor);
    auto first = [](int32_t k) { return double((k * 7) % 128) / 127.0; };
    auto last = [](int32_t k) { return double((k * 13 + 5) % 128) / 127.0; };
    const int32_t params = ZT_VST3_Processor::kControllerParams;
    for (int32_t k = 0; k < params; ++k)
        h.host->controller()->setParamNormalized(ZT_VST3_Processor::kVST3ParamMidiBase + k,
                                                 first(k));
    for (int32_t k = 0; k < params; ++k)
        h.host->inputChanges().addChange(ZT_VST3_Processor::kVST3ParamMidiBase + k, 0, last(k));
    for (int16 i = 0; i < 1000; ++i)
        h.host->inputEvents().addPolyPressure(0, i % 125, 0.5f, i / 125);
    ASSERT_EQ(h.host->process(512), kResultOk);

    ZT_AudioMan& engine = *h.processor->audioMan();
    EXPECT_EQ(engine.getEventBuffer().lostCount(), 0)
        << "every value replaced a queued one of its slot or was held over";
    EXPECT_EQ(h.log.text().find("BAD!"), std::string::npos) << h.log.text();
    // The main loop's controllers follow the channel delivered last (16).
    const ZT_MainLoopControllers& c = *engine.getMainLoop()->getControllers();
    auto value = [&](int32_t number) {
        return float(std::floor(last(16 * number + 15) * 127.0 + 0.5)) / 127.0f;
    };
    EXPECT_EQ(c.target[0], value(1)) << "the modulation wheel";
    EXPECT_EQ(c.target[1], float(last(16 * 129 + 15)) * 2.0f - 1.0f) << "the pitch wheel";
    EXPECT_EQ(c.target[2], value(2)) << "Control A";
    EXPECT_EQ(c.target[3], value(11)) << "Control B";
}

namespace {

// What the voice circuit holds after every controller parameter change
// reached it in order, per channel: the wheel, bend, Control A and B
// (controllers 2 and 11), the channel pressure, and the pedal, which all
// notes off (controller 123) lifts as well.
struct AutomatedChannels {
    void set(int32_t k, double v) {
        const int32_t number = k / 16, channel = k % 16;
        const float n = float(ZT_VST3_Values::midiValue(v)) / 127.0f;
        const float clamped = float(v < 0.0 ? 0.0 : (v > 1.0 ? 1.0 : v));
        switch (number) {
            case 1:
                controllers[channel][0] = n;
                break;
            case 129:
                controllers[channel][1] = clamped * 2.0f - 1.0f;
                break;
            case 2:
                controllers[channel][2] = n;
                break;
            case 11:
                controllers[channel][3] = n;
                break;
            case 128:
                pressure[channel] = clamped;
                break;
            case 64:
                pedal[channel] = ZT_VST3_Values::midiValue(v) >= 64;
                break;
            case 123:
                pedal[channel] = false;
                break;
            default:
                break;
        }
    }
    float controllers[16][4] = {};
    float pressure[16] = {};
    bool pedal[16] = {};
};

}  // namespace

// A host's automation test with its editor open: every MIDI controller
// parameter (sustain and all notes off among them) set to random values
// from the main thread, in a random order, round after round, and now and
// then handed to the processor in a block without frames (a parameter
// flush), all without a block that renders. Each round queues some 2,100
// events for a buffer of 3,072, 32 of them pedal and all-notes-off events
// of the 16 channels; before, these filled the half, and a pedal or all
// notes off that found no room was lost with a BAD line (70 to 153 a run
// of the host's test). Then one block renders: no event is logged as lost,
// and every channel's pedal, wheels and pressure are where the host's
// changes, in their order, leave them.
TEST(Vst3EventFloods, RepeatedAutomationWithoutRenderingEndsWhereTheHostLeftIt) {
    FloodHost h(512);
    ASSERT_TRUE(h.host && h.processor);
    ZT_AudioMan& engine = *h.processor->audioMan();
    auto* vcc = dynamic_cast<ZT_VoiceCircuit*>(engine.findModule("VCC"));
    ASSERT_NE(vcc, nullptr);
    const int32_t params = ZT_VST3_Processor::kControllerParams;
    std::vector<int32_t> order(size_t(params), 0);
    std::iota(order.begin(), order.end(), 0);
    std::mt19937 random(96);
    std::uniform_real_distribution<double> uniform(0.0, 1.0);
    AutomatedChannels expected;
    constexpr int32_t kRounds = 150;
    for (int32_t round = 0; round < kRounds; ++round) {
        std::shuffle(order.begin(), order.end(), random);
        for (int32_t k : order) {
            const double v = uniform(random);
            h.host->controller()->setParamNormalized(ZT_VST3_Processor::kVST3ParamMidiBase + k, v);
            expected.set(k, v);
        }
        if (round % 4 != 3) continue;
        std::shuffle(order.begin(), order.end(), random);
        for (int32_t k : order) {
            const double v = uniform(random);
            h.host->inputChanges().addChange(ZT_VST3_Processor::kVST3ParamMidiBase + k, 0, v);
            expected.set(k, v);
        }
        ASSERT_EQ(h.host->process(0), kResultOk);
    }
    ASSERT_EQ(h.host->process(512), kResultOk);

    EXPECT_EQ(engine.getEventBuffer().lostCount(), 0)
        << "the rounds overflowed the buffer, and lost nothing";
    EXPECT_EQ(h.log.text().find("BAD!"), std::string::npos) << h.log.text();
    const ZT_VoiceCircuitData& d = *vcc->data();
    int32_t down = 0;
    for (int32_t ch = 0; ch < 16; ++ch) {
        SCOPED_TRACE("channel " + std::to_string(ch + 1));
        EXPECT_EQ(d.sustainOn[ch] != 0, expected.pedal[ch]);
        down += expected.pedal[ch] ? 1 : 0;
        for (int32_t c = 0; c < 4; ++c)
            EXPECT_EQ(d.controllers[ch][c], expected.controllers[ch][c]);
        EXPECT_EQ(d.channelPressure[ch][0], expected.pressure[ch]);
        EXPECT_EQ(d.channelPressure[ch][127], expected.pressure[ch]);
    }
    // The host's last changes leave pedals of both states to check.
    EXPECT_GT(down, 0);
    EXPECT_LT(down, 16);
}

// As a host's validator drives a module: its parameter tests set the MIDI
// controller parameters some 400,000 times from the main thread with no
// block between (a full half, values of 2,080 slots and every channel's
// pedal and all notes off among them), then its audio test plays one note
// on in a block. Before, the note on found the half full and was dropped
// ("BAD! ... type 0"), and the test heard nothing. Now it takes the place
// of a value (held over), and plays.
TEST(Vst3EventFloods, ANoteOnAfterAutomationWithoutRenderingPlays) {
    FloodHost h(512);
    ASSERT_TRUE(h.host && h.processor);
    ZT_AudioMan& engine = *h.processor->audioMan();
    auto* vcc = dynamic_cast<ZT_VoiceCircuit*>(engine.findModule("VCC"));
    ASSERT_NE(vcc, nullptr);
    const int32_t params = ZT_VST3_Processor::kControllerParams;
    std::mt19937 random(400);
    std::uniform_int_distribution<int32_t> parameter(0, params - 1);
    std::uniform_real_distribution<double> uniform(0.0, 1.0);
    for (int32_t i = 0; i < 400000; ++i) {
        h.host->controller()->setParamNormalized(
            ZT_VST3_Processor::kVST3ParamMidiBase + ParamID(parameter(random)), uniform(random));
    }
    // The pedals up, as a validator leaves them before it plays.
    for (int16 channel = 0; channel < 16; ++channel)
        h.host->controller()->setParamNormalized(FloodHost::controllerId(channel, 64), 0.0);
    h.host->inputEvents().addNoteOn(100, 60, 0.8f, 0);
    ASSERT_EQ(h.host->process(512), kResultOk);

    EXPECT_EQ(h.log.text().find("BAD!"), std::string::npos) << h.log.text();
    EXPECT_EQ(engine.getEventBuffer().lostCount(), 0);
    EXPECT_EQ(vcc->data()->held[0][60], 1) << "the note on reached the voice circuit";
    int32_t playing = 0;
    for (int32_t v = 0; v < ZT_VOICES; ++v) {
        const voiceData& vd = *vcc->voice(v);
        playing += vd.playing == voiceData::gateOn && vd.pending.keyA == 60;
    }
    EXPECT_EQ(playing, 1);
    float peak = 0.0f;
    for (int32 c = 0; c < 2; ++c)
        for (int32 i = 0; i < 512; ++i) peak = std::max(peak, std::fabs(h.host->output(0, c)[i]));
    EXPECT_GT(peak, 0.0f) << "the note is heard in its block";
}
