/*
 * Decides whether a filter runs and on which surface, then hands over to the subclass's
 * applyEffect. It also supplies the helpers that subclasses use for bounds, colours and logging.
 */
#include "ZT_View/Graphics/ZT_View_GraphicFilter.h"

#include "ZT_View/Graphics/ZT_Context.h"
#include "ZT_View/ViewMan/ZT_ViewMan.h"
#include "ZentrixFrame/ZT_Log.h"

#include <cstdio>

ZT_View_GraphicFilter::ZT_View_GraphicFilter(ZT_ViewMan* viewMan, const ZT_Rect& bounds,
                                             const char* typeName)
    : m_viewMan(viewMan), m_bounds(bounds) {
    // Without a view manager the number is 0, so such names need not be unique. Long type names
    // are cut to fit m_name.
    std::snprintf(m_name, sizeof m_name, "%s %d", typeName,
                  viewMan != nullptr ? viewMan->nextObjectNumber() : 0);
}

ZT_Rect ZT_View_GraphicFilter::getDrawBounds(const ZT_FilterSite& site) const {
    return boundsOrParent(true, site);
}

ZT_Rect ZT_View_GraphicFilter::boundsOrParent(bool followParent, const ZT_FilterSite& site) const {
    return followParent && site.parentBounds != nullptr ? *site.parentBounds : m_bounds;
}

bool ZT_View_GraphicFilter::hasPixels(ZT_Context* target) {
    return target != nullptr && target->getPixels() != nullptr;
}

void ZT_View_GraphicFilter::log(const char* line) {
    // Passed as an argument so that a percent sign in the line is not read as a format.
    ZT_STD::printv("%s", line);
}

ZT_Colour* ZT_View_GraphicFilter::viewManColour(const char* name) const {
    return m_viewMan != nullptr ? m_viewMan->getColour(name) : nullptr;
}

void ZT_View_GraphicFilter::paintFilter(ZT_Context* context, const ZT_Rect& dirty,
                                        const ZT_FilterSite& site) {
    if (!site.visible || site.editMode) return;
    const ZT_Rect b = gateBounds(site);
    // Touching edges count: bounds from 0 to 128 meet a dirty rectangle starting at 128.
    const bool meets = b.x <= dirty.x + dirty.w && dirty.x <= b.x + b.w &&
                       b.y <= dirty.y + dirty.h && dirty.y <= b.y + b.h;
    if (!meets) return;
    ZT_Context* target = site.parentOffscreen;
    // An exact size match is required; otherwise the parent's offscreen context stays the target,
    // and if that is null nothing is painted.
    if (acceptsPassedContext() && context != nullptr && context->getPixels() != nullptr &&
        site.parentBounds != nullptr &&
        static_cast<float>(context->getPixelWidth()) == site.parentBounds->w &&
        static_cast<float>(context->getPixelHeight()) == site.parentBounds->h)
        target = context;
    if (target != nullptr) applyEffect(target, dirty, site);
}
