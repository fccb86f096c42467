#include "ZT_View/EditorTools/ZT_ScrollBar.h"

#include "ZT_View/Graphics/ZT_Context.h"

#include <algorithm>
#include <cmath>

namespace {

bool scrollBarContains(const ZT_Rect& r, const vec2& p) {
    return p.x >= r.x && p.x <= r.x + r.w && p.y >= r.y && p.y <= r.y + r.h;
}

}  // namespace

void ZT_ScrollBar::updateThumb(ZT_ScrollBar& bar) {
    const float visible = bar.visibleSize();
    const float ratio = bar.contentSize > 0 ? visible / bar.contentSize : 1.0f;
    const ZT_Rect& t = bar.track;
    bar.thumb = {t.x + 0.5f, t.y + 0.5f, t.w - 1.0f, t.h - 1.0f};
    if (bar.orientation == kVertical) {
        bar.thumb.y = t.y + 0.5f + bar.position * ratio;
        bar.thumb.h = visible * ratio;
    } else {
        bar.thumb.x = t.x + 0.5f + bar.position * ratio;
        bar.thumb.w = visible * ratio;
    }
    bar.thumbStale = false;
}

bool ZT_ScrollBar::dragTo(ZT_ScrollBar& bar, const vec2& point) {
    bar.thumbStale = true;
    const float d =
        bar.orientation == kVertical ? point.y - bar.dragStart.y : point.x - bar.dragStart.x;
    if (d == 0) return false;
    const float visible = bar.visibleSize();
    if (visible <= 0 || bar.step <= 0) return false;
    const float wanted = bar.contentSize / visible * d + bar.positionAtDragStart;
    float next = bar.step * std::round(wanted / bar.step);  // halves away from zero
    next = std::clamp(next, 0.0f, std::max(0.0f, bar.contentSize - visible));
    if (next == bar.position) return false;
    bar.position = next;
    updateThumb(bar);
    return true;
}

bool ZT_ScrollBar::mouseDown(ZT_ScrollBar& bar, const vec2& point, bool* onThumb) {
    if (bar.thumbStale) updateThumb(bar);
    if (onThumb != nullptr) *onThumb = false;
    if (bar.contentSize > bar.visibleSize() && scrollBarContains(bar.thumb, point)) {
        if (onThumb != nullptr) *onThumb = true;
        bar.dragStart = point;
        bar.dragging = true;
        bar.tracking = true;
        bar.positionAtDragStart = bar.position;
        return false;
    }
    if (!scrollBarContains(bar.track, point)) return false;
    bar.dragStart = point;
    if (bar.orientation == kVertical)
        bar.dragStart.y = bar.track.y + bar.track.h / 2;
    else
        bar.dragStart.x = bar.track.x + bar.track.w / 2;
    bar.positionAtDragStart = bar.position;
    dragTo(bar, point);
    bar.tracking = false;
    bar.dragging = false;
    return true;
}

void ZT_ScrollBar::draw(ZT_ScrollBar& bar, ZT_Context* context, ZT_Colour* trackColour,
                        ZT_Colour* frameColour, ZT_Colour* thumbColour) {
    if (context == nullptr || thumbColour == nullptr || bar.contentSize <= bar.visibleSize())
        return;
    if (bar.thumbStale) updateThumb(bar);
    context->saveState();
    ZT_Rect clip = bar.viewport;
    context->setClipRect(&clip);
    ZT_Rect track = bar.track;
    if (trackColour != nullptr) {
        context->setColour(trackColour);
        context->fillRect(&track);
    }
    if (frameColour != nullptr) {
        context->setColour(frameColour);
        context->strokeRect(&track, 1.0f);
    }
    ZT_Rect thumb = bar.thumb;
    context->setColour(thumbColour);
    context->fillRect(&thumb);
    context->restoreState();
}
