/*
 * Checks the debug log by what it writes: messages go in through printv or an assertion, and the
 * tests compare the log file or the captured standard error. The log picks its target at the first
 * message after resetLogForTesting, so each case lays out its temporary HOME first, then resets,
 * then logs. The tests about the target build that setting by hand and reset once more at their
 * end; the later ones leave it to LogCapture. The remaining tests cover the shaping of messages
 * into lines, the cap on messages and the counting of repeats.
 */
#include <gtest/gtest.h>

#include "ZentrixFrame/ZT_Log.h"
#include "tests/ZentrixFrame/LogCapture.h"
#include "tests/support/TestSupport.h"

#include <algorithm>
#include <cstdlib>
#include <cmath>
#include <fstream>
#include <functional>
#include <latch>
#include <limits>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = boost::filesystem;
using ZT_STD::printv;

TEST(DebugLog, FailedAssertionNamesFileLineAndConditionThenStops) {
    // EXPECT_DEATH runs the statement in a child process and matches the pattern against that
    // child's standard error, so both the stop and the text are checked. The plus sign is escaped
    // because the pattern is a regular expression; the line is matched as a number so that the
    // test may move within the file.
    EXPECT_DEATH(ZT_ASSERT(1 + 1 == 3),
                 "Assert failed at .*LogTest.cpp line [0-9]+: \"1 \\+ 1 == 3\"");
}

// Where the first message sends the log, with a temporary HOME each time.
TEST(DebugLog, TargetIsDesktopFileThenVornLogFolderThenStandardError) {
    {  // a file on the desktop: emptied, then written
        ZT_Test::ScopedHome home;
        const fs::path file = home.home() / "Desktop/Pulsemire.log";
        fs::create_directories(file.parent_path());
        // The old text must be gone afterwards: the comparison below is with the whole file, so
        // appending to the earlier run would fail it.
        std::ofstream(file.string()) << "old run\n";
        ZT_STD::detail::resetLogForTesting();
        printv("to the desktop %d", 1);
        EXPECT_EQ(ZT_Test::readFile(file), "to the desktop 1\n");
    }
    {  // a "Vorn-log" folder and no desktop file: the file inside the folder
        ZT_Test::ScopedHome home;
        const fs::path folder = home.home() / "Desktop/Vorn-log";
        // Just the folder is made here. The log has to create the file inside it, and must not
        // create one directly on the desktop.
        fs::create_directories(folder);
        ZT_STD::detail::resetLogForTesting();
        printv("into the folder");
        EXPECT_EQ(ZT_Test::readFile(folder / "Pulsemire.log"), "into the folder\n");
        EXPECT_FALSE(fs::exists(home.home() / "Desktop/Pulsemire.log"));
    }
    {  // neither: nothing is created, the message goes to standard error
        ZT_Test::ScopedHome home;
        fs::create_directories(home.home() / "Desktop");
        ZT_STD::detail::resetLogForTesting();
        // Capturing has to begin before the message, because the target is decided inside that
        // first printv.
        testing::internal::CaptureStderr();
        printv("to stderr");
        const std::string err = testing::internal::GetCapturedStderr();
        // The text is searched for instead of compared whole, since the decision may put notes of
        // its own on standard error as well.
        EXPECT_NE(err.find("to stderr\n"), std::string::npos);
        EXPECT_TRUE(fs::is_empty(home.home() / "Desktop"));
    }
    {  // the desktop named by user-dirs.dirs, not $HOME/Desktop
        ZT_Test::ScopedHome home;
        fs::create_directories(home.home() / ".config");
        // "$HOME" stands literally in this file, as the desktop environment writes it, so the log
        // has to replace it with the temporary home before it can find "Schreibtisch".
        std::ofstream(fs::path(home.home() / ".config/user-dirs.dirs").string())
            << "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n";
        const fs::path file = home.home() / "Schreibtisch/Pulsemire.log";
        fs::create_directories(file.parent_path());
        std::ofstream(file.string()) << "";
        ZT_STD::detail::resetLogForTesting();
        printv("localised desktop");
        EXPECT_EQ(ZT_Test::readFile(file), "localised desktop\n");
    }
    // Drops the decision made for the last block, whose home ended with its scope, so that the
    // next test decides afresh.
    ZT_STD::detail::resetLogForTesting();
}

