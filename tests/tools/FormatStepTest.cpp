// CI's format step, the command tools/run-tests.sh runs for it, in a clean
// clone of a history, as CI checks out what it tests: the clone holds every
// commit, so a check of what differs from the remote's branch sees nothing.
// A small history of its own (the format check, .clang-format and a file or
// two) stands in for the tree's.
#include <gtest/gtest.h>

#include <boost/filesystem.hpp>
#include <regex>
#include <string>

#include "tests/support/TestSupport.h"

namespace fs = boost::filesystem;

namespace {

ZT_Test::ProgramRun formatStepBash(const fs::path& dir, const std::string& script) {
    return ZT_Test::runProgramWithOutput({"/bin/bash", "-c", "set -e\n" + script}, {},
                                         dir / "out.txt", 120);
}

// The format step's command line in tools/run-tests.sh.
std::string formatStepCommand() {
    const std::string runTests = ZT_Test::readFile(ZT_Test::sourceDir() / "tools/run-tests.sh");
    static const std::regex step(R"(\nsteps_run format "\$\{timed\[@\]\}" ([^\n]+)\n)");
    std::smatch m;
    return std::regex_search(runTests, m, step) ? m[1].str() : std::string();
}

}  // namespace

TEST(FormatStep, FailsOnACommitThatDriftsInACleanClone) {
    if (ZT_Test::runProgram({"sh", "-c", "command -v git && command -v clang-format-14"}) != 0)
        GTEST_SKIP() << "git or clang-format-14 is not installed";
    const std::string command = formatStepCommand();
    ASSERT_FALSE(command.empty()) << "tools/run-tests.sh has no format step";
    ZT_Test::TempDir dir;
    const fs::path upstream = dir.path() / "upstream";
    for (const char* file : {"tools/check-format.sh", ".clang-format"})
        ZT_Test::writeFile(upstream / file, ZT_Test::readFile(ZT_Test::sourceDir() / file));
    ZT_Test::writeFile(upstream / "kept.cpp", "int kept();\n");
    const std::string git = "git -c user.name=CI -c user.email=ci@localhost ";
    const std::string commit = git + "-C '" + upstream.string() + "' commit -q -m ";
    // Clones the upstream into `clone` and runs the format step there.
    const auto stepInClone = [&](const std::string& clone) {
        const fs::path at = dir.path() / clone;
        return formatStepBash(dir.path(), "git clone -q '" + upstream.string() + "' '" +
                                              at.string() + "'\ncd '" + at.string() + "'\n" +
                                              command);
    };

    ASSERT_EQ(
        formatStepBash(dir.path(), "git init -q '" + upstream.string() + "'\n" + git + "-C '" +
                                       upstream.string() + "' add -A\n" + commit + "kept")
            .status,
        0);
    const ZT_Test::ProgramRun kept = stepInClone("kept");
    EXPECT_EQ(kept.status, 0) << command << "\n" << kept.output;

    ZT_Test::writeFile(upstream / "drifts.cpp", "int  drifts( ){return 2;}\n");
    ASSERT_EQ(formatStepBash(dir.path(),
                             git + "-C '" + upstream.string() + "' add -A\n" + commit + "drifts")
                  .status,
              0);
    const ZT_Test::ProgramRun drifts = stepInClone("drifts");
    EXPECT_NE(drifts.status, 0) << command << "\n" << drifts.output;
    EXPECT_NE(drifts.output.find("drifts.cpp"), std::string::npos) << drifts.output;
}
