// Render and MIDI of the two Audio Unit classes: buffers into the render
// record, the host's transport, the instrument's buses, and every kind of
// MIDI message as the engine receives it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "tests/ZT_AudioUnit/AUTestProduct.h"
#include "tests/ZentrixFrame/LogCapture.h"

using namespace ZT_Test;

namespace {

constexpr UInt32 kFrames = 256;

// Formats, block size, input (effect) and Initialize.
void start(TestUnit& u, UInt32 inChannels = 2) {
    const bool instrument = dynamic_cast<ZentrixMD*>(&unitOf(u.unit())) != nullptr;
    ASSERT_EQ(u.host.configure(48000, instrument ? 0 : inChannels, 2, 1024), noErr);
    if (!instrument) {
        ASSERT_EQ(u.host.feedInput(0, {std::vector<float>(8192, 0.5f)}), noErr);
    }
    ASSERT_EQ(u.host.initialize(), noErr);
}

// Renders one bus of an instance into buffers of our own, for a time
// stamp of our choosing.
OSStatus renderBus(AudioUnit unit, UInt32 bus, Float64 sampleTime, UInt32 channels,
                   std::vector<std::vector<float>>& out) {
    out.assign(channels, std::vector<float>(kFrames, -1.0f));
    ZT_AU::AudioBufferListHolder holder(channels);
    AudioBufferList& list = holder.List();
    list.mNumberBuffers = channels;
    for (UInt32 c = 0; c < channels; ++c)
        ZT_AU::BufferAt(list, c) = {1, kFrames * UInt32(sizeof(float)), out[c].data()};
    AudioTimeStamp stamp{};
    stamp.mSampleTime = sampleTime;
    stamp.mFlags = kAudioTimeStampSampleTimeValid;
    AudioUnitRenderActionFlags flags = 0;
    return AudioUnitRender(unit, &flags, &stamp, bus, kFrames, &list);
}

}  // namespace

TEST(AURender, EffectMapsItsBuffersAndRendersInputAndNotes) {
    TestUnit u(false);
    start(u, 1);  // mono in, stereo out
    ASSERT_EQ(u.host.render(kFrames), noErr);
    const AUTestEngine::Block& b = u.engine.lastBlock;
    EXPECT_EQ(b.frameCount, int32_t(kFrames));
    ASSERT_NE(b.inputs[0], nullptr);
    EXPECT_EQ(b.inputs[1], b.inputs[0]);  // the mono input serves both sides
    EXPECT_EQ(b.inputs[2], nullptr);
    ASSERT_NE(b.outputs[1], nullptr);
    EXPECT_NE(b.outputs[1], b.outputs[0]);
    EXPECT_EQ(b.outputs[2], nullptr);
    for (float* p : b.sideChains) EXPECT_EQ(p, nullptr);
    EXPECT_EQ(b.sampleRate, 48000.0f);
    EXPECT_EQ(b.intSampleRate, 48000);
    EXPECT_FLOAT_EQ(u.host.output(0)[kFrames - 1], 0.5f);  // input x gain 1

    // A note reaches the module: its level is added to the output.
    ASSERT_EQ(u.host.midi(0x90, 60, 127), noErr);
    ASSERT_EQ(
        u.host.setParameter(AudioUnitParameterID(u.engine.published(AUTestModule::kGain)), 2.0f),
        noErr);
    ASSERT_EQ(u.host.render(kFrames), noErr);
    ASSERT_EQ(u.host.render(kFrames), noErr);
    EXPECT_FLOAT_EQ(u.host.output(0)[kFrames - 1], 0.5f * 2.0f + 1.0f);
}

