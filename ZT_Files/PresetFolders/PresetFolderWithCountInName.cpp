/*
 * Caches a folder's name text and preset count and rebuilds them at different times. Invalidating
 * empties the text and raises a stale flag without a query; the next getDisplayName makes the text
 * again, while updateCount does the counting. The query helpers at the end serve derived folders.
 */
#include "ZT_Files/PresetFolders/PresetFolderWithCountInName.h"

#include <algorithm>
#include <fmt/format.h>

#include "ZT_Files/PresetList/ZT_ModulePresetList.h"
#include "ZentrixFrame/ZT_Log.h"

ModulePresetList* queryableListOf(PresetFolder& folder) {
    ModulePresetList* list = folder.getPresetList();
    return list && list->database && list->databaseQueryable() ? list : nullptr;
}

std::string displayRootOf(const ModulePresetList& list) {
    return list.displayRootPath.empty() ? "/" : list.displayRootPath;
}

std::string PresetFolderWithCountInName::getDisplayName() {
    if (displayText.empty()) makeDisplayText();
    return displayText;
}

bool PresetFolderWithCountInName::hasContent() {
    // An invalidated folder still answers from its last count, since invalidateCount leaves that
    // number alone.
    if (count != 0) return true;
    return std::any_of(children.begin(), children.end(),
                       [](const auto& c) { return c->hasContent(); });
}

void PresetFolderWithCountInName::updateCount() {
    // The flag must be down before makeDisplayText runs, or a fresh count of 12 would show as "
    // (*)" instead of " (12)".
    countStale = false;
    count = getPresetCount();
    makeDisplayText();
}

void PresetFolderWithCountInName::invalidateCount() {
    // Empty text is what tells getDisplayName to build it again.
    displayText.clear();
    countStale = true;
}

void PresetFolderWithCountInName::makeDisplayText() {
    displayText = getDescription();
    displayText += countStale ? " (*)" : " (" + std::to_string(count) + ")";
}

void PresetFolderWithCountInName::updatePath() {
    PresetFolder::updatePath();
    invalidateCount();
}

int32_t PresetFolderWithCountInName::countPresets(const std::string& sql,
                                                  const std::vector<std::string>& bindings) {
    ModulePresetList* list = queryableListOf(*this);
    if (!list) return 0;
    // Callers can't tell a failed count from an empty folder: both give 0, and only the log
    // differs.
    try {
        return list->database->countWithBindings(sql, bindings);
    } catch (const std::exception& e) {
        ZT_STD::printv(
            "%s",
            fmt::format("ERROR: could not count the presets of '{}' - {}", name, e.what()).c_str());
        return 0;
    }
}

std::vector<PresetListItem> PresetFolderWithCountInName::listPresets(
    const std::string& sql, const std::vector<std::string>& bindings) {
    ModulePresetList* list = queryableListOf(*this);
    if (!list) return {};
    try {
        // The comparison goes to the query, so makePresetListItems gets none and keeps the order
        // of the records.
        auto records =
            list->database->queryPresetsWithBindings(sql, bindings, compareNamesLocalized);
        return makePresetListItems(records, this);
    } catch (const std::exception& e) {
        ZT_STD::printv(
            "%s",
            fmt::format("ERROR: could not list the presets of '{}' - {}", name, e.what()).c_str());
        return {};
    }
}
