// pulsemire-presets pack: a folder becomes a package beside it that unzip
// accepts; a source that cannot be packed, or whose package exists, exits
// with 1 and one line naming it, and an existing package is kept.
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
