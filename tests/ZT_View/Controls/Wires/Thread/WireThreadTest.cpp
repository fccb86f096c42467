// The wire paint thread under load, in a program of its own so that the
// "tsan" preset can build and run it under ThreadSanitizer: two editors
// with 32 "natural" cables each, one of them closed while its jobs are
// queued, and sockets destroyed while the worker paints their cables.
#include <gtest/gtest.h>

#include "ZT_View/Controls/Wires/ZT_View_WireIn.h"
#include "ZT_View/Controls/Wires/ZT_View_WireOut.h"
#include "ZT_View/Controls/Wires/ZT_WireState.h"
#include "ZT_View/ViewMan/ZT_ViewMan.h"
#include "ZentrixFrame/ZT_parameter.h"
#include "tests/ZT_View/Controls/ControlsRig.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int32_t kCables = 32;
constexpr std::chrono::milliseconds kGuard{120000};

// A context factory the test holds: each call counts itself and waits
// until the test has let that many calls through, so the worker can be
// stopped on a job of the test's choosing.
struct HeldFactory {
    static inline std::mutex mutex;
    static inline std::condition_variable changed;
    static inline int entered = 0, released = 0;
    static ZT_Context* make(int32_t width, int32_t height) {
        std::unique_lock<std::mutex> lock(mutex);
        const int mine = ++entered;
        changed.notify_all();
        changed.wait(lock, [&] { return released >= mine; });
        return ZT_WirePaintThread::makeSoftwareContext(width, height);
    }
    static bool waitEntered(int n) {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, kGuard, [&] { return entered >= n; });
    }
    static void release(int n) {
        std::lock_guard<std::mutex> lock(mutex);
        released = n;
        changed.notify_all();
    }
};

// An editor with 32 source sockets in a row and 32 destination sockets
// below them, each on a selector of values 0 to 2 ("Off", "A<i>", "B<i>"),
// the first destination socket the boss.
struct WireThreadEditor {
    ZT_ControlsTest::ControlsEditor e;
    std::vector<int32_t> selectors;
    std::vector<ZT_View_WireIn*> ins;
    std::vector<ZT_View_WireOut*> outs;

    WireThreadEditor() {
        for (int32_t i = 0; i < kCables; ++i) {
            const std::string name = "Sel" + std::to_string(i);
            selectors.push_back(e.door().addParameter("Mix", name.c_str(), k_integer, 0, 2, 0));
            e.door().setValueNames(selectors.back(),
                                   {"Off", "A" + std::to_string(i), "B" + std::to_string(i)});
        }
        const int32_t sequence = e.door().addParameter("Mix", "WSeq", k_complexText, 0, 2048, 0);
        const int32_t colours = e.door().addParameter("Mix", "Cmap", k_complexText, 0, 2048, 0);
        e.open([&](ZT_Test::TestViewMan& v, ZT_ViewControl* root) {
            for (int32_t i = 0; i < kCables; ++i) {
                const float x = 10.0f + 30.0f * static_cast<float>(i % 16);
                const float y = i < 16 ? 10.0f : 60.0f;
                for (const char* side : {"A", "B"}) {
                    auto* out = ZT_ControlsTest::ControlsEditor::make<ZT_View_WireOut>(
                        v, root, "Wire Out", {x, y + (side[0] == 'B' ? 20.0f : 0.0f), 16, 16});
                    out->setName(("Wire@" + std::string(side) + std::to_string(i)).c_str());
                    outs.push_back(out);
                }
                auto* in = ZT_ControlsTest::ControlsEditor::make<ZT_View_WireIn>(
                    v, root, "Wire In",
                    {x + 200.0f * static_cast<float>(i % 3), 150.0f + 2.0f * i, 16, 16});
                in->setEditFlags(0);
                ins.push_back(in);
            }
            for (int32_t i = 0; i < kCables; ++i)
                ins[static_cast<size_t>(i)]->connectParameterPort(
                    0, e.parameter(selectors[static_cast<size_t>(i)]));
            ins[0]->connectParameterPort(1, e.parameter(sequence));
            ins[0]->connectParameterPort(2, e.parameter(colours));
        });
        // "natural", as the wire menu or the preferences menu chooses it.
        e.vm->setPreference(ZT_View_WireIn::kTypeName, "WireWeight", "natural", 0, 1, 1);
        ZT_WireState::get().weightIndex = ZT_Wires::kNatural;
    }
    // Plugs every cable to source A or B, as a patch load would.
    void plugAll(float value) {
        for (int32_t s : selectors) {
            e.door().setValue(s, value);
            e.door().extern_setParameter(s, e.door().getParameterValue(s), false);
        }
    }
    int32_t cachedImages() {
        int32_t n = 0;
        for (ZT_View_WireIn* in : ins) {
            if (in == nullptr) continue;
            std::lock_guard<std::mutex> lock(in->wireImage().mutex);
            n += in->wireImage().image.isComplete() && !in->wireImage().pending;
        }
        return n;
    }
};

