#include "ZT_View/EditorTools/ZT_View_EditMenus.h"

#include "ZT_View/ControlBase/ZT_EditMenuFrame.h"
#include "ZT_View/Graphics/ZT_Colour.h"
#include "ZT_View/Graphics/ZT_Context.h"
#include "ZT_View/Graphics/ZT_Graphic.h"
#include "ZT_View/Interface/ZT_View_Interface.h"
#include "ZT_View/ViewMan/ZT_ViewMan.h"
#include "ZT_View/ViewMan/ZT_ViewMessages.h"
#include "ZT_View/ZT_MenuCommands.h"
#include "ZT_View/ZT_MenuItem.h"
#include "ZT_View/ZT_UndoObject.h"
#include "Platform/ZT_EditorKeys.h"
#include "ZentrixFrame/ZT_Log.h"
#include "ZentrixFrame/ZT_ModuleRecords.h"
#include "ZentrixFrame/ZT_parameter.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

const char kEditMenusColours[4][32] = {"Background", "Border", "Text", "HiLite"};

// The colour copied by "copy" in any field of the process.
struct CopiedColour {
    float r = 0, g = 0, b = 0, a = 1;
    bool copied = false;
};
CopiedColour g_copiedColour;

float channelOf(const ZT_Colour* c, int32_t channel) {
    switch (channel) {
        case ZT_View_EditMenus::kRed:
            return c->getRed();
        case ZT_View_EditMenus::kGreen:
            return c->getGreen();
        case ZT_View_EditMenus::kBlue:
            return c->getBlue();
        case ZT_View_EditMenus::kAlpha:
            return c->getAlpha();
        case ZT_View_EditMenus::kLocation:
            return c->getLocation();
        case ZT_View_EditMenus::kHue:
            return c->getHue();
        case ZT_View_EditMenus::kSaturation:
            return c->getSaturation();
        default:
            return c->getValue();
    }
}

void setChannelOf(ZT_Colour* c, int32_t channel, float v) {
    float r, g, b, a;
    c->getRGBA(r, g, b, a);
    switch (channel) {
        case ZT_View_EditMenus::kRed:
            c->setRGBA(v, g, b, a);
            return;
        case ZT_View_EditMenus::kGreen:
            c->setRGBA(r, v, b, a);
            return;
        case ZT_View_EditMenus::kBlue:
            c->setRGBA(r, g, v, a);
            return;
        case ZT_View_EditMenus::kAlpha:
            c->setRGBA(r, g, b, v);
            return;
        case ZT_View_EditMenus::kLocation:
            c->setLocation(v);
            return;
        case ZT_View_EditMenus::kHue:
            c->shiftHSV(v - c->getHue(), 0, 0);
            break;
        case ZT_View_EditMenus::kSaturation:
            c->shiftHSV(0, v - c->getSaturation(), 0);
            break;
        default:
            c->shiftHSV(0, 0, v - c->getValue());
            break;
    }
    c->updateRGB();
}

int32_t channelMaximum(int32_t channel) {
    return channel == ZT_View_EditMenus::kHue ? 360 : 255;
}

std::string colourStateText(const ZT_Colour* c) {
    float r, g, b, a;
    c->getRGBA(r, g, b, a);
    char text[160];
    std::snprintf(text, sizeof text, "%.9g %.9g %.9g %.9g %.9g %s", r, g, b, a, c->getLocation(),
                  c->getName());
    return text;
}

void restoreColourState(ZT_ViewMan* vm, ZT_Colour* c, const std::string& text) {
    float r, g, b, a, location;
    int consumed = 0;
    if (std::sscanf(text.c_str(), "%f %f %f %f %f %n", &r, &g, &b, &a, &location, &consumed) < 5)
        return;
    c->setRGBA(r, g, b, a);
    c->setLocation(location);
    c->setName(text.c_str() + consumed);
    c->updateHSV();
    if (vm != nullptr) {
        if (ZT_ViewControl* root = vm->getRootControl())
            root->sendMessage(ZT_ViewMask_Controls, ZT_ViewMessage_ColourChanged, 0, c);
        vm->redrawAll();
    }
}

// The parameter a port shows as "module: parameter".
void portText(ZT_ViewMan* vm, const ZT_parameter* p, char* out, size_t size) {
    ZT_View_Interface* door = vm != nullptr ? vm->getViewInterface() : nullptr;
    const ZT_parameterModuleInfo* module =
        door != nullptr && p->moduleIndex >= 0 ? door->getModuleInfo(p->moduleIndex) : nullptr;
    std::snprintf(out, size, "%s: %s", module != nullptr ? module->shortName : "?", p->longName);
}

