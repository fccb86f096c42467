/*
 * Places a graphic owned elsewhere as one layer, passing it the layer's bounds, blend mode and
 * opacity at paint time.
 */
#include "ZT_View/Stack/ZT_View_StackImage.h"

#include "ZT_View/Graphics/ZT_Context.h"
#include "ZT_View/Graphics/ZT_Graphic.h"

void ZT_View_StackImage::paint(ZT_Context* target, float value) {
    if (next() != nullptr) next()->paint(target, value);
    if (m_hidden || m_graphic == nullptr || target == nullptr) return;
    // Siblings share the target, so each image layer sets its own mode before painting; otherwise
    // the previous layer's would still apply.
    target->setBlendMode(m_blendMode);
    m_graphic->paint(target, &m_bounds, nullptr, nullptr, value, 0.0f, m_opacity / 100.0f);
}

void ZT_View_StackImage::setGraphic(ZT_Graphic* graphic, const ZT_Rect* canvas) {
    m_graphic = graphic;
    if (graphic == nullptr) return;
    if (canvas != nullptr) {
        const float w = graphic->getWidth(), h = graphic->getHeight();
        // A 50 x 20 graphic on a 200 x 100 canvas lands at x 75, y 40.
        m_bounds = {canvas->w / 2.0f - w / 2.0f, canvas->h / 2.0f - h / 2.0f, w, h};
    }
    setName(graphic->getName());
}

int ZT_View_StackImage::getPropertyList(ZT_PropertyDescriptor* list) {
    const int n = ZT_View_StackElement::getPropertyList(list);
    if (m_graphic == nullptr) return n;
    ZT_PropertyDescriptor own[kMaxProperties];
    int m = m_graphic->getPropertyList(own);
    // The caller's list must hold kMaxProperties entries. The layer's own come first, so an
    // overflow drops the graphic's last ones.
    if (m > kMaxProperties - n) m = kMaxProperties - n;
    for (int i = 0; i < m; ++i) list[n + i] = own[i];
    return n + m;
}
