#include "ZT_View/Controls/Containers/ZT_View_Rack.h"

#include "Platform/ZT_EditorKeys.h"
#include "ZT_View/Controls/ZT_ControlMenus.h"
#include "ZT_View/ControlBase/ZT_EditMenuFrame.h"
#include "ZT_View/Graphics/ZT_Colour.h"
#include "ZT_View/Graphics/ZT_Context.h"
#include "ZT_View/Graphics/ZT_Graphic.h"
#include "ZT_View/ViewMan/ZT_ViewMan.h"
#include "ZT_View/ViewMan/ZT_ViewMessages.h"
#include "ZT_View/ZT_MenuItem.h"
#include "ZentrixFrame/ZT_GuiScriptTokenizer.h"
#include "ZentrixFrame/ZT_Log.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

const char kRackColours[][32] = {"Background", "Border", "ScrollBorder", "ScrollBar"};
const char kRackGraphics[][32] = {"RackBackground"};
enum RackColour { kRackBackground = 0, kRackBorder, kRackScrollBorder, kRackScrollBar };

constexpr float kRackScrollBarWidth = 12.0f;
constexpr float kRackWheelStep = 30.0f;
constexpr float kRackSnapDistance = 10.0f;
constexpr float kRackSettledEasing = 0.35f;
constexpr float kRackBarShift = 6.0f;
// Edit-flag mark of the GUI editor's group: a rack inside it embeds nothing.
constexpr uint32_t kRackGroupMark = 0x200000;

// Menu arguments (command Action).
enum RackMenuArgument : int32_t {
    kRackMenuEmbed = 10,
    kRackMenuRename = 11,
    kRackMenuMovable = 12,
    kRackMenuHideOnInit = 13,
};

}  // namespace

ZT_ViewControl* ZT_View_Rack::create(ZT_ViewMan* viewMan, const ZT_Rect* bounds) {
    auto* rack = new ZT_View_Rack(viewMan, bounds);
    rack->setFactory(&ZT_View_Rack::create);
    return rack;
}

ZT_View_Rack::ZT_View_Rack(ZT_ViewMan* viewMan, const ZT_Rect* bounds)
    : ZT_ViewControl(viewMan, bounds) {
    nameAfterType(kTypeName);
    m_container = true;
    for (int32_t n = 0; n < kMaxUnits; ++n)
        std::snprintf(m_unitNames[n], sizeof m_unitNames[n], "RackUnit %d", n + 1);
    declareSlots(0, 0, nullptr, 0, nullptr, 4, kRackColours, 1, kRackGraphics, true);
}

int32_t ZT_View_Rack::findUnit(const char* name) const {
    if (name == nullptr) return -1;
    for (int32_t n = 0; n < kMaxUnits; ++n)
        if (std::strncmp(m_unitNames[n], name, 32) == 0) return n;
    return -1;
}

float ZT_View_Rack::clampOffset(float offset) const {
    return std::min(0.0f, std::max(m_bounds.h - m_contentHeight, offset));
}

void ZT_View_Rack::layoutUnits() {
    const float oldContent = m_contentHeight;
    float cursor = m_bounds.y + m_scrollOffset;
    const float gap = oldContent > m_bounds.h ? 0.0f : 6.0f;
    bool moved = false;
    for (ZT_ViewControl* c = getFirstChildControl(); c != nullptr; c = c->getNextControl()) {
        if ((c->getLayerMask() & m_shownUnits) == 0) {
            if (c->isVisible(false)) c->setVisible(false, kAllLayers, false);
            continue;
        }
        const ZT_Rect& b = c->getBounds();
        const float dx = m_bounds.x + gap - b.x;
        float dy = cursor - b.y;
        if (dx != 0.0f || dy != 0.0f) {
            if (dy > kRackSnapDistance || dy < -kRackSnapDistance) dy *= m_easing;
            c->moveBy(false, false, dx, std::trunc(dy));
            moved = true;
        }
        const ZT_Rect& after = c->getBounds();
        cursor += after.h;
        const bool overlaps = after.y <= m_bounds.y + m_bounds.h && after.y + after.h >= m_bounds.y;
        if (overlaps != c->isVisible(false)) c->setVisible(overlaps, kAllLayers, false);
    }
    if (!moved) m_easing = kRackSettledEasing;
    m_contentHeight = cursor - (m_bounds.y + m_scrollOffset);
    if (m_contentHeight <= m_bounds.h)
        m_scrollOffset = 0.0f;
    else
        m_scrollOffset = std::max(m_scrollOffset, m_bounds.h - m_contentHeight);
    const bool fitted = oldContent <= m_bounds.h;
    const bool fits = m_contentHeight <= m_bounds.h;
    if (fitted != fits) {
        float shift = 0.0f;
        if (fits) {
            shift = kRackBarShift;
            if (!m_noScrollBar) redraw();
            m_noScrollBar = true;
        } else {
            shift = -kRackBarShift;
            if (m_noScrollBar) redraw();
            m_noScrollBar = false;
        }
        if (ZT_ViewControl* first = getFirstChildControl()) first->moveBy(true, false, shift, 0.0f);
    }
}

