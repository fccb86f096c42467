// Render allocates nothing: this test program counts every operator new
// and delete while a test arms the count, and renders blocks of every
// kind, events, a state change and its reset, the stop watch and the
// meters inside the armed stretch.
//
// The replacements below serve the whole test program; unarmed they only
// forward to malloc and free.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

#include "ZentrixFrame/ZT_AudioMan.h"
#include "ZentrixFrame/ZT_StopWatch.h"
#include "tests/ZentrixFrame/support/TestEngine.h"

namespace {

std::atomic<bool> g_counting{false};
std::atomic<long> g_news{0};
std::atomic<long> g_deletes{0};

void* allocate(std::size_t n, std::size_t alignment) {
    if (g_counting.load(std::memory_order_relaxed)) g_news.fetch_add(1);
    if (n == 0) n = 1;
    if (alignment <= alignof(std::max_align_t)) return std::malloc(n);
    void* p = nullptr;
    return posix_memalign(&p, alignment, n) == 0 ? p : nullptr;
}

void release(void* p) {
    if (p && g_counting.load(std::memory_order_relaxed)) g_deletes.fetch_add(1);
    std::free(p);
}

void* allocateOrThrow(std::size_t n, std::size_t alignment) {
    void* p = allocate(n, alignment);
    if (!p) throw std::bad_alloc();
    return p;
}

}  // namespace

void* operator new(std::size_t n) {
    return allocateOrThrow(n, 0);
}
void* operator new[](std::size_t n) {
    return allocateOrThrow(n, 0);
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    return allocate(n, 0);
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
    return allocate(n, 0);
}
void* operator new(std::size_t n, std::align_val_t a) {
    return allocateOrThrow(n, std::size_t(a));
}
void* operator new[](std::size_t n, std::align_val_t a) {
    return allocateOrThrow(n, std::size_t(a));
}
void* operator new(std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
    return allocate(n, std::size_t(a));
}
void* operator new[](std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
    return allocate(n, std::size_t(a));
}
void operator delete(void* p) noexcept {
    release(p);
}
void operator delete[](void* p) noexcept {
    release(p);
}
void operator delete(void* p, std::size_t) noexcept {
    release(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    release(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
    release(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
    release(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
    release(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
    release(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    release(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    release(p);
}

namespace {

struct Counting {
    Counting() {
        g_news = 0;
        g_deletes = 0;
        g_counting = true;
    }
    ~Counting() { g_counting = false; }
};

TEST(RenderAllocation, TheCountSeesAllocations) {
    // The probe itself works: a vector that grows is counted.
    long news;
    {
        Counting armed;
        std::vector<int> v(100);
        news = g_news.load();
    }
    EXPECT_GE(news, 1);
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

    long news, deletes;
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
        news = g_news.load();
        deletes = g_deletes.load();
    }
    EXPECT_EQ(news, 0);
    EXPECT_EQ(deletes, 0);
    EXPECT_GT(pass->calls.size(), 100u) << "the blocks were rendered";
}

}  // namespace