// Standard error takes the log only while it is open to it: a release
// build's plug-in printed its whole log into the host's output. The rule of
// the build and the environment, then a program's own setting.
TEST(DebugLog, StandardErrorIsATargetOnlyWhileOpenToTheLog) {
    struct Case {
        bool release;
        const char* variable;
        bool open;
    };
    // A null variable means that it is unset. The debug build is open even with "0"; in the
    // release build "1" opens it, while "0", an empty text and "yes" leave it closed.
    const Case cases[] = {{false, nullptr, true}, {false, "0", true}, {true, nullptr, false},
                          {true, "0", false},     {true, "", false},  {true, "yes", false},
                          {true, "1", true}};
    for (const Case& c : cases)
        EXPECT_EQ(ZT_STD::detail::standardErrorLogByDefault(c.release, c.variable), c.open)
            << c.release << " " << (c.variable ? c.variable : "unset");

    {  // closed, no log file: nothing at all, not even the decision's notes
        ZT_Test::ScopedHome home;
        fs::create_directories(home.home() / "Desktop");
        ZT_STD::detail::resetLogForTesting();
        // Set after the reset and before the first message, so that the decision made by that
        // message already finds standard error closed.
        ZT_STD::setStandardErrorLog(false);
        testing::internal::CaptureStderr();
        printv("nowhere %d", 1);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_TRUE(fs::is_empty(home.home() / "Desktop"));
        // The variable opens it whatever the program chose.
        setenv(ZT_STD::kLogToStandardErrorVariable, "1", 1);
        // There is no reset between the two messages: the variable takes effect although an
        // earlier message has already found no target. The exact comparison also shows that
        // "nowhere 1" is not made up for later.
        testing::internal::CaptureStderr();
        printv("asked for");
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "asked for\n");
        // The environment belongs to the whole process, so the variable must go before the next
        // block, which expects standard error to be closed.
        unsetenv(ZT_STD::kLogToStandardErrorVariable);
    }
    {  // closed, with the desktop file: the file still gets everything
        ZT_Test::ScopedHome home;
        const fs::path file = ZT_Test::writeFile(home.home() / "Desktop/Pulsemire.log", "");
        ZT_STD::detail::resetLogForTesting();
        ZT_STD::setStandardErrorLog(false);
        testing::internal::CaptureStderr();
        printv("to the file");
        // Closing standard error takes away that one target; a message that has a file to go to
        // must not be echoed here either.
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(ZT_Test::readFile(file), "to the file\n");
    }
    ZT_STD::detail::resetLogForTesting();
}

TEST(DebugLog, TargetIsDecidedOnceWhenThreadsLogTheirFirstMessagesTogether) {
    ZT_Test::LogCapture log;
    constexpr int kThreads = 8;
    // The latch counts the eight threads. Each one arrives and waits, and the last arrival
    // releases them all, so their first printv calls compete for the one decision.
    std::latch start(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&start, i] {
            start.arrive_and_wait();
            printv("thread %d", i);
        });
    // All threads must have finished before the file is read, or a late line could be missing.
    for (auto& t : threads) t.join();
    // A second decision would have emptied the file again and lost lines.
    const std::string text = log.text();
    // The order of the lines is open, so each is looked up by itself. Searching with the line end
    // included also shows that no other thread's text got between a message and its end.
    for (int i = 0; i < kThreads; ++i)
        EXPECT_NE(text.find("thread " + std::to_string(i) + "\n"), std::string::npos) << text;
}

