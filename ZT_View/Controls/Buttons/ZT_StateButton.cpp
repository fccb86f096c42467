#include "ZT_View/Controls/Buttons/ZT_StateButton.h"

#include "Platform/ZT_EditorKeys.h"
#include "ZT_View/Controls/Buttons/ZT_View_ControlDelegates.h"
#include "ZT_View/Graphics/ZT_Colour.h"
#include "ZT_View/Graphics/ZT_Context.h"
#include "ZT_View/Graphics/ZT_Graphic.h"

#include <algorithm>
#include <cmath>

namespace ZT_StateButton {

namespace {

// The intersection of two rectangles; empty (zero size at a's origin) when
// they do not meet.
ZT_Rect intersect(const ZT_Rect& a, const ZT_Rect& b) {
    const float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    const float x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
    if (x1 <= x0 || y1 <= y0) return {a.x, a.y, 0, 0};
    return {x0, y0, x1 - x0, y1 - y0};
}

}  // namespace

ZT_ViewControl* Control::create(ZT_ViewMan* viewMan, const ZT_Rect* bounds) {
    auto* button = new Control(viewMan, bounds);
    button->setFactory(&Control::create);
    return button;
}

Control::Control(ZT_ViewMan* viewMan, const ZT_Rect* bounds) : ZT_FontControl(viewMan, bounds) {
    nameAfterType(kTypeName);
    declareSlots(0, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, false);
}

int Control::getPropertyList(ZT_PropertyDescriptor* list) {
    return appendProperties(list, ZT_FontControl::getPropertyList(list));
}

void Control::mouseDoubleClick(const vec2& point, uint32_t modifiers) {
    if (mouseDelegate != nullptr) mouseDelegate->mouseDoubleClick(this, point, modifiers);
}

bool Control::mouseDown(const vec2& point, uint32_t modifiers) {
    if (modifiers == ZT_Modifier::Control && menuDelegate != nullptr) {
        const ZT_View_MenuDelegate::Result r = menuDelegate->performMenu(this, point, modifiers);
        if (r.handled) return r.track;
    }
    return mouseDelegate != nullptr && mouseDelegate->mouseDown(this, point, modifiers);
}

void Control::mouseDrag(const vec2& point, uint32_t modifiers) {
    if (mouseDelegate != nullptr) mouseDelegate->mouseDrag(this, point, modifiers);
}

void Control::mouseUp(const vec2& point, uint32_t modifiers) {
    if (mouseDelegate != nullptr) mouseDelegate->mouseUp(this, point, modifiers);
}

void Control::draw(ZT_Context* context) {
    const ZT_Rect clip = context->getClipRect();
    ZT_Rect r = intersect(m_bounds, clip);
    if (r.w <= 0.0f || r.h <= 0.0f) return;
    if (states.empty()) return;
    const State& s = states[state >= 0 && state < static_cast<int32_t>(states.size()) ? state : 0];
    ZT_Graphic* graphic = s.graphics.empty() ? nullptr : s.graphics[0];
    const auto colour = [&](int32_t i) {
        return i < static_cast<int32_t>(s.colours.size()) ? s.colours[i] : nullptr;
    };
    if (style == kStyleFill && graphic != nullptr) graphic->paintSimple(context, &r, 1.0f);

    ZT_Colour* background = colour(kBackground);
    ZT_Colour* progressColour = colour(kProgress);
    if (progressColour != nullptr && progressDelegate != nullptr) {
        const float p = progressDelegate->getProgress(this);
        if (p < 1.0f) {
            const float split = std::floor(std::max(p, 0.0f) * r.w);
            ZT_Rect right = {r.x + split, r.y, r.w - split, r.h};
            ZT_Rect left = {r.x, r.y, split, r.h};
            if (background != nullptr) {
                context->setColour(background);
                context->fillRect(&right);
            }
            context->setColour(progressColour);
            context->fillRect(&left);
        } else {
            context->setColour(progressColour);
            context->fillRect(&r);
        }
    } else if (background != nullptr) {
        context->setColour(background);
        context->fillRect(&r);
    }
    if (ZT_Colour* border = colour(kBorder)) {
        ZT_Rect frame = {r.x + 1.0f, r.y + 1.0f, r.w - 2.0f, r.h - 2.0f};
        context->setColour(border);
        context->strokeRect(&frame, 1.0f);
    }
    float x = m_bounds.x, y = m_bounds.y, w = m_bounds.w, h = m_bounds.h;
    if (style == kStyleIcon && graphic != nullptr) {
        ZT_Rect icon = {x + 2.0f, y + 2.0f, h - 4.0f, h - 4.0f};
        graphic->paintSimple(context, &icon, 1.0f);
        x += h;
        w -= h;
    }
    if (text.empty()) return;
    if (ZT_Colour* ink = colour(kText))
        context->setColour(ink);
    else
        context->setColourRGBA(0, 0, 0, 1);
    ZT_Rect t = {x + textInsetX, y + textInsetY + m_fontVOffset, w - 2.0f * textInsetX,
                 h - 2.0f * textInsetY};
    ZT_Rect textClip = intersect({t.x, t.y, t.w, 1.5f * (h - 2.0f * textInsetY)}, clip);
    context->setFont(m_font);
    context->setFontSize(m_fontSize);
    context->saveState();
    context->setClipRect(&textClip);
    context->drawTextNative(text.c_str(), &t, m_fontAlignment, m_fontVAlignment);
    context->restoreState();
}

}  // namespace ZT_StateButton
