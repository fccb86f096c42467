// ZT_ViewControl: painting of the tree, repaint requests, visibility,
// moving, resizing, scaling and aligning with the children, and the GUI
// editor's selection chain.
//
// Tree-walk convention: an operation with a withSiblings argument visits
// this control, its subtree through the first child (always with its
// siblings) and, when asked, the siblings after it; siblings are walked
// iteratively, children by recursion. A withSelection argument continues
// on nextSelected.
#include "ZT_View/ControlBase/ZT_ViewControl.h"

#include "ZT_View/Graphics/ZT_Colour.h"
#include "ZT_View/Graphics/ZT_Context.h"
#include "ZT_View/Graphics/ZT_Graphic.h"
#include "ZT_View/ZT_UndoObject.h"
#include "ZT_View/ViewMan/ZT_ViewMan.h"
#include "ZT_View/ViewMan/ZT_ViewMessages.h"
#include "ZentrixFrame/ZT_Log.h"
#include "ZentrixFrame/ZT_parameter.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// The editor frame colours (0xRRGGBBAA), a row per control kind, an entry
// per selection state: none, selected, inside a selected control, both.
constexpr uint32_t kFrameGreen[4] = {0x80FF8040, 0x00FF00FF, 0x80FF80A0, 0x00FF00A0};
constexpr uint32_t kFrameCyan[4] = {0x80FFFF40, 0x00FFFFFF, 0x8080FFA0, 0x00FFFFA0};
// The alpha byte follows the same pattern in the three rows: 0x40 when unselected, 0xFF when
// selected itself, 0xA0 for the two states inside a selected control.
constexpr uint32_t kFrameRed[4] = {0x8080FF40, 0xFF0000FF, 0x8080FFA0, 0xFF0000A0};

}  // namespace

// --- Painting ---

void ZT_ViewControl::paintTree(ZT_Context* context, const ZT_Rect* dirty, bool drawSelf,
                               bool drawOverlays, bool withSiblings) {
    for (ZT_ViewControl* c = this; c != nullptr; c = withSiblings ? c->getNextControl() : nullptr) {
        // Skipping here also skips the subtree, so children of a hidden control are not painted
        // even when their own flag says visible.
        if (!c->isVisible(true)) continue;
        context->setFont(nullptr);
        // A null dirty rectangle paints everything. Otherwise the test uses the control's own
        // bounds, and the branch below decides whether the children still need a look.
        if (dirty == nullptr || rectsMeet(c->m_bounds, *dirty)) {
            context->setFont(nullptr);
            if (drawSelf) c->draw(context);
            if (drawOverlays) c->drawOverlay(context);
            // Children are painted between the two overlay steps: the control's overlay lies under
            // them, while whatever drawAfterChildren adds, such as the lock mark, ends up on top.
            if (ZT_ViewControl* child = c->getFirstChildControl())
                child->paintTree(context, dirty, drawSelf, drawOverlays, true);
            context->setFont(nullptr);
            if (drawOverlays) c->drawAfterChildren(context);
        } else if (c->isInEditMode() || !c->isContainer()) {
            // A container's children lie inside it; others' may lie anywhere.
            if (ZT_ViewControl* child = c->getFirstChildControl())
                child->paintTree(context, dirty, drawSelf, drawOverlays, true);
        }
    }
}

// Unlike paintTree, this tests neither visibility nor a dirty area and draws no overlays, so
// hidden controls are drawn too.
void ZT_ViewControl::drawSubtree(ZT_Context* context, bool withSiblings) {
    for (ZT_ViewControl* c = this; c != nullptr; c = withSiblings ? c->getNextControl() : nullptr) {
        c->draw(context);
        if (ZT_ViewControl* child = c->getFirstChildControl()) child->drawSubtree(context, true);
    }
}

