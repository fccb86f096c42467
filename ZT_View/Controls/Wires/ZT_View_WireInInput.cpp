// The destination socket's input: its messages, the press, drag and
// release that move, clone, hang and unplug cables, the double click, the
// colour cycling, the wire menu and the context menu, and the rule that
// raises neighbouring cables in the top layer.
#include "ZT_View/Controls/Wires/ZT_View_WireIn.h"

#include "ZT_View/Controls/Wires/ZT_View_WireOut.h"
#include "ZT_View/Controls/Wires/ZT_WireState.h"
#include "ZT_View/Controls/ZT_ControlMenus.h"
#include "ZT_View/ControlBase/ZT_EditMenuFrame.h"
#include "ZT_View/ViewMan/ZT_ViewMan.h"
#include "ZT_View/ControlBase/ZT_ParameterMenu.h"
#include "ZT_View/ViewMan/ZT_ViewMessages.h"
#include "ZT_View/ZT_MenuItem.h"
#include "ZentrixFrame/ZT_Log.h"
#include "ZentrixFrame/ZT_NamedValueList.h"
#include "ZentrixFrame/ZT_parameter.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

vec2 wireInCentre(const ZT_Rect& r) {
    return {r.x + 0.5f * r.w, r.y + 0.5f * r.h};
}

bool wireInContains(const ZT_Rect& r, const vec2& p) {
    return p.x >= r.x && p.x <= r.x + r.w && p.y >= r.y && p.y <= r.y + r.h;
}

// A steady clock in microseconds: a click is quick when its release comes
// within 250 ms of its press. (Whole seconds of the wall clock made a quick
// click that crossed a second's edge a slow one, and a slow one inside a
// second quick.)
int64_t wireInPressClock() {
    const auto now = std::chrono::steady_clock::now();
    return std::chrono::duration_cast<std::chrono::microseconds>(now.time_since_epoch()).count();
}

// Distance from p to segment a-b, the projection clamped to the segment.
float wireInSegmentDistance(vec2 p, vec2 a, vec2 b) {
    const vec2 ab = b - a;
    const float len2 = dot(ab, ab);
    float t = len2 > 0.0f ? dot(p - a, ab) / len2 : 0.0f;
    t = std::fmax(0.0f, std::fmin(1.0f, t));
    return length(p - (a + ab * t));
}

}  // namespace

ZT_ViewControl* ZT_View_WireIn::controlAt(const vec2& point) {
    ZT_ViewControl* root = m_viewMan != nullptr ? m_viewMan->getRootControl() : nullptr;
    return root != nullptr ? root->getControlInPoint(point, false, nullptr) : nullptr;
}

ZT_View_WireIn* ZT_View_WireIn::wireInAt(const vec2& point) {
    ZT_ViewControl* c = controlAt(point);
    if (c == nullptr || c->getTypeName() == nullptr ||
        std::strcmp(c->getTypeName(), kTypeName) != 0)
        return nullptr;
    return dynamic_cast<ZT_View_WireIn*>(c);
}

// --- Messages ---

void ZT_View_WireIn::receiveMessage(ZT_Object* sender, int32_t id, int32_t argument, void* data) {
    ZT_ViewControl::receiveMessage(sender, id, argument, data);
    switch (id) {
        case ZT_ViewMessage_ViewInitialized:
            onViewInitialized();
            break;
        case ZT_ViewMessage_CountWires:
            // The counting boss has counted itself already.
            if (data != nullptr && sender != this && (argument == 99 || sender == m_sourceSocket))
                ++*static_cast<int32_t*>(data);
            break;
        case ZT_ViewMessage_FindWireBoss: {
            if (data == nullptr) break;
            const bool candidate = (getPort(kSequencePort) != nullptr &&
                                    getPort(kSequencePort)->parameter != nullptr) ||
                                   (getPort(kColourMapPort) != nullptr &&
                                    getPort(kColourMapPort)->parameter != nullptr);
            if (!candidate) break;
            auto** boss = static_cast<ZT_View_WireIn**>(data);
            if (*boss == nullptr)
                *boss = this;
            else if (*boss != this)
                ZT_STD::printv("ALERT: Multiple Wirebosses!");
            break;
        }
        case ZT_ViewMessage_RegisterWire:
            if (data != nullptr && sender != nullptr)
                registerWith(dynamic_cast<ZT_View_WireIn*>(sender),
                             *static_cast<std::vector<RegistryEntry>*>(data));
            break;
        case ZT_ViewMessage_WireSourceMoved:
            if (sender != nullptr && sender == static_cast<ZT_Object*>(m_sourceSocket))
                onSourceMoved(sender, static_cast<const char*>(data));
            break;
        case ZT_ViewMessage_WireProxyMoved:
            onProxyMoved(dynamic_cast<ZT_View_WireIn*>(sender), static_cast<ZT_View_WireIn*>(data));
            break;
        case ZT_ViewMessage_WirePreferencesChanged:
            afterPreferencesChanged();
            break;
        case ZT_ViewMessage_StopWirePainting:
            ZT_WirePaintThread::shared().stopEditor(m_viewMan);
            break;
        default:
            break;
    }
}

