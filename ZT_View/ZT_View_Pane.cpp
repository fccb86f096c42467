// ZT_View_Pane: layers, visibility, the layer parameter, collapsing,
// clicks, messages and script lines. Painting is in ZT_View_PanePaint.cpp.
#include "ZT_View/ZT_View_Pane.h"

#include "Platform/ZT_EditorKeys.h"
#include "ZT_View/Graphics/ZT_Blend.h"
#include "ZT_View/Graphics/ZT_Colour.h"
#include "ZT_View/Graphics/ZT_Context.h"
#include "ZT_View/Graphics/ZT_Graphic.h"
#include "ZT_View/Shapes/ZT_RoundRect.h"
#include "ZT_View/ViewMan/ZT_ViewMan.h"
#include "ZT_View/ViewMan/ZT_ViewMessages.h"
#include "ZT_View/Interface/ZT_View_Interface.h"
#include "ZentrixFrame/ZT_GuiScriptTokenizer.h"
#include "ZentrixFrame/ZT_Log.h"
#include "ZentrixFrame/ZT_Strings.h"
#include "ZentrixFrame/ZT_parameter.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// The layer port takes an integer parameter, which the pane also writes, or a meter, which it only
// polls (see setLayer and timer).
const int32_t kLayerTypes[] = {k_integer, k_meter};
const ZT_PortDescriptor kPanePorts[] = {{0, "LayerMem", 2, kLayerTypes}};
// The order gives the colour indices: getColour(2) in showNamedLayer is "BackHighlight", so
// inserting a name before it would change what that method tests.
const char kPaneColours[][32] = {"Background", "Border", "BackHighlight", "Tint"};
const char kPaneGraphics[][32] = {"PaneBackground"};

// The drag of a movable pane: where it began (one drag at a time).
struct PaneDrag {
    // Both are set in mouseDown; mouseDrag adds the pointer's distance from start to the position
    // in bounds.
    vec2 start = {0, 0};
    ZT_Rect bounds = {0, 0, 0, 0};
} s_paneDrag;

// A collapsing pane's parent must reach below the pane's bottom minus
// this much before it shrinks (and the other way round to grow again).
constexpr float kCollapseSlack = 5.0f;

}  // namespace

// --- Construction ---

ZT_ViewControl* ZT_View_Pane::create(ZT_ViewMan* viewMan, const ZT_Rect* bounds) {
    auto* pane = new ZT_View_Pane(viewMan, bounds);
    pane->nameAfterType("Pane");
    pane->setFactory(&ZT_View_Pane::create);
    return pane;
}

// Differs from create only in being collapsible: a layer named "-" then takes the pane's height
// out of its parent (applyCollapse).
ZT_ViewControl* ZT_View_Pane::createCollapsible(ZT_ViewMan* viewMan, const ZT_Rect* bounds) {
    auto* pane = new ZT_View_Pane(viewMan, bounds);
    pane->nameAfterType("CollPane");
    pane->setCollapsible();
    pane->setFactory(&ZT_View_Pane::createCollapsible);
    return pane;
}

ZT_ViewControl* ZT_View_Pane::createRounded(ZT_ViewMan* viewMan, const ZT_Rect* bounds) {
    auto* pane = new ZT_View_Pane(viewMan, bounds);
    pane->nameAfterType("Pane");
    pane->setFactory(&ZT_View_Pane::createRounded);
    // Without a view manager there is nowhere to look up or keep the shared shape, so the pane
    // starts without a picture.
    if (viewMan != nullptr) pane->setGraphic(sharedRoundRect(viewMan), 0);
    return pane;
}

