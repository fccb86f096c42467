// Copying one regular file, on one file system or across two.
//
// Boost.Filesystem 1.74 (Debian 12) copies with copy_file_range and gives up
// with EXDEV between two file systems, so every copy onto another volume
// failed; this copies with plain reads and writes instead.
//
// Thread contract: any thread.
#pragma once

namespace ZT_Platform {

// Copies the bytes of `from` (links followed; anything but a regular file is
// refused with EINVAL) into a new file `to`, which must not exist (EEXIST),
// created with the source's permission bits under the umask. 0 on success,
// else the errno; a partly written `to` is removed again.
int copyRegularFile(const char* from, const char* to);
// The same with `to` a name in the folder `toFolder` (a descriptor; O_PATH
// will do).
int copyRegularFileAt(const char* from, int toFolder, const char* to);

}  // namespace ZT_Platform
