/*
 * Keeps the bank and author branches of a preset tree in step with the database. A parent folder
 * queries the distinct values and holds one child per value; each child turns its value into a
 * bound SQL condition that both counts and lists its presets. Drops run in two steps,
 * getDropActions for the offer and performDrop for the edit, but a drop on a parent only stores
 * paths until performFolderAction brings the new name. Edits change the presets first and notify
 * the lists after; the answer to that is rebuildChildren, which can destroy the folder that
 * started the edit.
 */
#include "ZT_Files/PresetFolders/PresetMetaDataFolder.h"

#include <fmt/format.h>
#include <map>

#include "ZT_Files/Database/ZT_Sqlite.h"
#include "ZT_Files/PresetFolders/PresetFolderDrops.h"
#include "ZT_Files/PresetList/ZT_ModulePresetList.h"
#include "ZT_Files/PresetList/ZT_PresetEditor.h"
#include "ZT_Files/PresetList/ZT_PresetHost.h"
#include "ZT_Files/PresetList/ZT_PresetTransfer.h"
#include "ZT_Files/Presets/ZT_PresetFileNames.h"
#include "ZT_Files/ZT_Alerts.h"
#include "ZentrixFrame/ZT_Log.h"

using ZT_Presets::Database;
using ZT_Presets::DatabaseUpdatesDelegate;

namespace {

const char* typeName(int32_t kind) {
    return kind == 7 ? "Bank" : kind == 1 ? "Author" : "";
}

const char* columnName(int32_t kind) {
    return kind == 7 ? "bank" : kind == 1 ? "author" : "";
}

const char* noValueName(int32_t kind) {
    return kind == 7 ? "[no Bank]" : "[no Author]";
}

ModulePresetList* readyList(PresetFolder& folder) {
    ModulePresetList* list = folder.getPresetList();
    return list && list->database && list->database->state() == ZT_Presets::kReady ? list : nullptr;
}

bool isTextPresetPath(const std::string& path) {
    return isTextPresetFile(path);
}

void tellMetaDataChanged(ModulePresetList& list, int32_t kind) {
    list.toAllLists([kind](DatabaseUpdatesDelegate* d, Database* db) {
        d->handlePresetMetaDataChanged(db, ZT_PresetMetaDataType(kind));
    });
}

}  // namespace

// Values become folder names, and rename joins them into paths with "/", so a slash in a value
// would read as a further level of the tree.
bool checkMetaDataName(const std::string& name) {
    if (name.find('/') == std::string::npos && name.find('\\') == std::string::npos) return true;
    showAlertOK("Name can't include / or \\ characters.", "");
    return false;
}

// ---------------------------------------------------------------- one value

PresetMetaDataFolder::PresetMetaDataFolder(const std::string& value, int32_t kind)
    : PresetFolderWithCountInName(value.empty() ? noValueName(kind) : value),
      condition(kind == 7 ? "p.bank=?" : "p.author=?"),
      bindings{value},
      actionText(value.empty() ? fmt::format("Remove {}", typeName(kind))
                               : fmt::format("Change {} To %1", typeName(kind))),
      kind(kind) {}

bool PresetMetaDataFolder::isNoValueFolder() const {
    return name == noValueName(kind);
}

ZT_Graphic* PresetMetaDataFolder::getIconName(ZT_PresetEditor* provider, bool showIcons) {
    if (isNoValueFolder()) {
        return showIcons && provider ? provider->getGraphic("BrowserIcon-UntaggedFolder") : nullptr;
    }
    return parent ? parent->getIconName(provider, showIcons) : nullptr;
}

// performFolderAction compares the incoming action with this exact text, so it serves as the
// command's identifier as well as its label.
std::string PresetMetaDataFolder::getRemoveText() {
    if (kind == 1) return "Remove Author from Presets";
    if (kind == 7) return "Remove Presets from Bank";
    return {};
}

