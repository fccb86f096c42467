/*
 * Lists the children of one control, m_shown, as rows, and lets the mouse select, hide, reorder or
 * step into them. rowAt links everything: draw asks it for the control of each row and the mouse
 * methods ask it what lies under the pointer, so both follow the same scroll and visibility rules.
 * mouseDown picks a paint mode, mouseDrag applies it to the rows it crosses, and mouseUp drops a
 * moved control and ends the gesture. Changes of order or eye marks are preceded by openUndoStep,
 * whose object records the children as it is built.
 */
#include "ZT_View/Controls/GuiEditor/ZT_View_TreeGraph.h"

#include "ZT_View/ControlBase/ZT_ViewControlPorts.h"
#include "ZT_View/Graphics/ZT_Colour.h"
#include "ZT_View/Graphics/ZT_Context.h"
#include "ZT_View/Graphics/ZT_Graphic.h"
#include "ZT_View/ViewMan/ZT_ViewMan.h"
#include "ZT_View/ViewMan/ZT_ViewMessages.h"
#include "ZT_View/ZT_UndoObject.h"
#include "ZentrixFrame/ZT_Log.h"
#include "ZentrixFrame/ZT_parameter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Draw code fetches these by index (0 background, 1 border, 2 text, 3 cell, 4 selected cell), so
// the order here must match the getColour calls.
const char kTreeGraphColours[5][32] = {"BackGround", "Border", "Text", "Cell back",
                                       "Cell selected"};
constexpr uint32_t kTreeGraphFlags = 0x1700;
// Any one of these flags on a control makes drawRow write its name in dark green.
constexpr uint32_t kTreeGraphNameMarks = ZT_ViewControl::kFlagEditMarkCyan |
                                         ZT_ViewControl::kFlagEditMarkCyan2 |
                                         ZT_ViewControl::kFlagEditMarkGreen;

// Paints `graphic` at its own size centred in a square of side content.h
// at the left of `content`; returns the width it took.
float paintTreeGraphColumn(ZT_Context* context, ZT_Graphic* graphic, const ZT_Rect& content,
                           float side) {
    // A graphic 12 wide in a side of 18 starts 3 in from the left. One larger than the square gets
    // a negative offset and overhangs evenly on both sides.
    ZT_Rect r = {content.x + (side - graphic->getWidth()) * 0.5f,
                 content.y + (content.h - graphic->getHeight()) * 0.5f, graphic->getWidth(),
                 graphic->getHeight()};
    graphic->paintSimple(context, &r, 0.0f);
    return side;
}