void ZT_ViewControl::drawOverlay(ZT_Context* context) {
    if (!isInEditMode()) {
        if (m_viewMan != nullptr && m_viewMan->isKeyControlEnabled() &&
            m_viewMan->getFocusControl() == this && acceptsKeyControl()) {
            // The colour is set here and null colours are passed on, because drawKeyFocus keeps
            // the context's current colour when it gets none. The value is orange at about half
            // opacity.
            context->setColourRGBA32(0xFF800080);
            drawKeyFocus(context, false, nullptr, nullptr);
            m_keyFocusDrawn = true;
        }
        return;
    }
    drawEditOverlay(context);
}

void ZT_ViewControl::drawEditOverlay(ZT_Context* context) {
    // Half a pixel of inset keeps a stroke of width 1, centred on its path, inside the bounds.
    // With x 10 and w 100 the path runs from 10.5 to 109.5 and the stroke covers 10 to 110.
    ZT_Rect r = {m_bounds.x + 0.5f, m_bounds.y + 0.5f, m_bounds.w - 1.0f, m_bounds.h - 1.0f};
    // The order of the tests matters when several flags are set: green wins over cyan, and red is
    // what remains.
    const uint32_t* row = (m_typeMask & kFlagEditMarkGreen) != 0 ? kFrameGreen
                          : (m_typeMask & (kFlagEditMarkCyan | kFlagEditMarkCyan2)) != 0
                              ? kFrameCyan
                              : kFrameRed;
    const uint32_t marks = m_editFlags & (kEditSelected | kEditInsideSelected);
    const int entry = marks == (kEditSelected | kEditInsideSelected) ? 3
                      : marks == kEditInsideSelected                 ? 2
                      : marks == kEditSelected                       ? 1
                                                                     : 0;
    context->setColourRGBA32(row[entry]);
    context->strokeRect(&r, 1.0f);
    // Handles appear just for entry 1, selected without a selected ancestor, which is the same
    // condition selectionWalk uses to put a control on the chain. The locking flags suppress them.
    if (entry == 1 && (m_editFlags & (kEditLocked | kEditNoLockItem | kEditMoveOnly)) == 0 &&
        m_viewMan != nullptr && m_viewMan->isLiveScaleOn()) {
        const float x = r.x, y = r.y, w = r.w, h = r.h;
        // Top-left corners of the eight 5x5 handles, placed so that the outer ones end flush with
        // the frame. With x 10.5 and w 99 the handles start at 10.5, 58 and 104.5, and the last
        // one ends at 109.5.
        const vec2 corners[8] = {{x, y},
                                 {x + w / 2 - 2, y},
                                 {x + w - 5, y},
                                 {x, y + h / 2 - 2},
                                 {x + w - 5, y + h / 2 - 2},
                                 {x, y + h - 5},
                                 {x + w / 2 - 2, y + h - 5},
                                 {x + w - 5, y + h - 5}};
        for (const vec2& p : corners) {
            ZT_Rect handle = {p.x, p.y, 5, 5};
            context->fillRect(&handle);
        }
    }
    if ((m_typeMask & (kFlagEditMarkCyan | kFlagEditMarkCyan2 | kFlagEditMarkGreen)) != 0) {
        context->setFontSize(10);
        context->drawTextNative(m_name, &r, 1, 0);
    }
}

void ZT_ViewControl::drawAfterChildren(ZT_Context* context) {
    if (m_visible) drawLockMark(context, &m_bounds);
}

