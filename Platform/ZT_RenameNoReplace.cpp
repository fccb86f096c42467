#include "Platform/ZT_RenameNoReplace.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace ZT_Platform {

bool renameFlagsUnsupported(int error) {
    // EINVAL also means "a folder into itself"; the plain rename that
    // follows then fails the same way.
    return error == EINVAL || error == ENOSYS;
}

int renameAt2(int fromFolder, const char* from, int toFolder, const char* to, unsigned flags) {
    return ::syscall(SYS_renameat2, fromFolder, from, toFolder, to, flags) == 0 ? 0 : errno;
}

int renameNoReplaceAt(int fromFolder, const char* from, int toFolder, const char* to) {
    const int err = renameAt2(fromFolder, from, toFolder, to, RENAME_NOREPLACE);
    if (err == 0) return 0;
    if (!renameFlagsUnsupported(err)) return err;
    struct stat st;
    if (::fstatat(toFolder, to, &st, AT_SYMLINK_NOFOLLOW) == 0) return EEXIST;
    return ::renameat(fromFolder, from, toFolder, to) == 0 ? 0 : errno;
}

int renameNoReplace(const char* from, const char* to) {
    return renameNoReplaceAt(AT_FDCWD, from, AT_FDCWD, to);
}

}  // namespace ZT_Platform
