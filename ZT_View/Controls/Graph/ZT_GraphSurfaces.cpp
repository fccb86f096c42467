// The data graphs' shared surface, mask, mode menu and preference helpers.
#include "ZT_View/Controls/Graph/ZT_GraphSurfaces.h"

#include "ZT_View/ControlBase/ZT_ViewControl.h"
#include "ZT_View/Controls/ZT_ControlMenus.h"
#include "ZT_View/Graphics/ZT_Context.h"
#include "ZT_View/Graphics/ZT_Graphic.h"
#include "ZT_View/ViewMan/ZT_ViewMan.h"
#include "ZT_View/ZT_MenuItem.h"
#include "ZentrixFrame/ZT_Log.h"

#include <cstring>

namespace ZT_GraphSurfaces {

ZT_Context* makeSurface(ZT_ViewMan* viewMan, float width, float height) {
    if (viewMan == nullptr) return nullptr;
    const float scale = viewMan->getGuiScale();
    ZT_Context* surface = viewMan->createGraphicsContext(static_cast<int32_t>(width * scale),
                                                         static_cast<int32_t>(height * scale));
    if (surface == nullptr) return nullptr;
    surface->setScaleFactor(scale);
    surface->clear();
    return surface;
}

void applyAlphaMask(ZT_ViewMan* viewMan, ZT_Context* surface, ZT_Graphic* graphic, float width,
                    float height, ZT_Context*& mask, ZT_Graphic*& maskGraphic) {
    if (graphic == nullptr || viewMan == nullptr || surface == nullptr) return;
    const int32_t w = surface->getPixelWidth(), h = surface->getPixelHeight();
    if (mask == nullptr || maskGraphic != graphic || mask->getPixelWidth() != w ||
        mask->getPixelHeight() != h) {
        delete mask;
        ZT_STD::printv("setting up alphaMask");
        mask = viewMan->createGraphicsContext(w, h);
        maskGraphic = graphic;
        if (mask == nullptr) return;
        mask->setScaleFactor(surface->getScaleFactor());
        mask->clear();
        ZT_Rect r = {0, 0, width, height};
        graphic->paintSimple(mask, &r, 1.0f);
    }
    surface->applyMask(mask, false, 1.0f);
}

void showModeMenu(ZT_ViewControl* control, ZT_ViewMan* viewMan, const vec2& point,
                  const char (*names)[32], int32_t offered, int32_t current) {
    if (viewMan == nullptr) return;
    viewMan->beginMenu(control, &point, 0);
    int32_t currentIndex = 0;
    for (int32_t i = 0; names[i][0] != '\0' && i < offered; ++i) {
        const bool checked = i == current;
        const int32_t index = viewMan->addMenuItem(
            0, ZT_ControlMenus::itemId(ZT_MenuCommand::Action, kModeArgumentBase + i), names[i],
            nullptr, ZT_MenuItem::kCheckable | (checked ? uint32_t{ZT_MenuItem::kChecked} : 0u),
            nullptr);
        if (checked) currentIndex = index;
    }
    viewMan->showPopupMenu(0, currentIndex);
}

int32_t modeFromPreference(ZT_ViewMan* viewMan, const char* group, int32_t key,
                           const char (*names)[32], int32_t current) {
    const char* text =
        viewMan != nullptr ? viewMan->getPreference(group, "Graph Mode", key) : nullptr;
    if (text == nullptr) return current;
    for (int32_t i = 0; names[i][0] != '\0'; ++i)
        if (std::strcmp(text, names[i]) == 0) return i;
    return current;
}

}  // namespace ZT_GraphSurfaces