// Uses the same condition, junk setting and display root as getPresets, so the number in the
// folder's name agrees with the rows shown. A list that can't be queried counts as 0.
int32_t PresetMetaDataFolder::getPresetCount() {
    ModulePresetList* list = queryableListOf(*this);
    if (!list) return 0;
    return countPresets(
        ZT_Presets::sqlCountPresets(condition, list->showJunk(), displayRootOf(*list)), bindings);
}

std::vector<PresetListItem> PresetMetaDataFolder::getPresets() {
    ModulePresetList* list = queryableListOf(*this);
    if (!list) return {};
    return listPresets(ZT_Presets::sqlPresets(condition, list->showJunk(), displayRootOf(*list)),
                       bindings);
}

ZT_DragDrop::Info PresetMetaDataFolder::getDropActions(ZT_DragDrop::SessionCore& session) {
    ZT_DragDrop::Info info;
    ModulePresetList* list = getPresetList();
    if (!list || !PresetFolderDrops::databaseTakesEdits(*list)) return info;
    if (ZT_Clipboard::Item* item = PresetFolderDrops::firstFileItem(session, list->presetType())) {
        // Refused because performDrop takes no paths from a promised preset item and would return
        // false.
        if (item->promised) return info;
        const int32_t droppable = countDroppablePaths(*list, item->getPaths(), isTextPresetPath);
        if (droppable == 0) return info;
        // The no-value folder replaces this number with its own count. If five text presets are
        // dropped on "[no Bank]" and two of them have a bank in the database, the offer speaks of
        // 2 items; if none has one, nothing is offered.
        int32_t affected = droppable;
        if (isNoValueFolder()) {
            // Only presets that have a value lose it.
            affected = 0;
            const std::string sql = std::string("select ") + columnName(kind) +
                                    " FROM main.presets WHERE presetID = ?;";
            for (const std::string& path : item->getPaths()) {
                const std::optional<int64_t> id = list->database->findPresetID(path);
                if (!id) continue;
                try {
                    ZT_Sqlite::Statement value(list->database->connection(), sql);
                    value.bindInt64(1, *id);
                    if (value.nextRow() && !value.getString(0).empty()) ++affected;
                } catch (const std::exception& e) {
                    ZT_STD::printv("ERROR: Database::Impl::getBank() query '%s' sqlite error:%s\n",
                                   sql.c_str(), e.what());
                }
            }
            if (affected == 0) return info;
        }
        info.mAffectedItems += affected;
        // The folder's own text is set only if this operation is the one chosen. actionText can
        // carry %1 for the value, as in "Change Bank To %1", and mMessageArg supplies the name for
        // it.
        if (PresetFolderDrops::offerOperation16(session, info) == ZT_Clipboard::kOperationOwn1) {
            info.mMessage = actionText;
            info.mMessageArg = getActionName();
        }
        return info;
    }
    ZT_Clipboard::Item* folderItem =
        PresetFolderDrops::firstFileItem(session, ZT_Clipboard::kDirectory);
    if (!folderItem) return info;
    if (folderItem->promised) {
        PresetFolder* dragged = PresetFolderDrops::draggedFolderOf(session, list);
        if (!dragged) return info;
        info.mAffectedItems = 1;
        PresetFolderDrops::offerOperation16(session, info);
        // A merge needs the same kind on both sides: bank "A" dropped on bank "B" reads "Merge
        // Bank 'A' with 'B'", while an author folder dropped there reads "Change Bank to 'B'".
        const auto* same = dynamic_cast<PresetMetaDataFolder*>(dragged);
        info.mMessage =
            same && same->kind == kind
                ? fmt::format("Merge {} '{}' with '{}'", typeName(kind), dragged->getName(), name)
                : fmt::format("Change {} to '{}'", typeName(kind), name);
        return info;
    }
    const int32_t droppable = countDroppablePaths(*list, folderItem->getPaths(), isTextPresetPath);
    if (droppable == 0) return info;
    info.mAffectedItems += droppable;
    PresetFolderDrops::offerOperation16(session, info);
    info.mMessage = fmt::format("Change {} to '{}'", typeName(kind), name);
    return info;
}

