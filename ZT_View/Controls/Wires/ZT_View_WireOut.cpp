// The source socket: its face, the cable it draws while dragged, the
// move-all drag and its naming menu.
#include "ZT_View/Controls/Wires/ZT_View_WireOut.h"

#include "ZT_View/Controls/Wires/ZT_View_WireIn.h"
#include "ZT_View/Controls/Wires/ZT_WireState.h"
#include "ZT_View/Controls/ZT_ControlMenus.h"
#include "ZT_View/ControlBase/ZT_EditMenuFrame.h"
#include "ZT_View/Graphics/ZT_Colour.h"
#include "ZT_View/Graphics/ZT_Context.h"
#include "ZT_View/Graphics/ZT_Graphic.h"
#include "ZT_View/Interface/ZT_View_Interface.h"
#include "ZT_View/ViewMan/ZT_ViewMan.h"
#include "ZT_View/ViewMan/ZT_ViewMessages.h"
#include "ZT_View/ZT_MenuItem.h"
#include "ZentrixFrame/ZT_Log.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

const char kWireOutColours[3][32] = {"Ring", "Inner", "Wire"};
const char kWireOutGraphics[1][32] = {"WirePlug"};

vec2 wireOutCentre(const ZT_Rect& r) {
    return {r.x + 0.5f * r.w, r.y + 0.5f * r.h};
}

}  // namespace

ZT_ViewControl* ZT_View_WireOut::create(ZT_ViewMan* viewMan, const ZT_Rect* bounds) {
    auto* view = new ZT_View_WireOut(viewMan, bounds);
    view->setFactory(&ZT_View_WireOut::create);
    return view;
}

ZT_View_WireOut::ZT_View_WireOut(ZT_ViewMan* viewMan, const ZT_Rect* bounds)
    : ZT_ViewControl(viewMan, bounds) {
    ZT_WireState& state = ZT_WireState::get();
    if (state.wireIns.empty() && state.wireOuts.empty()) state.owner.adopt();
    ZT_AssertOwnerThread(state.owner);
    nameAfterType(kTypeName);
    declareSlots(0, 0, nullptr, 0, nullptr, 3, kWireOutColours, 1, kWireOutGraphics, false);
    state.wireOuts.push_back(this);
}

ZT_View_WireOut::~ZT_View_WireOut() {
    ZT_WireState& state = ZT_WireState::get();
    ZT_AssertOwnerThread(state.owner);
    if (m_viewMan != nullptr) m_viewMan->removeTopLayerControl(this);
    std::erase(state.wireOuts, this);
    state.forgetPointed(this);
    // No destination socket keeps this one as its source.
    for (ZT_View_WireIn* in : state.wireIns) in->dropReferencesTo(this);
}

void ZT_View_WireOut::reassignPorts(int32_t moduleIndex, bool withSiblings) {
    ZT_ViewControl::reassignPorts(moduleIndex, withSiblings);
    ZT_ViewControl* prototype = getPrototype();
    if (prototype == nullptr || m_viewMan == nullptr || m_viewMan->getViewInterface() == nullptr)
        return;
    const ZT_parameterModuleInfo* module =
        m_viewMan->getViewInterface()->getModuleInfo(moduleIndex);
    if (module == nullptr) return;
    std::string name(prototype->getName());
    name = name.substr(0, std::min<size_t>(name.size(), kNamePrefixLength));
    name += module->longName;
    ZT_STD::printv("reassigning %s", prototype->getName());
    ZT_STD::printv("to %s", name.c_str());
    setName(name.c_str());
    setLabelText(name.size() > kNamePrefixLength ? name.c_str() + kNamePrefixLength : "");
}

void ZT_View_WireOut::updateWireGeometry(bool recompute) {
    if (recompute) m_count = ZT_Wires::computeWireCurve(m_points, m_startPoint, m_endPoint);
    if (m_viewMan == nullptr || m_count <= 0) return;
    const ZT_Rect r = ZT_Wires::wireBounds(m_points, m_count, ZT_Wires::kWireMargin);
    m_viewMan->redrawRect(&r);
}

