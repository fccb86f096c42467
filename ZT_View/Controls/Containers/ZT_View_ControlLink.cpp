#include "ZT_View/Controls/Containers/ZT_View_ControlLink.h"

#include "Platform/ZT_EditorKeys.h"
#include "ZT_View/ControlBase/ZT_ParameterMenu.h"
#include "ZT_View/ControlBase/ZT_PropertyDescriptor.h"
#include "ZT_View/Controls/ZT_ControlMenus.h"
#include "ZT_View/ControlBase/ZT_EditMenuFrame.h"
#include "ZT_View/Controls/Knobs/ZT_View_Knob.h"
#include "ZT_View/Controls/Modulation/ZT_View_ModClient.h"
#include "ZT_View/Controls/Sliders/ZT_View_Slider.h"
#include "ZT_View/Graphics/ZT_Context.h"
#include "ZT_View/Graphics/ZT_Graphic.h"
#include "ZT_View/Interface/ZT_View_Interface.h"
#include "ZT_View/ViewMan/ZT_ViewMan.h"
#include "ZT_View/ViewMan/ZT_ViewMessages.h"
#include "ZT_View/ZT_MenuItem.h"
#include "ZentrixFrame/ZT_GuiScriptTokenizer.h"
#include "ZentrixFrame/ZT_Log.h"
#include "ZentrixFrame/ZT_parameter.h"

#include <cstdio>
#include <cstring>

namespace {

const int32_t kLinkTypes[] = {k_integer, k_float, k_xyAxis, k_meter, k_complex};
const ZT_PortDescriptor kLinkPorts[] = {{0, "dummyParam", 5, kLinkTypes}};
const char kLinkGraphics[][32] = {"ControlLinkBackground", "ControlLinkActiveState"};
constexpr int32_t kLinkCountdown = 3;

bool linkContains(const ZT_ViewControl* c, const vec2& p) {
    if (c == nullptr) return false;
    const ZT_Rect& b = c->getBounds();
    return p.x >= b.x && p.x <= b.x + b.w && p.y >= b.y && p.y <= b.y + b.h;
}

// On the handle of a client that shows a modulation.
bool linkOnHandle(ZT_ViewControl* c, const vec2& p) {
    auto* client = dynamic_cast<ZT_View_ModClient*>(c);
    return client != nullptr && linkContains(c, p) && client->hitsSpot(p) &&
           client->isVisible(false) && client->isAttached();
}

}  // namespace

ZT_ViewControl* ZT_View_ControlLink::create(ZT_ViewMan* viewMan, const ZT_Rect* bounds) {
    auto* link = new ZT_View_ControlLink(viewMan, bounds);
    link->setFactory(&ZT_View_ControlLink::create);
    return link;
}

ZT_View_ControlLink::ZT_View_ControlLink(ZT_ViewMan* viewMan, const ZT_Rect* bounds)
    : ZT_ViewControl(viewMan, bounds) {
    nameAfterType(kTypeName);
    declareSlots(0x1700, 1, kLinkPorts, 0, nullptr, 0, nullptr, 2, kLinkGraphics, true);
}

void ZT_View_ControlLink::setLinkedControl(int32_t which, ZT_ViewControl* control) {
    (which == 0 ? m_link1 : m_link2) = control;
    redraw();
}

ZT_ViewControl* ZT_View_ControlLink::filterHit(ZT_ViewControl* hit) {
    return hit == this && m_hitBypass && !isInEditMode() ? nullptr : hit;
}

ZT_ViewControl* ZT_View_ControlLink::getControlBeneath() {
    ZT_ViewControl* root = m_viewMan != nullptr ? m_viewMan->getRootControl() : nullptr;
    if (root == nullptr) return nullptr;
    m_hitBypass = true;
    const vec2 centre = {m_bounds.x + m_bounds.w / 2.0f, m_bounds.y + m_bounds.h / 2.0f};
    ZT_ViewControl* found = root->getControlInPoint(centre, false, nullptr);
    m_hitBypass = false;
    return found;
}

void ZT_View_ControlLink::hitModHandles(const vec2& point) {
    m_skip1 = m_skip2 = false;
    if (linkOnHandle(m_link1, point))
        m_skip2 = true;
    else if (linkOnHandle(m_link2, point))
        m_skip1 = true;
}

int ZT_View_ControlLink::getPropertyList(ZT_PropertyDescriptor* list) {
    list[0] = ZT_PropertyDescriptor::makeBoolean("isMidiLearnable", &m_midiLearnable, true);
    list[1] =
        ZT_PropertyDescriptor::makeBoolean("switchProportionalCtrl", &m_switchProportional, false);
    list[2] = ZT_PropertyDescriptor::makeBoolean("forwardRightClick", &m_forwardRightClick, false);
    return 3;
}