void ZT_View_Rack::sendSelectByName(int32_t value, const char* name) {
    sendMessage(ZT_ViewMask_Controls, ZT_ViewMessage_ShowNamed, value, const_cast<char*>(name));
}

void ZT_View_Rack::setUnitState(const char* unitName, int32_t action) {
    m_easing = 0.75f;
    const int32_t unit = findUnit(unitName);
    if (unit < 0) return;
    const uint32_t bit = 1u << unit;
    if (action == 1) {
        m_shownUnits |= bit;
        redraw();
    } else if (action == 0) {
        m_shownUnits &= ~bit;
        redraw();
    }
    if (action != 2) return;
    if (std::strncmp(unitName, m_selectedUnit, 32) != 0) {
        if (m_selectedUnit[0] != '\0') {
            char old[32];
            std::memcpy(old, m_selectedUnit, sizeof old);
            sendSelectByName(0, old);
        }
        std::snprintf(m_selectedUnit, sizeof m_selectedUnit, "%s", unitName);
        sendSelectByName(1, m_selectedUnit);
    }
    if (m_mode == kModeNone) return;
    // Collected first: moving a member to the front changes the child list.
    std::vector<ZT_ViewControl*> members;
    for (ZT_ViewControl* c = getFirstChildControl(); c != nullptr; c = c->getNextControl())
        if ((c->getLayerMask() & bit) != 0) members.push_back(c);
    for (ZT_ViewControl* c : members) {
        if (m_mode == kModeSelectedOnTop) {
            m_scrollOffset = 0.0f;
            if (getFirstChildControl() != c) {
                c->unlink();
                c->insertAsFirstChild(this);
            }
            redraw();
        } else {
            const ZT_Rect& b = c->getBounds();
            const bool inside = b.y >= m_bounds.y && b.y + b.h <= m_bounds.y + m_bounds.h;
            if (!inside && hasScrollBar()) {
                m_scrollOffset =
                    clampOffset((m_bounds.h - b.h) / 2.0f + (m_bounds.y - b.y) + m_scrollOffset);
                redraw();
            }
        }
    }
}

void ZT_View_Rack::receiveMessage(ZT_Object* sender, int32_t id, int32_t argument, void* data) {
    const char* text = static_cast<const char*>(data);
    auto* senderControl = dynamic_cast<ZT_ViewControl*>(sender);
    switch (id) {
        case ZT_ViewMessage_ModulatorUsage:
            if (text != nullptr && findUnit(text) >= 0) setUnitState(text, argument != 0 ? 1 : 0);
            break;
        case ZT_ViewMessage_PaneEmbed:
            if (senderControl != nullptr) {
                ZT_STD::printv("ZT_Message_PaneEmbedToLayerReply from %s",
                               senderControl->getTypeName() != nullptr
                                   ? senderControl->getTypeName()
                                   : "ZT_ViewControl");
                if (senderControl != this && (m_editFlags & kRackGroupMark) == 0) {
                    const float before = senderControl->getBounds().x;
                    senderControl->redraw();
                    senderControl->unlink();
                    addControl(senderControl, static_cast<uint32_t>(argument), false);
                    ZT_STD::printv("ZT_Message_PaneEmbedToLayerReply %s - %f %f",
                                   senderControl->getName(), static_cast<double>(before),
                                   static_cast<double>(senderControl->getBounds().x));
                }
            }
            break;
        case ZT_ViewMessage_TextInputEnded:
            redraw();
            break;
        case ZT_ViewMessage_ViewInitialized:
            if (m_hideOnInit) setVisible(false, kAllLayers, false);
            break;
        case ZT_ViewMessage_ShowNamed:
            if (argument >= 1 && text != nullptr &&
                (m_mode == kModeAutoScroll || m_mode == kModeSelectedOnTop) &&
                findUnit(text) >= 0 && sender != this) {
                // Bring the unit into view without announcing it again.
                char name[32];
                std::snprintf(name, sizeof name, "%s", text);
                std::memcpy(m_selectedUnit, name, sizeof name);
                setUnitState(name, 2);
            }
            break;
        case ZT_ViewMessage_RackLayer:
            if (senderControl != nullptr && text != nullptr) {
                const int32_t unit = findUnit(text);
                if (unit >= 0) senderControl->setLayerMask(1u << unit);
            }
            break;
        default:
            break;
    }
    ZT_ViewControl::receiveMessage(sender, id, argument, data);
}

