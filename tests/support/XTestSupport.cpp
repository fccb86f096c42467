/*
 * Gives the tests an X display and runs external programs on it. xDisplay settles the display once
 * per process, from a named file or from an Xvfb started here, and puts it into the environment
 * that the tools inherit; call it before starting a tool that needs a display. Programs run to
 * their end through runTool, or beside the test through startTool or BackgroundTool, and waitTool
 * reaps them in either case. The window comparisons are chains of such runs that pass their
 * pictures on as files.
 */
#include "tests/support/XTestSupport.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>

#include <X11/Xlib.h>
#include <X11/keysym.h>

extern char** environ;

namespace ZT_Test {

namespace {
// The program's full path (execve searches nothing), "" when it is not on
// PATH.
std::string programPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string paths = path != nullptr ? path : "/usr/bin:/bin";
    size_t start = 0;
    // For "/usr/bin:/bin" (13 characters) the first round ends at 8 and the second runs from 9 to
    // 13; start is then 14 and the loop stops.
    while (start <= paths.size()) {
        size_t end = paths.find(':', start);
        if (end == std::string::npos) end = paths.size();
        const std::string candidate = paths.substr(start, end - start) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
        start = end + 1;
    }
    return {};
}
}  // namespace

XvfbServer::XvfbServer(const std::string& screen) {
    const std::string program = programPath("Xvfb");
    if (program.empty()) return;
    // Close-on-exec: no other child started meanwhile keeps an end open.
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return;
    // This string, the program's path and argv are made before the fork, because the child may not
    // allocate memory: another thread could have held the allocator's lock. A screen of 800x600
    // becomes 800x600x24.
    const std::string depth = screen + "x24";
    // -noreset, as in tests/support/xvfb-fixture.sh.
    const char* argv[] = {"Xvfb",      "-displayfd", "3",   "-screen",  "0",    depth.c_str(),
                          "-nolisten", "tcp",        "-ac", "-noreset", nullptr};
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
        // The server ends with this process on every way out, an abort or
        // a kill included (its destructor alone runs only at a normal
        // exit): the kernel sends it SIGTERM when its parent goes. Only
        // calls a forked child of a threaded process may make, until exec.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != parent) _exit(127);  // the parent went before prctl
        // The server gets /dev/null on 0 to 2, the pipe's write end on 3
        // and nothing else, wherever the pipe's ends and /dev/null landed
        // among the descriptors the program had open (the read end on 3,
        // as from a shell, or an end on 0 to 2). Both sources are first
        // moved above 3, so that every dup2 below makes a new descriptor
        // (without close-on-exec) and none overwrites a source.
        const int writeEnd = fcntl(fds[1], F_DUPFD_CLOEXEC, 4);
        const int opened = open("/dev/null", O_RDWR | O_CLOEXEC);
        const int null = opened >= 0 ? fcntl(opened, F_DUPFD_CLOEXEC, 4) : -1;
        if (writeEnd < 0 || null < 0) _exit(127);
        if (dup2(null, 0) < 0 || dup2(null, 1) < 0 || dup2(null, 2) < 0 || dup2(writeEnd, 3) < 0)
            _exit(127);
        // Whatever else was open (close-on-exec or not) stays with us.
        if (close_range(4, ~0U, 0) != 0)
            for (int fd = 4; fd < 65536; ++fd) close(fd);
        execve(program.c_str(), const_cast<char**>(argv), environ);
        // _exit skips the exit handlers and stdio buffers copied from the parent. The parent
        // notices the failure as the end of the pipe, and the display stays empty.
        _exit(127);
    }
    // With the parent's copy of the write end closed, a server that dies early ends the read below
    // at once; otherwise the poll would wait out its 30 seconds.
    close(fds[1]);
    if (pid < 0) {
        close(fds[0]);
        return;
    }
    // Kept even if no display number arrives, so that the destructor still ends and reaps the
    // server.
    m_pid = pid;
    std::string number;
    // The server writes its number and a newline: "99" and a newline give the display ":99". The
    // 30 seconds count anew for each byte.
    pollfd fd = {fds[0], POLLIN, 0};
    char c = 0;
    while (poll(&fd, 1, 30000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (!number.empty()) m_display = ":" + number;
}

XvfbServer::~XvfbServer() {
    if (m_pid > 0) {
        kill(m_pid, SIGTERM);
        waitpid(m_pid, nullptr, 0);
    }
}

// The first call decides for the whole process, and an empty name means that no server could be
// had. A missing or empty file falls through to a server of our own. Make that call on a thread
// that outlasts the tests: the kernel sends the parent-death signal when the forking thread ends.
const std::string& xDisplay() {
    static const std::string display = [] {
        std::string name;
        if (std::getenv("ZT_XVFB_DISPLAY_FILE") != nullptr) {
            std::ifstream in(std::getenv("ZT_XVFB_DISPLAY_FILE"));
            in >> name;
        }
        if (name.empty()) {
            static XvfbServer server;  // a program run outside CTest
            name = server.display();
        }
        if (!name.empty()) setenv("DISPLAY", name.c_str(), 1);
        return name;
    }();
    return display;
}

bool haveProgram(const std::string& name) {
    return !programPath(name).empty();
}

namespace {

// The picture as it shows over black (the window's pixels are opaque).
bool flattenPictureOverBlack(const std::string& png, const std::string& flat) {
    const std::vector<std::string> convert = {"convert", png,      "-background", "black", "-alpha",
                                              "remove",  "-alpha", "off",         flat};
    return runTool(convert, nullptr, 60.0) == 0;
}

// compare's count of the pixels by which the window, dumped into `dump`,
// differs from the flattened picture.
std::string windowDumpDiffering(uint64_t window, const std::string& flat, const std::string& dump) {
    const std::vector<std::string> xwd = {"xwd",  "-silent", "-id", std::to_string(window),
                                          "-out", dump};
    if (runTool(xwd, nullptr, 60.0) != 0) return "xwd failed";
    std::string out;
    // compare prints its count on stderr, hence withErrors. Its exit status is ignored, since it
    // is nonzero for pictures that merely differ. The fuzz lets colours that are nearly equal pass
    // as the same.
    runTool({"compare", "-metric", "AE", "-fuzz", "0.5%", dump, flat, "null:"}, &out, 60.0, true);
    return out;
}

// compare's answer is a count ("6", or "1.54e+06" for a large one), not an
// error message.
bool isComparePixelCount(const std::string& text) {
    char* rest = nullptr;
    // The number must take up the whole text: at "xwd failed" strtod stops at the first character,
    // so the answer is no count.
    std::strtod(text.c_str(), &rest);
    return !text.empty() && rest != text.c_str() && *rest == '\0';
}

}  // namespace

std::string windowPixelsDiffering(uint64_t window, const std::string& png, const std::string& dir) {
    // The file names are fixed, so two comparisons running at once need different directories.
    const std::string dump = dir + "/window.xwd", flat = dir + "/picture-over-black.png";
    if (!flattenPictureOverBlack(png, flat)) return "convert failed";
    return windowDumpDiffering(window, flat, dump);
}

std::string waitForWindowPicture(uint64_t window, const std::string& png, const std::string& dir,
                                 const std::function<void(const std::function<bool()>&)>& serve,
                                 double seconds) {
    const std::string dump = dir + "/window.xwd", flat = dir + "/picture-over-black.png";
    if (!flattenPictureOverBlack(png, flat)) return "convert failed";
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    std::atomic<bool> finished{false};
    std::string differing;
    // The dumps and comparisons run on a thread so that the caller can go on serving the window,
    // which may still have to paint. There is at least one dump; a match, an error text or the end
    // of the time stops the loop. The string belongs to this thread until the join.
    std::thread comparing([&] {
        do {
            differing = windowDumpDiffering(window, flat, dump);
        } while (isComparePixelCount(differing) && differing != "0" &&
                 std::chrono::steady_clock::now() < end);
        finished = true;
    });
    // serve may return before this is true and is then called again, so it has to return by itself
    // or heed the condition.
    const std::function<bool()> done = [&finished] { return finished.load(); };
    while (!finished) serve(done);
    comparing.join();
    if (!isComparePixelCount(differing) || differing == "0") return differing;
    const std::string marked = dir + "/differing.png";
    // The last dump is compared again, drawing differing pixels white on black; the trim box of
    // that picture is where they lie, in a form such as 3x2+10+5.
    runTool({"compare", "-metric", "AE", "-fuzz", "0.5%", dump, flat, "-compose", "src",
             "-highlight-color", "white", "-lowlight-color", "black", marked},
            nullptr, 60.0);
    std::string box;
    runTool({"convert", marked, "-format", "%@", "info:"}, &box, 60.0);
    return differing + " pixels differing within " + box;
}

int startTool(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return -1;
    return pid;
}

int waitTool(int pid, double seconds) {
    // A pid of -1 or 0 would make waitpid take other children of the process, and kill signal
    // whole groups of processes.
    if (pid <= 0) return -1;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        int status = 0;
        const pid_t done = waitpid(pid, &status, WNOHANG);
        // An exit status of 3 is returned as 3; a tool ended by a signal gives -1, as does one
        // killed at the deadline below.
        if (done == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        if (done < 0) return -1;
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

void endTool(int pid) {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    waitTool(pid, 5.0);
}

int runTool(const std::vector<std::string>& argv, std::string* output, double seconds,
            bool withErrors) {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    int fds[2] = {-1, -1};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (output != nullptr) {
        if (pipe(fds) != 0) return -1;
        posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
        if (withErrors) posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
    }
    pid_t pid = -1;
    const int failed = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The end of the tool's output shows only once no write end is open, ours included.
    if (output != nullptr) close(fds[1]);
    if (failed != 0) {
        if (output != nullptr) close(fds[0]);
        return -1;
    }
    if (output != nullptr) {
        output->clear();
        char buffer[4096];
        pollfd fd = {fds[0], POLLIN, 0};
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0 || poll(&fd, 1, static_cast<int>(left.count())) <= 0) break;
            const ssize_t n = read(fds[0], buffer, sizeof buffer);
            if (n <= 0) break;
            output->append(buffer, static_cast<size_t>(n));
        }
        close(fds[0]);
    }
    // The wait counts its seconds from here, after the reading, so a call can take up to about
    // twice that time.
    return waitTool(pid, seconds);
}

BackgroundTool::BackgroundTool(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    int fds[2] = {-1, -1};
    if (pipe(fds) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    pid_t pid = -1;
    const int failed = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (failed != 0) {
        close(fds[0]);
        return;
    }
    m_pid = pid;
    m_fd = fds[0];
    // read() must return at once when nothing is there. The tool's end of the pipe has flags of
    // its own and keeps blocking.
    fcntl(m_fd, F_SETFL, fcntl(m_fd, F_GETFL) | O_NONBLOCK);
}

BackgroundTool::~BackgroundTool() {
    if (m_pid > 0) endTool(m_pid);
    if (m_fd >= 0) close(m_fd);
}

void BackgroundTool::read() {
    if (m_fd < 0) return;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
        if (n <= 0) return;
        m_output.append(buffer, static_cast<size_t>(n));
    }
}

// The search starts at the beginning of all output so far and consumes nothing, so a line once
// found is found again. With "ready 1", a newline and "rea" received, the prefix "ready" gives
// "ready 1"; the unfinished "rea" does not count.
bool BackgroundTool::hasLine(const std::string& prefix, std::string* line) {
    read();
    size_t start = 0;
    while (start < m_output.size()) {
        const size_t end = m_output.find('\n', start);
        if (end == std::string::npos) return false;  // a line not ended yet
        if (m_output.compare(start, prefix.size(), prefix) == 0) {
            if (line != nullptr) *line = m_output.substr(start, end - start);
            return true;
        }
        start = end + 1;
    }
    return false;
}

int BackgroundTool::finish(double seconds) {
    const int status = waitTool(m_pid, seconds);
    // The pid is reaped and may be given to another process, so the destructor must not signal it.
    m_pid = -1;
    // What the tool wrote last is still in the pipe after its end.
    read();
    return status;
}

bool haveGtkPeer() {
    static const bool have =
        runTool({"/usr/bin/python3", "-c",
                 "import gi; gi.require_version('Gtk', '3.0'); from gi.repository import Gtk"},
                nullptr, 20.0) == 0;
    return have;
}

std::vector<std::string> gtkPeerCommand(const std::vector<std::string>& args) {
    const char* source = std::getenv("ZT_SOURCE_DIR");
    std::vector<std::string> argv = {
        "/usr/bin/python3",
        std::string(source != nullptr ? source : ".") + "/tests/support/gtk_dnd_peer.py"};
    argv.insert(argv.end(), args.begin(), args.end());
    return argv;
}

}  // namespace ZT_Test

namespace ZT_Test {

void mapEacuteForTyping() {
    Display* d = XOpenDisplay(xDisplay().c_str());
    if (d == nullptr) return;
    // A keyboard that already has the key is left as it is. Otherwise the highest keycode without
    // any symbol gets it, with the capital on Shift; if none is free, nothing changes.
    if (XKeysymToKeycode(d, XK_eacute) == 0) {
        int low = 0, high = 0, perCode = 0;
        XDisplayKeycodes(d, &low, &high);
        KeySym* map = XGetKeyboardMapping(d, KeyCode(low), high - low + 1, &perCode);
        for (int code = high; map != nullptr && code >= low; --code) {
            // The table holds perCode symbols for each code, starting at low: with low 8 and 7 per
            // code, code 10 has the entries 14 to 20.
            bool unused = true;
            for (int i = 0; i < perCode; ++i)
                unused = unused && map[(code - low) * perCode + i] == NoSymbol;
            if (!unused) continue;
            KeySym symbols[2] = {XK_eacute, XK_Eacute};
            XChangeKeyboardMapping(d, code, 2, symbols, 1);
            break;
        }
        if (map != nullptr) XFree(map);
        XSync(d, False);
    }
    XCloseDisplay(d);
}

}  // namespace ZT_Test
