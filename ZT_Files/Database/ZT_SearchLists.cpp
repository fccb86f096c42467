/*
 * Keeps the search history and the saved searches both as rows of a SQLite table and as items in
 * memory, and turns a typed search text into a free text and tag conditions. An added or moved
 * item goes through storeTogether, which runs the id choice, the insert and the removals in one
 * transaction and puts the vectors back when it fails. insertItem calls the hooks in which the two
 * lists differ: trimming, dropping empty searches and sorting. Deletes touch the row first and the
 * vector afterwards, so a failed delete leaves the item listed. load must run after the table
 * exists and replaces the items.
 */
#include "ZT_Files/Database/ZT_SearchLists.h"

#include <sqlite3.h>

#include <algorithm>
#include <ctime>
#include <map>
#include <stdexcept>

#include "ZT_Files/Database/ZT_PresetDatabase.h"
#include "ZT_Files/Database/ZT_PresetDatabaseImpl.h"
#include "ZT_Files/Database/ZT_SearchText.h"
#include "ZT_Files/Database/ZT_Sqlite.h"
#include "ZentrixFrame/ZT_Log.h"
#include "ZentrixFrame/ZT_Strings.h"

namespace ZT_Presets {

namespace {

// Storage rules: empty texts and id lists are NULL; userInput is always text.
void bindEmptyAsNull(ZT_Sqlite::Statement& statement, int32_t parameter, const std::string& text) {
    if (text.empty()) {
        statement.bindNull(parameter);
    } else {
        statement.bindText(parameter, text);
    }
}

// Shared by the insert and the update, so the parameter numbers 1 to 9 must match both SQL texts:
// 1 is the ID, 9 the userInput. A new column needs a change here, in both statements, in
// createTable and in load.
void bindItem(ZT_Sqlite::Statement& statement, const SearchItem& item) {
    statement.bindInt64(1, item.ID);
    statement.bindInt64(2, item.created);
    bindEmptyAsNull(statement, 3, item.name);
    bindEmptyAsNull(statement, 4, item.searchString);
    bindEmptyAsNull(statement, 5, item.searchPath);
    bindEmptyAsNull(statement, 6, appendIdList(item.tagsIncluded, ","));
    bindEmptyAsNull(statement, 7, appendIdList(item.tagsExcluded, ","));
    bindEmptyAsNull(statement, 8, appendIdList(item.allInGroup, ","));
    statement.bindText(9, item.userInput);
}

// Drops only repeats that stand next to each other and keeps the order of the rest: {3, 3, 5}
// becomes {3, 5}. The order matters because hasSameSearch compares the lists element by element.
std::vector<int64_t> collapsed(std::vector<int64_t> ids) {
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return ids;
}

}  // namespace

// ---------------------------------------------------------------- helpers

int64_t nextFreeId(const std::vector<std::shared_ptr<SearchItem>>& items) {
    std::vector<int64_t> ids;
    ids.reserve(items.size());
    for (const auto& item : items) ids.push_back(item->ID);
    return nextFreeId(std::move(ids));
}

// Walks the sorted ids and raises the candidate for each id that matches it; the first id above
// the candidate reveals a gap. For {3, -2, 1, 0, 1} the sorted order is -2, 0, 1, 1, 3: the -2 is
// skipped, 0 and 1 raise the candidate to 2, the second 1 is skipped, and 3 is above 2, so 2 is
// returned.
int64_t nextFreeId(std::vector<int64_t> ids) {
    std::sort(ids.begin(), ids.end());
    int64_t candidate = 0;
    for (const int64_t id : ids) {
        if (id < candidate) continue;  // negative, or a repeated id
        if (id > candidate) return candidate;
        ++candidate;
    }
    return candidate;
}

// The ids {4, 7} with "," give "4,7". An empty list gives an empty text, which bindItem then
// stores as NULL.
std::string appendIdList(const std::vector<int64_t>& ids, const std::string& separator) {
    std::string text;
    for (size_t i = 0; i < ids.size(); ++i) {
        if (i > 0) text += separator;
        text += std::to_string(ids[i]);
    }
    return text;
}

std::vector<int64_t> parseIdList(const std::string& text) {
    std::vector<int64_t> ids;
    for (const std::string& piece : ZT_STD::splitRegex(text, "[,]"))
        ids.push_back(std::stoll(piece));
    return ids;
}

std::vector<std::string> splitTrimmed(const std::string& text, const std::string& regex) {
    std::vector<std::string> parts;
    if (text.empty()) return parts;
    for (const std::string& piece : ZT_STD::splitRegex(text, regex)) {
        parts.push_back(ZT_STD::trim(piece));
    }
    return parts;
}

// ---------------------------------------------------------------- SearchItem

bool SearchItem::isEmpty() const {
    // An item can be empty although its userInput is not: a text made only of tags that could not
    // be read leaves all these fields blank.
    return searchString.empty() && searchPath.empty() && tagsIncluded.empty() &&
           tagsExcluded.empty() && allInGroup.empty();
}

// The ids are compared in order, so {3, 5} and {5, 3} count as different searches. Name,
// userInput, ID and created play no part.
bool SearchItem::hasSameSearch(const SearchItem& other) const {
    return searchString == other.searchString && searchPath == other.searchPath &&
           tagsIncluded == other.tagsIncluded && tagsExcluded == other.tagsExcluded &&
           allInGroup == other.allInGroup;
}

namespace {

// Tests the ASCII blanks by hand, so the answer does not depend on the locale and a byte of a
// multi-byte character never counts as a blank.
bool searchTextBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

}  // namespace

SearchTextParts splitSearchText(const std::string& text) {
    // One pass. A tag is a '#' outside double quotes that follows a blank,
    // the start or a non-ASCII byte, and the text after it up to the next
    // blank outside double quotes (the quotes themselves are left out:
    // #"Acid Bass", #Bass:"Acid Bass"). Everything else, in its order, is
    // the free text; where a tag stood between two pieces of it, one blank
    // separates them.
    SearchTextParts parts;
    std::string free;
    bool quoted = false;   // inside a phrase of the free text
    bool visible = false;  // the byte before, outside quotes, was above 32
    bool gap = false;      // a tag stood here: a blank before the next piece
    size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        // The look-ahead keeps a '#' before a blank or at the very end as plain text. A '#' after
        // a visible character, as in "no#1", fails the test on visible.
        const bool startsTag =
            c == '#' && !quoted && !visible && i + 1 < text.size() && !searchTextBlank(text[i + 1]);
        if (!startsTag) {
            // While gap is set, blanks are swallowed, so the blanks around a tag shrink to one.
            // "warm #Bass pad" first gives "warm ", is cut back to "warm" after the tag, skips the
            // blank and then adds ' ' and "pad": "warm pad".
            if (gap && !searchTextBlank(c)) {
                // With no free text yet there is nothing to separate, so a leading tag leaves no
                // blank at the front.
                if (!free.empty()) free += ' ';
                gap = false;
            }
            if (!gap) free += c;
            // A quote that is not closed keeps quoted set to the end of the text, so each later
            // '#' is then free text.
            if (c == '"') quoted = !quoted;
            // The signed cast makes bytes from 128 up negative, so a '#' directly after a
            // non-ASCII character can start a tag.
            visible = !quoted && static_cast<signed char>(c) > 32;
            ++i;
            continue;
        }
        std::string tag;
        bool tagQuoted = false;
        // The first ++i steps over the '#'. Only a blank outside quotes or the end of the text
        // stops the loop, so "#a#b" is one segment "a#b", and a quote left open takes in the rest
        // of the text.
        for (++i; i < text.size() && (tagQuoted || !searchTextBlank(text[i])); ++i) {
            if (text[i] == '"') {
                tagQuoted = !tagQuoted;
            } else {
                tag += text[i];
            }
        }
        // A tag made only of quotes, such as #"", yields no segment but still separates the text
        // around it.
        if (std::string trimmed = ZT_STD::trim(tag); !trimmed.empty())
            parts.tagSegments.push_back(std::move(trimmed));
        while (!free.empty() && searchTextBlank(free.back())) free.pop_back();
        gap = true;
        visible = false;
    }
    parts.freeText = ZT_STD::trim(free);
    return parts;
}

