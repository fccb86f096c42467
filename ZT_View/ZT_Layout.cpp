// ZT_Layout: the container base, the stack, the spacer and the columns.
// The line flow is in ZT_LayoutLineFlow.cpp.
#include "ZT_View/ZT_Layout.h"

#include "ZT_View/Graphics/ZT_Colour.h"
#include "ZT_View/Graphics/ZT_Context.h"
#include "ZT_View/Graphics/ZT_Graphic.h"
#include "ZT_View/ZT_MenuCommands.h"
#include "ZT_View/ZT_MenuItem.h"
#include "ZT_View/ViewMan/ZT_ViewMan.h"

#include <cmath>
#include <utility>
#include <vector>

namespace ZT_Layout {

namespace {

// The position of a name is the value it stands for: the layout code tests for resize type 1 as
// flexible and orientation 0 as vertical, so the order must not change.
const char kResizeNames[][32] = {"Fixed", "Flexible", ""};
const char kLayoutAlignNames[][32] = {"min", "center", "max", ""};
const char kOrientationNames[][32] = {"vertical", "horizontal", ""};
// The positions match the slot numbers that the draw methods pass to getColour and getGraphic.
const char kContainerColours[][32] = {"Background", "Border"};
const char kContainerGraphics[][32] = {"Background"};
const char kSpacerColours[][32] = {"Background", "Line"};

void nameControl(ZT_ViewControl* control, const char* type, ZT_ControlFactory factory) {
    control->nameAfterType(type);
    control->setFactory(factory);
}

// Base overrides isVisible to include its shown flag, so a hidden layout column takes no room in a
// stack either.
bool isVisibleControl(ZT_ViewControl* c) {
    return c->isVisible(true);
}

}  // namespace

// Writes four entries starting at n, so the list needs room for them. The descriptors are given
// the addresses of the fields, not copies of their values.
int ResizeSetable::appendProperties(ZT_PropertyDescriptor* list, int n) {
    list[n++] =
        ZT_PropertyDescriptor::makeInteger("Resize Type H", &resizeTypeH, 0, 1, 0, 1, kResizeNames);
    list[n++] =
        ZT_PropertyDescriptor::makeInteger("Resize Type V", &resizeTypeV, 0, 1, 0, 1, kResizeNames);
    list[n++] = ZT_PropertyDescriptor::makeFloat("Weight H", &weightH, 1, 1000, 100, 1);
    list[n++] = ZT_PropertyDescriptor::makeFloat("Weight V", &weightV, 1, 1000, 100, 1);
    return n;
}

// --- Base ---

Base::Base(ZT_ViewMan* viewMan, const ZT_Rect* bounds) : ZT_ViewControl(viewMan, bounds) {
    m_container = true;
    declareSlots(0, 0, nullptr, 0, nullptr, 2, kContainerColours, 1, kContainerGraphics, false);
}

// Nested containers go first because one that fits itself to its content changes its own length,
// which arrange() then reads. Their bounds are noted after that pass, so only a change made by
// arrange() causes the second layout.
bool Base::layout(void* context, void* rect) {
    std::vector<std::pair<ZT_ViewControl*, ZT_Rect>> laidOut;
    for (ZT_ViewControl* c = getFirstChildControl(); c != nullptr; c = c->getNextControl())
        if (auto* nested = dynamic_cast<ILayouter*>(c)) {
            nested->layout(context, rect);
            laidOut.emplace_back(c, c->getBounds());
        }
    arrange();
    // arrange() sizes and places the children by what their own layouts
    // made of them, which moves or resizes a container without what it
    // holds: one it changed lays its contents out again where it now
    // stands. Before, only the paint did that, and for a section's first
    // child alone: a row shown further down kept its buttons where the row
    // was made (the tag filter's sub-tags drawn over its categories).
    for (const auto& [c, before] : laidOut) {
        const ZT_Rect& now = c->getBounds();
        if (now.x != before.x || now.y != before.y || now.w != before.w || now.h != before.h)
            dynamic_cast<ILayouter*>(c)->layout(context, rect);
    }
    // Clears this container only. place() marks the children dirty, so a nested container that was
    // not laid out again above does it at its own paint.
    dirty = false;
    return true;
}

std::vector<ZT_ViewControl*> Base::getChildren() const {
    std::vector<ZT_ViewControl*> children;
    for (ZT_ViewControl* c = getFirstChildControl(); c != nullptr; c = c->getNextControl())
        children.push_back(c);
    return children;
}

// A null pointer or a control that is not a Base ends the walk, so a container nested below a
// plain control is not reached from here.
void Base::markDirty(ZT_ViewControl* container) {
    auto* base = dynamic_cast<Base*>(container);
    if (base == nullptr) return;
    base->dirty = true;
    for (ZT_ViewControl* c = base->getFirstChildControl(); c != nullptr; c = c->getNextControl())
        markDirty(c);
}

void Base::add(ZT_Tree* child) {
    // The child is added first so that the walk in markDirty reaches it as well.
    ZT_ViewControl::add(child);
    markDirty(this);
}

bool Base::menuCommand(const vec2& point, int32_t value, int32_t index, ZT_MenuItem* item) {
    // Index 0 is answered before the item is looked at, so it neither marks the layout dirty nor
    // reaches the base class.
    if (index == 0) return true;
    if (item != nullptr && (item->id & 0xFFFF) == ZT_EditCommand::CreateControl) markDirty(this);
    return ZT_ViewControl::menuCommand(point, value, index, item);
}

void Base::recordUndo(const char* label, int32_t kind, bool withChildren, bool withSiblings) {
    // These kinds cause a new layout at the next paint; other kinds are just passed on.
    if (kind == 0 || kind == 1 || kind == 4) markDirty(this);
    ZT_ViewControl::recordUndo(label, kind, withChildren, withSiblings);
}

void Base::paintTree(ZT_Context* context, const ZT_Rect* rect, bool drawSelf, bool drawOverlays,
                     bool withSiblings) {
    // Runs before the base class paints, so the children are drawn at their new bounds. With edit
    // flags set the layout runs at every paint, whether or not something marked it dirty. A hidden
    // container keeps its dirty flag until it is shown.
    if (isVisible(true) && (dirty || m_editFlags != 0)) layout(context, const_cast<ZT_Rect*>(rect));
    ZT_ViewControl::paintTree(context, rect, drawSelf, drawOverlays, withSiblings);
}

bool Base::isVisible(bool respectEditHide) const {
    // The shown flag applies whatever respectEditHide says; both conditions must hold.
    return shown && ZT_ViewControl::isVisible(respectEditHide);
}

ZT_ViewControl* Base::filterHit(ZT_ViewControl* hit) {
    return hit == this && !isInEditMode() ? nullptr : hit;
}

void Base::draw(ZT_Context* context) {
    ZT_Rect r = m_bounds;
    // Each step paints over the one before: the graphic, then the fill, then the frame.
    if (ZT_Graphic* g = getGraphic(0)) g->paintSimple(context, &r, 0.0f);
    if (ZT_Colour* background = getColour(0)) {
        context->setColour(background);
        context->fillRect(&r);
    }
    if (ZT_Colour* border = getColour(1)) {
        context->setColour(border);
        context->strokeRect(&r, 2.0f);
    }
}

// --- Stack ---

ZT_ViewControl* Stack::create(ZT_ViewMan* viewMan, const ZT_Rect* bounds) {
    auto* stack = new Stack(viewMan, bounds);
    nameControl(stack, "Layout-Stack", &Stack::create);
    return stack;
}

Stack::Stack(ZT_ViewMan* viewMan, const ZT_Rect* bounds) : Base(viewMan, bounds) {}

int Stack::getPropertyList(ZT_PropertyDescriptor* list) {
    list[0] = ZT_PropertyDescriptor::makeInteger("orientation", &orientation, 0, 1, 0, 1,
                                                 kOrientationNames);
    list[1] = ZT_PropertyDescriptor::makeInteger("align (non orientation)", &align, 0, 2, 0, 1,
                                                 kLayoutAlignNames);
    list[2] = ZT_PropertyDescriptor::makeFloat("spacing", &spacing, 0, 99, 0, 1);
    list[3] = ZT_PropertyDescriptor::makeFloat("margin H", &marginH, 0, 99, 0, 1);
    list[4] = ZT_PropertyDescriptor::makeFloat("margin V", &marginV, 0, 99, 0, 1);
    return appendProperties(list, 5);
}

// Sets the lengths of the flexible children along the orientation, then lets place() set the
// positions. Example: height 200, vertical margin 10, spacing 5, one fixed child of 30 and two
// flexible ones of weight 100 and 200. Free is 200 - (10 + 20) = 170, which leaves 140 to share;
// the unit is 46.67, so the shares are 46 and 93. The remaining 1 goes to the heavier child,
// making it 94, and 30 + 46 + 94 fills the 170 exactly.
void Stack::arrange() {
    const bool vertical = orientation == 0;
    std::vector<ZT_ViewControl*> visible;
    for (ZT_ViewControl* c = getFirstChildControl(); c != nullptr; c = c->getNextControl())
        if (isVisibleControl(c)) visible.push_back(c);
    // With no visible child the stack keeps its bounds, even when fitToContent is set.
    if (visible.empty()) return;
    const float length = vertical ? m_bounds.h : m_bounds.w;
    const float margin = vertical ? marginV : marginH;
    const float free = length - (static_cast<float>(visible.size() - 1) * spacing + 2.0f * margin);
    std::vector<std::pair<ZT_ViewControl*, float>> flexible;
    float weightSum = 0.0f, fixedSum = 0.0f, largest = 0.0f;
    ZT_ViewControl* largestChild = nullptr;
    for (ZT_ViewControl* c : visible) {
        auto* policy = dynamic_cast<ResizePolicy*>(c);
        if (policy != nullptr &&
            (vertical ? policy->getResizeTypeV() : policy->getResizeTypeH()) == 1) {
            const float weight = vertical ? policy->getWeightV() : policy->getWeightH();
            flexible.emplace_back(c, weight);
            weightSum += weight;
            if (weight >= largest) {
                largest = weight;
                largestChild = c;
            }
        } else {
            fixedSum += vertical ? c->getBounds().h : c->getBounds().w;
        }
    }
    if (!flexible.empty()) {
        float rest = free - fixedSum;
        // A sum of weights that is not positive has no unit to share: the
        // flexible children keep their lengths (weights are not clamped).
        const float unit = weightSum > 0.0f ? rest / (weightSum / 100.0f) : 0.0f;
        for (auto& [c, weight] : flexible) {
            ZT_Rect b = c->getBounds();
            const float share =
                weightSum > 0.0f ? std::floor(weight / 100.0f * unit) : (vertical ? b.h : b.w);
            (vertical ? b.h : b.w) = share;
            c->setBounds(b);
            rest -= share;
        }
        if (largestChild != nullptr && weightSum > 0.0f) {
            ZT_Rect b = largestChild->getBounds();
            (vertical ? b.h : b.w) += std::round(rest);
            largestChild->setBounds(b);
        }
    }
    // The end is an absolute coordinate, so the origin is subtracted below. With y 10, vertical
    // margin 4 and one child 20 high, the end is 38 and the height becomes 28.
    const float end = place();
    if (fitToContent) {
        if (vertical)
            m_bounds.h = end - m_bounds.y;
        else
            m_bounds.w = end - m_bounds.x;
    }
}

// Sets positions along the orientation and, across it, the position and, for flexible children,
// the size. Lengths along the orientation are taken as they are, so arrange() must have set them
// before.
float Stack::place() {
    const bool vertical = orientation == 0;
    const float across0 = vertical ? m_bounds.x + marginH : m_bounds.y + marginV;
    const float inner = vertical ? m_bounds.w - 2.0f * marginH : m_bounds.h - 2.0f * marginV;
    float along = vertical ? m_bounds.y + marginV : m_bounds.x + marginH;
    float end = -1.0f;
    for (ZT_ViewControl* c = getFirstChildControl(); c != nullptr; c = c->getNextControl()) {
        if (!isVisibleControl(c)) continue;
        ZT_Rect b = c->getBounds();
        // These references point into b, so writing through them changes the rectangle that
        // setBounds receives below.
        float& pos = vertical ? b.y : b.x;
        float& across = vertical ? b.x : b.y;
        float& acrossSize = vertical ? b.w : b.h;
        const float alongSize = vertical ? b.h : b.w;
        pos = along;
        auto* policy = dynamic_cast<ResizePolicy*>(c);
        // This tests the other axis than arrange() does: a vertical stack asks for the horizontal
        // type here. A flexible child fills the inner width and ignores align.
        if (policy != nullptr &&
            (vertical ? policy->getResizeTypeH() : policy->getResizeTypeV()) == 1) {
            across = across0;
            acrossSize = inner;
        } else if (align == 0) {
            across = across0;
        } else if (align == 2) {
            across = across0 + inner - acrossSize;
        } else {
            // An item of 40 in an inner size of 100 starts 30 in; with align 2 it would start 60
            // in. Rounding keeps the offset whole.
            across = across0 + std::round((inner - acrossSize) * 0.5f);
        }
        c->setBounds(b);
        // A nested container's contents do not move with its bounds, so it has to lay them out
        // again. For a control that is not a layout container this does nothing.
        markDirty(c);
        end = along + alongSize;
        along += alongSize + spacing;
    }
    const float margin = vertical ? marginV : marginH;
    return end < 0.0f ? margin : end + margin;
}

// The end returned by place() is dropped, so a stack that fits its content keeps its present size
// here. Nested containers are only marked dirty and follow at their next paint.
void Stack::reposition() {
    for (ZT_ViewControl* c = getFirstChildControl(); c != nullptr; c = c->getNextControl())
        if (isVisibleControl(c)) {
            place();
            return;
        }
}

// --- Spacer ---

ZT_ViewControl* Spacer::create(ZT_ViewMan* viewMan, const ZT_Rect* bounds) {
    auto* spacer = new Spacer(viewMan, bounds);
    nameControl(spacer, "Layout-Spacer", &Spacer::create);
    return spacer;
}

Spacer::Spacer(ZT_ViewMan* viewMan, const ZT_Rect* bounds) : ZT_ViewControl(viewMan, bounds) {
    declareSlots(0, 0, nullptr, 0, nullptr, 2, kSpacerColours, 0, nullptr, false);
    // A spacer starts transparent whatever "defaultBackground" says.
    if (getColour(0) != nullptr) m_colours[0] = nullptr;
}

int Spacer::getPropertyList(ZT_PropertyDescriptor* list) {
    list[0] = ZT_PropertyDescriptor::makeFloat("Line Size", &lineSize, 0, 999, 1, 1);
    list[1] =
        ZT_PropertyDescriptor::makeInteger("Line Align", &lineAlign, 0, 2, 1, 1, kLayoutAlignNames);
    return appendProperties(list, 2);
}

ZT_ViewControl* Spacer::filterHit(ZT_ViewControl* hit) {
    return hit == this && !isInEditMode() ? nullptr : hit;
}

// The line runs along the longer side, and a square gets a vertical one. Without a line colour
// only the background is drawn.
void Spacer::draw(ZT_Context* context) {
    ZT_Rect r = m_bounds;
    if (ZT_Colour* background = getColour(0)) {
        context->setColour(background);
        context->fillRect(&r);
    }
    ZT_Colour* line = getColour(1);
    if (line == nullptr) return;
    context->setColour(line);
    vec2 a, b;
    if (r.w > r.h) {
        // The line is drawn around its centre, so the outer alignments move it in by half its
        // size. With y 10, height 20 and line size 4, the centre lies at 12, 28 or 20 for
        // alignments 0, 2 and 1.
        const float y = lineAlign == 0   ? r.y + lineSize * 0.5f
                        : lineAlign == 2 ? r.y + r.h - lineSize * 0.5f
                                         : r.y + r.h * 0.5f;
        a = {r.x, y};
        b = {r.x + r.w, y};
    } else {
        const float x = lineAlign == 0   ? r.x + lineSize * 0.5f
                        : lineAlign == 2 ? r.x + r.w - lineSize * 0.5f
                                         : r.x + r.w * 0.5f;
        a = {x, r.y};
        b = {x, r.y + r.h};
    }
    context->drawLine(&a, &b, lineSize);
}

// --- Columns ---

void distributeColumns(float columnSpacing, float marginH, float marginV,
                       const std::vector<ColumnEntry>& columns, const ZT_Rect& rect) {
    int32_t sum = 0;
    for (const ColumnEntry& e : columns) sum += e.weight;
    // Avoids a division by zero below; the columns then keep both their bounds and their shown
    // flags.
    if (sum == 0) return;
    // A weight of n spans n units and the n - 1 gaps between them. With width 320, margin 10,
    // spacing 10 and weights 1 and 2, the unit is (320 - 40) / 3 = 93.33, and the widths are 93
    // and 196. Rounding down leaves the last pixel before the right margin unused.
    const float unit = (rect.w - (static_cast<float>(sum - 1) * columnSpacing + 2.0f * marginH)) /
                       static_cast<float>(sum);
    float x = rect.x + marginH;
    for (const ColumnEntry& e : columns) {
        if (e.column == nullptr) continue;
        if (e.weight == 0) {
            // A hidden column does not advance x, so it leaves no gap, and its old bounds stay
            // until it gets a weight again.
            e.column->shown = false;
            continue;
        }
        e.column->shown = true;
        // The column's contents are laid out at its next paint, when the bounds set below are in
        // place.
        Base::markDirty(e.column);
        const float w = static_cast<float>(e.weight);
        const float width = std::floor((w - 1.0f) * columnSpacing + w * unit);
        e.column->setBounds({x, rect.y + marginV, width, rect.h - 2.0f * marginV});
        x += width + columnSpacing;
    }
}

}  // namespace ZT_Layout