TEST(DebugLog, MessagesAreShapedIntoLines) {
    const float vector[4] = {1.0f, 2.5f, std::numeric_limits<float>::quiet_NaN(), 3.0f};
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The lengths follow the piece size of 251: one full piece, two full pieces (502), and 600 as
    // 251 + 251 + 98. Exactly full pieces are the edge case, where the line end must still be
    // added once.
    const std::string s600(600, 'x'), s251(251, 'y'), s502(502, 'z');
    struct Case {
        const char* why;
        // A callable instead of a format and a value, because the cases pass different numbers and
        // types of arguments. Those that capture refer to the locals above, which outlive the
        // table.
        std::function<void()> log;
        std::string expected;
    };
    // Some results traced: in "%lld" the percent sign, the first l and the second l are dropped,
    // which leaves "d!". 1e39 and 1e-40 are ordinary doubles but lie outside the normal float
    // range, so the reports show that the check works on the float value. A plain %f prints two
    // decimals. Note 61 is 5 * 12 + 1, hence C# in octave 5.
    const Case cases[] = {
        {"an empty message writes nothing", [] { printv(""); }, ""},
        {"a line end is added", [] { printv("abc"); }, "abc\n"},
        {"not a second one", [] { printv("abc\n"); }, "abc\n"},
        {"nor after a carriage return", [] { printv("abc\r"); }, "abc\r"},
        {"long texts go out in pieces that join up", [&] { printv("%s", s600.c_str()); },
         s600 + "\n"},
        {"a whole piece", [&] { printv(s251.c_str()); }, s251 + "\n"},
        {"two whole pieces", [&] { printv(s502.c_str()); }, s502 + "\n"},
        {"percent", [] { printv("100%%"); }, "100%\n"},
        {"null text", [] { printv("%s and on", static_cast<const char*>(nullptr)); },
         "NULL and on\n"},
        {"unknown conversion drops %, letter and the next character", [] { printv("id %lld!"); },
         "id d!\n"},
        {"NaN is reported first, then printed as NaN", [&] { printv("v=%f", nan); },
         "test_Float NaN at check printfdouble\nv=NaN\n"},
        {"big values are reported", [] { printv("%f", 200000.0); },
         "test_Float BIGZAHL at 200000.000000 - printfdouble\n200000.00\n"},
        {"beyond float range is infinity", [] { printv("%f", 1e39); },
         "test_Float infinity at check printfdouble\ninf\n"},
        {"negative zero is plain", [] { printv("%f", -0.0); }, "0.00\n"},
        {"denormals are reported, then printed", [] { printv("%.2f", 1e-40); },
         "test_Float denormal at check printfdouble\n0.00\n"},
        {"vectors check each float", [&] { printv("%v", vector); },
         "test_Float NaN at check logging\n1.00 2.50 NaN 3.00\n"},
        {"notes and hex", [] { printv("%M %X", 61, 0xBEEF); }, "C#5 BEEF\n"},
    };
    for (const Case& c : cases) {
        // Each case gets a log file of its own, so the expected text can be compared with the
        // whole file, reports included.
        ZT_Test::LogCapture log;
        c.log();
        EXPECT_EQ(log.text(), c.expected) << c.why;
    }
}

namespace {

// A text of its own for every number, in letters (digits would make the
// messages repeats of each other).
std::string logTestLetters(int n) {
    // Writes n in base 26, lowest digit first: 0 gives "m", 1 gives "mb", 26 gives "mab" and 27
    // gives "mbb". The highest digit is not zero, so no two numbers share a text.
    std::string s = "m";
    for (; n > 0; n /= 26) s += char('a' + n % 26);
    return s;
}

// Splits at the line ends and drops them. A final line end adds no empty entry, so back() is the
// last line written.
std::vector<std::string> logTestLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

}  // namespace

TEST(DebugLog, WritesTheFirst100001MessagesAndDropsTheRest) {
    ZT_Test::LogCapture log;
    size_t expectedSize = 0;
    for (int i = 0; i < 100006; ++i) {
        const std::string m = logTestLetters(i);
        printv("%s", m.c_str());
        // The messages with i from 0 to 100000 fit under the cap and the last five do not. One
        // byte is added for the line end; the total would also reveal any notice about the cap or
        // the dropped messages.
        if (i < 100001) expectedSize += m.size() + 1;
    }
    const std::string text = log.text();
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 100001);
    EXPECT_EQ(text.size(), expectedSize);
}

