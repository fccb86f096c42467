// An outside oracle: Debian's Ardour VST3 scanner (package ardour) loads the
// test module in its own process, calls every entry point and interface a
// host uses to index a plug-in, and writes what it found to a cache file.
// The module it gets is the uninstrumented copy the sanitizer build makes
// (ZT_VST3_TEST_PLAIN_BUNDLE), since a sanitizer-built module cannot load
// into a process without the sanitizer runtime. Skipped, with a message,
// where ardour is not installed.
#include <gtest/gtest.h>

#include "tests/support/TestSupport.h"

#include <boost/filesystem.hpp>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace fs = boost::filesystem;

namespace {

struct ProgramRun {
    int status = -1;  // exit code, or -1 when it did not exit by itself
    std::string output;
};

// Runs `argv` with the given extra environment, output to a file, for at
// most `seconds`; no shell is involved.
ProgramRun runProgram(const std::vector<std::string>& argv,
                      const std::vector<std::string>& extraEnv, const fs::path& outFile,
                      int seconds) {
    std::vector<std::string> env = extraEnv;
    for (char** e = environ; *e; ++e) {
        const std::string kv = *e;
        const std::string key = kv.substr(0, kv.find('='));
        bool overridden = false;
        for (const std::string& x : extraEnv)
            overridden |= x.compare(0, key.size() + 1, key + "=") == 0;
        if (!overridden) env.push_back(kv);
    }
    std::vector<char*> args, envp;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    pid_t pid = 0;
    ProgramRun run;
    const int rc = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return run;
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            run.output = ZT_Test::readFile(outFile);
            return run;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.output = ZT_Test::readFile(outFile);
    return run;
}

}  // namespace

TEST(Vst3Scanner, ArdourIndexesTheTestModule) {
    const char* overridePath = std::getenv("ZT_ARDOUR_VST3_SCANNER");
    const std::string scanner =
        overridePath ? overridePath : "/usr/lib/ardour7/ardour-vst3-scanner";
    if (!fs::exists(scanner))
        GTEST_SKIP() << "Ardour's VST3 scanner is not installed (" << scanner
                     << "); install the Debian package ardour to run this test";

    ZT_Test::TempDir home;
    const std::string cache = (home.path() / "cache").string();
    const ProgramRun run = runProgram(
        {scanner, "-v", "-f", ZT_VST3_TEST_PLAIN_BUNDLE},
        {"LD_LIBRARY_PATH=/usr/lib/ardour7", "HOME=" + home.path().string(),
         "XDG_CACHE_HOME=" + cache, "XDG_CONFIG_HOME=" + (home.path() / "config").string()},
        home.path() / "scanner.log", 120);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("Found Plugin: ZT Test Sine"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("Found Plugin: ZT Test Gain"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("[ERROR]"), std::string::npos) << run.output;

    // The cache file is what Ardour's plug-in manager reads later.
    std::string index;
    for (fs::recursive_directory_iterator it(cache), end; it != end; ++it)
        if (it->path().extension() == ".v3i") index += ZT_Test::readFile(it->path());
    ASSERT_FALSE(index.empty()) << run.output;
    EXPECT_NE(index.find("uid=\"5A54536E53696E6550726F6300000001\" name=\"ZT Test Sine\" "
                         "vendor=\"Zentrix Test\" category=\"Instrument|Synth\" version=\"1.0.0\" "
                         "sdk-version=\"VST 3.7.0\""),
              std::string::npos)
        << index;
    EXPECT_NE(index.find("n_inputs=\"0\" n_outputs=\"2\" n_aux_inputs=\"0\" n_aux_outputs=\"0\" "
                         "n_midi_inputs=\"1\" n_midi_outputs=\"0\""),
              std::string::npos)
        << index;
    EXPECT_NE(index.find("name=\"ZT Test Gain\" vendor=\"Zentrix Test\" category=\"Fx\""),
              std::string::npos)
        << index;
}
