/*
 * Gives a surface its buffer, sized from the parent's bounds rather than its own, and its three
 * script properties. The buffer stays null until addOffScreenContext runs with a parent in place;
 * boundsChanged does nothing before that.
 */
#include "ZT_View/ZT_View_Surface.h"

#include "ZT_View/Graphics/ZT_Blend.h"
#include "ZT_View/Graphics/ZT_Context.h"
#include "ZT_View/ZT_OffscreenArea.h"
#include "ZT_View/ViewMan/ZT_ViewMan.h"
#include "ZentrixFrame/ZT_Log.h"

namespace {

// In the order of the Compositing values 0 to 2, so a new mode needs its name at the matching
// position, before the empty last entry.
const char kCompositingNames[][32] = {"switch blendmode", "offscreen buffer", "live drawing", ""};
const char kSurfaceGraphics[][32] = {"SurfaceBackground"};

}  // namespace

ZT_ViewControl* ZT_View_Surface::create(ZT_ViewMan* viewMan, const ZT_Rect* bounds) {
    auto* surface = new ZT_View_Surface(viewMan, bounds);
    surface->nameAfterType("Surface");
    surface->setFactory(&ZT_View_Surface::create);
    return surface;
}

ZT_View_Surface::ZT_View_Surface(ZT_ViewMan* viewMan, const ZT_Rect* bounds)
    : ZT_ViewControl(viewMan, bounds) {
    declareSlots(kSurfaceFlag, 0, nullptr, 0, nullptr, 0, nullptr, 1, kSurfaceGraphics, false);
}

// The surface owns its buffer; deleting null is harmless if none was made.
ZT_View_Surface::~ZT_View_Surface() {
    delete m_offscreen;
}

void ZT_View_Surface::addOffScreenContext() {
    ZT_ViewControl* parent = getParentControl();
    // Returning here leaves m_offscreen as it was, possibly null, so callers test
    // getOffScreenContext afterwards, as the pane's composite does.
    if (parent == nullptr) {
        ZT_STD::printv("ZT_View_Surface::addOffScreenContext() with parent NULL");
        return;
    }
    const float scale = m_viewMan != nullptr ? m_viewMan->getGuiScale() : 1.0f;
    m_offscreen = ZT_OffscreenArea::fit(m_viewMan, m_offscreen, parent->getBounds(), scale);
}

void ZT_View_Surface::boundsChanged() {
    ZT_ViewControl* parent = getParentControl();
    if (m_offscreen == nullptr || parent == nullptr) return;
    ZT_OffscreenArea::fit(m_viewMan, m_offscreen, parent->getBounds(),
                          m_offscreen->getScaleFactor());
}

int ZT_View_Surface::getPropertyList(ZT_PropertyDescriptor* list) {
    // The caller provides room for three entries.
    list[0] =
        ZT_PropertyDescriptor::makeInteger("BlendMode", &blendMode, 0, 12, 0, 1, ZT_BlendMode);
    list[1] = ZT_PropertyDescriptor::makeInteger("compositing", &compositing, 0, 2, 0, 1,
                                                 kCompositingNames);
    list[2] = ZT_PropertyDescriptor::makeBoolean("keepOffscreenCached", &keepOffscreenCached, true);
    return 3;
}
