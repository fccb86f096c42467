// The X11 window: creation as a child or top-level window, presenting
// pixels, and the events real input gives (xdotool as the user).
#include "Platform/ZT_EditorKeys.h"
#include "tests/Platform/X11/X11TestRig.h"

#include <poll.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using ZT_Platform::WindowEvent;
using ZT_Platform::WindowEventType;
using ZT_X11Rig::pumpFor;
using ZT_X11Rig::pumpUntil;
using ZT_X11Rig::RawDisplay;
using ZT_X11Rig::Recorder;
using ZT_X11Rig::xdotool;

std::string x11WindowTestHex(uint64_t id) {
    char text[32];
    std::snprintf(text, sizeof text, "%llu", static_cast<unsigned long long>(id));
    return text;
}

// What a window manager sends when the close button is pressed, from the
// test's own connection, and synced.
void x11WindowTestSendClose(RawDisplay& raw, ZT_Platform::Window& window) {
    XEvent close = {};
    close.xclient.type = ClientMessage;
    close.xclient.window = window.nativeId();
    close.xclient.message_type = raw.atom("WM_PROTOCOLS");
    close.xclient.format = 32;
    close.xclient.data.l[0] = static_cast<long>(raw.atom("WM_DELETE_WINDOW"));
    XSendEvent(raw.display, window.nativeId(), False, NoEventMask, &close);
    XSync(raw.display, False);
}

// A child window of 120 x 80 in another client's window, as a host's.
std::unique_ptr<ZT_Platform::Window> x11WindowTestChildOf(::Window parent) {
    ZT_Platform::WindowOptions options;
    options.parent = parent;
    options.width = 120;
    options.height = 80;
    return ZT_Platform::platformFactory().createWindow(options);
}

TEST(X11Window, ChildIsMadeUnmappedWithItsXEmbedInfo) {
    ZT_REQUIRE_XVFB();
    RawDisplay raw;
    ASSERT_NE(raw.display, nullptr);
    const ::Window parent =
        XCreateSimpleWindow(raw.display, DefaultRootWindow(raw.display), 0, 0, 300, 200, 0, 0, 0);
    XMapWindow(raw.display, parent);
    XSync(raw.display, False);

    auto child = x11WindowTestChildOf(parent);
    ASSERT_NE(child, nullptr);
    XSync(raw.display, False);

    // Version 0, flags 0 ("mapped" clear): the embedder maps it.
    EXPECT_EQ(raw.longs(child->nativeId(), "_XEMBED_INFO"), (std::vector<long>{0, 0}));
    XWindowAttributes attributes = {};
    XGetWindowAttributes(raw.display, child->nativeId(), &attributes);
    EXPECT_EQ(attributes.map_state, IsUnmapped);
    ::Window rootReturn = 0, parentReturn = 0, *children = nullptr;
    unsigned int count = 0;
    XQueryTree(raw.display, child->nativeId(), &rootReturn, &parentReturn, &children, &count);
    if (children != nullptr) XFree(children);
    EXPECT_EQ(parentReturn, parent);

    // What an outside tool reads.
    if (ZT_Test::haveProgram("xprop")) {
        std::string out;
        ASSERT_EQ(ZT_Test::runTool(
                      {"xprop", "-id", x11WindowTestHex(child->nativeId()), "_XEMBED_INFO"}, &out),
                  0);
        EXPECT_NE(out.find("_XEMBED_INFO(_XEMBED_INFO) = 0x0, 0x0"), std::string::npos) << out;
    }
    child.reset();
    XDestroyWindow(raw.display, parent);
}

