/*
 * Binds a control to one depth parameter of a modulation and lets the user see, change, reset and
 * remove that modulation. Message 29 sets the depth parameter and the assigner together, and
 * drawing, hit testing and editing then depend on the depth parameter being set. Depth values are
 * read and written through the view interface by parameter id; the value last drawn is kept so
 * that the periodic check can tell when a redraw is due. The removal menu works in two steps:
 * building it fills a list of slots, and choosing an entry looks its number up in that list.
 */
#include "ZT_View/Controls/Modulation/ZT_View_ModClient.h"

#include "ZT_View/Controls/ZT_ControlMenus.h"
#include "ZT_View/Controls/Modulation/ZT_View_ModClientTable.h"
#include "ZT_View/Graphics/ZT_Context.h"
#include "ZT_View/ZT_MenuItem.h"
#include "ZT_View/ZT_UndoObject.h"
#include "ZT_View/ViewMan/ZT_ViewMan.h"
#include "ZT_View/ViewMan/ZT_ViewMessages.h"
#include "ZT_View/Interface/ZT_View_Interface.h"
#include "ZentrixFrame/ZT_Log.h"
#include "ZentrixFrame/ZT_parameter.h"

#include <cmath>
#include <string>

namespace {

// Every control of the tree from `c` (its siblings included) with a port
// bound to parameter `id`.
void forEachBoundTo(ZT_ViewControl* c, int32_t id, ZT_ViewControl* except,
                    std::vector<ZT_ViewControl*>& found) {
    // Siblings are walked by the loop and children by recursion, so the depth of the call stack
    // follows the nesting of the tree, not the number of controls.
    for (; c != nullptr; c = c->getNextControl()) {
        for (int32_t n = 0; n < c->getNumPorts(); ++n) {
            const ZT_parameter* p = c->getParamInfo(n);
            if (p != nullptr && p->ParamID == id && c != except) {
                found.push_back(c);
                // One matching port is enough; without the break a control with two ports on the
                // same parameter would be listed twice.
                break;
            }
        }
        forEachBoundTo(c->getFirstChildControl(), id, except, found);
    }
}

}  // namespace

ZT_View_ModClient::ZT_View_ModClient(ZT_ViewMan* viewMan, const ZT_Rect* bounds)
    : ZT_ViewControl(viewMan, bounds) {}

ZT_View_ModClient::~ZT_View_ModClient() {
    // The assigner's table holds a pointer to this client, which must be gone before the object
    // is.
    if (m_assigner != nullptr) m_assigner->removeClient(this);
    m_assigner = nullptr;
}

// The caller's array needs room for four entries from n on: with n = 3, entries 3 to 6 are filled
// and 7 is returned. Each descriptor is given the address of a member of this object.
int ZT_View_ModClient::appendSpotProperties(ZT_PropertyDescriptor* list, int n) {
    list[n++] = ZT_PropertyDescriptor::makeFloat("MatrixSpot X", &m_spotX, 0, 100, 90, 1);
    list[n++] = ZT_PropertyDescriptor::makeFloat("MatrixSpot Y", &m_spotY, 0, 100, 10, 1);
    list[n++] =
        ZT_PropertyDescriptor::makeFloat("MatrixSpot Radius", &m_spotRadius, 4, 30, 8, 0.2f);
    list[n++] =
        ZT_PropertyDescriptor::makeFloat("MatrixSpot Active", &m_spotHitRadius, 5, 50, 10, 1);
    return n;
}

// --- Attaching ---

void ZT_View_ModClient::detach() {
    if (m_assigner != nullptr) m_assigner->removeClient(this);
    m_assigner = nullptr;
    m_depthParameter = nullptr;
}

void ZT_View_ModClient::assignerGone(ZT_View_ModClientTable* assigner) {
    // Only the assigner now shown may detach the client; a call from one that was already replaced
    // changes nothing. removeClient is not called here, as the table itself is going away.
    if (m_assigner != assigner) return;
    m_assigner = nullptr;
    m_depthParameter = nullptr;
    redraw();
}

void ZT_View_ModClient::receiveMessage(ZT_Object* sender, int32_t id, int32_t argument,
                                       void* data) {
    // A message with an id of 0 or more but no data is neither an attach nor a detach, and goes to
    // the base alone.
    if (id == ZT_ViewMessage_ShowModulation && (argument < 0 || data != nullptr)) {
        const ZT_parameter* own = m_numPorts > 0 ? m_ports[0].parameter : nullptr;
        if (data != nullptr) {
            if (own != nullptr && own->ParamID == argument) {
                // Another slot or assigner replaces the one shown; the old
                // assigner's table forgets this client.
                auto* assigner = dynamic_cast<ZT_View_ModClientTable*>(sender);
                // Must run before m_assigner is overwritten, or the old table would keep its
                // entry. A sender that is no client table casts to null: the client then still
                // shows the depth, but belongs to no assigner.
                if (m_assigner != nullptr && m_assigner != assigner) m_assigner->removeClient(this);
                m_depthParameter = static_cast<ZT_parameter*>(data);
                m_assigner = assigner;
                redraw();
                ZT_STD::printv("Knob %s will now show %s", m_name, m_depthParameter->longName);
                if (m_assigner != nullptr) m_assigner->addClient(this);
            }
        } else if (isAttached()) {
            // Logged before detach(), which clears the depth parameter whose name is printed.
            ZT_STD::printv("Knob %s will not show %s anymore", m_name, m_depthParameter->longName);
            detach();
            redraw();
        }
    }
    ZT_ViewControl::receiveMessage(sender, id, argument, data);
}

