#include "ZT_View/Controls/XY/ZT_View_MetaRange.h"

#include "Platform/ZT_EditorKeys.h"
#include "ZT_View/Graphics/ZT_Context.h"
#include "ZT_View/Graphics/ZT_Graphic.h"
#include "ZT_View/Interface/ZT_View_Interface.h"
#include "ZT_View/ViewMan/ZT_ViewMan.h"
#include "ZT_View/ViewMan/ZT_ViewMessages.h"
#include "ZentrixFrame/ZT_Format.h"
#include "ZentrixFrame/ZT_ThreadContract.h"
#include "ZentrixFrame/ZT_parameter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

const int32_t kMetaRangeFloat[] = {k_float};
const int32_t kMetaRangeTarget[] = {k_target};
const ZT_PortDescriptor kMetaRangePorts[] = {{0, "Upper", 1, kMetaRangeFloat},
                                             {1, "Lower", 1, kMetaRangeFloat},
                                             {2, "Param", 1, kMetaRangeTarget}};
const char kMetaRangeColours[][32] = {"Background", "Border", "Value", "MetaLine"};
const char kMetaRangeGraphics[][32] = {"MetaRangeBackground", "MetaRangeUpper", "MetaRangeLower",
                                       "MetaUniPolar", "MetaBiPolar"};
const char* const kMetaAxes[8] = {"X_1", "Y_1", "X_2", "Y_2", "X_3", "Y_3", "X_4", "Y_4"};

// The text a binding in GUI-edit mode is typed into (one for the process).
char* metaRangeBindingText() {
    ZT_AssertNotInRender();
    static char text[32] = {};
    return text;
}

float squaredDistance(vec2 a, vec2 b) {
    return (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y);
}

}  // namespace

int32_t& ZT_View_MetaRange::presetStep() {
    ZT_AssertNotInRender();
    static int32_t step = 0;
    return step;
}

ZT_ViewControl* ZT_View_MetaRange::create(ZT_ViewMan* viewMan, const ZT_Rect* bounds) {
    auto* editor = new ZT_View_MetaRange(viewMan, bounds);
    editor->setFactory(&ZT_View_MetaRange::create);
    return editor;
}

ZT_View_MetaRange::ZT_View_MetaRange(ZT_ViewMan* viewMan, const ZT_Rect* bounds)
    : ZT_ViewControl(viewMan, bounds) {
    nameAfterType(kTypeName);
    declareSlots(0, 3, kMetaRangePorts, 0, nullptr, 4, kMetaRangeColours, 5, kMetaRangeGraphics,
                 true);
}

float ZT_View_MetaRange::currentValue(const ZT_parameter* p, float fallback) {
    ZT_View_Interface* door = m_viewMan != nullptr ? m_viewMan->getViewInterface() : nullptr;
    if (p == nullptr || door == nullptr) return fallback;
    const void* v = door->getParameterValue(p->ParamID);
    if (v == nullptr) return fallback;
    float f = 0.0f;
    std::memcpy(&f, v, sizeof f);
    return f;
}

// --- Binding ---

void ZT_View_MetaRange::receiveMessage(ZT_Object* sender, int32_t id, int32_t argument,
                                       void* data) {
    if (id == ZT_ViewMessage_TextInputEnded && data == metaRangeBindingText() && isInEditMode()) {
        int32_t n = -1;
        if (argument == 0) SScanf(metaRangeBindingText(), "%d", &n);
        if (n >= 11 && n <= 88) {
            const int32_t m = n / 10, t = n % 10;
            char name[16];
            std::snprintf(name, sizeof name, "ML%d%d", m, t);
            connectParameter("Upper", "PCore", name, "generic");
            std::snprintf(name, sizeof name, "MR%d%d", m, t);
            connectParameter("Lower", "PCore", name, "generic");
            std::snprintf(name, sizeof name, "MT%d%d", m, t);
            connectParameter("Param", "PCore", name, "generic");
        }
    }
    ZT_ViewControl::receiveMessage(sender, id, argument, data);
}

