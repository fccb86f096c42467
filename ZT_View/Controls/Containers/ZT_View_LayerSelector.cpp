#include "ZT_View/Controls/Containers/ZT_View_LayerSelector.h"

#include "Platform/ZT_EditorKeys.h"
#include "ZT_View/ControlBase/ZT_PropertyDescriptor.h"
#include "ZT_View/Controls/ZT_ControlMenus.h"
#include "ZT_View/ControlBase/ZT_EditMenuFrame.h"
#include "ZT_View/Graphics/ZT_Colour.h"
#include "ZT_View/Graphics/ZT_Context.h"
#include "ZT_View/Graphics/ZT_Graphic.h"
#include "ZT_View/Interface/ZT_View_Interface.h"
#include "ZT_View/ViewMan/ZT_ViewMan.h"
#include "ZT_View/ViewMan/ZT_ViewMessages.h"
#include "ZT_View/ZT_MenuItem.h"
#include "ZentrixFrame/ZT_GuiScriptTokenizer.h"
#include "ZentrixFrame/ZT_Log.h"
#include "ZentrixFrame/ZT_parameter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

const int32_t kSelectorTypes[] = {k_integer};
const ZT_PortDescriptor kSelectorPorts[] = {{0, "integer", 1, kSelectorTypes}};
const char kSelectorColours[][32] = {"Background", "Border", "Text", "BackgroundHilite",
                                     "TextHilite"};
const char kSelectorGraphics[][32] = {"SelectorBackground", "SelectorForeGround"};
enum SelectorColour {
    kSelBackground = 0,
    kSelBorder,
    kSelText,
    kSelBackgroundHilite,
    kSelTextHilite
};

constexpr uint32_t kSelectorHoverEditFlag = 0x800000;
// Messages of the GUI editor's "Attach Pane" submenu.
constexpr int32_t kSelectorFillPaneMenu = 47;

enum SelectorMenuArgument : int32_t {
    kSelMenuDefaultView = 1,
    kSelMenuScrolling = 2,
    kSelMenuVertical = 3,
    kSelMenuSkipSelected = 4,
};

}  // namespace

ZT_ViewControl* ZT_View_LayerSelector::create(ZT_ViewMan* viewMan, const ZT_Rect* bounds) {
    auto* selector = new ZT_View_LayerSelector(viewMan, bounds);
    selector->setFactory(&ZT_View_LayerSelector::create);
    return selector;
}

ZT_View_LayerSelector::ZT_View_LayerSelector(ZT_ViewMan* viewMan, const ZT_Rect* bounds)
    : ZT_ViewControl(viewMan, bounds) {
    nameAfterType(kTypeName);
    declareSlots(0, 1, kSelectorPorts, 0, nullptr, 5, kSelectorColours, 2, kSelectorGraphics,
                 false);
    m_editFlags |= kSelectorHoverEditFlag;
}

bool ZT_View_LayerSelector::boundToOrdinaryParameter() {
    return m_ports[0].parameter != nullptr && !m_preferenceConvention;
}

int32_t ZT_View_LayerSelector::tabCount(int32_t layers) const {
    return m_skipSelected && layers > 1 ? layers - 1 : layers;
}

bool ZT_View_LayerSelector::selectByName(const char* name) {
    ZT_ViewControl* first = m_clients.getClient(0);
    if (first == nullptr || name == nullptr) return false;
    for (int32_t i = 0; i < first->getNumLayers(); ++i) {
        const char* layer = first->getLayerName(i);
        if (layer == nullptr || std::strcmp(layer, name) != 0) continue;
        float value = static_cast<float>(i) + (m_preferenceConvention ? 0.0f : m_minimum);
        ZT_STD::printv("%s set by name to %s", getName(), name);
        changeParameterValue(0, &value);
        // Without a bound parameter nothing routes the value to the panes.
        if (m_ports[0].parameter == nullptr) chooseLayer(i);
        return true;
    }
    return false;
}

