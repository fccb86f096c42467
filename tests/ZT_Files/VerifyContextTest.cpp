// The verify job's context: the report of one verified path, and the logs
// the main thread writes beside the verified paths when the job is over,
// opened with the desktop's opener (a stand-in in PATH) when they report
// problems or the verify ran on its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <boost/filesystem.hpp>
#include <sys/stat.h>
#include <unistd.h>

#include "ZT_Files/Archive/ZT_VerifyThreadContext.h"
#include "tests/ZT_Files/VerifyReportText.h"
#include "tests/support/TestSupport.h"

using namespace ZT_FileArchive;
namespace fs = boost::filesystem;

namespace {

// A stand-in "xdg-open" first in PATH that appends its arguments, one line
// per call, to a file; restores PATH when it goes.
struct StandInOpener {
    StandInOpener() : old(std::getenv("PATH") ? std::getenv("PATH") : "") {
        const fs::path script = bin.write(
            "xdg-open", "#!/bin/sh\nprintf '%s|%s\\n' \"$#\" \"$1\" >> '" + log().string() + "'\n");
        fs::permissions(script, fs::perms(0755));
        setenv("PATH", (bin.path().string() + ":" + old).c_str(), 1);
    }
    ~StandInOpener() { setenv("PATH", old.c_str(), 1); }
    fs::path log() const { return bin.path() / "calls.log"; }
    std::vector<std::string> calls() const {
        std::vector<std::string> lines;
        std::istringstream in(fs::exists(log()) ? ZT_Test::readFile(log()) : "");
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        std::sort(lines.begin(), lines.end());
        return lines;
    }

    ZT_Test::TempDir bin;
    std::string old;
};

}  // namespace

