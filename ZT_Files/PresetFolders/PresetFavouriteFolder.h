// The favourite folders of the preset tree: one PresetFavouriteFolder per
// favourite mark below the "Favourites" parent, and "Junk" (mark 0) below
// the root. A folder lists and counts the presets of its mark below the
// display root (junk always included), gives its mark to presets and
// folders dropped on it (a favourite folder dropped on it moves that mark's
// presets here), takes its mark from all its presets by a menu entry, and
// trades marks with other installations through favourites files
// (".vorn-fav"): dragged out with Shift it is written as one; one dropped on
// it, or on the parent for all marks, is imported after asking what to do
// with the marks there are.
//
// An imported file is outside input: it is checked whole (maker, product,
// form) before any existing mark is cleared, so a foreign or broken file
// changes nothing.
//
// Thread contract: main (GUI) thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Platform/ZT_EditorKeys.h"
#include "ZT_Files/PresetFolders/PresetFolderWithCountInName.h"

class PresetFavouriteFolder final : public PresetFolderWithCountInName {
public:
    explicit PresetFavouriteFolder(int32_t mark);

    ZT_DragDrop::Info getDropActions(ZT_DragDrop::SessionCore& session) override;
    bool performDrop(ZT_DragDrop::SessionCore& session) override;
    void createDragItem(ZT_Clipboard::Clipboard& clipboard, ZT_Clipboard::Promiser* promiser,
                        int32_t dragType) override;
    void addToDragItem(ZT_Clipboard::Item& item, const std::string& target) override;
    int32_t getDragOperations(int32_t dragType) override { return dragType == 0 ? 52 : 5; }
    ZT_Graphic* getIconName(ZT_PresetEditor* provider, bool showIcons) override;
    bool canDelete() override { return true; }
    std::string getRemoveText() override;
    int32_t getPresetCount() override;
    std::vector<PresetListItem> getPresets() override;
    void performFolderAction(const std::string& action,
                             const std::vector<std::string>& arguments) override;
    std::optional<int64_t> getTagID() override { return mark; }

    std::string removeText;
    const int32_t mark;
};

class PresetFavouriteParentFolder final : public PresetFolder {
public:
    PresetFavouriteParentFolder();

    ZT_DragDrop::Info getDropActions(ZT_DragDrop::SessionCore& session) override;
    // Imports a dropped favourites file; always false.
    bool performDrop(ZT_DragDrop::SessionCore& session) override;
    void createDragItem(ZT_Clipboard::Clipboard& clipboard, ZT_Clipboard::Promiser* promiser,
                        int32_t dragType) override;
    void addToDragItem(ZT_Clipboard::Item& item, const std::string& target) override;
    int32_t getDragOperations(int32_t) override { return 5; }
    ZT_Graphic* getIconName(ZT_PresetEditor* provider, bool showIcons) override;
    // Only with Shift held.
    bool isSelectable(uint32_t modifiers) override { return (modifiers & ZT_Modifier::Shift) != 0; }
};

// The graphic of a mark ("FavIcon-3", "JunkIcon", "FavIcon-None"); none for
// marks without one.
ZT_Graphic* favouriteIconName(int32_t mark, ZT_PresetEditor* provider);

// The path of a dragged favourites file: its last path, or the file its
// promiser writes (once per drag) into a promise folder of this user's.
std::string resolveFavouritesFilePath(ZT_Clipboard::Item& item);

// Drop feedback of a favourites file: offered with a target mark when the
// file holds exactly that one mark ("Import %1" / "Import Favourite 3 to
// %1"), without one unless it holds only junk ("Import Favourites").
void getFavouritesFileDropInfo(ZT_DragDrop::SessionCore& session, ZT_Clipboard::Item& item,
                               ZT_DragDrop::Info& info, std::optional<int32_t> targetMark);

// Asks what to do with the existing marks (unless there are none), checks
// the file, clears the marks the answer asks for and applies the file;
// errors go to alerts.
void importFavouritesFile(ZT_Clipboard::Item& item, std::optional<int32_t> targetMark,
                          ModulePresetList* list, int32_t oldFavourites,
                          const std::optional<std::vector<int32_t>>& existingMarks);
