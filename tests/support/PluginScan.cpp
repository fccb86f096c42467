/*
 * Starts outside programs and reads their text results back into sets and maps that a test can
 * compare. runCollecting does the spawning, the time limit and the log; exportedSymbols and
 * ardourVst2Info use it to run nm and the Ardour scanner. ardourVst2Info then searches its
 * directory for the index and hands the text to xmlAttributes. The resulting map can go to
 * attributeMismatches as the actual side, with ardourStereoInstrument building the expected one.
 * Runs in one directory truncate the same run.log, so they must not overlap.
 */
#include "tests/support/PluginScan.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <sstream>
#include <thread>

#include "tests/support/TestSupport.h"

namespace fs = boost::filesystem;

namespace ZT_Test {

const char* const kArdourVstScanner = "/usr/lib/ardour7/ardour-vst-scanner";

ProgramOutput runCollecting(const std::vector<std::string>& argv,
                            const std::vector<std::string>& env, const fs::path& dir,
                            double timeoutSeconds) {
    ProgramOutput result;
    const fs::path log = dir / "run.log";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Output goes to a file, so the child can't stall on a full pipe while the loop below only
    // polls.
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Duplicating 1 after opening it gives both streams one file offset, so neither overwrites the
    // other's text.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    // These arrays only point into the strings of argv and env, and both need the closing null
    // that posix_spawn expects.
    std::vector<char*> args, envp;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    args.push_back(nullptr);
    envp.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return result;
    int status = 0;
    // A steady clock keeps the limit independent of changes to the system time; 0.25 seconds
    // becomes 250 ms.
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::milliseconds(int64_t(timeoutSeconds * 1000.0));
    // With WNOHANG, waitpid answers 0 while the child still runs and reaps it once it has ended.
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            // The blocking wait reaps the killed child. What it wrote so far is returned, with
            // exitStatus still -1.
            waitpid(pid, &status, 0);
            result.output = readFile(log);
            return result;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    result.output = readFile(log);
    // A child ended by a signal has no exit status and keeps the -1.
    if (WIFEXITED(status)) result.exitStatus = WEXITSTATUS(status);
    return result;
}

std::set<std::string> exportedSymbols(const std::string& module, const fs::path& dir) {
    const ProgramOutput nm =
        runCollecting({"/usr/bin/nm", "-D", "--defined-only", module}, {"PATH=/usr/bin:/bin"}, dir);
    // A failed expectation doesn't return: whatever nm printed is still parsed below.
    EXPECT_EQ(nm.exitStatus, 0) << nm.output;
    std::set<std::string> names;
    std::istringstream lines(nm.output);
    for (std::string line; std::getline(lines, line);) {
        // The name follows the last blank, as in "0000000000001139 T main", which gives "main".
        // Lines without a blank are skipped.
        const auto blank = line.rfind(' ');
        if (blank != std::string::npos) names.insert(line.substr(blank + 1));
    }
    return names;
}

std::map<std::string, std::string> xmlAttributes(const std::string& xml,
                                                 const std::string& element) {
    std::map<std::string, std::string> attributes;
    // The blank after the name keeps "VST2Info" from matching a longer element name; it also means
    // that an element without attributes is not found.
    const auto start = xml.find("<" + element + " ");
    if (start == std::string::npos) return attributes;
    const auto end = xml.find('>', start);
    // Skips "<", the name and the blank: 10 characters for "VST2Info".
    std::size_t at = start + element.size() + 2;
    while (at < end) {
        const auto equals = xml.find("=\"", at);
        // An equals sign beyond the closing ">" belongs to a later element, so the scan stops
        // there.
        if (equals == std::string::npos || equals > end) break;
        const auto close = xml.find('"', equals + 2);
        if (close == std::string::npos) break;
        std::string key = xml.substr(at, equals - at);
        // From the second attribute on, the key starts with the blank after the previous quote: in
        // id="7" name="A" the second key is cut as " name" and trimmed to "name". Values are kept
        // as written, with entities undecoded.
        key.erase(0, key.find_first_not_of(' '));
        attributes[key] = xml.substr(equals + 2, close - equals - 2);
        at = close + 1;
    }
    return attributes;
}

std::string attributeMismatches(const std::map<std::string, std::string>& actual,
                                const std::map<std::string, std::string>& expected) {
    std::string mismatches;
    // Only expected keys are looked up; further keys in actual don't count as mismatches.
    for (const auto& [key, value] : expected) {
        const auto found = actual.find(key);
        if (found == actual.end())
            mismatches += key + ": missing, expected \"" + value + "\"\n";
        else if (found->second != value)
            mismatches += key + ": \"" + found->second + "\", expected \"" + value + "\"\n";
    }
    return mismatches;
}

std::map<std::string, std::string> ardourStereoInstrument(int32_t id, const std::string& name,
                                                          const std::string& creator,
                                                          bool hasEditor) {
    // Values are text because xmlAttributes returns text; the id is in signed decimal, so a
    // negative one carries a minus sign.
    return {{"id", std::to_string(id)},   {"name", name},
            {"creator", creator},         {"category", "Instrument"},
            {"is_instrument", "1"},       {"n_inputs", "0"},
            {"n_outputs", "2"},           {"n_midi_inputs", "1"},
            {"can_process_replace", "1"}, {"has_editor", hasEditor ? "1" : "0"}};
}

std::map<std::string, std::string> ardourVst2Info(const std::string& module, const fs::path& dir,
                                                  std::string* log) {
    // The scanner writes its index under $XDG_CACHE_HOME/ardour7/vst/.
    const ProgramOutput scan =
        runCollecting({kArdourVstScanner, "-f", module},
                      {"HOME=" + dir.string(), "XDG_CACHE_HOME=" + (dir / "cache").string(),
                       "LD_LIBRARY_PATH=/usr/lib/ardour7", "PATH=/usr/bin:/bin"},
                      dir);
    *log = "scanner exit status " + std::to_string(scan.exitStatus) + "\n" + scan.output;
    if (scan.exitStatus != 0) return {};
    std::string index;
    // If several indexes lie below dir, the last one visited wins, and the iteration order is
    // unspecified; use a directory without an index from an earlier scan.
    for (fs::recursive_directory_iterator it(dir), end; it != end; ++it)
        if (it->path().extension() == ".v2i") index = readFile(it->path());
    if (index.empty()) {
        *log += "\nno .v2i index written";
        return {};
    }
    *log += "\n" + index;
    return xmlAttributes(index, "VST2Info");
}

}  // namespace ZT_Test
