/*
 * Copies one regular file by descriptor: the source is opened and checked first, then the target
 * is created, and copyBytes moves the data until read reports the end. Errors travel back as errno
 * values.
 */
#include "Platform/ZT_CopyFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ZT_Platform {

namespace {
struct Descriptor {
    int fd;
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
};

int copyBytes(int in, int out) {
    // 128 KiB per call: the system-call overhead is then small against the
    // copying itself. Kept off the stack, which plug-in hosts keep small.
    static thread_local char buffer[128 * 1024];
    for (;;) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n == 0) return 0;
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        // write may take fewer bytes than asked: of 1000 bytes with 600 taken, the next turn
        // writes the 400 from offset 600.
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(out, buffer + done, static_cast<size_t>(n - done));
            if (w < 0) {
                if (errno == EINTR) continue;
                return errno;
            }
            done += w;
        }
    }
}
}  // namespace

int copyRegularFile(const char* from, const char* to) {
    return copyRegularFileAt(from, AT_FDCWD, to);
}

int copyRegularFileAt(const char* from, int toFolder, const char* to) {
    // O_NONBLOCK keeps the open of a FIFO without a writer from waiting; the type check then
    // refuses it.
    Descriptor in{::open(from, O_RDONLY | O_CLOEXEC | O_NONBLOCK)};
    if (in.fd < 0) return errno;
    struct stat st;
    if (::fstat(in.fd, &st) != 0) return errno;
    if (!S_ISREG(st.st_mode)) return EINVAL;
    ::fcntl(in.fd, F_SETFL, ::fcntl(in.fd, F_GETFL) & ~O_NONBLOCK);

    // With O_EXCL an existing file fails here, before the unlinkat below could remove it. The mask
    // drops set-id bits: 04755 becomes 0755.
    Descriptor out{
        ::openat(toFolder, to, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, st.st_mode & 0777)};
    if (out.fd < 0) return errno;
    int err = copyBytes(in.fd, out.fd);
    if (err == 0 && ::close(out.fd) != 0) err = errno;
    out.fd = -1;
    if (err != 0) ::unlinkat(toFolder, to, 0);
    return err;
}

}  // namespace ZT_Platform
