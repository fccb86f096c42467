// Helpers shared by the test programs: a private temporary folder, an
// isolated HOME, and golden files that one switch can rewrite.
#pragma once

#include <boost/filesystem.hpp>
#include <functional>
#include <gtest/gtest.h>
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

// Starts a program (looked up in PATH, no shell) in a process group of its
// own, so that the group can be signalled; its pid, or -1.
pid_t startProgram(const std::vector<std::string>& argv);
// Waits for a started program; its exit code, -1 when it did not exit.
int waitForProgram(pid_t pid);
// startProgram and waitForProgram.
int runProgram(const std::vector<std::string>& argv);

// Checks `done` every 5 ms until it holds or `timeoutSeconds` pass; returns
// done(). For waiting on other processes and the file system: generous
// timeouts cost nothing when things go well.
bool waitUntil(const std::function<bool()>& done, double timeoutSeconds = 20.0);

// The project's source folder (for test data checked in under tests/).
boost::filesystem::path sourceDir();

// Compares `actual` with the golden file tests/<relative>. With the
// environment variable ZT_UPDATE_GOLDENS=1 the golden is rewritten instead
// and the comparison passes.
::testing::AssertionResult matchesGolden(const std::string& relative, const std::string& actual);

}  // namespace ZT_Test
