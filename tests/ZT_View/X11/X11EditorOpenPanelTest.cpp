// The editor's "Install Soundset..." panel is the desktop's file chooser
// (zenity) on the test's X server, answered with real input: a typed path
// installs the package into the "Presets" library, Escape installs nothing,
// a second press while it is up brings up nothing new, the chooser is a
// modal dialog told the editor's top-level window and answers through the
// window's own timer, closing the editor ends the chooser without leaving a
// child behind, and without zenity an alert says what is missing.
#include "Instrument/Pulsemire_EngineFactory.h"  // the editor is over the product's engine
#include "tests/support/ArchiveReceiverRig.h"
#include "tests/support/X11ViewRig.h"
#include "tests/support/XTestSupport.h"

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>
#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace fs = boost::filesystem;

namespace {

constexpr const char* kPanelTitleOPT = "^Select vorn Soundset$";

// The chooser's window id once it is mapped ("" when it did not come up).
// zenity starts GTK from cold: on a machine running the whole suite beside
// other builds (load 36 on 8 cores) its window took over 15 s to map, so the
// search waits up to a minute; it returns as soon as the window is there.
std::string openPanelWindowOPT() {
    std::string id;
    ZT_Test::runTool({"xdotool", "search", "--sync", "--onlyvisible", "--name", kPanelTitleOPT},
                     &id, 60.0);
    return id.substr(0, id.find('\n'));
}

// Gives the chooser the keyboard (there is no window manager) and types
// `keys` then `text` (if any) then `after` into it.
void typeIntoPanelOPT(const std::string& id, const std::vector<std::string>& keys,
                      const std::string& text = "", const std::vector<std::string>& after = {}) {
    ZT_Test::runTool({"xdotool", "windowfocus", "--sync", id});
    for (const std::string& k : keys) ZT_Test::runTool({"xdotool", "key", "--clearmodifiers", k});
    if (!text.empty()) ZT_Test::runTool({"xdotool", "type", "--delay", "5", text});
    for (const std::string& k : after) ZT_Test::runTool({"xdotool", "key", "--clearmodifiers", k});
}

// The command lines (arguments joined by blanks) of the children of this
// process named `name`, running or ended but not reaped.
std::vector<std::string> childrenNamedOPT(const std::string& name) {
    std::vector<std::string> found;
    const std::string self = std::to_string(::getpid());
    for (fs::directory_iterator it("/proc"), end; it != end; ++it) {
        std::ifstream stat((it->path() / "stat").string());
        std::string line;
        if (!std::getline(stat, line)) continue;
        // pid (comm) state ppid ...
        const size_t open = line.find('('), close = line.rfind(')');
        if (open == std::string::npos || close == std::string::npos) continue;
        std::istringstream rest(line.substr(close + 1));
        std::string state, ppid;
        rest >> state >> ppid;
        if (ppid != self || line.substr(open + 1, close - open - 1) != name) continue;
        std::ifstream cmdline((it->path() / "cmdline").string(), std::ios::binary);
        std::string args((std::istreambuf_iterator<char>(cmdline)),
                         std::istreambuf_iterator<char>());
        std::replace(args.begin(), args.end(), '\0', ' ');
        found.push_back(args);
    }
    return found;
}

// The editor with the real chooser on the test's server; GTK's accessibility
// bus stays off (there is none to wait for).
struct PanelEditorOPT {
    PanelEditorOPT() {
        ::setenv("NO_AT_BRIDGE", "1", 1);
        e.open();
        e.vm->realPanel = true;
    }
    ZT_Test::ReceiverEditorARV e;
    bool panelEnded() {
        return ZT_Test::waitUntil([&] {
            e.tick();
            return !e.vm->isOpenPanelOpen();
        });
    }
};

}  // namespace

