// Renaming without replacing: the target must not exist, checked by the
// kernel in the same step as the rename, so nothing that appears there in
// the meantime is overwritten.
//
// Thread contract: any thread.
#pragma once

namespace ZT_Platform {

// 0 on success, else the errno (EEXIST when the target exists, EXDEV across
// file systems). On file systems that cannot refuse atomically the target is
// checked just before a plain rename.
int renameNoReplace(const char* from, const char* to);

}  // namespace ZT_Platform
