// The window tests' own X server (ZT_Test::XvfbServer) starts whatever
// descriptors 0 to 9 of the program hold: started from a shell (0 to 2
// open, 3 free) its display pipe's read end was descriptor 3, which the
// child closed after putting the write end there, and the server never
// told its display. Each case arranges the descriptors in a child process,
// starts a server there, connects to it, and checks that the server holds
// none of the child's descriptors (a pipe's write end among them).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "tests/support/XTestSupport.h"

#include <X11/Xlib.h>

namespace {

// Descriptors 0 to 9, one letter each: 'n' /dev/null, '.' closed, 's' the
// write end of a pipe whose read end the child keeps above 9.
struct XvfbDescriptorCase {
    const char* name;
    const char* fds;
};

const XvfbDescriptorCase kXvfbDescriptorCases[] = {
    // A shell's: 0 to 2 open, the pipe lands on 3 (read) and 4 (write).
    {"shell, pipe on 3 and 4", "nnn..nnnns"},
    // Only 3 free: the read end on 3, the write end above 9.
    {"only 3 free", "nnn.nnnnns"},
    // No standard descriptors: the pipe on 0 and 1, /dev/null on 2.
    {"0 to 2 closed", "...nnnnnns"},
    // The read end on 2, the write end on 3.
    {"2 and 3 free", "nn..nnnnns"},
    // Another pipe's write end on 3, where the server's display pipe goes.
    {"3 taken by another pipe", "nnns..nnnn"},
    // Everything open: the pipe above 9.
    {"all open", "nnnnnnnnns"},
};

enum XvfbChildResult {
    kXvfbChildOk = 0,
    kXvfbNoDisplay = 10,
    kXvfbNoConnection = 11,
    kXvfbLeaked = 12
};

// In the forked child: arranges the descriptors, starts a server, answers
// how it went as the exit status.
[[noreturn]] void xvfbChildWithDescriptors(const char* layout) {
    int sentinel[2];
    if (pipe(sentinel) != 0) _exit(127);
    const int readEnd = fcntl(sentinel[0], F_DUPFD, 20);
    const int writeEnd = fcntl(sentinel[1], F_DUPFD, 20);
    const int null = open("/dev/null", O_RDWR);
    const int nullCopy = fcntl(null, F_DUPFD, 20);
    if (readEnd < 0 || writeEnd < 0 || nullCopy < 0) _exit(127);
    close(sentinel[0]);
    close(sentinel[1]);
    close(null);
    for (int fd = 0; fd < 10; ++fd) {
        if (layout[fd] == 'n') dup2(nullCopy, fd);
        if (layout[fd] == 's') dup2(writeEnd, fd);
        if (layout[fd] == '.') close(fd);
    }
    close(writeEnd);
    close(nullCopy);
    int result = kXvfbChildOk;
    {
        ZT_Test::XvfbServer server("320x240");
        if (server.display().empty()) {
            result = kXvfbNoDisplay;
        } else if (Display* d = XOpenDisplay(server.display().c_str())) {
            XCloseDisplay(d);
        } else {
            result = kXvfbNoConnection;
        }
        // The child's own copies of the write end go; a server that
        // inherited one keeps the pipe open (no hang-up).
        for (int fd = 0; fd < 10; ++fd)
            if (layout[fd] == 's') close(fd);
        pollfd p = {readEnd, POLLIN, 0};
        if (result == kXvfbChildOk && (poll(&p, 1, 0) != 1 || (p.revents & POLLHUP) == 0))
            result = kXvfbLeaked;
    }
    _exit(result);
}

TEST(XvfbServerDescriptors, StartsWithAnyDescriptorsOpen) {
    if (!ZT_Test::haveProgram("Xvfb")) GTEST_SKIP() << "no Xvfb (package xvfb): test skipped";
    for (const XvfbDescriptorCase& c : kXvfbDescriptorCases) {
        SCOPED_TRACE(c.name);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) xvfbChildWithDescriptors(c.fds);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
        EXPECT_EQ(WEXITSTATUS(status), kXvfbChildOk)
            << "10: no display told, 11: no connection, 12: the server kept a descriptor";
    }
}

}  // namespace
