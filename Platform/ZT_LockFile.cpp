#include "Platform/ZT_LockFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ZT_Platform {

LockFileResult tryLockFile(const char* path) {
    LockFileResult result;
    const int flags = O_NOFOLLOW | O_CLOEXEC;
    int fd = ::open(path, O_RDWR | O_CREAT | flags, 0644);
    if (fd < 0) fd = ::open(path, O_RDONLY | flags);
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