bool ZT_View_Rack::mouseDown(const vec2& point, uint32_t modifiers) {
    if ((modifiers & ZT_Modifier::Control) != 0) {
        if (m_viewMan == nullptr) return false;
        m_viewMan->beginMenu(this, &point, 0);
        const char* names[] = {"auto scroll", "selected on top"};
        for (int32_t mode = 1; mode <= 2; ++mode)
            m_viewMan->addMenuItem(
                0, ZT_ControlMenus::itemId(ZT_MenuCommand::Action, mode), names[mode - 1], nullptr,
                ZT_MenuItem::kCheckable | (m_mode == mode ? ZT_MenuItem::kChecked : 0u), nullptr);
        m_viewMan->showPopupMenu(0, 0);
        return false;
    }
    m_lastMouse = point;
    if (point.x > m_bounds.x + m_bounds.w - kRackScrollBarWidth && hasScrollBar()) {
        m_easing = 1.0f;
        return true;
    }
    return false;
}

void ZT_View_Rack::mouseDrag(const vec2& point, uint32_t) {
    if (!hasScrollBar() || m_bounds.h <= 0.0f) return;
    const float moved =
        std::trunc(m_scrollOffset - (m_contentHeight / m_bounds.h) * (point.y - m_lastMouse.y));
    m_scrollOffset = clampOffset(std::min(0.0f, moved));
    redraw();
    m_easing = 1.0f;
    m_lastMouse = point;
}

void ZT_View_Rack::mouseWheel(float delta, uint32_t) {
    if (!hasScrollBar()) return;
    m_scrollOffset = clampOffset(m_scrollOffset + kRackWheelStep * delta);
    redraw();
    m_easing = 1.0f;
    if (m_viewMan != nullptr) m_viewMan->setWheelTarget(this);
}

void ZT_View_Rack::timer() {
    if (isVisible(false)) layoutUnits();
}

bool ZT_View_Rack::createMenu(const vec2& point, bool standalone) {
    if (!ZT_EditMenuFrame::begin(*this, point, standalone)) return false;
    ZT_ViewControl::createMenu(point, false);
    constexpr int32_t kAction = ZT_MenuCommand::Action;
    if (m_viewMan->getFirstSelected() != nullptr) {
        m_viewMan->addMenuItem(0, 0, "-", nullptr, ZT_MenuItem::kSeparator, nullptr);
        const int32_t selection = m_viewMan->addSubMenu(0, "Selection", nullptr, false);
        m_viewMan->addMenuItem(selection, ZT_ControlMenus::itemId(kAction, kRackMenuEmbed),
                               "embed to Layer", nullptr, 0, nullptr);
    }
    m_viewMan->addMenuItem(0, 0, "-", nullptr, ZT_MenuItem::kSeparator, nullptr);
    char rename[64];
    std::snprintf(rename, sizeof rename, "rename %s", m_unitNames[m_currentLayer]);
    m_viewMan->addMenuItem(0, ZT_ControlMenus::itemId(kAction, kRackMenuRename), rename, nullptr,
                           ZT_MenuItem::kOwnedText, nullptr);
    m_viewMan->addMenuItem(0, 0, "-", nullptr, ZT_MenuItem::kSeparator, nullptr);
    m_viewMan->addMenuItem(
        0, ZT_ControlMenus::itemId(kAction, kRackMenuMovable), "movable", nullptr,
        ZT_MenuItem::kCheckable | (m_movable ? ZT_MenuItem::kChecked : 0u), nullptr);
    m_viewMan->addMenuItem(
        0, ZT_ControlMenus::itemId(kAction, kRackMenuHideOnInit), "hideOnInit", nullptr,
        ZT_MenuItem::kCheckable | (m_hideOnInit ? ZT_MenuItem::kChecked : 0u), nullptr);
    return ZT_EditMenuFrame::end(*this, standalone);
}

