#include "ZT_Files/Presets/ZT_TagDescription.h"

#include <sqlite3.h>

#include <algorithm>
#include <exception>

#include "ZT_Files/Database/ZT_Sqlite.h"
#include "ZT_Files/Presets/NKS_DefaultMapping.h"
#include "ZentrixFrame/ZT_Log.h"
#include "ZentrixFrame/ZT_Strings.h"

namespace ZT_Tags {

namespace {

bool contains(const std::vector<std::string>& list, std::string_view text) {
    return std::find(list.begin(), list.end(), text) != list.end();
}

// Steps a statement through all its rows, calling fn for each.
template <class Fn>
void forEachRow(ZT_Sqlite::Statement& statement, Fn fn) {
    while (statement.step() == SQLITE_ROW) fn(statement);
}

// A statement for a query that may fail to prepare on an older file.
std::optional<ZT_Sqlite::Statement> tryPrepare(const ZT_Sqlite::Database& connection,
                                               const char* sql) {
    try {
        return ZT_Sqlite::Statement(connection, sql);
    } catch (const std::runtime_error&) {
        return std::nullopt;
    }
}

void fillMapping(Description& d, const ZT_Sqlite::Database& connection) {
    NKS_Mapping& m = *d.mapping;
    ZT_Sqlite::Statement types(connection, "SELECT type,subtype FROM tagsDB.NKSPreDefinedTypes;");
    forEachRow(types, [&](ZT_Sqlite::Statement& s) {
        m.addPreDefinedTypePair(s.getString(0), s.getString(1));
    });
    ZT_Sqlite::Statement modes(connection, "SELECT mode FROM tagsDB.NKSPreDefinedModes;");
    forEachRow(modes, [&](ZT_Sqlite::Statement& s) { m.addPreDefinedModeName(s.getString(0)); });
    ZT_Sqlite::Statement rows(
        connection, "SELECT maptype,category,subcategory,type,subtype FROM tagsDB.NKSTypes;");
    forEachRow(rows, [&](ZT_Sqlite::Statement& s) {
        m.addTypeMapping(int(s.getInt64(0, 0)), s.getString(1), s.getString(2), s.getString(3),
                         s.getString(4), d);
    });
    const TagGroup* features = d.findGroup("Features");
    ZT_Sqlite::Statement featureRows(connection,
                                     "SELECT feature,mode FROM NKSFeatureApplicationModes;");
    forEachRow(featureRows, [&](ZT_Sqlite::Statement& s) {
        m.addFeatureMode(s.getString(0), s.getString(1), features);
    });
    const TagGroup* character = d.findGroup("Character");
    ZT_Sqlite::Statement characterRows(connection,
                                       "SELECT character,mode FROM tagsDB.NKSCharacterModes;");
    forEachRow(characterRows, [&](ZT_Sqlite::Statement& s) {
        m.addCharacterMode(s.getString(0), s.getString(1), character);
    });
    if (connection.tableExists("tagsDB.NKSCategoryModes", "table")) {
        ZT_Sqlite::Statement categoryRows(
            connection, "SELECT category,subcategory,mode FROM tagsDB.NKSCategoryModes;");
        forEachRow(categoryRows, [&](ZT_Sqlite::Statement& s) {
            m.addCategoryMode(s.getString(0), s.getString(1), s.getString(2), d);
        });
    }
}

}  // namespace

std::vector<std::string> splitNames(std::string_view text, char separator) {
    std::vector<std::string> pieces;
    if (text.empty()) return pieces;
    size_t start = 0;
    for (;;) {
        const size_t at = text.find(separator, start);
        const std::string piece =
            ZT_STD::trim(text.substr(start, at == std::string_view::npos ? at : at - start));
        if (at == std::string_view::npos) {
            if (!piece.empty() || start == 0) pieces.push_back(piece);
            return pieces;
        }
        pieces.push_back(piece);
        start = at + 1;
    }
}

Description::Description() = default;
Description::~Description() = default;

const TagGroup* Description::findGroup(std::string_view name) const {
    for (const auto& group : groups) {
        if (group->name == name) return group.get();
    }
    return nullptr;
}

namespace {

// The globals row: whether groups are displayed, the NKS kind and version.
// A file of an older layout misses columns: logged, and defaults taken.
void readTagGlobals(Description& d, const ZT_Sqlite::Database& connection) {
    if (auto globals =
            tryPrepare(connection, "SELECT displaysGroups, NKSKind FROM tagsDB.tagGlobals;")) {
        forEachRow(*globals, [&](ZT_Sqlite::Statement& s) {
            d.displaysGroups = !s.isNull(0) && s.getInt64(0, 0) != 0;
            d.nksKind = !s.isNull(1) && s.getInt64(1, 0) != 0 ? 1 : 0;
        });
    } else {
        ZT_STD::printv(
            "ERROR: .tagsdb file is out of date. The displaysGroups or NKSKind field is missing. "
            "Delete the .tagsdb file.");
        d.displaysGroups = true;
        d.nksKind = 0;
    }
    if (auto version = tryPrepare(connection, "SELECT NKSVersion FROM tagsDB.tagGlobals;")) {
        forEachRow(*version, [&](ZT_Sqlite::Statement& s) {
            d.nksVersion = !s.isNull(0) && s.getInt64(0, 0) != 0 ? 1 : 0;
        });
    } else {
        ZT_STD::printv(
            "ERROR: .tagsdb file is out of date. The NKSVersion field is missing. Delete the "
            ".tagsdb file.");
        d.nksVersion = 1;
    }
}

// "Features" reads "Application" in an effect.
std::string tagGroupDisplayName(const TagGroup& group, int32_t nksKind) {
    return group.name == "Features" && nksKind == 1 ? std::string("Application") : group.name;
}

// The NKS mapping, made anew when there are two groups or more.
void makeNKSMapping(Description& d, const ZT_Sqlite::Database& connection) {
    if (d.groups.size() < 2) {
        d.mapping.reset();
        return;
    }
    d.mapping = std::make_unique<NKS_DefaultMapping>();
    try {
        fillMapping(d, connection);
    } catch (const std::exception& e) {
        ZT_STD::printv("ERROR: creating NKS map: %s", e.what());
    }
}

}  // namespace

void Description::load(Description& d, const ZT_Sqlite::Database& connection) {
    readTagGlobals(d, connection);
    ZT_Sqlite::Statement groupRows(
        connection, "SELECT tagGroupID, name, mode, parentID, alt FROM tagsDB.tagGroups;");
    forEachRow(groupRows, [&](ZT_Sqlite::Statement& s) {
        auto group = std::make_unique<TagGroup>();
        group->tagGroupID = s.getInt64(0, 0);
        group->name = s.getString(1);
        group->displayName = tagGroupDisplayName(*group, d.nksKind);
        group->mode = int32_t(s.getInt64(2, 0));
        if (!s.isNull(3)) group->parentID = s.getInt64(3, 0);
        if (!s.isNull(4)) group->altNames = splitNames(s.getString(4), '/');
        d.groups.push_back(std::move(group));
    });
    ZT_Sqlite::Statement tagRows(connection,
                                 "SELECT tagID, name, tagGroupID, alt FROM tagsDB.tags;");
    forEachRow(tagRows, [&](ZT_Sqlite::Statement& s) {
        Tag tag;
        tag.tagID = s.getInt64(0, 0);
        tag.name = s.getString(1);
        const int64_t groupID = s.getInt64(2, -1);
        if (!s.isNull(3)) tag.altNames = splitNames(s.getString(3), '/');
        // A tag of no loaded group cannot come from a file built here; it is
        // left out.
        for (const auto& group : d.groups) {
            if (group->tagGroupID != groupID) continue;
            group->minTagID = std::min(group->minTagID, tag.tagID);
            group->maxTagID = std::max(group->maxTagID, tag.tagID);
            group->tags.push_back(std::move(tag));
            break;
        }
    });
    makeNKSMapping(d, connection);
}

void Description::reloadNKS(Description& d, const ZT_Sqlite::Database& connection) {
    const Description fresh;
    d.nksKind = fresh.nksKind;
    d.nksVersion = fresh.nksVersion;
    d.displaysGroups = fresh.displaysGroups;
    readTagGlobals(d, connection);
    for (const auto& group : d.groups) group->displayName = tagGroupDisplayName(*group, d.nksKind);
    makeNKSMapping(d, connection);
}

std::string Description::getTagName(const std::vector<std::unique_ptr<TagGroup>>& groups,
                                    int64_t tagID, NameMode mode) {
    const TagGroup* owner = nullptr;
    for (const bool subGroups : {true, false}) {
        for (const auto& g : groups) {
            if (g->parentID.has_value() == subGroups && g->minTagID <= tagID &&
                tagID <= g->maxTagID) {
                owner = g.get();
                break;
            }
        }
        if (owner) break;
    }
    if (!owner) return std::string();
    for (const Tag& tag : owner->tags) {
        if (tag.tagID != tagID) continue;
        if (mode == kAlternative) return tag.altNames.empty() ? tag.name : tag.altNames.front();
        if (mode == kQualified && owner->parentID && tag.name != owner->name) {
            return owner->name + ":" + tag.name;
        }
        return tag.name;
    }
    return std::string();
}

std::vector<const TagGroup*> Description::getChildGroups(
    const std::vector<std::unique_ptr<TagGroup>>& groups, const TagGroup& group) {
    std::vector<const TagGroup*> children;
    for (const auto& g : groups) {
        if (g->parentID && *g->parentID == group.tagGroupID) children.push_back(g.get());
    }
    return children;
}

const TagGroup* Description::findGroupOfTag(const std::vector<std::unique_ptr<TagGroup>>& groups,
                                            std::string_view name) {
    for (const auto& g : groups) {
        if (contains(g->altNames, name)) return g.get();
    }
    return nullptr;
}

std::string joinTagNames(const Description& description, const std::vector<int64_t>& tagIDs) {
    std::string text;
    for (size_t i = 0; i < tagIDs.size(); ++i) {
        if (i > 0) text += ", ";
        text += Description::getTagName(description.groups, tagIDs[i], Description::kQualified);
    }
    return text;
}

namespace {

const Tag* findTag(const TagGroup& group, std::string_view name) {
    for (const Tag& tag : group.tags) {
        if (tag.name == name) return &tag;
    }
    for (const Tag& tag : group.tags) {
        if (contains(tag.altNames, name)) return &tag;
    }
    return nullptr;
}

const TagGroup* findGroupByName(const Description& d, std::string_view name) {
    const TagGroup* group = d.findGroup(name);
    return group ? group : Description::findGroupOfTag(d.groups, name);
}

}  // namespace

std::vector<int64_t> parseTagNames(const Description& description, std::string_view text,
                                   const TagGroup& group) {
    std::vector<int64_t> ids;
    const bool hasSubGroups = !Description::getChildGroups(description.groups, group).empty();
    for (const std::string& piece : splitNames(text, ',')) {
        if (!hasSubGroups) {
            if (const Tag* tag = findTag(group, piece)) ids.push_back(tag->tagID);
            continue;
        }
        const size_t colon = piece.find(':');
        if (colon != std::string::npos) {
            const TagGroup* owner = findGroupByName(description, piece.substr(0, colon));
            if (!owner) continue;
            if (const Tag* tag = findTag(*owner, piece.substr(colon + 1)))
                ids.push_back(tag->tagID);
        } else if (const TagGroup* owner = findGroupByName(description, piece)) {
            if (!owner->tags.empty()) ids.push_back(owner->tags.front().tagID);
        }
    }
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return ids;
}

}  // namespace ZT_Tags
