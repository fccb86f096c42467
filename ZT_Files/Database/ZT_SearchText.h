// Search text: turning the '#' tag segments of a user's search into the tag
// ids and tag groups of a search item. The free-text part's tokens and the
// SQL a search folder runs are built on top of this.
//
// Tag and group names compare without regard to ASCII case.
//
// Thread contract: the main thread; the handler table is built on first use
// (a thread-safe local static) and read-only afterwards.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace ZT_Tags {
class Description;
}

namespace ZT_Presets {

struct SearchItem;

// A keyword handler: the segment split at "=" (1 to 3 parts), the item to
// change, the tag description.
using SearchKeywordHandler = std::function<bool(const std::vector<std::string>& parts,
                                                SearchItem& item,
                                                const ZT_Tags::Description& description)>;

// Keyword in lower case -> handler; "tag" (parseSearchKeywords) is the one.
const std::map<std::string, SearchKeywordHandler>& searchKeywordHandlers();

// The "tag" handler: "#Bass" (the tag of that name in every group),
// "#Lead:Saw", "#Cat:Lead:Saw" (one tag of a group) and "#Lead:*",
// "#Lead:any", "#Lead:all" (any tag of the group Lead). True when a tag was
// included.
bool parseSearchKeywords(const std::vector<std::string>& parts, SearchItem& item,
                         const ZT_Tags::Description& description);

// Adds one tag to tagsIncluded with the group rules: the partner of a pair
// (groups of mode 1) goes, a sub-group's own tag replaces the group's other
// tags and the other way round, the group leaves allInGroup.
void includeTagInSearch(SearchItem& item, int64_t tagID, const ZT_Tags::Description& description);

}  // namespace ZT_Presets
