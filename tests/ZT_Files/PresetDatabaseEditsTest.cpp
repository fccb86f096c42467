// Edits of existing rows (folders renamed and deleted with everything below
// them and nothing beside them, presets renamed, moved, deleted with or
// without their marks, meta-data fields), each all or nothing, and the tag
// and mark operations, each counted once in the change counter; a counted
// write that the disk refuses at its commit leaves this process's copy of
// the counter as it was.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "ZT_Files/Database/ZT_PresetDatabase.h"
#include "ZT_Files/Database/ZT_PresetDatabaseImpl.h"
#include "ZT_Files/Database/ZT_SearchLists.h"
#include "ZT_Files/Database/ZT_Sqlite.h"
#include "ZT_Files/Presets/ZT_TagDescription.h"
#include "tests/support/FullDiskVfs.h"
#include "tests/support/PresetLibrary.h"

namespace {

using ZT_Test::PresetLibrary;

// A ready database over an empty library, filled with rows by hand.
struct EditsTestDatabase {
    PresetLibrary lib;
    std::unique_ptr<ZT_Presets::Database> db = lib.open();

    EditsTestDatabase() {
        lib.setUp(*db);
        EXPECT_TRUE(PresetLibrary::tickUntilReady(*db));
    }
    int64_t add(int64_t id, const std::string& folder, const std::string& name,
                const std::vector<int64_t>& tags = {}) {
        ZT_Sqlite::Statement insert(db->connection(),
                                    "INSERT INTO presets(presetID, name, format, path, last) "
                                    "VALUES(?, ?, 1, ?, 0);");
        insert.bindInt64(1, id);
        insert.bindText(2, name);
        insert.bindText(3, folder);
        insert.execute();
        for (const int64_t tag : tags) {
            ZT_Sqlite::Statement t(db->connection(), "INSERT INTO tagMap VALUES(?, ?);");
            t.bindInt64(1, id);
            t.bindInt64(2, tag);
            t.execute();
        }
        return id;
    }
    std::string rows(const std::string& sql) const {
        std::string text;
        ZT_Sqlite::Statement select(db->connection(), sql);
        while (select.nextRow()) {
            for (int c = 0; c < sqlite3_column_count(select.handle()); ++c) {
                text += (c ? "|" : "") + select.getString(c);
            }
            text += "\n";
        }
        return text;
    }
    int64_t changes() const { return db->connection().queryInt64("SELECT dbcc FROM globals;"); }
};

TEST(PresetDatabaseEdits, FoldersAreRenamedAndDeletedWithWhatIsBelowAndNothingBeside) {
    EditsTestDatabase t;
    t.add(1, "/User/Bass", "A", {2, 10001});
    t.add(2, "/User/Bass/Sub", "B", {10002});
    t.add(3, "/User/Bass/Sub/Deep", "C");
    t.add(4, "/User/Bassline", "D", {1});
    t.add(5, "/User/A*", "E");
    t.add(6, "/User/AB", "F");
    t.add(7, "/User/It's [old]/x", "G");
    int64_t changes = t.changes();

    t.db->renameFolder("/User/Bass", "/User/Low", false);
    EXPECT_EQ(t.rows("SELECT presetID, path FROM presets ORDER BY presetID;"),
              "1|/User/Low\n2|/User/Low/Sub\n3|/User/Low/Sub/Deep\n4|/User/Bassline\n5|/User/A*\n"
              "6|/User/AB\n7|/User/It's [old]/x\n");
    EXPECT_EQ(t.changes(), ++changes);
    t.db->renameFolder("/User/A*", "/User/Stars", false);
    t.db->renameFolder("/User/It's [old]", "/User/New", false);
    t.db->renameFolder("/User/Empty", "/User/Still Empty", false);  // counted all the same
    EXPECT_EQ(t.rows("SELECT path FROM presets WHERE presetID IN (5, 6, 7) ORDER BY presetID;"),
              "/User/Stars\n/User/AB\n/User/New/x\n");
    changes += 3;
    EXPECT_EQ(t.changes(), changes);

    t.db->connection().exec(
        "CREATE TABLE IF NOT EXISTS dirCache(level INTEGER NOT NULL,fsPath TEXT NOT NULL,dbPath "
        "TEXT "
        "NOT NULL); DELETE FROM dirCache; INSERT INTO dirCache VALUES(0,'/','/'),(1,'/u','/User'),"
        "(2,'/u/Low','/User/Low'),(3,'/u/Low/Sub','/User/Low/Sub'),(2,'/u/Lowland','/User/"
        "Lowland');");
    t.db->deleteFolder("/User/Low");
    EXPECT_EQ(t.rows("SELECT presetID FROM presets ORDER BY presetID;"), "4\n5\n6\n7\n");
    EXPECT_EQ(t.rows("SELECT presetID, tagID FROM tagMap ORDER BY presetID;"), "4|1\n");
    EXPECT_EQ(t.rows("SELECT dbPath FROM dirCache;"), "/\n/User\n/User/Lowland\n");
    EXPECT_EQ(t.changes(), ++changes);
    // The trees were read back from the cache.
    ASSERT_TRUE(t.db->cachedFolderTreeValid());
    ASSERT_EQ(t.db->cachedFolderTree().children.size(), 1u);
    EXPECT_EQ(t.db->cachedFolderTree().children[0].children.at(0).dbPath, "/User/Lowland");
}

TEST(PresetDatabaseEdits, PresetsAreRenamedMovedDeletedAndTheirFieldsWritten) {
    EditsTestDatabase t;
    t.add(1, "/User", "One", {0, 10001, 20002});
    t.add(2, "/User", "Two", {3, 10001});
    int64_t changes = t.changes();

    t.db->renamePreset(1, "Uno");
    t.db->setPresetPath(2, "/Local/Keys");
    t.db->setPresetField(1, kPresetMetaBank, "Mine");
    t.db->setPresetField(1, kPresetMetaAuthor, "It's me");
    EXPECT_EQ(t.rows("SELECT presetID, name, path, format, ifnull(author,''), ifnull(bank,'') FROM "
                     "presets ORDER BY presetID;"),
              "1|Uno|/User|1|It's me|Mine\n2|Two|/Local/Keys|1||\n");
    changes += 4;
    EXPECT_EQ(t.changes(), changes);
    // A type without a column changes nothing and says so.
    t.db->setPresetField(1, 5, "x");
    EXPECT_NE(t.lib.log().find("could not change field  to 'x' for presetID 1, error: "),
              std::string::npos);
    EXPECT_EQ(t.changes(), changes);

    // Keeping the marks keeps rows below 10000 only.
    t.db->deletePreset(1, true);
    EXPECT_EQ(t.rows("SELECT presetID, tagID FROM tagMap ORDER BY presetID, tagID;"),
              "1|0\n2|3\n2|10001\n");
    t.db->deletePreset(2, false);
    EXPECT_EQ(t.rows("SELECT presetID, tagID FROM tagMap;"), "1|0\n");
    EXPECT_EQ(t.rows("SELECT count(*) FROM presets;"), "0\n");
    EXPECT_EQ(t.changes(), changes + 2);
}

// An edit of several rows whose later statement fails stores nothing of
// itself: the log names the failure, the edit answers false, and the rows,
// the tags and the change counter stay as they were. (A trigger refuses the
// statement, as a full disk or a lock held too long would.)
TEST(PresetDatabaseEdits, AnEditThatFailsHalfWayStoresNothing) {
    struct Case {
        const char* trigger;
        std::function<bool(ZT_Presets::Database&)> edit;
        const char* logged;
    } const cases[] = {
        // The second folder's UPDATE: the first was moved already.
        {"CREATE TRIGGER refuse BEFORE UPDATE ON presets WHEN NEW.path = '/User/Low/Sub' BEGIN "
         "SELECT RAISE(ABORT, 'refused'); END;",
         [](ZT_Presets::Database& db) { return db.renameFolder("/User/Bass", "/User/Low", true); },
         "sqlite error:constraint failed"},
        // The preset's row, after its tags went.
        {"CREATE TRIGGER refuse BEFORE DELETE ON presets BEGIN SELECT RAISE(ABORT, 'refused'); "
         "END;",
         [](ZT_Presets::Database& db) { return db.deletePreset(2, false); },
         "could not delete preset with id=2, error: constraint failed"},
        {"CREATE TRIGGER refuse BEFORE DELETE ON presets WHEN OLD.presetID = 2 BEGIN SELECT "
         "RAISE(ABORT, 'refused'); END;",
         [](ZT_Presets::Database& db) { return db.deleteFolder("/User/Bass"); },
         "could not delete presets in dir '/User/Bass', error: constraint failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.trigger);
        EditsTestDatabase t;
        t.add(1, "/User/Bass", "A", {2, 10001});
        t.add(2, "/User/Bass/Sub", "B", {3, 10002});
        const auto state = [&] {
            return t.rows("SELECT presetID, name, path FROM presets ORDER BY presetID;") +
                   t.rows("SELECT presetID, tagID FROM tagMap ORDER BY presetID, tagID;");
        };
        const std::string before = state();
        const int64_t changes = t.changes();
        t.db->connection().exec(c.trigger);
        EXPECT_FALSE(c.edit(*t.db));
        EXPECT_EQ(state(), before);
        EXPECT_EQ(t.changes(), changes);
        EXPECT_NE(t.lib.log().find(c.logged), std::string::npos) << t.lib.log();
        // Nothing of the transaction is left open on the connection.
        EXPECT_NE(sqlite3_get_autocommit(t.db->connection().handle()), 0);
        t.db->connection().exec("DROP TRIGGER refuse;");
        EXPECT_TRUE(c.edit(*t.db));
        EXPECT_NE(state(), before);
    }
}

// Every write that steps the change counter inside its transaction, with
// the disk full at its commit: the transaction rolls the stored steps back,
// and this process's copy of the counter follows. Left ahead, the next look
// for other processes' changes would take the difference for one (a
// needless reload), and another process's change of as many steps would go
// unseen.
TEST(PresetDatabaseEdits, AWriteRefusedAtItsCommitLeavesTheChangeCounterCopyInStep) {
    const struct {
        const char* what;
        std::function<void(EditsTestDatabase&)> write;
    } cases[] = {
        {"a folder renamed",
         [](EditsTestDatabase& t) {
             EXPECT_FALSE(t.db->renameFolder("/User/Bass", "/User/Low", true));
         }},
        {"a preset renamed",
         [](EditsTestDatabase& t) { EXPECT_FALSE(t.db->renamePreset(1, "Uno")); }},
        {"a preset deleted",
         [](EditsTestDatabase& t) { EXPECT_FALSE(t.db->deletePreset(1, false)); }},
        {"a folder deleted",
         [](EditsTestDatabase& t) { EXPECT_FALSE(t.db->deleteFolder("/User/Bass")); }},
        {"a favourite mark", [](EditsTestDatabase& t) { t.db->setFavourite(1, 2); }},
        {"a file read again",
         [](EditsTestDatabase& t) {
             t.db->impl().reindexPresetFile((t.lib.user / "Bass/A.vpt").string(), 1);
         }},
        {"a saved search",
         [](EditsTestDatabase& t) {
             const std::string name = "mine";
             try {
                 t.db->savedSearches()->addSearch("pad", {}, {}, &name);
                 ADD_FAILURE() << "stored";
             } catch (const std::exception&) {
             }
         }},
        // On a connection of its own.
        {"an install's files",
         [](EditsTestDatabase& t) {
             EXPECT_ANY_THROW(
                 t.db->reindexInstalledFiles({}, {(t.lib.user / "New.vpt").string()}, nullptr));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ZT_Test::FullDiskVfs disk;  // before any connection is opened
        EditsTestDatabase t;
        t.add(1, "/User/Bass", "A", {10001});
        t.db->pollExternalChanges();  // every change so far taken in
        const int64_t changes = t.changes();
        disk.armAt("END TRANSACTION");
        c.write(t);
        EXPECT_TRUE(disk.armed()) << "no commit reached";
        disk.disarm();
        EXPECT_EQ(t.changes(), changes);
        EXPECT_FALSE(t.db->pollExternalChanges()) << "its own refused write taken for another's";
    }
}

TEST(PresetDatabaseEdits, MarksAndTagsFollowTheirRules) {
    EditsTestDatabase t;
    const ZT_Tags::Description& tags = t.db->tagDescription();
    const ZT_Tags::TagGroup* categories = tags.findGroup("Categories");
    const ZT_Tags::TagGroup* features = tags.findGroup("Features");
    ASSERT_TRUE(categories && features);
    std::vector<int64_t> categoryTags;
    for (const auto& group : tags.groups) {
        if (group->parentID == categories->tagGroupID) {
            for (const ZT_Tags::Tag& tag : group->tags) categoryTags.push_back(tag.tagID);
        }
    }
    ASSERT_GT(categoryTags.size(), 11u);
    t.add(1, "/User", "One");
    t.add(2, "/User", "Two", {1});
    int64_t changes = t.changes();

    t.db->setFavourite(1, 3);
    EXPECT_EQ(t.rows("SELECT tagID FROM tagMap WHERE presetID=1;"), "3\n");
    t.db->setFavourite(1, 0);
    EXPECT_EQ(t.rows("SELECT tagID FROM tagMap WHERE presetID=1;"), "0\n");
    EXPECT_EQ(t.db->getFavourite(1), 0);
    t.db->setFavourite(1, -1);
    EXPECT_EQ(t.rows("SELECT count(*) FROM tagMap WHERE presetID=1;"), "0\n");
    changes += 3;
    EXPECT_EQ(t.changes(), changes);
    t.db->setFavourite(1, -1);  // nothing to remove: not counted
    EXPECT_EQ(t.changes(), changes);
    EXPECT_FALSE(t.db->getFavourite(1));
    // A mark the tag set does not have touches nothing.
    t.db->setFavourite(1, 500);
    EXPECT_NE(t.lib.log().find("ERROR: no favourite mark 500"), std::string::npos);
    EXPECT_EQ(t.changes(), changes);

    EXPECT_FALSE(t.db->addTag(1, -1));
    for (size_t i = 0; i < 9; ++i) EXPECT_TRUE(t.db->addTag(1, categoryTags[i]));
    EXPECT_TRUE(t.db->addTag(1, categoryTags[0]));  // already there: no write
    EXPECT_TRUE(t.db->addTag(1, categoryTags[9]));
    changes += 10;
    EXPECT_EQ(t.changes(), changes);
    EXPECT_FALSE(t.db->addTag(1, categoryTags[10]));             // an eleventh category tag
    EXPECT_TRUE(t.db->addTag(1, features->tags.front().tagID));  // a top-level group's tag
    EXPECT_TRUE(t.db->hasTag(1, features->tags.front().tagID));
    t.db->removeTag(1, 999999);  // not there, counted all the same
    EXPECT_EQ(t.changes(), changes + 2);

    t.db->setFavourite(1, 0);
    t.db->clearTags();  // every favourite mark but junk
    EXPECT_EQ(t.rows("SELECT presetID, tagID FROM tagMap WHERE tagID < 10000 ORDER BY presetID;"),
              "1|0\n");
    t.db->clearTags(std::vector<int32_t>{0});
    EXPECT_EQ(t.rows("SELECT count(*) FROM tagMap WHERE tagID < 10000;"), "0\n");
}

}  // namespace
