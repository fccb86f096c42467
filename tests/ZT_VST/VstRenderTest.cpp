// The VST 2.4 effect on the audio thread, over the test product: the
// channel pointers of every host layout, the render mode from the host's
// process level, the host's transport in the render record, MIDI events
// turned into engine events, and notes reaching the engine at their frame
// offsets.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ZT_VST/common/ZT_VST_Channels.h"
#include "ZentrixFrame/ZT_MidiEvent.h"
#include "ZentrixFrame/ZT_RenderInfo.h"
#include "tests/ZT_VST/support/VstTestProduct.h"
#include "tests/ZentrixFrame/LogCapture.h"

using namespace ZT_VST2;
using ZT_Test::VstTestProduct;

namespace {

// Plays blocks through the in-tree host and compares what arrived at the engine with what the host
// supplied. In the fixture's tests the host hands over events and renders a block; the test then
// reads the engine's render record, its lists of received events and the output buffers, while the
// host's own record counts the questions the effect asked. Events passed with sendMidi are checked
// without rendering a block. The channel mapping is tested apart from all this, by calling its
// function directly on a table of layouts.
constexpr int32 kBlock = 256;

class VstRender : public ZT_Test::VstTestProductTest {
protected:
    void SetUp() override { begin(); }

    // A fresh effect, resumed.
    void begin(HostSettings settings = {}) {
        // Also called in mid-test to replace the effect, after which references taken from the old
        // engine's record must not be used.
        start(std::move(settings));
        host->resume();
    }

    // Plays one block after handing over its events. The buffers are prefilled with 7, so a sample
    // the effect did not write stands out. They hold at least one sample, so a block of 0 frames
    // still passes real pointers.
    void render(const std::vector<HostMidiEvent>& events = {}, int32 frames = kBlock) {
        left.assign(std::size_t(std::max(frames, 1)), 7.0f);
        right.assign(std::size_t(std::max(frames, 1)), 7.0f);
        float* outputs[2] = {left.data(), right.data()};
        host->processBlock(events, nullptr, outputs, frames);
    }

    // Refers to the engine's live record, which the next block changes; copy a value first to
    // compare it across blocks.
    const ZT_RenderInfo& record() const { return *engine->getRenderInfo(); }

    std::vector<float> left, right;
};

}  // namespace