// Marks a control as locked as soon as one of its ports has a locked parameter. The loop returns
// after the first hit, so several locked ports still give one mark. Containers get none.
void ZT_ViewControl::drawLockMark(ZT_Context* context, const ZT_Rect* rect) {
    if (m_container || rect == nullptr) return;
    for (int32_t i = 0; i < m_numPorts; ++i) {
        const ZT_parameter* p = m_ports[i].parameter;
        if (p == nullptr || (p->flags & ZT_ParamFlag_Locked) == 0) continue;
        ZT_Graphic* lock = m_viewMan != nullptr ? m_viewMan->getGraphic("Lock") : nullptr;
        if (lock != nullptr) {
            lock->load();
            float w = lock->getWidth(), h = lock->getHeight();
            // Shrinks to the height first, then to the width, scaling both sides each time so the
            // proportions hold; a small graphic is not enlarged. A 100x50 graphic in a 20x20
            // rectangle becomes 40x20, then 20x10.
            if (h > rect->h && h > 0) {
                w *= rect->h / h;
                h = rect->h;
            }
            if (w > rect->w && w > 0) {
                h *= rect->w / w;
                w = rect->w;
            }
            // Centred horizontally and resting on the bottom edge: the 20x10 result in a 20x20
            // rectangle starts 10 below its top.
            ZT_Rect r = {rect->x + (rect->w - w) / 2, rect->y + rect->h - h, w, h};
            lock->paint(context, &r, nullptr, nullptr, 0.0f, 0.0f, 1.0f);
        } else {
            context->setColourRGBA32(0xFF8800FF);
            context->setFontSize(10);
            ZT_Rect r = *rect;
            context->drawTextNative("locked", &r, 1, 1);
        }
        return;
    }
}

// A null colour means "use what the context has now", which drawOverlay relies on. The fill comes
// before the stroke so that the frame stays visible on top of it.
void ZT_ViewControl::drawKeyFocus(ZT_Context* context, bool fill, ZT_Colour* strokeColour,
                                  ZT_Colour* fillColour) {
    // The inset of 1 is half the stroke width of 2, so the frame's outer edge meets the bounds
    // instead of spilling over them.
    ZT_Rect frame = {m_bounds.x + 1, m_bounds.y + 1, m_bounds.w - 2, m_bounds.h - 2};
    if (hasRoundFocusFrame()) {
        vec2 centre = {frame.x + frame.w / 2, frame.y + frame.h / 2};
        // The further 1 taken off keeps the ring within the frame: bounds of 40x40 give a 38x38
        // frame and radius 18, and the stroke reaches from 17 to 19.
        const float radius = std::min(frame.w, frame.h) / 2 - 1;
        if (fill) {
            if (fillColour != nullptr) context->setColour(fillColour);
            context->fillArc(&centre, 0.0f, radius, 0.0f, 360.0f);
        }
        if (strokeColour != nullptr) context->setColour(strokeColour);
        context->strokeCircle(&centre, radius, 2.0f);
        return;
    }
    if (fill) {
        if (fillColour != nullptr) context->setColour(fillColour);
        context->fillRect(&frame);
    }
    if (strokeColour != nullptr) context->setColour(strokeColour);
    context->strokeRect(&frame, 2.0f);
}

void ZT_ViewControl::drawMidiLearnFrame(ZT_Context* context) {
    std::vector<ZT_parameter*> learnable;
    getLearnableParameters(learnable);
    if (learnable.empty() || m_viewMan == nullptr) return;
    bool armed = false;
    // One parameter waiting for MIDI learn is enough to arm the whole control. Once it is found,
    // the short circuit spares the remaining lookups.
    for (const ZT_parameter* p : learnable)
        armed = armed || m_viewMan->isMidiLearnTarget(p->ParamID) >= 0;
    // Assignments are read from the MIDI-assign map of the preference
    // store, which comes with the store.
    const bool assigned = false;
    ZT_Colour* stroke = m_viewMan->getColour(armed ? "CC select" : "CC unset");
    drawKeyFocus(context, assigned, stroke, m_viewMan->getColour("CC set"));
}