// Rebuilds the search fields from scratch and leaves ID, created and name alone. The given ids
// come first; the keyword handlers then work on this same item while the tags of the text are
// read.
void SearchItem::setSearch(const std::string& text, const std::vector<int64_t>& tagIds,
                           const std::vector<int64_t>& groupIds,
                           const ZT_Tags::Description& description,
                           std::vector<std::string>* unread) {
    userInput = text;
    tagsExcluded.clear();
    searchPath.clear();
    tagsIncluded = collapsed(tagIds);
    allInGroup = collapsed(groupIds);
    searchString.clear();
    // With an empty text the search consists of the given tag and group ids alone.
    if (text.empty()) return;
    SearchTextParts parts = splitSearchText(text);
    searchString = std::move(parts.freeText);
    for (const std::string& tagSegment : parts.tagSegments) {
        const std::vector<std::string> split = splitTrimmed(tagSegment, "[=]");
        bool read = false;
        // At most three pieces are passed on: "a=b=c" reaches a handler, while "a=b=c=d" goes to
        // unread.
        if (!split.empty() && split.size() <= 3) {
            std::string keyword = split.front();
            // Only the copy used for the look-up is lowered; the handler receives the pieces as
            // typed.
            for (char& ch : keyword) {
                if (ch >= 'A' && ch <= 'Z') ch = char(ch - 'A' + 'a');
            }
            const auto& handlers = searchKeywordHandlers();
            auto handler = handlers.find(keyword);
            // A first piece that is no known keyword is read by the "tag" handler, so a bare tag
            // name needs no prefix. The handler table must hold that entry, since the result is
            // used without a further test.
            if (handler == handlers.end()) handler = handlers.find("tag");
            read = handler->second(split, *this, description);
        }
        if (!read && unread != nullptr) unread->push_back(tagSegment);
    }
}