void ZT_View_LayerSelector::setClientPane(ZT_ViewControl* pane, int32_t slot) {
    const bool held = pane != nullptr && m_clients.holds(pane);
    m_clients.setClientPane(pane, slot);
    redraw();
    if (pane == nullptr || held || !m_clients.holds(pane)) return;
    ZT_ViewControl* first = m_clients.getClient(0);
    if (first == nullptr || m_ports[0].parameter == nullptr) return;
    const int32_t layer =
        static_cast<int32_t>(std::floor(m_value - (m_preferenceConvention ? 0 : m_minimum) + 0.5f));
    if (layer >= 0 && layer < first->getNumLayers() && layer != pane->getCurrentLayer())
        pane->setLayer(layer);
}

void ZT_View_LayerSelector::receiveMessage(ZT_Object* sender, int32_t id, int32_t argument,
                                           void* data) {
    ZT_ViewControl* first = m_clients.getClient(0);
    if (id == ZT_ViewMessage_ViewInitialized && first != nullptr && !boundToOrdinaryParameter()) {
        const int32_t openings = data != nullptr ? *static_cast<const int32_t*>(data) : 0;
        if ((openings == 0 || m_alwaysSyncToPrefs) && m_viewMan != nullptr)
            if (const char* stored = m_viewMan->getPreference(getName(), "default"))
                selectByName(stored);
    } else if (id == ZT_ViewMessage_PaneLayerSwitched && sender == first && first != nullptr) {
        redraw();
    } else if (id == ZT_ViewMessage_ControlRemoved) {
        if (m_clients.forgetClient(dynamic_cast<ZT_ViewControl*>(sender))) redraw();
    }
    ZT_ViewControl::receiveMessage(sender, id, argument, data);
}

int ZT_View_LayerSelector::getPropertyList(ZT_PropertyDescriptor* list) {
    list[0] = ZT_PropertyDescriptor::makeBoolean("throughMidiLearn", &m_throughMidiLearn, false);
    list[1] = ZT_PropertyDescriptor::makeBoolean("alwaysSyncToPrefs", &m_alwaysSyncToPrefs, false);
    return 2;
}

void ZT_View_LayerSelector::connectParameterPort(int32_t n, ZT_parameter* parameter) {
    if (n == 0 && parameter != nullptr) {
        m_valueTexts.clear();
        m_preferenceConvention = false;
        if (parameter->type == k_integer) {
            m_minimum = parameter->minValue;
            m_maximum = parameter->maxValue;
            m_default = parameter->defaultValue;
            if (m_minimum == -1.0f && m_default == -1.0f) {
                m_minimum = 0.0f;
                m_preferenceConvention = true;
            }
        }
        const float span = m_maximum - m_minimum + 1.0f;
        ZT_View_Interface* door = m_viewMan != nullptr ? m_viewMan->getViewInterface() : nullptr;
        if (!(span >= 1.0f) || span > static_cast<float>(kMaxValueTexts)) {
            ZT_STD::printv("ERROR: %s: %s spans %g values, no value texts", getName(),
                           parameter->shortName, static_cast<double>(span));
        } else if (door != nullptr) {
            const int32_t count = static_cast<int32_t>(span);
            for (int32_t i = 0; i < count; ++i) {
                float v = m_minimum + static_cast<float>(i);
                char text[32] = {};
                door->getParameterValue(parameter->ParamID, &v, text, sizeof text);
                m_valueTexts.emplace_back(text);
            }
        }
    }
    ZT_ViewControl::connectParameterPort(n, parameter);
}