bool portTakes(const ZT_PortDescriptor* d, int32_t type) {
    for (int32_t k = 0; d != nullptr && k < d->numTypes; ++k)
        if (d->types[k] == type) return true;
    return false;
}

}  // namespace

ZT_UndoObject* ZT_View_EditMenus::makeColourUndo(ZT_ViewMan* viewMan, const char* label,
                                                 ZT_Colour* colour) {
    return new ZT_TextStateUndo(
        viewMan, label, [colour] { return colourStateText(colour); },
        [viewMan, colour](const std::string& t) { restoreColourState(viewMan, colour, t); });
}

ZT_ViewControl* ZT_View_EditMenus::create(ZT_ViewMan* viewMan, const ZT_Rect* bounds) {
    auto* field = new ZT_View_EditMenus(viewMan, bounds);
    field->setFactory(&ZT_View_EditMenus::create);
    return field;
}

ZT_View_EditMenus::ZT_View_EditMenus(ZT_ViewMan* viewMan, const ZT_Rect* bounds)
    : ZT_ViewControl(viewMan, bounds) {
    nameAfterType(kTypeName);
    declareSlots(0, 0, nullptr, 0, nullptr, 4, kEditMenusColours, 0, nullptr, true);
}

int32_t ZT_View_EditMenus::channelSteps(const ZT_Colour* colour, int32_t channel) {
    if (colour == nullptr) return 0;
    const float v = channelOf(colour, channel);
    return channel == kHue ? static_cast<int32_t>(std::floor(v))
                           : static_cast<int32_t>(std::floor(255.0f * v + 0.5f));
}

// --- Targets ---

void ZT_View_EditMenus::retarget(int32_t mode, ZT_ViewControl* target) {
    m_mode = mode;
    m_owner = target;
    m_target = nullptr;
    m_names.clear();
    m_reference = nullptr;
    m_textTarget = nullptr;
    m_colour = nullptr;
    m_hsv = false;
    m_property = ZT_PropertyDescriptor{};
}

void ZT_View_EditMenus::setPropertyTarget(ZT_ViewControl* target,
                                          const ZT_PropertyDescriptor& property) {
    if (property.type == ZT_PropertyDescriptor::kInteger) {
        // The list is ended by an empty name; only the names within the
        // range are taken.
        std::vector<const char*> names;
        const auto minimum = static_cast<int32_t>(property.min);
        const auto maximum = static_cast<int32_t>(property.max);
        for (int32_t k = 0; property.valueNames != nullptr && k <= maximum - minimum &&
                            property.valueNames[k][0] != 0;
             ++k)
            names.push_back(property.valueNames[k]);
        setIntTarget(target, property.name, static_cast<int32_t*>(property.value), names, minimum,
                     maximum);
        m_property = property;
        return;
    }
    if (property.type == ZT_PropertyDescriptor::kText) {
        setTextTarget(
            target, static_cast<char*>(property.value),
            property.textCapacity > 0 ? property.textCapacity : static_cast<int32_t>(property.max),
            property.name);
        m_property = property;
        return;
    }
    retarget(kModeProperty, target);
    m_property = property;
    m_minimum = static_cast<int32_t>(property.min);
    m_maximum = static_cast<int32_t>(property.max);
    setLabelText(property.name);
    redraw();
}

void ZT_View_EditMenus::setIntTarget(ZT_ViewControl* target, const char* label, int32_t* value,
                                     std::span<const char* const> names, int32_t minimum,
                                     int32_t maximum) {
    retarget(kModeInt, target);
    m_target = value;
    m_minimum = minimum;
    m_maximum = std::max(minimum, maximum);
    // Names beyond the range have no value to name; a missing name ends
    // the list.
    const size_t wanted = static_cast<size_t>(m_maximum) - static_cast<size_t>(m_minimum) + 1;
    for (size_t k = 0; k < names.size() && k < wanted && names[k] != nullptr; ++k)
        m_names.emplace_back(names[k]);
    if (!m_names.empty() && m_names.size() < wanted)
        ZT_STD::printv("EditMenus %s: %d value names for %d values", getName(),
                       static_cast<int32_t>(m_names.size()), static_cast<int32_t>(wanted));
    m_value = value != nullptr ? *value : minimum;
    if (label != nullptr) setLabelText(label);
    redraw();
}

