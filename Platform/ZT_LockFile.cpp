#include "Platform/ZT_LockFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ZT_Platform {

namespace {

// Opens the lock file at `path` when it is a regular file, made here or
// found; anything else there is only looked at (O_PATH opens no device and
// waits on no FIFO) and refused, its type in `refusedType`. -1 when no
// regular file was opened.
int openRegularLockFile(const char* path, unsigned& refusedType) {
    // Never through a link, never the caller's terminal, never waiting.
    const int flags = O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    // A file removed between the two looks below is looked for again.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const int made = ::open(path, O_RDWR | O_CREAT | O_EXCL | flags, 0644);
        if (made >= 0 || errno != EEXIST) return made;
        const int look = ::open(path, O_PATH | O_NOFOLLOW | O_CLOEXEC);
        if (look < 0) {
            if (errno == ENOENT) continue;
            return -1;
        }
        struct stat seen {};
        const bool looked = ::fstat(look, &seen) == 0;
        ::close(look);
        if (!looked) return -1;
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
            return -1;
        }
        // What opened must be the file looked at: something put at the
        // name in between is not locked, nor are its bits set; another
        // regular file there is looked at again.
        struct stat opened {};
        const bool known = ::fstat(fd, &opened) == 0;
        if (known && opened.st_dev == seen.st_dev && opened.st_ino == seen.st_ino) return fd;
        ::close(fd);
        if (!known) return -1;
        if (!S_ISREG(opened.st_mode)) {
            refusedType = opened.st_mode & S_IFMT;
            return -1;
        }
    }
    return -1;
}

}  // namespace

LockFileResult tryLockFile(const char* path) {
    LockFileResult result;
    const int fd = openRegularLockFile(path, result.refusedType);
    if (fd < 0) return result;
    // fchmod on the descriptor, so the bits land on the file we opened.
    if (::fchmod(fd, 0644) != 0) result.chmodError = errno;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return result;
    }
    result.descriptor = fd;
    return result;
}

void unlockFile(int descriptor) {
    if (descriptor < 0) return;
    ::flock(descriptor, LOCK_UN);
    ::close(descriptor);
}

}  // namespace ZT_Platform
