// Exclusive advisory locks on lock files (flock), for electing one owner
// among processes. The lock belongs to the open file description: it ends
// when the descriptor is closed or the process ends, and two descriptors of
// one process exclude each other just as two processes do.
//
// Thread contract: any thread; the caller owns the descriptor.
#pragma once

#include <chrono>

namespace ZT_Platform {

struct LockFileResult {
    int descriptor = -1;  // open and locked; -1 when the lock was not taken
    int chmodError = 0;   // errno of setting the bits to 0644, 0 when it worked
    // The type bits (S_IFDIR, S_IFIFO, S_IFLNK, ...) of what stands at the
    // path when it is no regular file, which refused the lock; else 0.
    unsigned refusedType = 0;
    // What else kept the lock from being taken, when no other holder did:
    // the errno of making or opening the file (ENOENT: its folder is
    // missing; EACCES: the folder may not be written) in `openError`, or of
    // flock (ENOLCK on a file system without locks) in `lockError`.
    int openError = 0;
    int lockError = 0;

    bool taken() const { return descriptor >= 0; }
    // Another open description holds the lock: the one case that ends by
    // itself, and so the only one worth waiting for.
    bool heldElsewhere() const {
        return descriptor < 0 && refusedType == 0 && openError == 0 && lockError == 0;
    }
};

// Opens the lock file at `path` (created empty with the bits 0644 when
// missing; read-only when it cannot be opened for writing), sets its bits to
// exactly 0644 and takes an exclusive lock without waiting. Only a regular
// file is a lock file: a folder, a FIFO, a device, a socket or a link at
// `path` is looked at without being opened or followed, refused
// (refusedType) and keeps its bits. The file is opened close-on-exec. On
// any failure the descriptor is closed again.
//
// A lock is held only on the file the name leads to once it is taken: a
// file renamed away or removed between the open and the lock (its holder
// replaced it, or put something else at its name) is let go and the name
// looked at again, so that two processes never own one name through two
// files.
LockFileResult tryLockFile(const char* path);

// tryLockFile, tried again every 5 ms while (and only while) another holder
// has the lock, for at most `patience`: whatever else keeps it (no regular
// file at the path, none can be made, no locks on that file system) is
// answered at once, as waiting would not change it.
LockFileResult lockFileWaiting(const char* path, std::chrono::milliseconds patience);

// Releases the lock and closes the descriptor. The file is left in place:
// deleting it would let a process that opened it a moment earlier lock the
// deleted file while a third one locks a new file of the same name.
void unlockFile(int descriptor);

namespace detail {
// Called between the open of the lock file and its lock (tests: something
// put at the name there); null in the product.
extern void (*beforeLockForTesting)();
}  // namespace detail

}  // namespace ZT_Platform