void ZT_View_MetaRange::connectParameterPort(int32_t n, ZT_parameter* parameter) {
    if (parameter != nullptr && (n == 0 || n == 1)) {
        Range& range = n == 0 ? m_upper : m_lower;
        range.minimum = parameter->minValue;
        range.maximum = parameter->maxValue;
        range.defaultValue = parameter->defaultValue;
        if (n == 0) {
            int32_t number = 0;
            if (SScanf(parameter->shortName, "ML%d", &number) != 1) number = 0;
            const int32_t m = number / 10;
            ZT_View_Interface* door =
                m_viewMan != nullptr ? m_viewMan->getViewInterface() : nullptr;
            if (m >= 1 && m <= 8 && door != nullptr) {
                m_metaSource = door->findParameter("PCore", kMetaAxes[m - 1]);
                m_metaValue = currentValue(m_metaSource, 0.0f);
            }
        }
    }
    ZT_ViewControl::connectParameterPort(n, parameter);
}

void ZT_View_MetaRange::setParameterValue(int32_t n, void* value) {
    redraw();
    if (value == nullptr || n < 0 || n > 2) return;
    float v = 0.0f;
    std::memcpy(&v, value, sizeof v);
    if (n == 2) {
        if (v < 0.0f) {
            m_upper = m_lower = Range{};
            m_target = nullptr;
            return;
        }
        ZT_View_Interface* door = m_viewMan != nullptr ? m_viewMan->getViewInterface() : nullptr;
        ZT_parameter* target =
            door != nullptr ? door->getParamInfo(static_cast<int32_t>(v), false) : nullptr;
        if (target == nullptr) {
            m_target = nullptr;
            return;
        }
        m_target = target;
        m_targetValue = currentValue(target, target->minValue);
        const float span = target->maxValue - target->minValue;
        m_bipolar = -target->minValue == target->maxValue;
        // The offsets' ranges live here only: the engine's records of the
        // bound offset parameters stay as the engine made them.
        for (Range* r : {&m_upper, &m_lower}) {
            r->minimum = -span;
            r->maximum = span;
            r->defaultValue = 0.0f;
            r->value = std::clamp(r->value, -span, span);
        }
        for (int32_t port = 0; port < 2; ++port) {
            float shown = port == 0 ? m_upper.value : m_lower.value;
            if (getParamInfo(port) != nullptr) ZT_ViewControl::setParameterValue(port, &shown);
        }
        return;
    }
    (n == 0 ? m_upper : m_lower).value = v;
    ZT_ViewControl::setParameterValue(n, value);
}

// --- Geometry ---

float ZT_View_MetaRange::trackX(const Range& range) const {
    const float span = range.maximum - range.minimum;
    const float n = span != 0.0f ? (range.value - range.minimum) / span : 0.0f;
    return m_bounds.x + 3.5f + (m_bounds.w - 7.0f) * n;
}

bool ZT_View_MetaRange::scaleRect(ZT_Rect& rect) {
    if (m_target == nullptr) return false;
    ZT_Graphic* g = getGraphic(m_bipolar ? 4 : 3);
    if (g == nullptr) return false;
    const float gw = g->getWidth(), gh = g->getHeight();
    const float span = m_target->maxValue - m_target->minValue;
    const float n = span != 0.0f ? (m_targetValue - m_target->minValue) / span : 0.0f;
    rect = {m_bounds.x + m_bounds.w / 2.0f - n * gw, m_bounds.y + (m_bounds.h - gh) / 2.0f, gw, gh};
    return true;
}

int32_t ZT_View_MetaRange::partAt(const vec2& p) {
    const float du = squaredDistance(p, {trackX(m_upper), m_bounds.y});
    const float dl = squaredDistance(p, {trackX(m_lower), m_bounds.y + m_bounds.h});
    if (dl <= du && dl < 100.0f) return kLower;
    if (du < dl && du < 100.0f) return kUpper;
    ZT_Rect scale;
    if (scaleRect(scale) && p.x >= scale.x && p.x <= scale.x + scale.w && p.y >= scale.y &&
        p.y <= scale.y + scale.h)
        return kScale;
    return kNone;
}