void ZT_View_WireIn::onViewInitialized() {
    ZT_WireState& state = ZT_WireState::get();
    if (isBoss()) buildRegistry();
    if (m_colourMap != nullptr && !m_colourMap->lookup(m_wireId).empty()) {
        setProperty("WireColor", 0, m_colourMap->lookup(m_wireId).c_str());
    } else {
        applyColourIndex(state.nextColour());
    }
    readPreferences();
    if (state.natural() && m_sequenced) {
        queueWirePaintJob();
        redrawWire();
    }
    if (m_sourcePending) {
        std::string name;
        if (ZT_View_WireOut* source = findSourceFor(m_currentValue, &name)) {
            m_sourceSocket = source;
            m_sourcePending = false;
            updateWireGeometry(true);
            redrawWire();
            if (m_viewMan != nullptr)
                m_viewMan->addTopLayerControl(this, m_currentValue != 0, false);
        } else {
            ZT_STD::printv("oopsie, still no Wiresource: %s - %s", m_name, name.c_str());
        }
    }
    reSequenceWires();
}

void ZT_View_WireIn::onSourceMoved(ZT_Object* sender, const char* name) {
    if (name != nullptr) {
        char text[64];
        std::snprintf(text, sizeof text, "%s", name);
        setProperty("WireUp!", 0, text);
        if (m_sourceSocket != nullptr) m_sourceSocket->setWireColour(wireColour(m_colourIndex));
        return;
    }
    unplug(true);
}

void ZT_View_WireIn::onProxyMoved(ZT_View_WireIn* sender, ZT_View_WireIn* target) {
    if (sender == nullptr || sender == this) return;
    if (m_proxyWire == sender) {
        if (target != nullptr && target != this) {
            ZT_STD::printv("from %s", sender->getName());
            m_proxyWire = target;
            ZT_STD::printv("to %s", target->getName());
            if (target->m_currentValue != m_currentValue)
                ZT_STD::printv("Proxy error!?! %s %d <-> %s %d", m_name, m_currentValue,
                               target->getName(), target->m_currentValue);
            m_sourceSocket = target->m_sourceSocket;
            if (m_sourceSocket != nullptr) {
                setProperty("WireUp!", 0, m_sourceSocket->getName());
                return;
            }
        }
        m_sourceSocket = nullptr;
        m_proxyWire = nullptr;
        unplug(true);
        return;
    }
    if (target == this) {
        // Takes the moved wire's place in the chain (never hanging from itself).
        m_proxyWire = sender->m_proxyWire != this ? sender->m_proxyWire : nullptr;
        if (m_proxyWire != nullptr && m_proxyWire->m_currentValue != m_currentValue)
            ZT_STD::printv("Proxy error? %s %d <-> %s %d", m_name, m_currentValue,
                           m_proxyWire->getName(), m_proxyWire->m_currentValue);
        updateWireGeometry(true);
        redrawWire();
    }
}

// --- Colours ---

void ZT_View_WireIn::nextWireColour() {
    int32_t index = ZT_WireState::get().nextColour();
    if (!m_sequenced && m_colourMap != nullptr && !m_colourMap->lookup(m_wireId).empty())
        index = std::atoi(m_colourMap->lookup(m_wireId).c_str());
    applyColourIndex(index);
    if (m_sourceSocket != nullptr) {
        m_sourceSocket->setWireColour(getColour(kWire));
        setWireColourText(m_colourIndex);
    }
}

// --- Mouse ---

