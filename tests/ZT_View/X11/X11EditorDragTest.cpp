// Drag and drop and the clipboard of the editor's window: a GTK window
// drops two files on a receiving control, a file dragged out of the editor
// reaches a GTK window as text/uri-list, a drag inside the editor stays
// inside it, the drag starts only past both thresholds, and xclip reads and
// writes the editor's clipboard.
#include "Platform/ZT_FileUri.h"
#include "Platform/ZT_PlatformWindow.h"
#include "ZT_Files/ZT_Clipboard.h"
#include "tests/support/TestSupport.h"
#include "tests/support/ViewTestControl.h"
#include "tests/support/X11ViewRig.h"
#include "tests/support/XTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

namespace {

using ZT_Test::TestControl;
using ZT_Test::X11TestViewMan;
using ZT_Test::X11ViewRig;

// A control that takes drops and records them.
class X11DragReceiver : public TestControl, public ZT_DragDrop::Receiver {
public:
    using TestControl::TestControl;
    void prepareDrop(ZT_DragDrop::Session&) override { ++prepared; }
    ZT_DragDrop::Info getDropInfo(ZT_DragDrop::Session& s) override {
        ++positions;
        ZT_DragDrop::Info info;
        info.mMessage = "Copy";
        info.mOperation = ZT_Clipboard::kOperationCopy;
        info.mAffectedItems = ZT_Clipboard::countAffectedItems(s.mClipboard.items);
        return info;
    }
    void dragExited(ZT_DragDrop::Session&) override { ++exited; }
    bool drop(ZT_DragDrop::Session& s) override {
        for (const ZT_Clipboard::Item& item : s.mClipboard.items)
            if (item.content == ZT_Clipboard::Item::Content::kPaths)
                paths.insert(paths.end(), item.paths.begin(), item.paths.end());
        affected = s.mInfo.mAffectedItems;
        operation = s.mInfo.mOperation;
        allowed = s.mClipboard.operations;
        ++drops;
        return true;
    }
    std::vector<std::string> paths;
    int32_t prepared = 0, exited = 0, drops = 0, affected = 0, operation = 0, allowed = 0,
            positions = 0;
};

// A control that starts a drag of one file when pressed.
class X11DragSource : public TestControl, public ZT_Clipboard::Initiator {
public:
    using TestControl::TestControl;
    bool mouseDown(const vec2& point, uint32_t) override {
        m_viewMan->startDragSession(this, point);
        return true;
    }
    void fillClipboard(ZT_Clipboard::Clipboard& clipboard) override {
        ZT_Clipboard::Item item = ZT_Clipboard::Item::withPaths(ZT_Clipboard::kPatch, {file});
        item.setUserData("DropName", std::string("Pad 3"));
        clipboard.addItem(item);
        ++fills;
    }
    int32_t getDragOperations() override { return 55; }  // the preset selector's mask
    void itemsMoved(const std::vector<std::string>&, bool) override { ++moves; }
    std::string getModuleShortName() override { return "main"; }
    ZT_Clipboard::DragItemLook getDragItemLook(const std::string&, int32_t) override { return {}; }
    std::string file;
    int32_t fills = 0, moves = 0;
};

struct X11DragEditor {
    ZT_Test::ScopedHome home;
    X11ViewRig rig;
    X11DragReceiver* receiver = nullptr;
    X11DragSource* source = nullptr;
    X11DragEditor() {
        rig.open([this](X11TestViewMan& vm, ZT_ViewControl* root) {
            const ZT_Rect a = {0, 0, 200, 200}, b = {200, 0, 200, 200};
            receiver = new X11DragReceiver(&vm, &a);
            source = new X11DragSource(&vm, &b);
            root->addControl(receiver, ZT_ViewControl::kAllLayers, false);
            root->addControl(source, ZT_ViewControl::kAllLayers, false);
        });
    }
    // A loaded machine can take many seconds to hand a drag between two
    // processes: each step waits up to a minute for the other side.
    void pointer(const std::vector<std::string>& args, const std::function<bool()>& done) {
        rig.xdotool(args, done, 60.0);
    }
    // A pointer move over the editor during a GTK drag, until `done`. GTK's
    // drag source sends no position for a motion that comes while it waits
    // for the status of its last one, nor later: only the next motion brings
    // one. A hand always moves on; so does the test, a point aside and back,
    // each move given 2 s (at a load of 20, 1 run in 8 lost its only move
    // here), for at most a minute.
    void moveTo(int x, int y, const std::function<bool()>& done) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0;
             !done() && std::chrono::steady_clock::now() - start < std::chrono::minutes(1); ++i)
            rig.xdotool({"mousemove", std::to_string(x + i % 2), std::to_string(y)}, done, 2.0);
    }
};

