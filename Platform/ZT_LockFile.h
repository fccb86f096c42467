// Exclusive advisory locks on lock files (flock), for electing one owner
// among processes. The lock belongs to the open file description: it ends
// when the descriptor is closed or the process ends, and two descriptors of
// one process exclude each other just as two processes do.
//
// Thread contract: any thread; the caller owns the descriptor.
#pragma once

namespace ZT_Platform {

struct LockFileResult {
    int descriptor = -1;  // open and locked; -1 when the lock was not taken
    int chmodError = 0;   // errno of setting the bits to 0644, 0 when it worked
    // The type bits (S_IFDIR, S_IFIFO, S_IFLNK, ...) of what stands at the
    // path when it is no regular file, which refused the lock; else 0.
    unsigned refusedType = 0;
};

// Opens the lock file at `path` (created empty with the bits 0644 when
// missing; read-only when it cannot be opened for writing), sets its bits to
// exactly 0644 and takes an exclusive lock without waiting. Only a regular
// file is a lock file: a folder, a FIFO, a device, a socket or a link at
// `path` is looked at without being opened or followed, refused
// (refusedType) and keeps its bits. The file is opened close-on-exec. On
// any failure the descriptor is closed again.
LockFileResult tryLockFile(const char* path);

// Releases the lock and closes the descriptor. The file is left in place:
// deleting it would let a process that opened it a moment earlier lock the
// deleted file while a third one locks a new file of the same name.
void unlockFile(int descriptor);

}  // namespace ZT_Platform