void ZT_View_EditMenus::setSlotTarget(int32_t mode, ZT_ViewControl* target, int32_t slot,
                                      const char* withoutTarget) {
    retarget(mode, target);
    m_slot = slot;
    const char* label = withoutTarget;
    if (target != nullptr) {
        label = "n/a";
        if (mode == kModeColourSlot && slot >= 0 && slot < target->getNumColours())
            label = target->getColourName(slot);
        if (mode == kModeGraphicSlot && slot >= 0 && slot < target->getNumGraphics())
            label = target->getGraphicName(slot);
        if (mode == kModeParameterPort && slot >= 0 && slot < target->getNumPorts())
            if (const ZT_PortDescriptor* d = target->getPortDescriptor(slot)) label = d->name;
    }
    setLabelText(label);
    m_reference = currentReference();
    updateText();
    redraw();
}

void ZT_View_EditMenus::setColourSlotTarget(ZT_ViewControl* target, int32_t slot) {
    setSlotTarget(kModeColourSlot, target, slot, "no colour object");
}

void ZT_View_EditMenus::setGraphicSlotTarget(ZT_ViewControl* target, int32_t slot) {
    setSlotTarget(kModeGraphicSlot, target, slot, "no graphic object");
}

void ZT_View_EditMenus::setParameterPortTarget(ZT_ViewControl* target, int32_t port) {
    setSlotTarget(kModeParameterPort, target, port, "no parameters");
}

void ZT_View_EditMenus::setLayerTarget(ZT_ViewControl* target, int32_t layer) {
    retarget(kModeLayer, target);
    m_slot = layer;
    redraw();
}

void ZT_View_EditMenus::setTextTarget(ZT_ViewControl* target, char* text, int32_t capacity,
                                      const char* label) {
    retarget(kModeText, target);
    m_textTarget = text;
    m_textCapacity = std::clamp(capacity, 1, static_cast<int32_t>(sizeof m_editText));
    if (label != nullptr) setLabelText(label);
    updateText();
    redraw();
}

void ZT_View_EditMenus::setColourComponentTarget(ZT_ViewControl* target, ZT_Colour* colour,
                                                 int32_t component) {
    retarget(kModeColourComponent, target);
    m_colour = colour;
    m_channel = std::clamp(component, 0, 7);
    m_hsv = m_channel >= kHue;
    m_minimum = 0;
    m_maximum = channelMaximum(m_channel);
    m_value = channelSteps(colour, m_channel);
    if (m_viewMan != nullptr) {
        static const char* const kTextColours[8] = {"trans red",   "trans green", "trans blue",
                                                    "trans black", "trans white", "green",
                                                    "orange",      "trans white"};
        if (ZT_Colour* text = m_viewMan->getColour(kTextColours[m_channel])) setColour(text, 2);
    }
    redraw();
}

void* ZT_View_EditMenus::currentReference() const {
    if (m_owner == nullptr) return nullptr;
    switch (m_mode) {
        case kModeColourSlot:
            return m_slot >= 0 && m_slot < m_owner->getNumColours() ? m_owner->getColour(m_slot)
                                                                    : nullptr;
        case kModeGraphicSlot:
            return m_slot >= 0 && m_slot < m_owner->getNumGraphics() ? m_owner->getGraphic(m_slot)
                                                                     : nullptr;
        case kModeParameterPort:
            return m_slot >= 0 && m_slot < m_owner->getNumPorts() ? m_owner->getParamInfo(m_slot)
                                                                  : nullptr;
        default:
            return nullptr;
    }
}

void ZT_View_EditMenus::updateText() {
    m_text[0] = 0;
    if (m_owner == nullptr) {
        std::snprintf(m_text, sizeof m_text, "%s", kNothingShown);
        return;
    }
    switch (m_mode) {
        case kModeColourSlot:
        case kModeGraphicSlot: {
            const char* name = nullptr;
            if (m_reference != nullptr)
                name = m_mode == kModeColourSlot ? static_cast<ZT_Colour*>(m_reference)->getName()
                                                 : static_cast<ZT_Graphic*>(m_reference)->getName();
            std::snprintf(m_text, sizeof m_text, "%s", name != nullptr ? name : kNothingShown);
            return;
        }
        case kModeParameterPort:
            if (m_reference != nullptr)
                portText(m_viewMan, static_cast<ZT_parameter*>(m_reference), m_text, sizeof m_text);
            else
                std::snprintf(m_text, sizeof m_text, "%s", kNothingShown);
            return;
        case kModeText:
            if (m_textTarget == nullptr)
                std::snprintf(m_text, sizeof m_text, "%s", kNothingShown);
            else  // at most 62 characters, within the target's own room
                std::snprintf(m_text, sizeof m_text, "%.*s",
                              static_cast<int>(strnlen(m_textTarget, std::min(m_textCapacity, 62))),
                              m_textTarget);
            return;
        default:
            return;
    }
}

const char* ZT_View_EditMenus::valueName(int32_t value) const {
    const int64_t k = static_cast<int64_t>(value) - m_minimum;
    if (k < 0 || k >= static_cast<int64_t>(m_names.size())) return nullptr;
    return m_names[static_cast<size_t>(k)].c_str();
}

