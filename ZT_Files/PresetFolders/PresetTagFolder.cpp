/*
 * Counts and lists presets by handing SQL conditions to the shared count and list helpers, and
 * turns drops on a folder into tag edits. A drop takes two steps that share the session:
 * getDropActions decides what the drop would do, and for the tag folder leaves the operation in
 * session.mInfo, where performDrop reads it to choose between adding and changing. Both steps
 * fetch the dragged paths themselves and look up their ids in the list's database. After a tag
 * folder's edits the lists are told once, and then the collected report is shown.
 */
#include "ZT_Files/PresetFolders/PresetTagFolder.h"

#include <fmt/format.h>
#include <limits>
#include <optional>
#include <utility>

#include "Platform/ZT_EditorKeys.h"
#include "ZT_Files/Database/ZT_Sqlite.h"
#include "ZT_Files/PresetFolders/PresetFolderDrops.h"
#include "ZT_Files/PresetList/ZT_ModulePresetList.h"
#include "ZT_Files/PresetList/ZT_PresetEditor.h"
#include "ZT_Files/PresetList/ZT_PresetTransfer.h"
#include "ZT_Files/Presets/ZT_PresetFileNames.h"
#include "ZT_Files/Presets/ZT_TagDescription.h"
#include "ZentrixFrame/ZT_Log.h"

using ZT_Presets::Database;
using ZT_Presets::DatabaseUpdatesDelegate;

namespace {

// Both are single bits tested against the clipboard's mask of offered operations; the tag folder
// stores one of them, or 0, as its choice.
constexpr int32_t kChange = ZT_Clipboard::kOperationOwn1;  // 16
constexpr int32_t kAdd = ZT_Clipboard::kOperationOwn2;     // 32

// Called after a whole loop of edits rather than for each preset, so a large drop sends one
// notice.
void tellTagsChanged(ModulePresetList& list) {
    list.toAllLists(
        [](DatabaseUpdatesDelegate* d, Database* db) { d->handlePresetTagChanged(db); });
}

// The dragged paths of the list's preset type, or null when no such item
// (or one that is only promised) is dragged.
const std::vector<std::string>* draggedPresetPaths(ZT_DragDrop::SessionCore& session,
                                                   ModulePresetList& list) {
    ZT_Clipboard::Item* item = PresetFolderDrops::firstFileItem(session, list.presetType());
    if (!item || item->promised) return nullptr;
    // Points into the clipboard item and owns nothing, so it must not outlive the item's path
    // list.
    return &item->getPaths();
}

// Predicate for countDroppablePaths. The tag folder's performDrop applies the same file test, so a
// path of another kind is neither counted here nor edited there.
bool isTagFolderTextPreset(const std::string& path) {
    return isTextPresetFile(path);
}

// A condition for presets whose name occurs more than once below the root:
// used by the duplicate-name folder's count and list alike.
std::string duplicateNameCondition(const std::string& root) {
    // The root clause sits inside the subquery so that only names below the root are counted: a
    // name found once below it and once elsewhere gives 1 and is no duplicate. The text is a bare
    // condition and needs an outer query that calls the presets table p.
    return "p.name IN (SELECT q.name FROM main.presets q WHERE " +
           ZT_Presets::sqlFolderClause(root, "q.path") + " GROUP BY q.name HAVING COUNT(*) > 1)";
}

}  // namespace

// ---------------------------------------------------------------- tag folder

PresetTagFolder::PresetTagFolder(const ZT_Tags::Tag& tag, bool useAlternativeName)
    : PresetFolderWithCountInName(useAlternativeName && !tag.altNames.empty() ? tag.altNames.front()
                                                                              : tag.name),
      tagID(tag.tagID) {}

ZT_Graphic* PresetTagFolder::getIconName(ZT_PresetEditor* provider, bool showIcons) {
    return showIcons && provider ? provider->getGraphic("BrowserIcon-TagsFolder") : nullptr;
}

// Children without content are left out of the answer but stay in the children member, which keeps
// ownership of what the returned pointers lead to.
std::vector<PresetFolder*> PresetTagFolder::getChildren() {
    std::vector<PresetFolder*> out;
    for (const auto& c : children) {
        if (c->hasContent()) out.push_back(c.get());
    }
    return out;
}