TEST(ArchiveReceiverOpenPanel, ATypedPathInstallsAndEscapeInstallsNothing) {
    ZT_REQUIRE_XVFB();
    ZT_REQUIRE_TOOL("zenity", "zenity");
    ZT_REQUIRE_TOOL("xdotool", "xdotool");
    ZT_REQUIRE_PROGRAM("python3");
    PanelEditorOPT p;
    ZT_Test::ReceiverEditorARV& e = p.e;
    ASSERT_TRUE(e.ready());
    fs::create_directories(e.home() / "Downloads");
    const fs::path package = ZT_Test::packageARV(e.home() / "Downloads", "Dawn",
                                                 {{"Presets/Pulsemire/Dawn/Rise.vpt", "rise"}});

    // Cancelled: the tick sees the chooser end and nothing more happens.
    installSoundsetFromOpenPanel(e.vm.get());
    ASSERT_TRUE(e.vm->isOpenPanelOpen());
    std::string id = openPanelWindowOPT();
    ASSERT_FALSE(id.empty());
    typeIntoPanelOPT(id, {"Escape"});
    ASSERT_TRUE(p.panelEnded());
    EXPECT_EQ(e.vm->archiveReceiver(), nullptr);
    EXPECT_FALSE(e.vm->isArchiveJobRunning());
    EXPECT_TRUE(e.alerts->asked.empty());

    // Chosen: typed into the location field (ctrl+L), the install runs from
    // the tick, as a drop's would. A second press meanwhile is refused.
    installSoundsetFromOpenPanel(e.vm.get());
    installSoundsetFromOpenPanel(e.vm.get());
    EXPECT_NE(e.log.text().find("open panel already open"), std::string::npos);
    id = openPanelWindowOPT();
    ASSERT_FALSE(id.empty());
    EXPECT_EQ(childrenNamedOPT("zenity").size(), 1u);
    typeIntoPanelOPT(id, {"ctrl+l"}, package.string(), {"Return"});
    ASSERT_TRUE(p.panelEnded());
    ASSERT_TRUE(e.jobsDone());
    EXPECT_TRUE(e.alerts->asked.empty());
    EXPECT_TRUE(e.database().findPresetID((e.userPresets() / "Dawn" / "Rise.vpt").string()));
    EXPECT_EQ(e.list().selectedFolderPath, "/User/Dawn");
    EXPECT_TRUE(childrenNamedOPT("zenity").empty());
}

TEST(ArchiveReceiverOpenPanel, ClosingTheEditorEndsTheChooserAndReapsIt) {
    ZT_REQUIRE_XVFB();
    ZT_REQUIRE_TOOL("zenity", "zenity");
    ZT_REQUIRE_TOOL("xdotool", "xdotool");
    PanelEditorOPT p;
    ASSERT_TRUE(p.e.ready());
    installSoundsetFromOpenPanel(p.e.vm.get());
    ASSERT_FALSE(openPanelWindowOPT().empty());
    ASSERT_EQ(childrenNamedOPT("zenity").size(), 1u);
    p.e.vm.reset();
    EXPECT_TRUE(childrenNamedOPT("zenity").empty());
}

TEST(ArchiveReceiverOpenPanel, WithoutZenityAnAlertSaysItIsNeeded) {
    PanelEditorOPT p;
    ZT_Test::ReceiverEditorARV& e = p.e;
    const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    const fs::path empty = e.home() / "no-programs";
    fs::create_directories(empty);
    ::setenv("PATH", empty.c_str(), 1);
    installSoundsetFromOpenPanel(e.vm.get());
    ::setenv("PATH", oldPath.c_str(), 1);
    EXPECT_FALSE(e.vm->isOpenPanelOpen());
    ASSERT_EQ(e.alerts->asked, std::vector<std::string>{"No File Chooser"});
    EXPECT_NE(e.alerts->details[0].find("needs the program \"zenity\""), std::string::npos);
    EXPECT_EQ(e.vm->archiveReceiver(), nullptr);
}

TEST(ArchiveReceiverOpenPanel, TheChooserIsAModalDialogOfTheEditorsWindow) {
    ZT_REQUIRE_XVFB();
    ZT_REQUIRE_TOOL("zenity", "zenity");
    ZT_REQUIRE_TOOL("xdotool", "xdotool");
    ZT_REQUIRE_TOOL("xprop", "x11-utils");
    ::setenv("NO_AT_BRIDGE", "1", 1);
    ZT_Test::ScopedHome home;
    ZT_Test::X11ViewRig rig;
    rig.open({}, true);
    ASSERT_FALSE(rig.windowId().empty());
    ZT_OpenPanelRequest request;
    request.message = "Select vorn Soundset";
    request.types = {"vorn-soundset"};
    int answers = 0;
    std::optional<std::string> answer = std::string("unset");
    rig.viewMan->runOpenPanel(request, [&](std::optional<std::string> chosen) {
        ++answers;
        answer = chosen;
    });
    const std::string id = openPanelWindowOPT();
    ASSERT_FALSE(id.empty());
    // The dialog asks to be modal and is told the editor's top-level window
    // (zenity 3.44 sets WM_TRANSIENT_FOR from --attach for its message
    // dialogs but not for the file selection: xprop shows none there).
    std::string state;
    ZT_Test::runTool({"xprop", "-id", id, "_NET_WM_STATE"}, &state);
    EXPECT_NE(state.find("_NET_WM_STATE_MODAL"), std::string::npos) << state;
    const std::vector<std::string> running = childrenNamedOPT("zenity");
    ASSERT_EQ(running.size(), 1u);
    EXPECT_NE(running[0].find(" --modal --attach=" + rig.windowId() + " "), std::string::npos)
        << running[0];
    // Cancelled while the editor serves its events as a host would: the
    // answer comes from the editor's own frame timer, once, with no path.
    rig.xdotool({"windowfocus", "--sync", id, "key", "Escape"}, [&] { return answers > 0; });
    EXPECT_EQ(answers, 1);
    EXPECT_FALSE(answer.has_value());
}