// One shape serves all rounded panes of an editor. The first call makes and registers it under
// kRoundRectName, later calls find it by that name, so changing its border or colours changes
// every pane that uses it.
ZT_Graphic* ZT_View_Pane::sharedRoundRect(ZT_ViewMan* viewMan) {
    if (ZT_Graphic* round = viewMan->getGraphic(kRoundRectName)) return round;
    // On path 0, which every lookup falls back to; written with the script
    // like any graphic of the editor, so an edit of it is kept.
    auto* shape = new ZT_RoundRect(viewMan, 0);
    shape->setName(kRoundRectName);
    shape->border = 0.1f;
    shape->radius = 0.1f;
    shape->setShapeColour(0, viewMan->getColour("defaultBackground"));
    shape->setShapeColour(1, viewMan->getColour("defaultBorder"));
    viewMan->addGraphic(shape);
    return shape;
}

ZT_View_Pane::ZT_View_Pane(ZT_ViewMan* viewMan, const ZT_Rect* bounds)
    : ZT_ViewControl(viewMan, bounds) {
    m_container = true;
    m_numLayers = 1;
    m_currentLayer = 0;
    declareSlots(0, 1, kPanePorts, 0, nullptr, 4, kPaneColours, 1, kPaneGraphics, false);
    // Room for one picture per layer; the script's graphic line writes
    // slot 0 (numGraphics stays 1), the layer lines the others.
    delete[] m_graphics;
    // The trailing parentheses clear all the slots to null, which is how outputControl and
    // getLayerGraphic recognise a layer without a picture.
    m_graphics = new ZT_Graphic*[kMaxLayers]();
    // All 32 names are filled at once, counted from 1: layer 0 is "Layer 1". A layer that comes
    // into being without a name of its own therefore still has a usable one.
    for (int32_t n = 0; n < kMaxLayers; ++n)
        std::snprintf(m_layerNames[n], sizeof m_layerNames[n], "Layer %d", n + 1);
}

ZT_View_Pane::~ZT_View_Pane() {
    delete m_offscreen;
    m_offscreen = nullptr;
}

// --- Layers ---

void ZT_View_Pane::setCollapsible() {
    m_collapsible = true;
    setTimerEnabled(true);
}

const char* ZT_View_Pane::getLayerName(int32_t n) {
    return n >= 0 && n < kMaxLayers ? m_layerNames[n] : nullptr;
}

void ZT_View_Pane::setLayerName(int32_t n, const char* name) {
    if (n < 0 || n >= kMaxLayers) {
        ZT_STD::printv("%s: no layer %d (layers are 0 to 31), name not set", m_name, n);
        return;
    }
    // A null name is stored as an empty string. Renaming the current layer selects it again, so
    // that a collapsible pane reacts when the name becomes or stops being "-"; through setLayer
    // this also writes the layer parameter.
    ZT_STD::copyName(m_layerNames[n], name != nullptr ? name : "");
    if (n == m_currentLayer) setLayer(n);
}

void ZT_View_Pane::addLayer() {
    if (m_numLayers >= kMaxLayers) {
        ZT_STD::printv("%s: already %d layers, none added", m_name, kMaxLayers);
        return;
    }
    // The count is raised first because switchToLayer sends any index at or above m_numLayers back
    // to layer 0; the new layer could not be selected before that.
    const int32_t added = m_numLayers++;
    setLayer(added);
}

// The way to change the layer from inside the editor: the parameter is written through the view
// interface, then the pane itself is switched through setParameterValue. A meter is an output of
// the engine, so it is not written. Without a parameter only the second step happens.
void ZT_View_Pane::setLayer(int32_t n) {
    float value = static_cast<float>(n);
    ZT_parameter* p = m_ports[0].parameter;
    if (p != nullptr && (p->type & 0xFF) != k_meter && m_viewMan != nullptr)
        if (ZT_View_Interface* door = m_viewMan->getViewInterface())
            door->view_setParameter(p->ParamID, &value);
    setParameterValue(0, &value);
}

void ZT_View_Pane::setParameterValue(int32_t n, void* value) {
    ZT_ViewControl::setParameterValue(n, value);
    if (n != 0 || value == nullptr) return;
    float v = 0.0f;
    std::memcpy(&v, value, sizeof v);
    // The value is truncated here, so 1.9 selects layer 1, whereas timer rounds a meter's value.
    // NaN and infinity have no integer equivalent and select layer 0.
    switchToLayer(std::isfinite(v) ? static_cast<int32_t>(v) : 0);
}