// 0 also stands for a list that cannot be queried at the moment. The tag, junk setting and root
// must match those in getPresets, or the number in the name would differ from the rows shown.
int32_t PresetTagFolder::getPresetCount() {
    ModulePresetList* list = queryableListOf(*this);
    if (!list) return 0;
    return countPresets(
        ZT_Presets::sqlCountPresetsWithTag(tagID, list->showJunk(), displayRootOf(*list)));
}

std::vector<PresetListItem> PresetTagFolder::getPresets() {
    ModulePresetList* list = queryableListOf(*this);
    if (!list) return {};
    return listPresets(
        ZT_Presets::sqlPresetsWithTag(tagID, list->showJunk(), displayRootOf(*list)));
}

std::string PresetTagFolder::getRemoveFromPresetsText(const std::vector<PresetListItem*>&) {
    return "Remove Tag '" + name + "'";
}

void PresetTagFolder::removeFromPresets(const std::vector<PresetListItem*>& presets) {
    ModulePresetList* list = getPresetList();
    if (!list || !list->database) return;
    bool current = false;
    MetaEditReport report;
    for (PresetListItem* item : presets) {
        // Without a record there is no presetID to edit. Skipped items leave no entry in the
        // report.
        if (!item || !item->record || item->record->extension != ".vpt") continue;
        // Row and file together: a preset whose file cannot be written
        // keeps the tag in both.
        report.add(list->applyTagSteps(item->record->presetID, {{false, tagID}}, true),
                   item->getFullPath());
        if (list->currentPresetID && *list->currentPresetID == item->record->presetID)
            current = true;
    }
    // Sent once after the loop, and only if the current preset was among those handled, whether or
    // not its edit succeeded.
    if (current) list->sendTagsToAudioMan(tagID);
    tellTagsChanged(*list);
    report.show(list->viewManager);
}

ZT_DragDrop::Info PresetTagFolder::getDropActions(ZT_DragDrop::SessionCore& session) {
    ZT_DragDrop::Info info;
    ModulePresetList* list = getPresetList();
    if (!list || !PresetFolderDrops::databaseTakesEdits(*list)) return info;
    const std::vector<std::string>* paths = draggedPresetPaths(session, *list);
    if (!paths) return info;
    const int32_t droppable = countDroppablePaths(*list, *paths, isTagFolderTextPreset);
    if (droppable == 0) return info;
    int32_t tagged = 0;
    for (const std::string& path : *paths) {
        const std::optional<int64_t> id = list->database->findPresetID(path);
        if (id && list->database->hasTag(*id, tagID)) ++tagged;
    }
    // Nothing is left to do when the tagged presets match the droppable ones, so the operation is
    // 0 in both places and only the message explains why.
    if (tagged == droppable) {
        info.mMessage =
            droppable == 1 ? "Preset has already Tag %1" : "Presets have already Tag %1";
        info.mMessageArg = getActionName();
        info.mOperation = 0;
        session.mInfo.mOperation = 0;
        return info;
    }
    // With 5 droppable presets of which 2 have the tag, 3 are affected.
    info.mAffectedItems = droppable - tagged;
    const int32_t offered = session.mClipboard.operations;
    const bool option = (session.mModifierKeys & ZT_Modifier::Option) != 0;
    int32_t operation = 0;
    // A drag in which some presets have the tag can only add. With both operations offered (16 +
    // 32 = 48) and Option held, the result is still 32.
    if (tagged > 0) {
        operation = (offered & kAdd) ? kAdd : 0;
    } else if (option) {
        // Option prefers the change and falls back to adding when the source does not offer 16.
        operation = (offered & kChange) ? kChange : (offered & kAdd) ? kAdd : 0;
    } else {
        // Without Option the preference is reversed, so a source that offers only 16 still gets a
        // change.
        operation = (offered & kAdd) ? kAdd : (offered & kChange) ? kChange : 0;
    }
    info.mOperation = operation;
    // performDrop receives only the session, so the choice has to be stored there as well as in
    // the returned info.
    session.mInfo.mOperation = operation;
    if (operation == kAdd) info.mMessage = "Add Tag %1";
    if (operation == kChange) info.mMessage = "Change Tag To %1";
    if (operation != 0) info.mMessageArg = getActionName();
    return info;
}

