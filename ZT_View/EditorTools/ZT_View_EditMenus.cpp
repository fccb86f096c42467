#include "ZT_View/EditorTools/ZT_View_EditMenus.h"

#include "ZT_View/Graphics/ZT_Colour.h"
#include "ZT_View/Graphics/ZT_Context.h"
#include "ZT_View/ViewMan/ZT_ViewMan.h"
#include "ZT_View/ViewMan/ZT_ViewMessages.h"
#include "ZT_View/ZT_MenuItem.h"
#include "ZT_View/ZT_UndoObject.h"
#include "Platform/ZT_EditorKeys.h"
#include "ZentrixFrame/ZT_Log.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

const char kEditMenusColours[4][32] = {"Background", "Border", "Text", "HiLite"};
constexpr int32_t kValueMenuCommand = 23;
constexpr int32_t kCopyPasteCommand = 5;

// The colour copied by "copy" in any field of the process.
struct CopiedColour {
    float r = 0, g = 0, b = 0, a = 1;
    bool copied = false;
};
CopiedColour g_copiedColour;

float channelOf(const ZT_Colour* c, int32_t channel) {
    switch (channel) {
        case ZT_View_EditMenus::kRed: return c->getRed();
        case ZT_View_EditMenus::kGreen: return c->getGreen();
        case ZT_View_EditMenus::kBlue: return c->getBlue();
        case ZT_View_EditMenus::kAlpha: return c->getAlpha();
        case ZT_View_EditMenus::kLocation: return c->getLocation();
        case ZT_View_EditMenus::kHue: return c->getHue();
        case ZT_View_EditMenus::kSaturation: return c->getSaturation();
        default: return c->getValue();
    }
}

