// A container folder of the preset tree: it holds other folders and no
// presets of its own, with an optional icon (the "Tags" folder and the
// folders of tag groups).
//
// Thread contract: main (GUI) thread.
#pragma once

#include <optional>

#include "ZT_Files/PresetFolders/PresetFolder.h"

class PresetVirtualFolder final : public PresetFolder {
public:
    PresetVirtualFolder(std::string name, std::optional<std::string> iconName = std::nullopt)
        : PresetFolder(std::move(name)), iconName(std::move(iconName)) {}

    // The icon from the editor when `showIcons` and the folder has one.
    ZT_Graphic* getIconName(ZT_PresetEditor* provider, bool showIcons) override;

    std::optional<std::string> iconName;
};

// Texts the folder classes share, made once.
namespace PresetFolderTexts {
inline constexpr const char* kNewAuthor = "New Author...";
inline constexpr const char* kNewBank = "New Bank...";
inline constexpr const char* kTagsFolderIcon = "BrowserIcon-TagsFolder";
inline constexpr const char* kSaveSearch = "Save Search";
inline constexpr const char* kDelete = "Delete";
}  // namespace PresetFolderTexts