void ZT_View_LayerSelector::setParameterValue(int32_t n, void* value) {
    ZT_ViewControl::setParameterValue(n, value);
    if (n != 0 || value == nullptr) return;
    m_value = *static_cast<const float*>(value);
    ZT_ViewControl* first = m_clients.getClient(0);
    if (m_ports[0].parameter != nullptr && m_preferenceConvention && m_value == -1.0f &&
        m_viewMan != nullptr) {
        if (const char* stored = m_viewMan->getPreference(getName(), "default")) {
            ZT_STD::printv("ZT_View_LayerSelector %s set to %s", getName(), stored);
            if (selectByName(stored) && first != nullptr) return;
        }
    }
    if (first == nullptr) return;
    const int32_t layer = static_cast<int32_t>(std::floor(m_value - m_minimum + 0.5f));
    if (layer != first->getCurrentLayer() && layer >= 0 && layer < first->getNumLayers()) {
        ZT_STD::printv("%s sets pane to layer %d", getName(), layer);
        for (int32_t s = 0; s < LayerSelectionExtension::kSlots; ++s)
            if (ZT_ViewControl* pane = m_clients.getClient(s)) pane->setLayer(layer);
    }
}

void ZT_View_LayerSelector::storeDefaultView() {
    ZT_ViewControl* first = m_clients.getClient(0);
    if (first == nullptr || m_viewMan == nullptr) return;
    if (const char* name = first->getLayerName(first->getCurrentLayer()))
        m_viewMan->setPreference(getName(), "default", name, 0, 0);
}

void ZT_View_LayerSelector::chooseLayer(int32_t layer) {
    for (int32_t s = 0; s < LayerSelectionExtension::kSlots; ++s)
        if (ZT_ViewControl* pane = m_clients.getClient(s)) pane->setLayer(layer);
    if (m_ports[0].parameter != nullptr) {
        float value = static_cast<float>(layer) + m_minimum;
        changeParameterValue(0, &value);
    }
    if (m_alwaysSyncToPrefs) storeDefaultView();
    redraw();
}

bool ZT_View_LayerSelector::mouseDown(const vec2& point, uint32_t modifiers) {
    const float length = (m_vertical ? m_bounds.h : m_bounds.w) - 2.0f;
    const float start = (m_vertical ? m_bounds.y : m_bounds.x) + 1.0f;
    const float position = m_vertical ? point.y : point.x;
    if (ZT_ViewControl* first = m_clients.getClient(0)) {
        if ((modifiers & ZT_Modifier::Control) != 0) {
            if (!boundToOrdinaryParameter() && !m_alwaysSyncToPrefs && m_viewMan != nullptr) {
                m_viewMan->beginMenu(this, &point, 0);
                m_viewMan->addMenuItem(
                    0, ZT_ControlMenus::itemId(ZT_MenuCommand::Action, kSelMenuDefaultView),
                    "Set as Default View", nullptr, 0, nullptr);
                m_viewMan->showPopupMenu(0, 0);
            }
            return false;
        }
        const int32_t n = first->getNumLayers();
        const int32_t tabs = tabCount(n);
        if (tabs <= 0 || length <= 0.0f) return false;
        int32_t i = static_cast<int32_t>(std::floor(tabs * (position - start) / length));
        if (m_skipSelected && n > 1 && i >= first->getCurrentLayer()) ++i;
        if (n != first->getCurrentLayer() && i >= 0 && i < n) chooseLayer(i);
        return false;
    }
    if (m_ports[0].parameter != nullptr && length > 0.0f) {
        float v =
            std::floor((position - start) * (m_maximum - m_minimum + 1.0f) / length + m_minimum);
        v = std::min(m_maximum, std::max(m_minimum, v));
        changeParameterValue(0, &v);
    }
    return false;
}

void ZT_View_LayerSelector::mouseWheel(float delta, uint32_t) {
    ZT_ViewControl* first = m_clients.getClient(0);
    if (!m_scrolling || first == nullptr) return;
    const int32_t n = first->getNumLayers();
    if (n <= 0) return;
    int32_t next = first->getCurrentLayer() + (delta > 0.0f ? 1 : -1);
    if (next >= n) next = 0;
    if (next < 0) next = n - 1;
    chooseLayer(next);
}

