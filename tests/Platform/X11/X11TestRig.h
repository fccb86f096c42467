// The window tests' rig: windows made through the platform factory on the
// program's X server, a listener that records their events, and a raw
// Xlib connection of the test's own that plays the outside party (reads
// pixels and properties back, owns selections, embeds windows).
#pragma once

#include "Platform/ZT_PlatformFactory.h"
#include "Platform/ZT_PlatformWindow.h"
#include "tests/support/TestSupport.h"
#include "tests/support/XTestSupport.h"

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace ZT_X11Rig {

struct Recorder : ZT_Platform::WindowListener {
    std::vector<ZT_Platform::WindowEvent> events;
    void windowEvent(const ZT_Platform::WindowEvent& event) override { events.push_back(event); }
    std::vector<ZT_Platform::WindowEvent> of(ZT_Platform::WindowEventType type) const {
        std::vector<ZT_Platform::WindowEvent> out;
        for (const auto& e : events)
            if (e.type == type) out.push_back(e);
        return out;
    }
    void clear() { events.clear(); }
};

// Pumps the window's connection until `done` or `seconds` pass.
inline bool pumpUntil(ZT_Platform::Window& window, const std::function<bool()>& done,
                      double seconds = 3.0) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        window.waitForEvents(0.01);
        window.dispatchEvents();
    }
    return true;
}

inline void pumpFor(ZT_Platform::Window& window, double seconds) {
    pumpUntil(
        window, [] { return false; }, seconds);
}

// A top-level window of `width` x `height` at (x, y), mapped and exposed.
inline std::unique_ptr<ZT_Platform::Window> openTopLevel(Recorder& recorder, int width, int height,
                                                         int x = 0, int y = 0) {
    ZT_Platform::WindowOptions options;
    options.width = width;
    options.height = height;
    options.title = "x11 test";
    auto window = ZT_Platform::platformFactory().createWindow(options);
    if (window == nullptr) {
        Display* probe = XOpenDisplay(ZT_Test::xDisplay().c_str());
        ADD_FAILURE() << "no window on " << ZT_Test::xDisplay() << " (the server "
                      << (probe != nullptr ? "answers" : "does not answer") << ")";
        if (probe != nullptr) XCloseDisplay(probe);
        return nullptr;
    }
    window->setListener(&recorder);
    window->move(x, y);
    window->map();
    pumpUntil(*window, [&] { return !recorder.of(ZT_Platform::WindowEventType::Exposed).empty(); });
    return window;
}

// The test's own connection to the server.
struct RawDisplay {
    Display* display = XOpenDisplay(ZT_Test::xDisplay().c_str());
    ~RawDisplay() {
        if (display != nullptr) XCloseDisplay(display);
    }
    Atom atom(const char* name) const { return XInternAtom(display, name, False); }
    // The 32-bit items of a property (empty when missing).
    std::vector<long> longs(::Window w, const char* name) const {
        std::vector<long> out;
        Atom type = None;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display, w, atom(name), 0, 64, False, AnyPropertyType, &type,
                               &format, &items, &after, &data) == Success &&
            format == 32 && data != nullptr) {
            const auto* values = reinterpret_cast<const long*>(data);
            out.assign(values, values + items);
        }
        if (data != nullptr) XFree(data);
        return out;
    }
    // The window's pixels as 0xRRGGBB words, row after row.
    std::vector<uint32_t> pixels(::Window w, int x, int y, int width, int height) const {
        std::vector<uint32_t> out;
        XImage* image = XGetImage(display, w, x, y, static_cast<unsigned>(width),
                                  static_cast<unsigned>(height), AllPlanes, ZPixmap);
        if (image == nullptr) return out;
        for (int row = 0; row < height; ++row)
            for (int col = 0; col < width; ++col)
                out.push_back(static_cast<uint32_t>(XGetPixel(image, col, row) & 0xFFFFFF));
        XDestroyImage(image);
        return out;
    }
};

// Runs xdotool with the arguments; true on success.
inline bool xdotool(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {"xdotool"};
    argv.insert(argv.end(), args.begin(), args.end());
    return ZT_Test::runTool(argv) == 0;
}

}  // namespace ZT_X11Rig