void ZT_View_Pane::connectParameterPort(int32_t n, ZT_parameter* parameter) {
    ZT_ViewControl::connectParameterPort(n, parameter);
    // Unbinding with null leaves the meter flag and the timer as they were; timer checks for the
    // missing parameter itself. On a new binding m_polledOnce is cleared so that the first poll
    // switches even if the new meter names the same layer as the old one did.
    if (n != 0 || parameter == nullptr) return;
    m_layerParamIsMeter = (parameter->type & 0xFF) == k_meter;
    m_polledOnce = false;
    setTimerEnabled(m_layerParamIsMeter || m_collapsible);
}

// Shrinks or grows the parent by this pane's height. Both m_collapsed and the parent's present
// bottom are tested, so a parent already stored at its small size is not shrunk twice. Example:
// pane y 100, height 50, so its bottom is 150 and the threshold 145. A parent ending at 155 is cut
// to 105; on expanding, 105 is below 145 and it grows back to 155.
void ZT_View_Pane::applyCollapse(const char* layerName) {
    ZT_ViewControl* parent = getParentControl();
    const bool collapse = std::strcmp(layerName, "-") == 0;
    if (parent != nullptr) {
        ZT_Rect pb = parent->getBounds();
        const float parentBottom = pb.y + pb.h;
        const float paneBottom = m_bounds.y + m_bounds.h;
        if (collapse && !m_collapsed && parentBottom > paneBottom - kCollapseSlack) {
            // The redraw is asked for while the parent still has its larger bounds, so the strip
            // it gives up is covered; when growing, the bounds are changed first for the same
            // reason.
            parent->redraw();
            pb.h -= m_bounds.h;
            parent->setBounds(pb);
        } else if (!collapse && m_collapsed && parentBottom < paneBottom - kCollapseSlack) {
            pb.h += m_bounds.h;
            parent->setBounds(pb);
            parent->redraw();
        }
    }
    m_collapsed = collapse;
}

void ZT_View_Pane::switchToLayer(int32_t n) {
    // An index outside the existing layers falls back to layer 0 instead of being refused, so
    // parameter values need no range check by the caller.
    if (n < 0 || n >= m_numLayers) n = 0;
    if (m_collapsible) applyCollapse(m_layerNames[n]);
    ZT_ViewControl* child = getFirstChildControl();
    // The old layer's controls are hidden before the new layer's are shown. A control that belongs
    // to both is hidden and then shown again; in the reverse order it would end up hidden. The
    // last argument carries each call along the whole chain of children.
    if (child != nullptr && n != m_currentLayer)
        child->setVisible(false, 1u << m_currentLayer, true);
    m_currentLayer = static_cast<uint8_t>(n);
    // The pane's own visibility is passed on rather than true, so switching layers in a hidden
    // pane does not make its controls appear.
    if (child != nullptr) child->setVisible(m_visible, 1u << n, true);
    sendMessage(ZT_ViewMask_Controls, ZT_ViewMessage_PaneLayerSwitched, n, nullptr);
    redraw();
}

void ZT_View_Pane::setGraphic(ZT_Graphic* graphic, int32_t) {
    // The slot argument is ignored: the picture always goes to the current layer. To fill another
    // layer's slot, switch to it first or use the "graphics" property.
    m_graphics[m_currentLayer] = graphic;
    if (graphic != nullptr) graphic->load();
    redraw();
}

ZT_Graphic* ZT_View_Pane::getLayerGraphic(int32_t n) const {
    return n >= 0 && n < kMaxLayers ? m_graphics[n] : nullptr;
}

void ZT_View_Pane::addControl(ZT_ViewControl* child, uint32_t layerMask, bool keepRelative) {
    if (child == nullptr) return;
    // kAllLayers means "the layer now showing" here, not every layer: with layer 2 current the
    // child gets mask 4. A child meant for several layers needs an explicit mask.
    ZT_ViewControl::addControl(child, layerMask == kAllLayers ? 1u << m_currentLayer : layerMask,
                               keepRelative);
    // A child added to a hidden pane, or to a layer that is not showing, must start hidden; the
    // next setVisible or switchToLayer shows it when its turn comes.
    if (!m_visible || (child->getLayerMask() & (1u << m_currentLayer)) == 0)
        child->setVisible(false, kAllLayers, false);
}