bool ZT_View_ControlLink::mouseDown(const vec2& point, uint32_t modifiers) {
    m_pressed = true;
    m_countdown = kLinkCountdown;
    m_pressPointLink = m_currentPoint = point;
    m_mirror = ((modifiers & ZT_Modifier::Command) != 0) != m_switchProportional;
    if ((modifiers & ZT_Modifier::Control) != 0) {
        if (m_forwardRightClick) {
            if (linkContains(m_link1, point))
                m_link1->mouseDown(point, modifiers);
            else if (linkContains(m_link2, point))
                m_link2->mouseDown(point, modifiers);
        } else if (m_link1 != nullptr || m_link2 != nullptr) {
            ZT_ParameterMenu::showParameters(*this, point);
        }
        m_pressed = false;
        return false;
    }
    hitModHandles(point);
    bool track = false;
    if (m_link1 != nullptr && !m_skip1) track = m_link1->mouseDown(point, modifiers) || track;
    if (m_link2 != nullptr && !m_skip2) track = m_link2->mouseDown(point, modifiers) || track;
    redraw();
    return track;
}

void ZT_View_ControlLink::mouseDrag(const vec2& point, uint32_t modifiers) {
    m_countdown = kLinkCountdown;
    m_currentPoint = point;
    if (m_link1 != nullptr && !m_skip1) {
        const vec2 mirrored = {2.0f * m_pressPointLink.x - point.x,
                               2.0f * m_pressPointLink.y - point.y};
        m_link1->mouseDrag(m_mirror ? mirrored : point, modifiers);
    }
    if (m_link2 != nullptr && !m_skip2) m_link2->mouseDrag(point, modifiers);
    redraw();
}

void ZT_View_ControlLink::mouseUp(const vec2& point, uint32_t modifiers) {
    mouseDrag(point, modifiers);
    if (m_link1 != nullptr && !m_skip1) m_link1->mouseUp(point, modifiers);
    if (m_link2 != nullptr && !m_skip2) m_link2->mouseUp(point, modifiers);
    m_pressed = false;
    redraw();
}

void ZT_View_ControlLink::mouseDoubleClick(const vec2& point, uint32_t modifiers) {
    hitModHandles(point);
    if (m_link1 != nullptr && !m_skip1) m_link1->mouseDoubleClick(point, modifiers);
    if (m_link2 != nullptr && !m_skip2) m_link2->mouseDoubleClick(point, modifiers);
    redraw();
}

void ZT_View_ControlLink::mouseWheel(float delta, uint32_t modifiers) {
    m_countdown = kLinkCountdown;
    if (m_viewMan != nullptr) hitModHandles(m_viewMan->getLastMousePosition());
    if (m_link1 != nullptr && !m_skip1)
        m_link1->mouseWheel(m_switchProportional ? -delta : delta, modifiers);
    if (m_link2 != nullptr && !m_skip2) m_link2->mouseWheel(delta, modifiers);
    redraw();
}

bool ZT_View_ControlLink::mouseEnter(const vec2& previous, const vec2& point) {
    if (m_link1 != nullptr) m_link1->mouseEnter(previous, point);
    if (m_link2 != nullptr) m_link2->mouseEnter(previous, point);
    return true;
}

void ZT_View_ControlLink::mouseExit() {
    if (m_link1 != nullptr) m_link1->mouseExit();
    if (m_link2 != nullptr) m_link2->mouseExit();
}

void ZT_View_ControlLink::timer() {
    if (m_countdown <= 0) return;
    if (--m_countdown == 0) redraw();
}

int32_t ZT_View_ControlLink::collectMenuParameters(ZT_parameter** out) {
    int32_t n = 0;
    for (ZT_ViewControl* c : {m_link1, m_link2}) {
        if (c == nullptr) continue;
        if (dynamic_cast<ZT_View_Knob*>(c) == nullptr &&
            dynamic_cast<ZT_View_Slider*>(c) == nullptr)
            continue;
        if (ZT_parameter* p = c->getParamInfo(0)) out[n++] = p;
    }
    if (n == 2 && std::strcmp(out[0]->longName, out[1]->longName) > 0) std::swap(out[0], out[1]);
    return n;
}

void ZT_View_ControlLink::addParameterMenuItems(int32_t subMenu) {
    for (auto& p : m_menuParameters) p = nullptr;
    const int32_t n = collectMenuParameters(m_menuParameters);
    ZT_ViewMan::addParameterMenuSection(subMenu, m_viewMan, m_menuParameters, n);
}

void ZT_View_ControlLink::addMidiLearnMenu(int32_t subMenu) {
    if (!m_midiLearnable) return;
    if (m_link1 != nullptr)
        m_link1->addMidiLearnMenu(subMenu);
    else if (m_link2 != nullptr)
        m_link2->addMidiLearnMenu(subMenu);
    else
        ZT_ViewControl::addMidiLearnMenu(subMenu);
}

void ZT_View_ControlLink::getLearnableParameters(std::vector<ZT_parameter*>& parameters) {
    if (!m_midiLearnable) return;
    if (m_link1 != nullptr) m_link1->getLearnableParameters(parameters);
    if (m_link2 != nullptr) m_link2->getLearnableParameters(parameters);
}