// ---------------------------------------------------------------- SearchList

SearchList::~SearchList() = default;

// The delegates learn which database changed, not which list. insertItem calls this while the
// transaction of storeTogether is still open, so after a failure restore calls it again with the
// old items.
void SearchList::notifyListChanged() {
    for (DatabaseUpdatesDelegate* d : database->delegates()) d->handleSearchListChanged(database);
}

std::shared_ptr<SearchItem> SearchList::addSearch(const std::string& text,
                                                  const std::vector<int64_t>& tagIds,
                                                  const std::vector<int64_t>& groupIds,
                                                  const std::string* name) {
    auto item = std::make_shared<SearchItem>();
    item->created = int64_t(std::time(nullptr));
    item->setSearch(text, tagIds, groupIds, database->tagDescription());
    if (name) item->name = *name;
    // The id and the row in one write transaction, from the ids in memory
    // and in the table: another process that shares the database may have
    // added rows since this list read them, and taking one of their ids
    // would lose this search.
    const bool inserted = storeTogether(nullptr, [&] {
        // The id is chosen inside the transaction, directly before the insert that uses it; until
        // then the item holds the default 0.
        item->ID = freeId();
        return insertItem(item);
    });
    return inserted ? item : nullptr;
}

// Both lists must belong to the same database, because the transaction is opened on this list's
// database and has to cover both tables.
bool SearchList::takeItemFrom(SearchList& from, const std::shared_ptr<SearchItem>& item) {
    // The item object is shared, not copied, so its new id would outlast a failed move. The undo
    // step puts this value back.
    const int64_t oldID = item->ID;
    try {
        return storeTogether(
            &from,
            [&] {
                from.removeItem(oldID);
                // A row that could not be deleted (logged) keeps the item
                // there: it is not put in here as well.
                if (std::find(from.items.begin(), from.items.end(), item) != from.items.end())
                    return false;
                item->ID = freeId();
                return insertItem(item);
            },
            [&] { item->ID = oldID; });
    } catch (const std::exception& e) {
        ZT_STD::printv("sqlite error:%s\n", e.what());
        return false;
    }
}