// Host buffers 0..7 of each side; -1 stands for null.
TEST(VstChannels, EveryHostLayoutMapsToTheRecord) {
    // The expected arrays hold indices into the host's buffers, so 0, 0 means that both sides
    // share host buffer 0.
    struct Case {
        const char* what;
        ZT_VST_ChannelLayout layout;
        int32_t hostInputs, hostOutputs;
        int inputs[6], sideChains[6], outputs[4];
    };
    // Two stereo buses are {false, 2, 2, 2} without a negotiated arrangement but {true, 2, 4, 2}
    // with one. The negotiated {true, 2, 2, 2} is two mono buses, each doubled onto both sides: 0,
    // 0 and 1, 1. In the last case the arrangement asks for 4 channels while the host has 2, and
    // the surplus slots must be null.
    const Case kCases[] = {
        {"instrument",
         {false, 0, 0, 2},
         0,
         2,
         {-1, -1, -1, -1, -1, -1},
         {-1, -1, -1, -1, -1, -1},
         {0, 1, -1, -1}},
        {"one stereo bus",
         {false, 1, 2, 2},
         2,
         2,
         {0, 1, -1, -1, -1, -1},
         {-1, -1, -1, -1, -1, -1},
         {0, 1, -1, -1}},
        {"a second bus is the side chain",
         {false, 2, 2, 2},
         4,
         2,
         {0, 1, -1, -1, -1, -1},
         {2, 3, -1, -1, -1, -1},
         {0, 1, -1, -1}},
        {"a mono host output is both sides",
         {false, 0, 0, 2},
         0,
         1,
         {-1, -1, -1, -1, -1, -1},
         {-1, -1, -1, -1, -1, -1},
         {0, 0, -1, -1}},
        {"negotiated: two stereo buses",
         {true, 2, 4, 2},
         4,
         2,
         {0, 1, -1, -1, -1, -1},
         {2, 3, -1, -1, -1, -1},
         {0, 1, -1, -1}},
        {"negotiated: three stereo buses",
         {true, 3, 6, 2},
         6,
         2,
         {0, 1, -1, -1, -1, -1},
         {2, 3, 4, 5, -1, -1},
         {0, 1, -1, -1}},
        {"negotiated: two mono buses",
         {true, 2, 2, 2},
         2,
         2,
         {0, 0, -1, -1, -1, -1},
         {1, 1, -1, -1, -1, -1},
         {0, 1, -1, -1}},
        {"negotiated: mono output",
         {true, 0, 0, 1},
         0,
         2,
         {-1, -1, -1, -1, -1, -1},
         {-1, -1, -1, -1, -1, -1},
         {0, 0, -1, -1}},
        {"an arrangement wider than the host's arrays",
         {true, 1, 4, 4},
         2,
         2,
         {0, 1, -1, -1, -1, -1},
         {-1, -1, -1, -1, -1, -1},
         {0, 1, -1, -1}},
    };
    // Only the addresses matter, to tell the buffers apart. All eight exist on each side whatever
    // count a case announces, so a mapping that went past the count would show up as a pointer
    // that is not null.
    float buffers[2][8][4] = {};
    float* in[8];
    float* out[8];
    for (int k = 0; k < 8; ++k) {
        in[k] = buffers[0][k];
        out[k] = buffers[1][k];
    }
    auto expected = [](float* const* host, int index) { return index < 0 ? nullptr : host[index]; };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        ZT_RenderInfo r{};
        // Starts the inputs at an address that is not a host buffer, so an unused slot reads null
        // only if the mapping cleared it.
        std::fill(std::begin(r.inputs), std::end(r.inputs), reinterpret_cast<float*>(&r));
        ZT_VST_mapChannels(r, c.layout, in, c.hostInputs, out, c.hostOutputs);
        for (int k = 0; k < 6; ++k) {
            EXPECT_EQ(r.inputs[k], expected(in, c.inputs[k])) << "input " << k;
            EXPECT_EQ(r.sideChains[k], expected(in, c.sideChains[k])) << "side chain " << k;
        }
        for (int k = 0; k < 4; ++k) EXPECT_EQ(r.outputs[k], expected(out, c.outputs[k])) << k;
        for (int k = 6; k < ZT_MAX_CHANNELS; ++k) EXPECT_EQ(r.inputs[k], nullptr) << k;
    }
}

TEST_F(VstRender, ABlockOfNoFramesAsksAndRendersNothing) {
    render();
    // Drops the requests of the first block, so that the zeros below belong to the empty block.
    host->clearRecord();
    const int64_t units = record().unitCounter;
    render({}, 0);
    EXPECT_EQ(host->record().timeInfoRequests, 0);
    EXPECT_EQ(host->record().processLevelRequests, 0);
    EXPECT_EQ(record().unitCounter, units);
}

TEST_F(VstRender, TheRenderModeFollowsTheProcessLevel) {
    host->settings().processLevel = kVstProcessLevelOffline;
    render();
    EXPECT_EQ(engine->getRenderMode(), 1);
    EXPECT_EQ(host->record().processLevelRequests, 1);
    render();  // offline: asked again every block
    EXPECT_EQ(host->record().processLevelRequests, 2);
    host->settings().processLevel = kVstProcessLevelRealtime;
    render();
    EXPECT_EQ(engine->getRenderMode(), 0);
    render();  // real time: not asked again
    EXPECT_EQ(host->record().processLevelRequests, 3);
    // Starting the process makes the effect ask again although its last answer was real time. An
    // unknown level gives mode -1, distinct from 0 for real time and 1 for offline.
    host->startProcess();
    host->settings().processLevel = kVstProcessLevelUnknown;
    render();
    EXPECT_EQ(host->record().processLevelRequests, 4);
    EXPECT_EQ(engine->getRenderMode(), -1);
}

