// Folders that show presets chosen by their tags rather than by where they
// lie, each with its count in its name:
// - PresetTagFolder: the presets carrying one tag. Presets dropped on it get
//   the tag ("Add Tag", or with Option "Change Tag To": the other tags of
//   its group go in the same edit); a menu entry takes the tag off selected
//   presets.
// - PresetUntaggedFolder ("[no Tags]"): the presets without a tag of an id
//   above 19999 (favourite marks and the tags of group 1 do not count).
//   Dropping presets on it removes all their tags.
// - PresetDoubleNameFolder ("Duplicate Names"): presets whose name occurs
//   more than once.
//
// Each preset of a drop or a removal is one edit of its row and its file
// (ModulePresetList::editPresetRows): a preset whose file cannot be written
// keeps both, and one message after the whole edit says which files.
//
// All three look below the list's display root and answer only while the
// database is ready or scanning. The count and the list of each use one
// definition of which presets belong (the duplicate-name count counts the
// presets its list shows).
//
// Thread contract: main (GUI) thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ZT_Files/PresetFolders/PresetFolderWithCountInName.h"

namespace ZT_Tags {
struct Tag;
}

class PresetTagFolder final : public PresetFolderWithCountInName {
public:
    // Named by the tag's first alternative name when asked for and it has
    // one, else by its name.
    PresetTagFolder(const ZT_Tags::Tag& tag, bool useAlternativeName);

    ZT_DragDrop::Info getDropActions(ZT_DragDrop::SessionCore& session) override;
    bool performDrop(ZT_DragDrop::SessionCore& session) override;
    std::string getRemoveFromPresetsText(const std::vector<PresetListItem*>& presets) override;
    void removeFromPresets(const std::vector<PresetListItem*>& presets) override;
    ZT_Graphic* getIconName(ZT_PresetEditor* provider, bool showIcons) override;
    std::vector<PresetFolder*> getChildren() override;
    int32_t getPresetCount() override;
    std::vector<PresetListItem> getPresets() override;
    std::optional<int64_t> getTagID() override { return tagID; }

    const int64_t tagID;
};

class PresetUntaggedFolder final : public PresetFolderWithCountInName {
public:
    PresetUntaggedFolder() : PresetFolderWithCountInName("[no Tags]") {}

    ZT_DragDrop::Info getDropActions(ZT_DragDrop::SessionCore& session) override;
    bool performDrop(ZT_DragDrop::SessionCore& session) override;
    ZT_Graphic* getIconName(ZT_PresetEditor* provider, bool showIcons) override;
    int32_t getPresetCount() override;
    std::vector<PresetListItem> getPresets() override;
};

class PresetDoubleNameFolder final : public PresetFolderWithCountInName {
public:
    PresetDoubleNameFolder() : PresetFolderWithCountInName("Duplicate Names") {}

    ZT_Graphic* getIconName(ZT_PresetEditor* provider, bool showIcons) override;
    int32_t getPresetCount() override;
    std::vector<PresetListItem> getPresets() override;
    // Tags do not make names alike; a change of names does.
    void handlePresetTagChanged(int32_t) override {}
    void handlePresetMetaDataChanged(ZT_PresetMetaDataType type) override;
    void handlePresetNamesChanged() override { invalidateCount(); }
};
