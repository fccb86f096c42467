// ZT_ViewMan: dirty rectangles, painting and the top layer.
//
// Controls never paint on their own: they ask for a rectangle to be
// redrawn, and the view manager paints the collected rectangles once per
// tick. It keeps at most 8; a new rectangle is merged into them by area:
// two rectangles become their bounding box whenever the box wastes less
// than 500 square points beyond the two areas, so many small updates
// close together cost one paint. A painted rectangle is first snapped
// outward to whole device pixels with a margin of one pixel, so that a
// partial repaint leaves exactly the pixels a full repaint would (the
// tests hold a full repaint against every partial one).
//
// A top layer of at most 128 controls (wires, open editor panes, message
// boxes), ordered by top-layer level, is painted over the tree; a top-layer
// control can declare a rectangle covered, and the tree below is then not
// painted there. A rectangle can be excluded from painting and input.
#include "ZT_View/ViewMan/ZT_ViewMan.h"

#include "ZT_View/Graphics/ZT_Context.h"
#include "ZT_View/ControlBase/ZT_ViewControl.h"
#include "ZentrixFrame/ZT_Log.h"
#include "ZentrixFrame/ZT_StopWatch.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

float area(const ZT_Rect& r) {
    return r.w * r.h;
}

bool isEmptySlot(const ZT_Rect& r) {
    return area(r) < 1.0f;
}

constexpr float kMergeSlack = 500.0f;
// Every merge pass empties one slot; more passes than slots means the
// rectangles are not what the rules expect (NaN sizes): refuse.
constexpr int32_t kMaxMergePasses = 2 * ZT_ViewMan::kNumDirtyRects + 2;

}  // namespace

// --- Dirty rectangles ---

const ZT_Rect& ZT_ViewMan::getDirtyRect(int32_t i) const {
    static const ZT_Rect kNone = {0, 0, 0, 0};
    return i >= 0 && i < kNumDirtyRects ? m_dirtyRects[i] : kNone;
}

int32_t ZT_ViewMan::countDirtyRects() const {
    int32_t n = 0;
    for (const ZT_Rect& r : m_dirtyRects) n += isEmptySlot(r) ? 0 : 1;
    return n;
}

void ZT_ViewMan::redrawRect(const ZT_Rect* rect) {
    // What a control shows may have changed (shown, hidden, moved,
    // rebound): the controls that follow the engine look at it again.
    ++m_viewChanges;
    if (m_rootControl == nullptr) return;
    addDirtyRect(rect != nullptr ? *rect : m_rootControl->getBounds(), 0);
}

void ZT_ViewMan::addDirtyRect(ZT_Rect n, int32_t pass) {
    if (pass > kMaxMergePasses) {
        ZT_STD::printv("ALERT: dirty rectangle refused after %d merges (8 slots)", pass);
        return;
    }
    // Clip to the root: a rectangle starting left of or above the root is
    // moved in, not shortened; one reaching past its right or bottom edge
    // is shortened.
    const ZT_Rect& root = m_rootControl->getBounds();
    n.x = std::max(n.x, root.x);
    n.y = std::max(n.y, root.y);
    if (n.x + n.w > root.x + root.w) n.w -= (n.x + n.w) - (root.x + root.w);
    if (n.y + n.h > root.y + root.h) n.h -= (n.y + n.h) - (root.y + root.h);
    if (!(n.w >= 1.0f) || !(n.h >= 1.0f)) return;
    const float nArea = area(n);

    if (!m_dirtyRectsInUse) {
        m_dirtyRects[0] = n;
        m_dirtyRectsInUse = true;
        return;
    }
    int32_t freeSlot = -1, best = -1;
    float bestGrowth = 0.0f;
    for (int32_t i = 0; i < kNumDirtyRects; ++i) {
        const ZT_Rect d = m_dirtyRects[i];
        if (isEmptySlot(d)) {
            if (freeSlot < 0 || freeSlot == 0) freeSlot = i;  // a later empty slot beats slot 0
            continue;
        }
        const ZT_Rect u = rectUnion(d, n);
        const float uArea = area(u), dArea = area(d);
        if (uArea == dArea) return;  // n lies within d
        if (uArea == nArea) {        // d lies within n
            m_dirtyRects[i] = {0, 0, 0, 0};
            addDirtyRect(n, pass + 1);
            return;
        }
        if (uArea < nArea + dArea + kMergeSlack) {
            m_dirtyRects[i] = {0, 0, 0, 0};
            addDirtyRect(u, pass + 1);
            return;
        }
        const float growth = uArea - dArea;
        if (best < 0 || growth < bestGrowth) {
            best = i;
            bestGrowth = growth;
        }
    }
    if (best >= 0 && !(nArea < bestGrowth)) {
        const ZT_Rect u = rectUnion(m_dirtyRects[best], n);
        m_dirtyRects[best] = {0, 0, 0, 0};
        addDirtyRect(u, pass + 1);
        return;
    }
    if (freeSlot >= 0)
        m_dirtyRects[freeSlot] = n;
    else if (best >= 0)
        m_dirtyRects[best] = rectUnion(m_dirtyRects[best], n);
    else
        ZT_STD::printv("ALERT: dirty rectangle refused, no slot of 8 can take it");
}