// Requests a repaint of the visible area from the view manager and draws nothing itself. A hidden
// control returns at once, so code that hides one must call this before clearing m_visible.
void ZT_ViewControl::redraw() {
    if (!m_visible || m_viewMan == nullptr) return;
    const ZT_Rect r = getVisibleBounds();
    // In edit mode the request goes out without the empty-area and top-layer tests below.
    if (isInEditMode()) {
        m_viewMan->redrawRect(&r);
        return;
    }
    if (r.w <= 0.0f || r.h <= 0.0f) return;
    // An area under the top layer needs no repaint, unless the control belongs to a raised layer
    // itself. The level may sit on an ancestor, so the parents are searched too; without that,
    // content of the top layer would be held back by its own layer.
    if (m_viewMan->isCoveredByTopLayer(&r)) {
        bool raised = false;
        for (const ZT_ViewControl* c = this; c != nullptr && !raised; c = c->getParentControl())
            raised = c->getTopLayerLevel() > 0;
        if (!raised) return;
    }
    m_viewMan->redrawRect(&r);
}

// --- Visibility ---

bool ZT_ViewControl::isVisible(bool respectEditHide) const {
    if (respectEditHide && (m_editFlags & kEditHidden) != 0) return false;
    return m_visible;
}

// The layer mask decides for this control alone. Its children are passed kAllLayers, so they
// follow their parent rather than the caller's mask.
void ZT_ViewControl::setVisible(bool visible, uint32_t layerMask, bool withSiblings) {
    if ((layerMask & m_layerMask) != 0) {
        // This has to come before the assignment, since redraw does nothing once m_visible is
        // false.
        if (m_visible && !visible) redraw();  // clear its area first
        m_visible = visible;
        // The selected mark goes on showing as well as on hiding, but the m_nextSelected link is
        // left as it was.
        m_editFlags &= ~uint32_t{kEditSelected};
        if (ZT_ViewControl* child = getFirstChildControl())
            child->setVisible(visible, kAllLayers, true);
    }
    redraw();
    if (!withSiblings) return;
    // Each sibling through its own override (a control that builds its
    // content when shown must hear of it wherever it sits among its
    // siblings), one at a time rather than down a chain of calls as deep as
    // the row is long.
    for (ZT_ViewControl* c = getNextControl(); c != nullptr; c = c->getNextControl())
        c->setVisible(visible, layerMask, false);
}

// Passes itself, not the original child, so each ancestor hears about its own direct child as the
// notice climbs to the root.
void ZT_ViewControl::childChanged(ZT_ViewControl* child) {
    if (ZT_ViewControl* parent = getParentControl()) parent->childChanged(this);
}

// Tells the direct parent by message, and just when this control is hidden; a visible one stays
// silent.
void ZT_ViewControl::notifyParentIfHidden() {
    if (m_visible) return;
    if (ZT_ViewControl* parent = getParentControl())
        parent->receiveMessage(this, ZT_ViewMessage_ChildChanged, 0, nullptr);
}

// --- Tree and geometry ---

void ZT_ViewControl::addControl(ZT_ViewControl* child, uint32_t layerMask, bool makeAbsolute) {
    if (child == nullptr) return;
    add(child);  // first child or the end of the chain; takes our host
    if (makeAbsolute) {
        // Only the child's subtree: the child starts no chain of its own.
        ZT_Tree* after = child->m_nextSibling;
        child->m_nextSibling = nullptr;
        // The child arrives with coordinates relative to this control, while m_bounds is kept
        // absolute throughout the tree. Adding a child whose bounds are already absolute needs
        // makeAbsolute false, or the offset is counted twice.
        child->translate({m_bounds.x, m_bounds.y});
        child->m_nextSibling = after;
    }
    child->setLayerMask(layerMask);
    if (m_viewMan != nullptr) m_viewMan->addControl(child, true);
    // The child takes over this control's visibility. Its siblings are left out, so adding one
    // control does not change the state of those already there.
    child->setVisible(m_visible, kAllLayers, false);
}

