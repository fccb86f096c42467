// ZT_Layout::LineFlow: children in lines of a fixed height.
//
// An item (or pair) wider than the whole flow fits no line: it is placed
// alone on a line of its own, so that every arrangement comes to an end.
#include "ZT_View/ZT_Layout.h"

#include <cmath>

namespace ZT_Layout {

namespace {

// The position of a name is the value it stands for: alignLine and alignItemV share this list, and
// lineStart and itemTop compare against these same numbers, so reordering the names means changing
// both methods.
const char kLineFlowAlignNames[][32] = {"min", "center", "max", ""};
const char kModeNames[][32] = {"none", "pairs", ""};

}  // namespace

ZT_ViewControl* LineFlow::create(ZT_ViewMan* viewMan, const ZT_Rect* bounds) {
    auto* flow = new LineFlow(viewMan, bounds);
    flow->nameAfterType("Layout-LineFlow");
    flow->setFactory(&LineFlow::create);
    return flow;
}

LineFlow::LineFlow(ZT_ViewMan* viewMan, const ZT_Rect* bounds) : Base(viewMan, bounds) {}

// Fills seven entries and passes that count to appendProperties, so the list needs room for at
// least seven. A new property needs the next free index and a higher count.
int LineFlow::getPropertyList(ZT_PropertyDescriptor* list) {
    list[0] = ZT_PropertyDescriptor::makeFloat("line height", &lineHeight, 0, 999, 16, 1);
    list[1] = ZT_PropertyDescriptor::makeInteger("align line", &alignLine, 0, 2, 0, 1,
                                                 kLineFlowAlignNames);
    list[2] = ZT_PropertyDescriptor::makeInteger("align item (V)", &alignItemV, 0, 2, 0, 1,
                                                 kLineFlowAlignNames);
    list[3] = ZT_PropertyDescriptor::makeFloat("item spacing", &itemSpacing, 0, 99, 0, 1);
    list[4] = ZT_PropertyDescriptor::makeFloat("margin H", &marginH, 0, 99, 0, 1);
    list[5] = ZT_PropertyDescriptor::makeFloat("margin V", &marginV, 0, 99, 0, 1);
    list[6] =
        ZT_PropertyDescriptor::makeInteger("line flow mode", &lineFlowMode, 0, 1, 0, 1, kModeNames);
    return appendProperties(list, 7);
}

// Gives each line the same height and derives the flow's own height from the number of lines:
// three lines of 16 make 48. The width is an input and is left alone.
void LineFlow::arrange() {
    int32_t visible = 0;
    for (ZT_ViewControl* c = getFirstChildControl(); c != nullptr; c = c->getNextControl())
        if (c->isVisible(true)) ++visible;
    // With nothing to show, or no usable width, the flow collapses to height 0 and the children
    // keep the bounds they had.
    if (visible == 0 || m_bounds.w < 1.0f) {
        m_bounds.h = 0.0f;
        return;
    }
    float y = m_bounds.y;
    ZT_ViewControl* item = getFirstChildControl();
    // Each call returns a child after the one it was given, or null, which is what ends this loop.
    while (item != nullptr) {
        item = lineFlowMode == 1 ? flowLinePairs(item, y) : flowLine(item, y);
        y += lineHeight;
    }
    m_bounds.h = y - m_bounds.y;
}

// Turns the width a line uses into its left edge. In a flow 100 wide with 85 used, "max" starts 15
// in and "center" 8 in (7.5 rounded), which keeps the offset whole.
float LineFlow::lineStart(float used) const {
    if (alignLine == 2) return m_bounds.x + (m_bounds.w - used);
    if (alignLine == 1) return m_bounds.x + std::round((m_bounds.w - used) * 0.5f);
    return m_bounds.x;
}

// An item 11 high in a line of 16 sits 3 down when centred and 5 down at "max". One taller than
// the line gets a negative offset there and sticks out above it.
float LineFlow::itemTop(const ZT_ViewControl* item, float top) const {
    const float h = item->getBounds().h;
    if (alignItemV == 0) return top;
    if (alignItemV == 2) return top + lineHeight - h;
    return top + std::round((lineHeight - h) * 0.5f);
}

// Works in two passes, because the aligned start is known only once the line's full width is. At
// width 100 and spacing 5, items of 40, 40 and 30 give 40, then 85, then 120, so the third opens
// the next line.
ZT_ViewControl* LineFlow::flowLine(ZT_ViewControl* first, float top) {
    float used = 0.0f;
    ZT_ViewControl* next = nullptr;
    for (ZT_ViewControl* c = first; c != nullptr; c = c->getNextControl()) {
        if (!c->isVisible(true)) continue;
        const float w = c->getBounds().w;
        const float candidate = used == 0.0f ? w : used + itemSpacing + w;
        // An item too wide for any line stands alone on this one.
        if (candidate > m_bounds.w && !(used == 0.0f && c == first)) {
            next = c;
            break;
        }
        used = candidate;
        if (candidate > m_bounds.w) {
            // Hidden children are skipped here so that a hidden rest of the list does not open
            // another, empty line.
            next = c->getNextControl();
            while (next != nullptr && !next->isVisible(true)) next = next->getNextControl();
            break;
        }
    }
    float x = lineStart(used);
    for (ZT_ViewControl* c = first; c != nullptr && c != next; c = c->getNextControl()) {
        if (!c->isVisible(true)) continue;
        ZT_Rect b = c->getBounds();
        b.x = x;
        b.y = itemTop(c, top);
        c->setBounds(b);
        x += b.w + itemSpacing;
    }
    return next;
}

// Takes the children two by two and sets the second directly against the right edge of the first;
// item spacing goes between pairs only. The visibility of the first decides for both. A last child
// without a partner keeps its bounds.
ZT_ViewControl* LineFlow::flowLinePairs(ZT_ViewControl* first, float top) {
    float used = 0.0f;
    ZT_ViewControl* next = nullptr;
    ZT_ViewControl* end = nullptr;  // the first item not paired
    for (ZT_ViewControl* a = first; a != nullptr;) {
        ZT_ViewControl* b = a->getNextControl();
        if (b == nullptr) {
            end = a;
            break;
        }
        if (a->isVisible(true)) {
            const float w = a->getBounds().w + b->getBounds().w;
            const float candidate = used == 0.0f ? w : used + itemSpacing + w;
            if (candidate > m_bounds.w && !(used == 0.0f && a == first)) {
                next = a;
                break;
            }
            used = candidate;
            if (candidate > m_bounds.w) {
                next = b->getNextControl();
                break;
            }
        }
        a = b->getNextControl();
    }
    // The placing pass must end where the measuring pass did: at the pair that opens the next
    // line, or at the unpaired last child.
    ZT_ViewControl* stop = next != nullptr ? next : end;
    float x = lineStart(used);
    for (ZT_ViewControl* a = first; a != nullptr && a != stop;) {
        ZT_ViewControl* b = a->getNextControl();
        if (b == nullptr) break;
        if (a->isVisible(true)) {
            ZT_Rect ra = a->getBounds(), rb = b->getBounds();
            ra.x = x;
            ra.y = itemTop(a, top);
            rb.x = x + ra.w;
            rb.y = itemTop(b, top);
            a->setBounds(ra);
            b->setBounds(rb);
            x += ra.w + rb.w + itemSpacing;
        }
        a = b->getNextControl();
    }
    return next;
}

// Moves all children by one common offset, so their arrangement stays as it is. The first child,
// hidden or not, lands on the flow's corner plus the margins: with x 100, margin 4 and the child
// at 90, everything moves by 14.
void LineFlow::reposition() {
    ZT_ViewControl* first = getFirstChildControl();
    if (first == nullptr) return;
    const float dx = m_bounds.x + marginH - first->getBounds().x;
    const float dy = m_bounds.y + marginV - first->getBounds().y;
    for (ZT_ViewControl* c = first; c != nullptr; c = c->getNextControl()) {
        ZT_Rect b = c->getBounds();
        b.x += dx;
        b.y += dy;
        c->setBounds(b);
        // A nested layouter follows only after its own bounds are set, since its children are
        // placed relative to them.
        if (auto* nested = dynamic_cast<ILayouter*>(c)) nested->reposition();
    }
}

}  // namespace ZT_Layout