// The children of one control: their order and eye marks, restorable as
// one undo step. The tree graph lists any control's children, also those
// an owner rebuilds without the history (a preset panel's rows), so the
// step hears which controls die (message 38) and leaves them out.
class ZT_TreeGraphUndo : public ZT_UndoObject {
public:
    // The old state is captured here, so the object must be built before the first change it is
    // meant to undo.
    ZT_TreeGraphUndo(ZT_ViewMan* vm, const char* label, ZT_ViewControl* parent,
                     ZT_ViewControl* view)
        : ZT_UndoObject(vm, label), m_parent(parent), m_view(view) {
        if (vm != nullptr) setHost(vm->getViewHost());
        capture(m_old);
    }
    // Records the state after the gesture and reports whether order, membership or an eye mark
    // differs. A press that moved nothing gives false.
    bool end() override {
        capture(m_new);
        return m_new != m_old;
    }
    void undo() override { restore(m_old); }
    void redo() override { restore(m_new); }
    void receiveMessage(ZT_Object* sender, int32_t id, int32_t argument, void* data) override {
        // Removed controls become null in both lists instead of being erased, and restore skips
        // null entries. The test on sender keeps a null sender from matching pointers already
        // cleared.
        if (id == ZT_ViewMessage_ControlRemoved && sender != nullptr) {
            if (sender == static_cast<ZT_Object*>(m_parent)) m_parent = nullptr;
            if (sender == static_cast<ZT_Object*>(m_view)) m_view = nullptr;
            for (std::vector<Entry>* state : {&m_old, &m_new})
                for (Entry& e : *state)
                    if (sender == static_cast<ZT_Object*>(e.control)) e.control = nullptr;
        } else if (id == ZT_ViewMessage_HostGone) {
            ZT_UndoObject::receiveMessage(sender, id, argument, data);
        }
    }

private:
    // The defaulted comparison covers pointer and mark, so comparing two lists in end() also
    // detects a pure change of order.
    struct Entry {
        ZT_ViewControl* control;
        bool hidden;
        bool operator==(const Entry&) const = default;
    };
    // Walks the sibling chain, so the position in the list is the child order. With the parent
    // gone the list is left empty.
    void capture(std::vector<Entry>& out) const {
        out.clear();
        if (m_parent == nullptr) return;
        for (ZT_ViewControl* c = m_parent->getFirstChildControl(); c != nullptr;
             c = c->getNextControl())
            out.push_back({c, (c->getEditFlags() & ZT_ViewControl::kEditHidden) != 0});
    }
    // The recorded children that are still the parent's, in the recorded
    // order, then the others as they stand; each recorded one gets its mark.
    void restore(const std::vector<Entry>& state) {
        if (m_parent == nullptr) return;
        m_parent->redraw();
        // The complete order is worked out before anything is unlinked, since the walk needs the
        // sibling chain intact. With A, B, C recorded, B since moved elsewhere and the children
        // now C, A, D, the result is A, C, D.
        std::vector<ZT_ViewControl*> order;
        for (const Entry& e : state)
            if (e.control != nullptr && e.control->getParentControl() == m_parent)
                order.push_back(e.control);
        for (ZT_ViewControl* c = m_parent->getFirstChildControl(); c != nullptr;
             c = c->getNextControl())
            if (std::find(order.begin(), order.end(), c) == order.end()) order.push_back(c);
        // All are taken out first, then chained again one behind the other, so no old neighbour
        // can disturb the new order.
        for (ZT_ViewControl* c : order) c->unlink();
        ZT_ViewControl* previous = nullptr;
        for (ZT_ViewControl* c : order) {
            if (previous != nullptr)
                c->insertAfter(previous);
            else
                c->insertAsFirstChild(m_parent);
            previous = c;
        }
        for (const Entry& e : state) {
            // Controls that now live under another parent keep their present mark. For the rest
            // only the hidden bit is changed; other edit flags, such as the selection, stay as
            // they are.
            if (e.control == nullptr || e.control->getParentControl() != m_parent) continue;
            const uint32_t flags = e.control->getEditFlags();
            e.control->setEditFlags(e.hidden ? flags | ZT_ViewControl::kEditHidden
                                             : flags & ~uint32_t{ZT_ViewControl::kEditHidden});
            e.control->redraw();
        }
        m_parent->redraw();
        // The tree graph shows the same order and marks, so it has to be repainted along with the
        // parent.
        if (m_view != nullptr) m_view->redraw();
    }

    ZT_ViewControl* m_parent;
    ZT_ViewControl* m_view;
    std::vector<Entry> m_old, m_new;
};

}  // namespace

ZT_ViewControl* ZT_View_TreeGraph::create(ZT_ViewMan* viewMan, const ZT_Rect* bounds) {
    auto* graph = new ZT_View_TreeGraph(viewMan, bounds);
    graph->setFactory(&ZT_View_TreeGraph::create);
    return graph;
}

ZT_View_TreeGraph::ZT_View_TreeGraph(ZT_ViewMan* viewMan, const ZT_Rect* bounds)
    : ZT_ViewControl(viewMan, bounds) {
    nameAfterType(kTypeName);
    declareSlots(kTreeGraphFlags, 0, nullptr, 0, nullptr, 5, kTreeGraphColours, 0, nullptr, false);
}

void ZT_View_TreeGraph::receiveMessage(ZT_Object* sender, int32_t id, int32_t argument,
                                       void* data) {
    // A deleted control (freed when its deletion leaves the undo history,
    // or by an owner that rebuilds its children) is no longer listed.
    if (id == ZT_ViewMessage_ControlRemoved && sender != nullptr) {
        // The pointer is dropped before it can dangle, and leaving kMove stops draw from showing a
        // drop marker for a control that is gone.
        if (sender == static_cast<ZT_Object*>(m_dragged)) {
            m_dragged = nullptr;
            m_paintMode = kHide;
        }
        // With m_shown null, the next rowAt chooses a new control to list, and the scroll of the
        // old list has no meaning for it.
        if (sender == static_cast<ZT_Object*>(m_shown)) {
            m_shown = nullptr;
            m_scroll = 0;
            redraw();
        }
    }
    ZT_ViewControl::receiveMessage(sender, id, argument, data);
}

// Call this before changing order or marks, as the step captures the children of m_shown at once.
// With nothing shown no step is made.
void ZT_View_TreeGraph::openUndoStep(const char* label) {
    if (m_viewMan != nullptr && m_shown != nullptr)
        m_viewMan->addUndoObject(new ZT_TreeGraphUndo(m_viewMan, label, m_shown, this));
}