bool SearchList::storeTogether(SearchList* other, const std::function<bool()>& write,
                               const std::function<void()>& undo) {
    // These copies hold the pointers, not the items' contents. They bring back which items a list
    // held and in what order, but a field changed by write needs undo.
    const std::vector<std::shared_ptr<SearchItem>> mine = items;
    const std::vector<std::shared_ptr<SearchItem>> theirs =
        other ? other->items : std::vector<std::shared_ptr<SearchItem>>();
    const auto restore = [&] {
        if (undo) undo();
        // The delegates rebuild their search folders from the lists (a
        // folder is named by its item's id: the ids are back first).
        for (const auto& [list, before] : {std::pair{this, &mine}, std::pair{other, &theirs}}) {
            // Skips the missing second list, and a list that did not change, so the delegates are
            // not told for nothing.
            if (!list || list->items == *before) continue;
            list->items = *before;
            list->notifyListChanged();
        }
    };
    try {
        Database::CountedTransaction transaction(*database);
        if (write()) {
            transaction.commit();
            return true;
        }
        // The tables are rolled back before restore runs, so delegates that are notified there
        // find table and memory in agreement.
        transaction.rollback();
    } catch (...) {
        // Rolled back when the transaction's scope ended (SQLite rolls a
        // refused commit back itself).
        restore();
        throw;
    }
    restore();
    return false;
}

// Uses both sources, since either may hold ids the other lacks: with 0 and 1 in memory and 0, 1
// and 2 in the table the answer is 3.
int64_t SearchList::freeId() const {
    std::vector<int64_t> ids;
    for (const auto& item : items) ids.push_back(item->ID);
    ZT_Sqlite::Statement stored(database->connection(), "SELECT ID FROM " + getTableName() + ";");
    while (stored.nextRow()) ids.push_back(stored.getInt64(0, 0));
    return nextFreeId(std::move(ids));
}

bool SearchList::insertItem(const std::shared_ptr<SearchItem>& item) {
    ZT_Sqlite::Statement insert(
        database->connection(),
        "INSERT INTO " + getTableName() +
            "(ID, created, name, searchString, searchPath, tagsIncluded, tagsExcluded, "
            "allInGroup, userInput) VALUES(?,?,?,?,?,?,?,?,?);");
    bindItem(insert, *item);
    // A refused row, for example one with an ID already in the table, returns before the vector is
    // touched.
    if (insert.step() != SQLITE_DONE) {
        ZT_STD::printv("Failed to add search item with ID:%d", int(item->ID));
        return false;
    }
    // The order counts from here on: the item must be in the vector for trimToMaxCount to count
    // it, and sorting and notifying come last so that the delegates see the final list.
    items.push_back(item);
    trimToMaxCount();
    // The new item's ID is passed as the one to keep, so a search added empty survives its own
    // insert and goes with a later one.
    removeEmptySearches(item->ID);
    sortItems();
    notifyListChanged();
    database->incrementChangeCounter();
    return true;
}