bool ZT_View_LayerSelector::createMenu(const vec2& point, bool standalone) {
    if (!ZT_EditMenuFrame::begin(*this, point, standalone)) return false;
    ZT_ViewControl::createMenu(point, false);
    constexpr int32_t kAction = ZT_MenuCommand::Action;
    m_viewMan->addMenuItem(0, 0, "-", nullptr, ZT_MenuItem::kSeparator, nullptr);
    const int32_t attach = m_viewMan->addSubMenu(0, "Attach Pane", nullptr, false);
    sendMessage(ZT_ViewMask_Controls, kSelectorFillPaneMenu, attach, nullptr);
    m_viewMan->addMenuItem(0, 0, "-", nullptr, ZT_MenuItem::kSeparator, nullptr);
    const struct {
        int32_t argument;
        const char* text;
        bool on;
    } toggles[] = {{kSelMenuScrolling, "scrolling", m_scrolling},
                   {kSelMenuVertical, "vertical", m_vertical},
                   {kSelMenuSkipSelected, "skip selected", m_skipSelected}};
    for (const auto& t : toggles)
        m_viewMan->addMenuItem(0, ZT_ControlMenus::itemId(kAction, t.argument), t.text, nullptr,
                               ZT_MenuItem::kCheckable | (t.on ? ZT_MenuItem::kChecked : 0u),
                               nullptr);
    return ZT_EditMenuFrame::end(*this, standalone);
}

bool ZT_View_LayerSelector::menuCommand(const vec2& point, int32_t value, int32_t index,
                                        ZT_MenuItem* item) {
    if (item == nullptr) return true;
    const int32_t command = ZT_ControlMenus::itemCommand(item);
    if (command == ZT_MenuCommand::Object) {
        setClientPane(static_cast<ZT_ViewControl*>(item->data), -1);
        redraw();
        return true;
    }
    if (command != ZT_MenuCommand::Action)
        return ZT_ViewControl::menuCommand(point, value, index, item);
    switch (ZT_ControlMenus::itemArgument(item)) {
        case kSelMenuDefaultView:
            storeDefaultView();
            return true;
        case kSelMenuScrolling:
            m_scrolling = !m_scrolling;
            return true;
        case kSelMenuVertical:
            m_vertical = !m_vertical;
            redraw();
            return true;
        case kSelMenuSkipSelected:
            m_skipSelected = !m_skipSelected;
            redraw();
            return true;
        default:
            return ZT_ViewControl::menuCommand(point, value, index, item);
    }
}

void ZT_View_LayerSelector::draw(ZT_Context* context) {
    ZT_ViewControl* first = m_clients.getClient(0);
    if (ZT_Graphic* g = m_graphics[0]) {
        ZT_Rect r = m_bounds;
        g->paintSimple(context, &r, 0.0f);
    }
    if (ZT_Colour* c = m_colours[kSelBackground]) {
        ZT_Rect r = m_bounds;
        context->setColour(c);
        context->fillRect(&r);
    }
    context->setFontSize(9.0f);
    ZT_Colour* border = m_colours[kSelBorder];
    if (border != nullptr) {
        ZT_Rect frame = {m_bounds.x + 1.5f, m_bounds.y + 1.5f, m_bounds.w - 3.0f,
                         m_bounds.h - 3.0f};
        context->setColour(border);
        context->strokeRect(&frame, 1.0f);
        // The tabs: pane layers, or value texts without a pane.
        const int32_t count =
            first != nullptr ? first->getNumLayers() : static_cast<int32_t>(m_valueTexts.size());
        const int32_t selected = first != nullptr
                                     ? first->getCurrentLayer()
                                     : static_cast<int32_t>(std::floor(m_value - m_minimum + 0.5f));
        const bool skip = first != nullptr && m_skipSelected && count > 1;
        const int32_t tabs = skip ? count - 1 : count;
        const float along = (m_vertical ? frame.h : frame.w) / std::max(1, tabs);
        int32_t slot = 0;
        for (int32_t i = 0; i < count; ++i) {
            if (skip && i == selected) continue;
            ZT_Rect tab = m_vertical ? ZT_Rect{frame.x, frame.y + along * slot, frame.w, along}
                                     : ZT_Rect{frame.x + along * slot, frame.y, along, frame.h};
            const bool isSelected = i == selected;
            if (isSelected) {
                ZT_Colour* fill = m_colours[kSelBackgroundHilite] != nullptr
                                      ? m_colours[kSelBackgroundHilite]
                                      : border;
                context->setColour(fill);
                context->fillRect(&tab);
            }
            if (ZT_Colour* text = m_colours[kSelText]) {
                const char* label = first != nullptr ? first->getLayerName(i)
                                                     : m_valueTexts[static_cast<size_t>(i)].c_str();
                context->setColour(isSelected && m_colours[kSelTextHilite] != nullptr
                                       ? m_colours[kSelTextHilite]
                                       : text);
                ZT_Rect textRect = {tab.x, tab.y - 2.0f, tab.w, tab.h};
                if (label != nullptr) context->drawTextNative(label, &textRect, 1, 1);
                context->setColour(border);
            }
            context->setColour(border);
            vec2 a = {tab.x, tab.y};
            vec2 b = m_vertical ? vec2{tab.x + tab.w, tab.y} : vec2{tab.x, tab.y + tab.h};
            context->drawLine(&a, &b, 1.0f);
            ++slot;
        }
    }
    if (ZT_Graphic* g = m_graphics[1]) {
        float p = 0.5f;
        if (first != nullptr)
            p = static_cast<float>(first->getCurrentLayer()) /
                static_cast<float>(std::max(first->getNumLayers(), 2) - 1);
        else if (!m_valueTexts.empty())
            p = (m_value - m_minimum) /
                static_cast<float>(std::max(static_cast<int32_t>(m_valueTexts.size()), 2) - 1);
        ZT_Rect r = m_bounds;
        g->paintSimple(context, &r, p);
    }
}