// --- Input ---

bool ZT_View_MetaRange::mouseDown(const vec2& point, uint32_t modifiers) {
    m_fine = (modifiers & ZT_Modifier::Shift) != 0;
    m_pressAt = m_pointer = point;
    m_dragMode = partAt(point);
    if (m_dragMode == kUpper || m_dragMode == kLower) {
        const Range& r = m_dragMode == kUpper ? m_upper : m_lower;
        m_startValue = r.value;
        m_dragMinimum = r.minimum;
        m_dragMaximum = r.maximum;
        return true;
    }
    if (m_dragMode == kScale) {
        m_startValue = m_baseValue = m_targetValue;
        m_dragMinimum = m_target->minValue;
        m_dragMaximum = m_target->maxValue;
        return true;
    }
    return false;
}

void ZT_View_MetaRange::send(int32_t port, float v) {
    changeParameterValue(port, &v);
}

void ZT_View_MetaRange::sendTarget(float v) {
    ZT_View_Interface* door = m_viewMan != nullptr ? m_viewMan->getViewInterface() : nullptr;
    if (m_target == nullptr || door == nullptr) return;
    door->view_setParameter(m_target->ParamID, &v);
    door->extern_setParameter(m_target->ParamID, &v, false);
}

void ZT_View_MetaRange::mouseDrag(const vec2& point, uint32_t modifiers) {
    if (m_dragMode == kNone) return;
    m_pointer = point;
    if (m_fine) {
        float d = std::floor(point.x - m_pressAt.x + 0.5f) * 0.01f;
        if (m_dragMode == kScale) d = -d;
        const float v = std::clamp(m_startValue + d, m_dragMinimum, m_dragMaximum);
        if (m_dragMode == kScale)
            sendTarget(v);
        else
            send(m_dragMode, v);
        return;
    }
    const float track = m_bounds.w - 7.0f;
    if (m_dragMode == kScale) {
        if (m_target == nullptr || point.x == m_pressAt.x || track == 0.0f) return;
        const float v =
            std::clamp(m_baseValue - (point.x - m_pressAt.x) *
                                         (m_target->maxValue - m_target->minValue) / track,
                       m_target->minValue, m_target->maxValue);
        if (v != m_targetValue) sendTarget(v);
        return;
    }
    const Range& r = m_dragMode == kUpper ? m_upper : m_lower;
    const float n =
        track != 0.0f ? std::clamp((point.x - (m_bounds.x + 3.0f)) / track, 0.0f, 1.0f) : 0.0f;
    const float v = r.minimum + n * (r.maximum - r.minimum);
    if (v != r.value) send(m_dragMode, v);
}

void ZT_View_MetaRange::mouseDoubleClick(const vec2& point, uint32_t modifiers) {
    if (isInEditMode()) {
        char* text = metaRangeBindingText();
        std::memset(text, 0, 32);
        if (m_viewMan != nullptr) m_viewMan->openTextInput(this, 32, text, text, false);
        return;
    }
    int32_t& step = presetStep();
    if (m_target == nullptr) step = 0;
    const float tv = m_targetValue;
    const float tmin = m_target != nullptr ? m_target->minValue : 0.0f;
    const float tmax = m_target != nullptr ? m_target->maxValue : 0.0f;
    if (step == 0) {
        send(kUpper, m_upper.defaultValue);
        send(kLower, m_lower.defaultValue);
    } else if (step == 1) {
        send(kUpper, tmin - tv);
        send(kLower, tmax - tv);
    } else {
        send(kLower, tmin - tv);
        send(kUpper, tmax - tv);
    }
    step = (step + 1) % 3;
}

bool ZT_View_MetaRange::mouseEnter(const vec2& previous, const vec2& point) {
    mouseOver(previous, point);
    return true;
}

