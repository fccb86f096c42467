// An exclusive lock on a lock file, through which several processes
// (plug-in hosts, or instances in one host) elect the one owner of a shared
// file: the preset database keeps one on "<database path>.lock".
//
// The lock file is empty, created with the bits 0644 and never written. A
// user who cannot write it (another user made it) opens it read-only and
// still takes part in the election. Only a regular file is a lock file: a
// folder, a FIFO, a device or a link at its name is refused with one log
// line and keeps its bits; nobody can hold the lock then. It is never
// opened through a symbolic link, and it is not deleted when the lock ends:
// deleting it would let a process that had just opened the old file lock
// that while another process creates and locks a new one, and both would
// own the database.
//
// A lock is waited for only while another holder has it
// (ZentrixFrame/Files/ZT_LockFiles.h): one that nobody can hold is
// answered at once, with the reason (problem()).
//
// Thread contract: no lock of its own; one owner thread calls lock() and
// destroys the object. Two objects for one path exclude each other, in one
// process as across processes.
#pragma once

#include <chrono>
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
    // nobody can hold it. Writes "could not set privileges to file %s error
    // %d" to standard error when the bits could not be set (the file belongs
    // to another user); that alone does not fail the lock. Logs "Not locked:
    // <problem()>" when nobody can hold it, once until the reason changes.
    bool lock();
    // lock(), tried again while another holder has the lock, for at most
    // `patience`; true when it was taken.
    bool lockWaiting(std::chrono::milliseconds patience);

    bool isHeld() const { return m_descriptor >= 0; }
    // Whether the last try found a lock that no process can take: waiting
    // for it is pointless. problem() says why ("'<path>' is a folder, not a
    // regular file", ...); empty while the lock is held or held elsewhere.
    bool unavailable() const { return !m_problem.empty(); }
    const std::string& problem() const { return m_problem; }
    const std::string& path() const { return m_path; }

private:
    bool take(std::chrono::milliseconds patience);

    std::string m_path;
    int m_descriptor = -1;
    std::string m_problem;  // why the last try could not take it, or empty
};