ZT_Rect ZT_ViewControl::getVisibleBounds() {
    if (isInEditMode()) {
        // In edit mode children may lie outside their parent and carry frames of their own, so the
        // area grows to include the descendants.
        ZT_Rect r = m_bounds;
        getExtent(&r, false);
        return r;
    }
    ZT_ViewControl* parent = getParentControl();
    if (parent == nullptr) return m_bounds;
    ZT_Rect r = getDrawBounds();
    if (!parent->isContainer()) return r;
    // Clips against the direct parent alone, and just if that is a container; ancestors further up
    // are not consulted.
    const ZT_Rect& p = parent->getBounds();
    const float left = std::max(r.x, p.x), top = std::max(r.y, p.y);
    const float right = std::min(r.x + r.w, p.x + p.w), bottom = std::min(r.y + r.h, p.y + p.h);
    // No overlap gives an empty rectangle instead of a negative size, and redraw drops it. A
    // parent spanning 0 to 100 and a control starting at 120 give left 120, right 100, hence width
    // 0.
    if (right - left < 0.0f || bottom - top < 0.0f) return {left, top, 0.0f, 0.0f};
    return {left, top, right - left, bottom - top};
}

// Without accumulate, rect is overwritten with this control's bounds and siblings are ignored.
// With it, rect is an input that grows by this control and the siblings after it. The descent into
// children happens in edit mode only.
void ZT_ViewControl::getExtent(ZT_Rect* rect, bool accumulate) {
    if (rect == nullptr) return;
    if (!accumulate) {
        *rect = m_bounds;
        if (isInEditMode())
            if (ZT_ViewControl* child = getFirstChildControl()) child->getExtent(rect, true);
        return;
    }
    for (ZT_ViewControl* c = this; c != nullptr; c = c->getNextControl()) {
        *rect = rectUnion(*rect, c->m_bounds);
        if (c->isInEditMode())
            if (ZT_ViewControl* child = c->getFirstChildControl()) child->getExtent(rect, true);
    }
}

float ZT_ViewControl::getRelativeX() const {
    const ZT_ViewControl* parent = getParentControl();
    return parent != nullptr ? m_bounds.x - parent->getBounds().x : m_bounds.x;
}

float ZT_ViewControl::getRelativeY() const {
    const ZT_ViewControl* parent = getParentControl();
    return parent != nullptr ? m_bounds.y - parent->getBounds().y : m_bounds.y;
}

void ZT_ViewControl::moveBy(bool withSiblings, bool withSelection, float dx, float dy) {
    for (ZT_ViewControl* c = this; c != nullptr; c = withSiblings ? c->getNextControl() : nullptr) {
        // Taken before anything moves, because in edit mode this area includes the children, which
        // move a few lines further down.
        const ZT_Rect old = c->getVisibleBounds();
        c->m_bounds.x += dx;
        c->m_bounds.y += dy;
        // Children hold absolute positions, so they must be shifted by the same amount to stay in
        // place within their parent.
        if (ZT_ViewControl* child = c->getFirstChildControl()) child->moveBy(true, false, dx, dy);
        // The chain is followed without siblings, so that neighbours of a selected control stay
        // where they are. Each call hands on to the next link until the chain ends.
        if (withSelection && c->isInSelection() && c->m_nextSelected != nullptr)
            c->m_nextSelected->moveBy(false, true, dx, dy);
        c->boundsChanged();
        if (c->m_visible && c->m_viewMan != nullptr) {
            // Both areas need a repaint: the old one to remove the former image, the new one to
            // show the control.
            if (old.w > 0.0f && old.h > 0.0f) c->m_viewMan->redrawRect(&old);
            c->redraw();
        }
    }
}

void ZT_ViewControl::moveTo(const vec2& point, bool withSelection) {
    // The target is turned into a distance, so with the selection included the other controls move
    // by that same distance and keep their arrangement; they do not all land on the point.
    moveBy(false, withSelection, point.x - m_bounds.x, point.y - m_bounds.y);
}

