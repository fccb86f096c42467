// The modal alert dialog on X11, answered with xdotool: Return presses the
// first button, Escape "Cancel", a click the button under it; the editor
// installs it as the presenter of the file layer's alerts.
#include "ZT_Files/ZT_Alerts.h"
#include "tests/support/TestSupport.h"
#include "tests/support/X11ViewRig.h"
#include "tests/support/XTestSupport.h"

#include <gtest/gtest.h>

#include <sstream>
#include <thread>

namespace {

// Runs xdotool on the dialog ("Pulsemire") once it is up: `keys` typed,
// or a click at (x from the right edge, y from the bottom edge).
void x11AlertAnswer(const std::string& keys, int fromRight = 0, int fromBottom = 0) {
    std::string id;
    ZT_Test::runTool({"xdotool", "search", "--sync", "--name", "^Pulsemire$"}, &id, 10.0);
    id = id.substr(0, id.find('\n'));
    if (!keys.empty()) {
        // The dialog takes the keyboard once it is shown (the bound only
        // ends a dialog that never takes it; the keys then go astray and
        // the test says so).
        ZT_Test::waitUntil(
            [&] {
                std::string focus;
                ZT_Test::runTool({"xdotool", "getwindowfocus"}, &focus);
                return focus.substr(0, focus.find('\n')) == id;
            },
            60.0);
        ZT_Test::runTool({"xdotool", "key", keys});
        return;
    }
    std::string geometry;
    ZT_Test::runTool({"xdotool", "getwindowgeometry", "--shell", id}, &geometry);
    int width = 0, height = 0;
    std::istringstream lines(geometry);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("WIDTH=", 0) == 0) width = std::stoi(line.substr(6));
        if (line.rfind("HEIGHT=", 0) == 0) height = std::stoi(line.substr(7));
    }
    ZT_Test::runTool({"xdotool", "mousemove", "--window", id, std::to_string(width - fromRight),
                      std::to_string(height - fromBottom), "click", "1"});
}

struct X11AlertEditor {
    ZT_Test::ScopedHome home;
    ZT_Test::X11ViewRig rig;
    X11AlertEditor() { rig.open({}, true); }
    std::string ask(const std::vector<std::string>& buttons, const std::function<void()>& answer) {
        std::thread tool(answer);
        const std::string chosen =
            rig.viewMan->runAlertDialog("Replace the preset?", "", buttons, ZT_Alert::kCritical);
        tool.join();
        return chosen;
    }
};

TEST(X11EditorAlert, ReturnEscapeAndClicksAnswerWithTheButtonsTitle) {
    ZT_REQUIRE_XVFB();
    ZT_REQUIRE_TOOL("xdotool", "xdotool");
    X11AlertEditor e;
    const std::vector<std::string> buttons = {"Overwrite", "Cancel", "Backup and Save"};
    EXPECT_EQ(e.ask(buttons, [] { x11AlertAnswer("Return"); }), "Overwrite");
    EXPECT_EQ(e.ask(buttons, [] { x11AlertAnswer("Escape"); }), "Cancel");
    // The buttons from the right: "Overwrite" (90), "Cancel" (90), then
    // "Backup and Save"; 20 pixels of margin, 28 high.
    EXPECT_EQ(e.ask(buttons, [] { x11AlertAnswer("", 20 + 90 + 10 + 45, 34); }), "Cancel");
    EXPECT_EQ(e.ask(buttons, [] { x11AlertAnswer("", 20 + 45, 34); }), "Overwrite");
    // No titles: the dialog's own button, answering nothing.
    EXPECT_EQ(e.ask({}, [] { x11AlertAnswer("Return"); }), "");
}

TEST(X11EditorAlert, TheFileLayersAlertsShowInTheDialog) {
    ZT_REQUIRE_XVFB();
    ZT_REQUIRE_TOOL("xdotool", "xdotool");
    auto previous = ZT_Alert::setPresenter(nullptr);  // as in a host: none installed
    {
        X11AlertEditor e;
        std::thread tool([] { x11AlertAnswer("Escape"); });
        std::string clicked;
        runAlert(clicked, "Soundset already installed", "Install it again?", {"Install", "Cancel"},
                 ZT_Alert::kInformational);
        tool.join();
        EXPECT_EQ(clicked, "Cancel");
    }
    // The editor gone, its presenter went with it.
    std::string clicked = "unchanged";
    runAlert(clicked, "nobody shows this", "", {"OK"}, 0);
    EXPECT_EQ(clicked, "");
    ZT_Alert::setPresenter(previous);
}

}  // namespace
