// Helpers shared by the test programs: a private temporary folder, an
// isolated HOME, and golden files that one switch can rewrite.
#pragma once

#include <boost/filesystem.hpp>
#include <cstdint>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace ZT_Test {

// A fresh folder under the system's temporary folder, removed with the object.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const boost::filesystem::path& path() const { return m_path; }
    // Writes a file below the folder (creating its folders) and returns its path.
    boost::filesystem::path write(const std::string& relative, const std::string& content) const;

private:
    boost::filesystem::path m_path;
};

// Points HOME and the XDG variables at a temporary folder for the lifetime
// of the object, so that nothing a test does touches the real home folder;
// the machine-wide folders (ZT_LOCAL_DOMAIN_ROOT) go to <home>/local-domain.
class ScopedHome {
public:
    ScopedHome();
    ~ScopedHome();
    const boost::filesystem::path& home() const { return m_dir.path(); }

private:
    TempDir m_dir;
    struct Saved {
        const char* name;
        bool had;
        std::string value;
    };
    Saved m_saved[7];
};

std::string readFile(const boost::filesystem::path& p);
// The names of what `folder` holds (hidden ones too), sorted.
std::vector<std::string> namesIn(const boost::filesystem::path& folder);
// Copies a product data folder's "Scripts", "Images" and "Fonts" (the
// build's staged one, `from`) into the data folder `to`.
void copyProductData(const boost::filesystem::path& from, const boost::filesystem::path& to);
// Copies the regular file `from` to `to`, replacing an existing `to` only
// with `replace`: on one file system or across two (Boost 1.74's copy_file
// gives up with EXDEV between file systems, and the temporary folder may be
// a tmpfs while the sources and the build are on disk). Throws
// boost::filesystem::filesystem_error on failure.
void copyFile(const boost::filesystem::path& from, const boost::filesystem::path& to,
              bool replace = false);
// Copies the folder `from` with everything below it into `to` (created),
// as copyFile does for each file; links are followed.
void copyTree(const boost::filesystem::path& from, const boost::filesystem::path& to);
// Writes `content` to `p` (creating its folders); returns `p`.
boost::filesystem::path writeFile(const boost::filesystem::path& p, const std::string& content);

// Starts a program (looked up in PATH, no shell) in a process group of its
// own, so that the group can be signalled; its pid, or -1.
pid_t startProgram(const std::vector<std::string>& argv);
// Waits for a started program; its exit code, -1 when it did not exit.
int waitForProgram(pid_t pid);
// startProgram and waitForProgram.
int runProgram(const std::vector<std::string>& argv);

// What a program run with runProgramWithOutput left behind.
struct ProgramRun {
    int status = -1;  // exit code, or -1 when it did not exit by itself
    std::string output;
    std::string errors;  // standard error, when it was kept apart
};
// Runs argv[0] by its path (no shell, no PATH lookup) with the process's
// environment, `extraEnv` entries ("NAME=value") replacing or adding
// variables, standard output and error into `outFile` (standard error into
// `errFile` instead when one is given), for at most `seconds` (then it is
// killed).
ProgramRun runProgramWithOutput(const std::vector<std::string>& argv,
                                const std::vector<std::string>& extraEnv,
                                const boost::filesystem::path& outFile, int seconds,
                                const boost::filesystem::path* errFile = nullptr);
// `argv` as a user runs it: through util-linux's setpriv as the user nobody
// when this process is the superuser, whom no folder or file refuses (the
// files it names must then be open to others), else as it is; empty when
// setpriv is missing.
std::vector<std::string> asAUser(std::vector<std::string> argv);

// An outside oracle for VST3 modules: Debian's Ardour VST3 scanner (package
// ardour; ZT_ARDOUR_VST3_SCANNER names another copy) run on a bundle in an
// isolated home. It loads the module in its own process, calls every entry
// point and interface a host uses to index a plug-in, and writes what it
// found to cache files (".v3i", what Ardour's plug-in manager reads later).
struct Vst3Scan {
    std::string scanner;  // the scanner's path
    bool installed = false;
    ProgramRun run;
    std::string index;  // the cache files it wrote
    std::string skipMessage() const;
};
Vst3Scan scanWithArdour(const std::string& bundle);

// Checks `done` every 5 ms until it holds or `timeoutSeconds` pass; returns
// done(). For waiting on other processes and the file system: generous
// timeouts cost nothing when things go well.
bool waitUntil(const std::function<bool()>& done, double timeoutSeconds = 20.0);

// A folder on another file system than `near`, or none: the tmpfs at
// /dev/shm on most machines, or /var/tmp when `near` is that tmpfs (the
// temporary folder of a test run may be).
std::optional<boost::filesystem::path> otherFileSystem(const boost::filesystem::path& near);

// A temporary folder below `root`, removed with the object.
struct FolderBelow {
    boost::filesystem::path path;
    explicit FolderBelow(const boost::filesystem::path& root);
    ~FolderBelow();
    FolderBelow(const FolderBelow&) = delete;
    FolderBelow& operator=(const FolderBelow&) = delete;
};

// The id of a process that has ended and been reaped: no process has it
// now (ids are reused only after the system has gone round them all).
long endedProcessId();

// The project's source folder (for test data checked in under tests/).
boost::filesystem::path sourceDir();

// How many threads of this process carry `name` (as /proc/self/task/*/comm
// shows it: at most 15 characters).
int threadsNamed(const std::string& name);
// The kernel's count of the times the first thread of this process named
// `name` gave up the processor of its own accord (voluntary_ctxt_switches
// of /proc/self/task/<tid>/status): each sleep it wakes from counts once,
// being preempted does not. -1 when no thread has that name.
int64_t voluntarySwitchesOf(const std::string& name);

// Compares `actual` with the golden file tests/<relative>. With the
// environment variable ZT_UPDATE_GOLDENS=1 the golden is rewritten instead
// and the comparison passes.
::testing::AssertionResult matchesGolden(const std::string& relative, const std::string& actual);

}  // namespace ZT_Test