const char* ZT_View_EditMenus::getShownText() const {
    switch (m_mode) {
        case kModeInt:
            if (m_target == nullptr)
                std::snprintf(m_text, sizeof m_text, "%s", kNothingShown);
            else if (const char* name = valueName(m_value))
                std::snprintf(m_text, sizeof m_text, "%s", name);
            else
                std::snprintf(m_text, sizeof m_text, "%d", m_value);
            break;
        case kModeColourSlot:
        case kModeGraphicSlot:
        case kModeParameterPort:
        case kModeText:
            break;  // kept by updateText
        case kModeLayer: {
            const char* name = m_owner != nullptr ? m_owner->getLayerName(m_slot) : nullptr;
            if (name == nullptr)
                m_text[0] = 0;
            else if (m_owner->getCurrentLayer() == m_slot)
                std::snprintf(m_text, sizeof m_text, "* %s", name);
            else
                std::snprintf(m_text, sizeof m_text, "%s", name);
            break;
        }
        case kModeProperty: {
            const void* v = m_property.value;
            if (v == nullptr)
                std::snprintf(m_text, sizeof m_text, "%s", kNothingShown);
            else if (m_property.type == ZT_PropertyDescriptor::kBoolean)
                std::snprintf(m_text, sizeof m_text, "%s",
                              *static_cast<const bool*>(v) ? "YES" : "NO");
            else
                std::snprintf(m_text, sizeof m_text, m_property.step < 0.01f ? "%.4f" : "%.2f",
                              static_cast<double>(*static_cast<const float*>(v)));
            break;
        }
        default:
            m_text[0] = 0;
            break;
    }
    return m_text;
}

// --- Editing ---

void ZT_View_EditMenus::applyValue() {
    if (m_mode == kModeColourComponent) {
        if (m_colour == nullptr) return;
        m_value = std::clamp(m_value, 0, m_maximum);
        const float v = m_channel == kHue ? static_cast<float>(m_value) : m_value / 255.0f;
        if (v != channelOf(m_colour, m_channel)) {
            setChannelOf(m_colour, m_channel, v);
            if (m_channel < kHue) m_colour->updateHSV();
            redraw();
        }
        if (m_owner != nullptr) m_owner->mouseWheel(0.0f, 0);
    } else if (m_mode == kModeInt) {
        m_value = std::clamp(m_value, m_minimum, m_maximum);
        if (m_target != nullptr && *m_target != m_value) {
            *m_target = m_value;
            redraw();
        }
        if (m_owner != nullptr) m_owner->redraw();
    } else if (m_mode == kModeProperty) {
        if (m_owner != nullptr) m_owner->redraw();
    }
    if (m_owner != nullptr) m_owner->receiveMessage(this, ZT_ViewMessage_FieldApplied, 0, nullptr);
    redraw();
}

void ZT_View_EditMenus::openUndoStep() {
    if (m_viewMan == nullptr) return;
    ZT_ViewControl* owner = m_owner;
    auto applied = [owner] {
        if (owner != nullptr) {
            owner->receiveMessage(nullptr, ZT_ViewMessage_FieldApplied, 0, nullptr);
            owner->redraw();
        }
    };
    if (m_mode == kModeColourComponent && m_colour != nullptr) {
        m_viewMan->addUndoObject(makeColourUndo(m_viewMan, "colour", m_colour));
    } else if (m_mode == kModeInt && m_target != nullptr) {
        int32_t* target = m_target;
        m_viewMan->addUndoObject(new ZT_TextStateUndo(
            m_viewMan, "editor value", [target] { return std::to_string(*target); },
            [target, applied](const std::string& t) {
                *target = std::atoi(t.c_str());
                applied();
            },
            {owner}));
    } else if (m_mode == kModeProperty && m_property.value != nullptr) {
        ZT_PropertyDescriptor property = m_property;
        m_viewMan->addUndoObject(new ZT_TextStateUndo(
            m_viewMan, "property", [property] { return property.formatValue(); },
            [property, applied](const std::string& t) mutable {
                property.parseValue(t.c_str());
                applied();
            },
            {owner}));
    } else if (m_mode == kModeText && m_textTarget != nullptr) {
        char* text = m_textTarget;
        const auto capacity = static_cast<size_t>(m_textCapacity);
        m_viewMan->addUndoObject(new ZT_TextStateUndo(
            m_viewMan, "text",
            [text, capacity] { return std::string(text, strnlen(text, capacity)); },
            [text, capacity, applied](const std::string& t) {
                std::snprintf(text, capacity, "%s", t.c_str());
                applied();
            },
            {owner}));
    }
}

