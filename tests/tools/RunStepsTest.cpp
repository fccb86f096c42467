// The steps of the README's two commands (tools/run-steps.sh, which
// tools/run-main.sh and tools/run-tests.sh source) over stand-in commands:
// a build's compiler messages stay in the log and its progress takes a few
// lines, a failed build shows its errors and the log's path, a failed step
// its last lines.
#include <gtest/gtest.h>

#include <boost/filesystem.hpp>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/TestSupport.h"

namespace fs = boost::filesystem;

namespace {

struct RunStepsRun {
    int status;
    std::string out;  // standard output and error, as a terminal shows them
    std::string log;
};

// Runs `body` in bash after sourcing the steps, the log in `dir`.
RunStepsRun runStepsScript(const fs::path& dir, const std::string& body) {
    const std::string script =
        "set -euo pipefail\nsource '" + (ZT_Test::sourceDir() / "tools/run-steps.sh").string() +
        "'\nsteps_begin run-main '" + (dir / "run.log").string() + "'\n" + body;
    const ZT_Test::ProgramRun r =
        ZT_Test::runProgramWithOutput({"/bin/bash", "-c", script}, {}, dir / "out.txt", 60);
    return {r.status, r.output, ZT_Test::readFile(dir / "run.log")};
}

// The lines of `text`, each step's time and the total as "N" (a second may
// turn on a loaded machine).
std::vector<std::string> runStepsLines(const std::string& text) {
    static const std::regex seconds("( took| done in) [0-9]+ s");
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find('\n', start);
        lines.push_back(std::regex_replace(text.substr(start, end - start), seconds, "$1 N s"));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return lines;
}

size_t runStepsCount(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// A stand-in for ninja: the glob check CMake's build starts with (a
// count of its own, not the build's), then 400 steps, a compiler warning
// of three lines at every tenth.
const char* const kRunStepsBuild = R"(
fake_ninja() {
  echo "[0/2] Re-checking globbed directories..."
  for i in $(seq 1 400); do
    echo "[$i/400] Building CXX object unit$i.o"
    if [ $((i % 10)) = 0 ]; then
      echo "unit$i.cpp:1:1: warning: a name that can be cut [-Wstringop-truncation]"
      echo "    strncpy(a, b, 31);"
      echo "    ^"
    fi
  done
}
)";

}  // namespace

// Piped (as in CI): a line at each quarter and the step's line; the 520
// lines of ninja's output in the log; at the end the time it all took.
TEST(RunSteps, ABuildShowsItsProgressInAFewLinesAndLogsItsMessages) {
    ZT_Test::TempDir dir;
    const RunStepsRun r =
        runStepsScript(dir.path(), std::string(kRunStepsBuild) +
                                       "steps_build build fake_ninja\necho after\nsteps_end\n");
    ASSERT_EQ(r.status, 0) << r.out;
    const std::vector<std::string> lines = runStepsLines(r.out);
    ASSERT_EQ(lines.size(), 8u) << r.out;
    EXPECT_EQ(lines[0], "run-main: build: 1 of 400");
    EXPECT_EQ(lines[4], "run-main: build: 400 of 400");
    EXPECT_EQ(lines[5], "run-main: build took N s (400 steps)");
    EXPECT_EQ(lines[6], "after");
    EXPECT_EQ(lines[7], "run-main: done in N s");
    EXPECT_EQ(r.out.find("warning"), std::string::npos);
    EXPECT_EQ(runStepsCount(r.log, ": warning: "), 40u);
    EXPECT_EQ(runStepsCount(r.log, "Building CXX object"), 400u);
}

// A failed build ends the script with its status and shows ninja's FAILED
// line and the compiler's error, not the command line or the warnings
// before it, and the log's path.
TEST(RunSteps, AFailedBuildShowsItsErrorAndTheLog) {
    ZT_Test::TempDir dir;
    const RunStepsRun r = runStepsScript(dir.path(), std::string(kRunStepsBuild) + R"(
broken_ninja() {
  fake_ninja | head -n 50
  echo "FAILED: b.o"
  echo "/usr/bin/c++ -Wall -o b.o -c b.cpp"
  echo "b.cpp:3:1: error: expected ';' before '}' token"
  echo "ninja: build stopped: subcommand failed."
  return 1
}
steps_build build broken_ninja
echo "not reached"
)");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("run-main: build failed (status 1) after "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("its log: " + (dir.path() / "run.log").string()), std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("  FAILED: b.o\n  b.cpp:3:1: error: expected ';' before '}' token\n"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(r.out.find("/usr/bin/c++"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("warning"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("not reached"), std::string::npos);
    EXPECT_NE(r.log.find("/usr/bin/c++ -Wall"), std::string::npos);
}

// Another step: its last line (without the command's prefix) when asked,
// and when it fails its last 20 lines.
TEST(RunSteps, AStepShowsItsLastLineAndAFailedOneItsLastLines) {
    ZT_Test::TempDir dir;
    const RunStepsRun told = runStepsScript(
        dir.path(),
        "steps_run --tell set-up bash -c 'echo apt says much; echo \"setup: all 3 "
        "packages present (0.1 s)\"'\nsteps_run configure bash -c 'echo -- quiet'\n");
    ASSERT_EQ(told.status, 0) << told.out;
    const std::vector<std::string> lines = runStepsLines(told.out);
    ASSERT_EQ(lines.size(), 2u) << told.out;
    EXPECT_EQ(lines[0], "run-main: set-up took N s: all 3 packages present (0.1 s)");
    EXPECT_EQ(lines[1], "run-main: configure took N s");

    const RunStepsRun failed = runStepsScript(
        dir.path(),
        "steps_run configure bash -c 'for i in $(seq 1 50); do echo line$i; done; exit "
        "3'\necho \"not reached\"\n");
    EXPECT_EQ(failed.status, 3);
    EXPECT_NE(failed.out.find("run-main: configure failed (status 3)"), std::string::npos)
        << failed.out;
    EXPECT_NE(failed.out.find("  line31\n"), std::string::npos) << failed.out;
    EXPECT_NE(failed.out.find("  line50\n"), std::string::npos) << failed.out;
    EXPECT_EQ(failed.out.find("line30\n"), std::string::npos) << failed.out;
    EXPECT_EQ(failed.out.find("not reached"), std::string::npos);
}
