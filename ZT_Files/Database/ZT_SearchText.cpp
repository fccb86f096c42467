#include "ZT_Files/Database/ZT_SearchText.h"

#include <strings.h>

#include <algorithm>
#include <optional>

#include "ZT_Files/Database/ZT_SearchLists.h"
#include "ZT_Files/Presets/ZT_TagDescription.h"
#include "ZentrixFrame/ZT_Strings.h"

namespace ZT_Presets {

namespace {

bool sameName(const std::string& a, const std::string& b) {
    return strcasecmp(a.c_str(), b.c_str()) == 0;
}

const ZT_Tags::TagGroup* groupNamed(const ZT_Tags::Description& description,
                                    const std::string& name) {
    for (const auto& group : description.groups) {
        if (sameName(group->name, name)) return group.get();
    }
    return nullptr;
}

// The first tag of the group with that name, or failing that with that
// alternative name.
std::optional<int64_t> tagNamed(const ZT_Tags::TagGroup& group, const std::string& name) {
    for (const ZT_Tags::Tag& tag : group.tags) {
        if (sameName(tag.name, name)) return tag.tagID;
    }
    for (const ZT_Tags::Tag& tag : group.tags) {
        for (const std::string& alternative : tag.altNames) {
            if (sameName(alternative, name)) return tag.tagID;
        }
    }
    return std::nullopt;
}

void eraseFirst(std::vector<int64_t>& list, int64_t id) {
    const auto it = std::find(list.begin(), list.end(), id);
    if (it != list.end()) list.erase(it);
}

bool contains(const std::vector<int64_t>& list, int64_t id) {
    return std::find(list.begin(), list.end(), id) != list.end();
}

void eraseRange(std::vector<int64_t>& list, int64_t first, int64_t last) {
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&](int64_t id) { return id >= first && id <= last; }),
               list.end());
}

}  // namespace

const std::map<std::string, SearchKeywordHandler>& searchKeywordHandlers() {
    static const std::map<std::string, SearchKeywordHandler> handlers = {
        {"tag", parseSearchKeywords},
    };
    return handlers;
}

bool parseSearchKeywords(const std::vector<std::string>& parts, SearchItem& item,
                         const ZT_Tags::Description& description) {
    if (parts.empty() || parts.size() == 3) return false;
    const std::string& value = parts.back();
    const std::vector<std::string> sub = ZT_STD::splitRegex(value, "[:]");
    std::vector<int64_t> ids;
    if (sub.size() == 3) {
        if (sameName(sub[0], "Category") || sameName(sub[0], "Cat")) {
            if (const ZT_Tags::TagGroup* group = groupNamed(description, sub[1])) {
                if (const auto id = tagNamed(*group, sub[2])) ids.push_back(*id);
            }
        }
    } else if (sub.size() == 2) {
        if (const ZT_Tags::TagGroup* group = groupNamed(description, sub[0])) {
            if (const auto id = tagNamed(*group, sub[1])) ids.push_back(*id);
        }
    } else if (sub.size() == 1) {
        for (const auto& group : description.groups) {
            if (const auto id = tagNamed(*group, sub[0])) ids.push_back(*id);
        }
    }
    if (ids.size() == 1 || (ids.size() > 1 && ids.back() >= 12000)) {
        includeTagInSearch(item, ids.back(), description);
        return true;
    }
    // A whole group: "Lead:*", "Lead:any", "Lead:all".
    const std::vector<std::string> reference = splitTrimmed(value, "[:]");
    if (reference.size() == 2 &&
        (sameName(reference[1], "any") || sameName(reference[1], "all") ||
         (!reference[1].empty() && reference[1].front() == '*'))) {
        if (const ZT_Tags::TagGroup* group = groupNamed(description, reference[0])) {
            item.allInGroup.push_back(group->tagGroupID);
            eraseRange(item.tagsIncluded, group->minTagID, group->maxTagID);
            eraseRange(item.tagsExcluded, group->minTagID, group->maxTagID);
        }
    }
    return false;
}

void includeTagInSearch(SearchItem& item, int64_t tagID, const ZT_Tags::Description& description) {
    if (contains(item.tagsIncluded, tagID) || contains(item.tagsExcluded, tagID)) return;
    const ZT_Tags::TagGroup* group = nullptr;
    for (const bool wantSub : {true, false}) {
        for (const auto& g : description.groups) {
            if (g->parentID.has_value() == wantSub && tagID >= g->minTagID && tagID <= g->maxTagID) {
                group = g.get();
                break;
            }
        }
        if (group) break;
    }
    if (group) {
        if (group->mode == 1) {
            // Opposites come in pairs (2k, 2k + 1): the partner goes.
            const int64_t partner = tagID % 2 != 0 ? tagID - 1 : tagID + 1;
            if (contains(item.tagsIncluded, partner)) {
                eraseFirst(item.tagsIncluded, partner);
            } else {
                eraseFirst(item.tagsExcluded, partner);
            }
        } else if (group->parentID) {
            if (tagID == group->minTagID) {
                eraseRange(item.tagsIncluded, group->minTagID, group->maxTagID);
                eraseRange(item.tagsExcluded, group->minTagID, group->maxTagID);
            } else {
                eraseFirst(item.tagsIncluded, group->minTagID);
                eraseFirst(item.tagsExcluded, group->minTagID);
            }
        }
        eraseFirst(item.allInGroup, group->tagGroupID);
    }
    item.tagsIncluded.push_back(tagID);
}

}  // namespace ZT_Presets