void ZT_View_EditMenus::openSlotMenu(const vec2& point) {
    ZT_ViewMan* vm = m_viewMan;
    ZT_ViewControl* target = m_owner;
    vm->beginMenu(target, &point, ZT_MenuValue::GuiEdit);
    if (m_mode == kModeColourSlot) {
        vm->addMenuItem(0, ZT_MenuItem::makeId(ZT_EditCommand::SetColour, m_slot), "None", nullptr,
                        0, nullptr);
        vm->addMenuItem(0, 0, "-", nullptr, ZT_MenuItem::kSeparator, nullptr);
        vm->addSubMenu(0, "Standard", nullptr, false);  // 1
        vm->addSubMenu(0, "Default", nullptr, false);   // 2
        target->listColoursInMenu(0, m_slot);
    } else if (m_mode == kModeGraphicSlot) {
        ZT_Graphic* copied = vm->getCopiedGraphic();
        char title[64];
        if (copied != nullptr)
            std::snprintf(title, sizeof title, "Paste %s", copied->getName());
        else
            std::snprintf(title, sizeof title, "Paste Copied");
        vm->addMenuItem(0, ZT_MenuItem::makeId(ZT_EditCommand::SetGraphic, m_slot), title, nullptr,
                        ZT_MenuItem::kOwnedText, copied);
        vm->addGraphicsMenu(0, ZT_MenuItem::makeId(ZT_EditCommand::SetGraphic, m_slot));
    } else {
        ZT_View_Interface* door = vm->getViewInterface();
        const int32_t modules = door != nullptr ? door->getNumModules() : 0;
        int32_t shown = target->getMenuModule();
        if (shown < 0 || shown >= modules) shown = 0;
        const ZT_parameterModuleInfo* info = door != nullptr ? door->getModuleInfo(shown) : nullptr;
        char title[64];
        std::snprintf(title, sizeof title, "Module: %s", info != nullptr ? info->longName : "?");
        const int32_t moduleMenu = vm->addSubMenu(0, title, nullptr, true);
        for (int32_t i = 0; i < modules; ++i) {
            const ZT_parameterModuleInfo* m = door->getModuleInfo(i);
            vm->addMenuItem(moduleMenu, ZT_MenuItem::makeId(ZT_EditCommand::SelectModule, i),
                            m != nullptr ? m->longName : "?", nullptr,
                            ZT_MenuItem::kCheckable | ZT_MenuItem::kOwnedText |
                                (i == shown ? ZT_MenuItem::kChecked : 0u),
                            nullptr);
        }
        ZT_STD::printv("index %d", m_slot);
        const ZT_PortDescriptor* d = target->getPortDescriptor(m_slot);
        if (d == nullptr) {
            ZT_STD::printv("menu error - ctrl port null");
        } else {
            const ZT_parameter* bound = target->getParamInfo(m_slot);
            const int32_t count = door != nullptr ? door->getNumParameters() : 0;
            for (int32_t k = 0; k < count; ++k) {
                ZT_parameter* p = door->getParamInfo(k, false);
                if (p == nullptr || (p->flags & 0x10000000u) != 0 || !portTakes(d, p->type) ||
                    p->moduleIndex != shown)
                    continue;
                vm->addMenuItem(0, ZT_MenuItem::makeId(ZT_EditCommand::ConnectPort, m_slot),
                                p->longName, nullptr,
                                ZT_MenuItem::kCheckable | (p == bound ? ZT_MenuItem::kChecked : 0u),
                                p);
            }
        }
    }
    vm->showPopupMenu(0, 0);
    timer();
}

void ZT_View_EditMenus::receiveMessage(ZT_Object* sender, int32_t id, int32_t argument,
                                       void* data) {
    // A deleted control (freed when its deletion leaves the undo history)
    // leaves no field pointing into it.
    if (id == ZT_ViewMessage_ControlRemoved && m_owner != nullptr &&
        sender == static_cast<ZT_Object*>(m_owner)) {
        retarget(m_mode, nullptr);
        updateText();
        redraw();
    }
    if (id == ZT_ViewMessage_TextInputEnded && data == m_editText) {
        if (m_mode == kModeText && m_textTarget != nullptr && argument == 0 && !isInEditMode() &&
            std::strncmp(m_editText, m_textTarget, static_cast<size_t>(m_textCapacity)) != 0) {
            openUndoStep();
            std::snprintf(m_textTarget, static_cast<size_t>(m_textCapacity), "%s", m_editText);
            if (m_owner != nullptr) {
                m_owner->receiveMessage(this, ZT_ViewMessage_FieldApplied, 0, nullptr);
                m_owner->redraw();
            }
            if (m_viewMan != nullptr) m_viewMan->closeUndoGroup();
        }
        updateText();
        redraw();
        return;
    }
    ZT_ViewControl::receiveMessage(sender, id, argument, data);
}