void ZT_View_Pane::setVisible(bool visible, uint32_t layerMask, bool withSiblings) {
    // A call running along a chain of siblings, as when a parent shows its children, must not
    // reveal a hideOnInit pane. It is kept hidden while the rest of the chain gets the requested
    // state. Only a call with withSiblings false can show it.
    if (m_hideOnInit && withSiblings) {
        setVisible(false, layerMask, false);
        if (ZT_ViewControl* next = getNextControl()) next->setVisible(visible, layerMask, true);
        return;
    }
    if ((layerMask & m_layerMask) != 0) {
        // The top layer is notified only when the visibility really changes, which must be tested
        // before m_visible is overwritten; a repeated show or hide would otherwise notify it
        // again.
        if (m_aboveOverlays && visible != m_visible && m_viewMan != nullptr)
            m_viewMan->suspendTopLayer(visible);
        if (m_visible && !visible) redraw();
        m_visible = visible;
        m_editFlags &= ~uint32_t{kEditSelected};
        if (ZT_ViewControl* child = getFirstChildControl()) {
            const uint32_t current = 1u << m_currentLayer;
            // Hides the children of all other layers first, then gives those of the current layer
            // the pane's state, so a child on several layers including the current one ends up
            // right.
            child->setVisible(false, ~current, true);
            child->setVisible(m_visible, current, true);
        }
    }
    if (withSiblings)
        if (ZT_ViewControl* next = getNextControl()) next->setVisible(visible, layerMask, true);
    redraw();
}

void ZT_View_Pane::childChanged(ZT_ViewControl* child) {
    // The pane treats the notice as a message to itself, which leads to followChild and may bring
    // the child's layer to the front, before the base class handles it.
    receiveMessage(child, ZT_ViewMessage_ChildChanged, 0, nullptr);
    ZT_ViewControl::childChanged(child);
}

void ZT_View_Pane::timer() {
    if (!m_layerParamIsMeter || m_ports[0].parameter == nullptr) return;
    if (getParameterValue(0) == nullptr) return;
    const float value = getValue(0);
    // A meter sends no change notices: the pane polls it. Only a change of
    // the layer it names switches, so a value between two layers (1.49)
    // does not switch the pane again at every tick.
    const int32_t layer = static_cast<int32_t>(std::floor(value + 0.5f));
    // The comparison is with the last polled layer, not with m_currentLayer. A layer chosen by
    // other means thus stays until the meter names a different one. Example: 1.2 and 1.49 both
    // give 1 and do nothing after the first poll; 1.5 gives 2 and switches.
    if (m_polledOnce && layer == m_lastPolledLayer) return;
    m_lastPolledLayer = layer;
    m_polledOnce = true;
    switchToLayer(layer);
}

// --- Messages ---

void ZT_View_Pane::showNamedLayer(const char* name, bool show) {
    // Works in two modes, chosen by whether colour 2 is set. Without it, showing a name switches
    // to that layer and hiding does nothing. With it, the match also moves the highlight, and
    // layer 0 is matched without switching to it. The loops do not stop at a match, so with
    // duplicate names the last one wins.
    bool found = false;
    ZT_Colour* highlight = getColour(2);
    if (highlight == nullptr) {
        if (show && m_numLayers >= 2)
            for (int32_t n = 0; n < m_numLayers; ++n)
                if (std::strcmp(m_layerNames[n], name) == 0) {
                    if (n != m_currentLayer) setLayer(n);
                    found = true;
                }
    } else {
        for (int32_t n = 0; n < m_numLayers; ++n) {
            if (std::strcmp(m_layerNames[n], name) != 0) continue;
            found = true;
            if (show) {
                if (n == 0) {
                    m_highlightLayer = 1;
                } else {
                    m_highlightLayer = n;
                    if (n != m_currentLayer) setLayer(n);
                }
            } else {
                // kMaxLayers is one past the last valid index, so no layer is highlighted.
                m_highlightLayer = kMaxLayers;
            }
            if (m_visible) redraw();
        }
    }
    // A pane that is itself hidden may sit on a layer of its parent that is not showing. The
    // parent gets the same notice a changed child sends, so a parent pane can switch to this one
    // in followChild.
    if (found && !m_visible)
        if (ZT_ViewControl* parent = getParentControl())
            parent->receiveMessage(this, ZT_ViewMessage_ChildChanged, 0, nullptr);
}

