#include <gtest/gtest.h>

#include "Platform/ZT_XdgDirs.h"
#include "tests/support/TestSupport.h"

#include <cstdlib>
#include <fstream>

TEST(XdgDirs, DesktopFallsBackToHomeDesktop) {
    ZT_Test::ScopedHome home;
    EXPECT_EQ(ZT_Platform::userDesktopFolder(), home.home() / "Desktop");
    EXPECT_EQ(ZT_Platform::xdgDataHome(), home.home() / ".local/share");
}

TEST(XdgDirs, UserDirsFileAndEnvironmentAreHonoured) {
    ZT_Test::ScopedHome home;
    // user-dirs.dirs as xdg-user-dirs-update writes it.
    boost::filesystem::create_directories(home.home() / ".config");
    {
        std::ofstream f((home.home() / ".config/user-dirs.dirs").string());
        f << "# comment\nXDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\nXDG_MUSIC_DIR=\"/srv/music\"\n";
    }
    EXPECT_EQ(ZT_Platform::userDesktopFolder(), home.home() / "Schreibtisch");
    EXPECT_EQ(ZT_Platform::xdgUserDir("MUSIC"), boost::filesystem::path("/srv/music"));
    EXPECT_FALSE(ZT_Platform::xdgUserDir("VIDEOS").has_value());

    setenv("XDG_DESKTOP_DIR", "$HOME/Elsewhere", 1);
    EXPECT_EQ(ZT_Platform::userDesktopFolder(), home.home() / "Elsewhere");
}

TEST(XdgDirs, NoHomeMeansNoFolders) {
    ZT_Test::ScopedHome home;
    unsetenv("HOME");
    EXPECT_FALSE(ZT_Platform::userDesktopFolder().has_value());
    EXPECT_FALSE(ZT_Platform::xdgConfigHome().has_value());
}
