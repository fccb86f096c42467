// The front ends' audio-thread work allocates nothing: renders of both
// classes (side chain, further buses), MIDI and note calls, automation
// from the host and parameter changes the engine reports, all on a thread
// other than the units' main thread, while every allocation of the
// process is counted (tests/support/AllocationCounter.h).
//
// Needs the address sanitizer's allocator hooks (the test build); other
// builds skip it.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "tests/ZT_AudioUnit/AUTestProduct.h"
#include "tests/support/AllocationCounter.h"

using namespace ZT_Test;

namespace {

constexpr UInt32 kAllocationFrames = 256;

// Host buffers for `buses` output buses of two channels, made beforehand.
struct Outputs {
    explicit Outputs(UInt32 buses) : samples(buses * 2, std::vector<float>(kAllocationFrames)) {
        for (UInt32 b = 0; b < buses; ++b) {
            lists.emplace_back(2);
            AudioBufferList& list = lists.back().List();
            list.mNumberBuffers = 2;
            for (UInt32 c = 0; c < 2; ++c)
                ZT_AU::BufferAt(list, c) = {1, kAllocationFrames * UInt32(sizeof(float)),
                                            samples[2 * b + c].data()};
        }
    }
    std::vector<std::vector<float>> samples;
    std::vector<ZT_AU::AudioBufferListHolder> lists;
};

// One block on the calling thread, as a host's audio thread runs it.
OSStatus block(TestUnit& u, Outputs& out, Float64 sampleTime) {
    AudioTimeStamp stamp{};
    stamp.mSampleTime = sampleTime;
    stamp.mFlags = kAudioTimeStampSampleTimeValid;
    const AudioUnitParameterID gain = u.published(AUTestModule::kGain);
    OSStatus result = AudioUnitSetParameter(u.unit(), gain, kAudioUnitScope_Global, 0,
                                            float(sampleTime / 10000.0), 0);
    AudioUnitParameter p{u.unit(), gain, kAudioUnitScope_Global, 0};
    if (result == noErr) result = AUParameterSet(nullptr, nullptr, &p, 0.75f, 0);
    if (result == noErr) result = MusicDeviceMIDIEvent(u.unit(), 0x90, 60, 100, 8);
    if (result == noErr) result = MusicDeviceMIDIEvent(u.unit(), 0xE0, 0, 70, 16);
    if (result == noErr) result = MusicDeviceMIDIEvent(u.unit(), 0xD0, 90, 0, 16);
    if (result == noErr) result = MusicDeviceMIDIEvent(u.unit(), 0xB0, 64, 127, 32);
    // Changes the engine reports: a published and an unpublished parameter.
    u.engine.callHostCallback(1, u.engine.id(AUTestModule::kGain));
    u.engine.callHostCallback(1, u.engine.id(AUTestModule::kDepth));
    for (UInt32 bus = 0; bus < out.lists.size() && result == noErr; ++bus) {
        AudioUnitRenderActionFlags flags = 0;
        result = AudioUnitRender(u.unit(), &flags, &stamp, bus, kAllocationFrames,
                                 &out.lists[bus].List());
    }
    if (result == noErr) result = MusicDeviceMIDIEvent(u.unit(), 0x80, 60, 0, 0);
    return result;
}

}  // namespace

TEST(AURenderAllocation, AudioThreadWorkAllocatesNothing) {
    if (!AllocationCount().mallocsCounted()) GTEST_SKIP() << "no allocator hooks in this build";
    struct Case {
        const char* why;
        bool instrument;
        AUTestLayout layout;
        UInt32 buses;
    };
    const Case cases[] = {
        {"effect with side chain", false, {2, 1, 2}, 1},
        {"instrument with three buses", true, {0, 3, 2}, 3},
    };
    for (const Case& c : cases) {
        TestUnit u(c.instrument, c.layout);
        u.engine.recording = false;
        ASSERT_EQ(u.host.configure(48000, c.instrument ? 0 : 2, 2, 1024), noErr) << c.why;
        if (!c.instrument) {
            ASSERT_EQ(u.host.feedInput(0, {std::vector<float>(8192, 0.5f)}), noErr);
            ASSERT_EQ(u.host.setFormat(kAudioUnitScope_Input, 1, 48000, 1), noErr);
            ASSERT_EQ(u.host.feedInput(1, {std::vector<float>(8192, 0.25f)}), noErr);
        }
        u.host.transport().playing = true;
        u.host.transport().tempo = 0;
        ASSERT_EQ(u.host.installHostCallbacks(), noErr);
        ASSERT_EQ(u.host.initialize(), noErr) << c.why;
        Outputs out(c.buses);
        // A first block outside the count: the engine's first render does
        // its one-time work then.
        ASSERT_EQ(block(u, out, 0), noErr);
        ListenerLog listener;  // made here: subscribing allocates
        ASSERT_EQ(listener.watchParameter(u.unit(), u.published(AUTestModule::kGain)), noErr);

        OSStatus result = noErr;
        long mallocs = -1, tracked = -1;
        std::thread audio([&] {
            AllocationCount count;
            for (int i = 1; i <= 8 && result == noErr; ++i)
                result = block(u, out, i * kAllocationFrames);
            mallocs = count.mallocs() + count.news();
            tracked = count.trackedAllocations();
        });
        audio.join();
        EXPECT_EQ(result, noErr) << c.why;
        EXPECT_EQ(mallocs, 0) << c.why;
        EXPECT_EQ(tracked, 0) << c.why;
        listener.pump();
        EXPECT_FALSE(listener.entries.empty()) << c.why;  // the notifications did go out
    }
}
