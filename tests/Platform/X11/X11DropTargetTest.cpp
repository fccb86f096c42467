// Where a drag out of the window goes, over generated window trees: seeded
// random nestings of windows (some carrying XdndAware of version 5 or of
// the too old 2, some naming an XdndProxy), the dragging window placed
// somewhere in them (a top-level window or a child at any depth, with or
// without a drop target of its own) and the pointer warped into random
// windows. What the drag does at each point (it stays inside, its internal
// calls answering; an aware window hears XdndEnter or XdndPosition; it
// leaves whatever it was over) is compared with a model worked out from
// the trees' own rectangles, not asked of the server: the deepest window
// on the path from the root that takes XDND, unless that path reaches the
// dragging window. A failing case prints its seed and probe; the seeds are
// fixed, so it replays.
#include "tests/Platform/X11/X11TestRig.h"

#include <algorithm>
#include <random>
#include <sstream>

namespace {

using ZT_X11Rig::RawDisplay;
using ZT_X11Rig::Recorder;

// One generated window: its rectangle on the screen, its parent (-1: the
// root), and what it says of XDND.
struct RuleWindow {
    int parent = -1;
    int x = 0, y = 0, width = 0, height = 0;  // on the screen
    int aware = 0;                            // XdndAware version, 0 none
    int proxyAware = -1;  // with a proxy: the proxy's version (0 none); -1 no proxy
    ::Window id = 0;
    bool source = false;  // the dragging window
};

// What the drag does at a point.
struct RuleOutcome {
    enum Kind { Inside, Target, Nothing } kind = Nothing;
    ::Window target = 0;
    bool operator==(const RuleOutcome& o) const {
        return kind == o.kind && (kind != Target || target == o.target);
    }
};

std::string ruleOutcomeText(const RuleOutcome& o) {
    if (o.kind == RuleOutcome::Inside) return "inside";
    if (o.kind == RuleOutcome::Nothing) return "nothing";
    return "window " + std::to_string(o.target);
}

// The model: the path from the root by the rectangles (a later sibling
// lies above an earlier one; children lie within their parents), then the
// rule.
// `outermost`: the first aware window from the root down instead (the
// rule before, which a host's window above the editor defeated), only to
// show that the generated cases tell the two apart.
RuleOutcome ruleModel(const std::vector<RuleWindow>& windows, int px, int py,
                      bool outermost = false) {
    auto contains = [&](const RuleWindow& w) {
        return px >= w.x && px < w.x + w.width && py >= w.y && py < w.y + w.height;
    };
    RuleOutcome outcome;
    int current = -1;
    for (;;) {
        int next = -2;
        for (int i = static_cast<int>(windows.size()) - 1; i >= 0; --i)
            if (windows[size_t(i)].parent == current && windows[size_t(i)].width > 0 &&
                contains(windows[size_t(i)])) {
                next = i;
                break;
            }
        if (next == -2) return outcome;
        const RuleWindow& w = windows[size_t(next)];
        if (w.source) return {RuleOutcome::Inside, 0};
        const int version = w.proxyAware >= 0 ? w.proxyAware : w.aware;
        if (version >= 3) {
            outcome = {RuleOutcome::Target, w.id};
            if (outermost) return outcome;
        }
        current = next;
    }
}

struct RuleSource : ZT_Platform::DragSource {
    int moves = 0, exits = 0;
    std::vector<std::string> dragTypes() override { return {"text/uri-list"}; }
    std::string dragData(const std::string&) override { return {}; }
    int internalDragMoved(double, double, uint32_t) override {
        ++moves;
        return ZT_Platform::kDragCopy;
    }
    void internalDragExited(double, double) override { ++exits; }
    bool internalDragDropped(double, double) override { return false; }
    void dragEnded(int, bool) override {}
};

struct RuleTarget : ZT_Platform::DropTarget {
    void dragEntered(const std::vector<std::string>&, int) override {}
    int dragMoved(double, double, uint32_t) override { return 0; }
    void dragExited(double, double) override {}
    bool dragDropped(double, double) override { return false; }
    void dragEnded() override {}
};

// The outside windows' side of XDND: every message to them recorded, and
// each position answered (refused), as a program that takes nothing there.
struct RulePeers {
    RawDisplay& raw;
    struct Message {
        Atom type;
        ::Window window;  // the window field: the aware window meant
        long position;
    };
    std::vector<Message> messages;
    void drain(::Window source) {
        XSync(raw.display, False);
        while (XPending(raw.display) > 0) {
            XEvent e;
            XNextEvent(raw.display, &e);
            if (e.type != ClientMessage) continue;
            messages.push_back({e.xclient.message_type, e.xclient.window, e.xclient.data.l[2]});
            if (source == 0 || e.xclient.message_type != raw.atom("XdndPosition")) continue;
            XEvent status = {};
            status.xclient.type = ClientMessage;
            status.xclient.window = source;
            status.xclient.message_type = raw.atom("XdndStatus");
            status.xclient.format = 32;
            status.xclient.data.l[0] = static_cast<long>(e.xclient.window);
            status.xclient.data.l[1] = 2;  // refused, send every position
            XSendEvent(raw.display, source, False, NoEventMask, &status);
            XFlush(raw.display);
        }
    }
};

// Builds one seeded tree: 1 or 2 top-level windows with children up to 4
// deep, kept within 900 x 700 from the screen's corner.
std::vector<RuleWindow> ruleTree(std::mt19937& random) {
    auto pick = [&](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };
    std::vector<RuleWindow> windows;
    std::vector<int> depth;
    const int tops = pick(1, 2);
    for (int t = 0; t < tops; ++t) {
        RuleWindow w;
        w.width = pick(300, 600);
        w.height = pick(250, 500);
        w.x = pick(0, 900 - w.width);
        w.y = pick(0, 700 - w.height);
        windows.push_back(w);
        depth.push_back(0);
    }
    for (size_t i = 0; i < windows.size(); ++i) {
        if (depth[i] >= 4) continue;
        const int children = pick(0, 3);
        for (int c = 0; c < children; ++c) {
            const RuleWindow& p = windows[i];
            if (p.width < 40 || p.height < 40) break;
            RuleWindow w;
            w.parent = static_cast<int>(i);
            w.width = pick(p.width / 3, p.width - 10);
            w.height = pick(p.height / 3, p.height - 10);
            w.x = p.x + pick(0, p.width - w.width);
            w.y = p.y + pick(0, p.height - w.height);
            windows.push_back(w);
            depth.push_back(depth[i] + 1);
        }
    }
    for (RuleWindow& w : windows) {
        const int a = pick(0, 9);
        w.aware = a < 4 ? 5 : a < 5 ? 2 : 0;
        if (pick(0, 9) == 0) w.proxyAware = pick(0, 2) == 0 ? 0 : 5;
    }
    return windows;
}

void ruleSetProperty(RawDisplay& raw, ::Window w, const char* name, Atom type, long value) {
    XChangeProperty(raw.display, w, raw.atom(name), type, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&value), 1);
}