// A host hides its plug-in window by unmapping its own window, which the
// server tells our child nothing of: the window follows the windows above
// it (here two levels of another client's) and says when it stops and
// starts being viewable, when another window covers it wholly and when
// the host's window goes.
TEST(X11Window, AChildFollowsWhetherItCanBeSeen) {
    ZT_REQUIRE_XVFB();
    RawDisplay raw;
    ASSERT_NE(raw.display, nullptr);
    const ::Window root = DefaultRootWindow(raw.display);
    const ::Window top = XCreateSimpleWindow(raw.display, root, 0, 0, 300, 200, 0, 0, 0);
    const ::Window inner = XCreateSimpleWindow(raw.display, top, 10, 10, 200, 150, 0, 0, 0);
    XMapWindow(raw.display, inner);
    XMapWindow(raw.display, top);
    XSync(raw.display, False);

    auto child = x11WindowTestChildOf(inner);
    ASSERT_NE(child, nullptr);
    Recorder recorder;
    child->setListener(&recorder);
    EXPECT_FALSE(child->isViewable()) << "made unmapped";
    child->map();
    auto reaches = [&](bool viewable, bool obscured) {
        return pumpUntil(
            *child,
            [&] { return child->isViewable() == viewable && child->isObscured() == obscured; },
            20.0);
    };
    ASSERT_TRUE(reaches(true, false));
    XUnmapWindow(raw.display, top);  // the host hides its window
    XSync(raw.display, False);
    ASSERT_TRUE(reaches(false, false));
    XMapWindow(raw.display, top);
    XSync(raw.display, False);
    ASSERT_TRUE(reaches(true, false));
    const ::Window cover = XCreateSimpleWindow(raw.display, root, 0, 0, 400, 300, 0, 0, 0);
    XMapRaised(raw.display, cover);
    XSync(raw.display, False);
    ASSERT_TRUE(reaches(true, true));
    XDestroyWindow(raw.display, cover);
    XSync(raw.display, False);
    ASSERT_TRUE(reaches(true, false));

    std::vector<std::pair<bool, bool>> told;
    for (const WindowEvent& e : recorder.of(WindowEventType::VisibilityChanged))
        told.emplace_back(e.viewable, e.obscured);
    EXPECT_EQ(told,
              (std::vector<std::pair<bool, bool>>{
                  {true, false}, {false, false}, {true, false}, {true, true}, {true, false}}));

    XDestroyWindow(raw.display, top);  // the host's window goes, ours with it
    XSync(raw.display, False);
    ASSERT_TRUE(pumpUntil(
        *child, [&] { return !recorder.of(WindowEventType::Destroyed).empty(); }, 20.0));
    EXPECT_FALSE(child->isViewable());
}

// Presenting copies exactly the rectangles asked for, through shared
// memory and (ZT_X11_NO_SHM) through the connection.
void x11WindowPresentCase(bool sharedMemory) {
    if (!sharedMemory) setenv("ZT_X11_NO_SHM", "1", 1);
    Recorder recorder;
    auto window = ZT_X11Rig::openTopLevel(recorder, 64, 48);
    unsetenv("ZT_X11_NO_SHM");
    ASSERT_NE(window, nullptr);
    const int w = 64, h = 48;
    std::vector<uint8_t> pixels(static_cast<size_t>(w) * h * 4);
    auto fill = [&](uint32_t argb) {
        for (size_t i = 0; i < pixels.size(); i += 4) {
            pixels[i] = argb & 0xFF;
            pixels[i + 1] = (argb >> 8) & 0xFF;
            pixels[i + 2] = (argb >> 16) & 0xFF;
            pixels[i + 3] = 0xFF;
        }
    };
    fill(0xFF000000);
    const ZT_Platform::PixelRect all = {0, 0, w, h};
    window->present(pixels.data(), w * 4, w, h, &all, 1);
    EXPECT_EQ(window->presentsThroughSharedMemory(), sharedMemory);
    fill(0xFF3366CC);
    // One rectangle inside, one reaching past the window (clipped).
    const ZT_Platform::PixelRect rects[] = {{4, 6, 10, 8}, {50, 40, 30, 30}};
    window->present(pixels.data(), w * 4, w, h, rects, 2);

    RawDisplay raw;
    const std::vector<uint32_t> got = raw.pixels(window->nativeId(), 0, 0, w, h);
    ASSERT_EQ(got.size(), static_cast<size_t>(w * h));
    int wrong = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool inside = (x >= 4 && x < 14 && y >= 6 && y < 14) || (x >= 50 && y >= 40);
            wrong += got[static_cast<size_t>(y * w + x)] != (inside ? 0x3366CCu : 0u) ? 1 : 0;
        }
    EXPECT_EQ(wrong, 0);
}