// Gathers paths from preset files, a directory or a folder dragged from the tree, then gives them
// all this folder's value in one call. With no paths it fails before any edit.
bool PresetMetaDataFolder::performDrop(ZT_DragDrop::SessionCore& session) {
    ModulePresetList* list = getPresetList();
    if (!list) return false;
    std::vector<std::string> paths;
    bool merge = false;
    if (ZT_Clipboard::Item* item = PresetFolderDrops::firstFileItem(session, list->presetType())) {
        if (!item->promised) paths = item->getPaths();
    } else if (ZT_Clipboard::Item* folderItem =
                   PresetFolderDrops::firstFileItem(session, ZT_Clipboard::kDirectory)) {
        if (folderItem->promised) {
            const auto* dragged = dynamic_cast<PresetMetaDataFolder*>(
                PresetFolderDrops::draggedFolderOf(session, list));
            merge = dragged && dragged->kind == kind;
            paths = PresetFolderDrops::collectDraggedFolderPresetPaths(session, list);
        } else {
            paths = folderItem->getPaths();
        }
    }
    if (paths.empty()) return false;
    // The no-value folder passes an empty text, not its visible name; otherwise "[no Bank]" would
    // be stored as a bank.
    const bool result = list->renameMetaData(kind, paths, isNoValueFolder() ? "" : name, true);
    // After a merge the dragged folder's value may have no presets left, and so no folder, which
    // is why the selection moves to the folder that took them.
    if (merge && result) list->setSelectedFolder(this, true);
    return result;
}

// The order matters: check the name and ask about a merge, edit preset by preset, move the stored
// paths, then notify.
void PresetMetaDataFolder::rename(ZT_PresetEditor*, const std::string& newName) {
    if (!checkMetaDataName(newName)) return;
    ModulePresetList* list = readyList(*this);
    if (!list || (kind != 1 && kind != 7)) return;
    Database& database = *list->database;
    const std::string oldName = getName();
    const std::string oldPath = getPath();
    MetaEditReport report;
    try {
        // The folder's own condition is reused with the new name bound, so p.bank=? now asks
        // whether that bank already has presets. It counts below the display root, while the edit
        // reaches the whole database.
        if (database.countWithBindings(
                ZT_Presets::sqlPresets(condition, list->showJunk(), displayRootOf(*list)),
                {newName}) > 0) {
            std::string clicked;
            runAlert(clicked,
                     fmt::format("There is already a {} named '{}'.", typeName(kind), newName),
                     "What to do?", {"Cancel", "Merge"}, 0);
            if (clicked != "Merge") return;
        }
        // Every preset of the old value, in the whole database, each one
        // edit of row and file: a text preset whose file cannot take the
        // value keeps the old one in both.
        auto records = database.queryPresetsWithBindings(
            ZT_Presets::sqlPresets(condition, true, std::nullopt), {oldName});
        for (const auto& record : records)
            report.add(list->editMetaField(record->presetID, kind, newName),
                       getPresetRecordPath(*record));
    } catch (const std::exception& e) {
        ZT_STD::printv("ERROR: Database::Impl::updateBankName() query '%s' sqlite error:%s\n",
                       condition.c_str(), e.what());
    }
    // The list's folder paths that named this folder follow it, unless no
    // preset took the new name (then the folder is still the old one).
    if (report.anyEdited() || !report.anyFailed()) {
        // With a parent at "/Bank" and the new name "Live" this gives "/Bank/Live". Only a stored
        // path equal to the old one is replaced, so a selection elsewhere stays.
        const std::string newPath = (parent ? parent->getPath() : std::string()) + "/" + newName;
        for (std::string* stored : {&list->selectedFolderPath, &list->displayRootPath}) {
            if (*stored == oldPath) *stored = newPath;
        }
    }
    list->sendBankToAudioMan();
    // Comes after the stored paths are changed, since the lists rebuild their folders in response.
    // That can destroy this folder, whose old value may no longer be found, so only locals are
    // used from here on.
    tellMetaDataChanged(*list, kind);
    report.show(list->viewManager);
}

