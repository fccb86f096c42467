// Tags and favourite marks of single presets: rows of main.tagMap whose tag
// id says what they are (0 junk, 1 to 9999 favourite marks, 10000 and above
// ordinary tags of the tag groups). These operations change rows and count
// the change; their callers tell the list models.
//
// A mark is read, then written: the two run in one IMMEDIATE transaction, so
// that two processes marking the same preset at once never leave it with two
// marks.
#include <sqlite3.h>

#include <fmt/format.h>

#include "ZT_Files/Database/ZT_PresetDatabaseImpl.h"
#include "ZentrixFrame/ZT_Log.h"
#include "ZentrixFrame/ZT_ThreadContract.h"

namespace ZT_Presets {

// Looks the group up by its name on each call and gives null when the tag description has no such
// group, which is why the callers test the result first. The pointer refers into the tag
// description; the caller does not own it.
const ZT_Tags::TagGroup* Database::Impl::favouritesGroup() const {
    return tagDescription->findGroup("Favourites");
}

// Gives a preset one mark, swaps the mark it has, or takes it away. `mark` is a position in the
// group's tag list, not a tag id, and -1 means no mark: with ten tags in the group, -1 to 9 are
// accepted. The connection is a parameter because the legacy import calls this from the scan
// thread on the scan's own connection. Failures are only logged, so a caller cannot tell them from
// success.
void Database::Impl::setFavouriteOn(const ZT_Sqlite::Database& on, int64_t presetID, int32_t mark) {
    const ZT_Tags::TagGroup* group = favouritesGroup();
    if (!group || group->tags.empty() || mark < -1 || mark >= int32_t(group->tags.size())) {
        logText(fmt::format("ERROR: no favourite mark {} in the tag description", mark));
        return;
    }
    try {
        CountedTransaction transaction(*this, on);
        std::optional<int64_t> current;
        {
            // The range test takes the first tag of the group for the lowest id and the last for
            // the highest, so the group's tags must stay in ascending order. The inner block
            // closes this SELECT before the write begins.
            ZT_Sqlite::Statement find(
                on,
                "select tagID FROM main.tagMap WHERE presetID = ? AND tagID >= ? AND tagID <= ?;");
            find.bindInt64(1, presetID);
            find.bindInt64(2, group->tags.front().tagID);
            find.bindInt64(3, group->tags.back().tagID);
            if (find.nextRow()) current = find.getInt64(0, 0);
        }
        if (!current) {
            // No mark to remove: leaves without a commit, and the change counter stays as it was.
            if (mark == -1) return;
            ZT_Sqlite::Statement insert(on, "INSERT INTO main.tagMap(presetID,tagID) VALUES(?,?);");
            insert.bindInt64(1, presetID);
            insert.bindInt64(2, group->tags[size_t(mark)].tagID);
            insert.execute();
        } else if (mark == -1) {
            ZT_Sqlite::Statement remove(on,
                                        "DELETE FROM main.tagMap WHERE presetID=? AND tagID=?;");
            remove.bindInt64(1, presetID);
            remove.bindInt64(2, *current);
            remove.execute();
        } else {
            ZT_Sqlite::Statement update(
                on, "UPDATE main.tagMap SET tagID=? WHERE presetID=? AND tagID=?;");
            // Changes the row in place. The old mark in the WHERE clause keeps the preset's other
            // tag rows out of the update.
            update.bindInt64(1, group->tags[size_t(mark)].tagID);
            update.bindInt64(2, presetID);
            update.bindInt64(3, *current);
            update.execute();
        }
        // Counted before the commit, so the changed row and the new counter value are stored
        // together.
        incrementChangeCounterOn(on);
        transaction.commit();
    } catch (const std::runtime_error& e) {
        ZT_STD::printv("sqlite error:%s\n", e.what());
    }
}

void Database::setFavourite(int64_t presetID, int32_t mark) {
    ZT_AssertNotInRender();
    m_impl->setFavouriteOn(m_impl->connection, presetID, mark);
}

// Returns the tag id found in the table. Junk comes back as 0, so test whether a value is present,
// not whether it is non-zero. No group, no mark and an SQL error all give an empty result.
std::optional<int32_t> Database::getFavourite(int64_t presetID) {
    ZT_AssertNotInRender();
    const ZT_Tags::TagGroup* group = m_impl->favouritesGroup();
    if (!group || group->tags.empty()) return std::nullopt;
    try {
        ZT_Sqlite::Statement find(
            m_impl->connection,
            "select tagID FROM main.tagMap WHERE presetID = ? AND tagID >= ? AND tagID <= ?;");
        find.bindInt64(1, presetID);
        find.bindInt64(2, group->tags.front().tagID);
        find.bindInt64(3, group->tags.back().tagID);
        if (find.nextRow()) return int32_t(find.getInt64(0, 0));
    } catch (const std::runtime_error& e) {
        ZT_STD::printv("sqlite error:%s\n", e.what());
    }
    return std::nullopt;
}

// An SQL error also reads as false.
bool Database::hasTag(int64_t presetID, int64_t tagID) {
    ZT_AssertNotInRender();
    try {
        ZT_Sqlite::Statement count(
            m_impl->connection,
            "SELECT COUNT(presetID) FROM main.tagMap WHERE presetID=? AND tagID=?;");
        count.bindInt64(1, presetID);
        count.bindInt64(2, tagID);
        return count.nextRow() && count.getInt64(0, 0) != 0;
    } catch (const std::runtime_error& e) {
        ZT_STD::printv("sqlite error:%s\n", e.what());
        return false;
    }
}

// Returns true if the preset carries the tag afterwards, including when it already did; false for
// the id -1, a reached limit or an SQL error.
bool Database::addTag(int64_t presetID, int64_t tagID) {
    ZT_AssertNotInRender();
    if (tagID == -1) return false;
    const auto& groups = m_impl->tagDescription->groups;
    try {
        const ZT_Tags::TagGroup* tagGroup = nullptr;
        for (const auto& g : groups) {
            // Groups without a parent are passed over; the first sub-group whose id range holds
            // the tag is taken. A tag in no such range skips the limit below.
            if (g->parentID && tagID >= g->minTagID && tagID <= g->maxTagID) {
                tagGroup = g.get();
                break;
            }
        }
        if (tagGroup) {
            // At most ten tags of the category sub-groups per preset.
            int64_t categoryTags = 0;
            if (const ZT_Tags::TagGroup* categories =
                    m_impl->tagDescription->findGroup("Categories")) {
                const std::unique_ptr<MetaData> meta = getMetaData(presetID);
                for (const auto& [groupID, tags] : meta->tagsByGroup) {
                    for (const auto& g : groups) {
                        if (g->tagGroupID == groupID && g->parentID == categories->tagGroupID) {
                            categoryTags += int64_t(tags.size());
                        }
                    }
                }
            }
            // The count is taken before the insert: with nine tags the tenth still goes in, with
            // ten the call is refused.
            if (categoryTags > 9) return false;
        }
        // Keeps a repeated call from adding a second row for the same pair and from raising the
        // change counter.
        if (hasTag(presetID, tagID)) return true;
        ZT_Sqlite::Statement insert(m_impl->connection,
                                    "INSERT INTO main.tagMap(presetID,tagID) VALUES(?,?);");
        insert.bindInt64(1, presetID);
        insert.bindInt64(2, tagID);
        const int32_t result = insert.step();
        incrementChangeCounter();
        return result == SQLITE_DONE;
    } catch (const std::runtime_error& e) {
        ZT_STD::printv("sqlite error:%s\n", e.what());
        return false;
    }
}

void Database::removeTag(int64_t presetID, int64_t tagID) {
    removeTags(presetID, tagID, tagID);
}

// Both bounds are inclusive, and a lowest id above the highest removes nothing. Marks live in the
// same table, so a range from 0 to 9999 removes junk and favourite marks but leaves ordinary tags.
void Database::removeTags(int64_t presetID, int64_t lowestTagID, int64_t highestTagID) {
    ZT_AssertNotInRender();
    try {
        ZT_Sqlite::Statement remove(
            m_impl->connection,
            "DELETE FROM main.tagMap WHERE presetID=? AND tagID>=? AND tagID<=?;");
        remove.bindInt64(1, presetID);
        remove.bindInt64(2, lowestTagID);
        remove.bindInt64(3, highestTagID);
        remove.execute();
        incrementChangeCounter();
    } catch (const std::runtime_error& e) {
        ZT_STD::printv("sqlite error:%s\n", e.what());
    }
}

// Removes the given tag ids from every preset in the catalogue. No list at all means the favourite
// marks, while a list that is present but empty deletes nothing.
void Database::clearTags(const std::optional<std::vector<int32_t>>& tagIDs) {
    ZT_AssertNotInRender();
    std::vector<int32_t> list;
    if (tagIDs) {
        list = *tagIDs;
    } else if (const ZT_Tags::TagGroup* favourites = m_impl->favouritesGroup()) {
        // Starts at 1 so that junk marks survive. The position itself serves as tag id: a group of
        // ten tags clears ids 1 to 9.
        for (size_t i = 1; i < favourites->tags.size(); ++i) list.push_back(int32_t(i));
    }
    for (const int32_t id : list) {
        // Caught per id, so one failed DELETE does not keep the remaining ids from being removed.
        try {
            ZT_Sqlite::Statement remove(m_impl->connection,
                                        "DELETE FROM main.tagMap WHERE tagID=?;");
            remove.bindInt64(1, id);
            remove.execute();
        } catch (const std::runtime_error& e) {
            ZT_STD::printv("sqlite error:%s\n", e.what());
        }
    }
    // Raised once for the whole list, not once per id.
    incrementChangeCounter();
}

}  // namespace ZT_Presets
