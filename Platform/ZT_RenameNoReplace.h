// Renaming without replacing: the target must not exist, checked by the
// kernel in the same step as the rename, so nothing that appears there in
// the meantime is overwritten.
//
// A file system or a kernel that takes no rename flags answers renameat2
// with EINVAL (some network and FUSE file systems), or the call itself with
// ENOSYS (a kernel before 3.15, a C library that passes the kernel's answer
// on as it is); either way the flags are not understood, and the caller
// falls back to a plain rename after its own look. renameFlagsUnsupported
// is that rule, for every caller of renameat2.
//
// Thread contract: any thread.
#pragma once

namespace ZT_Platform {

// 0 on success, else the errno (EEXIST when the target exists, EXDEV across
// file systems). On file systems that cannot refuse atomically the target is
// checked just before a plain rename.
int renameNoReplace(const char* from, const char* to);
// The same for `from` in the folder `fromFolder` and `to` in `toFolder`
// (descriptors, O_PATH ones too; AT_FDCWD for the working folder).
int renameNoReplaceAt(int fromFolder, const char* from, int toFolder, const char* to);

// renameat2 as the kernel answers it: 0, or the error number. The system
// call itself, not the C library's wrapper, which turns ENOSYS into EINVAL
// in one library and passes it on in another: every caller meets the same
// answers, whichever library the program runs with.
int renameAt2(int fromFolder, const char* from, int toFolder, const char* to, unsigned flags);

// Whether `error`, from renameAt2, says that its flags are not understood
// here (not that the rename itself was refused).
bool renameFlagsUnsupported(int error);

}  // namespace ZT_Platform
