// pulsemire-presets pack: a folder becomes a package beside it (or under a
// name given) that unzip accepts; a source that cannot be packed, or whose
// package exists, exits with 1 and one line naming it, and an existing
// package is kept.
#include <gtest/gtest.h>

#include <boost/filesystem.hpp>
#include <string>
#include <vector>

#include "tests/ZT_Files/ArchiveTestSupport.h"
#include "tests/support/TestSupport.h"

namespace fs = boost::filesystem;

namespace {

ZT_Test::ProgramRun runPresetsToolPack(const ZT_Test::ScopedHome& home, std::vector<std::string> args) {
    args.insert(args.begin(), {ZT_PRESETS_PROGRAM, "pack"});
    return ZT_Test::runProgramWithOutput(args, {}, home.home() / "pack-output.txt", 60);
}

}  // namespace

TEST(SoundsetJobsPackTool, PacksBesideTheSourceOrSaysWhyNot) {
    ZT_REQUIRE_PROGRAM("unzip");
    ZT_Test::ScopedHome home;
    const fs::path pads = home.home() / "Pads";
    ZT_Test::writeFile(pads / "Presets/S/Warm.vpt", "warm");
    ZT_Test::writeFile(pads / ".DS_Store", "junk");

    ZT_Test::ProgramRun run = runPresetsToolPack(home, {pads.string()});
    ASSERT_EQ(run.status, 0) << run.output;
    const fs::path package = home.home() / "Pads.vorn-soundset";
    std::string output;
    EXPECT_EQ(ZT_Test::runCapturing({ZT_Test::findProgram("unzip"), "-t", package.string()}, output), 0)
        << output;
    const std::string packed = ZT_Test::readFile(package);

    run = runPresetsToolPack(home, {pads.string(), (home.home() / "missing").string()});
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find("pulsemire-presets: " + pads.string() + ": packing 'Pads' aborted\n"),
              std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("pulsemire-presets: " + (home.home() / "missing").string() +
                              ": packing 'missing' failed: "),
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

    ZT_Test::ProgramRun run = runPresetsToolPack(home, {pads.string() + "/", named.string()});
    ASSERT_EQ(run.status, 0) << run.output;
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
    run = runPresetsToolPack(home, {pads.string(), named.string()});
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find(named.string() + ": exists already"), std::string::npos) << run.output;
    EXPECT_EQ(ZT_Test::readFile(named), packed);
}
