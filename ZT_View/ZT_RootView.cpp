#include "ZT_View/ZT_RootView.h"

#include <cmath>

ZT_RootView::ZT_RootView(ZT_ViewMan* viewMan, const ZT_Rect* bounds)
    : ZT_ViewControl(viewMan, bounds) {
    m_container = true;
    setName("root");
}

void ZT_RootView::setGrid(bool on, float spacing) {
    m_gridOn = on;
    if (spacing > 0.0f) m_gridSpacing = spacing;
}

bool ZT_RootView::gridSnap(const vec2& point, vec2* offset) const {
    if (!m_gridOn || offset == nullptr) return false;
    bool snapped = false;
    auto snap = [&](float coordinate, float& correction) {
        const float r = coordinate - std::trunc(coordinate / m_gridSpacing) * m_gridSpacing;
        if (std::fabs(r) < 8.0f) {
            correction = -r;
            snapped = true;
        }
    };
    snap(point.x, offset->x);
    snap(point.y, offset->y);
    return snapped;
}
