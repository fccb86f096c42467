// The VST3 module as a user meets it, without ZT_LOCAL_DOMAIN_ROOT: after
// tools/install-user.sh into a temporary home, the installed bundle opens the
// product's editor (from the data it carries, and from the data the install
// put into the user's data home once the bundle's own copy is gone), and so
// does the bundle copied on its own into an empty home. Neither writes into
// the system's data folders.
#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <cstdlib>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Platform/VST3/Host/ZT_Vst3HostEditor.h"
#include "Platform/VST3/Host/ZT_Vst3HostInstance.h"
#include "Platform/VST3/Host/ZT_Vst3HostModule.h"
#include "tests/support/TestSupport.h"
#include "tests/support/XTestSupport.h"

namespace fs = boost::filesystem;
using namespace ZT_Vst3;

namespace {

// The folders a system installation would use.
const char* const kInstalledEditorSystemFolders[] = {
    "/usr/local/share/Vorn", "/usr/local/share/Audio", "/usr/share/Vorn", "/usr/share/Audio"};

std::set<std::pair<std::string, bool>> installedEditorSystemListing() {
    std::set<std::pair<std::string, bool>> seen;
    for (const char* top : kInstalledEditorSystemFolders) {
        boost::system::error_code ec;
        if (!fs::exists(top, ec)) continue;
        for (fs::recursive_directory_iterator it(top, ec), end; !ec && it != end; it.increment(ec))
            seen.emplace(it->path().string(), fs::is_directory(it->path(), ec));
    }
    return seen;
}

// The bundle's editor in the in-tree host: its size, and what the module
// logged (into the home's desktop log file, which it then chooses).
struct InstalledEditorSeen {
    int width = 0, height = 0;
    std::string log;
};

InstalledEditorSeen openInstalledEditor(const fs::path& home, const fs::path& bundle) {
    InstalledEditorSeen seen;
    const fs::path log = ZT_Test::writeFile(home / "Desktop" / "Pulsemire.log", "");
    std::string error;
    {
        auto module = HostModule::load(bundle.string(), error);
        EXPECT_TRUE(module) << error;
        if (!module) return seen;
        auto host = HostInstance::create(module, module->classes().front(), error);
        EXPECT_TRUE(host) << error;
        if (!host) return seen;
        auto editor = HostEditor::open(host->controller(), error, ZT_Test::xDisplay());
        EXPECT_TRUE(editor) << error;
        if (!editor) return seen;
        // Closed as soon as it can be seen, then the module unloaded:
        // nothing the editor made may stay behind (LeakSanitizer at exit).
        editor->run(20.0, [&] { return editor->childViewable(); });
        EXPECT_TRUE(editor->childViewable());
        seen.width = editor->width();
        seen.height = editor->height();
    }
    seen.log = ZT_Test::readFile(log);
    return seen;
}

void expectProductEditor(const InstalledEditorSeen& seen, const char* which) {
    // The product's script is 1354 x 610 points; the installation pane is
    // another size.
    EXPECT_EQ(seen.width, 1354) << which;
    EXPECT_EQ(seen.height, 610) << which;
    EXPECT_EQ(seen.log.find("No GUI resources"), std::string::npos) << which << "\n" << seen.log;
}

TEST(Vst3EditorInstalled, OpensTheProductsEditorAfterAUserInstallAndFromTheBundleAlone) {
    ZT_REQUIRE_XVFB();
    const auto systemBefore = installedEditorSystemListing();
    {
        ZT_Test::ScopedHome home;
        unsetenv("ZT_LOCAL_DOMAIN_ROOT");
        const ZT_Test::ProgramRun install = ZT_Test::runProgramWithOutput(
            {"/bin/bash", (ZT_Test::sourceDir() / "tools" / "install-user.sh").string(), "--build",
             ZT_BUILD_DIR},
            {}, home.home() / "install.log", 300);
        ASSERT_EQ(install.status, 0) << install.output;
        const fs::path installed = home.home() / ".vst3" / "Pulsemire.vst3";
        ASSERT_TRUE(fs::is_regular_file(installed / "Contents/Resources/Vorn/Pulsemire/Scripts/"
                                                    "Pulsemire.txt"));
        expectProductEditor(openInstalledEditor(home.home(), installed), "the installed bundle");

        // Without the data it carries, the bundle takes what the install put
        // into the user's data home.
        fs::remove_all(installed / "Contents" / "Resources");
        expectProductEditor(openInstalledEditor(home.home(), installed),
                            "the installed bundle without its own data");
    }
    {
        ZT_Test::ScopedHome home;
        unsetenv("ZT_LOCAL_DOMAIN_ROOT");
        const fs::path copied = home.home() / ".vst3" / "Pulsemire.vst3";
        fs::create_directories(copied.parent_path());
        ASSERT_EQ(ZT_Test::runProgram({"/bin/cp", "-a", ZT_PULSEMIRE_BUNDLE, copied.string()}), 0);
        const InstalledEditorSeen alone = openInstalledEditor(home.home(), copied);
        expectProductEditor(alone, "the bundle alone");
        // It wrote into the user's own data folder only (preferences, the
        // preset database), never into the bundle.
        boost::system::error_code ec;
        EXPECT_FALSE(fs::exists(copied / "Contents/Resources/Vorn/Pulsemire/PresetDatabase", ec));
    }
    EXPECT_EQ(installedEditorSystemListing(), systemBefore);
}

}  // namespace