// Positive values push an edge outwards, negative ones pull it in. Children keep their positions
// and sizes, unlike in scaleBounds.
void ZT_ViewControl::changeBounds(bool withSelection, float growLeft, float growTop,
                                  float growRight, float growBottom) {
    if (m_visible) redraw();
    m_bounds.x -= growLeft;
    m_bounds.y -= growTop;
    // The size is held at 6 or more: width 10 with growRight -8 gives 6, not 2.
    m_bounds.w = std::max(6.0f, m_bounds.w + growLeft + growRight);
    m_bounds.h = std::max(6.0f, m_bounds.h + growTop + growBottom);
    if (withSelection && m_nextSelected != nullptr)
        m_nextSelected->changeBounds(true, growLeft, growTop, growRight, growBottom);
    if (m_visible) redraw();
    if (m_viewMan != nullptr && m_viewMan->isConstructionHistoryOn()) {
        // The receiver gets a pointer to this local array, so the values are valid just until the
        // block ends.
        float change[5] = {0.0f, growLeft, growTop, growRight, growBottom};
        sendMessage(ZT_ViewMask_Controls, ZT_ViewMessage_BoundsChanged, 0, change);
    }
    boundsChanged();
}

// Scales sizes about each control's top-left corner, which stays put, and scales the children's
// offsets from that corner by the same factors.
void ZT_ViewControl::scaleBounds(bool withSiblings, bool withSelection, float sx, float sy) {
    for (ZT_ViewControl* c = this; c != nullptr; c = withSiblings ? c->getNextControl() : nullptr) {
        if (c->m_visible) c->redraw();
        c->m_bounds.w *= sx;
        c->m_bounds.h *= sy;
        for (ZT_ViewControl* child = c->getFirstChildControl(); child != nullptr;
             child = child->getNextControl()) {
            // Scaling comes first and leaves the child's own corner alone; the move that follows
            // then carries its already scaled subtree along. Siblings are excluded because this
            // loop visits them itself.
            child->scaleBounds(false, false, sx, sy);
            // Moves by the change in offset. With the parent at x 100, the child at 120 and sx
            // 1.5, it moves by 20 * 0.5 = 10 to 130, and the offset has become 30.
            child->moveBy(false, false, (child->m_bounds.x - c->m_bounds.x) * (sx - 1.0f),
                          (child->m_bounds.y - c->m_bounds.y) * (sy - 1.0f));
        }
        if (withSelection && c->isInSelection() && c->m_nextSelected != nullptr)
            c->m_nextSelected->scaleBounds(withSiblings, true, sx, sy);
        c->boundsChanged();
        if (c->m_visible) c->redraw();
    }
}

// Turns relative coordinates into absolute ones, for this control, the siblings after it and their
// subtrees. Run it once per subtree, since a second pass would add the offsets again.
void ZT_ViewControl::translate(const vec2& offset) {
    for (ZT_ViewControl* c = this; c != nullptr; c = c->getNextControl()) {
        c->m_bounds.x += offset.x;
        c->m_bounds.y += offset.y;
        // The offset for the children is this control's new absolute corner, so it must be updated
        // first. With offset (100, 50), a control at (10, 5) goes to (110, 55), and its child at
        // (2, 3) goes to (112, 58).
        if (ZT_ViewControl* child = c->getFirstChildControl())
            child->translate({c->m_bounds.x, c->m_bounds.y});
        c->boundsChanged();
    }
}

