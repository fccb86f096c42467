#include "Platform/ZT_LockFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace ZT_Platform {

namespace {

// Opens the lock file at `path` when it is a regular file, made here or
// found; anything else there is only looked at (O_PATH opens no device and
// waits on no FIFO) and refused, its type in `refusedType`. -1 when no
// regular file was opened, with the errno of the failed open or look in
// `openError` unless something else stood there.
int openRegularLockFile(const char* path, unsigned& refusedType, int& openError) {
    // Never through a link, never the caller's terminal, never waiting.
    const int flags = O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    const auto failed = [&] {
        openError = errno != 0 ? errno : EIO;
        return -1;
    };
    // A file removed between the two looks below is looked for again.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const int made = ::open(path, O_RDWR | O_CREAT | O_EXCL | flags, 0644);
        if (made >= 0) return made;
        if (errno != EEXIST) return failed();
        const int look = ::open(path, O_PATH | O_NOFOLLOW | O_CLOEXEC);
        if (look < 0) {
            if (errno == ENOENT) continue;
            return failed();
        }
        struct stat seen {};
        const bool looked = ::fstat(look, &seen) == 0;
        const int lookError = errno;
        ::close(look);
        if (!looked) {
            errno = lookError;
            return failed();
        }
        if (!S_ISREG(seen.st_mode)) {
            refusedType = seen.st_mode & S_IFMT;
            return -1;
        }
        // Another user's lock file may be only readable: a read-only
        // descriptor takes part in the election as well.
        int fd = ::open(path, O_RDWR | flags);
        if (fd < 0 && (errno == EACCES || errno == EPERM)) fd = ::open(path, O_RDONLY | flags);
        if (fd < 0) {
            if (errno == ENOENT) continue;
            return failed();
        }
        // What opened must be the file looked at: something put at the
        // name in between is not locked, nor are its bits set; another
        // regular file there is looked at again.
        struct stat opened {};
        const bool known = ::fstat(fd, &opened) == 0;
        const int knownError = errno;
        if (known && opened.st_dev == seen.st_dev && opened.st_ino == seen.st_ino) return fd;
        ::close(fd);
        if (!known) {
            errno = knownError;
            return failed();
        }
        if (!S_ISREG(opened.st_mode)) {
            refusedType = opened.st_mode & S_IFMT;
            return -1;
        }
    }
    // The name came and went three times over: another process is making
    // and removing it, which ends; looked at again at the next try.
    return -1;
}

}  // namespace

void (*detail::beforeLockForTesting)() = nullptr;

LockFileResult tryLockFile(const char* path) {
    // A name that changed files between the open and the lock is looked at
    // again; one that keeps changing is another process's work in
    // progress, answered as a lock held elsewhere (tried again later).
    for (int attempt = 0; attempt < 3; ++attempt) {
        LockFileResult result;
        const int fd = openRegularLockFile(path, result.refusedType, result.openError);
        if (fd < 0) return result;
        // fchmod on the descriptor, so the bits land on the file we opened.
        if (::fchmod(fd, 0644) != 0) result.chmodError = errno;
        if (detail::beforeLockForTesting) detail::beforeLockForTesting();
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            if (errno != EWOULDBLOCK) result.lockError = errno;
            ::close(fd);
            return result;
        }
        struct stat locked {
        }, named{};
        if (::fstat(fd, &locked) == 0 && ::lstat(path, &named) == 0 &&
            locked.st_dev == named.st_dev && locked.st_ino == named.st_ino) {
            result.descriptor = fd;
            return result;
        }
        ::close(fd);
    }
    return {};
}

LockFileResult lockFileWaiting(const char* path, std::chrono::milliseconds patience) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    for (;;) {
        LockFileResult result = tryLockFile(path);
        if (!result.heldElsewhere() || std::chrono::steady_clock::now() >= deadline) return result;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

void unlockFile(int descriptor) {
    if (descriptor < 0) return;
    ::flock(descriptor, LOCK_UN);
    ::close(descriptor);
}

}  // namespace ZT_Platform
