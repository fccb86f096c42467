// The search folders of the preset tree: the recent searches (search
// history) and the saved searches of the preset database, each shown as a
// PresetSearchFolder whose children are one PresetSearchItemFolder per
// search. Selecting a search lists the presets it finds below the folder
// the browser is rooted at; its row shows how many.
//
// The SQL of a search is built by ZT_SearchQuery.h from the search's text,
// tags, path and the display root: the user's text only as escaped literals
// in parentheses of their own, the path bound. Over a large database the
// list model runs it on its search worker (ModulePresetList::searchRecords).
//
// Thread contract: main (GUI) thread.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ZT_Files/Database/ZT_SearchQuery.h"
#include "ZT_Files/PresetFolders/PresetFolderWithCountInName.h"

namespace ZT_Presets {
class SearchList;
struct SearchItem;
}  // namespace ZT_Presets

class PresetSearchFolder final : public PresetFolder {
public:
    // kind 1: the search history; 0: the saved searches.
    PresetSearchFolder(std::string name, std::shared_ptr<ZT_Presets::SearchList> searchList,
                       int32_t kind);

    ZT_Graphic* getIconName(ZT_PresetEditor* provider, bool showIcons) override;
    int32_t getPresetCount() override;
    void handleDatabaseReady() override { rebuildItems(); }
    void handleSearchListChanged() override { rebuildItems(); }
    bool hasContent() override;
    // "Clear" for the history, nothing for the saved searches.
    const std::vector<std::string>& getExtraMenuItems() override;
    void performFolderAction(const std::string& action,
                             const std::vector<std::string>& arguments) override;

    // One item folder per search, in the list's order.
    void rebuildItems();

    const std::shared_ptr<ZT_Presets::SearchList> searchList;
    const int32_t kind;

private:
    std::vector<std::string> m_actions;
};

class PresetSearchItemFolder final : public PresetFolderWithCountInName {
public:
    // Named by the search's ID; labelled by the search's name.
    PresetSearchItemFolder(std::shared_ptr<ZT_Presets::SearchItem> item);

    ZT_Graphic* getIconName(ZT_PresetEditor* provider, bool showIcons) override;
    bool canRename() override;
    int32_t getPresetCount() override;
    std::vector<PresetListItem> getPresets() override;
    // The count from the worker may come later: the name keeps " (*)" until
    // it is there.
    void updateCount() override;
    void updatePath() override;
    void handleDatabaseReady() override { refreshLabel(); }
    void handlePresetTagChanged(int32_t) override { refreshLabel(); }
    void handlePresetMetaDataChanged(ZT_PresetMetaDataType) override { refreshLabel(); }
    void handleDisplayRootChanged() override { refreshLabel(); }
    void handlePresetListChanged() override { refreshLabel(); }
    void handleSearchItemChanged() override { refreshLabel(); }
    bool hasContent() override { return true; }
    // Stores the name (bound in an UPDATE of the list's table); every list
    // hears that the search lists changed, whatever came of it.
    void rename(ZT_PresetEditor* viewManager, const std::string& newName) override;
    // "Save Search" for a recent search, "Delete" for a saved one.
    const std::vector<std::string>& getExtraMenuItems() override;
    void performFolderAction(const std::string& action,
                             const std::vector<std::string>& arguments) override;
    const std::string& getActionName() override { return getDescription(); }
    // The label, or "all presets" without one.
    const std::string& getDescription() override;

    // The label from the search: its name, or its description.
    void refreshLabel();
    // The SQL of the search under the list's present display root.
    std::optional<ZT_Presets::SearchQuery> query();

    std::string label;
    const std::shared_ptr<ZT_Presets::SearchItem> searchItem;

private:
    PresetSearchFolder* searchFolder();
};