void ZT_View_WireOut::redrawStraightLine() {
    if (m_viewMan == nullptr) return;
    const vec2 pts[2] = {m_startPoint, m_endPoint};
    const ZT_Rect r = ZT_Wires::wireBounds(pts, 2, ZT_Wires::kWireMargin);
    m_viewMan->redrawRect(&r);
}

bool ZT_View_WireOut::mouseDown(const vec2& point, uint32_t modifiers) {
    ZT_WireState& state = ZT_WireState::get();
    ZT_AssertOwnerThread(state.owner);
    state.wireDragActive = true;
    m_startPoint = wireOutCentre(m_bounds);
    m_endPoint = point;
    if ((modifiers & 2) != 0) {
        int32_t wires = 0;
        sendMessage(ZT_ViewMask_Controls, ZT_ViewMessage_CountWires, 0, &wires);
        ZT_STD::printv("numWires: %d", wires);
        m_moveAllMode = true;
        m_count = 0;
    } else {
        m_moveAllMode = false;
        m_colourIndex = state.nextColour();
        char name[24];
        std::snprintf(name, sizeof name, "WireC%d", m_colourIndex + 1);
        if (m_viewMan != nullptr)
            if (ZT_Colour* c = m_viewMan->getColour(name)) setWireColour(c);
        updateWireGeometry(true);
        redraw();
    }
    if (m_viewMan != nullptr) m_viewMan->addTopLayerControl(this, true, false);
    return true;
}

void ZT_View_WireOut::mouseDrag(const vec2& point, uint32_t modifiers) {
    if (m_moveAllMode) {
        redrawStraightLine();
        m_endPoint = point;
        m_count = ZT_Wires::computeWireCurve(m_points, m_startPoint, m_endPoint);
        redrawStraightLine();
        return;
    }
    updateWireGeometry(false);
    m_endPoint = point;
    updateWireGeometry(true);
}

void ZT_View_WireOut::mouseUp(const vec2& point, uint32_t modifiers) {
    ZT_WireState& state = ZT_WireState::get();
    ZT_ViewControl* root = m_viewMan != nullptr ? m_viewMan->getRootControl() : nullptr;
    ZT_ViewControl* target =
        root != nullptr ? root->getControlInPoint(point, false, nullptr) : nullptr;
    const char* type = target != nullptr ? target->getTypeName() : nullptr;
    if (m_moveAllMode) {
        redrawStraightLine();
        const bool toSource =
            type != nullptr && std::strcmp(type, kTypeName) == 0 && target != this;
        sendMessage(ZT_ViewMask_Controls, ZT_ViewMessage_WireSourceMoved, 0,
                    toSource ? const_cast<char*>(target->getName()) : nullptr);
    } else {
        updateWireGeometry(true);
        if (type != nullptr && std::strcmp(type, ZT_View_WireIn::kTypeName) == 0) {
            char colour[24];
            std::snprintf(colour, sizeof colour, "%d", m_colourIndex);
            target->setProperty("WireUp!", 0, getName());
            target->setProperty("WireColor", 0, colour);
        }
    }
    state.wireDragActive = false;
    if (m_viewMan != nullptr) {
        updateWireGeometry(false);
        m_viewMan->removeTopLayerControl(this);
    }
    m_moveAllMode = false;
    m_count = 0;
}