// --- Painting ---

void ZT_ViewMan::redrawAll() {
    if (m_rootControl == nullptr) return;
    const ZT_Rect all = m_rootControl->getBounds();
    paint(&all);
}

void ZT_ViewMan::paint(const ZT_Rect* rect) {
    ZT_Context* context = getGraphicsContext();
    if (m_firstPaintPending)
        ZT_STD::printv("time since ViewMan started %f", millisecondsSinceStart());
    if (context != nullptr) {
        const char* antialiasing =
            getOrCreatePreference("AllViews", "Text Antialiasing", 0, "YES", 1);
        context->setTextAntialiasing(antialiasing != nullptr &&
                                     std::strcmp(antialiasing, "YES") == 0);
        context->beginPaint();
        if (rect != nullptr) {
            paintRect(context, *rect, true);
        } else {
            int32_t index = m_paintStartIndex >= 0 && m_paintStartIndex < kNumDirtyRects
                                ? m_paintStartIndex
                                : 0;
            for (int32_t round = 0; round < kNumDirtyRects; ++round) {
                bool found = false;
                ZT_Rect next = {0, 0, 0, 0};
                for (int32_t k = 0; k < kNumDirtyRects && !found; ++k) {
                    next = m_dirtyRects[index];
                    m_dirtyRects[index] = {0, 0, 0, 0};
                    found = !isEmptySlot(next);
                    if (!found) index = (index + 1) % kNumDirtyRects;
                }
                if (!found) break;
                paintRect(context, next, false);
            }
            m_paintStartIndex = index;
        }
        context->endPaint();
    }
    if (m_firstPaintPending) {
        ZT_STD::printv("first draw time since ViewMan started %f", millisecondsSinceStart());
        m_firstPaintPending = false;
    }
}

void ZT_ViewMan::paintRect(ZT_Context* context, ZT_Rect rect, bool explicitRect) {
    if (m_inputExcludedRect.w > 0.0f && rectsMeet(m_inputExcludedRect, rect)) {
        paintAroundExcluded(context, rect, explicitRect);
        return;
    }
    // Outward to whole device pixels, with a margin of one pixel.
    const float s = m_guiScale;
    float left = std::max(0.0f, std::floor(rect.x * s) - 1.0f);
    float top = std::max(0.0f, std::floor(rect.y * s) - 1.0f);
    float right = std::ceil((rect.x + rect.w) * s) + 1.0f;
    float bottom = std::ceil((rect.y + rect.h) * s) + 1.0f;
    if (m_rootControl != nullptr) {
        const ZT_Rect& root = m_rootControl->getBounds();
        right = std::min(std::ceil((root.x + root.w) * s), right);
        bottom = std::min(std::ceil((root.y + root.h) * s), bottom);
    }
    const float inverse = m_inverseGuiScale;
    const ZT_Rect snapped = {left * inverse, top * inverse, (right - left) * inverse,
                             (bottom - top) * inverse};
    paintSnapped(context, snapped);
}

void ZT_ViewMan::paintSnapped(ZT_Context* context, const ZT_Rect& rect) {
    ZT_Rect s = rect;
    context->saveState();
    context->setClipRectDirect(&s);
    context->setClipRect(&s);
    const bool suspended = m_topLayerSuspend > 0;
    const bool covered = !suspended && coveredByTopLayer(s);
    if (m_rootControl != nullptr && !covered)
        m_rootControl->paintTree(context, &s, true, true, true);
    if (!suspended && m_topLayerControls != nullptr)
        for (int32_t i = 0; i < kTopLayerCapacity && m_topLayerControls[i] != nullptr; ++i) {
            ZT_ViewControl* c = m_topLayerControls[i];
            if (!rectsMeet(c->getTopLayerBounds(), s)) continue;
            context->setClipRect(&s);
            c->paintTopLayer(context, &s);
        }
    context->reservedA(&s, 0);
    context->restoreState();
}

