// Edits of existing rows outside a scan: move a preset to another folder,
// rename a folder with everything below it, rename a preset, delete a preset
// or a folder, change one meta-data column. They change the database only
// (moving files on disk is their callers' work) and count each change; they
// tell no delegate.
//
// Each edit is one IMMEDIATE transaction, stored whole or not at all: a
// statement that fails (a full disk, a lock held too long) rolls back what
// the edit did before it, logs, and the edit answers false; a crash never
// leaves half a folder renamed or a preset's tags gone while its row stays.
// A writer in another process is waited for instead of failing.
#include <sqlite3.h>

#include <boost/filesystem/path.hpp>
#include <fmt/format.h>

#include "ZT_Files/Database/ZT_PresetDatabaseImpl.h"
#include "ZentrixFrame/ZT_Log.h"
#include "ZentrixFrame/ZT_ThreadContract.h"

namespace fs = boost::filesystem;

namespace ZT_Presets {

namespace {

const char* columnOf(int32_t type) {
    switch (type) {
        case kPresetMetaAuthor:
            return "author";
        case kPresetMetaDescription:
            return "desc";
        case kPresetMetaUsage:
            return "use";
        case kPresetMetaName:
            return "name";
        case kPresetMetaBank:
            return "bank";
        default:
            return "";
    }
}

}  // namespace

void Database::setPresetPath(int64_t presetID, const std::string& databaseFolder) {
    ZT_AssertNotInRender();
    try {
        ZT_Sqlite::Statement update(m_impl->connection,
                                    "UPDATE main.presets SET path=? WHERE presetID=?;");
        update.bindText(1, databaseFolder);
        update.bindInt64(2, presetID);
        update.execute();
        incrementChangeCounter();
    } catch (const std::runtime_error& e) {
        ZT_STD::printv("sqlite error:%s\n", e.what());
    }
}

bool Database::renameFolder(const std::string& oldFolder, const std::string& newFolder,
                            bool rebuildFolderCache) {
    ZT_AssertNotInRender();
    const ZT_Sqlite::Database& db = m_impl->connection;
    // A begin that fails is logged and thrown to the caller, as by every
    // edit; a failure after it rolls back when the transaction goes.
    CountedTransaction transaction(*this);
    try {
        std::vector<std::string> folders;
        {
            ZT_Sqlite::Statement select(db, "SELECT path FROM main.presets WHERE " +
                                                sqlSubtreeClause("path", oldFolder) +
                                                " GROUP BY path;");
            while (select.nextRow()) folders.push_back(select.getString(0));
        }
        folders.push_back(oldFolder);
        ZT_Sqlite::Statement update(db, "UPDATE main.presets SET path=? WHERE path=?;");
        for (const std::string& folder : folders) {
            const bool isOld = fs::path(folder) == fs::path(oldFolder);
            update.bindText(1, isOld ? newFolder : newFolder + folder.substr(oldFolder.size()));
            update.bindText(2, isOld ? oldFolder : folder);
            update.execute();
            update.reset();
        }
        m_impl->incrementChangeCounterOn(db);
        transaction.commit();
    } catch (const std::runtime_error& e) {
        // Nothing of the rename is stored: the folder keeps all its presets.
        ZT_STD::printv("sqlite error:%s\n", e.what());
        return false;
    }
    if (rebuildFolderCache) m_impl->updateFolderCache();
    return true;
}

bool Database::renamePreset(int64_t presetID, const std::string& name) {
    ZT_AssertNotInRender();
    CountedTransaction transaction(*this);
    try {
        ZT_Sqlite::Statement update(m_impl->connection,
                                    "UPDATE main.presets SET name=? WHERE presetID=?;");
        update.bindText(1, name);
        update.bindInt64(2, presetID);
        update.execute();
        m_impl->incrementChangeCounterOn(m_impl->connection);
        transaction.commit();
    } catch (const std::runtime_error& e) {
        ZT_STD::printv("sqlite error:%s\n", e.what());
        return false;
    }
    return true;
}

void Database::Impl::deletePresetRows(const ZT_Sqlite::Database& on, int64_t presetID,
                                      bool keepMarks) {
    ZT_Sqlite::Statement tags(
        on, keepMarks ? "DELETE FROM main.tagMap WHERE presetID=? AND tagID >= 10000;"
                      : "DELETE FROM main.tagMap WHERE presetID=?;");
    tags.bindInt64(1, presetID);
    tags.execute();
    ZT_Sqlite::Statement preset(on, "DELETE FROM main.presets WHERE presetID=?;");
    preset.bindInt64(1, presetID);
    preset.execute();
    incrementChangeCounterOn(on);
}

bool Database::deletePreset(int64_t presetID, bool keepMarks) {
    ZT_AssertNotInRender();
    CountedTransaction transaction(*this);
    try {
        m_impl->deletePresetRows(m_impl->connection, presetID, keepMarks);
        transaction.commit();
    } catch (const std::runtime_error& e) {
        ZT_STD::printv("could not delete preset with id=%d, error: %s\n", int(presetID), e.what());
        return false;
    }
    return true;
}

void Database::Impl::reindexPresetFile(const std::string& path, int64_t presetID) {
    CountedTransaction transaction(*this, connection);
    try {
        deletePresetRows(connection, presetID, true);
        insertPresetFileUnderRoot(connection, path, presetID, true);
        incrementChangeCounterOn(connection);
        transaction.commit();
    } catch (const std::runtime_error& e) {
        ZT_STD::printv("could not delete preset with id=%d, error: %s\n", int(presetID), e.what());
    }
}

bool Database::deleteFolder(const std::string& databaseFolder) {
    ZT_AssertNotInRender();
    const std::string presets = sqlSubtreeClause("path", databaseFolder);
    const std::string statements[] = {
        "DELETE FROM main.tagMap WHERE presetID IN (SELECT presetID FROM main.presets WHERE " +
            presets + ");",
        "DELETE FROM main.presets WHERE " + presets + ";",
        "DELETE FROM main.dirCache WHERE " + sqlSubtreeClause("dbPath", databaseFolder) + ";",
    };
    bool stored = true;
    {
        CountedTransaction transaction(*this);
        try {
            for (const std::string& sql : statements) {
                ZT_Sqlite::Statement(m_impl->connection, sql).execute();
            }
            m_impl->incrementChangeCounterOn(m_impl->connection);
            transaction.commit();
        } catch (const std::runtime_error& e) {
            logText(fmt::format("could not delete presets in dir '{}', error: {}", databaseFolder,
                                e.what()));
            stored = false;
        }
    }
    // After the commit: the trees are read back from what was stored, and
    // the folder-tree mutex is never waited for while this connection holds
    // the write lock (a scan waiting for that lock holds the mutex).
    m_impl->reloadFolderTrees();
    return stored;
}

void Database::setPresetField(int64_t presetID, int32_t type, const std::string& text) {
    ZT_AssertNotInRender();
    const char* column = columnOf(type);
    try {
        ZT_Sqlite::Statement update(m_impl->connection, std::string("UPDATE main.presets SET ") +
                                                            column + "=? WHERE presetID=?;");
        update.bindText(1, text);
        update.bindInt64(2, presetID);
        update.execute();
        incrementChangeCounter();
    } catch (const std::runtime_error& e) {
        logText(fmt::format("could not change field {} to '{}' for presetID {}, error: {}", column,
                            text, presetID, e.what()));
    }
}

}  // namespace ZT_Presets
