// Cached "natural" cables in the editor's window. Whatever the GUI scale,
// a cable shown from its run image must look exactly like the cable
// painted shaded straight into the window: in the same place, at the same
// size, in its present colour, and leaving the pixels between its runs
// alone (the window here is opaque, so any touch on them would show).
#include <gtest/gtest.h>

#include "ZT_View/Controls/Wires/ZT_View_WireIn.h"
#include "ZT_View/Controls/Wires/ZT_WirePaintThread.h"
#include "ZT_View/Controls/Wires/ZT_WireState.h"
#include "ZT_View/Graphics/ZT_Context.h"
#include "tests/ZT_View/Controls/Wires/WireRig.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using ZT_WireTest::WireRig;

class WireWindow : public ::testing::TestWithParam<float> {
protected:
    void TearDown() override {
        ZT_WirePaintThread::shared().stop();
        ZT_WireState::get().weightIndex = ZT_Wires::kSlim;
    }
};

int32_t wireWindowCachedCables(WireRig& w) {
    int32_t n = 0;
    for (ZT_View_WireIn* in : w.ins) n += in->showsCachedImage();
    return n;
}

// Paints until every cable shows its image: the paint queues the jobs of
// cables without one and the boss's tick replays the stored texts (which
// queues them again); each round waits for the worker.
bool wireWindowSettle(WireRig& w) {
    for (int32_t round = 0; round < 8; ++round) {
        w.e.vm->redrawAll();
        if (!ZT_WirePaintThread::shared().waitUntilIdle(std::chrono::minutes(2))) return false;
        w.e.tick();
        if (wireWindowCachedCables(w) == 3) return true;
    }
    return false;
}

// The window opaque (a warm grey), then painted: from the cached images,
// or with the top layer held back and each cable painted shaded straight
// into the window, in the top layer's order.
std::vector<uint8_t> wireWindowFrame(WireRig& w, bool cached) {
    ZT_Context* window = w.e.vm->getGraphicsContext();
    uint8_t* p = window->getPixels();
    const size_t n = static_cast<size_t>(window->getPixelStride()) * window->getPixelHeight();
    const uint8_t grey[4] = {200, 190, 170, 255};
    for (size_t i = 0; i < n; ++i) std::memcpy(p + i * 4, grey, 4);
    if (cached) {
        w.e.vm->redrawAll();
        return std::vector<uint8_t>(p, p + n * 4);
    }
    w.e.vm->suspendTopLayer(true);  // paints the controls alone
    ZT_Rect all = w.e.vm->getRootControl()->getBounds();
    window->saveState();
    window->setClipRectDirect(&all);
    window->setClipRect(&all);
    for (int32_t i = 0; ZT_ViewControl* c = w.e.vm->getTopLayerControl(i); ++i)
        if (auto* in = dynamic_cast<ZT_View_WireIn*>(c)) in->paintWire(window);
    window->restoreState();
    std::vector<uint8_t> frame(p, p + n * 4);
    w.e.vm->suspendTopLayer(false);
    return frame;
}

// The cached frame against the reference: every pixel the cables leave
// alone keeps the window's grey exactly; a cable pixel may differ by 1 in a
// byte, as the image's own pixel grid rounds a coverage now and then
// differently from the window's (a few pixels at scale 2), but no more.
::testing::AssertionResult wireWindowAlike(const std::vector<uint8_t>& cached,
                                           const std::vector<uint8_t>& expected) {
    if (cached.size() != expected.size()) return ::testing::AssertionFailure() << "sizes differ";
    const uint8_t grey[4] = {200, 190, 170, 255};
    size_t cable = 0, offByOne = 0;
    for (size_t i = 0; i < expected.size(); i += 4) {
        const bool background = std::memcmp(&expected[i], grey, 4) == 0;
        cable += !background;
        for (size_t c = 0; c < 4; ++c) {
            const int d = std::abs(int(cached[i + c]) - int(expected[i + c]));
            if (d == 0) continue;
            if (background || d > 1)
                return ::testing::AssertionFailure()
                       << "pixel " << i / 4 << " byte " << c << ": " << int(cached[i + c])
                       << " against " << int(expected[i + c])
                       << (background ? " on the background" : "");
            ++offByOne;
        }
    }
    if (cable < 1000) return ::testing::AssertionFailure() << "only " << cable << " cable pixels";
    if (offByOne * 100 > cable)
        return ::testing::AssertionFailure() << offByOne << " bytes off by one";
    return ::testing::AssertionSuccess();
}

TEST_P(WireWindow, ACachedCableLooksLikeItsShadedPaint) {
    WireRig w(2048.0f, false, GetParam());
    w.e.vm->setPreference(ZT_View_WireIn::kTypeName, "WireWeight", "natural", 0, 1, 1);
    ZT_WireState::get().weightIndex = ZT_Wires::kNatural;
    // Three crossing cables, as a patch load plugs them.
    w.load(w.source[0], 3);
    w.load(w.source[1], 1);
    w.load(w.source[2], 2);
    ASSERT_TRUE(wireWindowSettle(w));
    EXPECT_TRUE(wireWindowAlike(wireWindowFrame(w, true), wireWindowFrame(w, false)));

    // A socket that moves: its old image is not shown at the new place;
    // the cable is painted directly until its new image is ready.
    w.ins[1]->moveBy(false, false, 17.0f, 9.0f);
    EXPECT_FALSE(w.ins[1]->showsCachedImage());
    ASSERT_TRUE(wireWindowSettle(w));
    EXPECT_TRUE(wireWindowAlike(wireWindowFrame(w, true), wireWindowFrame(w, false)));
}

// GScale 0 is 100 %, 10 is 200 %.
INSTANTIATE_TEST_SUITE_P(Scales, WireWindow, ::testing::Values(0.0f, 10.0f));

}  // namespace