// Finds the control listed at y, measured from below the header; null when y is outside the whole
// rows that fit or past the last child. It also has side effects: it chooses m_shown when that is
// null and pulls back a scroll that runs past the end, so drawing alone can change both.
ZT_ViewControl* ZT_View_TreeGraph::rowAt(int32_t* depth, float y) {
    const auto row = static_cast<int32_t>(std::floor(y / m_rowHeight));
    const auto rows = static_cast<int32_t>((m_bounds.h - m_header) / m_rowHeight);
    if (row >= rows || row < 0) return nullptr;
    // The first choice is the parent of the first selected control, so the selection appears among
    // the rows; with no selection it is the editor's root.
    if (m_shown == nullptr && m_viewMan != nullptr) {
        ZT_ViewControl* selected = m_viewMan->getFirstSelected();
        m_shown = selected != nullptr ? selected->getParentControl() : m_viewMan->getEditorRoot();
    }
    if (m_shown == nullptr) return nullptr;
    ZT_ViewControl* found = nullptr;
    int32_t visible = 0;
    for (ZT_ViewControl* c = m_shown->getFirstChildControl(); c != nullptr;
         c = c->getNextControl()) {
        // Invisible children take no row and are not counted, so a row number is not a child
        // index.
        if (!c->isVisible(false)) continue;
        // The loop runs on after the match because the total of visible children is needed for the
        // scroll limit below.
        if (visible == row + m_scroll) found = c;
        ++visible;
    }
    if (depth != nullptr) *depth = 0;
    if (visible < rows + m_scroll) {
        // Keeps the last page full: with 12 visible children, 10 rows and a scroll of 5, 12 is
        // less than 15 and the scroll becomes 2. A list shorter than the view goes back to 0.
        const int32_t pulled = std::max(0, visible - rows);
        if (pulled != m_scroll) {
            m_scroll = pulled;
            redraw();
        }
        if (visible < row) return nullptr;
    }
    return found;
}

void ZT_View_TreeGraph::draw(ZT_Context* context) {
    if (ZT_Colour* back = getColour(0)) {
        context->setColour(back);
        ZT_Rect r = m_bounds;
        context->fillRect(&r);
    }
    ZT_Colour* text = getColour(2);
    if (text == nullptr && m_viewMan != nullptr) text = m_viewMan->getColour("black");
    context->setFontSize(12);
    const auto rows = static_cast<int32_t>((m_bounds.h - m_header - 1) / m_rowHeight);
    for (int32_t r = 0; r < rows; ++r) {
        // Passes the top edge of row r, so rowAt yields exactly that row with the scroll applied.
        // Listed children fill the rows without gaps, so the first null ends the list.
        ZT_ViewControl* control = rowAt(nullptr, static_cast<float>(r * m_rowHeight));
        if (control == nullptr) break;
        const ZT_Rect row = {m_bounds.x + 1, m_bounds.y + m_header + r * m_rowHeight,
                             m_bounds.w - 2, static_cast<float>(m_rowHeight)};
        drawRow(context, control, row, text);
    }
    if (m_paintMode == kMove && m_dragged != nullptr) {
        ZT_Rect band = {m_bounds.x + 1, m_dragY - m_rowHeight * 0.5f, m_bounds.w - 2,
                        static_cast<float>(m_rowHeight)};
        context->setColourRGBA32(0xFFFFFF40);
        context->fillRect(&band);
        const float top = m_bounds.y + m_header;
        // The line snaps to the nearest row edge. With rows of 20 and the pointer 47 below the
        // top, 2.35 rounds to 2 and the line sits at 40; at 53 it sits at 60. This agrees with the
        // half-row test in dropOn, so change both together.
        const float lineY = top + m_rowHeight * std::round((m_dragY - top) / m_rowHeight);
        vec2 a = {band.x, lineY}, b = {band.x + band.w, lineY};
        context->setColourRGBA32(0x000000FF);
        context->drawLine(&a, &b, 2.0f);
    }
}

