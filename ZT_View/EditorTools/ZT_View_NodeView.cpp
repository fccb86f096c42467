#include "ZT_View/EditorTools/ZT_View_NodeView.h"

#include "Platform/ZT_EditorKeys.h"
#include "ZT_View/Graphics/ZT_Colour.h"
#include "ZT_View/Graphics/ZT_Context.h"
#include "ZT_View/Graphics/ZT_Graphic.h"
#include "ZT_View/Stack/ZT_View_StackElement.h"
#include "ZT_View/ViewMan/ZT_ViewMan.h"
#include "ZT_View/ViewMan/ZT_ViewMessages.h"
#include "ZT_View/ZT_UndoObject.h"
#include "ZentrixFrame/ZT_Log.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

const char kNodeViewColours[5][32] = {"BackGround", "Border", "Text", "Cell back", "Cell selected"};

// The layers below a displayed layer: their places, hidden marks and
// names, restorable as one undo step. The layers belong to their stack
// graphic, which outlives the history; the view that redraws them may not.
class ZT_NodeTreeUndo : public ZT_UndoObject {
public:
    ZT_NodeTreeUndo(ZT_ViewMan* vm, const char* label, ZT_View_StackElement* root,
                    ZT_ViewControl* view)
        : ZT_UndoObject(vm, label), m_root(root), m_view(view) {
        watchControl(view);
        capture(m_old);
    }
    bool end() override {
        capture(m_new);
        return !same(m_old, m_new);
    }
    void undo() override { restore(m_old); }
    void redo() override { restore(m_new); }

protected:
    bool controlRemoved(ZT_ViewControl*) override {
        m_view = nullptr;
        return false;
    }

private:
    struct Entry {
        ZT_View_StackElement* node;
        ZT_View_StackElement* parent;
        bool hidden;
        std::string name;
    };
    void walk(ZT_View_StackElement* first, std::vector<Entry>& out) {
        for (ZT_View_StackElement* e = first; e != nullptr; e = e->next()) {
            out.push_back({e, e->parent(), e->isHidden(), e->getName()});
            walk(e->firstChild(), out);
        }
    }
    void capture(std::vector<Entry>& out) {
        out.clear();
        if (m_root != nullptr) walk(m_root->firstChild(), out);
    }
    static bool same(const std::vector<Entry>& a, const std::vector<Entry>& b) {
        if (a.size() != b.size()) return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (a[i].node != b[i].node || a[i].parent != b[i].parent ||
                a[i].hidden != b[i].hidden || a[i].name != b[i].name)
                return false;
        return true;
    }
    void restore(const std::vector<Entry>& state) {
        // Every layer out of its place, then back in pre-order: each is
        // appended to its parent after the siblings restored before it.
        for (const Entry& e : state) e.node->unlink();
        for (const Entry& e : state) {
            if (e.parent != nullptr) e.parent->add(e.node);
            e.node->setName(e.name.c_str());
            e.node->setHidden(e.hidden);
        }
        if (m_view != nullptr) m_view->redraw();
    }
    ZT_View_StackElement* m_root;
    ZT_ViewControl* m_view;
    std::vector<Entry> m_old, m_new;
};

}  // namespace

ZT_ViewControl* ZT_View_NodeView::create(ZT_ViewMan* viewMan, const ZT_Rect* bounds) {
    auto* view = new ZT_View_NodeView(viewMan, bounds);
    view->setFactory(&ZT_View_NodeView::create);
    return view;
}

ZT_View_NodeView::ZT_View_NodeView(ZT_ViewMan* viewMan, const ZT_Rect* bounds)
    : ZT_ViewControl(viewMan, bounds) {
    nameAfterType(kTypeName);
    declareSlots(0, 0, nullptr, 0, nullptr, 5, kNodeViewColours, 0, nullptr, false);
}

void ZT_View_NodeView::setRoot(ZT_View_StackElement* node) {
    m_displayed = node;
    m_firstRow = 0;
    redraw();
}

