/*
 * Decides what a view repaints and how wheel and press input is read, without touching a window.
 * Invalidated rectangles go in through report, which merges them by strategy, and come out through
 * take, which builds the pieces and their bounding box and lets choose pick among them. The count
 * of kept rectangles doubles as the overflow mark, so it has to be checked against that before it
 * is used as an array length. The wheel and drag functions hold no state.
 */
#include "ZT_View/ZT_NativeViewRules.h"

#include <algorithm>
#include <cmath>

namespace {

float areaOf(const ZT_Rect& r) {
    return r.w * r.h;
}

ZT_Rect unionOf(const ZT_Rect& a, const ZT_Rect& b) {
    const float x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
    const float x1 = std::max(a.x + a.w, b.x + b.w), y1 = std::max(a.y + a.h, b.y + b.h);
    return {x0, y0, x1 - x0, y1 - y0};
}

// Zero stays zero, so no movement never becomes a step.
float raised(float d) {
    if (d > 0.0f && d < 1.0f) return 1.0f;
    if (d < 0.0f && d > -1.0f) return -1.0f;
    return d;
}

}  // namespace

void ZT_UpdateRectCollection::report(ZT_Rect rect, float frameWidth, float frameHeight,
                                     int32_t strategy) {
    rect.w = std::min(rect.w, frameWidth);
    rect.h = std::min(rect.h, frameHeight);
    if (strategy != ZT_ViewUpdate_Smooth) {
        // The flag matters: a union with the initial empty rectangle would stretch the area to the
        // origin.
        m_eco = m_hasEco ? unionOf(m_eco, rect) : rect;
        m_hasEco = true;
        return;
    }
    // A merge reports the union again: at most one merge per kept rectangle.
    for (int32_t pass = 0; pass <= kCapacity; ++pass) {
        // Tested before any merge is tried, so with 32 kept even a rectangle that would fit one of
        // them overflows. The mark is above the capacity, so later reports end here too until the
        // collection is emptied.
        if (m_count >= kCapacity) {
            m_count = kOverflow;
            return;
        }
        bool merged = false;
        for (int32_t i = 0; i < m_count; ++i) {
            const ZT_Rect u = unionOf(m_rects[i], rect);
            // Two 10 x 10 squares side by side merge (220 against a union of 200); with a gap of 3
            // between them they stay apart (220 against 230).
            if (1.1f * (areaOf(m_rects[i]) + areaOf(rect)) >= areaOf(u)) {
                // The last rectangle fills the gap, so the order of the kept ones is not stable.
                m_rects[i] = m_rects[m_count - 1];
                --m_count;
                rect = u;
                merged = true;
                break;
            }
        }
        if (!merged) {
            m_rects[m_count++] = rect;
            return;
        }
    }
}

std::vector<ZT_Rect> ZT_UpdateRectCollection::choose(int32_t strategy, const ZT_Rect& dirty,
                                                     const std::vector<ZT_Rect>& listed,
                                                     const ZT_Rect* kept, int32_t keptCount,
                                                     float frameWidth, float frameHeight,
                                                     bool* keep) {
    *keep = false;
    std::vector<ZT_Rect> paint;
    const size_t n = listed.size();
    if (strategy != ZT_ViewUpdate_Smooth || keptCount == 0) {
        paint.push_back(dirty);
    } else if (keptCount == kOverflow) {
        if (n == 1) paint.push_back(listed[0]);
    } else if (n > 1) {
        paint = listed;
    } else {
        // Different rectangles may reach different edges. The comparison is exact, without
        // tolerance.
        bool left = false, top = false, right = false, bottom = false;
        for (int32_t i = 0; i < keptCount; ++i) {
            const ZT_Rect& c = kept[i];
            left = left || c.x == dirty.x;
            top = top || c.y == dirty.y;
            right = right || c.x + c.w == dirty.x + dirty.w;
            bottom = bottom || c.y + c.h == dirty.y + dirty.h;
        }
        if (left && top && right && bottom) {
            paint.assign(kept, kept + keptCount);
        } else {
            paint.push_back(dirty);
            *keep = true;
        }
    }
    // Applies to a lone rectangle only; among several, one of width 0 stays as it is.
    if (paint.size() == 1 && paint[0].w == 0.0f) paint[0] = {0, 0, frameWidth, frameHeight};
    return paint;
}

std::vector<ZT_Rect> ZT_UpdateRectCollection::take(int32_t strategy, float frameWidth,
                                                   float frameHeight) {
    std::vector<ZT_Rect> paint;
    if (strategy != ZT_ViewUpdate_Smooth) {
        if (m_hasEco) {
            bool keep = false;
            paint = choose(strategy, m_eco, {m_eco}, nullptr, 0, frameWidth, frameHeight, &keep);
        }
        reset();
        return paint;
    }
    if (m_count == 0) return paint;
    // This platform draws what was collected: the pieces are the kept
    // rectangles (the whole frame after an overflow), the dirty rectangle
    // their bounding box.
    std::vector<ZT_Rect> listed;
    // The bounding box starts as the whole frame, which is what an overflow paints.
    ZT_Rect dirty = {0, 0, frameWidth, frameHeight};
    if (m_count == kOverflow) {
        listed.push_back(dirty);
    } else {
        listed.assign(m_rects, m_rects + m_count);
        dirty = listed[0];
        for (const ZT_Rect& r : listed) dirty = unionOf(dirty, r);
    }
    bool keep = false;
    paint = choose(strategy, dirty, listed, m_rects, m_count, frameWidth, frameHeight, &keep);
    if (!keep) m_count = 0;
    return paint;
}

std::optional<float> ZT_wheelStep(double deltaY, double deltaX, bool shift, bool raster) {
    float d = static_cast<float>(deltaY);
    if (shift) d += static_cast<float>(deltaX);
    // Raising comes before the threshold: 0.1 becomes 1 with the raster on and is dropped with it
    // off, while 0.5 ends as 1 either way.
    if (raster) d = raised(d);
    if (std::fabs(d) < 0.2f) return std::nullopt;
    return raised(d);
}

bool ZT_dragStartPassed(const vec2& down, uint64_t downTimeMs, const vec2& now,
                        uint64_t nowTimeMs) {
    const float distance = std::fabs(now.x - down.x) + std::fabs(now.y - down.y);
    // Moving 6 across and 4 down is enough. The times are unsigned, so without the order test an
    // earlier "now" would wrap to a huge delay and pass.
    return distance >= 10.0f && nowTimeMs >= downTimeMs && nowTimeMs - downTimeMs >= 250;
}
