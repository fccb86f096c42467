// An exclusive, non-blocking lock on a lock file, through which several
// processes (plug-in hosts, or instances in one host) elect the one owner of
// a shared file: the preset database keeps one on "<database path>.lock".
//
// The lock file is empty, created with the bits 0644 and never written. A
// user who cannot write it (another user made it) opens it read-only and
// still takes part in the election. Only a regular file is a lock file: a
// folder, a FIFO, a device or a link at its name is refused with one log
// line and keeps its bits; nobody can hold the lock then. It is never
// opened through a symbolic link, and it is not deleted when the lock ends: deleting it would let a
// process that had just opened the old file lock that while another process
// creates and locks a new one, and both would own the database.
//
// Thread contract: no lock of its own; one owner thread calls lock() and
// destroys the object. Two objects for one path exclude each other, in one
// process as across processes.
#pragma once

#include <string>

class ZT_FileLock {
public:
    explicit ZT_FileLock(std::string path) : m_path(std::move(path)) {}
    // Releases a held lock (the file stays in place).
    virtual ~ZT_FileLock();
    ZT_FileLock(const ZT_FileLock&) = delete;
    ZT_FileLock& operator=(const ZT_FileLock&) = delete;

    // Tries to take the lock without waiting. True only when this call took
    // it; false when this object already holds it, another holder has it, or
    // the file cannot be opened. Writes "could not set privileges to file %s
    // error %d" to standard error when the bits could not be set (the file
    // belongs to another user); that alone does not fail the lock. Logs
    // "Not locked: '<path>' is a folder, not a regular file" (a FIFO, ...)
    // when no regular file is at the path, once until that changes.
    bool lock();

    bool isHeld() const { return m_descriptor >= 0; }
    // Whether the last lock() found no regular file at the path: no process
    // can take the lock, so waiting for it is pointless.
    bool refused() const { return m_refusedType != 0; }
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
    int m_descriptor = -1;
    unsigned m_refusedType = 0;  // what stood at the path at the last lock()
};
