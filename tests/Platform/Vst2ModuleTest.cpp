// The built module as outside programs see it: its exported symbols, the
// legacy `main` entry, and Debian's Ardour VST scanner (a real Linux
// host's) indexing it.
//
// The scanner runs the module built without sanitizers: an ASan module
// cannot load into an uninstrumented process (the runtime must be the
// first library of the process; the scanner stops with "ASan runtime does
// not come first in initial library list").
#include <gtest/gtest.h>

#include "Platform/VST2/Host/ZT_Vst2HostedEffect.h"
#include "tests/support/TestSupport.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = boost::filesystem;
using namespace ZT_VST2;

namespace {

const char* const kScanner = "/usr/lib/ardour7/ardour-vst-scanner";
const char* const kNm = "/usr/bin/nm";

struct ProcessRun {
    int exitStatus = -1;  // -1: did not start or did not end in time
    std::string output;   // standard output and error
};

// Runs a program with an argument vector (no shell) and an environment of
// exactly `env`, collecting both output streams in a file of `dir`.
ProcessRun run(const std::vector<std::string>& args, const std::vector<std::string>& env,
               const fs::path& dir) {
    ProcessRun result;
    const fs::path log = dir / "run.log";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    std::vector<char*> argv, envp;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    argv.push_back(nullptr);
    envp.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return result;
    // A scanner that hangs fails the test instead of holding CI.
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            result.output = ZT_Test::readFile(log);
            return result;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    result.output = ZT_Test::readFile(log);
    if (WIFEXITED(status)) result.exitStatus = WEXITSTATUS(status);
    return result;
}

std::set<std::string> exportedSymbols(const std::string& module, const fs::path& dir) {
    const ProcessRun nm = run({kNm, "-D", "--defined-only", module}, {"PATH=/usr/bin:/bin"}, dir);
    EXPECT_EQ(nm.exitStatus, 0) << nm.output;
    std::set<std::string> names;
    std::istringstream lines(nm.output);
    for (std::string line; std::getline(lines, line);) {
        const auto blank = line.rfind(' ');
        if (blank != std::string::npos) names.insert(line.substr(blank + 1));
    }
    return names;
}

// The attributes of the first <element ...> of an XML text: key="value"
// pairs, which is all the scanner's index uses.
std::map<std::string, std::string> attributesOf(const std::string& xml,
                                                const std::string& element) {
    std::map<std::string, std::string> attributes;
    const auto start = xml.find("<" + element + " ");
    if (start == std::string::npos) return attributes;
    const auto end = xml.find('>', start);
    std::size_t at = start + element.size() + 2;
    while (at < end) {
        const auto equals = xml.find("=\"", at);
        if (equals == std::string::npos || equals > end) break;
        const auto close = xml.find('"', equals + 2);
        if (close == std::string::npos) break;
        std::string key = xml.substr(at, equals - at);
        key.erase(0, key.find_first_not_of(' '));
        attributes[key] = xml.substr(equals + 2, close - equals - 2);
        at = close + 1;
    }
    return attributes;
}

ZT_VST2::intptr minimalHost(AEffect*, int32 opcode, int32, ZT_VST2::intptr, void*, float) {
    return opcode == audioMasterVersion ? kVstVersion : 0;
}

}  // namespace

// Everything but the entry points is hidden, in both builds of the module.
TEST(Vst2Module, ExportsOnlyItsEntryPoints) {
    if (access(kNm, X_OK) != 0) GTEST_SKIP() << kNm << " is not installed (binutils)";
    ZT_Test::TempDir dir;
    const std::set<std::string> expected = {"VSTPluginMain", "main"};
    EXPECT_EQ(exportedSymbols(ZT_VST2_TEST_SYNTH, dir.path()), expected);
    EXPECT_EQ(exportedSymbols(ZT_VST2_TEST_SYNTH_UNSANITIZED, dir.path()), expected);
}

// Hosts older than VSTPluginMain look up `main`; it creates the same effect.
TEST(Vst2Module, LegacyMainEntryCreatesTheEffect) {
    void* handle = dlopen(ZT_VST2_TEST_SYNTH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << dlerror();
    auto legacyMain = reinterpret_cast<AEffect* (*)(audioMasterCallback)>(dlsym(handle, "main"));
    ASSERT_NE(legacyMain, nullptr);
    AEffect* effect = legacyMain(&minimalHost);
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->magic, kEffectMagic);
    EXPECT_EQ(effect->uniqueID, fourCC('Z', 't', 'S', 'n'));
    effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
    dlclose(handle);
}

TEST(Vst2Module, ArdourScannerIndexesItAsAStereoInstrument) {
    if (access(kScanner, X_OK) != 0)
        GTEST_SKIP() << "Ardour's VST scanner " << kScanner
                     << " is not installed (Debian package ardour); not scanning the module";
    ZT_Test::TempDir home;
    const std::string module = ZT_VST2_TEST_SYNTH_UNSANITIZED;
    // The scanner writes its index under $XDG_CACHE_HOME/ardour7/vst/.
    const ProcessRun scan =
        run({kScanner, "-f", module},
            {"HOME=" + home.path().string(), "XDG_CACHE_HOME=" + (home.path() / "cache").string(),
             "LD_LIBRARY_PATH=/usr/lib/ardour7", "PATH=/usr/bin:/bin"},
            home.path());
    ASSERT_EQ(scan.exitStatus, 0) << scan.output;

    std::string index;
    for (fs::recursive_directory_iterator it(home.path()), end; it != end; ++it)
        if (it->path().extension() == ".v2i") index = ZT_Test::readFile(it->path());
    ASSERT_FALSE(index.empty()) << "no .v2i index written\n" << scan.output;

    const std::map<std::string, std::string> attributes = attributesOf(index, "VST2Info");
    ASSERT_FALSE(attributes.empty()) << index;

    const std::map<std::string, std::string> expected = {
        {"id", std::to_string(fourCC('Z', 't', 'S', 'n'))},
        {"name", "ZT Test Synth"},
        {"creator", "Zentrix Tests"},
        {"category", "Instrument"},
        {"is_instrument", "1"},
        {"n_inputs", "0"},
        {"n_outputs", "2"},
        {"n_midi_inputs", "1"},
        {"can_process_replace", "1"},
        {"has_editor", "0"},
    };
    for (const auto& [key, value] : expected) {
        const auto found = attributes.find(key);
        EXPECT_TRUE(found != attributes.end() && found->second == value) << key << "\n" << index;
    }

    // Ardour's index keeps no parameter count; the same module in our host
    // publishes its two.
    std::string error;
    auto synth = HostedEffect::load(module, HostSettings(), &error);
    ASSERT_TRUE(synth) << error;
    EXPECT_EQ(synth->numParams(), 2);
}
