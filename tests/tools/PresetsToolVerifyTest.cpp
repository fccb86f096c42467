// pulsemire-presets verify: every path's report on standard output, exit 0
// when no path has a problem, 1 when one has, 2 without a path.
#include <gtest/gtest.h>

#include <boost/filesystem.hpp>
#include <string>
#include <vector>

#include "tests/ZT_Files/SoundsetFixture.h"
#include "tests/support/TestSupport.h"

namespace fs = boost::filesystem;

namespace {

ZT_Test::ProgramRun verifyToolRun(const ZT_Test::ScopedHome& home, std::vector<std::string> args) {
    args.insert(args.begin(), {ZT_PRESETS_PROGRAM, "verify"});
    return ZT_Test::runProgramWithOutput(args, {}, home.home() / "verify-output.txt", 60);
}

}  // namespace

TEST(SoundsetJobsVerifyTool, ReportsEveryPathAndExitsWithItsCode) {
    ZT_Test::ScopedHome home;
    const fs::path good = home.home() / "Good";
    ZT_Test::writeSoundsetFolder(
        good, {{"config.json",
                R"({"type": "vorn-soundset", "manufacturer": "Vorn", "main_product": "Pulsemire",
                    "sub_product": "Pulsemire", "min_product_version": "2", "title": "Good",
                    "revision": 1})"},
               {"Tunefiles/Just.tun", "just"}});
    const fs::path bad = home.home() / "Bad";
    ZT_Test::writeSoundsetFolder(bad, {{"config.json", "{}"}, {"Tunefiles/Just.tun", "just"}});

    ZT_Test::ProgramRun run = verifyToolRun(home, {good.string()});
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("verify for path " + good.string() + " passed.\n\nmanifest:\n\n"),
              std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("tunefile: 'Tunefiles/Just.tun'\n"), std::string::npos);
    // The logs are the receiver's business; the tool writes none.
    EXPECT_FALSE(fs::exists(home.home() / "Good.vorn-soundset-log.txt"));

    run = verifyToolRun(home, {good.string(), bad.string()});
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find("verify for path " + good.string() + " passed."), std::string::npos);
    EXPECT_NE(run.output.find("verify for path " + bad.string() + " reported 8 problem(s):\n\n"
                              "config: missing key 'type'.\n"),
              std::string::npos)
        << run.output;

    run = verifyToolRun(home, {});
    EXPECT_EQ(run.status, 2) << run.output;
}