void ZT_View_Pane::followChild(ZT_ViewControl* child) {
    if (child == nullptr) return;
    const uint32_t mask = child->getLayerMask();
    if ((mask & (1u << m_currentLayer)) != 0) return;
    // The lowest matching layer wins: mask 6 (layers 1 and 2) seen from layer 0 selects layer 1.
    // If the mask names no existing layer, the target stays 0.
    int32_t target = 0;
    for (int32_t n = 0; n < m_numLayers; ++n)
        if ((mask & (1u << n)) != 0) {
            target = n;
            break;
        }
    ZT_ViewControl* focus = m_viewMan != nullptr ? m_viewMan->getFocusControl() : nullptr;
    // Climbs from the focused control to the direct child of this pane that contains it, since
    // only direct children carry this pane's layer masks. If that child is not on the target
    // layer, the switch is refused, as it would hide the control in use. Focus outside the pane
    // does not block it.
    for (ZT_ViewControl* c = focus; c != nullptr; c = c->getParentControl()) {
        if (c->getParentControl() != this) continue;
        if ((c->getLayerMask() & (1u << target)) == 0) {
            ZT_STD::printv("Can not switch layer because current control would become invisible");
            return;
        }
        break;
    }
    setLayer(target);
}

void ZT_View_Pane::receiveMessage(ZT_Object* sender, int32_t id, int32_t argument, void* data) {
    auto* senderControl = dynamic_cast<ZT_ViewControl*>(sender);
    switch (id) {
        case ZT_ViewMessage_PaneEmbed:
            if (senderControl != nullptr && senderControl != this &&
                (m_editFlags & kEditInsideSelected) == 0) {
                // The sender moves into this pane, with the argument as its layer mask. Its old
                // area is redrawn before unlink, while it is still in its former place in the
                // tree.
                const float before = senderControl->getBounds().x;
                senderControl->redraw();
                senderControl->unlink();
                addControl(senderControl, static_cast<uint32_t>(argument), false);
                ZT_STD::printv("%s - %f %f", senderControl->getName(), static_cast<double>(before),
                               static_cast<double>(senderControl->getBounds().x));
            }
            break;
        case ZT_ViewMessage_TextInputEnded:
            // A layer rename: the name was edited in place.
            if (m_viewMan != nullptr && data == m_layerNames[m_currentLayer]) {
                layerRenameEnded(argument != 0);
                return;
            }
            break;
        case ZT_ViewMessage_ViewInitialized:
            // A pane that a button shows is left alone outside edit mode; otherwise it is hidden
            // without touching its siblings.
            if (m_hideOnInit && !(m_shownByButton && !isInEditMode()))
                setVisible(false, kAllLayers, false);
            break;
        case ZT_ViewMessage_ShowNamed:
            if (data != nullptr) showNamedLayer(static_cast<const char*>(data), argument != 0);
            break;
        case ZT_ViewMessage_ChildChanged:
            followChild(senderControl);
            break;
        default:
            break;
    }
    ZT_ViewControl::receiveMessage(sender, id, argument, data);
}

// --- Clicks ---

ZT_ViewControl* ZT_View_Pane::filterHit(ZT_ViewControl* hit) {
    // Only a hit on the pane's own surface is let through; hits on its children are returned
    // unchanged. In edit mode the pane stays clickable so that it can be selected.
    return hit == this && m_clickThrough && !isInEditMode() ? nullptr : hit;
}

