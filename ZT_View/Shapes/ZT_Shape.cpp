/*
 * Gives the shape kinds their colour slots, the saving and loading of properties, and the geometry
 * of rounded panels. Saving writes the slots as colour names and then calls outputKindProperties;
 * loading passes through setPropertyWithId, which looks the names up and hands other keys to
 * setKindProperty. For drawing, panelSizes turns fractions into pixels, and buildPath turns an
 * outline and radius into points. setShapeColour and announceParameter report changes with message
 * 54.
 */
#include "ZT_View/Shapes/ZT_Shape.h"

#include "ZT_View/Graphics/ZT_Colour.h"
#include "ZT_View/Graphics/ZT_Context.h"
#include "ZT_View/ControlBase/ZT_PropertyDescriptor.h"
#include "ZT_View/ViewMan/ZT_ViewMan.h"
#include "ZentrixFrame/ZT_Format.h"
#include "ZentrixFrame/ZT_Log.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>

ZT_Shape::ZT_Shape(ZT_ViewMan* viewMan, int setupId) : ZT_Graphic(viewMan, setupId) {
    m_kind = kKindShape;
}

void ZT_Shape::receiveMessage(ZT_Object* sender, int32_t id, int32_t argument, void* data) {
    if (id == 56 && data != nullptr) {
        // The colour is matched by address and the first match ends the search, so a colour held
        // in two slots sends one message, and the base class does not see it.
        for (int i = 0; i < getNumColours() && i < kMaxColours; ++i)
            if (m_colours[i] == data) {
                sendMessage(0x800, 54, 0, this);
                return;
            }
    }
    ZT_Graphic::receiveMessage(sender, id, argument, data);
}

bool ZT_Shape::setShapeColour(int index, ZT_Colour* colour) {
    // The limit is the size of the array, not getNumColours. A slot beyond the kind's own count is
    // stored, but outputProperties does not write it and receiveMessage does not match it.
    if (index < 0 || index >= kMaxColours) {
        ZT_STD::printv("%s: colour slot %d refused (0 to 15)", getName(), index);
        return false;
    }
    m_colours[index] = colour;
    sendMessage(0x800, 54, 0, this);
    return true;
}

ZT_Colour* ZT_Shape::getShapeColour(int index) const {
    return index >= 0 && index < kMaxColours ? m_colours[index] : nullptr;
}

void ZT_Shape::writeLine(FILE* file, const char* key, int id, float value) {
    std::fprintf(file, "\nGR_PROPERTY graphic='%s' name='%s' id='%d' value='%.2f'", getName(), key,
                 id, static_cast<double>(value));
}

// Null, or text that does not start with a number, gives 0. Trailing text is ignored, so "12px"
// gives 12.
float ZT_Shape::parseFloat(const char* value) {
    float v = 0.0f;
    if (value != nullptr) std::sscanf(value, "%f", &v);
    return v;
}

void ZT_Shape::outputProperties(FILE* file) {
    if (file == nullptr) return;
    ZT_Graphic::outputProperties(file);
    for (int i = 0; i < getNumColours() && i < kMaxColours; ++i)
        if (m_colours[i] != nullptr)
            std::fprintf(file, "\nGR_PROPERTY graphic='%s' name='colour' id='%d' value='%s'",
                         getName(), i, m_colours[i]->getName());
    outputKindProperties(file);
}

void ZT_Shape::setProperty(const char* name, const char* value) {
    setPropertyWithId(name, 0, value);
}

void ZT_Shape::setPropertyWithId(const char* name, int id, const char* value) {
    // The kinds pass name straight to strcmp in setKindProperty, so null has to stop here.
    if (name == nullptr || value == nullptr) return;
    ZT_Graphic::setProperty(name, value);
    if (std::strcmp(name, "colour") == 0) {
        ZT_ViewMan* vm = getViewMan();
        if (id < 0 || id >= kMaxColours) {
            ZT_STD::printv("%s: colour slot %d refused (0 to 15)", getName(), id);
            return;
        }
        m_colours[id] = vm != nullptr ? vm->getColour(value) : nullptr;
        return;
    }
    setKindProperty(name, id, value);
}

int ZT_Shape::getNumParameters() {
    ZT_PropertyDescriptor list[kMaxProperties];
    return getPropertyList(list);
}

const char* ZT_Shape::getParameterName(int index) {
    // The descriptor list is local: the name is copied out, valid until the
    // next call on this thread.
    static thread_local char s_name[32];
    ZT_PropertyDescriptor list[kMaxProperties];
    const int n = getPropertyList(list);
    if (index < 0 || index >= n) return "none";
    std::snprintf(s_name, sizeof s_name, "%s", list[index].name);
    return s_name;
}

void ZT_Shape::changeParameter(int index, float delta) {
    ZT_PropertyDescriptor list[kMaxProperties];
    const int n = getPropertyList(list);
    if (index < 0 || index >= n || list[index].type != ZT_PropertyDescriptor::kFloat) return;
    float* v = static_cast<float*>(list[index].value);
    *v = std::clamp(*v + delta * list[index].step, list[index].min, list[index].max);
}

int ZT_Shape::paintVector(vec2*, ZT_Rect, int, float) {
    return 0;
}