void ZT_View_EditMenus::mouseDoubleClick(const vec2&, uint32_t) {
    if (m_mode == kModeText && m_textTarget != nullptr && m_viewMan != nullptr) {
        // The control's own name goes through its rename, which refuses a
        // name another control has.
        if (m_owner != nullptr && m_textTarget == m_owner->getName()) {
            m_owner->renameWithTextInput();
            return;
        }
        std::snprintf(m_editText, static_cast<size_t>(m_textCapacity), "%.*s",
                      static_cast<int>(strnlen(m_textTarget, static_cast<size_t>(m_textCapacity))),
                      m_textTarget);
        m_viewMan->openTextInput(this, m_textCapacity, m_editText, m_editText, false);
    } else if (m_mode == kModeProperty && m_property.type == ZT_PropertyDescriptor::kFloat &&
               m_property.value != nullptr) {
        openUndoStep();
        *static_cast<float*>(m_property.value) = m_property.defaultValue;
        applyValue();
        if (m_viewMan != nullptr) m_viewMan->closeUndoGroup();
    }
}

bool ZT_View_EditMenus::mouseDown(const vec2& point, uint32_t modifiers) {
    m_lastMouse = point;
    switch (m_mode) {
        case kModeColourSlot:
        case kModeGraphicSlot:
        case kModeParameterPort: {
            const int32_t count = m_owner == nullptr           ? 0
                                  : m_mode == kModeColourSlot  ? m_owner->getNumColours()
                                  : m_mode == kModeGraphicSlot ? m_owner->getNumGraphics()
                                                               : m_owner->getNumPorts();
            if (m_viewMan != nullptr && m_slot >= 0 && m_slot < count) openSlotMenu(point);
            return false;
        }
        case kModeText:
            return false;
        case kModeLayer:
            if (m_owner != nullptr && m_slot >= 0 && m_slot < m_owner->getNumLayers()) {
                m_owner->setLayer(m_slot);
                redraw();
            }
            return false;
        case kModeProperty:
            if (m_property.type == ZT_PropertyDescriptor::kBoolean && m_property.value != nullptr) {
                // The press's undo step; the view manager closes it when the press ends.
                openUndoStep();
                auto* on = static_cast<bool*>(m_property.value);
                *on = !*on;
                applyValue();
            }
            return false;
        default:
            break;
    }
    // The press's undo step; the view manager closes it when the press ends.
    if ((modifiers & ZT_Modifier::Control) == 0) openUndoStep();
    if (m_mode == kModeColourComponent) {
        if ((modifiers & ZT_Modifier::Control) != 0 && m_viewMan != nullptr) {
            m_viewMan->beginMenu(this, &point, 0);
            m_viewMan->addMenuItem(0, ZT_MenuItem::makeId(ZT_MenuCommand::Action, 1), "copy",
                                   nullptr, 0, nullptr);
            if (g_copiedColour.copied)
                m_viewMan->addMenuItem(0, ZT_MenuItem::makeId(ZT_MenuCommand::Action, 2), "paste",
                                       nullptr, 0, nullptr);
            m_viewMan->showPopupMenu(0, 0);
            return false;
        }
        return m_colour != nullptr;
    }
    if (m_target == nullptr) return false;
    if (m_minimum == 0 && m_maximum == 1) {
        m_value = m_value != 0 ? 0 : 1;
        applyValue();
        return false;
    }
    if (!m_names.empty() && m_viewMan != nullptr) {
        m_viewMan->beginMenu(this, &point, 0);
        const int32_t current = addValueListToMenu(0);
        m_viewMan->showPopupMenu(0, current);
        return false;
    }
    return true;
}

int32_t ZT_View_EditMenus::addValueListToMenu(int32_t menu) {
    if (m_viewMan == nullptr) return 0;
    int32_t current = 0;
    for (int32_t v = m_minimum; v <= m_maximum; ++v) {
        char number[16];
        const char* title = valueName(v);
        if (title == nullptr) {
            std::snprintf(number, sizeof number, "%d", v);
            title = number;
        }
        const uint32_t flags = ZT_MenuItem::kCheckable | ZT_MenuItem::kOwnedText |
                               (v == m_value ? ZT_MenuItem::kChecked : 0u);
        const int32_t entry = m_viewMan->addMenuItem(
            menu, ZT_MenuItem::makeId(ZT_ContextCommand::Value, v - m_minimum), title, nullptr,
            flags, nullptr);
        if (v == m_value) current = entry;
    }
    return current;
}

