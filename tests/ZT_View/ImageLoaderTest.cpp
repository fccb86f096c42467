// The image loader: one decoding thread shared by the editors of the
// process, images swapped in by the frame timer on the main thread, and an
// editor's close that stops its share of the work so that nothing is
// delivered to it afterwards (the sanitizer build watches for that).
#include <gtest/gtest.h>

#include "ZT_View/Graphics/ZT_PngFileGraphic.h"
#include "ZT_View/Graphics/ZT_ImageLoader.h"
#include "ZT_View/ControlBase/ZT_ViewControl.h"
#include "tests/support/PngWriter.h"
#include "tests/support/TestSupport.h"
#include "tests/support/TestViewMan.h"
#include "tests/support/ViewTestControl.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

using ZT_Test::TestControl;
using ZT_Test::TestViewMan;
using ZT_Test::ViewRig;

namespace {

// An editor whose Images folder holds `count` PNG files, each held by a
// control of the script (so each is loaded by a control, not in memory).
// The controls are on no layer and never shown: painting would decode their
// images on the main thread, and only the loader may here.
struct LoaderEditor {
    ViewRig rig;
    std::vector<TestControl*> shown;
    TestViewMan* vm = nullptr;

    explicit LoaderEditor(int count, int delayMs = 0) {
        std::vector<uint8_t> pixels(64 * 64 * 4);
        for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 7);
        for (size_t i = 3; i < pixels.size(); i += 4) pixels[i] = 255;
        for (int i = 0; i < count; ++i)
            rig.data.write("Images/picture" + std::to_string(i) + ".png",
                           ZT_Test::encodePngRgba8(64, 64, pixels));
        vm = &rig.open([this, count](TestViewMan& v, ZT_ViewControl* root) {
            for (int i = 0; i < count; ++i) {
                TestControl* c = TestControl::make(v, {static_cast<float>(i) * 20.0f, 0, 16, 16});
                root->addControl(c, 0, false);
                c->setGraphic(v.getGraphic(("picture" + std::to_string(i)).c_str()), 0);
                shown.push_back(c);
            }
        });
        vm->setImageLoadDelayMs(delayMs);
        vm->setImagesMayLoad(true);
        vm->requestImageLoad(false);
    }
    int loaded() {
        int n = 0;
        for (TestControl* c : shown)
            if (auto* g = dynamic_cast<ZT_PngFileGraphic*>(c->getGraphic(0)))
                n += g->isLoaded() ? 1 : 0;
        return n;
    }
};

// Ticks the editors until `done`, at most a minute (a bound for a loader
// that stopped).
template <typename Done>
bool loaderTickUntil(std::initializer_list<TestViewMan*> editors, Done done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        for (TestViewMan* vm : editors) vm->timerUpdate();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// A job that waits for a signal while it decodes.
class GatedJob : public ZT_ImageDecodeJob {
public:
    void decode() override {
        std::unique_lock<std::mutex> lock(mutex);
        started = true;
        changed.notify_all();
        changed.wait(lock, [this] { return open; });
        decoded = true;
    }
    void deliver() override { delivered = true; }
    void release() {
        std::lock_guard<std::mutex> lock(mutex);
        open = true;
        changed.notify_all();
    }
    void waitStarted() {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [this] { return started; });
    }
    std::mutex mutex;
    std::condition_variable changed;
    bool started = false, open = false;
    std::atomic<bool> decoded{false}, delivered{false};
};

class CountingJob : public ZT_ImageDecodeJob {
public:
    void decode() override { decoded = true; }
    void deliver() override {}
    std::atomic<bool> decoded{false};
};

}  // namespace

TEST(ImageLoader, TwoEditorsShareOneThreadThatOnlyDecodes) {
    ZT_Test::ScopedHome home;
    LoaderEditor one(12), two(3);
    EXPECT_EQ(one.loaded(), 0);
    EXPECT_EQ(two.loaded(), 0);
    ASSERT_TRUE(loaderTickUntil({one.vm, two.vm}, [&] {
        return one.loaded() == 12 && two.loaded() == 3 && !one.vm->isImageLoaderRunning() &&
               !two.vm->isImageLoaderRunning();
    }));
    EXPECT_EQ(one.vm->imageLoaderThread(), two.vm->imageLoaderThread());
    EXPECT_NE(one.vm->imageLoaderThread(), std::this_thread::get_id());
    EXPECT_NE(one.vm->imageLoaderThread(), std::thread::id());
}

TEST(ImageLoader, NothingStartsBeforeImagesMayLoad) {
    ZT_Test::ScopedHome home;
    LoaderEditor e(2);
    e.vm->setImagesMayLoad(false);
    for (int i = 0; i < 10; ++i) {
        e.vm->requestImageLoad(false);
        e.vm->timerUpdate();
    }
    EXPECT_FALSE(e.vm->isImageLoaderRunning());
    EXPECT_EQ(e.vm->imageLoaderThread(), std::thread::id());
}

TEST(ImageLoader, ClosingAnEditorStopsItsShareAndTheOtherGoesOn) {
    ZT_Test::ScopedHome home;
    LoaderEditor staying(4);
    auto closing = std::make_unique<LoaderEditor>(6, 60000);  // waits a minute before it starts
    closing->vm->timerUpdate();
    ASSERT_TRUE(closing->vm->isImageLoaderRunning());
    const auto before = std::chrono::steady_clock::now();
    closing.reset();  // beforeDelete interrupts the wait, nothing of it is decoded or delivered
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(5));
    ASSERT_TRUE(loaderTickUntil({staying.vm}, [&] { return staying.loaded() == 4; }));

    // Closed in the middle of its work: whatever was in flight is dropped.
    auto busy = std::make_unique<LoaderEditor>(8);
    busy->vm->timerUpdate();
    busy.reset();
    staying.vm->timerUpdate();
}

TEST(ImageLoader, CancelWaitsForTheJobInFlightAndDropsTheRest) {
    ZT_ImageLoaderClient client("test-loader");
    auto gated = std::make_shared<GatedJob>();
    auto queued = std::make_shared<CountingJob>();
    client.submit({gated, queued}, std::chrono::milliseconds(0));
    gated->waitStarted();
    EXPECT_TRUE(client.isBusy());
    // The gate opens once cancel has dropped the queue (both under the
    // loader's mutex): opened before that, the thread would go on to decode
    // the queued job.
    std::thread opener([gated, &client] {
        ZT_Test::waitUntil([&] { return client.isCancelled(); }, 60.0);
        gated->release();
    });
    client.cancel();  // returns once the gated job has left the thread
    EXPECT_TRUE(gated->decoded);
    EXPECT_FALSE(queued->decoded);
    EXPECT_TRUE(client.takeFinished().empty());
    EXPECT_FALSE(client.isBusy());
    client.submit({std::make_shared<CountingJob>()}, std::chrono::milliseconds(0));  // refused
    EXPECT_FALSE(client.isBusy());
    opener.join();
    EXPECT_FALSE(gated->delivered);
}