bool PresetTagFolder::performDrop(ZT_DragDrop::SessionCore& session) {
    ModulePresetList* list = getPresetList();
    if (!list || !list->database) return false;
    const std::vector<std::string>* dragged = draggedPresetPaths(session, *list);
    if (!dragged) return false;
    // Copied so that the loop below does not depend on the clipboard item while the edits run.
    const std::vector<std::string> paths = *dragged;
    Database& database = *list->database;
    // "Change Tag To": the preset's other tags of this tag's group (of
    // every sibling sub-group, for a sub-group's tag) go in the same edit
    // as the tag comes, so that a file that cannot take the change keeps
    // them in its row too.
    std::optional<std::pair<int64_t, int64_t>> replaced;
    if (session.mInfo.mOperation == kChange) {
        const ZT_Tags::Description& description = database.tagDescription();
        const ZT_Tags::TagGroup* group = nullptr;
        // Sub-groups are searched before top-level groups, and the first match is kept. If a
        // sub-group spans 20 to 29 inside a parent spanning 10 to 99, tag 25 resolves to the
        // sub-group. Both ends of a range count as inside.
        for (const bool sub : {true, false}) {
            for (const auto& g : description.groups) {
                if (!group && g->parentID.has_value() == sub && g->minTagID <= tagID &&
                    tagID <= g->maxTagID)
                    group = g.get();
            }
        }
        // A tag that lies in no group leaves the range unset, and the change then acts as a plain
        // add.
        if (group) {
            replaced = {group->minTagID, group->maxTagID};
            // The range widens from the first sibling's lowest id to the last sibling's highest:
            // siblings 20 to 29, 30 to 39 and 40 to 49 give 20 to 49. This relies on
            // getChildGroups returning them in id order. If the parent is not found, the
            // sub-group's own range stays.
            if (group->parentID) {
                for (const auto& g : description.groups) {
                    if (g->tagGroupID != *group->parentID) continue;
                    const auto siblings =
                        ZT_Tags::Description::getChildGroups(description.groups, *g);
                    if (!siblings.empty())
                        replaced = {siblings.front()->minTagID, siblings.back()->maxTagID};
                }
            }
        }
    }
    int32_t counted = 0;
    bool current = false;
    MetaEditReport report;
    for (const std::string& path : paths) {
        if (!isTextPresetFile(path)) continue;
        const std::optional<int64_t> id = database.findPresetID(path);
        if (!id) continue;
        // Counted before the edit, so the returned true means that a known text preset was
        // dropped, not that its file could be written.
        ++counted;
        if (replaced) {
            report.add(list->editPresetRows(*id, true,
                                            [&] {
                                                // Removal must come first: the new tag's id lies in
                                                // the range being cleared, so the opposite order
                                                // would take it off again.
                                                database.removeTags(*id, replaced->first,
                                                                    replaced->second);
                                                return database.addTag(*id, tagID);
                                            }),
                       path);
        } else {
            report.add(list->tagPreset(*id, tagID, true), path);
        }
        if (list->currentPresetID && *list->currentPresetID == *id) current = true;
    }
    if (current) list->sendTagsToAudioMan(tagID);
    tellTagsChanged(*list);
    report.show(list->viewManager);
    return counted > 0;
}

// ---------------------------------------------------------------- untagged folder

namespace {

// A preset with tag 19999 still counts as untagged, one with tag 20000 does not. Presets without
// any tagMap row match too. The subquery must not yield a NULL presetID, since NOT IN would then
// be true for no row.
constexpr const char* kUntagged =
    "p.presetID NOT IN (SELECT DISTINCT m.presetID FROM tagMap m WHERE m.tagID > 19999 )";

}  // namespace

ZT_Graphic* PresetUntaggedFolder::getIconName(ZT_PresetEditor* provider, bool showIcons) {
    return showIcons && provider ? provider->getGraphic("BrowserIcon-UntaggedFolder") : nullptr;
}