bool ZT_View_Pane::mouseDown(const vec2& point, uint32_t modifiers) {
    // The cases are tried in order: menu, page change, moving, rack reordering, and last passing
    // the press to the parent. The page change does not end the handling, the others do.
    if ((modifiers & ZT_Modifier::Control) != 0) {
        if (!m_disableStandardMenu) showGeneralMenu(point, modifiers);
        return false;
    }
    const char* layer = m_layerNames[m_currentLayer];
    int32_t page = 0;
    // A current layer named "#page3" selects page 3. "#page" without a number and "#page0" select
    // nothing.
    if (layer[0] == '#' && std::sscanf(layer, "#page%d", &page) == 1 && page != 0 &&
        m_viewMan != nullptr)
        if (ZT_View_Interface* door = m_viewMan->getViewInterface()) door->selectPage(page);
    if (m_movable) {
        s_paneDrag.start = point;
        s_paneDrag.bounds = m_bounds;
        if (ZT_ViewControl* parent = getParentControl()) {
            // Taking the pane out and adding it again changes its place among its siblings; this
            // is skipped when it is already the last. The parent is fetched before unlink takes
            // the pane out of the tree.
            if (getNextControl() != nullptr) {
                unlink();
                parent->add(this);
            }
        }
        redraw();
        return true;
    }
    if (m_rackMember) {
        auto visibleSibling = [](ZT_ViewControl* c, bool previous) {
            for (c = previous ? static_cast<ZT_ViewControl*>(c->getPrevSibling())
                              : c->getNextControl();
                 c != nullptr; c = previous ? static_cast<ZT_ViewControl*>(c->getPrevSibling())
                                            : c->getNextControl())
                if (c->isVisible(true)) return c;
            return static_cast<ZT_ViewControl*>(nullptr);
        };
        // A press within 7 pixels of the top edge moves the pane before its nearest visible
        // sibling, one within 7 of the bottom edge moves it after the next visible one. With a
        // height of 40 these are offsets below 7 and above 33; a press between them changes
        // nothing. Hidden siblings are stepped over.
        const float fromTop = point.y - m_bounds.y;
        if (fromTop < 7.0f) {
            if (ZT_ViewControl* before = visibleSibling(this, true)) {
                unlink();
                // To land before a sibling the pane is inserted after that sibling's predecessor,
                // or as first child if there is none. The parent is taken from the sibling because
                // this pane is already unlinked.
                if (auto* beforeBefore = static_cast<ZT_ViewControl*>(before->getPrevSibling()))
                    insertAfter(beforeBefore);
                else if (ZT_ViewControl* parent = before->getParentControl())
                    insertAsFirstChild(parent);
            }
        } else if (fromTop - m_bounds.h > -7.0f) {
            if (ZT_ViewControl* after = visibleSibling(this, false)) {
                unlink();
                insertAfter(after);
            }
        }
        return false;
    }
    ZT_ViewControl* parent = getParentControl();
    // The parent's answer is remembered: only if it accepted the press do mouseDrag and mouseUp
    // pass the rest of the gesture on to it.
    m_forwardingMouse = parent != nullptr && parent->mouseDown(point, modifiers);
    return m_forwardingMouse;
}

void ZT_View_Pane::mouseDrag(const vec2& point, uint32_t modifiers) {
    if (m_movable) {
        ZT_ViewControl* parent = getParentControl();
        // Measured from the start of the drag, not from the last step, so rounding to whole pixels
        // does not add up. Example: start 100, pane at 40, pointer at 112.6 gives 13 + 40 = 53.
        float x = std::floor(point.x - s_paneDrag.start.x + 0.5f) + s_paneDrag.bounds.x;
        float y = std::floor(point.y - s_paneDrag.start.y + 0.5f) + s_paneDrag.bounds.y;
        if (parent != nullptr) {
            const ZT_Rect& pb = parent->getBounds();
            if (x < pb.x) x = pb.x;
            // The right and bottom limits are applied last, so a pane larger than its parent is
            // aligned to the parent's right and bottom edges.
            if (x + m_bounds.w > pb.x + pb.w) x = pb.x + pb.w - m_bounds.w;
            if (y < pb.y) y = pb.y;
            if (y + m_bounds.h > pb.y + pb.h) y = pb.y + pb.h - m_bounds.h;
        }
        moveBy(false, false, x - m_bounds.x, y - m_bounds.y);
    }
    if (m_forwardingMouse)
        if (ZT_ViewControl* parent = getParentControl()) parent->mouseDrag(point, modifiers);
}