void ZT_View_TreeGraph::drawRow(ZT_Context* context, ZT_ViewControl* control, const ZT_Rect& row,
                                ZT_Colour* text) {
    const bool selected = (control->getEditFlags() & kEditSelected) != 0;
    if (ZT_Colour* cell = getColour(selected ? 4 : 3)) {
        ZT_Rect r = row;
        context->setColour(cell);
        context->fillRect(&r);
    }
    if (ZT_Colour* border = getColour(1)) {
        // The half-unit offset centres a line of width 1 on a pixel row instead of on the edge
        // between two.
        vec2 a = {row.x, row.y + 0.5f}, b = {row.x + row.w, row.y + 0.5f};
        context->setColour(border);
        context->drawLine(&a, &b, 1.0f);
        vec2 c = {row.x, row.y + row.h - 1 + 0.5f}, d = {row.x + row.w, row.y + row.h - 1 + 0.5f};
        context->setColourRGBA32(0x000000FF);
        context->drawLine(&c, &d, 1.0f);
    }
    ZT_Rect content = {row.x + 1, row.y + 1, row.w - 2, row.h - 2};
    const float side = content.h;
    // Takes a column off the left while the right edge stays put, so whatever is drawn next gets
    // only the remaining space.
    auto advance = [&content](float by) {
        content.x += by;
        content.w -= by;
    };
    const bool hidden = (control->getEditFlags() & kEditHidden) != 0;
    ZT_Graphic* eye =
        m_viewMan != nullptr ? m_viewMan->getGraphic(hidden ? "empty" : "eye") : nullptr;
    if (eye != nullptr)
        advance(paintTreeGraphColumn(context, eye, content, side));
    else
        ZT_STD::printv("no eye");
    ZT_Graphic* icon = nullptr;
    if (m_viewMan != nullptr) {
        // A control of type "Hotspot" first asks for "GUI_ItemIconHotspot" and then for the plain
        // icon. The null test matters because appending a null pointer to a std::string is
        // undefined.
        const std::string typed = std::string("GUI_ItemIcon") +
                                  (control->getTypeName() != nullptr ? control->getTypeName() : "");
        icon = m_viewMan->getGraphic(typed.c_str());
        if (icon == nullptr) icon = m_viewMan->getGraphic("GUI_ItemIcon");
    }
    if (icon != nullptr) {
        paintTreeGraphColumn(context, icon, content, side);
        // Moves on by the icon's own width, not by the square it was centred in.
        advance(icon->getWidth());
    } else {
        ZT_STD::printv("no icon");
    }
    if (ZT_ViewControl* parent = control->getParentControl()) {
        advance(12);
        const ZT_Rect& p = parent->getBounds();
        const ZT_Rect& b = control->getBounds();
        // The miniature is scaled to the union of both boxes, because a child may reach outside
        // its parent.
        const float ux = std::min(p.x, b.x), uy = std::min(p.y, b.y);
        const float uw = std::max(p.x + p.w, b.x + b.w) - ux;
        const float uh = std::max(p.y + p.h, b.y + b.h) - uy;
        float s = uh > 0 ? (content.h - 4) / uh : 0;
        // Height sets the scale unless the result would be wider than twice the row content. For a
        // content height of 20 and a union of 400 by 100, 16/100 gives 0.16 and a width of 64,
        // over the limit of 40, so the scale becomes 0.1. A union without height gives scale 0,
        // which also avoids the division.
        if (uw * s > 2 * content.h && uw > 0) s = 2 * content.h / uw;
        ZT_Rect parentBox = {
            std::floor((p.x - ux) * s + content.x) - 0.5f,
            std::floor((content.h - uh * s) * 0.5f + (p.y - uy) * s + content.y) - 0.5f,
            std::floor(p.w * s), std::floor(p.h * s)};
        context->setColourRGBA32(0x000000FF);
        context->strokeRect(&parentBox, 1.0f);
        // Placed relative to the parent's drawn box, and at least 2 by 2 so that a tiny child can
        // still be seen.
        ZT_Rect box = {parentBox.x + std::floor((b.x - p.x) * s),
                       parentBox.y + std::floor((b.y - p.y) * s),
                       std::max(2.0f, std::floor(b.w * s)), std::max(2.0f, std::floor(b.h * s))};
        context->setColourRGBA32(0xFFFFFFFF);
        context->strokeRect(&box, 1.0f);
        advance(12 + parentBox.w);
    }
    if ((control->getFlags() & kTreeGraphNameMarks) != 0)
        context->setColourRGBA32(0x004000FF);
    else
        context->setColour(text);
    // Leaves a square free at the right for the child count, so a long name has its own space.
    ZT_Rect names = {content.x, content.y, content.w - side, content.h};
    const char* caption = nullptr;
    // The first port whose parameter has a long name supplies the caption; ports without a
    // parameter are passed over. Failing that, a label that is not empty is used, and otherwise
    // the name stands alone.
    for (int32_t i = 0; i < control->getNumPorts() && caption == nullptr; ++i)
        if (ZT_ViewControl_PortInstance* port = control->getPort(i);
            port != nullptr && port->parameter != nullptr)
            caption = port->parameter->longName;
    if (caption == nullptr) {
        const char* label = control->getLabelText();
        if (label != nullptr && label[0] != 0) caption = label;
    }
    if (caption != nullptr) {
        ZT_Rect top = {names.x, names.y + 3, names.w, names.h - 3};
        context->drawText(caption, &top, 0, 0);
        context->setFontSize(10);
        context->drawText(control->getName(), &names, 0, 2);
        // draw sets the size once before its loop, so it must be back at 12 for the count and the
        // next row.
        context->setFontSize(12);
    } else {
        context->drawText(control->getName(), &names, 0, 1);
    }
    if (const int32_t children = control->getNumChildren(); children > 0) {
        // Room enough: the prefix, ten digits of a positive 32-bit count and the terminator come
        // to 13 characters.
        char count[16];
        std::snprintf(count, sizeof count, "> %d", children);
        ZT_Rect square = {content.x + content.w - side, content.y, side, content.h};
        context->drawText(count, &square, 0, 1);
    }
}