TEST(X11Window, PresentsTheRectanglesThroughSharedMemory) {
    ZT_REQUIRE_XVFB();
    x11WindowPresentCase(true);
}

TEST(X11Window, PresentsTheRectanglesThroughTheConnection) {
    ZT_REQUIRE_XVFB();
    x11WindowPresentCase(false);
}

TEST(X11Window, RealClicksWheelAndModifiersArriveAsEditorEvents) {
    ZT_REQUIRE_XVFB();
    ZT_REQUIRE_TOOL("xdotool", "xdotool");
    Recorder recorder;
    auto window = ZT_X11Rig::openTopLevel(recorder, 200, 150, 10, 10);
    ASSERT_NE(window, nullptr);
    const std::string id = x11WindowTestHex(window->nativeId());
    ASSERT_TRUE(xdotool({"mousemove", "--window", id, "50", "40"}));
    ASSERT_TRUE(xdotool({"click", "--repeat", "2", "--delay", "60", "1"}));
    ASSERT_TRUE(xdotool({"click", "3"}));
    ASSERT_TRUE(xdotool({"click", "4"}));
    ASSERT_TRUE(xdotool({"click", "5"}));
    ASSERT_TRUE(xdotool({"click", "6"}));
    ASSERT_TRUE(xdotool({"keydown", "shift", "click", "1", "keyup", "shift"}));
    ASSERT_TRUE(pumpUntil(*window, [&] {
        return recorder.of(WindowEventType::ButtonDown).size() >= 4 &&
               recorder.of(WindowEventType::WheelTurned).size() >= 3;
    }));
    const auto presses = recorder.of(WindowEventType::ButtonDown);
    ASSERT_EQ(presses.size(), 4u);
    EXPECT_EQ(presses[0].button, 1);
    EXPECT_EQ(presses[0].clickCount, 1);
    EXPECT_EQ(presses[1].clickCount, 2);  // 60 ms later, same place
    EXPECT_NEAR(presses[1].x, 50, 0.5);
    EXPECT_NEAR(presses[1].y, 40, 0.5);
    EXPECT_EQ(presses[2].button, 3);
    EXPECT_EQ(presses[2].clickCount, 1);  // another button starts again
    EXPECT_EQ(presses[2].modifiers, 0u);  // the view adds Control for it
    EXPECT_EQ(presses[3].modifiers, ZT_Modifier::Shift);
    const auto wheel = recorder.of(WindowEventType::WheelTurned);
    ASSERT_EQ(wheel.size(), 3u);
    EXPECT_EQ(wheel[0].wheelY, 1.0);
    EXPECT_EQ(wheel[1].wheelY, -1.0);
    EXPECT_EQ(wheel[2].wheelX, 1.0);
    EXPECT_EQ(recorder.of(WindowEventType::ButtonUp).size(), 4u);  // wheel buttons have none
}