// A flood from one place (here 100,000 lines that differ only in their
// numbers) used to take the whole cap, so that nothing else was ever
// logged again.
TEST(DebugLog, RepeatsFromOnePlaceAreCountedSoTheCapOutlivesAFlood) {
    ZT_Test::LogCapture log;
    for (int i = 0; i < 100000; ++i) printv("BAD! event %d dropped at %f", i, i * 0.5);
    printv("a later message");
    // Writes out the count still pending for the flood. Without it the repeats since the last
    // summary would be missing from the sum below.
    ZT_STD::flushLogRepeats();
    const std::vector<std::string> lines = logTestLines(log.text());
    // The bound is loose on purpose of the check: how many summaries a flood produces is left
    // open, as long as they stay few.
    EXPECT_LT(lines.size(), 200u);
    ASSERT_GE(lines.size(), 20u);
    // The second number is i * 0.5, rebuilt here from integers: i = 7 gives 3 and ".50", i = 8
    // gives 4 and ".00".
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(lines[size_t(i)], "BAD! event " + std::to_string(i) + " dropped at " +
                                        std::to_string(i / 2) + (i % 2 ? ".50" : ".00"))
            << "the first ones are written as they are";
    long summarised = 0;
    for (const std::string& line : lines) {
        const std::string prefix = "... ";
        if (line.rfind(prefix, 0) != 0) continue;
        const size_t end = line.find(" more like this: BAD! event ");
        // Every summary must belong to the flood. The check stops the test here because the
        // substring below needs a valid end position.
        ASSERT_NE(end, std::string::npos) << line;
        std::string count = line.substr(prefix.size(), end - prefix.size());
        // Counts are printed with commas between thousands, and stol stops at the first comma:
        // "1,000" would be read as 1.
        count.erase(std::remove(count.begin(), count.end(), ','), count.end());
        summarised += std::stol(count);
    }
    // 100,000 messages less the 20 written in full. The counts are added up because the run may be
    // reported in several summaries.
    EXPECT_EQ(summarised, 99980) << "every repeat is counted in a summary";
    EXPECT_NE(std::find(lines.begin(), lines.end(), "a later message"), lines.end());
    EXPECT_EQ(lines.back().rfind("... ", 0), 0u) << "the count of the run comes last";
}

TEST(DebugLog, DifferentTextsAndPlacesAreNotRepeats) {
    ZT_Test::LogCapture log;
    for (int i = 0; i < 30; ++i) {
        printv("%s", logTestLetters(i).c_str());  // one place, thirty texts
        printv("first place %d", i);
        printv("second place %d", i);
    }
    ZT_STD::flushLogRepeats();
    const std::vector<std::string> lines = logTestLines(log.text());
    auto count = [&](const std::string& start) {
        return std::count_if(lines.begin(), lines.end(),
                             [&](const std::string& l) { return l.rfind(start, 0) == 0; });
    };
    // The summaries begin with "..." and the other two messages with "f" and "s", so "m" picks out
    // the letter texts alone. They share one place and one format, yet all thirty are written.
    EXPECT_EQ(count("m"), 30);
    EXPECT_EQ(count("first place"), 20);
    EXPECT_EQ(count("second place"), 20);
    // Each place has its own count although the calls alternate: 20 written in full, then 10
    // counted. The summary quotes the latest message, number 29.
    EXPECT_EQ(count("... 10 more like this: first place 29"), 1);
    EXPECT_EQ(count("... 10 more like this: second place 29"), 1);
}

TEST(DebugLog, AssertionReachesTheLogFileBeforeTheStop) {
    ZT_Test::LogCapture log;
    // The empty pattern accepts any output, so this line checks just the stop. The parent must not
    // log before reading the file: its own first message would decide the target anew and empty
    // what the child wrote.
    EXPECT_DEATH(ZT_STD::assertFailed("ZentrixFrame/Engine.cpp", 42, "ready"), "");
    // The child process wrote into the same file before it stopped.
    EXPECT_EQ(log.text(), "Assert failed at ZentrixFrame/Engine.cpp line 42: \"ready\"\n");
}