class WireThread : public ::testing::Test {
protected:
    void TearDown() override { ZT_WirePaintThread::shared().stop(); }
};

TEST_F(WireThread, TwoEditorsShareTheWorkerAndOneClosesWithJobsQueued) {
    auto first = std::make_unique<WireThreadEditor>();
    auto second = std::make_unique<WireThreadEditor>();
    ZT_WirePaintThread& worker = ZT_WirePaintThread::shared();
    first->plugAll(1.0f);
    second->plugAll(1.0f);
    ASSERT_TRUE(worker.waitUntilIdle(kGuard));
    EXPECT_EQ(first->cachedImages(), kCables);
    EXPECT_EQ(second->cachedImages(), kCables);
    // The finished images are shown from the boss's timer and the paint pass.
    first->e.tick();
    first->e.vm->redrawAll();
    first->e.tick();

    // New shapes for both editors, then the first editor's view goes away
    // with its jobs still queued: they are purged and the worker joined.
    first->plugAll(2.0f);
    second->plugAll(2.0f);
    first->e.vm->prepareForWindowRemoval();
    EXPECT_FALSE(worker.isRunning());
    first.reset();
    // The other editor's jobs stay queued; its next change starts the worker again.
    second->ins[5]->setProperty("WireColor", 0, "4");
    // The boss's colour map drops the queued jobs of its wires (they are
    // about to be replayed); the next paint pass queues every cable whose
    // image is still pending.
    second->e.vm->redrawAll();
    second->e.vm->paint(nullptr);
    ASSERT_TRUE(worker.waitUntilIdle(kGuard));
    EXPECT_EQ(worker.queuedJobs(), 0u);
    EXPECT_EQ(second->cachedImages(), kCables);
}

TEST_F(WireThread, SocketsDestroyedWhileTheirCablesArePainted) {
    auto editor = std::make_unique<WireThreadEditor>();
    ZT_WirePaintThread& worker = ZT_WirePaintThread::shared();
    for (int32_t round = 0; round < 4; ++round) {
        editor->plugAll(static_cast<float>(1 + round % 2));
        // Destroy a few sockets at once, whatever the worker is on.
        for (int32_t i = 3 + round; i < kCables; i += 7) {
            ZT_View_WireIn*& in = editor->ins[static_cast<size_t>(i)];
            if (in == nullptr) continue;
            in->unlink();
            delete in;
            in = nullptr;
        }
    }
    ASSERT_TRUE(worker.waitUntilIdle(kGuard));
    // Closing the whole editor while jobs are queued.
    editor->plugAll(1.0f);
    editor.reset();
    ASSERT_TRUE(worker.waitUntilIdle(kGuard));
    EXPECT_EQ(worker.queuedJobs(), 0u);
}

// A job asked for again while the worker paints the first one (a cable
// recoloured, moved or re-weighted meanwhile): when the first is done the
// image stays pending and unchanged, and the newer job's picture is the
// one kept. Before, the first job's end cleared the flag and showed its
// out-of-date colour until the second was painted.
TEST_F(WireThread, AJobAskedForAgainMeanwhileKeepsTheImagePendingUntilTheNewerOneIsDone) {
    ZT_WireImage image;
    ZT_WirePaintThread& worker = ZT_WirePaintThread::shared();
    const auto job = [&](float red, float blue) {
        ZT_WirePaintJob j;
        j.owner = &image;
        j.image = &image;
        j.makeContext = &HeldFactory::make;
        j.count = 3;
        j.points[0] = {4, 4};
        j.points[1] = {30, 30};
        j.points[2] = {56, 4};
        j.rect = {0, 0, 64, 40};
        j.red = red;
        j.blue = blue;
        j.width = 6.0f;
        std::lock_guard<std::mutex> lock(image.mutex);
        image.pending = true;
        j.generation = ++image.generation;
        return j;
    };
    const auto pending = [&] {
        std::lock_guard<std::mutex> lock(image.mutex);
        return image.pending;
    };
    ASSERT_TRUE(worker.queue(job(1.0f, 0.0f)));  // red
    ASSERT_TRUE(HeldFactory::waitEntered(1));
    ASSERT_TRUE(worker.queue(job(0.0f, 1.0f)));  // blue, while red is painted
    HeldFactory::release(1);
    ASSERT_TRUE(HeldFactory::waitEntered(2));  // the worker is on blue now
    EXPECT_TRUE(pending()) << "red is out of date";
    {
        std::lock_guard<std::mutex> lock(image.mutex);
        EXPECT_FALSE(image.image.isComplete()) << "red was not kept";
    }
    HeldFactory::release(2);
    ASSERT_TRUE(worker.waitUntilIdle(kGuard));
    EXPECT_FALSE(pending());
    std::lock_guard<std::mutex> lock(image.mutex);
    EXPECT_TRUE(image.image.isComplete());
}

}  // namespace