bool ZT_View_Rack::menuCommand(const vec2& point, int32_t value, int32_t index, ZT_MenuItem* item) {
    if (item == nullptr) return true;
    if (ZT_ControlMenus::itemCommand(item) != ZT_MenuCommand::Action)
        return ZT_ViewControl::menuCommand(point, value, index, item);
    const int32_t argument = ZT_ControlMenus::itemArgument(item);
    if (value == 0 && (argument == kModeAutoScroll || argument == kModeSelectedOnTop)) {
        m_mode = m_mode == argument ? kModeNone : argument;
        return true;
    }
    switch (argument) {
        case kRackMenuEmbed:
            if (m_viewMan != nullptr)
                if (ZT_ViewControl* first = m_viewMan->getFirstSelected())
                    first->selectionMessage(this, ZT_ViewMessage_PaneEmbed,
                                            static_cast<int32_t>(1u << m_currentLayer), nullptr);
            return true;
        case kRackMenuRename:
            if (m_viewMan != nullptr)
                m_viewMan->openTextInput(this, 32, m_unitNames[m_currentLayer], nullptr, false);
            return true;
        case kRackMenuMovable:
            m_movable = !m_movable;
            return true;
        case kRackMenuHideOnInit:
            m_hideOnInit = !m_hideOnInit;
            return true;
        default:
            return ZT_ViewControl::menuCommand(point, value, index, item);
    }
}

void ZT_View_Rack::draw(ZT_Context* context) {
    context->saveState();
    ZT_Rect clip = m_bounds;
    context->setClipRect(&clip);
    if (ZT_Graphic* g = m_graphics[0]) {
        ZT_Rect r = m_bounds;
        g->paintSimple(context, &r, 0.0f);
    }
    if (ZT_Colour* c = m_colours[kRackBackground]) {
        ZT_Rect r = m_bounds;
        context->setColour(c);
        context->fillRect(&r);
    }
    if (ZT_Colour* c = m_colours[kRackBorder]) {
        ZT_Rect r = {m_bounds.x + 0.5f, m_bounds.y + 0.5f, m_bounds.w - 1.0f, m_bounds.h - 1.0f};
        context->setColour(c);
        context->strokeRect(&r, 0.8f);
    }
    const float trackX = m_bounds.x + m_bounds.w - kRackScrollBarWidth;
    if (ZT_Colour* c = m_colours[kRackScrollBorder]) {
        ZT_Rect r = {trackX + 0.5f, m_bounds.y + 0.5f, kRackScrollBarWidth, m_bounds.h - 1.0f};
        context->setColour(c);
        context->strokeRect(&r, 0.8f);
    }
    if (ZT_Colour* c = m_colours[kRackScrollBar]; c != nullptr && hasScrollBar()) {
        const float f = m_bounds.h / m_contentHeight;
        ZT_Rect r = {trackX + 1.5f, m_bounds.y + 1.5f - f * m_scrollOffset, 10.0f,
                     (m_bounds.h - 3.0f) * f};
        context->setColour(c);
        context->fillRect(&r);
    }
}

void ZT_View_Rack::drawAfterChildren(ZT_Context* context) {
    context->restoreState();
    ZT_ViewControl::drawAfterChildren(context);
}

void ZT_View_Rack::drawOverlay(ZT_Context* context) {
    ZT_ViewControl::drawOverlay(context);
    if (!isInEditMode()) return;
    char label[64];
    std::snprintf(label, sizeof label, "%s - Layer %d", getName(), m_currentLayer + 1);
    context->setFontSize(12.0f);
    context->setColourRGBA32(0x00006633u);  // (0, 0, 0.4, 0.2)
    ZT_Rect r = {m_bounds.x, m_bounds.y, m_bounds.w, 14.0f};
    context->drawTextNative(label, &r, 1, 0);
}

