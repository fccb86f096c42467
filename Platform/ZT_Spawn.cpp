#include "Platform/ZT_Spawn.h"

#include "Platform/ZT_RunLoop.h"

#include <csignal>
#include <fcntl.h>
#include <mutex>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace ZT_Platform {

namespace {
std::mutex g_mutex;
std::vector<pid_t> g_children;
RunLoop::TimerId g_reaper = 0;

int reapLocked() {
    for (auto it = g_children.begin(); it != g_children.end();) {
        int status = 0;
        const pid_t r = ::waitpid(*it, &status, WNOHANG);
        // r < 0: not our child any more (someone else reaped it).
        if (r == *it || r < 0)
            it = g_children.erase(it);
        else
            ++it;
    }
    return static_cast<int>(g_children.size());
}

void reaperTick() {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (reapLocked() == 0 && g_reaper != 0) {
        // Removing our own timer from its callback does not wait.
        RunLoop::main().removeTimer(g_reaper);
        g_reaper = 0;
    }
}
}  // namespace

int reapSpawnedChildren() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return reapLocked();
}

bool spawnDetached(const std::vector<std::string>& argv) {
    if (argv.empty() || argv[0].empty()) return false;
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attr);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
#endif
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    // Hosts commonly ignore SIGPIPE or catch the others; the child starts clean.
    for (int s : {SIGPIPE, SIGCHLD, SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGUSR1, SIGUSR2, SIGALRM})
        sigaddset(&defaults, s);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setpgroup(&attr, 0);
    posix_spawnattr_setflags(
        &attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);

    pid_t pid = -1;
    const int rc = ::posix_spawnp(&pid, args[0], &actions, &attr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (rc != 0) return false;

    std::lock_guard<std::mutex> lock(g_mutex);
    g_children.push_back(pid);
    reapLocked();
    if (!g_children.empty() && g_reaper == 0)
        g_reaper = RunLoop::main().addTimer(1.0, 1.0, reaperTick);
    return true;
}

}  // namespace ZT_Platform
