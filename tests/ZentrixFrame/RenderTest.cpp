// The render path end to end over the test product: blocks of any length
// through the latency buffer and without it, events on their frames, the
// output fade around state changes, the master gain ramp, cleaning, the
// channel layouts and the other renderers, and the render entry's rules.
//
// The engine is the test product (TestEngine: fake modules under the main
// loop circuit, engaged the way engage does it) with a two-channel pass
// module of gain 1 and a probe that notes the engine frame of every event,
// reset at set-up as the front ends do.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "ZentrixFrame/ZT_AudioMan.h"
#include "ZentrixFrame/ZT_Messages.h"
#include "tests/ZentrixFrame/LogCapture.h"
#include "tests/ZentrixFrame/support/TestEngine.h"

using ZT_Test::FakeModule;
using ZT_Test::TestEngine;

namespace {

// Notes, for each event that reaches it, the engine frame it lands on:
// the units rendered before the chunk times 16 plus its offset.
class EventProbe : public ZT_AudioObject {
public:
    struct Hit {
        int64_t frame;
        float field1;
    };
    explicit EventProbe(ZT_AudioMan* audioMan) : ZT_AudioObject(audioMan, "Probe: Probe") {
        m_typeMask |= ZT_TYPE_MidiChain;
    }
    ~EventProbe() override = default;
    int32_t getDataSize() override { return 0; }
    int32_t getStateSize() override { return 0; }
    using ZT_AudioObject::handleEvent;
    void handleEvent(int32_t type, int32_t id, float value, float value2,
                     int32_t frameOffset) override {
        if (type != ZT_MidiEvent_Note) return;
        const ZT_RenderInfo* info = m_audioMan->getRenderInfo();
        hits.push_back({info->unitCounter * ZT_UNIT_FRAMES + frameOffset, value});
    }
    std::vector<Hit> hits;
};

struct Layout {
    int32_t inputBuses = 1, outputBuses = 1, channelsPerBus = 2;
};

struct RenderEngine : TestEngine {
    explicit RenderEngine(bool latencyBuffer = true, Layout layout = {}) {
        pass = add(new FakeModule(&audioMan, "Pass: Pass"));
        pass->setNumChannels(2);
        probe = add(new EventProbe(&audioMan));
        ZT_ProcessDescription* d = audioMan.getProcessDescription();
        d->inputBusses = uint32_t(layout.inputBuses);
        d->outputBusses = uint32_t(layout.outputBuses);
        d->channelsPerBus = uint32_t(layout.channelsPerBus);
        engage(48000.0);
        pass->state()->gain = 1.0f;
        audioMan.setOption(1, latencyBuffer ? 1 : 0);
        audioMan.reset();
    }

    // One block as a front end hands it over.
    void block(int32_t frames, std::vector<const float*> inputs, std::vector<float*> outputs) {
        for (int c = 0; c < ZT_MAX_CHANNELS; ++c) {
            info->inputs[c] =
                c < int(inputs.size()) ? const_cast<float*>(inputs[size_t(c)]) : nullptr;
            info->outputs[c] = c < int(outputs.size()) ? outputs[size_t(c)] : nullptr;
            info->sideChains[c] = nullptr;
        }
        info->frameCount = frames;
        audioMan.render();
    }

    void setOutputLevel(float percent) {
        *static_cast<float*>(mainLoop->getParameterAddress(0)) = percent;
    }

