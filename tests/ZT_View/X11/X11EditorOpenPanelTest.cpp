// The editor's "Install Soundset..." panel is the desktop's file chooser
// (zenity) on the test's X server, answered with real input: a typed path
// installs the package into the "Presets" library, Escape installs nothing,
// a second press while it is up brings up nothing new, closing the editor
// ends the chooser without leaving a child behind, and without zenity an
// alert says what is missing.
#include "tests/support/ArchiveReceiverRig.h"
#include "tests/support/XTestSupport.h"

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace fs = boost::filesystem;

namespace {

constexpr const char* kPanelTitleOPT = "^Select vorn Soundset$";

// The chooser's window id once it is mapped ("" when it did not come up).
std::string openPanelWindowOPT() {
    std::string id;
    ZT_Test::runTool({"xdotool", "search", "--sync", "--onlyvisible", "--name", kPanelTitleOPT},
                     &id, 15.0);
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

// Children of this process named `name`, running or ended but not reaped.
int childrenNamedOPT(const std::string& name) {
    int count = 0;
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
        if (ppid == self && line.substr(open + 1, close - open - 1) == name) ++count;
    }
    return count;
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
    const fs::path package = ZT_Test::packageARV(
        e.home() / "Downloads", "Dawn", {{"Presets/Pulsemire/Dawn/Rise.vpt", "rise"}});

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
    EXPECT_EQ(childrenNamedOPT("zenity"), 1);
    typeIntoPanelOPT(id, {"ctrl+l"}, package.string(), {"Return"});
    ASSERT_TRUE(p.panelEnded());
    ASSERT_TRUE(e.jobsDone());
    EXPECT_TRUE(e.alerts->asked.empty());
    EXPECT_TRUE(e.database().findPresetID((e.userPresets() / "Dawn" / "Rise.vpt").string()));
    EXPECT_EQ(e.list().selectedFolderPath, "/User/Dawn");
    EXPECT_EQ(childrenNamedOPT("zenity"), 0);
}

TEST(ArchiveReceiverOpenPanel, ClosingTheEditorEndsTheChooserAndReapsIt) {
    ZT_REQUIRE_XVFB();
    ZT_REQUIRE_TOOL("zenity", "zenity");
    ZT_REQUIRE_TOOL("xdotool", "xdotool");
    PanelEditorOPT p;
    ASSERT_TRUE(p.e.ready());
    installSoundsetFromOpenPanel(p.e.vm.get());
    ASSERT_FALSE(openPanelWindowOPT().empty());
    ASSERT_EQ(childrenNamedOPT("zenity"), 1);
    p.e.vm.reset();
    EXPECT_EQ(childrenNamedOPT("zenity"), 0);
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