void PresetMetaDataFolder::performFolderAction(const std::string& action,
                                               const std::vector<std::string>&) {
    if (!canDelete() || action != getRemoveText()) return;
    ModulePresetList* list = getPresetList();
    if (!list || !list->database) return;
    Database& database = *list->database;
    // All paths are fetched before the first edit, because each successful edit takes a preset out
    // of the set this folder's condition selects.
    const std::vector<std::string> paths = getPresetPaths();
    MetaEditReport report;
    for (const std::string& path : paths) {
        if (!isTextPresetFile(path)) continue;
        // Caught per preset, so an SQL error on one path doesn't keep the rest from being edited;
        // rename, by contrast, stops at the first exception.
        try {
            // Row and file together: a preset whose file keeps the value
            // keeps it in its row too.
            if (const std::optional<int64_t> id = database.findPresetID(path))
                report.add(list->editMetaField(*id, kind, ""), path);
        } catch (const std::exception& e) {
            ZT_STD::printv("sqlite error:%s\n", e.what());
        }
    }
    list->sendBankToAudioMan();
    tellMetaDataChanged(*list, kind);
    report.show(list->viewManager);
}

// ---------------------------------------------------------------- the parents

PresetMetaDataParentFolder::PresetMetaDataParentFolder(std::string name, int32_t kind)
    : PresetFolder(std::move(name)), kind(kind) {
    selectable = false;
}

ZT_Graphic* PresetMetaDataParentFolder::getIconName(ZT_PresetEditor* provider, bool showIcons) {
    if (!showIcons || !provider) return nullptr;
    return provider->getGraphic(kind == 7 ? "BrowserIcon-BankFolder" : "BrowserIcon-AuthorFolder");
}

void PresetMetaDataParentFolder::updatePath() {
    PresetFolder::updatePath();
    rebuildChildren();
}

void PresetMetaDataParentFolder::handleDisplayRootChanged() {
    countStale = true;
    rebuildChildren();
}

// Each parent rebuilds for its own type only. The author parent then copies the current preset's
// stored author into the host's parameter, so an author edit made in the tree shows there too.
void PresetMetaDataParentFolder::handlePresetMetaDataChanged(ZT_PresetMetaDataType type) {
    if (type != kind) return;
    rebuildChildren();
    if (kind != 1) return;
    ModulePresetList* list = queryableListOf(*this);
    if (!list || !list->currentPresetID) return;
    ZT_PresetHost* host = list->host();
    ZT_parameter* parameter = host ? host->findParameter("PCore", "MetaA") : nullptr;
    if (!parameter) return;
    try {
        const auto meta = list->database->getMetaData(*list->currentPresetID);
        // Raises ownChangeDepth for just the call that sets the text, and lowers it when the scope
        // ends, also if the call throws.
        ZT_ScopedIncrement own(list->ownChangeDepth);
        host->setComplexParameterText(parameter, meta->author.c_str());
    } catch (const std::exception& e) {
        ZT_STD::printv("sqlite error:%s\n", e.what());
    }
}

// Reads the current values and reconciles the children with them: a child whose name is still
// listed is moved over, a new value gets a new folder, and leftovers are destroyed with the map on
// return. Children A, C, [no Bank] and values A, B give A, B, [no Bank], with only B newly made.
void PresetMetaDataParentFolder::rebuildChildren() {
    ModulePresetList* list = queryableListOf(*this);
    if (!list) return;
    const std::string column = columnName(kind);
    std::vector<std::string> values;
    try {
        // The <> '' test leaves out empty values and NULL ones too, as a comparison with NULL is
        // never true. The column name is inserted as text because SQL can't bind an identifier.
        values = list->database->queryStrings(
            fmt::format("SELECT DISTINCT p.{0} FROM presets p WHERE p.{0} <> '' AND {1} ORDER BY "
                        "p.{0} COLLATE NOCASE;",
                        column, ZT_Presets::sqlFolderClause(displayRootOf(*list), "p.path")));
    } catch (const std::exception& e) {
        ZT_STD::printv(
            "%s",
            fmt::format("ERROR: could not list the {} values - {}", column, e.what()).c_str());
        // Returns before children is touched, so a failed query leaves the old folders in place.
        return;
    }
    // The empty value stands for the no-value folder. Added after the sorted values, it comes
    // last, and it is there even if every preset has a value.
    values.emplace_back();
    // Ownership moves into the map by name, so a surviving folder stays the same object and
    // pointers to it remain valid.
    std::map<std::string, std::unique_ptr<PresetFolder>> old;
    for (auto& child : children) {
        const std::string childName = child->getName();
        old.emplace(childName, std::move(child));
    }
    children.clear();
    for (const std::string& value : values) {
        const std::string childName = value.empty() ? noValueName(kind) : value;
        const auto kept = old.find(childName);
        if (kept != old.end() && kept->second) {
            children.push_back(std::move(kept->second));
            continue;
        }
        auto child = std::make_unique<PresetMetaDataFolder>(value, kind);
        child->setParent(this, true);
        appendChild(std::move(child));
    }
}

