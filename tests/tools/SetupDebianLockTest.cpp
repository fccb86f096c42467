// tools/setup-debian.sh while another apt holds apt's locks, over stand-ins
// for apt-get, dpkg-query and sudo: it waits (one line says so) and tries
// again, rather than failing, whatever the system's language; any other
// failure of apt ends it at once.
#include <gtest/gtest.h>

#include <boost/filesystem.hpp>
#include <string>
#include <vector>

#include "tests/support/TestSupport.h"

namespace fs = boost::filesystem;

namespace {

struct SetupLockRun {
    ZT_Test::ProgramRun run;
    std::string calls;  // the stand-in apt-get's command lines, one a line
};

// Runs the set-up with every package missing; the stand-in apt-get's
// "update" writes `updateError` to standard error and fails its first
// `updateFailures` times. As apt does, it speaks the language of its
// locale: `localError` unless its messages' locale (LC_ALL, else
// LC_MESSAGES, else LANG) is C or POSIX. `env` adds to the set-up's.
SetupLockRun runSetupWithLockedApt(const fs::path& dir, int updateFailures,
                                   const std::string& updateError,
                                   const std::string& localError = "",
                                   const std::vector<std::string>& env = {}) {
    const fs::path bin = dir / "bin";
    ZT_Test::writeFile(bin / "dpkg-query", "#!/bin/sh\nexit 1\n");
    ZT_Test::writeFile(bin / "sudo", "#!/bin/sh\nexec \"$@\"\n");
    ZT_Test::writeFile(bin / "apt-get",
                       "#!/bin/sh\n"
                       "echo \"$*\" >>'" +
                           (dir / "calls").string() +
                           "'\n"
                           "case \" $* \" in *\" update \"*)\n"
                           "  n=$(grep -c update '" +
                           (dir / "calls").string() +
                           "')\n"
                           "  if [ \"$n\" -le " +
                           std::to_string(updateFailures) +
                           " ]; then\n"
                           "    case ${LC_ALL:-${LC_MESSAGES:-${LANG:-C}}} in\n"
                           "      C | C.* | POSIX) echo '" +
                           updateError +
                           "' >&2 ;;\n"
                           "      *) echo '" +
                           (localError.empty() ? updateError : localError) +
                           "' >&2 ;;\n"
                           "    esac\n"
                           "    exit 100\n"
                           "  fi ;;\n"
                           "esac\n");
    for (const char* name : {"dpkg-query", "sudo", "apt-get"})
        fs::permissions(bin / name, fs::perms::owner_all);
    std::vector<std::string> environment = env;
    environment.push_back("PATH=" + bin.string() + ":/usr/bin:/bin");
    SetupLockRun r;
    r.run = ZT_Test::runProgramWithOutput(
        {"/bin/bash", (ZT_Test::sourceDir() / "tools/setup-debian.sh").string()}, environment,
        dir / "out.txt", 60, nullptr);
    r.calls = ZT_Test::readFile(dir / "calls");
    return r;
}

}  // namespace

TEST(SetupDebian, WaitsForALockHeldByAnotherApt) {
    ZT_Test::TempDir dir;
    const SetupLockRun r = runSetupWithLockedApt(
        dir.path(), 1,
        "E: Could not get lock /var/lib/apt/lists/lock. It is held by process 4242 (apt-get)");
    EXPECT_EQ(r.run.status, 0) << r.run.output;
    EXPECT_NE(r.run.output.find("setup: waiting for apt's lock: /var/lib/apt/lists/lock, held by "
                                "process 4242 (apt-get) (up to 20 minutes)\n"),
              std::string::npos)
        << r.run.output;
    EXPECT_EQ(r.run.output.find("E: Could not get lock"), std::string::npos) << r.run.output;
    EXPECT_EQ(
        r.calls.rfind("update -qq\nupdate -qq\ninstall -y -qq --no-install-recommends g++ ", 0), 0u)
        << r.calls;
}

// On a German system apt says "Sperre ... konnte nicht erlangt werden":
// the set-up reads apt in the C locale, so it waits there too (it once
// failed at once).
TEST(SetupDebian, WaitsForTheLockInAnyLanguage) {
    ZT_Test::TempDir dir;
    const SetupLockRun r = runSetupWithLockedApt(
        dir.path(), 1,
        "E: Could not get lock /var/lib/apt/lists/lock. It is held by process 4242 (apt-get)",
        "E: Sperre /var/lib/apt/lists/lock konnte nicht erlangt werden. Sie wird von Prozess "
        "4242 (apt-get) gehalten.",
        {"LC_ALL=", "LC_MESSAGES=", "LANG=de_DE.UTF-8", "LANGUAGE=de"});
    EXPECT_EQ(r.run.status, 0) << r.run.output;
    EXPECT_NE(r.run.output.find("setup: waiting for apt's lock: /var/lib/apt/lists/lock, held by "
                                "process 4242 (apt-get) (up to 20 minutes)\n"),
              std::string::npos)
        << r.run.output;
    EXPECT_EQ(r.calls.rfind("update -qq\nupdate -qq\ninstall ", 0), 0u) << r.calls;
}

TEST(SetupDebian, AnotherAptFailureEndsItAtOnce) {
    ZT_Test::TempDir dir;
    const SetupLockRun r =
        runSetupWithLockedApt(dir.path(), 1, "E: The repository does not have a Release file.");
    EXPECT_NE(r.run.status, 0) << r.run.output;
    EXPECT_NE(r.run.output.find("E: The repository does not have a Release file."),
              std::string::npos)
        << r.run.output;
    EXPECT_EQ(r.run.output.find("waiting"), std::string::npos) << r.run.output;
    EXPECT_EQ(r.calls, "update -qq\n");
}