ZT_View_StackElement* ZT_View_NodeView::nodeAtRow(int32_t n, int32_t* depth) {
    if (m_displayed == nullptr || n < 0) return nullptr;
    int32_t count = 0;
    ZT_View_StackElement* found = nullptr;
    int32_t foundDepth = 0;
    // Pre-order over listed layers; open folders descend while the depth
    // allows it.
    struct Walker {
        ZT_View_NodeView& view;
        int32_t wanted;
        int32_t& count;
        ZT_View_StackElement*& found;
        int32_t& foundDepth;
        void walk(ZT_View_StackElement* first, int32_t d) {
            for (ZT_View_StackElement* e = first; e != nullptr && found == nullptr; e = e->next()) {
                if (!e->isListed()) continue;
                if (count == wanted) {
                    found = e;
                    foundDepth = d;
                    return;
                }
                ++count;
                if (view.m_hierarchy && d < kMaxDepth && e->isExpandable() && !e->isCollapsed() &&
                    e->firstChild() != nullptr)
                    walk(e->firstChild(), d + 1);
            }
        }
    } walker{*this, n, count, found, foundDepth};
    walker.walk(m_displayed->firstChild(), 0);
    if (depth != nullptr) *depth = foundDepth;
    return found;
}

int32_t ZT_View_NodeView::countRows() {
    int32_t rows = 0;
    while (nodeAtRow(rows) != nullptr) ++rows;
    return rows;
}

int32_t ZT_View_NodeView::visibleRowsForMouse() const {
    return static_cast<int32_t>((m_bounds.h - kHeaderHeight) / kRowHeight);
}

void ZT_View_NodeView::clampFirstRow(int32_t rows, int32_t visible) {
    if (rows < m_firstRow + visible) m_firstRow = std::max(0, rows - visible);
}

int32_t ZT_View_NodeView::rowAt(const vec2& point) const {
    return static_cast<int32_t>((point.y - m_bounds.y - kHeaderHeight) / kRowHeight);
}

bool ZT_View_NodeView::canDrop(ZT_View_StackElement* target, ZT_View_StackElement* dragged) {
    for (ZT_View_StackElement* n = target; n != nullptr && n != m_displayed; n = n->parent())
        if (n == dragged) {
            ZT_STD::printv("Collision: on same!");
            return false;
        }
    return true;
}

bool ZT_View_NodeView::mouseDown(const vec2& point, uint32_t modifiers) {
    m_dragged = nullptr;
    m_renaming = false;
    if (m_displayed == nullptr) return false;
    const float px = point.x - m_bounds.x, py = point.y - m_bounds.y;
    if (py <= kHeaderHeight && px >= 0 && px <= kHeaderHeight) {
        if (m_displayed->parent() != nullptr) {
            m_displayed = m_displayed->parent();
            m_firstRow = 0;
            redraw();
        }
        return false;
    }
    const int32_t rows = countRows();
    const int32_t visible = visibleRowsForMouse();
    clampFirstRow(rows, visible);
    const int32_t r = rowAt(point);
    int32_t depth = 0;
    ZT_View_StackElement* node =
        py <= kHeaderHeight || r >= visible ? nullptr : nodeAtRow(m_firstRow + r, &depth);
    if (node == nullptr) {
        m_displayed->deselectAll();
        redraw();
        return false;
    }
    ZT_STD::printv("TOUCH %s", node->getName());
    if (px > m_bounds.w - 40 && node->firstChild() != nullptr) {
        m_displayed = node;
        m_firstRow = 0;
        redraw();
        return false;
    }
    const bool shift = (modifiers & ZT_Modifier::Shift) != 0;
    if (px < 40) {
        if (m_viewMan != nullptr)
            m_viewMan->addUndoObject(
                new ZT_NodeTreeUndo(m_viewMan, "layer visibility", m_displayed, this));
        node->nodeTouched();
        const bool wasHidden = node->isHidden();
        node->setHidden(!wasHidden);
        m_paintMode = wasHidden ? kShow : kHide;
        redraw();
        return true;
    }
    if (node->isExpandable() && node->firstChild() != nullptr &&
        px < static_cast<int32_t>(depth * kIndent + 40 + 10)) {
        node->setCollapsed(!node->isCollapsed());
        redraw();
        return false;
    }
    if (node->isSelected()) {
        if (shift) {
            node->setSelected(false);
            m_paintMode = kDeselect;
        } else {
            if (m_viewMan != nullptr)
                m_viewMan->addUndoObject(
                    new ZT_NodeTreeUndo(m_viewMan, "move layer", m_displayed, this));
            m_paintMode = kMove;
            m_dragged = node;
            m_dragY = point.y;
        }
    } else {
        m_paintMode = kSelect;
        if (shift) {
            node->setSelected(true);
        } else {
            if (m_displayed->firstChild() != nullptr) m_displayed->firstChild()->deselectAll();
            if (m_viewMan != nullptr)
                m_viewMan->addUndoObject(
                    new ZT_NodeTreeUndo(m_viewMan, "move layer", m_displayed, this));
            m_dragged = node;
            m_paintMode = kMove;
            m_dragY = point.y;
            node->setSelected(true);
        }
    }
    redraw();
    return true;
}

