// pulsemire-presets pack: a folder that passes its verify becomes a package
// beside it (or under a name given) that unzip accepts, and its path is
// printed; a folder that fails its verify is refused unless --force; a
// source that cannot be packed, or whose package exists, exits with 1 and a
// line naming it, and an existing package is kept.
#include <gtest/gtest.h>

#include <boost/filesystem.hpp>
#include <string>
#include <vector>

#include "tests/ZT_Files/SoundsetFixture.h"
#include "tests/support/TestSupport.h"

namespace fs = boost::filesystem;

namespace {

ZT_Test::ProgramRun runPresetsToolPack(const ZT_Test::ScopedHome& home, std::vector<std::string> args) {
    args.insert(args.begin(), {ZT_PRESETS_PROGRAM, "pack"});
    return ZT_Test::runProgramWithOutput(args, {}, home.home() / "pack-output.txt", 60);
}

}  // namespace

TEST(SoundsetJobsPackTool, PacksVerifiedSourcesBesideThemselvesOrSaysWhyNot) {
    ZT_REQUIRE_PROGRAM("unzip");
    ZT_Test::ScopedHome home;
    const fs::path good = home.home() / "Good";
    ZT_Test::writeSoundsetFolder(good, {{"config.json", ZT_Test::soundsetConfig("Good")},
                                        {"Tunefiles/Just.tun", "just"},
                                        {".DS_Store", "junk"}});
    const fs::path package = home.home() / "Good.vorn-soundset";
    ZT_Test::ProgramRun run = runPresetsToolPack(home, {good.string()});
    ASSERT_EQ(run.status, 0) << run.output;
    // The package's final path, not the work folder's.
    EXPECT_EQ(run.output, package.string() + "\n");
    std::string output;
    EXPECT_EQ(ZT_Test::runCapturing({ZT_Test::findProgram("unzip"), "-t", package.string()}, output), 0)
        << output;
    const std::string packed = ZT_Test::readFile(package);

    // A folder without "config.json" fails its verify: refused, with its
    // problems and the layout a soundset needs, unless --force.
    const fs::path pads = home.home() / "Pads";
    ZT_Test::writeFile(pads / "Presets/S/Warm.vpt", "warm");
    run = runPresetsToolPack(home, {pads.string()});
    EXPECT_EQ(run.status, 1) << run.output;
    for (const char* says : {": not packed, it fails its verify", "config: file 'config.json' not found",
                             "Presets/Pulsemire/<folder>/<name>.vpt"})
        EXPECT_NE(run.output.find(says), std::string::npos) << says << "\n" << run.output;
    EXPECT_FALSE(fs::exists(home.home() / "Pads.vorn-soundset"));
    run = runPresetsToolPack(home, {"--force", pads.string()});
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(fs::exists(home.home() / "Pads.vorn-soundset"));

    // An existing package is kept; a source that is not there fails.
    run = runPresetsToolPack(home, {good.string(), (home.home() / "missing").string()});
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find("pulsemire-presets: " + good.string() + ": " + package.string() +
                              " exists already\n"),
              std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("pulsemire-presets: " + (home.home() / "missing").string() +
                              ": not packed, it fails its verify"),
              std::string::npos)
        << run.output;
    EXPECT_EQ(ZT_Test::readFile(package), packed);
}

TEST(SoundsetJobsPackTool, PacksAFolderIntoANamedPackageAndKeepsAnExistingOne) {
    ZT_REQUIRE_PROGRAM("unzip");
    ZT_Test::ScopedHome home;
    const fs::path pads = home.home() / "Pads";
    ZT_Test::writeFile(pads / "Presets/S/Warm.vpt", "warm");
    const fs::path named = home.home() / "out.vorn-soundset";

    ZT_Test::ProgramRun run =
        runPresetsToolPack(home, {"--force", pads.string() + "/", named.string()});
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output, named.string() + "\n");
    std::string output;
    EXPECT_EQ(ZT_Test::runCapturing({ZT_Test::findProgram("unzip"), "-t", named.string()}, output), 0)
        << output;
    EXPECT_FALSE(fs::exists(home.home() / "Pads.vorn-soundset"));
    // Nothing is left beside it: the work folder is gone.
    int entries = 0;
    for (const auto& e : fs::directory_iterator(home.home()))
        entries += e.path().filename().string().starts_with(".pulsemire-pack") ? 1 : 0;
    EXPECT_EQ(entries, 0);

    const std::string packed = ZT_Test::readFile(named);
    ZT_Test::writeFile(pads / "Presets/S/Cold.vpt", "cold");
    run = runPresetsToolPack(home, {"--force", pads.string(), named.string()});
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find(named.string() + ": exists already"), std::string::npos) << run.output;
    EXPECT_EQ(ZT_Test::readFile(named), packed);
}
