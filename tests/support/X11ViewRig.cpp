#include "tests/support/X11ViewRig.h"

#include "tests/support/ViewTestControl.h"
#include "tests/support/ViewTestLabel.h"
#include "tests/support/XTestSupport.h"

#include <X11/Xlib.h>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace ZT_Test {

namespace {

// Sends the editor's window an event nobody handles, so that a loop
// waiting in poll (no timer runs while a menu is open) looks at its `done`
// again once the tool has finished.
void x11RigWakeWindow(const std::string& id) {
    if (id.empty()) return;
    Display* d = XOpenDisplay(xDisplay().c_str());
    if (d == nullptr) return;
    XEvent e = {};
    e.xclient.type = ClientMessage;
    e.xclient.window = static_cast<Window>(std::stoull(id));
    e.xclient.message_type = XInternAtom(d, "ZT_TEST_WAKE", False);
    e.xclient.format = 32;
    XSendEvent(d, e.xclient.window, False, NoEventMask, &e);
    XFlush(d);
    XCloseDisplay(d);
}

}  // namespace

X11TestViewMan::X11TestViewMan(ZT_View_Interface* door, ZT_Pulsemire_X11View* view,
                               const ZT_ProcessDescription* description)
    : ZT_X11_ViewMan(door, nullptr, nullptr, view) {
    if (description != nullptr) setProcessDescription(description);
}

void X11TestViewMan::loadSetup(const std::string& path, int32_t editable, const char* parentName) {
    if (!script) {
        ZT_X11_ViewMan::loadSetup(path, editable, parentName);
        return;
    }
    if (m_editorRoot != nullptr) script(*this, m_editorRoot);
}

X11ViewRig::X11ViewRig(const char* product, float guiScale) : base(product, guiScale) {}

X11ViewRig::~X11ViewRig() {
    view.reset();  // the view manager goes with it, before the door
}

X11TestViewMan& X11ViewRig::open(X11TestViewMan::Script script, bool window, uint64_t parent) {
    view = std::make_unique<ZT_Pulsemire_X11View>();
    auto* vm = new X11TestViewMan(&base.door, view.get(), &base.description);
    view->setViewMan(vm, true);
    TestControl::registerType(*vm);
    TestLabel::registerType(*vm);
    vm->script = std::move(script);
    const bool made = window && (parent != 0 ? view->embed(parent, {0, 0, 100, 100})
                                             : view->openTopLevel("editor test", {0, 0, 100, 100}));
    if (made) {
        m_events.view = view.get();
        view->getWindow()->setListener(&m_events);
    }
    ZT_Rect rect = {0, 0, 0, 0};
    vm->setUpGUI(base.data.path().string(), &rect);
    viewMan = vm;
    if (window && view->getWindow() != nullptr) {
        view->getWindow()->move(0, 0);
        // Shown: the server mapped the window and exposed it, and the view
        // has painted and presented what was dirty (an Expose paints that
        // first, then presents the backing store; the frame timer paints
        // only a viewable window). That took 2 to 25 ms for the sanitized
        // window tests at a load of 30 on 8 cores; the bound only ends a
        // window that never shows.
        run(60.0, [this] {
            return m_events.exposes > 0 && !view->isHidden() && view->getPaintedRegionCount() > 0 &&
                   view->getUpdateRects().empty();
        });
        if (m_events.exposes == 0 || view->getPaintedRegionCount() == 0)
            ADD_FAILURE() << "the editor's window was not exposed and painted within 60 s";
    }
    return *vm;
}

void X11ViewRig::run(double seconds, const std::function<bool()>& done) {
    if (viewMan == nullptr) return;
    if (!beside) {
        viewMan->runFor(seconds, done);
        return;
    }
    viewMan->runFor(seconds, [&] {
        beside();
        return done && done();
    });
}

bool X11ViewRig::runUntilPresented(double seconds) {
    if (viewMan == nullptr || view->getWindow() == nullptr) return false;
    // Invalidations wait in the view manager until its next frame tick,
    // which hands them to the view and paints them: a paint after the call
    // with nothing left dirty is the present state.
    const uint64_t painted = view->getPaintedRegionCount();
    const auto presented = [&] {
        return view->getPaintedRegionCount() > painted && view->getUpdateRects().empty();
    };
    run(seconds, presented);
    return presented();
}

void X11ViewRig::WindowEvents::windowEvent(const ZT_Platform::WindowEvent& event) {
    if (event.type == ZT_Platform::WindowEventType::Exposed) ++exposes;
    if (view != nullptr) view->windowEvent(event);
}

void X11ViewRig::catchUpWithServer() {
    ZT_Platform::Window* window = view != nullptr ? view->getWindow() : nullptr;
    if (window == nullptr || viewMan == nullptr) return;
    // The pointer query's answer comes after every event the server made
    // before it; waiting for it queues them, and processEvents handles
    // them.
    double x = 0, y = 0;
    window->pointerPosition(&x, &y);
    viewMan->processEvents();
}

void X11ViewRig::xdotool(const std::vector<std::string>& args, const std::function<bool()>& done,
                         double seconds) {
    std::atomic<bool> finished{false};
    const std::string id = windowId();
    std::thread tool([&] {
        std::vector<std::string> argv = {"xdotool"};
        argv.insert(argv.end(), args.begin(), args.end());
        runTool(argv, nullptr, seconds);
        finished = true;
        x11RigWakeWindow(id);
    });
    // xdotool's input is the server's once the tool has ended (closing its
    // connection waits until the server has handled its requests): then a
    // round trip brings the events that input made.
    bool caughtUp = false;
    run(seconds, [&] {
        if (!finished.load()) return false;
        if (!caughtUp) {
            catchUpWithServer();
            caughtUp = true;
        }
        return !done || done();
    });
    tool.join();
}

void X11ViewRig::dragParameter(int32_t parameter, const std::vector<std::pair<int, int>>& points,
                               const std::string& heldKey, double seconds) {
    if (points.empty()) return;
    const std::string id = windowId();
    const std::string gesture = "setParameterGesture " + std::to_string(parameter);
    const auto at = [&](const std::pair<int, int>& p) {
        return std::vector<std::string>{"mousemove", "--window", id, std::to_string(p.first),
                                        std::to_string(p.second)};
    };
    std::vector<std::string> press = at(points.front());
    if (!heldKey.empty()) press.insert(press.end(), {"keydown", heldKey});
    press.insert(press.end(), {"mousedown", "1"});
    const int32_t began = base.door.count(gesture + " 1");
    // Seen once the gesture began or, for views that send no gestures, the
    // editor tracks the press.
    xdotool(
        press, [&] { return base.door.count(gesture + " 1") > began || viewMan->isTracking(); },
        seconds);
    for (size_t i = 1; i < points.size(); ++i) {
        const float before = base.door.value(parameter);
        xdotool(
            at(points[i]), [&] { return base.door.value(parameter) != before; }, seconds);
    }
    std::vector<std::string> release = {"mouseup", "1"};
    if (!heldKey.empty()) release.insert(release.end(), {"keyup", heldKey});
    const int32_t ended = base.door.count(gesture + " 0");
    xdotool(
        release, [&] { return base.door.count(gesture + " 0") > ended || !viewMan->isTracking(); },
        seconds);
}

std::string X11ViewRig::windowId() const {
    if (view == nullptr || view->getWindow() == nullptr) return {};
    return std::to_string(view->getWindow()->nativeId());
}

}  // namespace ZT_Test
