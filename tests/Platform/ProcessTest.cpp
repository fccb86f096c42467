/*
 * Exercises thread naming and child processes against the real system: names are read back from a
 * live thread, and programs such as touch, printf and sleep are really started. Detached children
 * run on their own, so their effects are polled for and the children reaped afterwards, while
 * captured runs block until exit or timeout and return a status. The program search test changes
 * PATH for the whole process and puts it back before its last checks.
 */
#include <gtest/gtest.h>

#include "Platform/ZT_Spawn.h"
#include "Platform/ZT_ThreadName.h"
#include "tests/support/TestSupport.h"

#include <chrono>
#include <functional>
#include <thread>

namespace fs = boost::filesystem;

// Linux keeps 15 bytes plus a terminator, so the 16-byte "Vorn preset scan" loses its last letter.
TEST(ThreadName, NamesAreCutToWhatLinuxKeeps) {
    struct Case {
        const char* name;
        const char* kept;
    } cases[] = {
        {"Vorn preset scan", "Vorn preset sca"},
        {"short", "short"},
        {"exactly15bytes!", "exactly15bytes!"},
        // "ö" takes bytes 15 and 16: it is dropped whole, never split.
        {"abcdefghijklmn\xc3\xb6", "abcdefghijklmn"},
    };
    for (const Case& c : cases) EXPECT_EQ(ZT_Platform::threadNameForSystem(c.name), c.kept);

    std::string seen;
    bool set = false;
    // A thread of its own keeps the test runner's name unchanged; the join lets plain variables
    // carry the results out.
    std::thread t([&] {
        set = ZT_Platform::setCurrentThreadName("com.vorn.install-soundarchive");
        seen = ZT_Platform::currentThreadName();
    });
    t.join();
    EXPECT_TRUE(set);
    EXPECT_EQ(seen, "com.vorn.instal");
}

TEST(Spawn, ArgumentsReachTheProgramVerbatimWithoutAShell) {
    ZT_Test::TempDir dir;
    // A shell would run the substitution and split at the blanks.
    const fs::path odd = dir.path() / "a b $(touch pwned) 'q' \"d\";x";
    ASSERT_TRUE(ZT_Platform::spawnDetached({"touch", odd.string()}));
    EXPECT_TRUE(ZT_Test::waitUntil([&] { return fs::exists(odd); }));
    EXPECT_FALSE(fs::exists(dir.path() / "pwned"));
    // The file appears before touch has exited, so reaping is polled until no child is left.
    EXPECT_TRUE(ZT_Test::waitUntil([] { return ZT_Platform::reapSpawnedChildren() == 0; }));
}

TEST(Spawn, MissingProgramIsAFailure) {
    EXPECT_FALSE(ZT_Platform::spawnDetached({"zt-no-such-program-here"}));
    EXPECT_FALSE(ZT_Platform::spawnDetached({}));
}

TEST(Spawn, RunAndCaptureCollectsTheOutputAndTheExitStatus) {
    std::string out;
    EXPECT_EQ(ZT_Platform::runAndCapture({"printf", "%s|%s", "a b", "$(x) 'q'"}, 5.0, out), 0);
    EXPECT_EQ(out, "a b|$(x) 'q'") << "verbatim arguments, no shell";
    EXPECT_EQ(ZT_Platform::runAndCapture({"sh", "-c", "echo partial; exit 3"}, 5.0, out), 3);
    EXPECT_EQ(out, "partial\n");
    EXPECT_EQ(ZT_Platform::runAndCapture({"zt-no-such-program-here"}, 5.0, out), -1);
    const auto start = std::chrono::steady_clock::now();
    // A timeout gives the same -1 as a program that can't be started, so callers can't tell them
    // apart by status.
    EXPECT_EQ(ZT_Platform::runAndCapture({"sleep", "30"}, 0.2, out), -1) << "killed when late";
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

TEST(Spawn, FindProgramTakesTheFirstRunnableFileOnPath) {
    ZT_Test::TempDir dir;
    const fs::path folder = dir.path() / "a folder", plain = dir.path() / "plain",
                   runnable = dir.path() / "runnable";
    // Folders usually carry execute bits, so a permission check alone would accept this one.
    fs::create_directories(folder / "tool");  // a folder of the name
    ZT_Test::writeFile(plain / "tool", "not executable");
    ZT_Test::writeFile(runnable / "tool", "#!/bin/sh\n");
    fs::permissions(runnable / "tool", fs::owner_all);
    // Copied into a string because setenv may invalidate the pointer getenv returned.
    const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", (folder.string() + "::" + plain.string() + ":" + runnable.string()).c_str(),
             1);
    EXPECT_EQ(ZT_Platform::findProgram("tool"), (runnable / "tool").string());
    EXPECT_EQ(ZT_Platform::findProgram("zt-no-such-program-here"), "");
    ::setenv("PATH", oldPath.c_str(), 1);
    // A name containing a slash is checked directly, without PATH, but must still be executable.
    EXPECT_EQ(ZT_Platform::findProgram((runnable / "tool").string()), (runnable / "tool").string());
    EXPECT_EQ(ZT_Platform::findProgram((plain / "tool").string()), "");
    EXPECT_EQ(ZT_Platform::findProgram(""), "");
}
