// The wait of the editor-versus-picture tests (waitForWindowPicture): a
// window that shows the picture only after some rounds of its program's
// loop is served while the comparisons run and found equal; one that never
// does is reported with the count and the box of the differing pixels.
#include <gtest/gtest.h>

#include <poll.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/PngWriter.h"
#include "tests/support/TestSupport.h"
#include "tests/support/XTestSupport.h"

#include <X11/Xlib.h>

namespace {

constexpr int kWaitWidth = 80, kWaitHeight = 60;
// The patch the picture has over its black: 10 x 5 pixels at (30, 20).
constexpr int kPatchX = 30, kPatchY = 20, kPatchW = 10, kPatchH = 5;
constexpr unsigned long kPatchRgb = 0xc82828;

// A black top-level window of the test's own connection, mapped and shown
// (its first Expose seen), which paints the patch when asked.
struct PictureWaitWindow {
    Display* display = XOpenDisplay(ZT_Test::xDisplay().c_str());
    Window window = 0;
    GC gc = nullptr;
    PictureWaitWindow() {
        if (display == nullptr) return;
        XSetWindowAttributes attributes = {};
        attributes.background_pixel = 0;
        attributes.override_redirect = True;
        attributes.event_mask = ExposureMask;
        window = XCreateWindow(display, DefaultRootWindow(display), 0, 0, kWaitWidth, kWaitHeight,
                               0, CopyFromParent, InputOutput, CopyFromParent,
                               CWBackPixel | CWOverrideRedirect | CWEventMask, &attributes);
        gc = XCreateGC(display, window, 0, nullptr);
        XMapRaised(display, window);
        XEvent event;
        XWindowEvent(display, window, ExposureMask, &event);  // blocks until shown
    }
    ~PictureWaitWindow() {
        if (display == nullptr) return;
        XFreeGC(display, gc);
        XDestroyWindow(display, window);
        XCloseDisplay(display);
    }
    void paintPatch() {
        XSetForeground(display, gc, kPatchRgb);
        XFillRectangle(display, window, gc, kPatchX, kPatchY, kPatchW, kPatchH);
        XSync(display, False);
    }
    // One round of the window's loop: its connection's input, or a tenth
    // of a second without any.
    void serveOnce() {
        pollfd fd = {ConnectionNumber(display), POLLIN, 0};
        poll(&fd, 1, 100);
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
        }
    }
};

std::string pictureWithPatch() {
    std::vector<uint8_t> rgba(size_t(kWaitWidth) * kWaitHeight * 4, 0);
    for (int y = 0; y < kWaitHeight; ++y)
        for (int x = 0; x < kWaitWidth; ++x) {
            uint8_t* p = &rgba[(size_t(y) * kWaitWidth + x) * 4];
            const bool patch =
                x >= kPatchX && x < kPatchX + kPatchW && y >= kPatchY && y < kPatchY + kPatchH;
            p[0] = patch ? uint8_t(kPatchRgb >> 16) : 0;
            p[1] = patch ? uint8_t(kPatchRgb >> 8) : 0;
            p[2] = patch ? uint8_t(kPatchRgb) : 0;
            p[3] = 255;
        }
    return ZT_Test::encodePngRgba8(kWaitWidth, kWaitHeight, rgba);
}

struct PictureWaitCase {
    const char* what;
    int paintOnRound;  // 0: never
    double seconds;
    const char* expected;
};

TEST(X11PictureWait, ServesTheWindowUntilItShowsThePictureOrSaysWhereItDiffers) {
    ZT_REQUIRE_XVFB();
    ZT_REQUIRE_TOOL("xwd", "x11-apps");
    ZT_REQUIRE_TOOL("compare", "imagemagick");
    const PictureWaitCase cases[] = {
        // The patch comes from the loop's third round: the comparisons
        // before it differ, the wait goes on serving.
        {"painted late", 3, 120.0, "0"},
        // Never painted: the guard ends the wait, the answer names the patch.
        {"never painted", 0, 2.0, "50 pixels differing within 10x5+30+20"},
    };
    for (const PictureWaitCase& c : cases) {
        SCOPED_TRACE(c.what);
        ZT_Test::TempDir dir;
        const std::string png = dir.write("picture.png", pictureWithPatch()).string();
        PictureWaitWindow shown;
        ASSERT_NE(shown.display, nullptr);
        int rounds = 0;
        const std::string answer = ZT_Test::waitForWindowPicture(
            shown.window, png, dir.path().string(),
            [&](const std::function<bool()>& done) {
                if (++rounds == c.paintOnRound) shown.paintPatch();
                if (!done()) shown.serveOnce();
            },
            c.seconds);
        EXPECT_EQ(answer, c.expected);
        if (c.paintOnRound > 0) EXPECT_GE(rounds, c.paintOnRound) << "served while comparing";
    }
}

}  // namespace
