// The X server of a window test program and the outside tools that act on
// it: the display a CTest fixture started for the program (Xvfb, see
// xvfb-fixture.sh and zt_xvfb_fixture in tests/CMakeLists.txt), or, when
// the program runs on its own, a private Xvfb started on first use and
// ended with the process. Tests skip with a message without one.
//
// The tools (xdotool, xwd, xclip, xprop, ImageMagick's compare, a GTK
// peer) run with DISPLAY set to that server, without a shell.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace ZT_Test {

// An Xvfb of its own (24-bit TrueColor, the screen `screen` as "WxH", no
// TCP, no access control), ended with the object, and by the kernel when
// the thread that made it ends without the object's destructor (an abort,
// a kill). It starts whatever descriptors the program has open or closed
// (a shell's 0 to 2 and a free 3, or none of 0 to 2), and the server
// inherits none of them: /dev/null on 0 to 2 and its display pipe on 3.
class XvfbServer {
public:
    explicit XvfbServer(const std::string& screen = "1280x1024");
    ~XvfbServer();
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;
    // ":N", "" when it did not start.
    const std::string& display() const { return m_display; }

private:
    int m_pid = -1;
    std::string m_display;
};

// ":N" of the program's server, "" when there is none. Also sets DISPLAY.
const std::string& xDisplay();
// Puts the accented letter "é" (and its capital) on an unused key code of
// the test's X server, unless a key carries it already, so that xdotool
// types it on that key instead of mapping a spare key for the moment and
// back right after the press (a loaded machine lets a window read that
// press only after the mapping is gone).
void mapEacuteForTyping();

// True when the program is on PATH.
bool haveProgram(const std::string& name);

// Runs a tool to its end (at most `seconds`); its exit status, -1 when it
// could not run or was killed; standard output (and with `withErrors`
// standard error too) into `output` when given.
int runTool(const std::vector<std::string>& argv, std::string* output = nullptr,
            double seconds = 10.0, bool withErrors = false);

// The number of pixels (compare's text) by which the window `window`, read
// with xwd, differs from the PNG `png` as that picture shows over black.
// The editor's pixels are premultiplied: an antialiased edge or a
// see-through cable over the opaque editor keeps an alpha a little below
// 255, which both the window and a viewer of the PNG apply to its colour
// once more; compared as stored, such a pixel seemed two levels brighter
// in the PNG. Within one level (the picture's composition rounds). The
// window's dump and the flattened picture are written into `dir`; "xwd
// failed" when the window cannot be read.
std::string windowPixelsDiffering(uint64_t window, const std::string& png, const std::string& dir);

// Waits until the window `window` shows the PNG `png` (as
// windowPixelsDiffering compares them), at most `seconds`, while the
// program that paints it keeps running: `serve` runs that program's loop
// for a while or until the predicate it is given answers true, and is
// called again until the comparisons end. The comparisons run one after
// another on a thread of their own: one of a large window takes seconds on
// a loaded machine, and an editor whose last renders come from its own
// frame ticks (a scope's trail, images loaded on their thread) would not
// get them while the test stood waiting for compare. "0" when a comparison
// found the window equal; otherwise the last answer, and for a difference
// the box the differing pixels lie in ("6 pixels differing within
// 204x8+729+916"). The files of the last comparison are left in `dir`,
// with the differing pixels in white in "differing.png".
std::string waitForWindowPicture(uint64_t window, const std::string& png, const std::string& dir,
                                 const std::function<void(const std::function<bool()>&)>& serve,
                                 double seconds = 120.0);

// Starts a tool without waiting; its pid (-1 on failure). endTool kills it
// (SIGTERM) and waits.
int startTool(const std::vector<std::string>& argv);
int waitTool(int pid, double seconds);
void endTool(int pid);

// A tool running beside the test whose output the test reads as it comes
// (without blocking: the test pumps its windows meanwhile). Killed with
// the object.
class BackgroundTool {
public:
    explicit BackgroundTool(const std::vector<std::string>& argv);
    ~BackgroundTool();
    BackgroundTool(const BackgroundTool&) = delete;
    BackgroundTool& operator=(const BackgroundTool&) = delete;
    bool started() const { return m_pid > 0; }
    // Reads what the tool wrote so far; true when a line begins with
    // `prefix` (that line, without its end, into `line`).
    bool hasLine(const std::string& prefix, std::string* line = nullptr);
    const std::string& output() const { return m_output; }
    // Waits for the tool's end; its status.
    int finish(double seconds);

private:
    void read();
    int m_pid = -1;
    int m_fd = -1;
    std::string m_output;
};

// The GTK peer of the drag-and-drop tests (gtk_dnd_peer.py) can run: the
// system's python3 with GTK 3's introspection data.
bool haveGtkPeer();
// Its command line: the script and its arguments.
std::vector<std::string> gtkPeerCommand(const std::vector<std::string>& args);

}  // namespace ZT_Test

// Skips the test when the window test server is missing.
#define ZT_REQUIRE_XVFB()                                                   \
    do {                                                                    \
        if (ZT_Test::xDisplay().empty())                                    \
            GTEST_SKIP() << "no Xvfb (package xvfb): window tests skipped"; \
    } while (false)

// Skips the test when a tool it needs is missing.
#define ZT_REQUIRE_TOOL(name, package)                                                    \
    do {                                                                                  \
        if (!ZT_Test::haveProgram(name))                                                  \
            GTEST_SKIP() << name << " missing (package " << package << "): test skipped"; \
    } while (false)