TEST(AURender, EffectSideChain) {
    TestUnit u(false, {2, 1, 2});
    ASSERT_EQ(u.host.setFormat(kAudioUnitScope_Input, 1, 48000, 1), noErr);
    ASSERT_EQ(u.host.feedInput(1, {std::vector<float>(8192, 0.25f)}), noErr);
    start(u);
    ASSERT_EQ(u.host.render(kFrames), noErr);
    ASSERT_NE(u.engine.lastBlock.sideChains[0], nullptr);
    EXPECT_EQ(u.engine.lastBlock.sideChains[1],
              u.engine.lastBlock.sideChains[0]);  // mono side chain
    EXPECT_EQ(u.engine.lastBlock.sideChains[0][kFrames - 1], 0.25f);
    EXPECT_NE(u.engine.lastBlock.inputs[1], u.engine.lastBlock.inputs[0]);  // stereo main input

    // A side chain whose source fails is left out of the block; the main
    // signal renders on.
    ASSERT_EQ(u.host.feedInput(1, {}), noErr);
    ASSERT_EQ(u.host.render(kFrames), noErr);
    EXPECT_EQ(u.engine.lastBlock.sideChains[0], nullptr);
    EXPECT_FLOAT_EQ(u.host.output(0)[kFrames - 1], 0.5f);
}

