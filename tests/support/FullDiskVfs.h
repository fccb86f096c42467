// A full disk for SQLite, on demand: a VFS over the default one whose writes
// fail with SQLITE_FULL while it is armed, as the file system's ENOSPC
// reaches SQLite. Made the default VFS for its lifetime, so connections
// opened meanwhile (also those a database opens for its threads) go
// through it; before arm() and after disarm() it only passes calls on.
//
// SQLite answers such a failure of a one-row statement inside a
// transaction by rolling the whole transaction back itself: the case this
// stands in for.
//
// armAt(text) arms it when a statement whose SQL begins with `text` starts
// on any connection opened while it lives: the disk fills exactly at that
// write, whichever thread makes it (the statement's start is seen through
// sqlite3_trace_v2, set on each connection as it opens).
//
// Thread contract: construct and destroy on one thread while no connection
// through it is open; arm, armAt and disarm from any thread.
#pragma once

#include <sqlite3.h>

#include <atomic>
#include <mutex>
#include <string>
#include <string_view>

namespace ZT_Test {

class FullDiskVfs {
public:
    FullDiskVfs() {
        s_real = sqlite3_vfs_find(nullptr);
        m_vfs = *s_real;
        m_vfs.zName = "zt-full-disk";
        m_vfs.szOsFile = int(sizeof(File)) + s_real->szOsFile;
        m_vfs.xOpen = &open;
        m_vfs.pNext = nullptr;
        sqlite3_vfs_register(&m_vfs, 1);
        sqlite3_auto_extension(reinterpret_cast<void (*)()>(&watchStatements));
    }
    ~FullDiskVfs() {
        sqlite3_cancel_auto_extension(reinterpret_cast<void (*)()>(&watchStatements));
        disarm();
        sqlite3_vfs_unregister(&m_vfs);
        sqlite3_vfs_register(s_real, 1);
    }
    FullDiskVfs(const FullDiskVfs&) = delete;
    FullDiskVfs& operator=(const FullDiskVfs&) = delete;

    void arm() { s_full = true; }
    void armAt(std::string statementStart) {
        std::lock_guard<std::mutex> guard(s_triggerMutex);
        s_trigger = std::move(statementStart);
    }
    // Also forgets a statement armAt named.
    void disarm() {
        armAt({});
        s_full = false;
    }
    bool armed() const { return s_full; }

private:
    static inline sqlite3_vfs* s_real = nullptr;
    static inline std::atomic<bool> s_full{false};
    static inline std::mutex s_triggerMutex;
    static inline std::string s_trigger;

    static int watchStatements(sqlite3* db, const char**, const sqlite3_api_routines*) {
        sqlite3_trace_v2(db, SQLITE_TRACE_STMT, &statementStarts, nullptr);
        return SQLITE_OK;
    }
    static int statementStarts(unsigned, void*, void* statement, void*) {
        const char* sql = sqlite3_sql(static_cast<sqlite3_stmt*>(statement));
        std::lock_guard<std::mutex> guard(s_triggerMutex);
        if (sql && !s_trigger.empty() && std::string_view(sql).starts_with(s_trigger)) {
            s_full = true;
            s_trigger.clear();
        }
        return 0;
    }

    struct File {
        sqlite3_file base;
        sqlite3_file* real;  // the default VFS's file, right behind this
    };
    static sqlite3_file* real(sqlite3_file* f) { return reinterpret_cast<File*>(f)->real; }
    static const sqlite3_io_methods* methods(sqlite3_file* f) { return real(f)->pMethods; }

    static int open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags,
                    int* outFlags) {
        File* f = reinterpret_cast<File*>(file);
        f->real = reinterpret_cast<sqlite3_file*>(f + 1);
        const int rc = s_real->xOpen(s_real, name, f->real, flags, outFlags);
        // A file whose open failed is not closed; it needs no methods then.
        file->pMethods = rc == SQLITE_OK && f->real->pMethods ? &kMethods : nullptr;
        return rc;
    }

    static constexpr sqlite3_io_methods kMethods = {
        3,
        [](sqlite3_file* f) { return methods(f)->xClose(real(f)); },
        [](sqlite3_file* f, void* b, int n, sqlite3_int64 o) {
            return methods(f)->xRead(real(f), b, n, o);
        },
        [](sqlite3_file* f, const void* b, int n, sqlite3_int64 o) {
            return s_full ? SQLITE_FULL : methods(f)->xWrite(real(f), b, n, o);
        },
        [](sqlite3_file* f, sqlite3_int64 s) { return methods(f)->xTruncate(real(f), s); },
        [](sqlite3_file* f, int flags) { return methods(f)->xSync(real(f), flags); },
        [](sqlite3_file* f, sqlite3_int64* s) { return methods(f)->xFileSize(real(f), s); },
        [](sqlite3_file* f, int l) { return methods(f)->xLock(real(f), l); },
        [](sqlite3_file* f, int l) { return methods(f)->xUnlock(real(f), l); },
        [](sqlite3_file* f, int* out) { return methods(f)->xCheckReservedLock(real(f), out); },
        [](sqlite3_file* f, int op, void* arg) {
            return methods(f)->xFileControl(real(f), op, arg);
        },
        [](sqlite3_file* f) { return methods(f)->xSectorSize(real(f)); },
        [](sqlite3_file* f) { return methods(f)->xDeviceCharacteristics(real(f)); },
        [](sqlite3_file* f, int page, int size, int extend, void volatile** out) {
            return methods(f)->xShmMap(real(f), page, size, extend, out);
        },
        [](sqlite3_file* f, int offset, int n, int flags) {
            return methods(f)->xShmLock(real(f), offset, n, flags);
        },
        [](sqlite3_file* f) { methods(f)->xShmBarrier(real(f)); },
        [](sqlite3_file* f, int remove) { return methods(f)->xShmUnmap(real(f), remove); },
        [](sqlite3_file* f, sqlite3_int64 o, int n, void** out) {
            return methods(f)->xFetch(real(f), o, n, out);
        },
        [](sqlite3_file* f, sqlite3_int64 o, void* p) {
            return methods(f)->xUnfetch(real(f), o, p);
        },
    };

    sqlite3_vfs m_vfs{};
};

}  // namespace ZT_Test
