// XDND between the window and a GTK window (gtk_dnd_peer.py), with
// xdotool moving the pointer: files dropped on the window, a file dragged
// out of it, and the actions offered.
#include "tests/Platform/X11/X11TestRig.h"

#include "Platform/ZT_FileUri.h"

#include <atomic>
#include <thread>

namespace {

using ZT_Platform::WindowEventType;
using ZT_X11Rig::pumpUntil;
using ZT_X11Rig::Recorder;

struct X11DndTarget : ZT_Platform::DropTarget {
    std::vector<std::string> paths;
    int allowed = 0, entered = 0, moved = 0, exited = 0, dropped = 0, ended = 0;
    int answer = ZT_Platform::kDragCopy;
    void dragEntered(const std::vector<std::string>& p, int allowedActions) override {
        paths = p;
        allowed = allowedActions;
        ++entered;
    }
    int dragMoved(double, double, uint32_t) override {
        ++moved;
        return answer;
    }
    void dragExited(double, double) override { ++exited; }
    bool dragDropped(double, double) override {
        ++dropped;
        return true;
    }
    void dragEnded() override { ++ended; }
};

struct X11DndSource : ZT_Platform::DragSource {
    std::vector<std::string> files;
    std::vector<std::string> asked;
    int endedAction = -1;
    bool endedOnSource = false;
    int internalMoves = 0;
    std::vector<std::string> dragTypes() override { return {"text/uri-list"}; }
    std::string dragData(const std::string& type) override {
        asked.push_back(type);
        return ZT_Platform::uriListForPaths(files);
    }
    int internalDragMoved(double, double, uint32_t) override {
        ++internalMoves;
        return ZT_Platform::kDragMove;
    }
    void internalDragExited(double, double) override {}
    bool internalDragDropped(double, double) override { return true; }
    void dragEnded(int action, bool onSource) override {
        endedAction = action;
        endedOnSource = onSource;
    }
};

// Runs xdotool on a thread while `window` handles its events.
void x11DndRunPointer(ZT_Platform::Window& window, const std::vector<std::string>& args,
                      const std::function<bool()>& done) {
    std::atomic<bool> finished{false};
    std::thread tool([&] {
        ZT_X11Rig::xdotool(args);
        finished = true;
    });
    pumpUntil(
        window, [&] { return finished.load() && done(); }, 12.0);
    tool.join();
}

TEST(X11DragDrop, TwoFilesFromGtkAreDroppedOnTheWindow) {
    ZT_REQUIRE_XVFB();
    ZT_REQUIRE_TOOL("xdotool", "xdotool");
    if (!ZT_Test::haveGtkPeer())
        GTEST_SKIP() << "no GTK 3 for python3 (gir1.2-gtk-3.0, python3-gi)";
    ZT_Test::TempDir dir;
    const std::string one = dir.write("Bass 1.vpt", "x").string();
    const std::string two = dir.write("Lead #2.vpt", "y").string();
    Recorder recorder;
    auto window = ZT_X11Rig::openTopLevel(recorder, 200, 200, 400, 100);
    ASSERT_NE(window, nullptr);
    X11DndTarget target;
    window->setDropTarget(&target);
    ZT_Test::BackgroundTool peer(
        ZT_Test::gtkPeerCommand({"source", "20", "100", "150", "150", one, two}));
    ASSERT_TRUE(peer.started());
    ASSERT_TRUE(pumpUntil(
        *window, [&] { return peer.hasLine("READY"); }, 15.0))
        << peer.output();
    // Each step waits for the other side to have seen the last one: GTK
    // starts its drag, the window hears a position, then one more (so GTK
    // has read the window's answer to the first) before the release.
    x11DndRunPointer(
        *window,
        {"mousemove", "90", "170", "mousedown", "1", "sleep", "0.1", "mousemove", "110", "180"},
        [&] { return peer.hasLine("BEGIN"); });
    x11DndRunPointer(*window, {"mousemove", "300", "200"}, [] { return true; });
    x11DndRunPointer(*window, {"mousemove", "480", "200"}, [&] { return target.moved > 0; });
    const int movedBefore = target.moved;
    x11DndRunPointer(*window, {"mousemove", "490", "210"},
                     [&] { return target.moved > movedBefore; });
    x11DndRunPointer(*window, {"mouseup", "1"}, [&] { return target.ended > 0; });
    EXPECT_EQ(target.entered, 1);
    EXPECT_EQ(target.paths, (std::vector<std::string>{one, two}));
    EXPECT_NE(target.allowed & ZT_Platform::kDragCopy, 0);
    EXPECT_GT(target.moved, 0);
    EXPECT_EQ(target.dropped, 1);
    EXPECT_EQ(target.ended, 1);
    // A copy: the source deletes nothing.
    EXPECT_TRUE(pumpUntil(
        *window, [&] { return peer.hasLine("END"); }, 5.0))
        << peer.output();
    EXPECT_FALSE(peer.hasLine("DELETE"));
}

TEST(X11DragDrop, AFileDraggedOutReachesGtkAsAUriListAndMoveIsNotOffered) {
    ZT_REQUIRE_XVFB();
    ZT_REQUIRE_TOOL("xdotool", "xdotool");
    if (!ZT_Test::haveGtkPeer())
        GTEST_SKIP() << "no GTK 3 for python3 (gir1.2-gtk-3.0, python3-gi)";
    ZT_Test::TempDir dir;
    const std::string file = dir.write("My Presets/Pad 3.vpt", "z").string();
    Recorder recorder;
    auto window = ZT_X11Rig::openTopLevel(recorder, 200, 200, 20, 100);
    ASSERT_NE(window, nullptr);
    X11DndSource source;
    source.files = {file};
    // The press starts the drag, as a control does; the source allows
    // default, move and copy (the preset selector's 55).
    struct Starter : ZT_Platform::WindowListener {
        ZT_Platform::Window* window = nullptr;
        X11DndSource* source = nullptr;
        bool started = false;
        std::vector<long> actions;  // the XdndActionList the drag offers
        void windowEvent(const ZT_Platform::WindowEvent& e) override {
            if (e.type != WindowEventType::ButtonDown || started) return;
            started = window->startDrag(source, 55, ZT_Platform::DragImage{});
            actions = ZT_X11Rig::RawDisplay().longs(window->nativeId(), "XdndActionList");
        }
    } starter;
    starter.window = window.get();
    starter.source = &source;
    window->setListener(&starter);
    ZT_Test::BackgroundTool peer(ZT_Test::gtkPeerCommand({"target", "400", "100", "150", "150"}));
    ASSERT_TRUE(peer.started());
    ASSERT_TRUE(pumpUntil(
        *window, [&] { return peer.hasLine("READY"); }, 15.0))
        << peer.output();
    // Each step waits for the other side: the drag has started over its
    // own window, GTK heard a position, then a second one (by then the
    // window has GTK's answer to the first) before the release.
    x11DndRunPointer(
        *window,
        {"mousemove", "100", "200", "mousedown", "1", "sleep", "0.2", "mousemove", "150", "200"},
        [&] { return source.internalMoves > 0; });
    x11DndRunPointer(*window, {"mousemove", "470", "170"},
                     [&] { return peer.hasLine("MOTION 1"); });
    x11DndRunPointer(*window, {"mousemove", "480", "180"},
                     [&] { return peer.hasLine("MOTION 2"); });
    x11DndRunPointer(*window, {"mouseup", "1"}, [&] { return source.endedAction >= 0; });
    ASSERT_TRUE(starter.started);
    ZT_X11Rig::RawDisplay raw;
    EXPECT_EQ(starter.actions, (std::vector<long>{static_cast<long>(raw.atom("XdndActionCopy"))}));
    EXPECT_GT(source.internalMoves, 0);  // it began over its own window
    std::string line;
    ASSERT_TRUE(pumpUntil(
        *window, [&] { return peer.hasLine("DROP", &line); }, 5.0))
        << peer.output();
    EXPECT_EQ(line, "DROP copy " + ZT_Platform::fileUriForPath(file));
    EXPECT_EQ(source.endedAction, ZT_Platform::kDragCopy);
    EXPECT_FALSE(source.endedOnSource);
    EXPECT_EQ(source.asked, (std::vector<std::string>{"text/uri-list"}));
}

}  // namespace
