#include "tests/support/X11ViewRig.h"

#include "tests/support/ViewTestControl.h"
#include "tests/support/ViewTestLabel.h"
#include "tests/support/XTestSupport.h"

#include <X11/Xlib.h>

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

X11TestViewMan& X11ViewRig::open(X11TestViewMan::Script script, bool window) {
    view = std::make_unique<ZT_Pulsemire_X11View>();
    auto* vm = new X11TestViewMan(&base.door, view.get(), &base.description);
    view->setViewMan(vm, true);
    TestControl::registerType(*vm);
    TestLabel::registerType(*vm);
    vm->script = std::move(script);
    if (window) view->openTopLevel("editor test", {0, 0, 100, 100});
    ZT_Rect rect = {0, 0, 0, 0};
    vm->setUpGUI(base.data.path().string(), &rect);
    viewMan = vm;
    if (window && view->getWindow() != nullptr) {
        // Shown, and the first frame painted and presented.
        view->getWindow()->move(0, 0);
        run(0.6);
    }
    return *vm;
}

void X11ViewRig::run(double seconds, const std::function<bool()>& done) {
    if (viewMan != nullptr) viewMan->runFor(seconds, done);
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
    run(seconds, [&] { return finished.load() && (!done || done()); });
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
    xdotool(press,
            [&] { return base.door.count(gesture + " 1") > began || viewMan->isTracking(); },
            seconds);
    for (size_t i = 1; i < points.size(); ++i) {
        const float before = base.door.value(parameter);
        xdotool(at(points[i]), [&] { return base.door.value(parameter) != before; }, seconds);
    }
    std::vector<std::string> release = {"mouseup", "1"};
    if (!heldKey.empty()) release.insert(release.end(), {"keyup", heldKey});
    const int32_t ended = base.door.count(gesture + " 0");
    xdotool(release,
            [&] { return base.door.count(gesture + " 0") > ended || !viewMan->isTracking(); },
            seconds);
}

std::string X11ViewRig::windowId() const {
    if (view == nullptr || view->getWindow() == nullptr) return {};
    return std::to_string(view->getWindow()->nativeId());
}

}  // namespace ZT_Test
