// A surface in mode 1 ("offscreen buffer") collects the children after it
// in a buffer of its own and blends that into its pane's buffer. The oracle
// is pixman, the compositor cairo draws with: its OVER of the surface's
// buffer onto the pane's buffer as the children before the surface left
// it (a twin pane without the surface and what follows it) gives the
// pane's pixels within 1 LSB per channel (our source-over divides by 256
// where pixman divides by 255).
#include <gtest/gtest.h>

#include <pixman.h>

#include "ZT_View/Graphics/ZT_Context.h"
#include "ZT_View/ZT_View_Pane.h"
#include "ZT_View/ZT_View_Surface.h"
#include "tests/support/TestViewMan.h"
#include "tests/support/ViewTestControl.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

// A pane 120 x 90 with a buffer of its own: two translucent boxes with
// anti-aliased discs, then (withSurface) a mode-1 surface and two more
// boxes that paint into the surface's buffer.
struct SurfacePane {
    ZT_Test::ViewRig rig;
    ZT_View_Pane* pane = nullptr;
    ZT_View_Surface* surface = nullptr;

    SurfacePane(float gscale, bool withSurface) : rig("TestProduct", gscale) {
        ZT_Test::TestViewMan& vm = rig.open([&](ZT_Test::TestViewMan& v, ZT_ViewControl* root) {
            const ZT_Rect b = {10, 20, 120, 90};
            pane = static_cast<ZT_View_Pane*>(ZT_View_Pane::create(&v, &b));
            root->addControl(pane, ZT_ViewControl::kAllLayers, false);
            pane->setUseOffscreen(true);
            const auto box = [&](ZT_Rect r, uint32_t rgba) {
                ZT_Test::TestControl* c = ZT_Test::TestControl::make(v, r);
                c->fillRgba = rgba;
                pane->ZT_ViewControl::addControl(c, ZT_ViewControl::kAllLayers, true);
            };
            box({15, 25, 70, 50}, 0x3366CCB0);
            box({50, 50, 70, 50}, 0xCC331180);
            if (!withSurface) return;
            surface = static_cast<ZT_View_Surface*>(ZT_View_Surface::create(&v, &b));
            surface->compositing = ZT_View_Surface::kOffscreenBuffer;
            pane->ZT_ViewControl::addControl(surface, ZT_ViewControl::kAllLayers, true);
            box({30, 35, 80, 60}, 0x22AA6699);
            box({10, 60, 60, 45}, 0xEEDD2240);
        });
        vm.redrawAll();
    }
};

std::vector<uint32_t> surfacePixels(ZT_Context* c) {
    std::vector<uint32_t> out(static_cast<size_t>(c->getPixelWidth()) * c->getPixelHeight());
    for (int y = 0; y < c->getPixelHeight(); ++y)
        std::copy_n(reinterpret_cast<const uint32_t*>(c->getPixels()) +
                        static_cast<size_t>(y) * c->getPixelStride(),
                    c->getPixelWidth(),
                    out.begin() + static_cast<std::ptrdiff_t>(y) * c->getPixelWidth());
    return out;
}

// pixman's OVER of `source` onto `destination` (premultiplied bytes R, G,
// B, A: PIXMAN_a8b8g8r8 on this little-endian machine).
std::vector<uint32_t> pixmanOver(std::vector<uint32_t> source, std::vector<uint32_t> destination,
                                 int w, int h) {
    pixman_image_t* s = pixman_image_create_bits(PIXMAN_a8b8g8r8, w, h, source.data(), w * 4);
    pixman_image_t* d = pixman_image_create_bits(PIXMAN_a8b8g8r8, w, h, destination.data(), w * 4);
    pixman_image_composite32(PIXMAN_OP_OVER, s, nullptr, d, 0, 0, 0, 0, 0, 0, w, h);
    pixman_image_unref(s);
    pixman_image_unref(d);
    return destination;
}

// The largest difference of one channel between two pictures.
int largestChannelDifference(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    int largest = 0;
    for (size_t i = 0; i < a.size(); ++i)
        for (int shift = 0; shift < 32; shift += 8)
            largest = std::max(largest, std::abs(static_cast<int>((a[i] >> shift) & 0xFF) -
                                                 static_cast<int>((b[i] >> shift) & 0xFF)));
    return largest;
}

}  // namespace

TEST(Surface, ModeOneCompositesThroughItsBufferAsPixmansOver) {
    for (const float gscale : {0.0f, 10.0f}) {  // GUI scale 1 and 2
        SCOPED_TRACE(gscale);
        SurfacePane with(gscale, true), twin(gscale, false);
        ZT_Context* paneBuffer = with.pane->getOffScreenContext();
        ASSERT_NE(paneBuffer, nullptr);
        ASSERT_NE(with.surface->getOffScreenContext(), nullptr);
        const int w = paneBuffer->getPixelWidth(), h = paneBuffer->getPixelHeight();
        EXPECT_EQ(w, gscale == 0.0f ? 120 : 240);
        const std::vector<uint32_t> source = surfacePixels(with.surface->getOffScreenContext());
        const std::vector<uint32_t> before = surfacePixels(twin.pane->getOffScreenContext());
        const std::vector<uint32_t> composited = surfacePixels(paneBuffer);
        ASSERT_EQ(source.size(), composited.size());
        ASSERT_EQ(before.size(), composited.size());
        // The surface's buffer holds the children after it, translucent.
        EXPECT_TRUE(std::any_of(source.begin(), source.end(),
                                [](uint32_t p) { return (p >> 24) != 0 && (p >> 24) != 0xFF; }));
        EXPECT_LE(largestChannelDifference(composited, pixmanOver(source, before, w, h)), 1);
        // The comparison can fail: the pane's buffer without the surface's
        // part is far from it.
        EXPECT_GT(largestChannelDifference(composited, before), 1);
    }
}
