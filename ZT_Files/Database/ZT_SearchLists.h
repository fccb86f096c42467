// The search lists of a preset database: the search history (the user's most
// recent searches, newest first, at most maxCount) and the saved searches
// (kept under a name, and the predefined searches installed from the tag
// data). Each list holds the rows of its table in memory and performs every
// insert, update and delete on that table; after a change it tells the
// database's update delegates, which rebuild their search folders.
//
// Errors the lists catch are reported on standard error ("sqlite error:..."),
// as the lists always did; their operations report failure in their result.
//
// Thread contract: the main thread only; no locks. Callers check that the
// database is usable first. Writes in the background run on the database's
// writer thread with a copy of the item.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ZT_Tags {
class Description;
}

namespace ZT_Presets {

class Database;

struct SearchItem {
    int64_t ID = 0;
    int64_t created = 0;  // seconds since 1970
    std::string name;     // empty for history items
    std::string searchString;
    std::string searchPath;
    std::vector<int64_t> tagsIncluded;
    std::vector<int64_t> tagsExcluded;
    std::vector<int64_t> allInGroup;
    std::string userInput;

    // No search text, path or tag condition (name and userInput do not count).
    bool isEmpty() const;
    bool hasSameSearch(const SearchItem& other) const;
    // Fills the search fields from a search text: its free text, and each
    // of its tags handed to its keyword handler (splitSearchText below,
    // ZT_SearchText.h). The one reading of a search text: the browser's
    // field and the presets tool both read it here. `unread`, when given,
    // receives the tag segments that named no tag or group (the tool
    // refuses them; the browser searches without them).
    void setSearch(const std::string& text, const std::vector<int64_t>& tagIds,
                   const std::vector<int64_t>& groupIds, const ZT_Tags::Description& description,
                   std::vector<std::string>* unread = nullptr);
};

class SearchList {
public:
    explicit SearchList(Database* database) : database(database) {}
    virtual ~SearchList();
    SearchList(const SearchList&) = delete;
    SearchList& operator=(const SearchList&) = delete;

    // A new item (created now; the next id free in memory and in the table,
    // taken in the insert's own write transaction) stored with insertItem;
    // none when the insert did not complete. Prepare and bind failures
    // throw, and so does a transaction that cannot be stored (a full disk,
    // a read-only file): then the list in memory is as it was before, the
    // new item not in it.
    virtual std::shared_ptr<SearchItem> addSearch(const std::string& text,
                                                  const std::vector<int64_t>& tagIds,
                                                  const std::vector<int64_t>& groupIds,
                                                  const std::string* name = nullptr);
    virtual bool insertItem(const std::shared_ptr<SearchItem>& item);
    // When an edited item's row is written: at once on the main connection,
    // or in the background (the browser's search field as the user types:
    // the list and its delegates see the edit at once, the row follows on
    // the database's writer thread, Database::pendingWrites).
    enum class Storing { kNow, kInBackground };
    // kInBackground answers true: a failed write is logged when it ran.
    virtual bool updateItem(const std::shared_ptr<SearchItem>& item,
                            Storing storing = Storing::kNow);
    virtual bool updateSearch(const std::shared_ptr<SearchItem>& item, const std::string& text,
                              const std::vector<int64_t>& tagIds,
                              const std::vector<int64_t>& groupIds,
                              Storing storing = Storing::kNow);
    virtual std::string getDisplayName() const = 0;
    virtual std::vector<std::string> getActions() const = 0;
    // "Clear" empties the list; false for any other action and when the
    // table could not be emptied (the items then stay).
    virtual bool clear(const std::string& action);
    virtual bool removeDuplicatesOf(int64_t ID) = 0;
    virtual void sortItems() = 0;
    virtual std::string getTableName() const = 0;
    virtual std::string getOrderBy() const = 0;
    virtual void trimToMaxCount() = 0;
    virtual void removeEmptySearches(int64_t keepID) = 0;