void ZT_ViewControl::alignTo(const ZT_Rect* rect, int32_t mode, bool withSelection) {
    if (rect == nullptr) return;
    float x = m_bounds.x, y = m_bounds.y;
    const float w = m_bounds.w, h = m_bounds.h;
    // The mode packs two codes as horizontal * 6 + vertical. For each axis 1 is outside before the
    // rectangle, 2 its near edge, 3 centred, 4 its far edge, 5 outside after it, and 0 leaves the
    // axis alone. Mode 20 is 3 * 6 + 2: centred horizontally, aligned at the top.
    switch (mode / 6) {
        case 1:
            x = rect->x - w;
            break;
        case 2:
            x = rect->x;
            break;
        case 3:
            x = rect->x + (rect->w - w) / 2;
            break;
        case 4:
            x = rect->x + rect->w - w;
            break;
        case 5:
            x = rect->x + rect->w;
            break;
        default:
            break;
    }
    switch (mode % 6) {
        case 1:
            y = rect->y - h;
            break;
        case 2:
            y = rect->y;
            break;
        case 3:
            y = rect->y + (rect->h - h) / 2;
            break;
        case 4:
            y = rect->y + rect->h - h;
            break;
        case 5:
            y = rect->y + rect->h;
            break;
        default:
            break;
    }
    // The selection is not passed along, because each selected control needs a distance of its
    // own, worked out from its own size in the call at the end.
    moveBy(false, false, x - m_bounds.x, y - m_bounds.y);
    boundsChanged();
    if (withSelection && isInSelection() && m_nextSelected != nullptr)
        m_nextSelected->alignTo(rect, mode, true);
}

// Appends to found without clearing it, so results of several calls can be collected. The name
// must match exactly, including case.
void ZT_ViewControl::findControlsOfType(const char* typeName, std::vector<ZT_ViewControl*>& found) {
    if (typeName == nullptr) return;
    forEachInTree(true, [&](ZT_ViewControl* c) {
        const char* type = c->getTypeName();
        if (type != nullptr && std::strcmp(type, typeName) == 0) found.push_back(c);
    });
}

// --- GUI editor ---

void ZT_ViewControl::setEditMode(bool on) {
    // The flag is switched throughout the tree first; a single redraw of this control follows
    // instead of one per control.
    forEachInTree(true, [on](ZT_ViewControl* c) {
        c->m_editFlags =
            on ? (c->m_editFlags | kEditMode) : (c->m_editFlags & ~uint32_t{kEditMode});
    });
    redraw();
}

void ZT_ViewControl::addToSelection(ZT_ViewControl** tail, ZT_ViewControl* clicked, bool mark,
                                    bool clearOthers) {
    selectionWalk(tail, clicked, mark, clearOthers);
}

// Updates the marks and rebuilds the m_nextSelected chain in one pass, parents before children.
// The tail is shared by the whole recursion: it should point to a null pointer at the start and
// ends up at the last chained control. With a null tail the old links are cleared and no new ones
// are made. The mark argument says that an ancestor is selected.
void ZT_ViewControl::selectionWalk(ZT_ViewControl** tail, ZT_ViewControl* clicked, bool mark,
                                   bool clearOthers) {
    // The selection's marks are drawn in edit mode only (drawOverlay): a
    // control outside it is not redrawn for them. A click on a persistent
    // control selects it in every mode, and the redraw of a large one (the
    // MIDI-learn overlay over the whole editor) cost a full frame per click.
    const auto redrawMark = [](ZT_ViewControl* c) {
        if (c->isInEditMode()) c->redraw();
    };
    for (ZT_ViewControl* c = this; c != nullptr; c = c->getNextControl()) {
        constexpr uint32_t kMarks = kEditSelected | kEditInsideSelected;
        // Old marks go before the click is handled, otherwise the clicked control would lose its
        // new mark again.
        if (clearOthers && (c->m_editFlags & kMarks) != 0) {
            redrawMark(c);
            c->m_editFlags &= ~kMarks;
        }
        if (c == clicked) {
            c->m_editFlags |= kEditSelected;
            redrawMark(c);
            c->showInInspector();
        }
        if (mark) {
            // A repaint is requested just when the mark actually changes, here and in the opposite
            // case below.
            if ((c->m_editFlags & kEditInsideSelected) == 0) redrawMark(c);
            c->m_editFlags |= kEditInsideSelected;
        } else {
            if ((c->m_editFlags & kEditInsideSelected) != 0) redrawMark(c);
            c->m_editFlags &= ~uint32_t{kEditInsideSelected};
        }
        // Each link is reset when its control is reached; a control found later in the walk then
        // sets it through the tail. Stale links from an earlier selection cannot survive in the
        // part that is walked.
        c->m_nextSelected = nullptr;
        // Controls inside a selected one stay off the chain although they may be marked. moveBy
        // already carries children along, so chaining them too would move them twice.
        if ((c->m_editFlags & kMarks) == kEditSelected && tail != nullptr) {
            // The first control found becomes the chain's head in the view manager; later ones are
            // hooked on behind the tail.
            if (*tail != nullptr)
                (*tail)->m_nextSelected = c;
            else if (c->m_viewMan != nullptr)
                c->m_viewMan->setFirstSelected(c);
            *tail = c;
        }
        if (ZT_ViewControl* child = c->getFirstChildControl())
            child->selectionWalk(tail, clicked, mark || (c->m_editFlags & kMarks) != 0,
                                 clearOthers);
    }
}