void ZT_View_NodeView::mouseDrag(const vec2& point, uint32_t) {
    ZT_STD::printv("ZT_View_NodeView::mouseDrag");
    const float px = point.x - m_bounds.x, py = point.y - m_bounds.y;
    if (px < 0 || px > m_bounds.w || m_displayed == nullptr) return;
    const int32_t r = rowAt(point);
    ZT_View_StackElement* node =
        r < visibleRowsForMouse() && py > kHeaderHeight ? nodeAtRow(m_firstRow + r) : nullptr;
    if (py <= kHeaderHeight) {
        mouseWheel(1, 0);
    } else if (node == nullptr) {
        mouseWheel(-1, 0);
    } else {
        switch (m_paintMode) {
            case kHide:
                node->nodeTouched();
                node->setHidden(true);
                break;
            case kShow:
                node->nodeTouched();
                node->setHidden(false);
                break;
            case kSelect:
                ZT_STD::printv("k_TreeViewPaintMode_Select");
                if (!node->isSelected()) {
                    ZT_STD::printv("yep");
                    node->setSelected(true);
                    node->nodeTouched();
                }
                break;
            case kDeselect:
                if (node->isSelected()) {
                    node->setSelected(false);
                    node->nodeTouched();
                }
                break;
            default:
                m_dragY = point.y;
                break;
        }
    }
    redraw();
}

void ZT_View_NodeView::moveDraggedNode(ZT_View_StackElement* target) {
    ZT_View_StackElement* node = m_dragged;
    if (node == nullptr || target == nullptr || node == target) return;
    const float rows = (m_dragY - (m_bounds.y + kHeaderHeight)) / kRowHeight;
    const float f = rows - std::floor(rows);
    if (f < 0.5f) {
        ZT_STD::printv("inserting before %s", target->getName());
        node->unlink();
        target->insertBefore(node);
    } else if (target->isExpandable()) {
        if (ZT_View_StackElement* first = target->firstChild()) {
            ZT_STD::printv("inserting into folder before %s", first->getName());
            node->unlink();
            first->insertBefore(node);
        } else {
            ZT_STD::printv("inserting into folder %s", target->getName());
            node->unlink();
            target->add(node);
        }
    } else {
        ZT_STD::printv("inserting after %s", target->getName());
        node->unlink();
        if (ZT_View_StackElement* after = target->next())
            after->insertBefore(node);
        else if (ZT_View_StackElement* parent = target->parent())
            parent->add(node);
    }
    node->notifyChanged();
}

