// The database's side of a soundset install: the scan mark around it and
// the registration of the files it wrote.
//
// The install job writes into the preset folders on a thread of its own
// while the editor stays responsive. For that time the database is marked
// as scanned (globals.scan = 2, state Scanning), so that other processes
// and this process's lists keep their hands off it and no rescan starts; at
// the job's end the written files are registered on the job thread in one
// transaction, and the main thread then brings the database back to Ready.
//
// That transaction runs on a connection of the job's own and takes the
// write lock at its begin (IMMEDIATE): a deferred one reads first and, in
// write-ahead mode, fails with "database is locked" at its first write once
// another connection has committed meanwhile; and on the main connection,
// a statement the main thread ran meanwhile would have joined it and been
// rolled back with it.
#include <boost/filesystem/path.hpp>

#include "ZT_Files/Database/ZT_PresetDatabaseImpl.h"
#include "ZT_Files/Presets/ZT_PresetFileNames.h"
#include "ZentrixFrame/ZT_Log.h"
#include "ZentrixFrame/ZT_ThreadContract.h"

namespace ZT_Presets {

void Database::beginInstall() {
    ZT_AssertNotInRender();
    m_impl->connection.exec("UPDATE main.globals SET scan=2;");
    m_impl->installRunning = true;
    m_impl->state = kScanning;
    m_impl->notifyStateChanged();
}

void Database::reindexInstalledFiles(const std::vector<std::string>& replaced,
                                     const std::vector<std::string>& added,
                                     const std::function<void(float percent)>& percent) {
    Impl& impl = *m_impl;
    std::lock_guard<std::mutex> guard(impl.mutex);
    // In memory a second connection would be another database.
    const std::unique_ptr<ZT_Sqlite::Database> own =
        impl.inMemory ? nullptr : impl.openWorkerConnection();
    const ZT_Sqlite::Database& on = own ? *own : impl.connection;
    CountedTransaction transaction(impl, on);
    // One file is a step of its own: its share is the whole (a share of
    // i / (n - 1) would divide by zero).
    const int64_t steps = static_cast<int64_t>(replaced.size() + added.size()) - 1;
    int64_t done = 0;
    auto step = [&] {
        if (percent) percent(steps > 0 ? float(done * 100) / float(steps) : 100.0f);
        ++done;
    };
    // A failure throws out of here; the transaction then rolls back.
    for (const std::string& path : replaced) {
        const std::optional<int64_t> id = impl.findPresetIDOn(on, path);
        if (!id) continue;
        impl.deletePresetRows(on, *id, true);
        impl.insertPresetFileUnderRoot(on, path, *id, true);
        step();
    }
    for (const std::string& path : added) {
        if (isVisiblePresetFileName(path)) impl.insertPresetFileUnderRoot(on, path, 0, false);
        step();
    }
    impl.incrementChangeCounterOn(on);
    transaction.commit();
}

void Database::endInstall() {
    ZT_AssertNotInRender();
    Impl& impl = *m_impl;
    // Ready whatever happens below: a database left Scanning would keep
    // every list busy until the editor is closed.
    impl.installRunning = false;
    impl.recordScanEnd(impl.connection, kScanComplete);
    impl.state = kReady;
    impl.notifyStateChanged();
    impl.updateFolderCache();
}

bool Database::isInstalling() const {
    return m_impl->installRunning;
}

}  // namespace ZT_Presets