// A press, a drag and a release that wait in the queue together (a quick
// drag, or any drag while the host was busy) keep their order: the motion
// events before the press are compressed among themselves, never with the
// drag's motion behind it.
TEST(X11Window, QueuedDragMotionStaysBetweenPressAndRelease) {
    ZT_REQUIRE_XVFB();
    ZT_REQUIRE_TOOL("xdotool", "xdotool");
    Recorder recorder;
    auto window = ZT_X11Rig::openTopLevel(recorder, 200, 150, 10, 10);
    ASSERT_NE(window, nullptr);
    const std::string id = x11WindowTestHex(window->nativeId());
    recorder.clear();
    // Nothing is dispatched until the tool is done: all of it is queued.
    ASSERT_TRUE(
        xdotool({"mousemove", "--window", id, "5", "5", "mousemove", "--window", id, "50", "40",
                 "mousedown", "1", "mousemove", "--window", id, "50", "80", "mouseup", "1"}));
    ASSERT_TRUE(
        pumpUntil(*window, [&] { return !recorder.of(WindowEventType::ButtonUp).empty(); }));
    std::vector<std::string> order;
    for (const auto& e : recorder.events) {
        if (e.type == WindowEventType::ButtonDown)
            order.push_back("down " + std::to_string(int(e.y)));
        if (e.type == WindowEventType::ButtonUp) order.push_back("up " + std::to_string(int(e.y)));
        if (e.type == WindowEventType::PointerMoved && int(e.y) == 80) order.push_back("moved 80");
    }
    EXPECT_EQ(order, (std::vector<std::string>{"down 40", "moved 80", "up 80"}));
}

TEST(X11Window, KeysArriveAsEditorCodesAndTypedText) {
    ZT_REQUIRE_XVFB();
    ZT_REQUIRE_TOOL("xdotool", "xdotool");
    Recorder recorder;
    auto window = ZT_X11Rig::openTopLevel(recorder, 200, 150, 10, 10);
    ASSERT_NE(window, nullptr);
    window->takeInputFocus();
    window->flush();
    ASSERT_TRUE(xdotool({"key", "--delay", "20", "Left", "Right", "Up", "Down", "BackSpace",
                         "Delete", "Return", "Escape", "Tab", "a", "ctrl+u", "F5"}));
    ZT_Test::mapEacuteForTyping();
    const int typing = ZT_Test::startTool({"xdotool", "type", "--delay", "100", "é"});
    ASSERT_TRUE(
        pumpUntil(*window, [&] { return recorder.of(WindowEventType::KeyDown).size() >= 13; }));
    ZT_Test::waitTool(typing, 5.0);
    const auto keys = recorder.of(WindowEventType::KeyDown);
    // clang-format off
    const int32_t expected[] = {ZT_Key::Left, ZT_Key::Right, ZT_Key::Up, ZT_Key::Down,
                                ZT_Key::BackSpace, ZT_Key::Delete, ZT_Key::Return, ZT_Key::Escape,
                                ZT_Key::Tab, 'a', 'u', ZT_Key::NoCode};
    // clang-format on
    for (size_t i = 0; i < 12; ++i) EXPECT_EQ(keys[i].key, expected[i]) << "key " << i;
    EXPECT_EQ(keys[9].text, "a");
    EXPECT_TRUE(keys[6].text.empty());  // Return types nothing
    // Control adds the Command bit for keys and types nothing.
    EXPECT_EQ(keys[10].modifiers, ZT_Modifier::Control | ZT_Modifier::Command);
    EXPECT_TRUE(keys[10].text.empty());
    EXPECT_EQ(keys[12].text, "\xC3\xA9");  // é, through the input method
    EXPECT_EQ(keys[12].key, ZT_Key::NoCode);
    // Modifier keys are no keys of their own: the mask changes.
    const auto changes = recorder.of(WindowEventType::ModifiersChanged);
    ASSERT_GE(changes.size(), 2u);
    EXPECT_EQ(changes[0].modifiers, ZT_Modifier::Control | ZT_Modifier::Command);
    EXPECT_EQ(changes[1].modifiers, 0u);
}