TEST(VerifyReport, PassedAndFailedPathsAsTheLogShowsThem) {
    struct Case {
        VerifyRecord record;
        const char* report;
    };
    const Case cases[] = {
        {{"/s/MySet", {}, {"'config.json' found.", "preset 'Presets/P/Bass/A.vpt' (verified)"}},
         "verify for path /s/MySet passed.\n\nmanifest:\n\n'config.json' found.\n"
         "preset 'Presets/P/Bass/A.vpt' (verified)\n"},
        {{"/s/MySet", {}, {}}, "verify for path /s/MySet passed.\n\nmanifest:\n\n"},
        // Braces and percent signs in file names are plain text.
        {{"/s/{x} 100%",
          {"'a{}b.vpt' unknown or misplaced file", "soundset has no key '%s'."},
          {"tunefile: 'T.tun'"}},
         "verify for path /s/{x} 100% reported 2 problem(s):\n\n"
         "'a{}b.vpt' unknown or misplaced file\nsoundset has no key '%s'.\n"
         "\n\nmanifest:\n\ntunefile: 'T.tun'\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ZT_Test::verifyReportText(c.record), c.report) << c.record.path;
}

TEST(VerifyReport, TheLogLiesBesideThePath) {
    EXPECT_EQ(verifyLogPath({"/Users/a/MySet/", {}, {}}), "/Users/a/MySet.vorn-soundset-log.txt");
    EXPECT_EQ(verifyLogPath({"/Users/a/MySet.vorn-soundset", {}, {}}),
              "/Users/a/MySet.vorn-soundset.vorn-soundset-log.txt");
}

TEST(VerifyContext, FinalizeWritesEachLogAndOpensTheFailedOnes) {
    ZT_Test::TempDir dir;
    StandInOpener opener;
    fs::create_directories(dir.path() / "Good");
    fs::create_directories(dir.path() / "Bad Set");
    // An old log is replaced, not appended to.
    dir.write("Bad Set.vorn-soundset-log.txt", std::string(5000, 'x'));

    // The job fills the records on its thread; the main thread's poll joins
    // it and finalizes.
    auto context = std::make_shared<VerifyThreadContext>();
    context->standalone = 0;  // a verify before a pack
    const std::string good = (dir.path() / "Good").string() + "/";
    const std::string bad = (dir.path() / "Bad Set").string();
    startJobThread(context, [context, good, bad] {
        context->records.push_back({good, {}, {"'config.json' found."}});
        context->records.push_back({bad, {"config: missing key 'title'."}, {}});
        context->setFinished();
    });
    ASSERT_TRUE(ZT_Test::waitUntil([&] { return context->poll(); }));

    EXPECT_EQ(ZT_Test::readFile(dir.path() / "Good.vorn-soundset-log.txt"),
              ZT_Test::verifyReportText(context->records[0]));
    EXPECT_EQ(ZT_Test::readFile(dir.path() / "Bad Set.vorn-soundset-log.txt"),
              ZT_Test::verifyReportText(context->records[1]));
    const std::string badLog = (dir.path() / "Bad Set.vorn-soundset-log.txt").string();
    EXPECT_TRUE(ZT_Test::waitUntil([&] { return !opener.calls().empty(); }));
    EXPECT_EQ(opener.calls(), std::vector<std::string>{"1|" + badLog});
}

TEST(VerifyContext, AVerifyOfItsOwnOpensEveryLog) {
    ZT_Test::TempDir dir;
    StandInOpener opener;
    VerifyThreadContext context;  // standalone 1
    context.records.push_back({(dir.path() / "A").string(), {}, {}});
    context.records.push_back({(dir.path() / "B").string(), {"x"}, {}});
    context.finalize();
    EXPECT_TRUE(ZT_Test::waitUntil([&] { return opener.calls().size() >= 2; }));
    std::vector<std::string> expected = {"1|" + (dir.path() / "A.vorn-soundset-log.txt").string(),
                                         "1|" + (dir.path() / "B.vorn-soundset-log.txt").string()};
    EXPECT_EQ(opener.calls(), expected);
}

TEST(VerifyContext, ALogThatCannotBeWrittenGoesToStandardError) {
    ZT_Test::TempDir dir;
    StandInOpener opener;
    VerifyThreadContext context;
    context.records.push_back({(dir.path() / "missing/Deep").string(), {"a problem"}, {}});
    testing::internal::CaptureStderr();
    context.finalize();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(ZT_Test::verifyReportText(context.records[0])), std::string::npos) << err;
    EXPECT_FALSE(fs::exists(dir.path() / "missing"));
    EXPECT_TRUE(opener.calls().empty()) << "nothing to open";
}

// The log stands beside the verified source, which may be in a folder like
// /tmp: it was opened by name, into a FIFO there or through another user's
// link (as root that cut the file the link led to). It is written as every
// file the program keeps: such a name is refused, the report goes to
// standard error, nothing is opened, and what stood there stays.
TEST(VerifyContext, ALogNameHoldingNoFileOfItsOwnIsRefused) {
    for (const bool link : {false, true}) {
        SCOPED_TRACE(link ? "another user's link in a sticky folder" : "a FIFO");
        if (link && ::geteuid() != 0) {
            GTEST_SKIP() << "links of another user are made as root (CI runs as root)";
        }
        ZT_Test::TempDir dir;
        const fs::path victim = dir.write("root/victim", "keep");
        const fs::path shared = dir.path() / "tmp";
        fs::create_directory(shared);
        ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
        const fs::path log = shared / "Set.vorn-soundset-log.txt";
        if (link) {
            fs::create_symlink(victim, log);
            ASSERT_EQ(::lchown(log.c_str(), 65534, 65534), 0);
        } else {
            ASSERT_EQ(::mkfifo(log.c_str(), 0600), 0);
        }
        StandInOpener opener;
        VerifyThreadContext context;
        context.records.push_back({(shared / "Set").string(), {"a problem"}, {}});
        testing::internal::CaptureStderr();
        context.finalize();
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find(ZT_Test::verifyReportText(context.records[0])), std::string::npos)
            << err;
        EXPECT_TRUE(opener.calls().empty());
        EXPECT_EQ(fs::is_symlink(log), link);
        EXPECT_EQ(ZT_Test::readFile(victim), "keep");
        EXPECT_EQ(ZT_Test::namesIn(shared), std::vector<std::string>{log.filename().string()});
    }
}