TEST(X11DropTarget, TheDeepestAwareWindowOrTheDraggingWindowItself) {
    ZT_REQUIRE_XVFB();
    RawDisplay raw;
    ASSERT_NE(raw.display, nullptr);
    const ::Window root = DefaultRootWindow(raw.display);
    int differing = 0, probesSeen = 0, tellingApart = 0;
    for (unsigned seed = 1; seed <= 24; ++seed) {
        std::mt19937 random(seed);
        auto pick = [&](int low, int high) {
            return std::uniform_int_distribution<int>(low, high)(random);
        };
        std::vector<RuleWindow> windows = ruleTree(random);
        // The outside windows, parents first; a proxy is an unmapped
        // window of its own that carries the version the proxy says.
        std::vector<::Window> made;
        for (RuleWindow& w : windows) {
            const ::Window parent = w.parent < 0 ? root : windows[size_t(w.parent)].id;
            const int px = w.parent < 0 ? 0 : windows[size_t(w.parent)].x;
            const int py = w.parent < 0 ? 0 : windows[size_t(w.parent)].y;
            XSetWindowAttributes attributes = {};
            attributes.override_redirect = True;
            w.id = XCreateWindow(raw.display, parent, w.x - px, w.y - py,
                                 static_cast<unsigned>(w.width), static_cast<unsigned>(w.height), 0,
                                 CopyFromParent, InputOutput, CopyFromParent, CWOverrideRedirect,
                                 &attributes);
            made.push_back(w.id);
            if (w.aware != 0) ruleSetProperty(raw, w.id, "XdndAware", XA_ATOM, w.aware);
            if (w.proxyAware >= 0) {
                const ::Window proxy = XCreateWindow(raw.display, root, -10, -10, 1, 1, 0, 0,
                                                     InputOnly, CopyFromParent, 0, nullptr);
                made.push_back(proxy);
                ruleSetProperty(raw, w.id, "XdndProxy", XA_WINDOW, static_cast<long>(proxy));
                ruleSetProperty(raw, proxy, "XdndProxy", XA_WINDOW, static_cast<long>(proxy));
                if (w.proxyAware != 0)
                    ruleSetProperty(raw, proxy, "XdndAware", XA_ATOM, w.proxyAware);
            }
            XMapWindow(raw.display, w.id);
        }
        XSync(raw.display, False);

        // The dragging window: a top-level one, or a child of any window.
        RuleWindow own;
        own.source = true;
        own.parent = pick(0, 5) == 0 ? -1 : pick(0, static_cast<int>(windows.size()) - 1);
        const RuleWindow bounds =
            own.parent < 0 ? RuleWindow{-1, 0, 0, 900, 700} : windows[size_t(own.parent)];
        own.width = pick(std::max(8, bounds.width / 4), std::max(8, bounds.width - 4));
        own.height = pick(std::max(8, bounds.height / 4), std::max(8, bounds.height - 4));
        own.width = std::min(own.width, bounds.width);
        own.height = std::min(own.height, bounds.height);
        own.x = bounds.x + pick(0, bounds.width - own.width);
        own.y = bounds.y + pick(0, bounds.height - own.height);
        Recorder recorder;
        ZT_Platform::WindowOptions options;
        options.parent = own.parent < 0 ? 0 : windows[size_t(own.parent)].id;
        options.width = own.width;
        options.height = own.height;
        auto window = ZT_Platform::platformFactory().createWindow(options);
        ASSERT_NE(window, nullptr);
        window->setListener(&recorder);
        window->move(own.x - (own.parent < 0 ? 0 : bounds.x),
                     own.y - (own.parent < 0 ? 0 : bounds.y));
        RuleTarget dropTarget;
        if (pick(0, 1) == 0) window->setDropTarget(&dropTarget);
        window->map();
        // Viewable (it may lie wholly covered, and then hears no Expose).
        ASSERT_TRUE(ZT_X11Rig::pumpUntil(
            *window, [&] { return window->isViewable(); }, 60.0))
            << "seed " << seed;
        own.id = static_cast<::Window>(window->nativeId());
        windows.push_back(own);

        // The drag starts where nothing is, then the pointer visits random
        // points of random windows.
        XWarpPointer(raw.display, None, root, 0, 0, 0, 0, 1200, 1000);
        XSync(raw.display, False);
        RuleSource source;
        RulePeers peers{raw, {}};
        ASSERT_TRUE(window->startDrag(&source, ZT_Platform::kDragCopy, ZT_Platform::DragImage{}));
        RuleOutcome last;  // nothing
        for (int probe = 0; probe < 10; ++probe) {
            const RuleWindow& w = windows[size_t(pick(0, static_cast<int>(windows.size()) - 1))];
            const int x = w.x + pick(0, w.width - 1), y = w.y + pick(0, w.height - 1);
            const RuleOutcome expected = ruleModel(windows, x, y);
            // Nothing after nothing shows no reaction to wait for.
            if (expected.kind == RuleOutcome::Nothing && last.kind == RuleOutcome::Nothing)
                continue;
            const int moves = source.moves, exits = source.exits;
            const size_t seen = peers.messages.size();
            XWarpPointer(raw.display, None, root, 0, 0, 0, 0, x, y);
            XSync(raw.display, False);
            // The drag's reaction: an internal call or a message. Every
            // message of one pointer move is out once its first is seen
            // (the window syncs after each), and a sync brings them all.
            const long at = (static_cast<long>(x) << 16) | y;
            auto reacted = [&] {
                peers.drain(own.id);
                if (source.moves > moves || source.exits > exits) return true;
                for (size_t i = seen; i < peers.messages.size(); ++i)
                    if (peers.messages[i].type != raw.atom("XdndPosition") ||
                        peers.messages[i].position == at)
                        return true;
                return false;
            };
            ASSERT_TRUE(ZT_X11Rig::pumpUntil(*window, reacted, 60.0))
                << "seed " << seed << " probe " << probe << ": no reaction at " << x << "," << y;
            RuleOutcome got;
            if (source.moves > moves) {
                got.kind = RuleOutcome::Inside;
            } else {
                for (size_t i = seen; i < peers.messages.size(); ++i)
                    if (peers.messages[i].type == raw.atom("XdndEnter") ||
                        peers.messages[i].type == raw.atom("XdndPosition"))
                        got = {RuleOutcome::Target, peers.messages[i].window};
            }
            ++probesSeen;
            if (!(ruleModel(windows, x, y, true) == expected)) ++tellingApart;
            if (!(got == expected)) ++differing;
            EXPECT_EQ(ruleOutcomeText(got), ruleOutcomeText(expected))
                << "seed " << seed << " probe " << probe << " at " << x << "," << y;
            last = got;
        }
        window.reset();  // ends the drag
        for (auto it = made.rbegin(); it != made.rend(); ++it) XDestroyWindow(raw.display, *it);
        XSync(raw.display, False);
        peers.drain(0);
    }
    EXPECT_EQ(differing, 0);
    // The cases are not all of one kind: many points, and among them
    // points where the outermost aware window is not the drop target.
    EXPECT_GT(probesSeen, 100);
    EXPECT_GT(tellingApart, 10);
}

}  // namespace
