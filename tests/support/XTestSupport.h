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

#include <string>
#include <vector>

namespace ZT_Test {

// ":N" of the program's server, "" when there is none. Also sets DISPLAY.
const std::string& xDisplay();

// True when the program is on PATH.
bool haveProgram(const std::string& name);

// Runs a tool to its end (at most `seconds`); its exit status, -1 when it
// could not run or was killed; standard output into `output` when given.
int runTool(const std::vector<std::string>& argv, std::string* output = nullptr,
            double seconds = 10.0);

// Starts a tool without waiting; its pid (-1 on failure). endTool kills it
// (SIGTERM) and waits.
int startTool(const std::vector<std::string>& argv);
int waitTool(int pid, double seconds);
void endTool(int pid);

}  // namespace ZT_Test

// Skips the test when the window test server is missing.
#define ZT_REQUIRE_XVFB()                                                                    \
    do {                                                                                     \
        if (ZT_Test::xDisplay().empty()) GTEST_SKIP() << "no Xvfb (package xvfb): window tests skipped"; \
    } while (false)

// Skips the test when a tool it needs is missing.
#define ZT_REQUIRE_TOOL(name, package)                                                      \
    do {                                                                                    \
        if (!ZT_Test::haveProgram(name))                                                    \
            GTEST_SKIP() << name << " missing (package " << package << "): test skipped";   \
    } while (false)
