// The product's VST3 processor under more events than its engine queues for
// a block: the event floods of tests/support/EventFloods.h as a host passes
// them (values its main thread set before the block, then the block's
// parameters, then its events), and a host's automation test that sets
// every MIDI controller parameter from its main thread and again in the
// block. Every held note ends; the engine ends at the values set last; no
// parameter change is lost or logged as lost.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Platform/VST3/Host/ZT_Vst3HostInstance.h"
#include "ZT_VST3/ZT_VST3_Processor.h"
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
    EXPECT_GT(engine.getEventBuffer().lostCount(), 0) << "the flood overflowed the buffer";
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
