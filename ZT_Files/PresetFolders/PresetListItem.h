// One row of a preset list: a preset record of the preset database (or of a
// directory listing), the text shown for it and the folder that listed it.
// Every folder's getPresets answers these rows; the list model keeps the
// displayed ones and the preset views draw, select, drag and load them.
//
// A row owns its record and is moved, never copied.
//
// Thread contract: main (GUI) thread.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ZT_Files/Database/ZT_PresetDatabase.h"

class PresetFolder;

class PresetListItem {
public:
    PresetListItem(std::unique_ptr<ZT_Presets::PresetRecord> record, PresetFolder* folder);
    virtual ~PresetListItem() = default;
    PresetListItem(PresetListItem&&) noexcept = default;
    PresetListItem& operator=(PresetListItem&&) noexcept = default;
    PresetListItem(const PresetListItem&) = delete;
    PresetListItem& operator=(const PresetListItem&) = delete;

    // displayName from the record's extension: empty for ".vpt" and ".tun"
    // (the label is the plain name), the name with " (AU)", " (VST3)",
    // " (VST)", " (NKS)", " (NKSFX)" or " (TFX)" for the host and NKS
    // formats, the name followed by the extension itself for any other.
    void makeDisplayName();
    // The text drawn and ordered by: displayName, else the record's name.
    const std::string& label() const;

    // The record's file-system folder joined with name and extension ("/"
    // between them unless the folder is empty or ends with "/").
    static std::string getFullPath(const PresetListItem& row);
    std::string getFullPath() const { return getFullPath(*this); }

    std::unique_ptr<ZT_Presets::PresetRecord> record;
    std::string displayName;
    PresetFolder* folder = nullptr;  // not owned
};

// A three-way comparison of two texts (negative, zero, positive).
using PresetNameComparison = std::function<int(const std::string&, const std::string&)>;

// Rows from query records, in their order; the records are taken over (the
// caller's entries are left empty). With a comparison the rows are then
// sorted by label (not stably).
std::vector<PresetListItem> makePresetListItems(
    std::vector<std::unique_ptr<ZT_Presets::PresetRecord>>& records, PresetFolder* folder,
    const PresetNameComparison& compare = {});

// Rows from records in the tree's name order (the desktop file manager's),
// each name's sort key made once; the records are taken over.
std::vector<PresetListItem> makePresetListItemsInNameOrder(
    std::vector<std::unique_ptr<ZT_Presets::PresetRecord>>& records, PresetFolder* folder);