void ZT_View_TreeGraph::clearSelection() {
    if (m_viewMan == nullptr) return;
    for (ZT_ViewControl* c = m_viewMan->getFirstSelected(); c != nullptr;) {
        // The successor is read before the flags change, so the walk does not depend on what that
        // change does to the selection list.
        ZT_ViewControl* next = c->getNextSelected();
        c->setEditFlags(c->getEditFlags() & ~uint32_t{kEditSelected});
        c->redraw();
        c = next;
    }
    m_viewMan->selectControl(nullptr, false);
}

// Sorts the press by position: header, right end, eye column, then the rest of the row. It returns
// true only where a drag may follow; stepping up or down a level, or hitting no row, returns
// false.
bool ZT_View_TreeGraph::mouseDown(const vec2& point, uint32_t modifiers) {
    m_dragged = nullptr;
    redraw();
    const float y = point.y - m_bounds.y;
    if (y <= m_header) {
        // A press on the header steps up one level, unless the shown control has no parent.
        if (m_shown != nullptr && m_shown->getParentControl() != nullptr)
            setShownNode(m_shown->getParentControl());
        return false;
    }
    ZT_ViewControl* control = rowAt(nullptr, y - m_header);
    if (control == nullptr) return false;
    ZT_STD::printv("TOUCH %s", control->getName());
    const float x = point.x - m_bounds.x;
    // The right end opens the control's own children. A control without children falls through,
    // and the press there selects or drags like the rest of the row.
    if (x > m_bounds.w - m_rowHeight && control->getFirstChildControl() != nullptr) {
        setShownNode(control);
        return false;
    }
    if (x < m_rowHeight) {
        openUndoStep("control visibility");
        control->redraw();
        control->setEditFlags(control->getEditFlags() ^ kEditHidden);
        // The mode takes the state the pressed row has just received, so a drag sets that same
        // state on further rows instead of flipping each. Pressing a visible row hides it, and
        // rows already hidden stay hidden.
        m_paintMode = (control->getEditFlags() & kEditHidden) != 0 ? kHide : kShow;
        return true;
    }
    const bool shift = (modifiers & 1) != 0;
    // On a selected row, Shift removes it from the selection and lets a drag remove more; a plain
    // press leaves the selection alone and starts a move.
    if ((control->getEditFlags() & kEditSelected) != 0) {
        if (shift) {
            if (m_viewMan != nullptr) m_viewMan->selectControl(control, false);
            m_paintMode = kDeselect;
        } else {
            openUndoStep("move control");
            m_paintMode = kMove;
            // Only this control is moved on release, even if others are selected too.
            m_dragged = control;
            m_dragY = point.y;
        }
        return true;
    }
    m_paintMode = kSelect;
    if (!shift) {
        // The old selection has to go before the pressed control is selected below, or that
        // control would be cleared with it.
        clearSelection();
        openUndoStep("move control");
        m_paintMode = kMove;
        m_dragged = control;
        m_dragY = point.y;
    }
    if (m_viewMan != nullptr) m_viewMan->selectControl(control, true);
    control->showInInspector();
    return true;
}