TEST(X11Window, FocusChangesButNotThoseOfGrabs) {
    ZT_REQUIRE_XVFB();
    Recorder recorder;
    auto window = ZT_X11Rig::openTopLevel(recorder, 100, 100);
    ASSERT_NE(window, nullptr);
    window->takeInputFocus();
    ASSERT_TRUE(
        pumpUntil(*window, [&] { return !recorder.of(WindowEventType::FocusGained).empty(); }));
    recorder.clear();
    ASSERT_TRUE(window->grabInput());
    window->releaseInput();
    pumpFor(*window, 0.1);
    EXPECT_TRUE(recorder.of(WindowEventType::FocusLost).empty());
    EXPECT_TRUE(recorder.of(WindowEventType::FocusGained).empty());

    Recorder otherRecorder;
    auto other = ZT_X11Rig::openTopLevel(otherRecorder, 50, 50, 300, 0);
    ASSERT_NE(other, nullptr);
    other->takeInputFocus();
    ASSERT_TRUE(
        pumpUntil(*window, [&] { return !recorder.of(WindowEventType::FocusLost).empty(); }));
}

TEST(X11Window, CloseButtonAndSafeSize) {
    ZT_REQUIRE_XVFB();
    Recorder recorder;
    auto window = ZT_X11Rig::openTopLevel(recorder, 100, 80);
    ASSERT_NE(window, nullptr);
    RawDisplay raw;
    // A work area as a window manager publishes it.
    const long area[4] = {0, 30, 1280, 900};
    XChangeProperty(raw.display, DefaultRootWindow(raw.display), raw.atom("_NET_WORKAREA"),
                    XA_CARDINAL, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(area),
                    4);
    XSync(raw.display, False);
    const ZT_Platform::PixelRect safe = window->safeSize();
    EXPECT_EQ(safe.width, 1280);
    EXPECT_EQ(safe.height, 900);
    XDeleteProperty(raw.display, DefaultRootWindow(raw.display), raw.atom("_NET_WORKAREA"));

    x11WindowTestSendClose(raw, *window);
    EXPECT_TRUE(
        pumpUntil(*window, [&] { return !recorder.of(WindowEventType::CloseRequested).empty(); }));
}

// A timer tick serves the window without reading its connection (an idle
// editor's tick read it six times, finding nothing): what arrived waits for
// the descriptor's reader, the host's event handler, and a flush with
// nothing to send reads nothing either. What a round trip of the window's
// own brought in is handled by the tick.
TEST(X11Window, ATickReadsNothingButHandlesWhatARoundTripBroughtIn) {
    ZT_REQUIRE_XVFB();
    Recorder recorder;
    auto window = ZT_X11Rig::openTopLevel(recorder, 100, 80);
    ASSERT_NE(window, nullptr);
    RawDisplay raw;
    const auto readableWithin = [&](int milliseconds) {
        pollfd p = {window->fileDescriptor(), POLLIN, 0};
        return poll(&p, 1, milliseconds) > 0;
    };
    // Whatever the opening left: sent, read and handled.
    window->flush();
    while (readableWithin(0)) window->dispatchEvents();
    window->dispatchQueuedEvents();
    const auto closes = [&] { return recorder.of(WindowEventType::CloseRequested).size(); };
    const auto sendClose = [&] { x11WindowTestSendClose(raw, *window); };

    sendClose();
    ASSERT_TRUE(readableWithin(5000));
    window->dispatchQueuedEvents();
    window->flush();
    EXPECT_EQ(closes(), 0u) << "handled without the descriptor's reader";
    EXPECT_TRUE(readableWithin(0)) << "the tick read the connection";
    window->dispatchEvents();
    EXPECT_EQ(closes(), 1u);
    EXPECT_FALSE(readableWithin(0));

    sendClose();
    ASSERT_TRUE(readableWithin(5000));
    double x = 0, y = 0;
    window->pointerPosition(&x, &y);  // a round trip: reads the event before its reply
    window->dispatchQueuedEvents();
    EXPECT_EQ(closes(), 2u) << "what the round trip read";
}

}  // namespace
