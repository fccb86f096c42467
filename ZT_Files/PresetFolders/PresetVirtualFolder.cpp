#include "ZT_Files/PresetFolders/PresetVirtualFolder.h"

#include "ZT_Files/PresetList/ZT_PresetEditor.h"

ZT_Graphic* PresetVirtualFolder::getIconName(ZT_PresetEditor* provider, bool showIcons) {
    if (!showIcons || !iconName || !provider) return nullptr;
    return provider->getGraphic(iconName->c_str());
}
