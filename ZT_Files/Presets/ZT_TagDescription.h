// The tag description: the in-memory picture of one attached tags database
// (ZT_TagsDatabase.h): its tag groups with their tags and alternative names,
// three global settings and the NKS mapping built from the NKS tables. The
// preset database set-up loads it once; afterwards it is only read, to turn
// tag ids into display names and texts back into ids.
//
// Thread contract: filled on the thread that sets the database up, before
// anything else can reach it; read-only afterwards, from any thread but the
// audio thread. No lock of its own.
#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class NKS_Mapping;

namespace ZT_Sqlite {
class Database;
}

namespace ZT_Tags {

struct Tag {
    int64_t tagID = 0;
    std::string name;
    std::vector<std::string> altNames;  // "alt" split at "/", trimmed; empty for NULL
};

struct TagGroup {
    int64_t tagGroupID = 0;
    std::string name;
    std::string displayName;  // "Application" for "Features" of an effect
    int32_t mode = 0;
    std::optional<int64_t> parentID;  // none for a top-level group
    // The group's id range; a group without tags keeps the start values, so
    // that no id falls into it.
    int64_t minTagID = std::numeric_limits<int64_t>::max();
    int64_t maxTagID = std::numeric_limits<int64_t>::min();
    std::vector<std::string> altNames;
    std::vector<Tag> tags;  // ascending tagID
};

class Description {
public:
    // How a tag id becomes text: the tag's name; the name qualified by its
    // sub-group ("Pads:Warm"); the tag's first alternative name.
    enum NameMode : int32_t { kName = 0, kQualified = 1, kAlternative = 2 };

    // Empty: no groups, no mapping, an effect (kind 1), version 0, group
    // names displayed; load fills it.
    Description();
    virtual ~Description();
    Description(const Description&) = delete;
    Description& operator=(const Description&) = delete;

    // Fills the description from a connection that has the tags database
    // attached as "tagsDB". The group and tag queries throw the SQLite
    // layer's exceptions; missing columns of an older file and failures
    // while building the NKS mapping are logged and survived.
    static void load(Description& description, const ZT_Sqlite::Database& connection);
    // What load reads of the globals and the NKS tables, again, for a
    // description whose groups and tags are loaded (the NKS mapping file
    // changes nothing else): the kind, version and group display (their
    // defaults where the row is missing), the groups' display names and the
    // NKS mapping, made anew. Failures of the mapping are logged as load logs
    // them.
    static void reloadNKS(Description& description, const ZT_Sqlite::Database& connection);

    // Text of a tag id (empty when no group's range holds it).
    static std::string getTagName(const std::vector<std::unique_ptr<TagGroup>>& groups,
                                  int64_t tagID, NameMode mode);
    // The groups whose parent is `group`, in order.
    static std::vector<const TagGroup*> getChildGroups(
        const std::vector<std::unique_ptr<TagGroup>>& groups, const TagGroup& group);
    // The first group that has `name` among its alternative names.
    static const TagGroup* findGroupOfTag(const std::vector<std::unique_ptr<TagGroup>>& groups,
                                          std::string_view name);

    // The first group (any level) of that name, or null.
    const TagGroup* findGroup(std::string_view name) const;

    std::vector<std::unique_ptr<TagGroup>> groups;  // ascending tagGroupID
    std::unique_ptr<NKS_Mapping> mapping;           // made when there are two groups or more
    int32_t nksKind = 1;                            // 0 instrument, 1 effect
    int32_t nksVersion = 0;                         // 0 NKS 1.0, 1 NKS 1.5
    bool displaysGroups = true;
};

// The names of the ids (qualified by sub-group) joined by ", ".
std::string joinTagNames(const Description& description, const std::vector<int64_t>& tagIDs);

// The ids a text of comma-separated names stands for within `group`: sorted,
// distinct; pieces that match nothing are dropped.
std::vector<int64_t> parseTagNames(const Description& description, std::string_view text,
                                   const TagGroup& group);

// Splits at `separator` and trims each piece; an empty piece between two
// separators stays, an empty one after the last does not.
std::vector<std::string> splitNames(std::string_view text, char separator);

}  // namespace ZT_Tags
