// Search text: one line that the user types into the preset browser (or that
// a saved or predefined search stores) turned into the fields of a search
// item and into SQL.
//
// - The '#' tag segments become tag ids and tag groups (parseSearchKeywords,
//   includeTagInSearch), and the tag lists become subqueries on the tag map
//   (sqlTagClause).
// - The free text is cut into tokens (tokenizeSearchText) and the tokens are
//   joined into one condition over the preset columns name, author, desc,
//   use and bank (joinSqlClauses), matching both Unicode normal forms of
//   every term.
// - A search is written back as display text (parseSearchTokens).
//
// Every text here is outside input: typed, stored in a database another
// process may have written, or shipped in a predefined-searches file. So:
// - SQL templates are constants, and the SQL built here is text, not
//   bindings: the terms of the free text are pasted into it as the content
//   of single-quoted literals, escaped for LIKE (escapeLikePattern: "%",
//   "_" and the backslash escaped with a backslash, the quote with a
//   backslash and doubled) or, in the search-text form, with the quote
//   doubled; NUL bytes are dropped. Tag and group names never reach SQL:
//   they become tag ids, pasted as numbers (sqlTagClause). The search path
//   of an item is bound by the query that runs it (ZT_SearchQuery.h), the
//   display root's folder clause escaped (ZT_PresetDatabase.h).
// - Operators are exactly the tokens "NOT", "AND", "OR", "(" and ")". The
//   parenthesis depth is checked at every token: a ")" that would close more
//   than was opened, or parentheses left open, give no tokens (and
//   joinSqlClauses no condition), so a condition never closes a parenthesis
//   of the query around it. Callers wrap the condition in parentheses of its
//   own.
// - A term or "(" directly after ")", and "(" directly after a term, are
//   joined by " AND ", as "NOT" after a term always was: two conditions
//   written next to each other both have to hold.
// - Every text gives a condition SQLite accepts, or none at all: an
//   operator with nothing to act on and an empty "( )" are left out, and a
//   run of NOTs counts by its parity.
// - A text nested deeper than kMaxSearchDepth or with more than
//   kMaxSearchTerms terms is refused (SQLite refuses expressions nested
//   that deep: "parser stack overflow" from about 90 parentheses,
//   "Expression tree is too large" from 1000 terms): its condition is "0",
//   which no preset meets, so such a search finds nothing rather than
//   everything, and searchTextLimit says why for the user.
//
// Tag and group names compare without regard to ASCII case, except the
// group names "Favourites" and "Features" in sqlTagClause, which compare
// exactly.
//
// Thread contract: any thread; the three tables are built on first use
// (thread-safe local statics) and read-only afterwards.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace ZT_Tags {
class Description;
}