bool ZT_View_ControlLink::createMenu(const vec2& point, bool standalone) {
    if (!ZT_EditMenuFrame::begin(*this, point, standalone)) return false;
    ZT_ViewControl::createMenu(point, false);
    m_viewMan->addMenuItem(0, 0, "-", nullptr, ZT_MenuItem::kSeparator, nullptr);
    const char* titles[] = {"Linked Control 1", "Linked Control 2"};
    for (int32_t i = 0; i < 2; ++i) {
        m_subMenus[i] = m_viewMan->addSubMenu(0, titles[i], nullptr, false);
        sendMessage(ZT_ViewMask_Controls, ZT_ViewMessage_CollectLinkTargets, m_subMenus[i],
                    i == 0 ? m_link1 : m_link2);
    }
    return ZT_EditMenuFrame::end(*this, standalone);
}

bool ZT_View_ControlLink::menuCommand(const vec2& point, int32_t value, int32_t index,
                                      ZT_MenuItem* item) {
    if (item == nullptr) return true;
    const int32_t command = ZT_ControlMenus::itemCommand(item);
    if (command == ZT_ContextCommand::LockParameters) {
        const bool lock = (item->flags & ZT_MenuItem::kChecked) == 0;
        ZT_View_Interface* door = m_viewMan != nullptr ? m_viewMan->getViewInterface() : nullptr;
        for (ZT_ViewControl* c : {m_link1, m_link2}) {
            if (dynamic_cast<ZT_View_Knob*>(c) == nullptr) continue;
            if (ZT_parameter* p = c->getParamInfo(0); p != nullptr && door != nullptr)
                door->lockParameter(p, lock);
            c->redraw();
        }
        return true;
    }
    if (command == ZT_MenuCommand::Object) {
        const int32_t menu = static_cast<int32_t>(item->flags & 0xFFu);
        for (int32_t i = 0; i < 2; ++i) {
            if (menu != m_subMenus[i]) continue;
            auto* chosen = static_cast<ZT_ViewControl*>(item->data);
            setLinkedControl(i, chosen);
            ZT_STD::printv("linked control %d: %s", i + 1,
                           chosen != nullptr ? chosen->getName() : "");
            return true;
        }
    }
    return ZT_ViewControl::menuCommand(point, value, index, item);
}

void ZT_View_ControlLink::draw(ZT_Context* context) {
    ZT_Rect r = m_bounds;
    if (ZT_Graphic* g = m_graphics[0]) g->paintSimple(context, &r, 0.0f);
    if (ZT_Graphic* g = m_graphics[1]; g != nullptr && showsActiveState())
        g->paintSimple(context, &r, 0.0f);
}

void ZT_View_ControlLink::receiveMessage(ZT_Object* sender, int32_t id, int32_t argument,
                                         void* data) {
    // A linked control that is being deleted leaves the link.
    if (id == ZT_ViewMessage_ControlRemoved && sender != nullptr) {
        if (sender == m_link1) m_link1 = nullptr;
        if (sender == m_link2) m_link2 = nullptr;
    }
    ZT_ViewControl::receiveMessage(sender, id, argument, data);
}

void ZT_View_ControlLink::outputProperties(FILE* file) {
    ZT_ViewControl::outputProperties(file);
    if (file == nullptr) return;
    const std::string name = escapeScriptValue(m_name);
    if (m_link1 != nullptr)
        std::fprintf(file, "\nPROPERTY control='%s' name='linkedControl1' id='1' value='%s'",
                     name.c_str(), escapeScriptValue(m_link1->getName()).c_str());
    if (m_link2 != nullptr)
        std::fprintf(file, "\nPROPERTY control='%s' name='linkedControl2' id='1' value='%s'",
                     name.c_str(), escapeScriptValue(m_link2->getName()).c_str());
    if (!m_midiLearnable)
        std::fprintf(file, "\nPROPERTY control='%s' name='isMidiLearnable' id='1' value='no'",
                     name.c_str());
}

void ZT_View_ControlLink::setProperty(const char* name, int32_t index, const char* value) {
    if (name != nullptr && value != nullptr) {
        for (int32_t i = 0; i < 2; ++i) {
            char key[32];
            std::snprintf(key, sizeof key, "linkedControl%d", i + 1);
            if (std::strcmp(name, key) != 0) continue;
            ZT_ViewControl* root = m_viewMan != nullptr ? m_viewMan->getRootControl() : nullptr;
            auto* found = dynamic_cast<ZT_ViewControl*>(ZT_ViewMan::findViewNode(root, value));
            if (found == nullptr)
                ZT_STD::printv("WOOOPS... %s wants %s %s, but it doesn't exist...\n", getName(),
                               key, value);
            else
                setLinkedControl(i, found);
        }
        if (std::strcmp(name, "isMidiLearnable") == 0 && std::strcmp(value, "no") == 0)
            m_midiLearnable = false;
    }
    ZT_ViewControl::setProperty(name, index, value);
}