void ZT_View_Rack::setVisible(bool visible, uint32_t layerMask, bool withSiblings) {
    if ((layerMask & m_layerMask) != 0) {
        if (m_visible && !visible) redraw();
        m_visible = visible;
        m_editFlags &= ~uint32_t{kEditSelected};
    }
    if (ZT_ViewControl* child = getFirstChildControl()) {
        child->setVisible(false, ~m_shownUnits, true);
        child->setVisible(m_visible, m_shownUnits, true);
    }
    if (withSiblings)
        if (ZT_ViewControl* next = getNextControl()) next->setVisible(visible, layerMask, true);
    redraw();
}

void ZT_View_Rack::addControl(ZT_ViewControl* child, uint32_t layerMask, bool keepPosition) {
    if (child == nullptr) return;
    if (layerMask == kAllLayers) {
        addLayer();
        layerMask = 1u << m_currentLayer;
    }
    ZT_ViewControl::addControl(child, layerMask, keepPosition);
    if (m_visible && (layerMask & m_shownUnits) != 0)
        layoutUnits();
    else
        child->setVisible(false, kAllLayers, false);
}

void ZT_View_Rack::setLayer(int32_t n) {
    if (n < 0 || n >= kMaxUnits) return;
    m_currentLayer = static_cast<uint8_t>(n);
    sendMessage(ZT_ViewMask_Controls, ZT_ViewMessage_PaneLayerSwitched, n, nullptr);
    redraw();
}

const char* ZT_View_Rack::getLayerName(int32_t n) {
    return n >= 0 && n < kMaxUnits ? m_unitNames[n] : nullptr;
}

void ZT_View_Rack::addLayer() {
    if (m_numLayers >= kMaxUnits) {
        ZT_STD::printv("WARNING: %s has %d units already", getName(), kMaxUnits);
        setLayer(kMaxUnits - 1);
        return;
    }
    ++m_numLayers;
    setLayer(m_numLayers - 1);
}

void ZT_View_Rack::outputControl(FILE* file) {
    ZT_ViewControl::outputControl(file);
    if (file == nullptr) return;
    const std::string name = escapeScriptValue(m_name);
    for (int32_t n = 0; n < m_numLayers; ++n)
        std::fprintf(file, "\nPROPERTY control='%s' name='layer' id='%d' value='%s'", name.c_str(),
                     n, escapeScriptValue(m_unitNames[n]).c_str());
    if (m_movable)
        std::fprintf(file, "\nPROPERTY control='%s' name='movable' id='0' value='YES'",
                     name.c_str());
    if (m_hideOnInit)
        std::fprintf(file, "\nPROPERTY control='%s' name='hideOnInit' id='0' value='YES'",
                     name.c_str());
    if (!m_allowSwapping)
        std::fprintf(file, "\nPROPERTY control='%s' name='allowSwapping' id='0' value='NO'",
                     name.c_str());
}

void ZT_View_Rack::setProperty(const char* name, int32_t index, const char* value) {
    ZT_ViewControl::setProperty(name, index, value);
    if (name == nullptr || value == nullptr) return;
    if (std::strcmp(name, "layer") == 0) {
        if (index < 0 || index >= kMaxUnits) {
            ZT_STD::printv("ERROR: %s: layer id %d is outside 0 to %d, line ignored", getName(),
                           index, kMaxUnits - 1);
            return;
        }
        std::snprintf(m_unitNames[index], sizeof m_unitNames[index], "%s", value);
        if (m_numLayers < index + 1) m_numLayers = static_cast<uint8_t>(index + 1);
    } else if (std::strcmp(name, "movable") == 0) {
        if (std::strcmp(value, "YES") == 0) m_movable = true;
    } else if (std::strcmp(name, "hideOnInit") == 0) {
        if (std::strcmp(value, "YES") == 0) m_hideOnInit = true;
    } else if (std::strcmp(name, "allowSwapping") == 0) {
        if (std::strcmp(value, "NO") == 0) m_allowSwapping = false;
    }
}