void ZT_View_NodeView::mouseUp(const vec2& point, uint32_t) {
    const float px = point.x - m_bounds.x, py = point.y - m_bounds.y;
    const int32_t r = rowAt(point);
    ZT_View_StackElement* node =
        m_displayed != nullptr && py > kHeaderHeight && r < visibleRowsForMouse()
            ? nodeAtRow(m_firstRow + r)
            : nullptr;
    const bool outside = px < 0 || px > m_bounds.w;
    if (node != nullptr || outside) {
        if (node != nullptr && !outside && m_paintMode == kMove && m_dragged != nullptr &&
            canDrop(node, m_dragged))
            moveDraggedNode(node);
        m_paintMode = kHide;
        m_dragged = nullptr;
        redraw();
        if (m_displayed != nullptr) m_displayed->nodeTouched();
        return;
    }
    if (py <= kHeaderHeight)
        mouseWheel(1, 0);
    else
        mouseWheel(-1, 0);
    m_paintMode = kHide;
    m_dragged = nullptr;
}

void ZT_View_NodeView::mouseWheel(float delta, uint32_t) {
    m_firstRow = std::max(0, m_firstRow - static_cast<int32_t>(delta));
    clampFirstRow(countRows(), visibleRowsForMouse());
    redraw();
}

void ZT_View_NodeView::mouseDoubleClick(const vec2& point, uint32_t) {
    if (m_displayed == nullptr || m_viewMan == nullptr) return;
    const int32_t r = rowAt(point);
    if (point.y - m_bounds.y <= kHeaderHeight || r >= visibleRowsForMouse()) return;
    ZT_View_StackElement* node = nodeAtRow(m_firstRow + r);
    if (node == nullptr || !node->isRenamable()) return;
    m_dragged = node;
    m_renaming = true;
    std::snprintf(m_renameText, sizeof m_renameText, "%s", node->getName());
    // A single-line field: Return accepts the name.
    m_viewMan->openTextInput(this, 32, m_renameText, m_renameText, false);
}

void ZT_View_NodeView::receiveMessage(ZT_Object* sender, int32_t id, int32_t argument, void* data) {
    if (id == ZT_ViewMessage_TextInputEnded && data == m_renameText) {
        ZT_View_StackElement* node = m_dragged;
        const bool apply = m_renaming && argument == 0 && node != nullptr && !isInEditMode() &&
                           std::strcmp(node->getName(), m_renameText) != 0;
        m_renaming = false;
        m_dragged = nullptr;
        if (apply && m_viewMan != nullptr) {
            m_viewMan->addUndoObject(
                new ZT_NodeTreeUndo(m_viewMan, "rename layer", m_displayed, this));
            node->setName(m_renameText);
            node->notifyChanged();
            m_viewMan->closeUndoGroup();
        }
        redraw();
        return;
    }
    ZT_ViewControl::receiveMessage(sender, id, argument, data);
}

