#include "ZT_Files/PresetFolders/PresetListItem.h"

#include <algorithm>

PresetListItem::PresetListItem(std::unique_ptr<ZT_Presets::PresetRecord> record,
                               PresetFolder* folder)
    : record(std::move(record)), folder(folder) {}

void PresetListItem::makeDisplayName() {
    static const struct {
        const char* extension;
        const char* suffix;
    } kSuffixes[] = {{".vpt", nullptr},         {".tun", nullptr},     {".aupreset", " (AU)"},
                     {".vstpreset", " (VST3)"}, {".fxp", " (VST)"},    {".nksf", " (NKS)"},
                     {".nksfx", " (NKSFX)"},    {".tfx", " (TFX)"}};
    displayName.clear();
    if (!record) return;
    for (const auto& s : kSuffixes) {
        if (record->extension == s.extension) {
            if (s.suffix) displayName = record->name + s.suffix;
            return;
        }
    }
    displayName = record->name + record->extension;
}

const std::string& PresetListItem::label() const {
    static const std::string kNone;
    if (!displayName.empty()) return displayName;
    return record ? record->name : kNone;
}

std::string PresetListItem::getFullPath(const PresetListItem& row) {
    if (!row.record) return {};
    const std::string& folder = row.record->fileSystemFolder;
    std::string path = folder;
    if (!folder.empty() && folder.back() != '/') path += '/';
    path += row.record->name;
    path += row.record->extension;
    return path;
}

std::vector<PresetListItem> makePresetListItems(
    std::vector<std::unique_ptr<ZT_Presets::PresetRecord>>& records, PresetFolder* folder,
    const PresetNameComparison& compare) {
    std::vector<PresetListItem> rows;
    rows.reserve(records.size());
    for (std::unique_ptr<ZT_Presets::PresetRecord>& record : records) {
        rows.emplace_back(std::move(record), folder);
        rows.back().makeDisplayName();
    }
    if (compare) {
        std::sort(rows.begin(), rows.end(), [&](const PresetListItem& a, const PresetListItem& b) {
            return compare(a.label(), b.label()) < 0;
        });
    }
    return rows;
}
