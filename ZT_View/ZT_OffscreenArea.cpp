#include "ZT_View/ZT_OffscreenArea.h"

#include "ZT_View/Graphics/ZT_Context.h"
#include "ZT_View/ViewMan/ZT_ViewMan.h"

namespace ZT_OffscreenArea {

ZT_Context* fit(ZT_ViewMan* viewMan, ZT_Context* buffer, const ZT_Rect& area, float scale) {
    if (!(scale > 0.0f)) scale = 1.0f;
    const int w = area.w > 0.0f ? static_cast<int>(area.w * scale) : 0;
    const int h = area.h > 0.0f ? static_cast<int>(area.h * scale) : 0;
    if (buffer == nullptr) {
        if (viewMan == nullptr) return nullptr;
        buffer = viewMan->createGraphicsContext(w, h);
        if (buffer == nullptr) return nullptr;
    }
    if (buffer->getScaleFactor() != scale) buffer->setScaleFactor(scale);
    if (buffer->getWidth() != w || buffer->getHeight() != h) buffer->setSize(w, h);
    buffer->setOrigin(-area.x * scale, -area.y * scale);
    return buffer;
}

void drawInto(ZT_Context* buffer, const ZT_Rect& area, ZT_Context* target, int mode) {
    if (buffer == nullptr || target == nullptr) return;
    const float scale = target->getScaleFactor();
    ZT_Rect destination = {area.x * scale, area.y * scale, static_cast<float>(buffer->getWidth()),
                           static_cast<float>(buffer->getHeight())};
    buffer->drawInto(target, &destination, mode);
}

}  // namespace ZT_OffscreenArea