void ZT_Shape::announceParameter(const char* recordName, const char* text) {
    ZT_ViewMan* vm = getViewMan();
    if (vm != nullptr) {
        if (ZT_displayInfo* info = vm->getDisplayInfo(1)) {
            info->object = this;
            std::snprintf(info->name, sizeof info->name, "%s", recordName);
            if (text != nullptr) std::snprintf(info->value, sizeof info->value, "%s", text);
        }
        vm->displayInfoChanged(1, false);
    }
    sendMessage(0x800, 54, 0, this);
}

void ZT_Shape::nameAfterKind(const char* base) {
    char name[64];
    std::snprintf(name, sizeof name, "%s %d", base, getObjectNumber());
    setName(name);
}

// At full alpha this returns the colour itself, otherwise a new copy, so that the shared original
// keeps its alpha. The caller must delete the result when temporary is true, and only then.
ZT_Colour* ZT_Shape::fadedColour(ZT_Colour* colour, float alpha, bool& temporary) {
    temporary = false;
    if (colour == nullptr || alpha >= 1.0f) return colour;
    ZT_Colour* copy = new ZT_Colour(colour, nullptr);
    copy->multiplyAlpha(alpha);
    temporary = true;
    return copy;
}

void ZT_Shape::fillOutline(ZT_Context* context, ZT_Colour* override, float alpha, vec2* points,
                           int count) {
    if (alpha <= 0.0f) return;
    bool temporary = false;
    ZT_Colour* paint = fadedColour(override != nullptr ? override : m_colours[0], alpha, temporary);
    if (paint != nullptr && count > 0) {
        context->setColour(paint);
        context->fillPath(points, count);
    }
    if (temporary) {
        delete paint;
        context->setColour(nullptr);
    }
}

// p needs room for four arcs of up to 63 points, 252 in all. Arc paths start at the left end of
// the top-left corner and run clockwise with y pointing down; the straight sides are the joins
// between arcs. ZT_CaptionRect::paint cuts the path by index, so the point order and the equal arc
// lengths must stay.
int ZT_Shape::buildPath(vec2* p, ZT_Rect rect, float r) {
    const float x = rect.x, y = rect.y, w = rect.w, h = rect.h;
    if (r < 2.0f) {
        p[0] = {x, y};
        p[1] = {x, y + h};
        p[2] = {x + w, y + h};
        p[3] = {x + w, y};
        return 4;
    }
    // At least 2 points keep k - 1 above zero, and dividing by k - 1 puts a point on both ends of
    // each arc. r = 8.75 gives k = 8, a step of pi / 14 and 32 points.
    const int k = std::clamp(static_cast<int>(r), 2, 63);
    const float step = static_cast<float>(std::numbers::pi / 2.0) / static_cast<float>(k - 1);
    int n = 0;
    const vec2 tl{x + r, y + r}, tr{x + w - r, y + r}, br{x + w - r, y + h - r},
        bl{x + r, y + h - r};
    for (int i = 0; i < k; ++i) {
        const float t = static_cast<float>(i) * step;
        p[n++] = {tl.x - std::cos(t) * r, tl.y - std::sin(t) * r};
    }
    for (int i = 0; i < k; ++i) {
        const float t = static_cast<float>(i) * step;
        p[n++] = {tr.x + std::sin(t) * r, tr.y - std::cos(t) * r};
    }
    for (int i = 0; i < k; ++i) {
        const float t = static_cast<float>(i) * step;
        p[n++] = {br.x + std::cos(t) * r, br.y + std::sin(t) * r};
    }
    for (int i = 0; i < k; ++i) {
        const float t = static_cast<float>(i) * step;
        p[n++] = {bl.x - std::sin(t) * r, bl.y + std::cos(t) * r};
    }
    return n;
}

// Both sizes are capped at half the shorter side: a 100 x 4 rect with both fractions at 0.1 starts
// with b = 2.5 and R = 10 and ends with 2 and 2. The outline is inset by b / 2 so that a stroke of
// width b centred on it ends at the rect's edge, and the radius shrinks by the same amount. That
// radius can be negative, which buildPath treats as square corners.
ZT_Shape::PanelSizes ZT_Shape::panelSizes(ZT_Rect rect, float border, float radius) {
    float b = border * 25.0f, R = radius * 100.0f;
    if (rect.h < 2.0f * R) R = rect.h / 2.0f;
    if (rect.h < 2.0f * b) b = rect.h / 2.0f;
    if (rect.w < 2.0f * b) b = rect.w / 2.0f;
    if (rect.w < 2.0f * R) R = rect.w / 2.0f;
    return {b, R, {rect.x + b / 2.0f, rect.y + b / 2.0f, rect.w - b, rect.h - b}, R - b / 2.0f};
}

void ZT_Shape::stepTableParameter(float* value, const char* name, float delta, float step, float lo,
                                  float hi) {
    char text[32] = {};
    if (value != nullptr) {
        *value = std::clamp(*value + delta * step, lo, hi);
        std::snprintf(text, sizeof text, "%s: %.2f", name, static_cast<double>(*value));
    }
    // Without a value the display record keeps its former text, but the display notice and message
    // 54 still go out.
    announceParameter("RRParam", value != nullptr ? text : nullptr);
}