// --- Colours ---

ZT_Colour* ZT_View_ModClient::modulationColour() const {
    // An attached client looks colours up in the assigner's view manager, not in its own.
    if (m_assigner != nullptr) {
        if (ZT_Colour* c = m_assigner->getModColour()) return c;
        ZT_ViewMan* vm = m_assigner->getAssignerViewMan();
        if (vm == nullptr) return nullptr;
        if (ZT_Colour* c = vm->getColour("ModMatrixBeamOver")) return c;
        return vm->getColour("orange");
    }
    if (m_viewMan == nullptr) return nullptr;
    if (ZT_Colour* c = m_viewMan->getColour("ModMatrixBeamOver")) return c;
    return m_viewMan->getColour("orange");
}

ZT_Colour* ZT_View_ModClient::highlightColour() const {
    // When attached, the chain ends in "white" instead of "orange", so modulationColour() can't
    // serve as the fallback further down.
    if (m_assigner == nullptr) return modulationColour();
    if (ZT_Colour* c = m_assigner->getBeamHighlight()) return c;
    if (ZT_Colour* c = m_assigner->getModColour()) return c;
    ZT_ViewMan* vm = m_assigner->getAssignerViewMan();
    if (vm == nullptr) return nullptr;
    if (ZT_Colour* c = vm->getColour("ModMatrixBeamOver")) return c;
    return vm->getColour("white");
}

// --- The spot ---

vec2 ZT_View_ModClient::getSpotCentre() const {
    // With x = 20, a width of 50 and m_spotX = 90 the centre lies at 20 + 45 = 65.
    return {m_bounds.x + m_spotX * 0.01f * m_bounds.w, m_bounds.y + m_spotY * 0.01f * m_bounds.h};
}

bool ZT_View_ModClient::hitsSpot(const vec2& point) const {
    const vec2 c = getSpotCentre();
    // The offsets are cut to whole pixels before squaring. With a hit radius of 10 an offset of
    // (9.9, 4.9) counts as 81 + 16 = 97 < 100, a hit, while (10, 0) gives 100 and misses.
    const int64_t dx = static_cast<int64_t>(std::trunc(point.x - c.x));
    const int64_t dy = static_cast<int64_t>(std::trunc(point.y - c.y));
    return dx * dx + dy * dy < static_cast<int64_t>(std::trunc(m_spotHitRadius * m_spotHitRadius));
}

ZT_ViewControl* ZT_View_ModClient::hitSelf(const vec2& point, bool logFlag, ZT_ViewControl* best) {
    ZT_ViewControl* hit = ZT_ViewControl::hitSelf(point, logFlag, best);
    if (isInEditMode()) return hit;
    // The spot wins over whatever the base found, including a better hit passed in through best.
    return spotActive() && hitsSpot(point) ? this : hit;
}

void ZT_View_ModClient::MC_drawModHandle(ZT_Context* context) {
    if (!spotActive()) return;
    vec2 c = getSpotCentre();
    context->setColour(modulationColour());
    // The radius scales with the width alone: 8 percent of a width of 50 is 4.
    context->fillCircle(&c, m_spotRadius * m_bounds.w * 0.01f);
}

void ZT_View_ModClient::drawAfterChildren(ZT_Context* context) {
    if (spotActive() && m_viewMan != nullptr && m_viewMan->getViewInterface() != nullptr) {
        ZT_Colour* colour = modulationColour();
        ZT_Colour* highlight = highlightColour();
        const float depth =
            m_viewMan->getViewInterface()->getParameterValue(m_depthParameter->ParamID, false);
        // Stored at drawing time, so checkMC_ModValueUpdate() compares with what is on screen.
        m_cachedDepth = depth;
        MC_drawModulation(context, 0, colour, highlight, depth);
    }
    ZT_ViewControl::drawAfterChildren(context);
}

// --- The depth ---

