// Render allocates nothing: this test program counts every operator new and
// delete, malloc and free and tracked block while a test arms the count
// (tests/support/AllocationCounter.h),
// and renders blocks of every kind, events, a state change and its reset,
// the stop watch and the meters inside the armed stretch.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "ZentrixFrame/ZT_AudioMan.h"
#include "ZentrixFrame/ZT_Memory.h"
#include "ZentrixFrame/ZT_StopWatch.h"
#include "tests/ZentrixFrame/support/TestEngine.h"
#include "tests/support/AllocationCounter.h"

namespace {

using Counting = ZT_Test::AllocationCount;

// The probe itself works: it sees operator new, a plain malloc (which a
// count of new alone missed) and a tracked block.
TEST(RenderAllocation, TheCountSeesAllocations) {
    Counting armed;
    { std::vector<int> v(100); }
    void* volatile raw = std::malloc(32);  // volatile: the pair is not optimised away
    std::free(raw);
    void* tracked = ZT_TRACKED_ALLOC(64);
    ZT_TRACKED_FREE(tracked);
    EXPECT_GE(armed.news(), 1);
    EXPECT_GE(armed.deletes(), 1);
    EXPECT_EQ(armed.trackedAllocations(), 1);
    EXPECT_EQ(armed.trackedFrees(), 1);
    if (!armed.mallocsCounted()) GTEST_SKIP() << "malloc is counted in the sanitizer build only";
    EXPECT_GE(armed.mallocs(), 3) << "the vector, the block and the tracked block";
    EXPECT_GE(armed.frees(), 3);
}

TEST(RenderAllocation, RenderAllocatesNothing) {
    ZT_Test::TestEngine e;
    auto* pass = e.add(new ZT_Test::FakeModule(&e.audioMan, "Pass: Pass"));
    pass->setNumChannels(2);
    e.engage(48000.0);
    pass->state()->gain = 1.0f;
    ASSERT_NE(e.audioMan.getStopWatch(), nullptr);
    // The fake records its calls in vectors: room for all of them.
    pass->calls.reserve(100000);
    pass->midiTypes.reserve(100000);
    e.audioMan.reset();  // the log's first message decides its target (and allocates)

    std::vector<float> in(4096, 0.25f), outL(4096), outR(4096);
    auto block = [&](int32_t frames, bool mono) {
        e.info->frameCount = frames;
        e.info->inputs[0] = in.data();
        e.info->inputs[1] = in.data();
        e.info->outputs[0] = outL.data();
        e.info->outputs[1] = mono ? outL.data() : outR.data();
        e.audioMan.render();
    };
    block(64, false);  // first render

    long news, deletes, mallocs, frees, tracked;
    {
        Counting armed;
        for (bool buffered : {true, false}) {
            e.audioMan.setOption(1, buffered ? 1 : 0);
            for (int32_t frames : {1, 8, 16, 100, 256, 4096}) {
                if (!buffered && frames % 16 != 0) continue;
                for (int k = 0; k < 4; ++k) {
                    e.audioMan.addMidiEvent(ZT_MidiEvent_Note, 0, k * 37, 60.0f + float(k), 100);
                    e.audioMan.addMidiEvent(ZT_MidiEvent_ModWheel, 0, 5000, 1, 0.5f);
                    block(frames, k == 3);
                }
            }
        }
        e.audioMan.beginStateChange();
        e.audioMan.endStateChange();
        for (int k = 0; k < 6; ++k) block(256, false);
        news = armed.news();
        deletes = armed.deletes();
        mallocs = armed.mallocs();
        frees = armed.frees();
        tracked = armed.trackedAllocations() + armed.trackedFrees();
    }
    EXPECT_EQ(news, 0);
    EXPECT_EQ(deletes, 0);
    EXPECT_EQ(mallocs, 0);
    EXPECT_EQ(frees, 0);
    EXPECT_EQ(tracked, 0);
    EXPECT_GT(pass->calls.size(), 100u) << "the blocks were rendered";
}

}  // namespace