// Starts at this control, so it lists the whole selection only when called on the head of the
// chain.
void ZT_ViewControl::printSelection() {
    for (ZT_ViewControl* c = this; c != nullptr; c = c->m_nextSelected)
        ZT_STD::printv("selected: %s\n", c->m_name);
}

// The target receives each control of the chain as the sender. The next link is read after the
// message returns, so the target must not destroy that control or change its link.
void ZT_ViewControl::selectionMessage(ZT_Object* target, int32_t id, int32_t argument, void* data) {
    for (ZT_ViewControl* c = this; c != nullptr; c = c->m_nextSelected) {
        ZT_STD::printv("ZT_ViewControl::selectionMessage %s", c->m_name);
        if (target != nullptr) target->receiveMessage(c, id, argument, data);
    }
}

void ZT_ViewControl::printGeometry() {
    if (isInEditMode()) showBoundsInfo(false);
}

void ZT_ViewControl::showBoundsInfo(bool changed) {
    // The display info is a shared record owned elsewhere and filled in place; a null view manager
    // or record ends the call quietly.
    ZT_displayInfo* info = m_viewMan != nullptr ? m_viewMan->getDisplayInfo(1) : nullptr;
    if (info == nullptr) return;
    info->object = this;
    std::snprintf(info->name, sizeof info->name, "%s", "Bounds");
    // Values are rounded to whole numbers for display, and the text is cut to fit the buffer.
    std::snprintf(info->value, sizeof info->value, "x/y %.0f/%.0f w/h %.0fx%.0f",
                  static_cast<double>(m_bounds.x), static_cast<double>(m_bounds.y),
                  static_cast<double>(m_bounds.w), static_cast<double>(m_bounds.h));
    m_viewMan->displayInfoChanged(1, changed);
}

void ZT_ViewControl::recordUndo(const char* label, int32_t kind, bool withChildren,
                                bool withSiblings) {
    if (m_viewMan == nullptr) return;
    // Kind 4 records a deletion, 0 and 1 record bounds and differ in the last argument. Other
    // kinds record nothing, yet the walk below still runs.
    if (kind == 4)
        m_viewMan->addUndoObject(new ZT_ViewControl_DeleteUndo(m_viewMan, label, this));
    else if (kind == 0 || kind == 1)
        m_viewMan->addUndoObject(new ZT_ViewControl_BoundsUndo(m_viewMan, label, this, kind == 0));
    if (withChildren)
        if (ZT_ViewControl* child = getFirstChildControl())
            child->recordUndo(label, kind, true, true);
    if (withSiblings)
        if (ZT_ViewControl* next = getNextControl())
            next->recordUndo(label, kind, withChildren, true);
    // Follows the selection chain whatever the two flags say, without the children or siblings of
    // the controls on it.
    if (m_nextSelected != nullptr) m_nextSelected->recordUndo(label, kind, false, false);
}

void ZT_ViewControl::deleteWithUndo() {
    // Leaves out children and siblings, but recordUndo still follows the chain, so one call on its
    // head covers the whole selection.
    recordUndo("delete control", 4, false, false);
}