void ZT_View_Pane::mouseUp(const vec2& point, uint32_t modifiers) {
    if (m_forwardingMouse)
        if (ZT_ViewControl* parent = getParentControl()) parent->mouseUp(point, modifiers);
    // Cleared even when there is no parent any more, so a later drag is not forwarded without a
    // new press.
    m_forwardingMouse = false;
}

void ZT_View_Pane::mouseDoubleClick(const vec2&, uint32_t) {
    if (isInEditMode() && m_viewMan != nullptr)
        m_viewMan->openTextInput(this, 32, m_name, nullptr, false);
}

// --- Script ---

void ZT_View_Pane::outputControl(FILE* file) {
    ZT_ViewControl::outputControl(file);
    if (file == nullptr || m_numLayers == 0) return;
    const std::string name = escapeScriptValue(m_name);
    // Every layer's name is written, default names included, because reading these lines back is
    // what restores the number of layers. Names pass through escapeScriptValue, as they stand
    // inside quotes.
    for (int32_t n = 0; n < m_numLayers; ++n) {
        std::fprintf(file, "\nPROPERTY control='%s' name='layer' id='%d' value='%s'", name.c_str(),
                     n, escapeScriptValue(m_layerNames[n]).c_str());
        // The picture of layer 0 is left out here, since slot 0 belongs to the control's own
        // graphic line.
        if (n > 0 && m_graphics[n] != nullptr)
            std::fprintf(file, "\nPROPERTY control='%s' name='graphics' id='%d' value='%s'",
                         name.c_str(), n, escapeScriptValue(m_graphics[n]->getName()).c_str());
    }
    const struct {
        bool set;
        const char* key;
    } flags[] = {{m_movable, "movable"},
                 {m_hideOnInit, "hideOnInit"},
                 {m_rackMember, "RackMember"},
                 {m_clickThrough, "clickThrough"},
                 {m_disableStandardMenu, "disableStandardMenu"}};
    for (const auto& f : flags)
        if (f.set)
            std::fprintf(file, "\nPROPERTY control='%s' name='%s' id='0' value='YES'", name.c_str(),
                         f.key);
}