ZT_DragDrop::Info PresetMetaDataParentFolder::getDropActions(ZT_DragDrop::SessionCore& session) {
    ZT_DragDrop::Info info;
    ModulePresetList* list = getPresetList();
    if (!list || !PresetFolderDrops::databaseTakesEdits(*list)) return info;
    const ZT_Clipboard::Type presetType = list->presetType();
    const char* folderMessage =
        kind == 7 ? "Create New Bank with Folder Content" : "Assign New Author to Folder Content";
    const char* presetsMessage =
        kind == 7 ? "Create New Bank with Presets" : "Assign New Author to Presets";
    if (ZT_Clipboard::Item* item =
            PresetFolderDrops::firstFileItem(session, ZT_Clipboard::kDirectory)) {
        if (item->promised) {
            PresetFolder* dragged = PresetFolderDrops::draggedFolderOf(session, list);
            if (!dragged || dragged->getParent() == this) return info;
        } else if (countDroppablePaths(*list, item->getPaths(), isTextPresetPath) == 0) {
            return info;
        }
        info.mAffectedItems = 1;
        PresetFolderDrops::offerOperation16(session, info);
        info.mMessage = folderMessage;
        return info;
    }
    ZT_Clipboard::Item* item = PresetFolderDrops::firstFileItem(session, presetType);
    if (!item || item->promised) return info;
    const int32_t droppable = countDroppablePaths(*list, item->getPaths(), isTextPresetPath);
    if (droppable == 0) return info;
    info.mAffectedItems = droppable;
    PresetFolderDrops::offerOperation16(session, info);
    info.mMessage = presetsMessage;
    return info;
}

bool PresetMetaDataParentFolder::performDrop(ZT_DragDrop::SessionCore& session) {
    // Emptied first, so a drop that fails leaves no paths from an earlier one behind.
    droppedPaths.clear();
    ModulePresetList* list = getPresetList();
    if (!list) return false;
    ZT_Clipboard::Item* item = PresetFolderDrops::firstFileItem(session, ZT_Clipboard::kDirectory);
    if (!item) item = PresetFolderDrops::firstFileItem(session, list->presetType());
    if (!item) return false;
    if (item->promised) {
        droppedPaths = PresetFolderDrops::collectDraggedFolderPresetPaths(session, list);
        return !droppedPaths.empty();
    }
    droppedPaths = item->getPaths();
    return true;
}

PresetFolder::CreateChildItem PresetMetaDataParentFolder::getCreateChildItem() {
    return {kind == 7 ? "New Bank..." : "New Author...", true};
}

void PresetMetaDataParentFolder::performFolderAction(const std::string& action,
                                                     const std::vector<std::string>& arguments) {
    // The name check comes last because it can raise an alert, which should appear only for the
    // create action with its one argument.
    if (action != getCreateChildItem().text || arguments.size() != 1 ||
        !checkMetaDataName(arguments.front()))
        return;
    if (ModulePresetList* list = getPresetList())
        list->renameMetaData(kind, getDroppedPaths(), arguments.front(), false);
}