void ZT_View_MetaRange::mouseOver(const vec2& previous, const vec2& point) {
    m_pointer = point;
    const int32_t part = partAt(point);
    if (part == m_hover) return;
    m_hover = part;
    if (part == kUpper || part == kLower) {
        float v = part == kUpper ? m_upper.value : m_lower.value;
        if (getParamInfo(part) != nullptr) sendParameterValue(part, &v);
    }
}

void ZT_View_MetaRange::timer() {
    if (!isVisible(true) || m_target == nullptr) return;
    bool changed = false;
    const float tv = currentValue(m_target, m_targetValue);
    if (tv != m_targetValue) {
        m_targetValue = tv;
        changed = true;
    }
    if (m_metaSource != nullptr) {
        const float mv = currentValue(m_metaSource, m_metaValue);
        if (mv != m_metaValue) {
            m_metaValue = mv;
            changed = true;
        }
    }
    if (changed) redraw();
}

bool ZT_View_MetaRange::menuCommand(const vec2& point, int32_t value, int32_t index,
                                    ZT_MenuItem* item) {
    if (value == 0 || index == 0 || item == nullptr) return true;
    return ZT_ViewControl::menuCommand(point, value, index, item);
}

void ZT_View_MetaRange::addControl(ZT_ViewControl* child, uint32_t layerMask, bool makeAbsolute) {
    ZT_ViewControl::addControl(child, layerMask, true);
}

// --- Drawing ---

void ZT_View_MetaRange::draw(ZT_Context* context) {
    const ZT_Rect r = m_bounds;
    const float cx = r.x + r.w / 2.0f, cy = r.y + r.h / 2.0f;
    if (ZT_Colour* fill = getColour(0)) {
        ZT_Rect area = r;
        context->setColour(fill);
        context->fillRect(&area);
    }
    if (ZT_Graphic* g = getGraphic(0)) {
        ZT_Rect area = r;
        g->paintSimple(context, &area, 0.0f);
    }
    ZT_Rect scale;
    if (scaleRect(scale)) {
        const float k = context->getScaleFactor() > 0.0f ? context->getScaleFactor() : 1.0f;
        const auto snap = [k](float e) { return std::floor(e * k) / k; };
        const float left = snap(scale.x), top = snap(scale.y);
        const float right = snap(scale.x + scale.w), bottom = snap(scale.y + scale.h);
        ZT_Rect area = {left, top, right - left, bottom - top};
        getGraphic(m_bipolar ? 4 : 3)->paintSimple(context, &area, 0.0f);
    }
    if (ZT_Colour* line = getColour(3);
        line != nullptr && m_target != nullptr && m_metaSource != nullptr) {
        float f = 0.0f;
        if (m_metaValue >= 0.0f)
            f = m_upper.maximum != 0.0f ? m_upper.value / m_upper.maximum : 0.0f;
        else
            f = m_lower.minimum != 0.0f ? m_lower.value / m_lower.minimum : 0.0f;
        vec2 a = {cx, cy}, b = {cx + (r.w - 7.0f) * m_metaValue * f * 0.005f, cy};
        context->setColour(line);
        context->drawLine(&a, &b, 1.0f);
    }
    if (ZT_Colour* border = getColour(1)) {
        ZT_Rect area = {r.x + 0.5f, r.y + 0.5f, r.w - 1.0f, r.h - 1.0f};
        context->setColour(border);
        context->strokeRect(&area, 1.0f);
        vec2 a = {cx, r.y + 0.5f}, b = {cx, r.y + r.h - 0.5f};
        context->drawLine(&a, &b, 0.8f);
    }
    if (ZT_Colour* value = getColour(2)) {
        const float u = trackX(m_upper), l = trackX(m_lower);
        vec2 up[3] = {{u - 3.5f, r.y}, {u, cy}, {u + 3.5f, r.y}};
        vec2 down[3] = {{l + 3.5f, r.y + r.h}, {l, cy}, {l - 3.5f, r.y + r.h}};
        context->setColour(value);
        context->fillPath(up, 3);
        context->fillPath(down, 3);
    }
}