void ZT_View_Pane::setProperty(const char* name, int32_t index, const char* value) {
    if (name == nullptr || value == nullptr) return;
    const bool yes = std::strcmp(value, "YES") == 0;
    if (std::strcmp(name, "graphics") == 0 && index > 0) {
        // The layers' pictures: slots 1 to 31 (slot 0 is the control's own).
        if (index < kMaxLayers) {
            // "none" empties the slot, and so does a missing view manager; a picture that is found
            // is loaded at once.
            ZT_Graphic* g = std::strcmp(value, "none") == 0 || m_viewMan == nullptr
                                ? nullptr
                                : m_viewMan->getGraphic(value);
            m_graphics[index] = g;
            if (g != nullptr) g->load();
        }
        return;
    }
    if (std::strcmp(name, "layer") == 0) {
        if (index < 0 || index >= kMaxLayers) {
            ZT_STD::printv("%s: layer %d refused (layers are 0 to 31)", m_name, index);
            return;
        }
        // The count only grows, so the lines may come in any order. A line with id 4 on a
        // one-layer pane makes five layers, and those in between keep their names until their own
        // lines are read.
        if (m_numLayers < index + 1) m_numLayers = static_cast<uint8_t>(index + 1);
        ZT_STD::copyName(m_layerNames[index], value);
        if (m_collapsible && index == m_currentLayer) applyCollapse(m_layerNames[index]);
        ZT_parameter* p = m_ports[0].parameter;
        if (p != nullptr && (p->type & 0xFF) != k_meter && m_viewMan != nullptr)
            if (ZT_View_Interface* door = m_viewMan->getViewInterface())
                if (void* current = door->getParameterValue(p->ParamID)) {
                    float v = 0.0f;
                    std::memcpy(&v, current, sizeof v);
                    // The parameter may already name this layer from before the layer existed,
                    // when the pane had to fall back to layer 0. Example: value 3 takes effect
                    // once the line with id 3 is read. The value is applied through
                    // setParameterValue, not setLayer, so reading a script does not write to the
                    // engine.
                    if (static_cast<int32_t>(v) == index) setParameterValue(0, current);
                }
        return;
    }
    if (std::strcmp(name, "movable") == 0) {
        // These switches react to one value only: "YES" sets the first three, "NO" clears the two
        // below. Any other value is accepted without effect.
        if (yes) m_movable = true;
    } else if (std::strcmp(name, "hideOnInit") == 0) {
        if (yes) m_hideOnInit = true;
    } else if (std::strcmp(name, "RackMember") == 0) {
        if (yes) m_rackMember = true;
    } else if (std::strcmp(name, "OScache") == 0) {
        if (std::strcmp(value, "NO") == 0) m_keepOffscreenCached = false;
    } else if (std::strcmp(name, "FxOnback") == 0) {
        if (std::strcmp(value, "NO") == 0) m_filtersOnBackground = false;
    } else {
        ZT_ViewControl::setProperty(name, index, value);
        return;
    }
}

void ZT_View_Pane::cloneSettingsTo(ZT_ViewControl* copy) {
    auto* pane = dynamic_cast<ZT_View_Pane*>(copy);
    if (pane == nullptr) return;
    pane->setLayerName(0, m_layerNames[0]);
    for (int32_t n = 1; n < m_numLayers; ++n) {
        // addLayer selects the layer it adds, so each name goes to the copy's current layer and
        // the copy is left on its last one. The indices match only if the copy starts with a
        // single layer, as a newly built pane does.
        pane->addLayer();
        pane->setLayerName(n, m_layerNames[n]);
    }
    pane->m_rackMember = m_rackMember;
    if (m_collapsible) pane->setCollapsible();
}

int ZT_View_Pane::getPropertyList(ZT_PropertyDescriptor* list) {
    // The caller's array must have room for ten entries. The descriptors are given the addresses
    // of this pane's fields, and the returned count must be kept in step when an entry is added.
    list[0] =
        ZT_PropertyDescriptor::makeInteger("BlendMode", &m_blendMode, 0, 12, 0, 1, ZT_BlendMode);
    list[1] = ZT_PropertyDescriptor::makeFloat("Inset", &m_inset, 0, 10, 0, 1);
    list[2] = ZT_PropertyDescriptor::makeFloat("Radius", &m_radius, 0, 30, 0, 0.1f);
    list[3] = ZT_PropertyDescriptor::makeBoolean("useOffscreen", &m_useOffscreen, false);
    list[4] =
        ZT_PropertyDescriptor::makeBoolean("keepOffscreenCached", &m_keepOffscreenCached, true);
    list[5] =
        ZT_PropertyDescriptor::makeBoolean("filtersOnBackground", &m_filtersOnBackground, true);
    list[6] = ZT_PropertyDescriptor::makeBoolean("isAboveOverlays", &m_aboveOverlays, true);
    list[7] = ZT_PropertyDescriptor::makeInteger("Z Layer", &m_topLayerLevel, 0, 127, 0, 1);
    list[8] = ZT_PropertyDescriptor::makeBoolean("clickThrough", &m_clickThrough, false);
    list[9] =
        ZT_PropertyDescriptor::makeBoolean("disableStandardMenu", &m_disableStandardMenu, false);
    return 10;
}