// The host's transport in the record after a block; the loop range only
// when the host flags its cycle positions valid.
TEST_F(VstRender, TheHostTransportReachesTheRecord) {
    // The first fields go into the host's time info; the rest are what the record must hold after
    // one block.
    struct Case {
        const char* what;
        bool provided;
        int32 flags;
        double tempo;
        int32 numerator, denominator;
        double position, barStart, cycleStart, cycleEnd;
        // expected
        double tempoOut;
        float quartersPerBar;
        int32 cycleOn;
        double loopStart, loopEnd;
        uint8_t playing;
    };
    constexpr int32 kCycle = kVstTransportCycleActive | kVstCyclePosValid;
    // Quarters per bar are numerator * 4 / denominator, so 6/8 gives 3. A tempo of 0 falls back to
    // 120 and a denominator of 0 to 4 quarters. Without time info both defaults apply, although
    // the host's fields say 90 and 3/4. A valid loop range is passed on even while the loop is
    // inactive; cycleOn alone then stays 0.
    const Case kCases[] = {
        {"no time info", false, 0, 90, 3, 4, 5, 4, 1, 2, 120, 4, 0, 0, 0, 0},
        {"6/8", true, 0, 90, 6, 8, 0, 0, 0, 0, 90, 3, 0, 0, 0, 0},
        {"tempo 0", true, 0, 0, 4, 4, 0, 0, 0, 0, 120, 4, 0, 0, 0, 0},
        {"a denominator of 0", true, 0, 100, 4, 0, 0, 0, 0, 0, 100, 4, 0, 0, 0, 0},
        {"a valid loop", true, kCycle, 120, 4, 4, 0, 0, 8, 16, 120, 4, 1, 8, 16, 0},
        {"an inactive valid loop", true, kVstCyclePosValid, 120, 4, 4, 0, 0, 8, 16, 120, 4, 0, 8,
         16, 0},
        {"loop positions not flagged valid", true, kVstTransportCycleActive, 120, 4, 4, 0, 0, 8, 16,
         120, 4, 0, 0, 0, 0},
        {"playing", true, kVstTransportPlaying, 120, 4, 4, 10.5, 8, 0, 0, 120, 4, 0, 0, 0, 1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        // A fresh effect for each case, so no tempo, loop or play state is left over from the one
        // before.
        begin();
        host->settings().provideTimeInfo = c.provided;
        VstTimeInfo& t = host->timeInfo();
        t.flags = kVstTempoValid | kVstTimeSigValid | kVstPpqPosValid | kVstBarsValid | c.flags;
        t.tempo = c.tempo;
        t.timeSigNumerator = c.numerator;
        t.timeSigDenominator = c.denominator;
        t.ppqPos = c.position;
        t.barStartPos = c.barStart;
        t.cycleStartPos = c.cycleStart;
        t.cycleEndPos = c.cycleEnd;
        render();
        // Checked for the first case too: the effect asks even when the host has nothing to give.
        EXPECT_EQ(host->record().lastTimeInfoFilter, 0xBE06);
        const ZT_RenderInfo& r = record();
        EXPECT_EQ(r.tempo, c.tempoOut);
        EXPECT_EQ(r.quartersPerBar, c.quartersPerBar);
        EXPECT_EQ(r.cycleOn, c.cycleOn);
        EXPECT_EQ(r.cycleStart, c.loopStart);
        EXPECT_EQ(r.cycleEnd, c.loopEnd);
        EXPECT_EQ(r.hostPlaying, c.playing);
        EXPECT_EQ(r.lastQuarter, c.provided ? c.position : 0.0);
        EXPECT_EQ(r.barStart, c.provided ? c.barStart : 0.0);
        // Holds for the playing case as well, since playing from the first block is not reported
        // as a change.
        EXPECT_FALSE(engine->playStateChanged());
    }
    // Carries on with the last case's effect, still playing. Adding the host's changed flag is
    // enough to report a change.
    host->timeInfo().flags |= kVstTransportChanged;
    render();
    EXPECT_TRUE(engine->playStateChanged());
}

TEST_F(VstRender, MidiMessagesBecomeEngineEvents) {
    using E = VstTestProduct::Event;
    // A bend has 14 bits, the low seven first: 0x7F, 0x7F is 16383, less the centre 8192 is 8191.
    // By the same sum 0x00, 0x40 is the centre, 0, and 0x00, 0x00 is -1.
    const float bendTop = 8191.0f / 8192.0f;
    host->sendMidi({
        {10, 0x90, 60, 100},  // note on, channel 1
        {20, 0x93, 64, 0},    // note on with velocity 0 is a note off
        {30, 0x8F, 60, 64},   // note off, channel 16: velocity dropped
        {40, 0xA1, 60, 127},  // polyphonic pressure
        {50, 0xD2, 127},      // channel pressure
        {60, 0xE0, 0x00, 0x40},
        {61, 0xE0, 0x7F, 0x7F},
        {62, 0xE0, 0x00, 0x00},
        {70, 0x90, 0xBC, 0xE4},  // data bytes taken as 7 bits
        {80, 0xB5, 7, 100},      // controller: to the engine's controller handling
        {90, 0xF8, 0, 0},        // clock: ignored
        {91, 0x45, 0, 0},        // not a status: ignored
    });
    // Channels count from 0, so 0x8F arrives on 15. Pressure 127 becomes 1, and channel pressure
    // has -1 for its key. The data bytes 0xBC and 0xE4 lose their top bit and become 60 and 100.
    // Comparing the whole list also shows that the clock and the non-status byte added nothing and
    // that the controller took its own way.
    const std::vector<E> expected = {
        {ZT_MidiEvent_Note, 0, 10, 60, 100},         {ZT_MidiEvent_Note, 3, 20, 64, 0},
        {ZT_MidiEvent_Note, 15, 30, 60, 0},          {ZT_MidiEvent_Pressure, 1, 40, 60, 1},
        {ZT_MidiEvent_Pressure, 2, 50, -1, 1},       {ZT_MidiEvent_PitchBend, 0, 60, 0, 0},
        {ZT_MidiEvent_PitchBend, 0, 61, 0, bendTop}, {ZT_MidiEvent_PitchBend, 0, 62, 0, -1},
        {ZT_MidiEvent_Note, 0, 70, 60, 100},
    };
    EXPECT_EQ(engine->events, expected);
    const std::vector<VstTestProduct::Controller> controllers = {{5, 7, 100, 80}};
    EXPECT_EQ(engine->controllers, controllers);
}

TEST_F(VstRender, AProgramChangeNamesTheProgramWhenTheEngineChoseOne) {
    // Taken as a baseline, because starting the effect may already have updated the display.
    const int displays = host->record().updateDisplay;
    host->sendMidi({{0, 0xC0, 5}});
    EXPECT_EQ(host->programName(), "initialize");  // no program chosen
    engine->midiProgramName = "Organ";
    host->sendMidi({{0, 0xC0, 6}});
    EXPECT_EQ(host->programName(), "Organ");
    // The engine receives both program changes, but the display is updated once, for the change
    // that brought a name.
    EXPECT_EQ(engine->programs, (std::vector<int32_t>{5, 6}));
    EXPECT_EQ(host->record().updateDisplay, displays + 1);
}

// Notes at frames 0, 100 and 255 of one block and 10 of the next reach
// the engine that many frames apart; the probe's tone reaches the host.
TEST_F(VstRender, NotesReachTheEngineAtTheirOffsets) {
    render();
    render({{0, 0x90, 60, 100}, {100, 0x90, 64, 90}, {255, 0x80, 60, 0}});
    render({{10, 0x90, 67, 80}});
    const auto& hits = engine->probeHits();
    ASSERT_EQ(hits.size(), 4u);
    // The other hits are measured from the first, so the test does not depend on the absolute
    // frame at which the engine places it.
    const int64_t first = hits[0].first;
    EXPECT_GE(first, kBlock);
    EXPECT_EQ(hits[1].first - first, 100);
    EXPECT_EQ(hits[2].first - first, 255);
    // One whole block and 10 frames later: 256 + 10 = 266.
    EXPECT_EQ(hits[3].first - first, kBlock + 10);
    EXPECT_EQ(hits[1].second, 64.0f);
    EXPECT_EQ(hits[3].second, 67.0f);
    EXPECT_EQ(left.back(), 0.25f);
    EXPECT_EQ(right.back(), 0.25f);
}

// Offsets at or beyond the announced block size land on the block's last
// frame, negative ones on frame 0, for every kind of message; the note-off
// stamped a billion frames ahead reaches the engine within the block, and
// the render logs one line for the block.
TEST_F(VstRender, OffsetsOutsideTheBlockLandInIt) {
    using E = VstTestProduct::Event;
    // Set up before the first block, so the log text covers all the rendering in this test.
    ZT_Test::LogCapture log;
    render();
    render({
        {0, 0x90, 60, 100},
        {1000000000, 0x80, 60, 0},
        {-20, 0x91, 64, 90},
        {kBlock, 0xE0, 0x00, 0x40},
        {1000000000, 0xD2, 127},
        {2147483647, 0xA1, 60, 127},
        {1000000000, 0xB5, 7, 100},
        {100, 0x90, 67, 80},
    });
    // The order is that of arrival, not of frame: the note for frame 100 comes last, behind events
    // moved to frame 255. The controller message is missing here because it is listed separately.
    const std::vector<E> expected = {
        {ZT_MidiEvent_Note, 0, 0, 60, 100},
        {ZT_MidiEvent_Note, 0, kBlock - 1, 60, 0},
        {ZT_MidiEvent_Note, 1, 0, 64, 90},
        {ZT_MidiEvent_PitchBend, 0, kBlock - 1, 0, 0},
        {ZT_MidiEvent_Pressure, 2, kBlock - 1, -1, 1},
        {ZT_MidiEvent_Pressure, 1, kBlock - 1, 60, 1},
        {ZT_MidiEvent_Note, 0, 100, 67, 80},
    };
    EXPECT_EQ(engine->events, expected);
    const std::vector<VstTestProduct::Controller> controllers = {{5, 7, 100, kBlock - 1}};
    EXPECT_EQ(engine->controllers, controllers);
    // The probe's note-off of key 60 came in this block, on its last frame.
    const auto& hits = engine->probeHits();
    ASSERT_FALSE(hits.empty());
    // Stays -1, and so fails the check, if no note-off arrives. The search starts at 1 because hit
    // 0 is the note-on of the same key.
    int64_t noteOff = -1;
    for (std::size_t i = 1; i < hits.size(); ++i)
        if (hits[i].second == 60.0f) noteOff = hits[i].first - hits[0].first;
    EXPECT_EQ(noteOff, kBlock - 1);

    // This offset is inside its block, so the second block must not log a line of its own.
    render({{10, 0x80, 67, 0}});
    const std::string text = log.text();
    // The line names the host's worst offset, not the last one moved.
    EXPECT_NE(text.find("ZT_VST_base::processEvents: 6 event offsets outside the block of 256 "
                        "frames moved into it (the largest was 2147483647)"),
              std::string::npos)
        << text;
    // The first and last match are the same place, so the phrase was logged exactly once. The six
    // moved events are those at -20, 256 and 2147483647 and the three at a billion; 0 and 100 stay
    // as they are.
    EXPECT_EQ(text.find("event offsets outside"), text.rfind("event offsets outside")) << text;
}

TEST_F(VstRender, TheAccumulatingCallRendersLikeReplacing) {
    std::vector<float> l(kBlock), r(kBlock);
    float* outputs[2] = {l.data(), r.data()};
    AEffect* effect = host->effect();
    const int64_t units = record().unitCounter;
    // Calls the effect's function pointer directly, since the fixture's render goes through
    // processBlock. The two calls share their buffers, so output that was added up instead of
    // replaced would build on the first block's samples.
    effect->process(effect, nullptr, outputs, kBlock);
    effect->process(effect, nullptr, outputs, kBlock);
    // Both calls must advance the engine by a full block, 512 frames together, counted in units of
    // ZT_UNIT_FRAMES.
    EXPECT_EQ(record().unitCounter, units + 2 * kBlock / ZT_UNIT_FRAMES);
    EXPECT_EQ(l.back(), 0.25f);
}