void ZT_View_ModClient::MC_resetDepth() {
    if (m_depthParameter == nullptr || m_viewMan == nullptr) return;
    // The undo object is created while the parameter still holds the old depth, so it has to come
    // before the write.
    m_viewMan->addUndoObject(
        new ZT_ViewControl_ParameterUndo(m_viewMan, "Reset Parameter", m_depthParameter, this));
    float value = m_depthParameter->defaultValue;
    if (ZT_View_Interface* door = m_viewMan->getViewInterface())
        door->view_setParameter(m_depthParameter->ParamID, &value);
}

void ZT_View_ModClient::MC_adjustMatrixParameter(float delta) {
    if (m_depthParameter == nullptr) {
        ZT_STD::printv("ZT_View_ModClient::MC_adjustMatrixParameter /w nullptr");
        return;
    }
    ZT_View_Interface* door = m_viewMan != nullptr ? m_viewMan->getViewInterface() : nullptr;
    if (door == nullptr) return;
    // The step is added to the value read now, not to the cached one. From 20, a delta of 5 gives
    // 25, or 20.05 when fine.
    const float current = door->getParameterValue(m_depthParameter->ParamID, false);
    // No clamping: the engine clamps to the parameter's range.
    float value = current + (m_fine ? delta * 0.01f : delta);
    m_viewMan->addUndoObject(
        new ZT_ViewControl_ParameterUndo(m_viewMan, "Change Mod Depth", m_depthParameter, this));
    door->view_setParameter(m_depthParameter->ParamID, &value);
    redraw();
}

void ZT_View_ModClient::checkMC_ModValueUpdate() {
    if (m_depthParameter == nullptr) {
        ZT_STD::printv("ZT_View_ModClient::checkMC_ModValueUpdate /w nullptr");
        return;
    }
    ZT_View_Interface* door = m_viewMan != nullptr ? m_viewMan->getViewInterface() : nullptr;
    if (door == nullptr) return;
    const float depth = door->getParameterValue(m_depthParameter->ParamID, false);
    // Written as a negated equality so that a NaN, which equals nothing, also leads to a redraw.
    if (!(depth == m_cachedDepth)) redraw();
}

// --- The "remove modulation" menu ---

bool ZT_View_ModClient::MC_createMenu(const ZT_parameter* parameter) {
    // Emptied before any early return, so entries of an earlier menu can't be chosen by number
    // later.
    m_removable.clear();
    ZT_View_Interface* door = m_viewMan != nullptr ? m_viewMan->getViewInterface() : nullptr;
    if (parameter == nullptr || door == nullptr) return false;
    ZT_View_Modulation::Interface& modulation = door->getModulationInterface();
    m_removable = modulation.getAssignmentsOfTarget(parameter->ParamID);
    if (m_removable.empty()) return false;
    m_viewMan->addMenuItem(0, 0, "-", nullptr, ZT_MenuItem::kSeparator, nullptr);
    const int32_t sub = m_viewMan->addSubMenu(0, "remove modulation", nullptr, false);
    // The item carries the index i into m_removable, so the list must stay unchanged while the
    // menu is open. Slots count from 0 but are shown from 1: slot 0 of module MM3 reads "(MM3:1)".
    for (size_t i = 0; i < m_removable.size(); ++i) {
        const ZT_View_Modulation::Assignment& a = m_removable[i];
        const std::string title = modulation.getSourceName(a.source) + " (" + a.matrix.moduleName +
                                  ":" + std::to_string(a.slot + 1) + ")";
        m_viewMan->addMenuItem(
            sub, ZT_ControlMenus::itemId(ZT_MenuCommand::Object, static_cast<int32_t>(i)),
            title.c_str(), nullptr, ZT_MenuItem::kOwnedText, nullptr);
    }
    return true;
}

bool ZT_View_ModClient::MC_menuCommand(int32_t menu, const ZT_MenuItem* item) {
    if (menu != 0 || item == nullptr ||
        ZT_ControlMenus::itemCommand(item) != ZT_MenuCommand::Object)
        return false;
    const int32_t i = ZT_ControlMenus::itemArgument(item);
    if (i < 0 || static_cast<size_t>(i) >= m_removable.size()) return false;
    // A copy, so the steps below don't depend on m_removable once the slot is being cleared.
    const ZT_View_Modulation::Assignment a = m_removable[static_cast<size_t>(i)];
    const ZT_parameter* dest = a.matrix.getSlotParameter("Dest", a.slot);
    a.matrix.clearSlot(a.slot);
    // The slot is already cleared here, so the result is true even when no control is told.
    if (dest == nullptr || m_viewMan == nullptr || m_assigner == nullptr ||
        !m_assigner->isShowMatrixOn())
        return true;
    std::vector<ZT_ViewControl*> bound;
    // The search is for the slot's own "Dest" parameter, not the parameter it modulated. All
    // matches are collected first, so the walk through the tree is over before the first
    // childChanged() runs.
    forEachBoundTo(m_viewMan->getRootControl(), dest->ParamID, nullptr, bound);
    for (ZT_ViewControl* c : bound) c->childChanged(c);
    return true;
}