namespace ZT_Presets {

struct SearchItem;

// A keyword handler: the segment split at "=" (1 to 3 parts), the item to
// change, the tag description.
using SearchKeywordHandler =
    std::function<bool(const std::vector<std::string>& parts, SearchItem& item,
                       const ZT_Tags::Description& description)>;

// Keyword in lower case -> handler; "tag" (parseSearchKeywords) is the one.
const std::map<std::string, SearchKeywordHandler>& searchKeywordHandlers();

// The "tag" handler: "#Soft" (the tag of that name in every group),
// "#Lead:Saw", "#Cat:Lead:Saw" (one tag of a group) and "#Lead:*",
// "#Lead:any", "#Lead:all", "#Lead" and "#Category:Lead" (any tag of the
// group Lead: a group's name alone is the whole group; "#Lead:Lead" is the
// tag of a category's own name). True when the segment named a tag or a
// group of the description; false leaves the item as it was.
bool parseSearchKeywords(const std::vector<std::string>& parts, SearchItem& item,
                         const ZT_Tags::Description& description);

// Adds one tag to tagsIncluded with the group rules: the partner of a pair
// (groups of mode 1) goes, a sub-group's own tag replaces the group's other
// tags and the other way round, the group leaves allInGroup.
void includeTagInSearch(SearchItem& item, int64_t tagID, const ZT_Tags::Description& description);

// Which preset columns a term searches: 1 name, author, desc, use and bank;
// 2 name; 3 author; 4 bank; 5 desc; 6 use.
enum SearchField : int32_t {
    kSearchAllFields = 1,
    kSearchName = 2,
    kSearchAuthor = 3,
    kSearchBank = 4,
    kSearchDescription = 5,
    kSearchUsage = 6,
};

// Field keyword in lower case ("name", "author", "*", ...) -> field code.
const std::map<std::string, int32_t>& searchFieldKeywords();
// "NOT", "AND", "OR", "(", ")", in this order.
const std::vector<std::string>& searchOperators();

// How a condition over all five fields is written:
// - kLike: five LIKE tests per normal form, on main.presets' columns;
// - kSearchText: instr over main.searchText.fields (the five fields in lower
//   case, joined by 0x1F) with its `missing` flag, which gives the same rows
//   (and the same NULL for a row with a NULL field) in one pass over one
//   column. Terms holding 0x1F or no valid UTF-8, field keywords and
//   wildcard terms are written as LIKE in both forms. Conditions of this
//   form need main.searchText joined to main.presets (ZT_SearchQuery.h).
enum class SearchTextForm { kLike, kSearchText };

// The bounds of a search text's condition (see above): far beyond what
// anyone types, well inside what SQLite parses with the query around it.
inline constexpr int32_t kMaxSearchDepth = 32;
inline constexpr int32_t kMaxSearchTerms = 256;

// What makes a search text too complex to search, checked on its tokens.
enum class SearchTextLimit { kNone, kTooDeep, kTooManyTerms };
SearchTextLimit searchTextLimit(const std::vector<std::string>& tokens);
// The reason in words ("parentheses nested deeper than 32"); empty for kNone.
std::string describeSearchTextLimit(SearchTextLimit limit);
// What the browser shows for a search over a limit, with an empty list.
inline constexpr const char* kSearchTooComplex = "search too complex";

// The tokens of a search text: words, double-quoted phrases (quotes kept),
// key tokens ending in ":" or "=" (each followed by its value token) and the
// operators. No tokens for parentheses that do not pair up (at any point),
// or a key followed by a parenthesis or another key.
std::vector<std::string> tokenizeSearchText(const std::string& text);

// One condition from the tokens: valid SQL whatever the tokens are; empty
// for no tokens and for tokens whose parentheses do not pair up; "0" (no
// preset) for tokens over the bounds above.
std::string joinSqlClauses(const std::vector<std::string>& tokens,
                           SearchTextForm form = SearchTextForm::kLike);
// The same; `likeTerms` tells whether a term was written as LIKE over the
// preset columns (in the search-text form the condition then needs them).
std::string joinSqlClauses(const std::vector<std::string>& tokens, SearchTextForm form,
                           bool& likeTerms);
// The same, and `indexQuery`: an FTS5 query over the presets' trigram
// index (main.searchIndex) that names every preset the condition holds
// for, and usually few more; empty when the condition cannot be narrowed
// so (a NOT, a term of fewer than three characters, an OR with such a
// side, ...). The condition still decides what is found.
std::string joinSqlClauses(const std::vector<std::string>& tokens, SearchTextForm form,
                           bool& likeTerms, std::string& indexQuery);

// A term that the field's text must contain (quotes removed; "*" and "?"
// literal); a term that must match the whole field ("*" any text, "?" one
// character).
std::string containsTermToSql(int32_t fieldCode, const std::string& term,
                              SearchTextForm form = SearchTextForm::kLike);
std::string wildcardTermToSql(int32_t fieldCode, const std::string& term);

// "%" -> "\%", "_" -> "\_", backslash -> two, a single quote -> "\''"; NUL
// bytes are dropped. The result goes between single quotes with ESCAPE '\'.
std::string escapeLikePattern(const std::string& text);

// The LIKE condition of an escaped pattern on the field's columns: the
// pattern itself when its composed (NFC) and decomposed (NFD) forms are the
// same text, else both forms, the composed one first. A form that changes
// one of the characters the escaping governs (quote, backslash, "%", "_")
// is not used.
std::string searchTextToSql(int32_t fieldCode, const std::string& pattern);

// The tag conditions of a search, each preceded by " AND" when `needAnd`
// (which each sets): the favourite marks as any-of; the tags between the
// marks and the "Features" group, and every tag of each allInGroup group,
// as any-of; the others as all-of (one condition per distinct tag id).
// `rootTag`, the tag of the folder the browser is rooted at, joins the
// all-of tags once. Empty without tags, groups and root tag.
std::string sqlTagClause(const SearchItem& item, const ZT_Tags::Description& description,
                         std::optional<int64_t> rootTag, bool& needAnd);

// The display text of a search: its text without "*" outside quotes
// (except after "=" in the same word), " @" and its path, and with
// `withTags` 1 " #Group:*" per allInGroup group and " #" and the qualified
// name per included tag (searchTagReference: read back as the same tags).
std::string parseSearchTokens(const SearchItem& item, const ZT_Tags::Description& description,
                              int32_t withTags);
// The same, by the name the folder tree knows it under.
inline std::string describeSearch(const SearchItem& item, const ZT_Tags::Description& description,
                                  bool withTags) {
    return parseSearchTokens(item, description, withTags ? 1 : 0);
}

// A tag or group as a search text names it: "#" and the name, the name in
// double quotes when it holds a blank ("#Mono", "#\"Bass:Acid Bass\"").
std::string searchTagReference(const std::string& name);

}  // namespace ZT_Presets
