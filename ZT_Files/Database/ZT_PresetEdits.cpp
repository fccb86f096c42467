// Edits of existing rows outside a scan: move a preset to another folder,
// rename a folder with everything below it, rename a preset, delete a preset
// or a folder, change one meta-data column. They change the database only
// (moving files on disk is their callers' work) and count each change; they
// tell no delegate.
//
// Each edit is one IMMEDIATE transaction, so a crash never leaves half a
// folder renamed or a preset's tags without its row, and a writer in another
// process is waited for instead of failing.
#include <sqlite3.h>

#include <boost/filesystem/path.hpp>
#include <fmt/format.h>

#include "ZT_Files/Database/ZT_PresetDatabaseImpl.h"
#include "ZentrixFrame/ZT_Log.h"
#include "ZentrixFrame/ZT_ThreadContract.h"

namespace fs = boost::filesystem;

namespace ZT_Presets {

namespace {

using Begin = ZT_Sqlite::Transaction::Begin;

const char* columnOf(int32_t type) {
    switch (type) {
        case kPresetMetaAuthor: return "author";
        case kPresetMetaDescription: return "desc";
        case kPresetMetaUsage: return "use";
        case kPresetMetaName: return "name";
        case kPresetMetaBank: return "bank";
        default: return "";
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

void Database::renameFolder(const std::string& oldFolder, const std::string& newFolder,
                            bool rebuildFolderCache) {
    ZT_AssertNotInRender();
    const ZT_Sqlite::Database& db = m_impl->connection;
    {
        ZT_Sqlite::Transaction transaction(db, Begin::Immediate);
        std::vector<std::string> folders;
        try {
            ZT_Sqlite::Statement select(db, "SELECT path FROM main.presets WHERE " +
                                                sqlSubtreeClause("path", oldFolder) +
                                                " GROUP BY path;");
            while (select.nextRow()) folders.push_back(select.getString(0));
        } catch (const std::runtime_error& e) {
            ZT_STD::printv("sqlite error:%s\n", e.what());
        }
        folders.push_back(oldFolder);
        for (const std::string& folder : folders) {
            const bool isOld = fs::path(folder) == fs::path(oldFolder);
            const std::string value = isOld ? newFolder : newFolder + folder.substr(oldFolder.size());
            try {
                ZT_Sqlite::Statement update(db, "UPDATE main.presets SET path=? WHERE path=?;");
                update.bindText(1, value);
                update.bindText(2, isOld ? oldFolder : folder);
                update.execute();
            } catch (const std::runtime_error& e) {
                ZT_STD::printv("sqlite error:%s\n", e.what());
            }
        }
        m_impl->incrementChangeCounterOn(db);
        transaction.end();
    }
    if (rebuildFolderCache) m_impl->updateFolderCache();
}

void Database::renamePreset(int64_t presetID, const std::string& name) {
    ZT_AssertNotInRender();
    ZT_Sqlite::Transaction transaction(m_impl->connection, Begin::Immediate);
    try {
        ZT_Sqlite::Statement update(m_impl->connection,
                                    "UPDATE main.presets SET name=? WHERE presetID=?;");
        update.bindText(1, name);
        update.bindInt64(2, presetID);
        update.execute();
        m_impl->incrementChangeCounterOn(m_impl->connection);
    } catch (const std::runtime_error& e) {
        transaction.rollback();
        ZT_STD::printv("sqlite error:%s\n", e.what());
        return;
    }
    transaction.end();
}

std::optional<int64_t> Database::Impl::deletePresetRows(int64_t presetID, bool keepMarks) {
    ZT_Sqlite::Statement tags(connection, keepMarks
                                              ? "DELETE FROM main.tagMap WHERE presetID=? AND tagID >= 10000;"
                                              : "DELETE FROM main.tagMap WHERE presetID=?;");
    tags.bindInt64(1, presetID);
    if (tags.step() != SQLITE_DONE) return std::nullopt;
    ZT_Sqlite::Statement preset(connection, "DELETE FROM main.presets WHERE presetID=?;");
    preset.bindInt64(1, presetID);
    if (preset.step() != SQLITE_DONE) return std::nullopt;
    incrementChangeCounterOn(connection);
    return presetID;
}

void Database::deletePreset(int64_t presetID, bool keepMarks) {
    ZT_AssertNotInRender();
    ZT_Sqlite::Transaction transaction(m_impl->connection, Begin::Immediate);
    try {
        m_impl->deletePresetRows(presetID, keepMarks);
    } catch (const std::runtime_error& e) {
        transaction.rollback();
        ZT_STD::printv("could not delete preset with id=%d, error: %s\n", int(presetID), e.what());
        return;
    }
    transaction.end();
}

void Database::Impl::reindexPresetFile(const std::string& path, int64_t presetID) {
    ZT_Sqlite::Transaction transaction(connection, Begin::Immediate);
    try {
        deletePresetRows(presetID, true);
        insertPresetFileUnderRoot(path, presetID, true);
    } catch (const std::runtime_error& e) {
        transaction.rollback();
        ZT_STD::printv("could not delete preset with id=%d, error: %s\n", int(presetID), e.what());
        return;
    }
    incrementChangeCounterOn(connection);
    transaction.end();
}

void Database::deleteFolder(const std::string& databaseFolder) {
    ZT_AssertNotInRender();
    const std::string presets = sqlSubtreeClause("path", databaseFolder);
    const std::string statements[] = {
        "DELETE FROM main.tagMap WHERE presetID IN (SELECT presetID FROM main.presets WHERE " +
            presets + ");",
        "DELETE FROM main.presets WHERE " + presets + ";",
        "DELETE FROM main.dirCache WHERE " + sqlSubtreeClause("dbPath", databaseFolder) + ";",
    };
    {
        ZT_Sqlite::Transaction transaction(m_impl->connection, Begin::Immediate);
        try {
            for (const std::string& sql : statements) {
                ZT_Sqlite::Statement(m_impl->connection, sql).execute();
            }
            m_impl->incrementChangeCounterOn(m_impl->connection);
        } catch (const std::runtime_error& e) {
            logText(fmt::format("could not delete presets in dir '{}', error: {}", databaseFolder,
                                e.what()));
            transaction.rollback();
        }
    }
    // After the commit: the trees are read back from what was stored, and
    // the folder-tree mutex is never waited for while this connection holds
    // the write lock (a scan waiting for that lock holds the mutex).
    m_impl->reloadFolderTrees();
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