int32_t PresetUntaggedFolder::getPresetCount() {
    ModulePresetList* list = queryableListOf(*this);
    if (!list) return 0;
    return countPresets(
        ZT_Presets::sqlCountPresets(kUntagged, list->showJunk(), displayRootOf(*list)));
}

std::vector<PresetListItem> PresetUntaggedFolder::getPresets() {
    ModulePresetList* list = queryableListOf(*this);
    if (!list) return {};
    return listPresets(ZT_Presets::sqlPresets(kUntagged, list->showJunk(), displayRootOf(*list)));
}

ZT_DragDrop::Info PresetUntaggedFolder::getDropActions(ZT_DragDrop::SessionCore& session) {
    ZT_DragDrop::Info info;
    ModulePresetList* list = getPresetList();
    if (!list || !PresetFolderDrops::databaseTakesEdits(*list)) return info;
    const std::vector<std::string>* paths = draggedPresetPaths(session, *list);
    if (!paths) return info;
    if (countDroppablePaths(*list, *paths, isTagFolderTextPreset) == 0) return info;
    int32_t tagged = 0;
    for (const std::string& path : *paths) {
        const std::optional<int64_t> id = list->database->findPresetID(path);
        if (!id) continue;
        // A failed query is logged and its preset left uncounted, so one error does not end the
        // check of the others.
        try {
            ZT_Sqlite::Statement count(list->database->connection(),
                                       "SELECT COUNT(tagID) FROM main.tagMap WHERE presetID=? AND "
                                       "tagID >= 10000;");
            count.bindInt64(1, *id);
            // Adds one for each preset, not for each tag: a preset with three such tags raises the
            // number by 1. The bound of 10000 is lower than the one in kUntagged, so a preset
            // already shown in this folder can count here through a tag from 10000 to 19999.
            if (count.nextRow() && count.getInt64(0, 0) > 0) ++tagged;
        } catch (const std::exception& e) {
            ZT_STD::printv("sqlite error:%s\n", e.what());
        }
    }
    if (tagged == 0) return info;
    info.mAffectedItems = tagged;
    PresetFolderDrops::offerOperation16(session, info);
    info.mMessage = "Remove All Tags";
    return info;
}

bool PresetUntaggedFolder::performDrop(ZT_DragDrop::SessionCore& session) {
    ModulePresetList* list = getPresetList();
    if (!list || !list->database) return false;
    const std::vector<std::string>* paths = draggedPresetPaths(session, *list);
    if (!paths) return false;
    // Starts at the same 10000 as the query in getDropActions, so the tags that make the drop
    // available are the ones it removes; the upper end is left open.
    return list->removeTagsInRange(*paths, 10000, std::numeric_limits<int64_t>::max(),
                                   ModulePresetList::kTagEverywhere) > 0;
}

// ---------------------------------------------------------------- duplicate names

ZT_Graphic* PresetDoubleNameFolder::getIconName(ZT_PresetEditor* provider, bool showIcons) {
    return showIcons && provider ? provider->getGraphic("BrowserIcon-SearchFolder") : nullptr;
}

void PresetDoubleNameFolder::handlePresetMetaDataChanged(ZT_PresetMetaDataType type) {
    // Other metadata cannot make names alike, so the count is kept for them.
    if (type == kPresetMetaName) invalidateCount();
}

int32_t PresetDoubleNameFolder::getPresetCount() {
    ModulePresetList* list = queryableListOf(*this);
    if (!list) return 0;
    const std::string root = displayRootOf(*list);
    // Junk presets are included whatever the list's setting, because the condition counts names
    // without regard to junk; filtering them here could show a preset without its namesake. The
    // root is passed twice, once for the names counted and once for the presets returned.
    return countPresets(ZT_Presets::sqlCountPresets(duplicateNameCondition(root), true, root));
}

std::vector<PresetListItem> PresetDoubleNameFolder::getPresets() {
    ModulePresetList* list = queryableListOf(*this);
    if (!list) return {};
    const std::string root = displayRootOf(*list);
    return listPresets(ZT_Presets::sqlPresets(duplicateNameCondition(root), true, root));
}