TEST(X11EditorDrag, TwoFilesFromGtkReachTheReceiverUnderThePointer) {
    ZT_REQUIRE_XVFB();
    ZT_REQUIRE_TOOL("xdotool", "xdotool");
    if (!ZT_Test::haveGtkPeer())
        GTEST_SKIP() << "no GTK 3 for python3 (gir1.2-gtk-3.0, python3-gi)";
    X11DragEditor e;
    ZT_Test::TempDir dir;
    const std::string header = "#cm=main\n#ZT=TestProduct\n";
    const std::string one = dir.write("Bass 1.vpt", header).string();
    const std::string two = dir.write("Lead #2.vpt", header).string();
    ZT_Test::BackgroundTool peer(
        ZT_Test::gtkPeerCommand({"source", "600", "100", "150", "150", one, two}));
    ASSERT_TRUE(peer.started());
    e.rig.run(15.0, [&] { return peer.hasLine("READY"); });
    // Each step waits for the other side to have seen the last one (no
    // fixed pauses: under load they are too short).
    e.pointer(
        {"mousemove", "670", "170", "mousedown", "1", "sleep", "0.1", "mousemove", "650", "170"},
        [&] { return peer.hasLine("BEGIN"); });
    e.pointer({"mousemove", "300", "100"}, {});
    e.moveTo(100, 100, [&] { return e.receiver->positions > 0; });
    const int32_t seen = e.receiver->positions;
    e.moveTo(90, 110, [&] { return e.receiver->positions > seen; });
    e.pointer({"mouseup", "1"}, [&] { return e.receiver->drops > 0; });
    EXPECT_EQ(e.receiver->drops, 1);
    EXPECT_EQ(e.receiver->paths, (std::vector<std::string>{one, two}));
    EXPECT_EQ(e.receiver->affected, 2);
    EXPECT_EQ(e.receiver->operation, ZT_Clipboard::kOperationCopy);
    EXPECT_NE(e.receiver->allowed & ZT_Clipboard::kOperationCopy, 0);
    EXPECT_GE(e.receiver->prepared, 1);
    e.rig.run(5.0, [&] { return peer.hasLine("END"); });
    EXPECT_TRUE(peer.hasLine("END")) << peer.output();
    EXPECT_FALSE(peer.hasLine("DELETE"));
}

TEST(X11EditorDrag, AFileDraggedOutReachesGtkAsACopy) {
    ZT_REQUIRE_XVFB();
    ZT_REQUIRE_TOOL("xdotool", "xdotool");
    if (!ZT_Test::haveGtkPeer())
        GTEST_SKIP() << "no GTK 3 for python3 (gir1.2-gtk-3.0, python3-gi)";
    X11DragEditor e;
    ZT_Test::TempDir dir;
    e.source->file = dir.write("My Presets/Pad 3.vpt", "#cm=main\n").string();
    ZT_Test::BackgroundTool peer(ZT_Test::gtkPeerCommand({"target", "600", "100", "150", "150"}));
    ASSERT_TRUE(peer.started());
    e.rig.run(15.0, [&] { return peer.hasLine("READY"); });
    std::string line;
    e.pointer(
        {"mousemove", "300", "100", "mousedown", "1", "sleep", "0.3", "mousemove", "320", "110"},
        [&] { return e.source->fills > 0; });
    e.pointer({"mousemove", "660", "170"}, [&] { return peer.hasLine("MOTION 1"); });
    e.pointer({"mousemove", "670", "180"}, [&] { return peer.hasLine("MOTION 2"); });
    e.pointer({"mouseup", "1"}, [&] { return peer.hasLine("DROP", &line); });
    EXPECT_EQ(e.source->fills, 1);
    EXPECT_EQ(line, "DROP copy " + ZT_Platform::fileUriForPath(e.source->file));
    EXPECT_EQ(e.source->moves, 0);  // a copy takes nothing away
    EXPECT_EQ(e.receiver->drops, 0);
}