bool ZT_View_WireOut::createMenu(const vec2& point, bool standalone) {
    if (!ZT_EditMenuFrame::begin(*this, point, standalone)) return false;
    ZT_ViewControl::createMenu(point, false);
    ZT_View_WireIn* wire = ZT_WireState::get().lastSourceMenuWire;
    if (m_viewMan != nullptr && wire != nullptr && wire->getPort(0) != nullptr &&
        wire->getPort(0)->parameter != nullptr) {
        m_viewMan->addMenuItem(0, 0, "-", nullptr, ZT_MenuItem::kSeparator, nullptr);
        std::vector<std::string> names;
        wire->collectSourceNames(names);
        ZT_ViewControl* editorRoot = m_viewMan->getEditorRoot();
        for (const std::string& text : names) {
            char name[64];
            std::snprintf(name, sizeof name, kNameFormat, text.c_str());
            if (editorRoot != nullptr && ZT_ViewMan::findViewNode(editorRoot, name) != nullptr) {
                ZT_STD::printv("%s already exists", name);
                continue;
            }
            m_viewMan->addMenuItem(0, ZT_ControlMenus::itemId(ZT_MenuCommand::Action, 1),
                                   text.c_str(), nullptr, ZT_MenuItem::kOwnedText, nullptr);
        }
    }
    return ZT_EditMenuFrame::end(*this, standalone);
}

bool ZT_View_WireOut::menuCommand(const vec2& point, int32_t value, int32_t index,
                                  ZT_MenuItem* item) {
    if (item != nullptr && ZT_ControlMenus::itemCommand(item) == ZT_MenuCommand::Action &&
        ZT_ControlMenus::itemArgument(item) == 1 && item->text != nullptr &&
        item->text[0] != '\0') {
        char name[64];
        std::snprintf(name, sizeof name, kNameFormat, item->text);
        setName(name);
    }
    return ZT_ViewControl::menuCommand(point, value, index, item);
}

void ZT_View_WireOut::drawSocketFace(const ZT_ViewControl& socket, ZT_Context* context,
                                     int32_t lastSlot) {
    ZT_Rect r = socket.getBounds();
    if (ZT_Graphic* plug = socket.getGraphic(0)) plug->paintSimple(context, &r, 1.0f);
    if (ZT_Colour* ring = socket.getColour(0)) {
        context->setColour(ring);
        context->fillRect(&r);
    }
    if (ZT_Colour* inner = socket.getColour(1)) {
        ZT_Rect frame = {r.x + 0.5f, r.y + 0.5f, r.w - 1.0f, r.h - 1.0f};
        context->setColour(inner);
        context->strokeRect(&frame, 1.0f);
    }
    if (ZT_Colour* last = socket.getColour(lastSlot)) context->setColour(last);
}

bool ZT_View_WireOut::mouseEnter(const vec2&, const vec2&) {
    return ZT_WireState::get().enterSocket(this);
}

void ZT_View_WireOut::mouseExit() {
    ZT_WireState::get().leaveSocket(this);
}

void ZT_View_WireOut::draw(ZT_Context* context) {
    drawSocketFace(*this, context, 2);
}

void ZT_View_WireOut::paintTopLayer(ZT_Context* context, const ZT_Rect* dirty) {
    ZT_Colour* colour = getWireColour();
    if (colour != nullptr) context->setColour(colour);
    const ZT_WireState& state = ZT_WireState::get();
    if (!m_moveAllMode && m_count > 0) {
        const ZT_Rect clip = dirty != nullptr ? *dirty : getTopLayerBounds();
        // The cable being dragged is the player's focus: solid.
        ZT_Wires::paintWireDirect(clip, context, m_points, m_count, colour, state.weightIndex,
                                  state.transparencyFor(true), state.shading);
        return;
    }
    vec2 a = m_startPoint, b = m_endPoint;
    context->drawLine(&a, &b, 5.0f);
}

ZT_Rect ZT_View_WireOut::getTopLayerBounds() {
    if (m_count <= 0) {
        if (!m_moveAllMode) return m_bounds;
        const vec2 pts[2] = {m_startPoint, m_endPoint};
        return ZT_Wires::wireBounds(pts, 2, ZT_Wires::kWireMargin);
    }
    return ZT_Wires::wireBounds(m_points, m_count, 0.0f);
}