bool ZT_View_WireIn::mouseDown(const vec2& point, uint32_t modifiers) {
    ZT_WireState& state = ZT_WireState::get();
    ZT_AssertOwnerThread(state.owner);
    state.dragFromUnplugged = false;
    m_dragDetached = false;
    m_pressTime = wireInPressClock();
    if (!portIsWire()) return false;
    if ((modifiers & 2) != 0) {
        ZT_ParameterMenu menu(*this, point);
        if (!menu.isOpen()) return false;
        addSourceMenuItems(0);
        const int32_t ticked = m_tickedSourceItem;
        menu.separator();
        for (int32_t i = 0; i < 5; ++i)
            menu.action(kArgumentWeight + i, ZT_Wires::kWeightNames[i],
                        ZT_ParameterMenu::checkMark(i == state.weightIndex));
        menu.separator();
        for (int32_t i = 0; i < 4; ++i)
            menu.action(kArgumentTransparency + i, ZT_Wires::kTransparencyNames[i],
                        ZT_ParameterMenu::checkMark(i == state.transparencyIndex));
        menu.separator();
        menu.addParameterItems();
        menu.show(ticked);
        return false;
    }
    state.wireDragActive = true;
    m_dragging = true;
    state.cloneDrag = false;
    const bool plugged = m_currentValue != 0 && m_sourceSocket != nullptr;
    if (plugged && (modifiers & 1) != 0) {
        ZT_STD::printv("cloning Wire form source");
        state.cloneDrag = true;
        nextWireColour();
        m_sourceSocket->mouseDown(point, modifiers);
    } else if (plugged) {
        m_sourceSocket->setWireColour(getColour(kWire));
        m_startPoint = wireInCentre(m_proxyWire != nullptr ? m_proxyWire->getBounds()
                                                           : m_sourceSocket->getBounds());
        m_dragDetached = true;
        m_endPoint = point;
    } else {
        state.dragFromUnplugged = true;
        m_proxyWire = nullptr;
        nextWireColour();
        if (m_viewMan != nullptr) m_viewMan->addTopLayerControl(this, true, false);
        m_startPoint = wireInCentre(m_bounds);
        m_endPoint = point;
    }
    return true;
}

void ZT_View_WireIn::mouseDrag(const vec2& point, uint32_t modifiers) {
    if (ZT_WireState::get().cloneDrag && m_sourceSocket != nullptr) {
        m_sourceSocket->mouseDrag(point, modifiers);
        return;
    }
    updateWireGeometry(false);
    m_endPoint = point;
    updateWireGeometry(true);
}

void ZT_View_WireIn::mouseUp(const vec2& point, uint32_t modifiers) {
    ZT_WireState& state = ZT_WireState::get();
    m_dragDetached = false;
    m_dragging = false;
    ZT_ViewControl* target = controlAt(point);
    ZT_View_WireIn* targetIn = wireInAt(point);
    const bool inside = wireInContains(m_bounds, point);
    if (m_sourceSocket != nullptr) {
        ZT_View_WireOut* source = m_sourceSocket;
        if (targetIn != nullptr && targetIn != this && targetIn->m_sourceSocket == source &&
            !state.cloneDrag) {
            ZT_STD::printv("circular, eh?");
            target = nullptr;
            targetIn = nullptr;
        } else {
            // The source socket plugs a destination target (and ends a clone drag).
            source->mouseUp(point, modifiers);
            state.wireDragActive = true;
            if (state.cloneDrag) {
                state.wireDragActive = false;
                state.cloneDrag = false;
                return;
            }
        }
        if (inside && target == this) {
            const int64_t held = wireInPressClock() - m_pressTime;
            if (held < 250000 && m_sourceSocket != nullptr && m_proxyWire == nullptr) {
                const int32_t before = m_colourIndex;
                for (int32_t i = 0; i < 6 && m_colourIndex == before; ++i) nextWireColour();
            }
            redrawWire();
            updateWireGeometry(true);
            redrawWire();
        } else {
            if (targetIn != nullptr && targetIn != this) {
                sendMessage(ZT_ViewMask_Controls, ZT_ViewMessage_WireProxyMoved, 0, targetIn);
                char colour[24];
                std::snprintf(colour, sizeof colour, "%d", m_colourIndex);
                targetIn->setProperty("WireColor", 0, colour);
            } else {
                sendMessage(ZT_ViewMask_Controls, ZT_ViewMessage_WireProxyMoved, 0, nullptr);
            }
            redrawWire();
            m_sourceSocket = nullptr;
            m_proxyWire = nullptr;
            setWireValue(0.0f);
            setProperty("WireColor", 0, nullptr);
        }
    } else if (state.dragFromUnplugged) {
        updateWireGeometry(true);
        target = controlAt(point);
        const char* type = target != nullptr ? target->getTypeName() : nullptr;
        if (type != nullptr && std::strcmp(type, ZT_View_WireOut::kTypeName) == 0) {
            m_proxyWire = nullptr;
            setProperty("WireUp!", 0, target->getName());
            setWireColourText(m_colourIndex);
        } else if (targetIn != nullptr && targetIn != this) {
            m_proxyWire = targetIn;
            if (targetIn->m_sourceSocket != nullptr) {
                setProperty("WireUp!", 0, targetIn->m_sourceSocket->getName());
                setWireColourText(targetIn->m_colourIndex);
            } else {
                m_proxyWire = nullptr;
            }
        }
        if (m_sourceSocket == nullptr && m_viewMan != nullptr) {
            updateWireGeometry(false);
            m_viewMan->removeTopLayerControl(this);
        }
    } else if (!inside) {
        ZT_STD::printv("we dragged the cable somewhere else... disconnecting");
        m_sourceSocket = nullptr;
        setWireValue(0.0f);
        setProperty("WireColor", 0, nullptr);
    }
    state.dragFromUnplugged = false;
    if (m_wireBoss != nullptr) m_wireBoss->storeWireSequence(this);
    state.wireDragActive = false;
}

