// Pop-up menus on the editor's window: a right click opens a control's
// menu, a click on an entry reaches its menuCommand, Escape and a click
// outside choose nothing, submenus cascade, Alt shows the Option
// alternates, and an entry of a submenu nobody opened is never shown.
#include "ZT_View/ZT_MenuItem.h"
#include "tests/support/TestSupport.h"
#include "tests/support/ViewTestControl.h"
#include "tests/support/X11ViewRig.h"
#include "tests/support/XTestSupport.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using ZT_Test::TestControl;
using ZT_Test::X11TestViewMan;
using ZT_Test::X11ViewRig;

// A control whose right click shows this menu (model entries):
//   1 "First", 2 separator, 3 "Second", 4 "More" (submenu 1: 5 "Inner"),
//   6 "Plain" (hidden while Alt is held), 7 "Optioned" (its alternate),
//   8 "Ghost" in a menu 7 that no entry opened.
class X11MenuControl : public TestControl {
public:
    using TestControl::TestControl;
    bool mouseDown(const vec2& point, uint32_t modifiers) override {
        if ((modifiers & 2) == 0) return false;
        ZT_ViewMan* vm = m_viewMan;
        vm->beginMenu(this, &point, 0);
        vm->addMenuItem(0, 101, "First", nullptr, 0, nullptr);
        vm->addMenuItem(0, 0, "-", nullptr, ZT_MenuItem::kSeparator, nullptr);
        vm->addMenuItem(0, 103, "Second", nullptr, ZT_MenuItem::kCheckable | ZT_MenuItem::kChecked,
                        nullptr);
        const int32_t more = vm->addSubMenu(0, "More", nullptr, false);
        vm->addMenuItem(more, 105, "Inner", nullptr, 0, nullptr);
        vm->addMenuItem(0, 106, "Plain", nullptr, ZT_MenuItem::kHasOptionAlternate, nullptr);
        vm->addMenuItem(0, 107, "Optioned", nullptr, ZT_MenuItem::kOptionAlternate, nullptr);
        vm->addMenuItem(7, 108, "Ghost", nullptr, 0, nullptr);
        shownInRoot = static_cast<ZT_X11_ViewMan*>(vm)->menuEntriesShown(0, false);
        shownInSeven = static_cast<ZT_X11_ViewMan*>(vm)->menuEntriesShown(7, false);
        ticksAtOpening = timers;
        opened = std::chrono::steady_clock::now();
        // Opens the menu and returns: the answer comes from the events the
        // editor's owner serves, as a host's loop does.
        vm->showPopupMenu(0, 0);
        returnedOpen = static_cast<ZT_X11_ViewMan*>(vm)->isPopupMenuShown();
        return false;
    }
    bool menuCommand(const vec2&, int32_t value, int32_t index, ZT_MenuItem* item) override {
        chosen.push_back(index);
        chosenIds.push_back(item != nullptr ? item->id : 0);
        openSeconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - opened).count();
        ticksWhileOpen = timers - ticksAtOpening;
        return true;
    }
    std::vector<int32_t> chosen, chosenIds, shownInRoot, shownInSeven;
    int32_t ticksAtOpening = 0;
    int32_t ticksWhileOpen = -1;
    std::chrono::steady_clock::time_point opened;
    double openSeconds = 0;
    bool returnedOpen = false;
};

struct X11MenuEditor {
    ZT_Test::ScopedHome home;
    X11ViewRig rig;
    X11MenuControl* control = nullptr;
    X11MenuEditor() {
        rig.open([this](X11TestViewMan& vm, ZT_ViewControl* root) {
            const ZT_Rect b = {0, 0, 400, 300};
            control = new X11MenuControl(&vm, &b);
            control->setTimerEnabled(true);  // counts the frame ticks
            root->addControl(control, ZT_ViewControl::kAllLayers, false);
        });
    }
    // The root menu opens at the pointer + (1, 1); its rows' centres are at
    // 15 (First), 46 (Second), 68 (More) and 90 (Plain / Optioned) below
    // its top, and its width is 122 pixels.
    void act(const std::vector<std::string>& args, size_t answers) {
        rig.xdotool(args, [&] { return control->chosen.size() >= answers; });
    }
    // A right click at (50, 50) of the window; returns once the menu is open
    // (its window mapped and the pointer grabbed).
    bool openMenu() {
        rig.xdotool({"mousemove", "--window", rig.windowId(), "50", "50", "click", "3"},
                    [&] { return rig.viewMan->isPopupMenuShown(); });
        return rig.viewMan->isPopupMenuShown();
    }
};

