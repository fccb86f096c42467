#include "Platform/ZT_Spawn.h"

#include "Platform/ZT_ProcessLifetime.h"
#include "Platform/ZT_RunLoop.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <csignal>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace ZT_Platform {

namespace {
// Enough for every answer we read (a bus's list of names is a few KiB).
constexpr size_t kMaxCapture = 1 << 20;
std::mutex g_childrenMutex;
RunLoop::TimerId g_reaper = 0;

// The detached children not yet reaped. A process-wide object
// (ZT_ProcessLifetime.h): the reaper is a timer of the main run loop,
// which outlives static destruction while an instance is alive.
std::vector<pid_t>& detachedChildren() {
    static ProcessObject<std::vector<pid_t>> children;
    return *children;
}

int reapLocked() {
    std::vector<pid_t>& children = detachedChildren();
    for (auto it = children.begin(); it != children.end();) {
        int status = 0;
        const pid_t r = ::waitpid(*it, &status, WNOHANG);
        // r < 0: not our child any more (someone else reaped it).
        if (r == *it || r < 0)
            it = children.erase(it);
        else
            ++it;
    }
    return static_cast<int>(children.size());
}

void reaperTick() {
    std::lock_guard<std::mutex> lock(g_childrenMutex);
    if (reapLocked() == 0 && g_reaper != 0) {
        // Removing our own timer from its callback does not wait.
        RunLoop::main().removeTimer(g_reaper);
        g_reaper = 0;
    }
}

// The child's set-up shared by both ways of starting a program: standard
// input from /dev/null, no descriptor of ours beyond 0 to 2, clean signals,
// a process group of its own.
struct SpawnSetup {
    explicit SpawnSetup(const std::vector<std::string>& argv) {
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attr);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    }
    ~SpawnSetup() {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attr);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    // Answers the child's pid, or -1.
    pid_t start() {
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
        posix_spawn_file_actions_addclosefrom_np(&actions, 3);
#endif
        sigset_t none, defaults;
        sigemptyset(&none);
        sigemptyset(&defaults);
        // Hosts commonly ignore SIGPIPE or catch the others; the child starts clean.
        for (int s :
             {SIGPIPE, SIGCHLD, SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGUSR1, SIGUSR2, SIGALRM})
            sigaddset(&defaults, s);
        posix_spawnattr_setsigmask(&attr, &none);
        posix_spawnattr_setsigdefault(&attr, &defaults);
        posix_spawnattr_setpgroup(&attr, 0);
        posix_spawnattr_setflags(
            &attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
        pid_t pid = -1;
        return ::posix_spawnp(&pid, args[0], &actions, &attr, args.data(), environ) == 0 ? pid : -1;
    }

    std::vector<char*> args;
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
};

}  // namespace

int spawnWithOutputPipe(const std::vector<std::string>& argv, int& outputFd) {
    outputFd = -1;
    if (argv.empty() || argv[0].empty()) return -1;
    int pipeEnds[2];
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0) return -1;
    SpawnSetup setup(argv);
    posix_spawn_file_actions_adddup2(&setup.actions, pipeEnds[1], 1);
    posix_spawn_file_actions_addopen(&setup.actions, 2, "/dev/null", O_WRONLY, 0);
    const pid_t pid = setup.start();
    ::close(pipeEnds[1]);
    if (pid < 0) {
        ::close(pipeEnds[0]);
        return -1;
    }
    ::fcntl(pipeEnds[0], F_SETFL, ::fcntl(pipeEnds[0], F_GETFL) | O_NONBLOCK);
    outputFd = pipeEnds[0];
    return pid;
}

int runAndCapture(const std::vector<std::string>& argv, double timeoutSeconds,
                  std::string& output) {
    output.clear();
    int outputFd = -1;
    const pid_t pid = spawnWithOutputPipe(argv, outputFd);
    if (pid < 0) return -1;
    const auto deadline =
        std::chrono::steady_clock::now() +
        std::chrono::milliseconds(int64_t(std::max(0.0, timeoutSeconds) * 1000.0));
    bool timedOut = false;
    char buffer[4096];
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            timedOut = true;
            break;
        }
        pollfd p{outputFd, POLLIN, 0};
        const int ready = ::poll(&p, 1, int(std::min<int64_t>(left.count(), 1000)));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) continue;
        const ssize_t n = ::read(outputFd, buffer, sizeof buffer);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) break;  // the child closed its end
        if (output.size() < kMaxCapture) output.append(buffer, size_t(n));
    }
    ::close(outputFd);
    if (timedOut) ::kill(pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (timedOut || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

std::string findProgram(const std::string& program) {
    if (program.empty()) return {};
    auto runnable = [](const std::string& path) {
        struct stat st {};
        return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
               ::access(path.c_str(), X_OK) == 0;
    };
    if (program.find('/') != std::string::npos) return runnable(program) ? program : std::string();
    const char* path = std::getenv("PATH");
    const std::string dirs = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
    size_t start = 0;
    for (;;) {
        const size_t end = dirs.find(':', start);
        const std::string dir =
            dirs.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // An empty entry is the working folder, as for the shell.
        const std::string candidate = (dir.empty() ? std::string(".") : dir) + "/" + program;
        if (runnable(candidate)) return candidate;
        if (end == std::string::npos) return {};
        start = end + 1;
    }
}

int reapSpawnedChildren() {
    std::lock_guard<std::mutex> lock(g_childrenMutex);
    return reapLocked();
}

bool spawnDetached(const std::vector<std::string>& argv) {
    if (argv.empty() || argv[0].empty()) return false;
    SpawnSetup setup(argv);
    const pid_t pid = setup.start();
    if (pid < 0) return false;

    std::lock_guard<std::mutex> lock(g_childrenMutex);
    detachedChildren().push_back(pid);
    reapLocked();
    if (!detachedChildren().empty() && g_reaper == 0)
        g_reaper = RunLoop::main().addTimer(1.0, 1.0, reaperTick);
    return true;
}

}  // namespace ZT_Platform