void setChannelOf(ZT_Colour* c, int32_t channel, float v) {
    float r, g, b, a;
    c->getRGBA(r, g, b, a);
    switch (channel) {
        case ZT_View_EditMenus::kRed: c->setRGBA(v, g, b, a); return;
        case ZT_View_EditMenus::kGreen: c->setRGBA(r, v, b, a); return;
        case ZT_View_EditMenus::kBlue: c->setRGBA(r, g, v, a); return;
        case ZT_View_EditMenus::kAlpha: c->setRGBA(r, g, b, v); return;
        case ZT_View_EditMenus::kLocation: c->setLocation(v); return;
        case ZT_View_EditMenus::kHue: c->shiftHSV(v - c->getHue(), 0, 0); break;
        case ZT_View_EditMenus::kSaturation: c->shiftHSV(0, v - c->getSaturation(), 0); break;
        default: c->shiftHSV(0, 0, v - c->getValue()); break;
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

void ZT_View_EditMenus::bindValue(ZT_ViewControl* owner, const char* label, int32_t* value,
                                  const char* const* names, int32_t minimum, int32_t maximum) {
    m_mode = kModeInt;
    m_owner = owner;
    m_target = value;
    m_names = names;
    m_minimum = minimum;
    m_maximum = maximum;
    m_colour = nullptr;
    m_value = value != nullptr ? *value : minimum;
    if (label != nullptr) setLabelText(label);
    redraw();
}

void ZT_View_EditMenus::bindColourChannel(ZT_ViewControl* owner, ZT_Colour* colour,
                                          int32_t channel) {
    m_mode = kModeColourComponent;
    m_owner = owner;
    m_target = nullptr;
    m_names = nullptr;
    m_colour = colour;
    m_channel = std::clamp(channel, 0, 7);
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

const char* ZT_View_EditMenus::getShownText() const {
    m_text[0] = 0;
    if (m_mode != kModeInt) return m_text;
    const int32_t k = m_value - m_minimum;
    if (m_names != nullptr && k >= 0 && k <= m_maximum - m_minimum)
        std::snprintf(m_text, sizeof m_text, "%s", m_names[k]);
    else
        std::snprintf(m_text, sizeof m_text, "%d", m_value);
    return m_text;
}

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
    } else {
        m_value = std::clamp(m_value, m_minimum, m_maximum);
        if (m_target != nullptr && *m_target != m_value) {
            *m_target = m_value;
            redraw();
        }
        if (m_owner != nullptr) m_owner->redraw();
    }
    if (m_owner != nullptr) m_owner->receiveMessage(this, ZT_ViewMessage_FieldApplied, 0, nullptr);
    redraw();
}

void ZT_View_EditMenus::openUndoStep() {
    if (m_viewMan == nullptr) return;
    if (m_mode == kModeColourComponent && m_colour != nullptr) {
        m_viewMan->addUndoObject(makeColourUndo(m_viewMan, "colour", m_colour));
    } else if (m_mode == kModeInt && m_target != nullptr) {
        int32_t* target = m_target;
        ZT_ViewControl* owner = m_owner;
        m_viewMan->addUndoObject(new ZT_TextStateUndo(
            m_viewMan, "editor value", [target] { return std::to_string(*target); },
            [target, owner](const std::string& t) {
                *target = std::atoi(t.c_str());
                if (owner != nullptr) {
                    owner->receiveMessage(nullptr, ZT_ViewMessage_FieldApplied, 0, nullptr);
                    owner->redraw();
                }
            }));
    }
}

bool ZT_View_EditMenus::mouseDown(const vec2& point, uint32_t modifiers) {
    m_lastMouse = point;
    // The press's undo step; the view manager closes it when the press ends.
    if ((modifiers & ZT_Modifier::Control) == 0) openUndoStep();
    if (m_mode == kModeColourComponent) {
        if ((modifiers & ZT_Modifier::Control) != 0 && m_viewMan != nullptr) {
            m_viewMan->beginMenu(this, &point, 0);
            m_viewMan->addMenuItem(0, (1 << 16) | kCopyPasteCommand, "copy", nullptr, 0, nullptr);
            if (g_copiedColour.copied)
                m_viewMan->addMenuItem(0, (2 << 16) | kCopyPasteCommand, "paste", nullptr, 0,
                                       nullptr);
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
    if (m_names != nullptr && m_viewMan != nullptr) {
        m_viewMan->beginMenu(this, &point, 0);
        int32_t current = 0;
        for (int32_t v = m_minimum; v <= m_maximum; ++v) {
            const uint32_t flags = ZT_MenuItem::kCheckable |
                                   (v == m_value ? ZT_MenuItem::kChecked : 0u);
            const int32_t id = static_cast<int32_t>(
                (static_cast<uint32_t>(v - m_minimum) << 16) | kValueMenuCommand);
            const int32_t entry = m_viewMan->addMenuItem(0, id, m_names[v - m_minimum], nullptr,
                                                         flags, nullptr);
            if (v == m_value) current = entry;
        }
        m_viewMan->showPopupMenu(0, current);
        return false;
    }
    return true;
}

void ZT_View_EditMenus::mouseDrag(const vec2& point, uint32_t) {
    if (m_mode == kModeColourComponent) {
        if (m_colour == nullptr) return;
        m_value += static_cast<int32_t>(point.x - m_lastMouse.x);
        m_lastMouse = point;
        applyValue();
        return;
    }
    const auto steps = static_cast<int32_t>((m_lastMouse.y - point.y) / 5.0f);
    if (steps == 0) return;
    m_lastMouse = point;
    m_value += steps;
    applyValue();
}

void ZT_View_EditMenus::mouseWheel(float delta, uint32_t) {
    if ((m_mode == kModeInt && m_target == nullptr) ||
        (m_mode == kModeColourComponent && m_colour == nullptr))
        return;
    openUndoStep();
    m_value += static_cast<int32_t>(delta);
    applyValue();
    if (m_viewMan != nullptr) m_viewMan->closeUndoGroup();
}

void ZT_View_EditMenus::timer() {
    if (!isVisible(false)) return;
    if (m_mode == kModeInt && m_target != nullptr && *m_target != m_value) {
        m_value = *m_target;
        redraw();
    } else if (m_mode == kModeColourComponent && m_colour != nullptr) {
        const int32_t now = channelSteps(m_colour, m_channel);
        if (now != m_value) {
            m_value = now;
            redraw();
        }
    }
}

bool ZT_View_EditMenus::menuCommand(const vec2& point, int32_t value, int32_t index,
                                    ZT_MenuItem* item) {
    if (index == 0 || item == nullptr) return true;
    if (value != 0) return ZT_ViewControl::menuCommand(point, value, index, item);
    const int32_t command = item->id & 0xFFFF;
    const int32_t argument = item->id >> 16;
    if (command == kValueMenuCommand && m_mode == kModeInt) {
        openUndoStep();
        m_value = m_minimum + argument;
        applyValue();
        if (m_viewMan != nullptr) m_viewMan->closeUndoGroup();
        return true;
    }
    if (command == kCopyPasteCommand && m_mode == kModeColourComponent && m_colour != nullptr) {
        if (argument == 1) {
            m_colour->getRGBA(g_copiedColour.r, g_copiedColour.g, g_copiedColour.b,
                              g_copiedColour.a);
            g_copiedColour.copied = true;
        } else if (argument == 2 && g_copiedColour.copied) {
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

void ZT_View_EditMenus::draw(ZT_Context* context) {
    context->setFontSize(9);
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
    context->setColour(getColour(2));
    ZT_Rect text = {m_bounds.x, m_bounds.y - 2.0f, m_bounds.w, m_bounds.h};
    context->drawText(getShownText(), &text, 1, 1);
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