    void removeItem(int64_t ID);
    // Moves `item` out of `from` (its row and its place) into this list
    // under an id free here, in one write transaction. False when that
    // cannot be stored (logged): both lists and tables as they were, the
    // item under its old id.
    bool takeItemFrom(SearchList& from, const std::shared_ptr<SearchItem>& item);
    void createTable();
    void load();
    // nextFreeId over the items and the rows of the table.
    int64_t freeId() const;

    const std::vector<std::shared_ptr<SearchItem>>& getItems() const { return items; }

protected:
    void notifyListChanged();
    // `write` (inserts and removals of this list and of `other`) as one
    // write transaction, stored when it answers true. When it answers
    // false, or the transaction cannot be stored, SQLite keeps the tables
    // as they were, and the lists in memory go back to them too (an item
    // put in taken out again, one trimmed away put back), so that no
    // folder shows a search the next start would not find; `undo` first
    // puts back what `write` changed in the items themselves. The error is
    // rethrown.
    bool storeTogether(SearchList* other, const std::function<bool()>& write,
                       const std::function<void()>& undo = {});

    std::vector<std::shared_ptr<SearchItem>> items;
    Database* const database;
};

class SearchHistory final : public SearchList {
public:
    SearchHistory(Database* database, int32_t maxCount)
        : SearchList(database), maxCount(maxCount) {}

    std::string getDisplayName() const override { return "Search History"; }
    std::vector<std::string> getActions() const override { return {"Clear"}; }
    bool removeDuplicatesOf(int64_t ID) override;
    void sortItems() override;
    std::string getTableName() const override { return "main.searchHistory"; }
    std::string getOrderBy() const override { return "created DESC"; }
    void trimToMaxCount() override;
    void removeEmptySearches(int64_t keepID) override;

private:
    const int32_t maxCount;
};

class SavedSearches final : public SearchList {
public:
    explicit SavedSearches(Database* database) : SearchList(database) {}

    std::string getDisplayName() const override { return "Saved Searches"; }
    std::vector<std::string> getActions() const override { return {}; }
    bool removeDuplicatesOf(int64_t) override { return false; }
    void sortItems() override;
    std::string getTableName() const override { return "main.savedSearches"; }
    std::string getOrderBy() const override { return "name COLLATE NOCASE"; }
    void trimToMaxCount() override {}
    void removeEmptySearches(int64_t) override {}
};

// The box's title when a search could not be saved (the folder tree's
// "Save Search", the inspector's "Create Search from Tags"); its text is
// kDatabaseNotWritten.
inline constexpr const char* kSavingSearchFailed = "Saving search failed";

// The smallest id (from 0) no item uses; the largest + 1 when all below it
// are taken. Never sizes anything from a stored id.
int64_t nextFreeId(const std::vector<std::shared_ptr<SearchItem>>& items);
int64_t nextFreeId(std::vector<int64_t> ids);

// "1,2,3" and back. parseIdList throws std::invalid_argument (or
// std::out_of_range) for a piece that is no number.
std::string appendIdList(const std::vector<int64_t>& ids, const std::string& separator);
std::vector<int64_t> parseIdList(const std::string& text);
// The pieces between the matches of `regex`, each trimmed; none for an
// empty text; no empty piece after a last separator.
std::vector<std::string> splitTrimmed(const std::string& text, const std::string& regex);

// A search text as SearchItem::setSearch splits it into free text and tags.
// A tag may stand anywhere: a '#' outside double quotes that follows a
// blank, the start or a non-ASCII byte begins one, and it ends at the next
// blank outside double quotes; a tag name with blanks is written in double
// quotes (#"Acid Bass", #Bass:"Acid Bass"), which are left out of the
// segment. The free text is the rest in its order, one blank where a tag
// stood between two of its pieces. A '#' inside a word ("no#1"), inside a
// phrase or before a blank is text.
struct SearchTextParts {
    std::string freeText;
    std::vector<std::string> tagSegments;
};
SearchTextParts splitSearchText(const std::string& text);

}  // namespace ZT_Presets