    FakeModule* pass;
    EventProbe* probe;
};

// A stereo signal and what came out of it.
struct Stream {
    std::vector<float> inL, inR, outL, outR;
    explicit Stream(size_t frames) : inL(frames), inR(frames), outL(frames), outR(frames) {
        uint32_t seed = 7;
        for (size_t i = 0; i < frames; ++i) {
            seed = seed * 1664525u + 1013904223u;
            inL[i] = float(int32_t(seed >> 8) % 20000 - 10000) / 20000.0f;
            inR[i] = 0.25f + float(i % 97) / 400.0f;
        }
    }
    // Renders the stream in blocks of `size` frames (the last may be
    // shorter); `each` runs before every block with its start.
    template <class Each>
    void run(RenderEngine& e, int32_t size, Each each) {
        const size_t total = inL.size();
        for (size_t at = 0; at < total; at += size_t(size)) {
            const int32_t n = int32_t(std::min(size_t(size), total - at));
            each(at);
            e.block(n, {&inL[at], &inR[at]}, {&outL[at], &outR[at]});
        }
    }
    void run(RenderEngine& e, int32_t size) {
        run(e, size, [](size_t) {});
    }
};

constexpr int32_t kBlockSizes[] = {1, 8, 16, 100, 256, 4096};

size_t streamLength(int32_t size) {
    return size_t(std::max(3 * size, 2000));
}

// The carry after each block of the given lengths, from a reset: what the
// latency buffer must hold.
int32_t nextCarry(int32_t carry, int32_t frames) {
    if (frames <= carry) return carry - frames;
    const int32_t r = frames - carry;
    return (r + 15) / 16 * 16 - r;
}

TEST(Render, InputAppearsDelayedByExactlyTheLatency) {
    for (int32_t size : kBlockSizes) {
        RenderEngine e(true);
        // Swing 50 % at 1/8 on the song position (no trigger).
        e.info->swingAmount = 50.0f;
        e.info->swingDivision = 3;
        e.info->swingTrigger = 0;
        Stream s(streamLength(size));
        s.run(e, size);
        for (size_t h = 0; h < s.inL.size(); ++h) {
            const float wantL = h < 16 ? 0.0f : s.inL[h - 16];
            const float wantR = h < 16 ? 0.0f : s.inR[h - 16];
            ASSERT_FLOAT_EQ(s.outL[h], wantL) << "block " << size << " frame " << h;
            ASSERT_FLOAT_EQ(s.outR[h], wantR) << "block " << size << " frame " << h;
        }
        // The comparison tells a frame's difference: one frame less delay
        // does not match.
        size_t mismatches = 0;
        for (size_t h = 16; h < s.inL.size(); ++h) mismatches += s.outL[h] != s.inL[h - 15];
        EXPECT_GT(mismatches, s.inL.size() / 2) << size;
        // Rendered = delivered + carried: the transport and the unit counter
        // followed exactly those frames.
        const int64_t rendered =
            int64_t(s.inL.size()) + e.audioMan.getLatencyBuffer().latencyCarry();
        EXPECT_EQ(rendered % 16, 0) << size;
        EXPECT_EQ(e.info->unitCounter, rendered / 16) << size;
        EXPECT_NEAR(e.info->currentQuarter, double(rendered) * 2.0 / 48000.0, 1e-9) << size;
        // The last chunk's swing: one cycle per quarter, phase = the position's
        // fraction, warped to (p / 2 + 1 / 2) p.
        const double p = e.info->currentQuarter - std::floor(e.info->currentQuarter);
        EXPECT_NEAR(e.info->swingPhase, p, 1e-9) << size;
        EXPECT_NEAR(e.info->shapedSwingPhase, (0.5 * p + 0.5) * p, 1e-9) << size;
        EXPECT_EQ(e.info->swingLight, e.info->shapedSwingPhase > 0.5 ? 1.0f : 0.0f) << size;
        for (const auto& call : e.pass->calls) {
            EXPECT_EQ(call.firstUnit, 0);
            EXPECT_GE(call.unitCount, 1);
            EXPECT_LE(call.unitCount, 4);
        }
    }
}

TEST(Render, WholeUnitBlocksRenderDirectlyWithoutLatency) {
    for (int32_t size : {16, 256, 4096}) {
        RenderEngine e(false);
        Stream s(streamLength(size) / size_t(size) * size_t(size));
        s.run(e, size);
        for (size_t h = 0; h < s.inL.size(); ++h) {
            ASSERT_FLOAT_EQ(s.outL[h], s.inL[h]) << "block " << size << " frame " << h;
            ASSERT_FLOAT_EQ(s.outR[h], s.inR[h]) << "block " << size << " frame " << h;
        }
        EXPECT_EQ(e.info->unitCounter, int64_t(s.inL.size()) / 16);
    }
}

// An editor skips the polling of what only the engine changes while the
// engine's change count stands still: every block moves it, after what the
// block wrote.
TEST(Render, EveryBlockMovesTheEditorsChangeCount) {
    RenderEngine e(false);
    Stream s(64);
    const uint64_t before = e.audioMan.getEditorChangeCount();
    e.block(64, {s.inL.data(), s.inR.data()}, {s.outL.data(), s.outR.data()});
    const uint64_t after = e.audioMan.getEditorChangeCount();
    EXPECT_GT(after, before);
    EXPECT_EQ(e.audioMan.getEditorChangeCount(), after) << "nothing rendered, nothing moved";
}

TEST(Render, CarryOfHundredFrameBlocks) {
    RenderEngine e(true);
    Stream s(400);
    std::vector<int32_t> carries;
    s.run(e, 100, [&](size_t at) {
        if (at > 0) carries.push_back(e.audioMan.getLatencyBuffer().latencyCarry());
    });
    carries.push_back(e.audioMan.getLatencyBuffer().latencyCarry());
    EXPECT_EQ(carries, (std::vector<int32_t>{12, 8, 4, 0}));
    // The first block: 64 + 48 frames; the second: 64 + 32.
    ASSERT_GE(e.pass->calls.size(), 4u);
    EXPECT_EQ(e.pass->calls[0].unitCount, 4);
    EXPECT_EQ(e.pass->calls[1].unitCount, 3);
    EXPECT_EQ(e.pass->calls[2].unitCount, 4);
    EXPECT_EQ(e.pass->calls[3].unitCount, 2);

    // A block of 8 frames with a carry of 12 is served from it.
    RenderEngine f(true);
    Stream t(108);
    f.block(100, {&t.inL[0], &t.inR[0]}, {&t.outL[0], &t.outR[0]});
    const size_t calls = f.pass->calls.size();
    f.block(8, {&t.inL[100], &t.inR[100]}, {&t.outL[100], &t.outR[100]});
    EXPECT_EQ(f.pass->calls.size(), calls) << "nothing rendered";
    EXPECT_EQ(f.audioMan.getLatencyBuffer().latencyCarry(), 4);
    EXPECT_EQ(f.audioMan.getLatencyBuffer().inputFifoFill(), 12);
    for (int h = 100; h < 108; ++h) EXPECT_FLOAT_EQ(t.outL[size_t(h)], t.inL[size_t(h - 16)]);
}

TEST(Render, EventsAreCarriedUntilTheirBlock) {
    // 256-frame blocks: an event at 1000 waits as 744, 488 and 232 and lands
    // at frame 232 of the fourth block, with and without the buffer.
    for (bool buffered : {false, true}) {
        RenderEngine e(buffered);
        Stream s(1024);
        int blockIndex = 0;
        std::vector<uint32_t> waiting;
        s.run(e, 256, [&](size_t) {
            if (blockIndex++ == 0) {
                e.audioMan.addMidiEvent(ZT_MidiEvent_Note, 0, 1000, 60, 100);
            } else {
                waiting.push_back(e.audioMan.getEventBuffer().readEvent(0).timestamp);
            }
        });
        EXPECT_EQ(waiting, (std::vector<uint32_t>{1000, 744, 488})) << buffered;
        ASSERT_EQ(e.probe->hits.size(), 1u) << buffered;
        EXPECT_EQ(e.probe->hits[0].frame, 1000) << buffered;
        EXPECT_EQ(e.audioMan.getEventBuffer().readEvent(0).timestamp, 232u);
    }
}

TEST(Render, EventsLandOnTheirFramesInEveryBlockSize) {
    // An event at host frame t of a block lands on engine frame (block
    // start + t) + the carry at the block's start: it shares the output's
    // timeline, whatever the block length.
    for (int32_t size : kBlockSizes) {
        RenderEngine e(true);
        Stream s(streamLength(size));
        int32_t carry = 0;
        std::vector<int64_t> expected;
        int k = 0;
        s.run(e, size, [&](size_t at) {
            const int32_t n = int32_t(std::min(size_t(size), s.inL.size() - at));
            for (int32_t t : {0, n / 3, n - 1}) {
                e.audioMan.addMidiEvent(ZT_MidiEvent_Note, 0, t, float(k++ % 128), 100);
                expected.push_back(int64_t(at) + t + carry);
            }
            carry = nextCarry(carry, n);
        });
        // The last blocks' late events may still wait for blocks of their own.
        const size_t waiting = size_t(e.audioMan.getEventBuffer().pendingCount());
        ASSERT_EQ(e.probe->hits.size() + waiting, expected.size()) << size;
        std::vector<int64_t> frames;
        for (const auto& hit : e.probe->hits) frames.push_back(hit.frame);
        std::sort(frames.begin(), frames.end());
        std::sort(expected.begin(), expected.end());
        expected.resize(frames.size());
        EXPECT_EQ(frames, expected) << size;
    }
}

TEST(Render, MonoOutputReceivesLeftPlusRightAtHalfGain) {
    RenderEngine e(true);
    Stream s(640);
    for (size_t at = 0; at < 640; at += 64) {
        e.block(64, {&s.inL[at], &s.inR[at]}, {&s.outL[at], &s.outL[at]});
    }
    // From the second block the gain has reached 0.5.
    for (size_t h = 64; h < 640; ++h) {
        ASSERT_FLOAT_EQ(s.outL[h], (s.inL[h - 16] + s.inR[h - 16]) * 0.5f) << h;
    }
}

TEST(Render, NonFiniteAndDenormalOutputBecomesZero) {
    for (float gain : {std::numeric_limits<float>::infinity(), std::nanf(""), 1e-40f}) {
        RenderEngine e(false);
        e.pass->state()->gain = gain;
        Stream s(256);
        s.run(e, 64);
        for (size_t h = 0; h < 256; ++h) {
            ASSERT_EQ(s.outL[h], 0.0f) << gain << " " << h;
            ASSERT_FALSE(std::signbit(s.outL[h])) << gain << " " << h;
        }
    }
}

TEST(Render, MasterGainRampsToItsTargetWithoutOvershoot) {
    // Blocks of 1 render 16 frames at a time: a per-frame step of the whole
    // difference must stop at the target instead of running past it.
    for (int32_t size : {1, 100, 256}) {
        RenderEngine e(true);
        Stream s(3000);
        std::fill(s.inL.begin(), s.inL.end(), 0.5f);
        s.run(e, size, [&](size_t at) {
            if (at >= 1000) e.setOutputLevel(50.0f);
        });
        float previous = 1.0f;
        for (size_t h = 16; h < s.outL.size(); ++h) {
            const float gain = s.outL[h] / 0.5f;
            ASSERT_LE(gain, previous + 1e-6f) << size << " " << h;
            ASSERT_GE(gain, 0.5f - 1e-6f) << size << " " << h;
            previous = gain;
        }
        EXPECT_FLOAT_EQ(s.outL.back(), 0.25f) << size;
        EXPECT_FLOAT_EQ(e.audioMan.getMasterGain(), 0.5f) << size;
    }
}

TEST(Render, StateChangeMutesForThreeBlocksThenRamps) {
    for (bool buffered : {false, true}) {
        RenderEngine e(buffered);
        Stream s(256 * 20);
        std::fill(s.inL.begin(), s.inL.end(), 0.5f);
        auto blockAt = [&](int k) {
            const size_t at = size_t(k) * 256;
            e.block(256, {&s.inL[at], &s.inR[at]}, {&s.outL[at], &s.outR[at]});
        };
        blockAt(0);
        blockAt(1);
        const float last = s.outL[511];
        ASSERT_FLOAT_EQ(last, 0.5f);
        const int preparesBefore = e.pass->prepares;
        e.audioMan.beginStateChange();
        e.audioMan.endStateChange();
        const size_t callsBefore = e.pass->calls.size();
        for (int k = 2; k < 5; ++k) blockAt(k);
        EXPECT_EQ(e.pass->prepares, preparesBefore + 1) << "the engine is reset once";
        for (size_t c = callsBefore; c < e.pass->calls.size(); ++c) {
            EXPECT_EQ(e.pass->calls[c].unitCount, 1) << "muted chunks render one unit";
        }
        // Silent but for the last sample decaying by 1 % per frame.
        float tail = last;
        for (size_t h = 512; h < 512 + 3 * 256; ++h) {
            tail *= 0.99f;
            ASSERT_NEAR(s.outL[h], tail, 1e-6f) << buffered << " " << h;
        }
        EXPECT_EQ(e.audioMan.getOutputFadeStage(), 4);
        // Then the gain rises by at most 0.0005 per frame until it is whole.
        for (int k = 5; k < 20; ++k) blockAt(k);
        for (size_t h = 1280; h < 1280 + 2000; ++h) {
            tail *= 0.99f;
            const float gain = (s.outL[h] - tail) / 0.5f;
            ASSERT_LE(gain, 0.0005f * float(h - 1279) + 1e-4f) << buffered << " " << h;
        }
        EXPECT_EQ(e.audioMan.getOutputFadeGain(), 1.0f);
        EXPECT_FLOAT_EQ(s.outL.back(), 0.5f);
    }
}

TEST(Render, MonoFadeIsAppliedOnce) {
    RenderEngine e(false);
    Stream s(256 * 5);
    std::fill(s.inL.begin(), s.inL.end(), 0.5f);
    std::fill(s.inR.begin(), s.inR.end(), 0.5f);
    for (int k = 0; k < 5; ++k) {
        const size_t at = size_t(k) * 256;
        if (k == 1) {
            e.audioMan.beginStateChange();
            e.audioMan.endStateChange();
        }
        e.block(256, {&s.inL[at], &s.inR[at]}, {&s.outL[at], &s.outL[at]});
    }
    // One output buffer, faded once: in the first ramping block the gain
    // has risen to 0.128 after 256 frames (applied twice it would be 0.016).
    EXPECT_NEAR(s.outL[256], s.outL[255] * 0.99f, 1e-6f);
    EXPECT_NEAR(s.outL[4 * 256 + 255], 0.5f * 0.128f, 1e-3f);
}

TEST(Render, EmptyBlocksRenderNothing) {
    RenderEngine e(true);
    Stream s(64);
    s.run(e, 64);
    const ZT_Meters before = e.audioMan.getLevelMeters();
    e.audioMan.addMidiEvent(ZT_MidiEvent_Note, 0, 5, 60, 100);
    std::vector<float> out(4, 7.0f);
    for (int32_t frames : {0, -5}) e.block(frames, {s.inL.data()}, {out.data(), out.data() + 2});
    EXPECT_EQ(out, std::vector<float>(4, 7.0f));
    EXPECT_EQ(e.audioMan.getLevelMeters().outputRmsLevel, before.outputRmsLevel);
    EXPECT_TRUE(std::isfinite(e.audioMan.getLevelMeters().outputRmsLevel));
    EXPECT_EQ(e.audioMan.getEventBuffer().pendingCount(), 1) << "the event waits";
}

TEST(Render, NothingRendersBeforeEngage) {
    ZT_Test::TestAudioMan audioMan;
    audioMan.render();  // no record yet: a host that renders too early gets nothing
    EXPECT_EQ(audioMan.getRenderInfo(), nullptr);
}

TEST(Render, BypassedBlocksLeaveTheHostBuffersAndLoseTheirEvents) {
    RenderEngine e(true);
    std::vector<float> in(64, 0.5f), out(128, 7.0f);
    e.audioMan.addMidiEvent(ZT_MidiEvent_Note, 0, 5, 60, 100);
    e.audioMan.setRenderBypassed(true);
    e.block(64, {in.data()}, {out.data(), out.data() + 64});
    EXPECT_EQ(out, std::vector<float>(128, 7.0f));
    e.audioMan.setRenderBypassed(false);
    e.block(64, {in.data()}, {out.data(), out.data() + 64});
    EXPECT_TRUE(e.probe->hits.empty());
}

TEST(Render, ResetWorksOnceBetweenBlocks) {
    ZT_Test::LogCapture log;
    RenderEngine e(true);
    Stream s(128);
    s.run(e, 64);
    const int prepares = e.pass->prepares;
    e.audioMan.reset();
    e.audioMan.reset();
    EXPECT_EQ(e.pass->prepares, prepares + 1);
    const std::string text = log.text();
    size_t lines = 0;
    for (size_t at = text.find("ZT_AudioMan::reset()\n"); at != std::string::npos;
         at = text.find("ZT_AudioMan::reset()\n", at + 1)) {
        ++lines;
    }
    EXPECT_EQ(lines, 3u) << "set-up, then both calls log";
    s.run(e, 64);
    e.audioMan.reset();
    EXPECT_EQ(e.pass->prepares, prepares + 2) << "a render clears the count";
}

TEST(Render, RenderModeChangesAreBroadcastOnce) {
    RenderEngine e(true);
    auto count = [&] { return std::count(e.pass->messages.begin(), e.pass->messages.end(), 110); };
    e.audioMan.setRenderMode(1);
    e.audioMan.setRenderMode(1);
    EXPECT_EQ(count(), 1);
    EXPECT_EQ(e.audioMan.getRenderMode(), 1);
    e.audioMan.setRenderMode(-1);
    EXPECT_EQ(count(), 2);
}

TEST(Render, FirstOfflineRenderRunsTheHousekeepingFirst) {
    for (int32_t mode : {0, 1}) {
        RenderEngine e(true);
        e.audioMan.setLatency(5);  // a report is due
        e.audioMan.setRenderMode(mode);
        e.audioMan.hostCallbacks.clear();
        Stream s(64);
        s.run(e, 64);
        const auto& calls = e.audioMan.hostCallbacks;
        const bool reported =
            std::find(calls.begin(), calls.end(), std::make_pair(3, 21)) != calls.end();
        EXPECT_EQ(reported, mode == 1) << mode;
    }
}

TEST(Render, BlocksOfOddLengthSwitchTheLatencyBufferOn) {
    ZT_Test::LogCapture log;
    RenderEngine e(false);
    Stream s(100 + 96 * 3);
    s.run(e, 100);  // after the first block the rest are whole units
    EXPECT_NE(log.text().find("resetting base latency pref because num samples = 100\n"),
              std::string::npos);
    for (size_t h = 16; h < s.inL.size(); ++h) ASSERT_FLOAT_EQ(s.outL[h], s.inL[h - 16]) << h;
    // The render itself tells no one; the next timer tick does.
    EXPECT_EQ(e.interCom->getParameterData(1), nullptr);
    e.runLoop.advance(0.05);
    const char* message = static_cast<const char*>(e.interCom->getParameterData(1));
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(std::string(message), "\\@ViewMan\\#COM_LATENCY_EMERGENCY\\+reset");
    EXPECT_NE(log.text().find("didn't find matching preference for \"BaseLatencyBuffer16\""),
              std::string::npos);
    EXPECT_EQ(e.audioMan.getProcessDescription()->latencySamples, 16u);
    e.runLoop.advance(0.05);
    EXPECT_EQ(e.interCom->getParameterData(1), nullptr) << "told once";
}

TEST(Render, MetersFollowTheBlocks) {
    RenderEngine e(true);
    std::vector<float> silence(256, 0.0f), out(512);
    e.block(256, {silence.data(), silence.data()}, {out.data(), out.data() + 256});
    const ZT_Meters& m = e.audioMan.getLevelMeters();
    EXPECT_EQ(m.inputRmsLevel, -120.0f);
    EXPECT_EQ(m.outputPeakLevel, -120.0f);
    std::vector<float> loud(256, 1.0f);
    e.block(256, {loud.data(), loud.data()}, {out.data(), out.data() + 256});
    EXPECT_GT(m.inputPeakLevel, -10.0f);
    EXPECT_GT(m.outputPeakLevel, -10.0f);
    // The core module's meter values follow.
    EXPECT_EQ(e.audioMan.getEngineMeters().outputPeakLevel, m.outputPeakLevel);
    EXPECT_EQ(e.audioMan.getEngineMeters().inputRMSLevel, m.inputRmsLevel);
    EXPECT_EQ(e.audioMan.getEngineMeters().outputPeaks[0], m.outputPeak[0]);

    // A definition without inputs shows -100 on its input meters.
    RenderEngine instrument(true, Layout{0, 1, 2});
    instrument.block(256, {}, {out.data(), out.data() + 256});
    EXPECT_EQ(instrument.audioMan.getEngineMeters().inputRMSLevel, -100.0f);
    EXPECT_EQ(instrument.audioMan.getEngineMeters().inputPeakLevel, -100.0f);
}

// ---------------------------------------------------------------- channel layouts

TEST(ChannelMaps, Layouts) {
    struct Case {
        const char* why;
        int32_t layout, surround, outputs;
        std::vector<int32_t> outputMap, silent, fold;
        int32_t meterCode, effective;
    };
    const Case cases[] = {
        {"multichannel keeps every channel",
         1,
         0,
         4,
         {0, 1, 2, 3},
         {0, 0, 0, 0},
         {0, 0, 0, 0},
         8,
         1},
        {"stereo 3+4", 3, 0, 4, {-1, -1, 0, 1}, {1, 1, 0, 0}, {0, 0, 0, 0}, 4, 3},
        {"stereo 1+2", 2, 0, 4, {0, 1, -1, -1}, {0, 0, 1, 1}, {0, 0, 0, 0}, 3, 2},
        {"two outputs make any layout stereo", 5, 0, 2, {0, 1}, {0, 0}, {0, 0}, 3, 2},
        {"one output is mono", 1, 0, 1, {0}, {0}, {1}, 1, 6},
        {"mono on two outputs", 6, 0, 2, {0, 0}, {0, 0}, {1, 1}, 9, 6},
        {"mono-surround on four", 8, 0, 4, {0, 0, 0, 0}, {0, 0, 0, 0}, {1, 1, 1, 1}, 2, 8},
        {"stereo-surround on four", 7, 0, 4, {0, 1, 0, 1}, {0, 0, 0, 0}, {0, 0, 0, 0}, 7, 7},
        {"surround", 0, 1, 4, {0, 1, 2, 3}, {0, 0, 0, 0}, {0, 0, 0, 0}, 0, 0},
    };
    for (const Case& c : cases) {
        bool in[16] = {}, out[16] = {};
        for (int i = 0; i < c.outputs; ++i) in[i] = out[i] = true;
        ZT_ChannelMaps m;
        m.build(c.layout, c.surround, in, out);
        EXPECT_EQ(m.layout, c.effective) << c.why;
        EXPECT_EQ(m.meterCode, c.meterCode) << c.why;
        for (int i = 0; i < c.outputs; ++i) {
            EXPECT_EQ(m.outputMap[i], c.outputMap[size_t(i)]) << c.why << " output " << i;
            EXPECT_EQ(m.outputSilent[i], c.silent[size_t(i)]) << c.why << " output " << i;
            EXPECT_EQ(m.outputFold[i], c.fold[size_t(i)]) << c.why << " output " << i;
        }
    }
    bool in[16] = {}, out[16] = {};
    for (int i = 0; i < 8; ++i) in[i] = out[i] = true;
    ZT_ChannelMaps m;
    m.build(0, 1, in, out);
    EXPECT_EQ(std::vector<float>(m.speakers, m.speakers + 6),
              (std::vector<float>{-1, 1, 0, -2, 2, -3}));
    m.build(4, 0, in, out);
    EXPECT_EQ(m.inputMap[0], 4);
    EXPECT_EQ(m.inputMap[1], 5);
    EXPECT_EQ(m.speakers[0], -1.0f);
    EXPECT_EQ(m.speakers[1], 1.0f);
    m.build(1, 0, in, out);
    EXPECT_EQ(m.speakers[5], 5.0f);
}

TEST(Render, ChannelLayoutsRouteTheEngineToTheirPair) {
    // Four inputs and outputs: the mapped renderers. Stereo 3+4 takes host
    // inputs 3/4 and answers on outputs 3/4; the others stay silent.
    for (bool buffered : {false, true}) {
        RenderEngine e(buffered, Layout{1, 1, 4});
        e.info->channelLayout = 3;
        Stream a(512), b(512);
        std::vector<float> out0(512, 9.0f), out1(512, 9.0f);
        for (size_t at = 0; at < 512; at += 64) {
            e.block(64, {&a.inL[at], &a.inR[at], &b.inL[at], &b.inR[at]},
                    {&out0[at], &out1[at], &b.outL[at], &b.outR[at]});
        }
        const size_t delay = buffered ? 16 : 0;
        for (size_t h = delay; h < 512; ++h) {
            ASSERT_FLOAT_EQ(b.outL[h], b.inL[h - delay]) << buffered << " " << h;
            ASSERT_FLOAT_EQ(b.outR[h], b.inR[h - delay]) << buffered << " " << h;
            ASSERT_EQ(out0[h], 0.0f);
            ASSERT_EQ(out1[h], 0.0f);
        }
        EXPECT_EQ(e.audioMan.getEngineMeters().channelMeterCode, 4.0f);
        EXPECT_EQ(e.info->speakerTable[0], -1.0f);
    }
}

TEST(Render, SeveralOutputBusesRenderThroughTheirOwnBuffer) {
    RenderEngine e(true, Layout{1, 2, 2});
    Stream s(512);
    s.run(e, 100);
    for (size_t h = 16; h < 512; ++h) {
        ASSERT_FLOAT_EQ(s.outL[h], s.inL[h - 16]) << h;
        ASSERT_FLOAT_EQ(s.outR[h], s.inR[h - 16]) << h;
    }
    // Its blocks, too, let the next reset work.
    const int prepares = e.pass->prepares;
    e.audioMan.reset();
    s.run(e, 100);
    e.audioMan.reset();
    EXPECT_EQ(e.pass->prepares, prepares + 2);
    // The engine's own advance moved the song and the unit counter on.
    EXPECT_GE(e.info->unitCounter * 16, 512);
    EXPECT_NEAR(e.info->currentQuarter, double(e.info->unitCounter * 16) * 2.0 / 48000.0, 1e-9);
}

}  // namespace