void ZT_View_EditMenus::mouseDrag(const vec2& point, uint32_t) {
    if (m_mode == kModeColourComponent) {
        if (m_colour == nullptr) return;
        m_value += static_cast<int32_t>(point.x - m_lastMouse.x);
        m_lastMouse = point;
        applyValue();
        return;
    }
    if (m_mode != kModeInt || m_target == nullptr) return;
    const auto steps = static_cast<int32_t>((m_lastMouse.y - point.y) / 5.0f);
    if (steps == 0) return;
    m_lastMouse = point;
    m_value += steps;
    applyValue();
}

void ZT_View_EditMenus::mouseWheel(float delta, uint32_t) {
    const bool floatProperty = m_mode == kModeProperty &&
                               m_property.type == ZT_PropertyDescriptor::kFloat &&
                               m_property.value != nullptr;
    if (!((m_mode == kModeInt && m_target != nullptr) ||
          (m_mode == kModeColourComponent && m_colour != nullptr) || floatProperty))
        return;
    openUndoStep();
    if (floatProperty) {
        auto* v = static_cast<float*>(m_property.value);
        *v = std::clamp(*v + static_cast<float>(static_cast<int32_t>(delta)) * m_property.step,
                        m_property.min, m_property.max);
        if (m_owner != nullptr) m_owner->handleTextCommand(m_property.name);
    } else {
        m_value += static_cast<int32_t>(delta);
    }
    applyValue();
    if (m_viewMan != nullptr) m_viewMan->closeUndoGroup();
}

void ZT_View_EditMenus::timer() {
    if (!isVisible(false)) return;
    switch (m_mode) {
        case kModeInt:
            if (m_target != nullptr && *m_target != m_value) {
                m_value = *m_target;
                redraw();
            }
            return;
        case kModeColourSlot:
        case kModeGraphicSlot:
        case kModeParameterPort:
            if (void* now = currentReference(); now != m_reference) {
                m_reference = now;
                updateText();
                redraw();
            }
            return;
        case kModeText:
            if (m_textTarget != nullptr) {
                const std::string shown = m_text;
                updateText();
                if (shown != m_text) redraw();
            }
            return;
        case kModeColourComponent:
            if (m_colour != nullptr) {
                const int32_t now = channelSteps(m_colour, m_channel);
                if (now != m_value) {
                    m_value = now;
                    redraw();
                }
            }
            return;
        default:
            return;
    }
}

bool ZT_View_EditMenus::menuCommand(const vec2& point, int32_t value, int32_t index,
                                    ZT_MenuItem* item) {
    if (index == 0 || item == nullptr) return true;
    const int32_t command = item->id & 0xFFFF;
    const int32_t argument = item->id >> 16;
    if (value == ZT_MenuValue::GuiEdit && command == ZT_MenuCommand::Action && argument == 1) {
        m_iterate = !m_iterate;
        return true;
    }
    if (value != 0) return ZT_ViewControl::menuCommand(point, value, index, item);
    ZT_STD::printv("ZT_MenuType_ControlMenu");
    if (command == ZT_ContextCommand::Value) {
        if (m_mode != kModeInt) return true;
        openUndoStep();
        m_value = m_minimum + argument;
        applyValue();
        if (m_viewMan != nullptr) m_viewMan->closeUndoGroup();
        // A refresh of the inspector that shows the target (a field of a
        // tool that is not selected leaves the inspector as it is).
        if (m_owner != nullptr && m_owner->isInSelection()) m_owner->showInInspector();
        return true;
    }
    if (command == ZT_MenuCommand::Action) {
        ZT_STD::printv("ZT_EditMenuCmd_ControlSpecific");
        if (m_mode != kModeColourComponent || m_colour == nullptr) return true;
        ZT_STD::printv("menuMode == k_EditmenuMode_ColourComponent && referencePointer != nullptr");
        if (argument == 1) {
            ZT_STD::printv("copy");
            m_colour->getRGBA(g_copiedColour.r, g_copiedColour.g, g_copiedColour.b,
                              g_copiedColour.a);
            g_copiedColour.copied = true;
        } else if (argument == 2 && g_copiedColour.copied) {
            ZT_STD::printv("paste");
            openUndoStep();
            m_colour->setRGBA(g_copiedColour.r, g_copiedColour.g, g_copiedColour.b,
                              g_copiedColour.a);
            m_colour->updateHSV();
            if (m_owner != nullptr) m_owner->redraw();
            if (m_viewMan != nullptr) m_viewMan->closeUndoGroup();
        }
        return true;
    }
    return ZT_ViewControl::menuCommand(point, value, index, item);
}