void ZT_View_WireIn::mouseDoubleClick(const vec2& point, uint32_t modifiers) {
    if (getPort(kWirePort) == nullptr || getPort(kWirePort)->parameter == nullptr ||
        m_sourceSocket == nullptr)
        return;
    redrawWire();
    if (m_viewMan != nullptr) m_viewMan->removeTopLayerControl(this);
    setWireValue(0.0f);
    setProperty("WireColor", 0, nullptr);
}

// --- Menus ---

void ZT_View_WireIn::addSourceMenuItems(int32_t menu) {
    ZT_WireState::get().lastSourceMenuWire = this;
    m_tickedSourceItem = 0;
    if (!portIsWire() || m_viewMan == nullptr) return;
    auto add = [&](int32_t v, const char* title) {
        const bool ticked = v == m_currentValue;
        const int32_t index = m_viewMan->addMenuItem(
            menu, ZT_ControlMenus::itemId(ZT_ContextCommand::Value, v - m_minimum), title, nullptr,
            ZT_MenuItem::kCheckable | (ticked ? uint32_t{ZT_MenuItem::kChecked} : 0u), nullptr);
        if (ticked) m_tickedSourceItem = index;
    };
    if (m_sourceMenuList == nullptr) {
        if (m_maximum - m_minimum > 20) return;
        for (int32_t v = m_minimum; v <= m_maximum; ++v)
            add(v, v - m_minimum < static_cast<int32_t>(m_valueNames.size())
                       ? m_valueNames[v - m_minimum].c_str()
                       : "");
        return;
    }
    for (int32_t i = 0; i < m_sourceMenuList->getCount(); ++i) {
        const ZT_NamedValueEntry& entry = m_sourceMenuList->entry(i);
        if (entry.label == nullptr) continue;
        if (std::strcmp(entry.label, "-") == 0) {
            m_viewMan->addMenuItem(menu, 0, "-", nullptr, ZT_MenuItem::kSeparator, nullptr);
            continue;
        }
        add(std::strcmp(entry.label, "default") == 0 ? m_default : entry.id, entry.label);
    }
}

bool ZT_View_WireIn::menuCommand(const vec2& point, int32_t value, int32_t index,
                                 ZT_MenuItem* item) {
    if (item != nullptr && value == 0) {
        ZT_WireState& state = ZT_WireState::get();
        const int32_t command = ZT_ControlMenus::itemCommand(item);
        const int32_t argument = ZT_ControlMenus::itemArgument(item);
        if (command == ZT_ContextCommand::Value) {
            const int32_t v = portIsWire() ? argument + m_minimum : argument;
            if (v != m_currentValue) {
                recordWireUndo();
                setWireValue(static_cast<float>(v));
            }
        } else if (command == ZT_MenuCommand::Action && argument >= kArgumentWeight &&
                   argument < kArgumentWeight + 10) {
            state.weightIndex = std::min(argument - kArgumentWeight, 4);
            if (m_viewMan != nullptr)
                m_viewMan->setPreference(kTypeName, "WireWeight",
                                         ZT_Wires::kWeightNames[state.weightIndex], 0, 1, 1);
            sendMessage(ZT_ViewMask_Controls, ZT_ViewMessage_WirePreferencesChanged, 0, nullptr);
            redrawWire();
        } else if (command == ZT_MenuCommand::Action && argument >= kArgumentTransparency &&
                   argument < kArgumentTransparency + 10) {
            state.transparencyIndex = std::min(argument - kArgumentTransparency, 3);
            if (m_viewMan != nullptr)
                m_viewMan->setPreference(kTypeName, "WireTransparency",
                                         ZT_Wires::kTransparencyNames[state.transparencyIndex], 0,
                                         1, 1);
            sendMessage(ZT_ViewMask_Controls, ZT_ViewMessage_WirePreferencesChanged, 0, nullptr);
            if (state.natural() && m_sequenced) queueWirePaintJob();
            redrawWire();
        }
    }
    if (item != nullptr && value == ZT_MenuValue::GuiEdit &&
        ZT_ControlMenus::itemCommand(item) == ZT_MenuCommand::Action &&
        ZT_ControlMenus::itemArgument(item) == kArgumentClones)
        createSourceClones();
    return ZT_ViewControl::menuCommand(point, value, index, item);
}