TEST(AURender, TransportFromTheHostsCallBacks) {
    struct Case {
        const char* why;
        bool instrument;
        HostTransport transport;
        double tempo, current, barStart;
        float quartersPerBar;
        uint8_t playing;
        int32_t cycleOn;
        double cycleStart, cycleEnd;
    };
    auto transport = [](double beat, double tempo, float numerator, UInt32 denominator,
                        double downBeat, bool playing) {
        HostTransport t;
        t.beat = beat;
        t.tempo = tempo;
        t.numerator = numerator;
        t.denominator = denominator;
        t.measureDownBeat = downBeat;
        t.playing = playing;
        return t;
    };
    HostTransport cycling = transport(9, 100, 4, 4, 8, true);
    cycling.cycling = true;
    cycling.cycleStart = 8;
    cycling.cycleEnd = 16;
    HostTransport none;
    none.offerBeatAndTempo = none.offerMusicalTime = none.offerTransportState = false;
    none.tempo = 60;
    const Case cases[] = {
        {"playing in 4/4", false, transport(10.5, 140, 4, 4, 8, true), 140, 10.5, 8, 4, 1, 0, 0, 0},
        {"6/8", true, transport(7, 90, 6, 8, 6, true), 90, 7, 6, 3, 1, 0, 0, 0},
        // A host that stands still may say tempo 0: the engine gets 120.
        {"tempo 0", true, transport(2, 0, 4, 4, 0, false), 120, 2, 0, 4, 0, 0, 0, 0},
        {"0/4 becomes 4/4 as the position moves", false, transport(3, 120, 0, 4, 0, true), 120, 3,
         0, 4, 1, 0, 0, 0},
        {"denominator 0", false, transport(3, 120, 4, 0, 0, true), 120, 3, 0, 4, 1, 0, 0, 0},
        {"the host's bar start stands", false, transport(10.5, 120, 4, 4, 12, true), 120, 10.5, 12,
         4, 1, 0, 0, 0},
        {"cycle on the effect", false, cycling, 100, 9, 8, 4, 1, 1, 8, 16},
        {"no cycle on the instrument", true, cycling, 100, 9, 8, 4, 1, 0, 0, 0},
        {"no call-backs", false, none, 120, 0, 0, 4, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        TestUnit u(c.instrument);
        start(u);
        u.host.transport() = c.transport;
        ASSERT_EQ(u.host.installHostCallbacks(), noErr) << c.why;
        ASSERT_EQ(u.host.render(kFrames), noErr) << c.why;
        const AUTestEngine::Block& b = u.engine.lastBlock;
        EXPECT_EQ(b.tempo, c.tempo) << c.why;
        EXPECT_EQ(b.currentQuarter, c.current) << c.why;
        EXPECT_EQ(b.barStart, c.barStart) << c.why;
        EXPECT_EQ(b.quartersPerBar, c.quartersPerBar) << c.why;
        EXPECT_EQ(b.hostPlaying, c.playing) << c.why;
        EXPECT_EQ(b.cycleOn, c.cycleOn) << c.why;
        EXPECT_EQ(b.cycleStart, c.cycleStart) << c.why;
        EXPECT_EQ(b.cycleEnd, c.cycleEnd) << c.why;
    }
    // 0/4 while the position stands still: the record keeps 0.
    TestUnit u(false);
    start(u);
    u.host.transport() = transport(3, 120, 0, 4, 0, true);
    ASSERT_EQ(u.host.installHostCallbacks(), noErr);
    ASSERT_EQ(u.host.render(kFrames), noErr);
    ASSERT_EQ(u.host.render(kFrames), noErr);
    EXPECT_EQ(u.engine.lastBlock.quartersPerBar, 0.0f);
}

// The instrument renders all buses on bus 0 into its own bus buffers and
// hands each further bus its channels from them.
TEST(AURender, InstrumentBusesComeFromTheBusBuffers) {
    struct Case {
        const char* why;
        AUTestLayout layout;
        UInt32 channels;
        std::vector<UInt32> firstChannel;  // per bus
    };
    const Case cases[] = {
        {"three stereo buses", {0, 3, 2}, 2, {0, 2, 4}},
        // Mono buses sit one after another from index 1.
        {"two mono buses", {0, 2, 1}, 1, {0, 1}},
    };
    for (const Case& c : cases) {
        TestUnit u(true, c.layout);
        ASSERT_EQ(u.host.setMaxFrames(1024), noErr) << c.why;
        ASSERT_EQ(u.host.initialize(), noErr) << c.why;
        const UInt32 buses = UInt32(c.firstChannel.size());
        ASSERT_EQ(u.host.render(kFrames, buses), noErr) << c.why;
        const AUTestEngine::Block b = u.engine.lastBlock;
        for (UInt32 i = 0; i < c.firstChannel.back() + c.channels; ++i)
            ASSERT_NE(b.outputs[i], nullptr) << c.why << " " << i;
        EXPECT_EQ(b.outputs[c.firstChannel.back() + c.channels], nullptr) << c.why;

        // Each further bus takes exactly its own channels: mark them and
        // render those buses again for the same time stamp.
        for (UInt32 bus = 1; bus < buses; ++bus)
            for (UInt32 j = 0; j < c.channels; ++j)
                std::fill_n(b.outputs[c.firstChannel[bus] + j], kFrames, float(10 * bus + j));
        const int32_t renders = u.engine.renders;
        for (UInt32 bus = 1; bus < buses; ++bus) {
            std::vector<std::vector<float>> out;
            ASSERT_EQ(renderBus(u.host.unit(), bus, u.host.sampleTime() - kFrames, c.channels, out),
                      noErr)
                << c.why;
            for (UInt32 j = 0; j < c.channels; ++j)
                EXPECT_EQ(out[j], std::vector<float>(kFrames, float(10 * bus + j)))
                    << c.why << " bus " << bus << " channel " << j;
        }
        EXPECT_EQ(u.engine.renders, renders) << c.why;  // nothing rendered again
    }
}

TEST(AURender, InstrumentRenderStepUsesTheBusElements) {
    TestUnit u(true, {0, 3, 2});
    ASSERT_EQ(u.host.setMaxFrames(1024), noErr);
    ASSERT_EQ(u.host.initialize(), noErr);
    ASSERT_EQ(u.host.render(kFrames, 3), noErr);  // prepares every bus
    auto& unit = unitOf<ZentrixMD>(u.host.unit());
    AudioTimeStamp stamp{};
    AudioUnitRenderActionFlags flags = kAudioUnitRenderAction_OutputIsSilence;
    ASSERT_EQ(unit.Render12001(flags, stamp, kFrames), noErr);
    EXPECT_EQ(flags, 0u);
    for (UInt32 bus = 0; bus < 3; ++bus) {
        AudioBufferList& list = unit.GetOutput(bus)->GetBufferList();
        for (UInt32 j = 0; j < 2; ++j)
            EXPECT_EQ(u.engine.lastBlock.outputs[2 * bus + j], ZT_AU::BufferAt(list, j).mData)
                << bus << " " << j;
    }
}

// The bus buffers are as long as the block size at Initialize: a host that
// raises the block size afterwards gets an error instead of an overrun.
TEST(AURender, InstrumentRefusesBlocksLongerThanItsBusBuffers) {
    TestUnit u(true, {0, 2, 2});
    ASSERT_EQ(u.host.setMaxFrames(128), noErr);
    ASSERT_EQ(u.host.initialize(), noErr);
    ASSERT_EQ(u.host.setMaxFrames(1024), noErr);
    EXPECT_EQ(u.host.render(kFrames, 2), kAudioUnitErr_TooManyFramesToProcess);
    // A single-bus instrument has no bus buffers to overrun.
    TestUnit single(true, {0, 1, 2});
    ASSERT_EQ(single.host.setMaxFrames(128), noErr);
    ASSERT_EQ(single.host.initialize(), noErr);
    ASSERT_EQ(single.host.setMaxFrames(1024), noErr);
    EXPECT_EQ(single.host.render(kFrames), noErr);
}

TEST(AURender, InstrumentInputFromItsSource) {
    TestUnit u(true, {1, 1, 2});
    ASSERT_EQ(u.host.configure(48000, 2, 2, 1024), noErr);
    ASSERT_EQ(u.host.feedInput(0, {std::vector<float>(8192, 0.5f)}), noErr);
    ASSERT_EQ(u.host.initialize(), noErr);
    ASSERT_EQ(u.host.render(kFrames), noErr);
    ASSERT_NE(u.engine.lastBlock.inputs[0], nullptr);
    EXPECT_NE(u.engine.lastBlock.inputs[1], u.engine.lastBlock.inputs[0]);
    EXPECT_EQ(u.engine.lastBlock.inputs[0][kFrames - 1], 0.5f);
    // A source that fails gives no input for the block.
    ASSERT_EQ(u.host.feedInput(0, {}), noErr);
    ASSERT_EQ(u.host.render(kFrames), noErr);
    EXPECT_EQ(u.engine.lastBlock.inputs[0], nullptr);
}

TEST(AUMidi, MessagesBecomeEngineEvents) {
    using Event = AUTestEngine::Event;
    struct Message {
        UInt8 status, data1, data2;
        UInt32 offset;
    };
    struct Case {
        const char* why;
        Message message;
        std::vector<Event> effect, instrument;
        std::vector<AUTestEngine::Controller> effectControllers, instrumentControllers;
    };
    const Case cases[] = {
        {"note on", {0x93, 60, 100, 5}, {{0, 3, 5, 60, 100}}, {{0, 3, 5, 60, 100}}, {}, {}},
        {"note off", {0x83, 60, 64, 7}, {{0, 3, 7, 60, 0}}, {{0, 3, 7, 60, 0}}, {}, {}},
        {"note on, velocity 0", {0x90, 61, 0, 2}, {{0, 0, 2, 61, 0}}, {{0, 0, 2, 61, 0}}, {}, {}},
        {"pitch bend centre", {0xE1, 0, 64, 3}, {{2, 1, 3, 0, 0}}, {{2, 1, 3, 0, 0}}, {}, {}},
        {"pitch bend top",
         {0xE1, 127, 127, 3},
         {{2, 1, 3, 0, 8191.0f / 8192}},
         {{2, 1, 3, 0, 8191.0f / 8192}},
         {},
         {}},
        // Pressure is 0..1 from both classes.
        {"channel pressure", {0xD2, 127, 0, 4}, {{4, 2, 4, -1, 1}}, {{4, 2, 4, -1, 1}}, {}, {}},
        {"poly pressure", {0xA2, 60, 127, 4}, {{4, 2, 4, 60, 1}}, {{4, 2, 4, 60, 1}}, {}, {}},
        {"sustain pedal", {0xB0, 64, 127, 9}, {{8, 0, 9, 64, 127}}, {}, {}, {{0, 64, 127, 9}}},
        {"modulation wheel", {0xB5, 1, 90, 9}, {}, {}, {{5, 1, 90, 0}}, {{5, 1, 90, 9}}},
        {"reset all controllers", {0xB0, 121, 0, 0}, {}, {}, {}, {}},
    };
    for (const Case& c : cases) {
        for (bool instrument : {false, true}) {
            TestUnit u(instrument);
            start(u);
            u.engine.events.clear();
            ASSERT_EQ(
                u.host.midi(c.message.status, c.message.data1, c.message.data2, c.message.offset),
                noErr)
                << c.why;
            const std::vector<Event>& expected = instrument ? c.instrument : c.effect;
            ASSERT_EQ(u.engine.events.size(), expected.size()) << c.why << " " << instrument;
            for (size_t i = 0; i < expected.size(); ++i) {
                const Event &got = u.engine.events[i], &want = expected[i];
                EXPECT_EQ(got.type, want.type) << c.why;
                EXPECT_EQ(got.id, want.id) << c.why;
                EXPECT_EQ(got.timestamp, want.timestamp) << c.why;
                EXPECT_EQ(got.field1, want.field1) << c.why;
                EXPECT_EQ(got.field2, want.field2) << c.why;
            }
            const auto& controllers = instrument ? c.instrumentControllers : c.effectControllers;
            ASSERT_EQ(u.engine.controllers.size(), controllers.size()) << c.why;
            for (size_t i = 0; i < controllers.size(); ++i) {
                EXPECT_EQ(u.engine.controllers[i].channel, controllers[i].channel) << c.why;
                EXPECT_EQ(u.engine.controllers[i].controller, controllers[i].controller) << c.why;
                EXPECT_EQ(u.engine.controllers[i].value, controllers[i].value) << c.why;
                EXPECT_EQ(u.engine.controllers[i].timestamp, controllers[i].timestamp) << c.why;
            }
        }
    }
}

// Offsets at or beyond the largest block the host announced (1024 frames
// here) land on its last frame, for every kind of message; the next render
// logs one line for them.
TEST(AUMidi, OffsetsBeyondTheBlockLandOnItsLastFrame) {
    for (bool instrument : {false, true}) {
        ZT_Test::LogCapture log;
        TestUnit u(instrument);
        start(u);
        u.engine.events.clear();
        const UInt32 farAhead = 1000000000, last = 0xFFFFFFFF;
        u.host.midi(0x90, 60, 100, farAhead);
        u.host.midi(0x80, 60, 0, last);
        u.host.midi(0xE1, 0, 64, farAhead);
        u.host.midi(0xD2, 127, 0, farAhead);
        u.host.midi(0xA2, 60, 127, 1024);
        u.host.midi(0xB0, 64, 127, farAhead);  // sustain
        u.host.midi(0xB5, 1, 90, farAhead);    // modulation wheel
        u.host.midi(0x90, 62, 100, 1023);      // in the block: as it came
        // The instrument passes sustain as a controller, the effect as an
        // event; the effect hands the engine its controllers at frame 0.
        ASSERT_EQ(u.engine.events.size(), instrument ? 6u : 7u);
        for (const AUTestEngine::Event& e : u.engine.events)
            EXPECT_EQ(e.timestamp, 1023) << instrument << " type " << e.type;
        ASSERT_EQ(u.engine.controllers.size(), instrument ? 2u : 1u);
        for (const AUTestEngine::Controller& c : u.engine.controllers)
            EXPECT_EQ(c.timestamp, instrument ? 1023 : 0) << instrument << " " << c.controller;
        const int moved = instrument ? 7 : 6;

        ASSERT_EQ(u.host.render(kFrames), noErr);
        ASSERT_EQ(u.host.render(kFrames), noErr);
        const std::string text = log.text();
        const std::string line =
            std::string(instrument ? "ZentrixMD::Render: " : "ZentrixAU::ProcessBufferLists: ") +
            std::to_string(moved) + " event offsets outside the block of 1024 frames moved into it";
        EXPECT_NE(text.find(line), std::string::npos) << text;
        EXPECT_EQ(text.find("event offsets outside"), text.rfind("event offsets outside"));
    }
}

TEST(AUMidi, AllNotesOffAllSoundOffAndPrograms) {
    ZT_Test::LogCapture log;
    for (bool instrument : {false, true}) {
        TestUnit u(instrument);
        start(u);
        u.engine.events.clear();
        ASSERT_EQ(u.host.midi(0xB2, 123, 0), noErr);  // all notes off
        if (instrument) {
            ASSERT_EQ(u.engine.events.size(), 1u);
            EXPECT_EQ(u.engine.events[0].type, ZT_MidiEvent_AllNotesOff);
        } else {
            ASSERT_EQ(u.engine.events.size(), 128u);  // a note off for every key
            EXPECT_EQ(u.engine.events[127].field1, 127.0f);
            EXPECT_EQ(u.engine.events[127].id, 2);
        }
        u.engine.events.clear();
        const int32_t resets = u.engine.resets;
        ASSERT_EQ(u.host.midi(0xB2, 120, 0), noErr);  // all sound off
        EXPECT_EQ(u.engine.events.size(), instrument ? 129u : 0u);
        EXPECT_EQ(u.engine.resets, resets + (instrument ? 1 : 0));

        // Program changes name the present preset when the engine has
        // the program.
        PropertyLog presets(u.host.unit(),
                            {kAudioUnitProperty_PresentPreset, kAudioUnitProperty_CurrentPreset});
        ASSERT_EQ(u.host.midi(0xC0, 5, 0), noErr);
        ASSERT_EQ(u.host.midi(0xC4, 120, 0), noErr);  // no such program
        EXPECT_EQ(u.engine.programs, (std::vector<int32_t>{5, 120}));
        EXPECT_EQ(presets.count(kAudioUnitProperty_PresentPreset), 1u);
        EXPECT_EQ(presets.count(kAudioUnitProperty_CurrentPreset), 2u);
        AUPreset preset{};
        ASSERT_EQ(u.host.get(kAudioUnitProperty_PresentPreset, kAudioUnitScope_Global, 0, preset),
                  noErr);
        EXPECT_EQ(preset.presetNumber, -1);
        EXPECT_EQ(ZT_CF::toStdString(preset.presetName), "Program 5");
        CFRelease(preset.presetName);

        const UInt8 sysex[] = {0xF0, 0x7E, 0xF7};
        EXPECT_EQ(MusicDeviceSysEx(u.host.unit(), sysex, sizeof sysex), noErr);
    }
    EXPECT_NE(log.text().find("VORN HandleAllSoundOff"), std::string::npos);
}

// The instrument counts the notes it starts, and Reset stops those still
// sounding.
TEST(AUMidi, InstrumentCountsNotesAndReleasesThemOnReset) {
    TestUnit u(true);
    start(u);
    auto& unit = unitOf<ZentrixMD>(u.host.unit());
    ASSERT_EQ(u.host.midi(0x90, 60, 100), noErr);
    EXPECT_EQ(unit.noteCount(0, 60), 1);
    ASSERT_EQ(u.host.midi(0x80, 60, 0), noErr);
    EXPECT_EQ(unit.noteCount(0, 60), 0);
    EXPECT_EQ(unit.channelNoteCount(0), 0);

    // Notes through the note selectors: the group is the channel (15 at
    // most), and only keys 0..127 are counted.
    MusicDeviceNoteParams params{2, 64.0f, 90.0f, {}};
    NoteInstanceID id = 0;
    ASSERT_EQ(MusicDeviceStartNote(u.host.unit(), kMusicNoteEvent_UseGroupInstrument, 17, &id, 3,
                                   &params),
              noErr);
    EXPECT_EQ(id, 64u);
    EXPECT_EQ(unit.noteCount(1, 64), 1);
    params.mPitch = 200.5f;
    ASSERT_EQ(
        MusicDeviceStartNote(u.host.unit(), kMusicNoteEvent_UseGroupInstrument, 1, &id, 3, &params),
        noErr);
    EXPECT_EQ(id, 200u);
    EXPECT_EQ(unit.channelNoteCount(1), 1);
    EXPECT_EQ(MusicDeviceStartNote(u.host.unit(), kMusicNoteEvent_UseGroupInstrument, 1, nullptr, 3,
                                   &params),
              paramErr);

    // Two notes on one key and a Reset: two note offs for that key.
    ASSERT_EQ(u.host.midi(0x95, 72, 100), noErr);
    ASSERT_EQ(u.host.midi(0x95, 72, 110), noErr);
    u.engine.events.clear();
    ASSERT_EQ(u.host.reset(), noErr);
    int offs72 = 0, offs64 = 0;
    for (const AUTestEngine::Event& e : u.engine.events) {
        EXPECT_EQ(e.field2, 0.0f);
        if (e.id == 5 && e.field1 == 72) ++offs72;
        if (e.id == 1 && e.field1 == 64) ++offs64;
    }
    EXPECT_EQ(offs72, 2);
    EXPECT_EQ(offs64, 1);
    EXPECT_EQ(u.engine.events.size(), 3u);
    EXPECT_EQ(unit.noteCount(5, 72), 0);
    EXPECT_EQ(unit.channelNoteCount(5), 0);
    EXPECT_EQ(unit.channelNoteCount(1), 0);
}

// A key started 65,536 times runs its count past its 16 bits while the
// channel's count goes on: Reset finds the two apart, logs it and clears
// them, and the process goes on.
TEST(AUMidi, InstrumentResetLogsCountsThatDoNotAddUp) {
    ZT_Test::LogCapture log;
    TestUnit u(true);
    start(u);
    u.engine.queueEvents = false;
    for (int i = 0; i < 65536; ++i) ASSERT_EQ(u.host.midi(0x90, 60, 100), noErr);
    auto& unit = unitOf<ZentrixMD>(u.host.unit());
    EXPECT_EQ(unit.noteCount(0, 60), 0);
    EXPECT_EQ(unit.channelNoteCount(0), 65536);
    ASSERT_EQ(u.host.reset(), noErr);
    EXPECT_EQ(unit.channelNoteCount(0), 0);
    EXPECT_NE(log.text().find("ZentrixMD::Reset mismatches left Over Notes in channels"),
              std::string::npos);
    // Counting starts again cleanly.
    ASSERT_EQ(u.host.midi(0x90, 60, 100), noErr);
    EXPECT_EQ(unit.noteCount(0, 60), 1);
    EXPECT_EQ(unit.channelNoteCount(0), 1);
}

namespace {

// The instrument with the product's engine, rendering blocks of 512 frames
// at 48 kHz.
std::unique_ptr<AUTestHost> auProductInstrumentAt512() {
    auto host = std::make_unique<AUTestHost>(productInstrumentComponent());
    EXPECT_EQ(host->openStatus(), noErr);
    EXPECT_EQ(host->configure(48000, 0, 2, 512), noErr);
    EXPECT_EQ(host->initialize(), noErr);
    return host;
}

float auProductPeak(const AUTestHost& host) {
    float peak = 0.0f;
    for (float x : host.output(0)) peak = std::max(peak, std::fabs(x));
    return peak;
}

}  // namespace

// The product's instrument: a note-off stamped a billion frames ahead ends
// the note in its block, exactly as one on the block's last frame does; and
// 3,100 such events leave it playable.
TEST(AUMidi, ProductEndsNotesStampedFarAheadAndStaysPlayable) {
    ZT_Test::LogCapture log;
    auto far = auProductInstrumentAt512(), last = auProductInstrumentAt512();
    far->midi(0x90, 60, 100, 0);
    far->midi(0x80, 60, 0, 1000000000);
    last->midi(0x90, 60, 100, 0);
    last->midi(0x80, 60, 0, 511);
    float heard = 0.0f;
    for (int block = 0; block < 400; ++block) {
        ASSERT_EQ(far->render(512), noErr);
        ASSERT_EQ(last->render(512), noErr);
        ASSERT_EQ(far->output(0), last->output(0)) << block;
        heard = std::max(heard, auProductPeak(*far));
    }
    EXPECT_GT(heard, 0.01f) << "the note sounded";
    EXPECT_LT(auProductPeak(*far), 1e-6f) << "and ended";

    for (int count : {2048, 3100 - 2048}) {
        for (int i = 0; i < count; ++i) far->midi(0x80, UInt8(i % 24), 0, 1000000000);
        ASSERT_EQ(far->render(512), noErr);
    }
    far->midi(0x90, 60, 100, 0);
    ASSERT_EQ(far->render(512), noErr);
    ASSERT_EQ(far->render(512), noErr);
    EXPECT_GT(auProductPeak(*far), 0.01f);
}
