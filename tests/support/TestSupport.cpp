/*
 * Gives tests their surroundings: temporary folders, a private home, file copies, child programs
 * and looks at the process's own threads. The folder and home objects set things up in their
 * constructors and undo them in their destructors, so their lifetime has to span the work that
 * relies on them. Programs are started either with the test's own output or with output sent to
 * files, which are read back once the child has ended. Golden comparisons read the source tree, or
 * rewrite it when asked to.
 */
#include <gtest/gtest.h>

#include "tests/support/TestSupport.h"

#include "Platform/ZT_CopyFile.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace fs = boost::filesystem;

namespace ZT_Test {

TempDir::TempDir() {
    m_path = fs::temp_directory_path() / fs::unique_path("zt-test-%%%%-%%%%-%%%%");
    fs::create_directories(m_path);
}

TempDir::~TempDir() {
    // The error code keeps remove_all from throwing out of a destructor; what cannot be removed
    // stays behind.
    boost::system::error_code ec;
    fs::remove_all(m_path, ec);
}

fs::path TempDir::write(const std::string& relative, const std::string& content) const {
    fs::path p = m_path / relative;
    fs::create_directories(p.parent_path());
    std::ofstream out(p.string(), std::ios::binary);
    out << content;
    return p;
}

// The constructor's loop repeats the count 7, so a variable added here needs both numbers changed.
static const char* const kHomeVariables[7] = {"HOME",
                                              "XDG_DATA_HOME",
                                              "XDG_CONFIG_HOME",
                                              "XDG_CACHE_HOME",
                                              "XDG_DESKTOP_DIR",
                                              "XDG_DOWNLOAD_DIR",
                                              "ZT_LOCAL_DOMAIN_ROOT"};

ScopedHome::ScopedHome() {
    for (int i = 0; i < 7; ++i) {
        const char* v = std::getenv(kHomeVariables[i]);
        // `had` tells an unset variable from one set to the empty string, which the destructor
        // must restore differently.
        m_saved[i] = Saved{kHomeVariables[i], v != nullptr, v ? v : ""};
        // All seven go first, so that no XDG folder of the real user outranks the new HOME.
        unsetenv(kHomeVariables[i]);
    }
    setenv("HOME", m_dir.path().c_str(), 1);
    setenv("ZT_LOCAL_DOMAIN_ROOT", (m_dir.path() / "local-domain").c_str(), 1);
}

ScopedHome::~ScopedHome() {
    for (const Saved& s : m_saved) {
        if (s.had)
            setenv(s.name, s.value.c_str(), 1);
        else
            unsetenv(s.name);
    }
}

// A file that cannot be opened reads as an empty string, the same as an empty file.
std::string readFile(const fs::path& p) {
    std::ifstream in(p.string(), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const fs::directory_entry& e : fs::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    // A directory iterator gives names in no fixed order; sorting lets tests compare the whole
    // list.
    std::sort(names.begin(), names.end());
    return names;
}

fs::path writeFile(const fs::path& p, const std::string& content) {
    // A bare file name has no parent, and there is then no folder to make.
    if (p.has_parent_path()) fs::create_directories(p.parent_path());
    // The temporary stream closes at the end of the statement, so the content is written out
    // before the path is returned.
    std::ofstream(p.string(), std::ios::binary) << content;
    return p;
}

pid_t startProgram(const std::vector<std::string>& argv) {
    if (argv.empty()) return -1;
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // Group 0 makes the child the leader of a new process group whose id is its own pid, so a
    // signal to that group also reaches the children it starts there.
    posix_spawnattr_setpgroup(&attr, 0);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    pid_t pid = -1;
    const int rc = ::posix_spawnp(&pid, args[0], nullptr, &attr, args.data(), environ);
    posix_spawnattr_destroy(&attr);
    return rc == 0 ? pid : -1;
}

int waitForProgram(pid_t pid) {
    int status = 0;
    // The check for a negative pid matters: waitpid(-1) would wait for whichever child ends first.
    // A failed startProgram can thus be passed straight in.
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return -1;
    // A program that exits with 3 gives 3; one ended by a signal gives -1, like one that never
    // started.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int runProgram(const std::vector<std::string>& argv) {
    return waitForProgram(startProgram(argv));
}

ProgramRun runProgramWithOutput(const std::vector<std::string>& argv,
                                const std::vector<std::string>& extraEnv, const fs::path& outFile,
                                int seconds, const fs::path* errFile) {
    ProgramRun run;
    if (argv.empty()) return run;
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
    // File actions run in the order they are added, so output must be opened here before errors
    // can be duplicated from it. Sharing one descriptor also shares the file position, and neither
    // stream overwrites the other.
    posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    if (errFile)
        posix_spawn_file_actions_addopen(&actions, 2, errFile->c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
    else
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    pid_t pid = 0;
    // Unlike startProgram this does not search PATH, so the first argument has to be a path to the
    // program.
    const int rc = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return run;
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    // With WNOHANG the result is 0 as long as the child runs; the loop ends once it has been
    // reaped.
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        // Past the deadline the child is killed and then reaped, so it does not linger as a
        // zombie. The output so far is still read, while run.status keeps its initial value, as
        // after a failed start.
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            run.output = readFile(outFile);
            if (errFile) run.errors = readFile(*errFile);
            return run;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.output = readFile(outFile);
    if (errFile) run.errors = readFile(*errFile);
    return run;
}

std::vector<std::string> asAUser(std::vector<std::string> argv) {
    // Root passes permission checks that a test may want to see fail; any other user needs no
    // change.
    if (::geteuid() != 0) return argv;
    const char* const setpriv = "/usr/bin/setpriv";
    // An empty vector means the switch is not possible here. runProgramWithOutput starts nothing
    // for it, and startProgram answers -1.
    if (!fs::exists(setpriv)) return {};
    argv.insert(argv.begin(), {setpriv, "--reuid=65534", "--regid=65534", "--clear-groups"});
    return argv;
}

std::string Vst3Scan::skipMessage() const {
    return "Ardour's VST3 scanner is not installed (" + scanner +
           "); install the Debian package ardour to run this test";
}

Vst3Scan scanWithArdour(const std::string& bundle) {
    Vst3Scan scan;
    const char* overridePath = std::getenv("ZT_ARDOUR_VST3_SCANNER");
    scan.scanner = overridePath ? overridePath : "/usr/lib/ardour7/ardour-vst3-scanner";
    scan.installed = fs::exists(scan.scanner);
    if (!scan.installed) return scan;
    // Serves as the scanner's home and is deleted on return, so the log and the index have to be
    // read into `scan` before that.
    TempDir home;
    const fs::path cache = home.path() / "cache";
    scan.run =
        runProgramWithOutput({scan.scanner, "-v", "-f", bundle},
                             {"LD_LIBRARY_PATH=/usr/lib/ardour7", "HOME=" + home.path().string(),
                              "XDG_CACHE_HOME=" + cache.string(),
                              "XDG_CONFIG_HOME=" + (home.path() / "config").string()},
                             home.path() / "scanner.log", 120);
    // A scanner that failed early may have made no cache; the index then stays empty.
    if (fs::exists(cache)) {
        for (fs::recursive_directory_iterator it(cache), end; it != end; ++it)
            if (it->path().extension() == ".v3i") scan.index += readFile(it->path());
    }
    return scan;
}

bool waitUntil(const std::function<bool()>& done, double timeoutSeconds) {
    const auto end = std::chrono::steady_clock::now() +
                     std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                         std::chrono::duration<double>(timeoutSeconds));
    while (!done()) {
        // Asks once more after the deadline, as the condition may have come true during the last
        // sleep.
        if (std::chrono::steady_clock::now() >= end) return done();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

int threadsNamed(const std::string& name) {
    int count = 0;
    boost::system::error_code ec;
    for (fs::directory_iterator it("/proc/self/task", ec), end; !ec && it != end;
         it.increment(ec)) {
        std::string comm = readFile(it->path() / "comm");
        // The kernel ends comm with a newline and keeps at most 15 characters of a thread's name,
        // so a longer `name` never matches.
        if (!comm.empty() && comm.back() == '\n') comm.pop_back();
        if (comm == name) ++count;
    }
    return count;
}

std::optional<fs::path> otherFileSystem(const fs::path& near) {
    struct stat a {};
    if (::stat(near.c_str(), &a) != 0) return std::nullopt;
    for (const char* candidate : {"/dev/shm", "/var/tmp"}) {
        struct stat b {};
        // Different device numbers mean different file systems, between which a rename fails and a
        // file has to be copied.
        if (::stat(candidate, &b) == 0 && a.st_dev != b.st_dev && ::access(candidate, W_OK) == 0)
            return fs::path(candidate);
    }
    return std::nullopt;
}

FolderBelow::FolderBelow(const fs::path& root) : path(root / fs::unique_path("zt-test-%%%%-%%%%")) {
    fs::create_directories(path);
}

FolderBelow::~FolderBelow() {
    boost::system::error_code ec;
    fs::remove_all(path, ec);
}

long endedProcessId() {
    const pid_t child = ::fork();
    // _exit skips the exit handlers and the stream buffers inherited from the test, which would
    // otherwise run or be written twice.
    if (child == 0) ::_exit(0);
    ::waitpid(child, nullptr, 0);
    // The child has been reaped, so its id names no process until the kernel gives it out again.
    return long(child);
}

void copyFile(const fs::path& from, const fs::path& to, bool replace) {
    if (replace) {
        boost::system::error_code ec;
        // Removes the name rather than overwriting the file, so a link at `to` is replaced and its
        // target left alone. An error is ignored here, as the copy reports its own.
        fs::remove(to, ec);
    }
    const int error = ZT_Platform::copyRegularFile(from.c_str(), to.c_str());
    if (error != 0) {
        const boost::system::error_code code(error, boost::system::system_category());
        throw fs::filesystem_error("copyFile", from, to, code);
    }
}

void copyTree(const fs::path& from, const fs::path& to) {
    fs::create_directories(to);
    for (const auto& entry : fs::directory_iterator(from)) {
        const fs::path target = to / entry.path().filename();
        // is_directory follows links, so a link to a folder is copied as a real folder with its
        // contents.
        if (fs::is_directory(entry.path()))
            copyTree(entry.path(), target);
        else
            copyFile(entry.path(), target);
    }
}

void copyProductData(const fs::path& from, const fs::path& to) {
    for (const char* folder : {"Scripts", "Images", "Fonts"}) {
        fs::create_directories(to / folder);
        // Goes one level deep and takes each entry for a file; a source folder that is missing
        // throws.
        for (const auto& entry : fs::directory_iterator(from / folder))
            copyFile(entry.path(), to / folder / entry.path().filename(), true);
    }
}

int64_t voluntarySwitchesOf(const std::string& name) {
    boost::system::error_code ec;
    for (fs::directory_iterator it("/proc/self/task", ec), end; !ec && it != end;
         it.increment(ec)) {
        std::string comm = readFile(it->path() / "comm");
        if (!comm.empty() && comm.back() == '\n') comm.pop_back();
        if (comm != name) continue;
        const std::string status = readFile(it->path() / "status");
        const std::string key = "voluntary_ctxt_switches:";
        // "nonvoluntary_ctxt_switches:" contains this key too, but the kernel lists the voluntary
        // line first, so find stops at the right one. From "voluntary_ctxt_switches:" followed by
        // a tab and 42, strtoll skips the tab and gives 42.
        const size_t at = status.find(key);
        if (at == std::string::npos) return -1;
        return std::strtoll(status.c_str() + at + key.size(), nullptr, 10);
    }
    return -1;
}

fs::path sourceDir() {
    const char* dir = std::getenv("ZT_SOURCE_DIR");
    return dir ? fs::path(dir) : fs::current_path();
}

::testing::AssertionResult matchesGolden(const std::string& relative, const std::string& actual) {
    fs::path golden = sourceDir() / "tests" / relative;
    const char* update = std::getenv("ZT_UPDATE_GOLDENS");
    // Only the exact value "1" rewrites goldens; the comparison is then skipped and the test
    // passes.
    if (update && std::string(update) == "1") {
        fs::create_directories(golden.parent_path());
        std::ofstream out(golden.string(), std::ios::binary);
        out << actual;
        return ::testing::AssertionSuccess() << "rewrote " << golden;
    }
    if (!fs::exists(golden))
        return ::testing::AssertionFailure()
               << "golden " << golden << " missing; run with ZT_UPDATE_GOLDENS=1 to create it";
    std::string expected = readFile(golden);
    // Compared byte for byte, so line endings and a final newline count.
    if (expected == actual) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "differs from golden " << golden << " (" << actual.size() << " bytes against "
           << expected.size() << ")";
}

}  // namespace ZT_Test
