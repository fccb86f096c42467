#include "Platform/ZT_RenameNoReplace.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>

namespace ZT_Platform {

int renameNoReplace(const char* from, const char* to) {
    if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return 0;
    const int err = errno;
    // EINVAL also means "a folder into itself"; the plain rename below then
    // fails the same way.
    if (err != EINVAL && err != ENOSYS) return err;
    struct stat st;
    if (::lstat(to, &st) == 0) return EEXIST;
    return std::rename(from, to) == 0 ? 0 : errno;
}

}  // namespace ZT_Platform