bool ZT_View_EditMenus::createMenu(const vec2& point, bool standalone) {
    if (!ZT_EditMenuFrame::begin(*this, point, standalone)) return false;
    ZT_ViewControl::createMenu(point, false);
    m_viewMan->addMenuItem(0, 0, "-", nullptr, ZT_MenuItem::kSeparator, nullptr);
    m_viewMan->addMenuItem(0, ZT_MenuItem::makeId(ZT_MenuCommand::Action, 1), "iterate", nullptr,
                           ZT_MenuItem::kCheckable | (m_iterate ? ZT_MenuItem::kChecked : 0u),
                           nullptr);
    return ZT_EditMenuFrame::end(*this, standalone);
}

// --- Script ---

void ZT_View_EditMenus::cloneSettingsTo(ZT_ViewControl* copy) {
    auto* field = dynamic_cast<ZT_View_EditMenus*>(copy);
    if (field == nullptr) return;
    field->m_iterate = m_iterate;
    field->m_alignH = m_alignH;
    field->m_alignV = m_alignV;
    field->m_fontSize = m_fontSize;
    field->m_textOffset = m_textOffset;
}

void ZT_View_EditMenus::outputProperties(FILE* file) {
    ZT_ViewControl::outputProperties(file);
    if (file != nullptr && m_iterate)
        std::fprintf(file, "\nPROPERTY control='%s' name='iterate' id='1' value='yes'", getName());
}

void ZT_View_EditMenus::setProperty(const char* name, int32_t index, const char* value) {
    ZT_ViewControl::setProperty(name, index, value);
    if (name != nullptr && std::strcmp(name, "iterate") == 0) m_iterate = true;
}

// --- Drawing ---

void ZT_View_EditMenus::draw(ZT_Context* context) {
    context->setFontSize(m_fontSize);
    if (ZT_Colour* back = getColour(0)) {
        context->setColour(back);
        context->fillRect(&m_bounds);
    }
    if (ZT_Colour* border = getColour(1)) {
        ZT_Rect r = {m_bounds.x + 0.5f, m_bounds.y + 0.5f, m_bounds.w - 1, m_bounds.h - 1};
        context->setColour(border);
        context->strokeRect(&r, 1.0f);
    }
    if (m_mode == kModeColourComponent) {
        drawChannelStrip(context);
        return;
    }
    if (ZT_Colour* text = getColour(2))
        context->setColour(text);
    else
        context->setColourRGBA32(0x000000FF);
    ZT_Rect rect = {m_bounds.x, m_bounds.y + m_textOffset, m_bounds.w, m_bounds.h};
    if (m_mode == kModeLayer && (m_owner == nullptr || m_owner->getLayerName(m_slot) == nullptr)) {
        ZT_STD::printv("eeek, layername is NULL");
        return;
    }
    const bool leftAligned =
        m_mode == kModeLayer ||
        (m_mode == kModeProperty && m_property.type != ZT_PropertyDescriptor::kBoolean);
    context->drawText(getShownText(), &rect, leftAligned ? 0 : m_alignH, m_alignV);
}

void ZT_View_EditMenus::drawChannelStrip(ZT_Context* context) {
    if (m_colour == nullptr) return;
    const ZT_Rect strip = {m_bounds.x + 1, m_bounds.y + 1, m_bounds.w - 2, m_bounds.h - 2};
    const float fraction =
        std::clamp(static_cast<float>(m_value) / static_cast<float>(m_maximum), 0.0f, 1.0f);
    if (m_channel == kAlpha || m_channel == kLocation) {
        ZT_Rect bar = {strip.x, strip.y, strip.w * fraction, strip.h};
        context->setColour(getColour(2));
        context->fillRect(&bar);
    } else {
        // One column at a time: the colour with this channel swept over
        // its range.
        const auto n = static_cast<int32_t>(strip.w);
        ZT_Colour swatch;
        for (int32_t i = 0; i < n; ++i) {
            swatch.copyRGBA(m_colour);
            swatch.updateHSV();
            const float t = n > 1 ? static_cast<float>(i) / static_cast<float>(n - 1) : 0.0f;
            setChannelOf(&swatch, m_channel, m_channel == kHue ? t * 360.0f : t);
            ZT_Rect column = {strip.x + i, strip.y, 1, strip.h};
            context->setColour(&swatch);
            context->fillRect(&column);
        }
    }
    const float x = fraction * strip.w + strip.x - 2;
    ZT_Rect band = {x, strip.y, 3, strip.h};
    context->setColourRGBA32(0x000000FF);
    context->fillRect(&band);
    ZT_Rect line = {x + 1, strip.y, 1, strip.h};
    context->setColourRGBA32(0xFFFFFFFF);
    context->fillRect(&line);
}