void ZT_View_NodeView::draw(ZT_Context* context) {
    const float x = m_bounds.x, y = m_bounds.y, w = m_bounds.w, h = m_bounds.h;
    if (ZT_Colour* back = getColour(0)) {
        context->setColour(back);
        ZT_Rect r = m_bounds;
        context->fillRect(&r);
    }
    ZT_Colour* text = getColour(2);
    if (text == nullptr && m_viewMan != nullptr) text = m_viewMan->getColour("black");
    context->setFontSize(12);
    const auto visible = static_cast<int32_t>((h - 25) / kRowHeight);
    if (m_displayed != nullptr) clampFirstRow(countRows(), visible);
    ZT_Graphic* eye = m_viewMan != nullptr ? m_viewMan->getGraphic("eye") : nullptr;
    ZT_Graphic* empty = m_viewMan != nullptr ? m_viewMan->getGraphic("empty") : nullptr;
    ZT_Graphic* itemIcon = m_viewMan != nullptr ? m_viewMan->getGraphic("GUI_ItemIcon") : nullptr;
    for (int32_t i = 0; i < visible && m_displayed != nullptr; ++i) {
        int32_t depth = 0;
        ZT_View_StackElement* node = nodeAtRow(m_firstRow + i, &depth);
        if (node == nullptr) break;
        const float rowY = y + kHeaderHeight + i * kRowHeight;
        ZT_Rect row = {x + 1, rowY, w - 2, kRowHeight};
        if (ZT_Colour* cell = getColour(node->isSelected() ? 4 : 3)) {
            context->setColour(cell);
            context->fillRect(&row);
        }
        if (ZT_Colour* border = getColour(1)) {
            vec2 a = {row.x, rowY + 0.5f}, b = {row.x + row.w, rowY + 0.5f};
            context->setColour(border);
            context->drawLine(&a, &b, 1.0f);
            vec2 c = {row.x, rowY + 39.5f}, d = {row.x + row.w, rowY + 39.5f};
            context->setColourRGBA32(0x000000FF);
            context->drawLine(&c, &d, 1.0f);
        }
        const ZT_Rect content = {row.x + 1, row.y + 1, row.w - 2, row.h - 2};
        ZT_Graphic* mark = node->isHidden() ? empty : eye;
        if (mark != nullptr) {
            ZT_Rect r = {content.x + (kRowHeight - mark->getWidth()) / 2,
                         content.y + (content.h - mark->getHeight()) / 2, mark->getWidth(),
                         mark->getHeight()};
            mark->paintSimple(context, &r, 0.0f);
        } else {
            ZT_STD::printv("no eye");
        }
        float cx = content.x + kRowHeight + depth * kIndent;
        if (m_hierarchy && node->isExpandable() && node->firstChild() != nullptr) {
            const float m = (kRowHeight - 8) / 2;
            vec2 tri[3];
            if (node->isCollapsed()) {
                tri[0] = {cx + 1, content.y + m};
                tri[1] = {cx + 1, content.y + m + 10};
                tri[2] = {cx + 9, content.y + m + 5};
            } else {
                tri[0] = {cx, content.y + m + 1};
                tri[1] = {cx + 5, content.y + m + 9};
                tri[2] = {cx + 10, content.y + m + 1};
            }
            context->setColourRGBA32(0x000000FF);
            context->fillPath(tri, 3);
            cx += 12;
        }
        if (itemIcon != nullptr) {
            ZT_Rect r = {cx, content.y + (content.h - itemIcon->getHeight()) / 2,
                         itemIcon->getWidth(), itemIcon->getHeight()};
            itemIcon->paintSimple(context, &r, 0.0f);
            cx += itemIcon->getWidth();
        } else {
            ZT_STD::printv("no icon");
        }
        context->setColour(text);
        ZT_Rect name = {cx + 10, content.y, content.x + content.w - 40 - (cx + 10), content.h};
        context->drawText(node->getName(), &name, 0, 1);
        if (const int32_t children = node->getNumChildren(); children > 0) {
            char count[16];
            std::snprintf(count, sizeof count, "> %d", children);
            ZT_Rect square = {content.x + content.w - 40, content.y, 40, content.h};
            context->drawText(count, &square, 1, 1);
        }
    }
    if (m_paintMode == kMove && m_dragged != nullptr) {
        ZT_Rect band = {x, m_dragY - kRowHeight / 2, w, kRowHeight};
        context->setColourRGBA32(0xFFFFFF40);
        context->fillRect(&band);
        const float lineY =
            y + kHeaderHeight +
            kRowHeight * static_cast<int32_t>((m_dragY - y - kHeaderHeight) / kRowHeight + 0.5f);
        vec2 a = {x, lineY}, b = {x + w, lineY};
        context->setColourRGBA32(0x000000FF);
        context->drawLine(&a, &b, 2.0f);
    }
    context->setColour(text);
    if (m_displayed != nullptr) {
        if (m_displayed->parent() != nullptr) {
            ZT_Rect up = {x, y, kHeaderHeight, kHeaderHeight};
            context->drawText("up", &up, 1, 1);
        }
        ZT_Rect title = {x + kHeaderHeight, y, w - kHeaderHeight, kHeaderHeight};
        context->drawText(m_displayed->getName(), &title, 1, 1);
    }
}