bool SearchList::updateItem(const std::shared_ptr<SearchItem>& item, Storing storing) {
    // The numbered parameters let bindItem serve this statement too: the ID stays parameter 1
    // although it stands last in the text.
    const std::string sql =
        "UPDATE " + getTableName() +
        " SET  created = ?2, name = ?3, searchString = ?4, searchPath = ?5, tagsIncluded = "
        "?6, tagsExcluded = ?7, allInGroup = ?8, userInput = ?9 WHERE ID = ?1;";
    bool done = true;
    if (storing == Storing::kInBackground) {
        // The row as it is now; a newer edit of the same item still queued
        // is replaced by this one.
        database->impl().writeLater(
            getTableName() + ":" + std::to_string(item->ID),
            [sql, row = *item](const ZT_Sqlite::Database& on) {
                // Prepared on the connection handed in, because this runs later on the writer
                // thread. It uses the copied row, as the shared item may have been edited again by
                // then.
                ZT_Sqlite::Statement update(on, sql);
                bindItem(update, row);
                if (update.step() != SQLITE_DONE)
                    throw std::runtime_error("could not store search item " +
                                             std::to_string(row.ID));
            });
        sortItems();
    } else {
        ZT_Sqlite::Statement update(database->connection(), sql);
        bindItem(update, *item);
        done = update.step() == SQLITE_DONE;
        sortItems();
        database->incrementChangeCounter();
    }
    for (DatabaseUpdatesDelegate* d : database->delegates()) d->handleSearchItemChanged(database);
    return done;
}

bool SearchList::updateSearch(const std::shared_ptr<SearchItem>& item, const std::string& text,
                              const std::vector<int64_t>& tagIds,
                              const std::vector<int64_t>& groupIds, Storing storing) {
    // Edits the shared item in place, so everyone who holds it sees the new search before the row
    // is written.
    item->setSearch(text, tagIds, groupIds, database->tagDescription());
    return updateItem(item, storing);
}

bool SearchList::clear(const std::string& action) {
    if (action != "Clear") return false;
    try {
        database->connection().exec("DELETE FROM " + getTableName() + ";");
    } catch (const std::runtime_error& e) {
        ZT_STD::printv("sqlite error:%s\n", e.what());
        return false;
    }
    items.clear();
    notifyListChanged();
    return true;
}

// An unknown ID is ignored. A failed delete is only logged and the item stays in the vector, which
// is how takeItemFrom notices it. No delegate is told here; that is left to the caller.
void SearchList::removeItem(int64_t ID) {
    const auto it =
        std::find_if(items.begin(), items.end(), [&](const auto& item) { return item->ID == ID; });
    if (it == items.end()) return;
    try {
        ZT_Sqlite::Statement remove(database->connection(),
                                    "DELETE FROM " + getTableName() + " WHERE ID=?;");
        remove.bindInt64(1, ID);
        remove.execute();
    } catch (const std::runtime_error& e) {
        ZT_STD::printv("error:%s\n", e.what());
        return;
    }
    items.erase(it);
}

// There is no IF NOT EXISTS, so for an existing table the statement fails, the error is logged and
// the table stays as it is. The primary key on ID makes SQLite refuse a second row with the same
// id.
void SearchList::createTable() {
    try {
        database->connection().exec(
            "CREATE TABLE " + getTableName() +
            "(ID INTEGER PRIMARY KEY NOT NULL,created INT NOT NULL,name TEXT,searchString "
            "TEXT,searchPath TEXT,tagsIncluded TEXT,tagsExcluded TEXT,allInGroup TEXT,userInput "
            "TEXT);");
    } catch (const std::runtime_error& e) {
        ZT_STD::printv("sqlite error:%s\n", e.what());
    }
}