TEST(X11EditorMenu, AClickedEntryReachesMenuCommandAndEscapeOrOutsideGiveNothing) {
    ZT_REQUIRE_XVFB();
    ZT_REQUIRE_TOOL("xdotool", "xdotool");
    X11MenuEditor e;
    ASSERT_TRUE(e.openMenu());
    // Long enough for a dozen frame ticks, had the timer gone on.
    e.rig.run(0.4);
    e.act({"mousemove", "110", "97", "click", "1"}, 1);
    ASSERT_EQ(e.control->chosen.size(), 1u);
    EXPECT_TRUE(e.control->returnedOpen) << "showPopupMenu returns with the menu open";
    EXPECT_EQ(e.control->chosen[0], 3);  // "Second"
    EXPECT_EQ(e.control->chosenIds[0], 103);
    // The frame timer waited while the menu was open (0.4 s and more).
    EXPECT_GT(e.control->openSeconds, 0.3);
    EXPECT_EQ(e.control->ticksWhileOpen, 0);
    EXPECT_GT(e.control->timers, 0);  // it did tick before
    // The ghost entry is not shown, in no menu.
    EXPECT_EQ(e.control->shownInRoot, (std::vector<int32_t>{1, 2, 3, 4, 6}));
    EXPECT_TRUE(e.control->shownInSeven.empty());

    ASSERT_TRUE(e.openMenu());
    e.act({"key", "Escape"}, 2);
    ASSERT_EQ(e.control->chosen.size(), 2u);
    EXPECT_EQ(e.control->chosen[1], 0);

    ASSERT_TRUE(e.openMenu());
    e.act({"mousemove", "600", "500", "click", "1"}, 3);
    ASSERT_EQ(e.control->chosen.size(), 3u);
    EXPECT_EQ(e.control->chosen[2], 0);
}

TEST(X11EditorMenu, SubmenusCascadeAndAltShowsTheAlternates) {
    ZT_REQUIRE_XVFB();
    ZT_REQUIRE_TOOL("xdotool", "xdotool");
    X11MenuEditor e;
    // "More" at y 51 + 68 opens its submenu to the right (x 171), whose
    // first row is 4 + 11 below 51 + 57 - 4.
    ASSERT_TRUE(e.openMenu());
    e.rig.xdotool({"mousemove", "110", "119"},
                  [&] { return e.rig.viewMan->popupMenuWindows().size() == 2; });
    ASSERT_EQ(e.rig.viewMan->popupMenuWindows().size(), 2u) << "the submenu opened";
    e.act({"mousemove", "200", "119", "mousemove", "211", "119", "click", "1"}, 1);
    ASSERT_EQ(e.control->chosen.size(), 1u);
    EXPECT_EQ(e.control->chosen[0], 5);  // "Inner"
    // With Alt held "Optioned" takes the place of "Plain".
    ASSERT_TRUE(e.openMenu());
    e.rig.xdotool({"keydown", "alt"}, [&] { return e.rig.viewMan->menuShowsAlternates(); });
    ASSERT_TRUE(e.rig.viewMan->menuShowsAlternates());
    e.act({"mousemove", "110", "141", "click", "1", "keyup", "alt"}, 2);
    ASSERT_EQ(e.control->chosen.size(), 2u);
    EXPECT_EQ(e.control->chosen[1], 7);
    EXPECT_EQ(e.control->chosenIds[1], 107);
}

}  // namespace

namespace {

// How many of `windows` the server still lists among the screen's
// top-level windows (where pop-ups live).
size_t x11MenuWindowsLeft(const std::vector<uint64_t>& windows) {
    Display* d = XOpenDisplay(ZT_Test::xDisplay().c_str());
    if (d == nullptr) return windows.size();
    Window rootReturn = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    size_t left = 0;
    if (XQueryTree(d, DefaultRootWindow(d), &rootReturn, &parent, &children, &count) != 0) {
        for (unsigned int i = 0; i < count; ++i)
            for (uint64_t w : windows) left += children[i] == static_cast<Window>(w) ? 1 : 0;
        if (children != nullptr) XFree(children);
    }
    XCloseDisplay(d);
    return left;
}

}  // namespace

// The menu runs no loop of its own: while it is open the editor's owner
// (a host) goes on serving its loop, and when the editor's window goes
// away or is hidden (a host closing its plug-in window does either) the
// menu ends at once with no choice, its windows gone and the pointer
// released.
TEST(X11EditorMenu, TheEditorsWindowGoingEndsAnOpenMenu) {
    ZT_REQUIRE_XVFB();
    ZT_REQUIRE_TOOL("xdotool", "xdotool");
    for (const bool destroy : {false, true}) {
        SCOPED_TRACE(destroy ? "window destroyed" : "window hidden");
        X11MenuEditor e;
        const std::string id = e.rig.windowId();
        ZT_X11_ViewMan* vm = e.rig.viewMan;
        e.rig.xdotool({"mousemove", "--window", id, "50", "50", "click", "3"},
                      [&] { return vm->isPopupMenuShown(); });
        ASSERT_TRUE(vm->isPopupMenuShown());
        const std::vector<uint64_t> windows = vm->popupMenuWindows();
        ASSERT_EQ(windows.size(), 1u);
        Display* host = XOpenDisplay(ZT_Test::xDisplay().c_str());
        ASSERT_NE(host, nullptr);
        const Window editor = static_cast<Window>(std::stoull(id));
        if (destroy)
            XDestroyWindow(host, editor);
        else
            XUnmapWindow(host, editor);
        XSync(host, False);
        XCloseDisplay(host);
        e.rig.run(20.0, [&] { return !e.control->chosen.empty(); });
        ASSERT_EQ(e.control->chosen, std::vector<int32_t>{0}) << "ended with no choice";
        EXPECT_FALSE(vm->isPopupMenuShown());
        EXPECT_EQ(x11MenuWindowsLeft(windows), 0u) << "its windows are gone";
    }
}