TEST(X11EditorDrag, ADragInsideTheEditorStaysInside) {
    ZT_REQUIRE_XVFB();
    ZT_REQUIRE_TOOL("xdotool", "xdotool");
    X11DragEditor e;
    ZT_Test::TempDir dir;
    e.source->file = dir.write("Keys.vpt", "#cm=main\n").string();
    e.pointer({"mousemove", "300",       "100",   "mousedown", "1",       "sleep",
               "0.3",       "mousemove", "280",   "110",       "sleep",   "0.1",
               "mousemove", "100",       "100",   "sleep",     "0.2",     "mousemove",
               "90",        "100",       "sleep", "0.2",       "mouseup", "1"},
              [&] { return e.receiver->drops > 0; });
    EXPECT_EQ(e.receiver->drops, 1);
    EXPECT_EQ(e.receiver->paths, (std::vector<std::string>{e.source->file}));
    EXPECT_EQ(e.receiver->affected, 1);
    EXPECT_EQ(e.rig.view->getSessionCore().mState, 0);  // reset at the end
}

TEST(X11EditorDrag, NoDragBeforeTenPointsAndAQuarterSecond) {
    ZT_REQUIRE_XVFB();
    ZT_REQUIRE_TOOL("xdotool", "xdotool");
    X11DragEditor e;
    ZT_Test::TempDir dir;
    e.source->file = dir.write("Keys.vpt", "#cm=main\n").string();
    ZT_Platform::Window* window = e.rig.view->getWindow();
    auto event = [&](ZT_Platform::WindowEventType type, double x, double y, uint64_t time) {
        ZT_Platform::WindowEvent ev;
        ev.type = type;
        ev.button = 1;
        ev.clickCount = 1;
        ev.x = x;
        ev.y = y;
        ev.time = time;
        e.rig.view->windowEvent(ev);
    };
    event(ZT_Platform::WindowEventType::ButtonDown, 300, 100, 1000);
    ASSERT_EQ(e.rig.view->getSessionCore().mState, 1);
    event(ZT_Platform::WindowEventType::PointerMoved, 305, 104, 2000);  // 9 points
    EXPECT_FALSE(window->isDragging());
    event(ZT_Platform::WindowEventType::PointerMoved, 320, 100, 1200);  // 0.2 s
    EXPECT_FALSE(window->isDragging());
    event(ZT_Platform::WindowEventType::PointerMoved, 320, 100, 1250);
    EXPECT_TRUE(window->isDragging());
    EXPECT_EQ(e.source->fills, 1);
    // Escape cancels it.
    std::thread key([] { ZT_Test::runTool({"xdotool", "key", "Escape"}); });
    e.rig.run(5.0, [&] { return !window->isDragging(); });
    key.join();
    EXPECT_FALSE(window->isDragging());
    EXPECT_EQ(e.rig.view->getSessionCore().mState, 0);
}

TEST(X11EditorDrag, XclipReadsAndWritesTheEditorsClipboard) {
    ZT_REQUIRE_XVFB();
    ZT_REQUIRE_TOOL("xclip", "xclip");
    X11DragEditor e;
    ASSERT_TRUE(e.rig.viewMan->copyToClipboard("Patch \xE2\x80\x94 Pad"));
    std::string out;
    std::atomic<bool> finished{false};
    std::thread tool([&] {
        ZT_Test::runTool({"xclip", "-o", "-selection", "clipboard"}, &out, 5.0);
        finished = true;
    });
    e.rig.run(6.0, [&] { return finished.load(); });
    tool.join();
    EXPECT_EQ(out, "Patch \xE2\x80\x94 Pad");

    ZT_Test::TempDir dir;
    const auto file = dir.write("in.txt", "from xclip \xC3\xA9");
    // xclip in the foreground (-quiet), ended by the test: it takes the
    // selection from the editor a moment after it starts.
    const int xclip =
        ZT_Test::startTool({"xclip", "-quiet", "-i", "-selection", "clipboard", file.string()});
    ASSERT_GT(xclip, 0);
    std::string pasted;
    ZT_Test::waitUntil(
        [&] {
            pasted = e.rig.viewMan->pasteFromClipboard();
            return pasted == "from xclip \xC3\xA9";
        },
        60.0);
    ZT_Test::endTool(xclip);
    EXPECT_EQ(pasted, "from xclip \xC3\xA9");
}

}  // namespace