void SearchList::load() {
    // Held by pointer so that the statement can be ended before the duplicates are deleted. It is
    // prepared before the items are cleared, so a failed prepare leaves the list untouched.
    std::unique_ptr<ZT_Sqlite::Statement> select;
    try {
        select = std::make_unique<ZT_Sqlite::Statement>(
            database->connection(),
            "SELECT ID, created, name, searchString, searchPath, tagsIncluded, tagsExcluded, "
            "allInGroup, userInput FROM " +
                getTableName() + " ORDER BY " + getOrderBy() + ";");
    } catch (const std::runtime_error& e) {
        ZT_STD::printv("sqlite error:%s\n", e.what());
        return;
    }
    items.clear();
    std::shared_ptr<SearchItem> newest;
    try {
        while (select->nextRow()) {
            auto item = std::make_shared<SearchItem>();
            item->ID = select->getInt64(0, 0);
            item->created = select->getInt64(1, 0);
            item->name = select->getString(2);
            item->searchString = select->getString(3);
            item->searchPath = select->getString(4);
            // A stored piece that is no number makes parseIdList throw, and the handler below then
            // ends the load.
            item->tagsIncluded = parseIdList(select->getString(5));
            item->tagsExcluded = parseIdList(select->getString(6));
            item->allInGroup = parseIdList(select->getString(7));
            item->userInput = select->getString(8);
            if (!newest || item->created > newest->created) newest = item;
            items.push_back(std::move(item));
        }
    } catch (const std::exception& e) {
        ZT_STD::printv("sqlite error:%s\n", e.what());
        return;
    }
    // Ends the read on the table before removeDuplicatesOf deletes rows from it.
    select.reset();
    // removeDuplicatesOf notifies by itself when it removed something, so the delegates are told
    // once either way. For saved searches it returns false, and for an empty list it is not
    // called.
    if (!newest || !removeDuplicatesOf(newest->ID)) notifyListChanged();
}

// ---------------------------------------------------------------- the two lists

bool SearchHistory::removeDuplicatesOf(int64_t ID) {
    const auto it =
        std::find_if(items.begin(), items.end(), [&](const auto& item) { return item->ID == ID; });
    if (it == items.end()) return false;
    const std::shared_ptr<SearchItem> original = *it;
    std::vector<int64_t> duplicates;
    for (const auto& item : items) {
        // Empty items are left to removeEmptySearches. An empty original therefore has no
        // duplicates, as only empty items could match it.
        if (item != original && !item->isEmpty() && item->hasSameSearch(*original)) {
            duplicates.push_back(item->ID);
        }
    }
    if (duplicates.empty()) return false;
    // The ids were collected first because removeItem erases from the vector the loop above walks.
    for (auto d = duplicates.rbegin(); d != duplicates.rend(); ++d) removeItem(*d);
    database->incrementChangeCounter();
    notifyListChanged();
    return true;
}

void SearchHistory::sortItems() {
    // Newest first; the stable sort keeps items of the same second in their present order.
    std::stable_sort(items.begin(), items.end(),
                     [](const auto& a, const auto& b) { return a->created > b->created; });
}

// Removes at most one item per call, which suffices as insertItem calls it after each insert. With
// maxCount 3, created values 100, 105, 108 and 110 and the clock at 110, the item from 100 goes.
void SearchHistory::trimToMaxCount() {
    if (int64_t(items.size()) <= maxCount) return;
    // Never the item of the current second: two searches added in one
    // second to a full history keep each other.
    const int64_t now = int64_t(std::time(nullptr));
    std::shared_ptr<SearchItem> oldest;
    for (const auto& item : items) {
        if (item->created < now && (!oldest || item->created < oldest->created)) oldest = item;
    }
    // When all items carry the current second, none is chosen and the list stays above maxCount
    // until a later insert.
    if (oldest) removeItem(oldest->ID);
}

// Collects the ids before removing, since removeItem changes the vector, and leaves the
// notification to insertItem.
void SearchHistory::removeEmptySearches(int64_t keepID) {
    std::vector<int64_t> empty;
    for (const auto& item : items) {
        if (item->ID != keepID && item->isEmpty()) empty.push_back(item->ID);
    }
    for (auto e = empty.rbegin(); e != empty.rend(); ++e) removeItem(*e);
}

void SavedSearches::sortItems() {
    // Compares the names byte by byte, so ASCII capitals sort before small letters; equal names
    // keep their order.
    std::stable_sort(items.begin(), items.end(),
                     [](const auto& a, const auto& b) { return a->name < b->name; });
}

}  // namespace ZT_Presets
