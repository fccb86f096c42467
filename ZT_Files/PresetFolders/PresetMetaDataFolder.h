// The author and bank folders of the preset tree. A parent ("Author",
// "Bank") keeps one PresetMetaDataFolder per value found in the presets
// below the display root, and one for the presets without a value
// ("[no Author]", "[no Bank]"). A value's folder lists and counts its
// presets, gives its value to presets and folders dropped on it (the
// no-value folder takes the value away), renames or merges its value over
// the database, and offers to remove its value from its presets. Dropping
// presets or a folder on a parent keeps their paths for the name the folder
// tree view asks for next (performFolderAction "New Author...").
//
// Only ".vpt" text presets take a value: each preset's row and meta block
// change as one edit (ModulePresetList::editMetaField), stored only once the
// file took it, so the database never runs ahead of the files (the next
// scan reads the files). A preset whose file cannot be written keeps its
// value; one message after the whole edit names such files. Presets of
// other formats are listed under the value the database holds for them.
//
// The display root reaches SQL as a GLOB pattern with every metacharacter
// and quote escaped, ending in "/" (the folder itself or below it, never a
// sibling whose name begins alike); values are bound.
//
// Thread contract: main (GUI) thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ZT_Files/PresetFolders/PresetFolderWithCountInName.h"

// False, after the alert "Name can't include / or \ characters.", for a
// name with a slash or a backslash.
bool checkMetaDataName(const std::string& name);

class PresetMetaDataFolder final : public PresetFolderWithCountInName {
public:
    // kind 1 author, 7 bank; an empty value names the no-value folder.
    PresetMetaDataFolder(const std::string& value, int32_t kind);

    ZT_DragDrop::Info getDropActions(ZT_DragDrop::SessionCore& session) override;
    bool performDrop(ZT_DragDrop::SessionCore& session) override;
    ZT_Graphic* getIconName(ZT_PresetEditor* provider, bool showIcons) override;
    bool canRename() override { return !isNoValueFolder(); }
    bool canDelete() override { return !isNoValueFolder(); }
    std::string getRemoveText() override;
    int32_t getPresetCount() override;
    std::vector<PresetListItem> getPresets() override;
    void rename(ZT_PresetEditor* viewManager, const std::string& newName) override;
    void performFolderAction(const std::string& action,
                             const std::vector<std::string>& arguments) override;

    bool isNoValueFolder() const;
    // The value the folder stands for ("" for the no-value folder).
    const std::string& value() const { return bindings.front(); }

    const std::string condition;  // "p.author=?" or "p.bank=?"
    const std::vector<std::string> bindings;
    const std::string actionText;
    const int32_t kind;
};

// The "Author" (kind 1) and "Bank" (kind 7) folders.
class PresetMetaDataParentFolder : public PresetFolder {
public:
    PresetMetaDataParentFolder(std::string name, int32_t kind);

    ZT_DragDrop::Info getDropActions(ZT_DragDrop::SessionCore& session) override;
    bool performDrop(ZT_DragDrop::SessionCore& session) override;
    ZT_Graphic* getIconName(ZT_PresetEditor* provider, bool showIcons) override;
    void updatePath() override;
    void handleDatabaseReady() override { rebuildChildren(); }
    void handlePresetMetaDataChanged(ZT_PresetMetaDataType type) override;
    void handleDisplayRootChanged() override;
    void handlePresetListChanged() override { rebuildChildren(); }
    void handlePresetNamesChanged() override { rebuildChildren(); }
    bool hasContent() override { return true; }
    void performFolderAction(const std::string& action,
                             const std::vector<std::string>& arguments) override;
    CreateChildItem getCreateChildItem() override;
    std::vector<std::string> getDroppedPaths() override { return droppedPaths; }

    // One child per value below the display root (case-insensitive order),
    // the no-value folder last; children whose name stays are kept.
    void rebuildChildren();

    const int32_t kind;
    std::vector<std::string> droppedPaths;
};

class PresetAuthorParentFolder final : public PresetMetaDataParentFolder {
public:
    PresetAuthorParentFolder() : PresetMetaDataParentFolder("Author", 1) {}
};

class PresetBankParentFolder final : public PresetMetaDataParentFolder {
public:
    PresetBankParentFolder() : PresetMetaDataParentFolder("Bank", 7) {}
};