void ZT_ViewMan::paintAroundExcluded(ZT_Context* context, const ZT_Rect& s, bool explicitRect) {
    const ZT_Rect& e = m_inputExcludedRect;
    const float sBottom = s.y + s.h, eBottom = e.y + e.h;
    const float sRight = s.x + s.w, eRight = e.x + e.w;
    ZT_Rect parts[4];
    int32_t count = 0;
    float upper = s.y, lower = sBottom;  // the band left between the upper and lower parts
    if (e.y > s.y) {
        const float h = e.y - s.y;
        if (h > s.h) ZT_STD::printv("nh > partial.h");
        parts[count++] = {s.x, s.y, s.w, std::min(h, s.h)};
        upper = e.y;
    }
    if (eBottom < sBottom) {
        const float h = sBottom - eBottom;
        if (h > s.h) ZT_STD::printv("nh > partial.h 2");
        parts[count++] = {s.x, eBottom, s.w, std::min(h, s.h)};
        lower = eBottom;
    }
    if (s.x < e.x) {
        const float w = e.x - s.x;
        if (w > s.w) ZT_STD::printv("nw > partial.w");
        parts[count++] = {s.x, upper, std::min(w, s.w), lower - upper};
    }
    if (sRight > eRight) {
        const float w = sRight - eRight;
        if (w > s.w) ZT_STD::printv("nw > partial.h 2");
        parts[count++] = {eRight, upper, std::min(w, s.w), lower - upper};
    }
    for (int32_t p = 0; p < count; ++p) {
        ZT_Rect part = parts[p];
        if (part.w <= 0.0f || part.h <= 0.0f) continue;
        context->saveState();
        context->setClipRect(&part);
        if (m_rootControl != nullptr) m_rootControl->paintTree(context, &part, true, true, true);
        if (explicitRect && m_topLayerSuspend == 0 && m_topLayerControls != nullptr)
            for (int32_t i = 0; i < kTopLayerCapacity && m_topLayerControls[i] != nullptr; ++i) {
                ZT_ViewControl* c = m_topLayerControls[i];
                if (rectsMeet(c->getTopLayerBounds(), part)) c->paintTopLayer(context, &part);
            }
        context->reservedA(&part, 0);
        context->restoreState();
    }
}

void ZT_ViewMan::setRedrawLimitRect(const ZT_Rect* rect) {
    m_redrawLimitRect = rect != nullptr ? *rect : ZT_Rect{0, 0, 0, 0};
}

void ZT_ViewMan::setInputExcludedRect(const ZT_Rect* rect) {
    m_inputExcludedRect = rect != nullptr ? *rect : ZT_Rect{0, 0, 0, 0};
}

// --- Top layer ---

ZT_ViewControl* ZT_ViewMan::getTopLayerControl(int32_t i) const {
    return m_topLayerControls != nullptr && i >= 0 && i < kTopLayerCapacity ? m_topLayerControls[i]
                                                                            : nullptr;
}

bool ZT_ViewMan::coveredByTopLayer(const ZT_Rect& rect) {
    if (m_topLayerControls == nullptr) return false;
    ZT_Rect r = rect;
    for (int32_t i = 0; i < kTopLayerCapacity && m_topLayerControls[i] != nullptr; ++i) {
        ZT_ViewControl* c = m_topLayerControls[i];
        if (!rectsMeet(c->getTopLayerBounds(), r) && !c->isInEditMode()) continue;
        if (c->coversRect(&r)) return true;
    }
    return false;
}

bool ZT_ViewMan::isCoveredByTopLayer(const ZT_Rect* rect) {
    if (rect == nullptr || m_topLayerControls == nullptr || m_topLayerSuspend > 0) return false;
    return coveredByTopLayer(*rect);
}

int32_t ZT_ViewMan::findTopLayerControl(ZT_ViewControl* control) {
    if (m_topLayerControls == nullptr || control == nullptr) return -1;
    for (int32_t i = 0; i < kTopLayerCapacity && m_topLayerControls[i] != nullptr; ++i)
        if (m_topLayerControls[i] == control) return i;
    return -1;
}

void ZT_ViewMan::addTopLayerControl(ZT_ViewControl* control, bool insert, bool notify) {
    if (control == nullptr) return;
    if (m_topLayerControls == nullptr) {
        m_topLayerControls = new ZT_ViewControl*[kTopLayerCapacity]();
        m_topLayerData = new void*[kTopLayerCapacity]();
    }
    removeTopLayerControl(control);
    bool inserted = false;
    if (insert) {
        int32_t used = 0;
        while (used < kTopLayerCapacity && m_topLayerControls[used] != nullptr) ++used;
        if (used == kTopLayerCapacity) {
            // Refused rather than pushing the highest entry out of the list
            // (which would leave that control believing it is listed).
            ZT_STD::printv("ALERT: top layer full (%d controls), %s not added", kTopLayerCapacity,
                           control->getName());
            return;
        }
        int32_t i = 0;
        while (i < used && m_topLayerControls[i]->getTopLayerLevel() <= control->getTopLayerLevel())
            ++i;
        for (int32_t k = used; k > i; --k) m_topLayerControls[k] = m_topLayerControls[k - 1];
        m_topLayerControls[i] = control;
        inserted = true;
    }
    control->topLayerListChanged(m_topLayerControls, m_topLayerData, inserted, notify);
}

bool ZT_ViewMan::removeTopLayerControl(ZT_ViewControl* control) {
    const int32_t i = findTopLayerControl(control);
    if (i < 0) return false;
    int32_t k = i;
    for (; k + 1 < kTopLayerCapacity && m_topLayerControls[k + 1] != nullptr; ++k)
        m_topLayerControls[k] = m_topLayerControls[k + 1];
    m_topLayerControls[k] = nullptr;
    return true;
}

void ZT_ViewMan::suspendTopLayer(bool suspend) {
    const int32_t before = m_topLayerSuspend;
    m_topLayerSuspend = std::max(0, m_topLayerSuspend + (suspend ? 1 : -1));
    if ((before == 0) != (m_topLayerSuspend == 0)) redrawAll();
}
