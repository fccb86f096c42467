#include "Platform/ZT_FileChooser.h"

#include "Platform/ZT_Spawn.h"

#include <cerrno>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace ZT_Platform {

namespace {
// A path is a few hundred bytes; anything far beyond is not an answer.
constexpr size_t kMaxAnswer = 64 * 1024;
}  // namespace

FileChooser::~FileChooser() {
    close();
}

std::vector<std::string> FileChooser::commandLine(const Request& request) {
    std::vector<std::string> argv{kProgram, "--file-selection"};
    if (!request.title.empty()) argv.push_back("--title=" + request.title);
    if (!request.patterns.empty()) {
        // zenity's form: "NAME | PATTERN1 PATTERN2 ..."; the first filter
        // given is the one selected.
        std::string filter = (request.filterName.empty() ? "Files" : request.filterName) + " |";
        for (const std::string& pattern : request.patterns) filter += " " + pattern;
        argv.push_back("--file-filter=" + filter);
    }
    // A folder name ending in a slash opens the chooser inside it with no
    // file name filled in.
    if (!request.directory.empty()) {
        std::string folder = request.directory;
        if (folder.back() != '/') folder += '/';
        argv.push_back("--filename=" + folder);
    }
    if (request.parentWindow != 0) {
        argv.push_back("--modal");
        argv.push_back("--attach=" + std::to_string(request.parentWindow));
    }
    return argv;
}

FileChooser::Start FileChooser::start(const Request& request) {
    if (isOpen()) return Start::AlreadyOpen;
    std::vector<std::string> argv = commandLine(request);
    const std::string program = findProgram(kProgram);
    if (program.empty()) return Start::ProgramMissing;
    argv[0] = program;
    m_output.clear();
    const int pid = spawnWithOutputPipe(argv, m_fd);
    if (pid < 0) return Start::Failed;
    m_pid = pid;
    return Start::Started;
}

void FileChooser::drain() {
    if (m_fd < 0) return;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;  // nothing more now (EAGAIN), or the end
        if (m_output.size() < kMaxAnswer) m_output.append(buffer, size_t(n));
    }
}

bool FileChooser::poll(std::optional<std::string>& chosen) {
    chosen.reset();
    if (!isOpen()) return false;
    // Read as it comes, so that a long answer never fills the pipe and
    // stalls the child before its exit.
    drain();
    int status = 0;
    pid_t r = 0;
    do {
        r = ::waitpid(m_pid, &status, WNOHANG);
    } while (r < 0 && errno == EINTR);
    if (r == 0) return false;
    // Ended (or, r < 0, no longer ours to wait for): what it wrote before
    // its exit is all in the pipe now.
    drain();
    ::close(m_fd);
    m_fd = -1;
    m_pid = -1;
    const bool accepted = r > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    std::string path = std::move(m_output);
    m_output.clear();
    if (!path.empty() && path.back() == '\n') path.pop_back();
    if (accepted && !path.empty() && path.size() < kMaxAnswer) chosen = std::move(path);
    return true;
}

void FileChooser::close() {
    if (m_pid > 0) {
        ::kill(m_pid, SIGKILL);
        int status = 0;
        // SIGKILL cannot be caught: the wait is over as soon as the kernel
        // has ended the process.
        while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
        }
        m_pid = -1;
    }
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    m_output.clear();
}

}  // namespace ZT_Platform