void ZT_View_LayerSelector::outputProperties(FILE* file) {
    ZT_ViewControl::outputProperties(file);
    if (file == nullptr) return;
    const std::string name = escapeScriptValue(m_name);
    for (int32_t s = 0; s < LayerSelectionExtension::kSlots; ++s)
        if (ZT_ViewControl* pane = m_clients.getClient(s))
            std::fprintf(file, "\nPROPERTY control='%s' name='clientpane' id='%d' value='%s'",
                         name.c_str(), s, escapeScriptValue(pane->getName()).c_str());
    const struct {
        bool on;
        const char* key;
        int32_t id;
    } flags[] = {{m_skipSelected, "skipselected", 1},
                 {m_vertical, "vertical", 1},
                 {m_scrolling, "scrolling", 1},
                 {m_throughMidiLearn, "throughMidiLearn", 0}};
    for (const auto& f : flags)
        if (f.on)
            std::fprintf(file, "\nPROPERTY control='%s' name='%s' id='%d' value='yes'",
                         name.c_str(), f.key, f.id);
}

void ZT_View_LayerSelector::setProperty(const char* name, int32_t index, const char* value) {
    ZT_ViewControl::setProperty(name, index, value);
    if (name == nullptr || value == nullptr) return;
    const bool yes = std::strcmp(value, "yes") == 0;
    if (std::strcmp(name, "clientpane") == 0) {
        if (index < 0 || index > 7) return;
        ZT_ViewControl* root = m_viewMan != nullptr ? m_viewMan->getRootControl() : nullptr;
        auto* pane = dynamic_cast<ZT_ViewControl*>(ZT_ViewMan::findViewNode(root, value));
        if (pane == nullptr) {
            ZT_STD::printv("WOOOPS... %s wants clientpane %s, but it doesn't exist...\n", getName(),
                           value);
            return;
        }
        setClientPane(pane, index);
    } else if (std::strcmp(name, "skipselected") == 0) {
        m_skipSelected = yes;
    } else if (std::strcmp(name, "vertical") == 0) {
        m_vertical = yes;
    } else if (std::strcmp(name, "scrolling") == 0) {
        m_scrolling = yes;
    } else if (std::strcmp(name, "throughMidiLearn") == 0 && index == 0 &&
               (yes || std::strcmp(value, "no") == 0)) {
        // The descriptor line (the base's) and this key share the name.
        m_throughMidiLearn = yes;
    }
}
