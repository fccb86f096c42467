// pulsemire-editor-shot --show: the fixture editor opens in a window of its
// own (the program's window on the test's X server) and the program ends
// when the window is closed (xdotool closes it).
#include "tests/support/TestSupport.h"
#include "tests/support/XTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <thread>

namespace {

TEST(X11EditorShotShow, OpensTheEditorInAWindowUntilItIsClosed) {
    ZT_REQUIRE_XVFB();
    ZT_REQUIRE_TOOL("xdotool", "xdotool");
    ZT_Test::ScopedHome home;
    const std::string script = (ZT_Test::sourceDir() / "tests/tools/editorshot/Shot.txt").string();
    ZT_Test::BackgroundTool shot({ZT_EDITOR_SHOT_PROGRAM, "--script", script, "--show"});
    ASSERT_TRUE(shot.started());
    std::string report;
    // A sanitized program loading its script takes a while on a busy
    // machine: the bound only ends a hung run.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!shot.hasLine("window: editor", &report) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_NE(report.find("editor 320.00 x 200.00 points, 320 x 200 pixels"), std::string::npos)
        << shot.output();
    std::string id;
    ASSERT_EQ(ZT_Test::runTool({"xdotool", "search", "--sync", "--name", "^Pulsemire$"}, &id, 10.0),
              0);
    id = id.substr(0, id.find('\n'));
    std::string geometry;
    ZT_Test::runTool({"xdotool", "getwindowgeometry", "--shell", id}, &geometry);
    EXPECT_NE(geometry.find("WIDTH=320"), std::string::npos) << geometry;
    EXPECT_NE(geometry.find("HEIGHT=200"), std::string::npos) << geometry;
    ASSERT_EQ(ZT_Test::runTool({"xdotool", "windowclose", id}), 0);
    EXPECT_EQ(shot.finish(10.0), 0) << shot.output();
}

}  // namespace