bool ZT_View_WireIn::createMenu(const vec2& point, bool standalone) {
    if (!ZT_EditMenuFrame::begin(*this, point, standalone)) return false;
    ZT_ViewControl::createMenu(point, false);
    if (m_viewMan != nullptr && m_currentValue != 0 && m_sourceSocket != nullptr) {
        m_viewMan->addMenuItem(0, 0, "-", nullptr, ZT_MenuItem::kSeparator, nullptr);
        m_viewMan->addMenuItem(0, ZT_ControlMenus::itemId(ZT_MenuCommand::Action, kArgumentClones),
                               "Create WireSource clones", nullptr, 0, nullptr);
    }
    return ZT_EditMenuFrame::end(*this, standalone);
}

void ZT_View_WireIn::createSourceClones() {
    if (m_sourceSocket == nullptr || m_viewMan == nullptr || m_valueNames.size() <= 1) return;
    ZT_ViewControl* root = m_viewMan->getRootControl();
    for (const std::string& entry : m_valueNames) {
        char name[64];
        std::snprintf(name, sizeof name, ZT_View_WireOut::kNameFormat, entry.c_str());
        if (root == nullptr || ZT_ViewMan::findViewNode(root, name) != nullptr) continue;
        ZT_ViewControl* copy = m_sourceSocket->clone(false, nullptr, 0.0f, 0.0f);
        if (copy == nullptr) continue;
        copy->setName(name);
        copy->setLabelText(entry.c_str());
    }
}

// --- Raising neighbouring cables ---

void ZT_View_WireIn::topLayerListChanged(ZT_ViewControl** controls, void** data, bool inserted,
                                         bool notify) {
    if (controls == nullptr || data == nullptr) return;
    auto clearRaised = [&] {
        for (int32_t i = 0; i < ZT_ViewMan::kTopLayerCapacity; ++i) data[i] = nullptr;
    };
    auto inRaised = [&](const void* c) {
        for (int32_t i = 0; i < ZT_ViewMan::kTopLayerCapacity && data[i] != nullptr; ++i)
            if (data[i] == c) return true;
        return false;
    };
    if (!inserted || (notify && inRaised(this))) {
        clearRaised();
        return;
    }
    if (m_count <= 0) {
        clearRaised();
        return;
    }
    const vec2 ends[2] = {m_points[0], m_points[m_count - 1]};
    ZT_View_WireIn* found = nullptr;
    for (int32_t i = 0;
         i < ZT_ViewMan::kTopLayerCapacity && controls[i] != nullptr && found == nullptr; ++i) {
        ZT_ViewControl* c = controls[i];
        if (c == this || c->getTypeName() == nullptr ||
            std::strcmp(c->getTypeName(), kTypeName) != 0)
            continue;
        auto* v = dynamic_cast<ZT_View_WireIn*>(c);
        if (v == nullptr || v->m_sourceSocket == nullptr || v->m_count < 4) continue;
        for (int32_t k = 1; k + 2 < v->m_count && found == nullptr; ++k)
            for (const vec2& end : ends)
                if (wireInSegmentDistance(end, v->m_points[k], v->m_points[k + 1]) < 20.0f) {
                    found = v;
                    break;
                }
    }
    if (found == nullptr) {
        clearRaised();
        return;
    }
    if (!inRaised(found)) {
        int32_t used = 0;
        while (used < ZT_ViewMan::kTopLayerCapacity && data[used] != nullptr) ++used;
        if (used == ZT_ViewMan::kTopLayerCapacity) {
            ZT_STD::printv("last-swapped-list is full. will clear it and return");
            clearRaised();
            return;
        }
        data[used] = found;
    }
    if (m_viewMan != nullptr) m_viewMan->addTopLayerControl(found, true, true);
}