void ZT_View_TreeGraph::mouseDrag(const vec2& point, uint32_t modifiers) {
    ZT_STD::printv("ZT_View_TreeGraph::mouseDrag");
    const float x = point.x - m_bounds.x;
    if (x < 0 || x > m_bounds.w) return;
    const float y = point.y - m_bounds.y - m_header;
    const auto rows = static_cast<int32_t>((m_bounds.h - m_header) / m_rowHeight);
    if (y < 0) {
        // Holding the pointer over the header or below the last whole row scrolls by one row with
        // each drag event.
        mouseWheel(1, modifiers);
    } else if (y >= static_cast<float>(rows * m_rowHeight)) {
        mouseWheel(-1, modifiers);
    } else if (ZT_ViewControl* control = rowAt(nullptr, y)) {
        switch (m_paintMode) {
            case kHide:
            case kShow:
                control->setEditFlags(m_paintMode == kHide
                                          ? control->getEditFlags() | kEditHidden
                                          : control->getEditFlags() & ~uint32_t{kEditHidden});
                control->redraw();
                break;
            case kSelect:
                ZT_STD::printv("k_TreeViewPaintMode_Select");
                if ((control->getEditFlags() & kEditSelected) == 0 && m_viewMan != nullptr) {
                    ZT_STD::printv("yep");
                    m_viewMan->selectControl(control, true);
                    control->showInInspector();
                }
                break;
            case kDeselect:
                if ((control->getEditFlags() & kEditSelected) != 0 && m_viewMan != nullptr)
                    m_viewMan->selectControl(control, false);
                break;
            default:
                // A move only shifts the marker here; the child order changes on release.
                m_dragY = point.y;
                break;
        }
    }
    redraw();
}

void ZT_View_TreeGraph::mouseUp(const vec2& point, uint32_t modifiers) {
    const float x = point.x - m_bounds.x;
    // A release to the left or right of the control drops nothing but still ends the gesture.
    if (x >= 0 && x <= m_bounds.w) {
        const float y = point.y - m_bounds.y - m_header;
        const auto rows = static_cast<int32_t>((m_bounds.h - m_header) / m_rowHeight);
        if (y < 0 || y >= static_cast<float>(rows * m_rowHeight)) {
            // A release above or below the rows scrolls one row instead of dropping.
            mouseWheel(y < 0 ? 1.0f : -1.0f, modifiers);
        } else if (m_paintMode == kMove && m_dragged != nullptr) {
            if (ZT_ViewControl* target = rowAt(nullptr, y)) dropOn(target, m_dragY);
        }
    }
    endGesture();
}

void ZT_View_TreeGraph::dropOn(ZT_ViewControl* target, float y) {
    // A plain click on a row also ends up here. Going on would unlink the control and then insert
    // it next to itself.
    if (target == m_dragged) {
        ZT_STD::printv("on same!");
        return;
    }
    // The fraction tells which half of the row the marker was in: 2.35 rows means before the
    // target, 2.65 means after it.
    const float rows = (y - m_bounds.y - m_header) / m_rowHeight;
    const bool before = rows - std::floor(rows) < 0.5f;
    ZT_STD::printv(before ? "inserting before %s" : "inserting after %s", target->getName());
    // Must come before the previous sibling is read. With A, B, C and A dropped before B, the
    // sibling in front of B would otherwise be A itself; once A is out, B has none and A becomes
    // the first child.
    m_dragged->unlink();
    if (!before) {
        m_dragged->insertAfter(target);
    } else if (auto* previous = dynamic_cast<ZT_ViewControl*>(target->getPrevSibling())) {
        m_dragged->insertAfter(previous);
    } else if (ZT_ViewControl* parent = target->getParentControl()) {
        m_dragged->insertAsFirstChild(parent);
    }
}

// Run at each mouseUp, dropped or not. The mode and pointer are cleared together so that no marker
// remains, and the shown control is repainted because its child order may have changed.
void ZT_View_TreeGraph::endGesture() {
    m_paintMode = kHide;
    m_dragged = nullptr;
    redraw();
    if (m_shown != nullptr) m_shown->redraw();
}

void ZT_View_TreeGraph::mouseWheel(float delta, uint32_t) {
    // A positive delta scrolls towards the start: from 3, delta 1 gives 2 and delta -1 gives 4.
    // The cast drops fractions, so a delta of 0.5 does not move the list.
    m_scroll = std::max(0, m_scroll - static_cast<int32_t>(delta));
    // Called only for its side effect of limiting the scroll at the far end; the max above guards
    // just the start.
    rowAt(nullptr, 0);
    redraw();
}
