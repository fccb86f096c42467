/*
 * Turns preset records into list rows and gives each row its label and path. Records are moved out
 * of the caller's vector, and each row gets its label before any sorting, because the comparison
 * reads labels. The name-order variant sorts the records first, then builds the rows without a
 * comparison.
 */
#include "ZT_Files/PresetFolders/PresetListItem.h"

#include <algorithm>
#include <string_view>

#include "ZentrixFrame/Files/ZT_FinderOrder.h"

PresetListItem::PresetListItem(std::unique_ptr<ZT_Presets::PresetRecord> record,
                               PresetFolder* folder)
    : record(std::move(record)), folder(folder) {}

void PresetListItem::makeDisplayName() {
    // A null suffix marks a known extension whose label is the plain name. For "Pad", ".fxp" gives
    // "Pad (VST)", ".vpt" leaves displayName empty, and an unlisted ".abc" gives "Pad.abc". The
    // match is case-sensitive.
    static const struct {
        const char* extension;
        const char* suffix;
    } kSuffixes[] = {{".vpt", nullptr},         {".tun", nullptr},  {".aupreset", " (AU)"},
                     {".vstpreset", " (VST3)"}, {".fxp", " (VST)"}, {".nksf", " (NKS)"},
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
    // Static because a reference is returned, which must outlive the call even for a row without a
    // record.
    static const std::string kNone;
    if (!displayName.empty()) return displayName;
    return record ? record->name : kNone;
}

std::string PresetListItem::getFullPath(const PresetListItem& row) {
    if (!row.record) return {};
    const std::string& folder = row.record->fileSystemFolder;
    std::string path = folder;
    // Both "/A" and "/A/" with "Pad" and ".vpt" give "/A/Pad.vpt"; an empty folder gives just
    // "Pad.vpt".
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

std::vector<PresetListItem> makePresetListItemsInNameOrder(
    std::vector<std::unique_ptr<ZT_Presets::PresetRecord>>& records, PresetFolder* folder) {
    // Each name's sort key made once: refreshing a folder of 10,000 presets
    // took 513 ms with a comparison that makes both keys each time, 25 ms so
    // (bench_PresetList).
    std::vector<std::string_view> names;
    names.reserve(records.size());
    // The views point into the records' own names, so no entry may be null here. Moving the unique
    // pointers later leaves those strings in place.
    for (const auto& r : records) names.push_back(r->name);
    std::vector<std::unique_ptr<ZT_Presets::PresetRecord>> sorted;
    sorted.reserve(records.size());
    // With the order 1, 0 the second record is moved first, then the first.
    for (const size_t i : finderOrderOf(names)) sorted.push_back(std::move(records[i]));
    return makePresetListItems(sorted, folder);
}
