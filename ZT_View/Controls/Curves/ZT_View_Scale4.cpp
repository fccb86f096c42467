// The four-point scale editor: the block's two curves, the nearest-point
// hit test, the drag that keeps a curve's inputs in order, the info line
// and the painting.
#include "ZT_View/Controls/Curves/ZT_View_Scale4.h"

#include "ZT_View/ControlBase/ZT_PropertyDescriptor.h"
#include "ZT_View/Controls/Curves/ZT_CurveEditorLooks.h"
#include "ZT_View/Controls/ZT_ControlMenus.h"
#include "ZT_View/ControlBase/ZT_EditMenuFrame.h"
#include "ZT_View/Controls/ZT_ControlScriptKeys.h"
#include "ZT_View/Graphics/ZT_Colour.h"
#include "ZT_View/Graphics/ZT_Context.h"
#include "ZT_View/Graphics/ZT_Graphic.h"
#include "ZT_View/Interface/ZT_View_Interface.h"
#include "ZT_View/ViewMan/ZT_ViewMan.h"
#include "ZT_View/ZT_MenuItem.h"
#include "ZentrixFrame/ZT_parameter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace {

const ZT_PortDescriptor* scale4Ports() {
    static const int32_t kBlock[] = {0x304};
    static const int32_t kMeterType[] = {k_meter};
    static const ZT_PortDescriptor ports[ZT_View_Scale4::kPorts] = {{0, "Scale", 1, kBlock},
                                                                    {1, "Meter", 1, kMeterType}};
    return ports;
}

int32_t scale4Truncate(float v) {
    if (!(v == v)) return 0;
    return static_cast<int32_t>(std::clamp(v, -1.0e6f, 1.0e6f));
}

}  // namespace

struct ZT_View_Scale4::ScriptKeys {
    using S = ZT_View_Scale4;
    static constexpr ZT_ControlScriptKey<S> rows[] = {
        {"scaleVal",
         [](S& s, const char* v) {
             if (std::strcmp(v, "YES") == 0) s.m_velocity = true;
         },
         [](const S& s, std::string& v) {
             v = "YES";
             return s.m_velocity;
         }},
    };
};

ZT_ViewControl* ZT_View_Scale4::create(ZT_ViewMan* viewMan, const ZT_Rect* bounds) {
    auto* view = new ZT_View_Scale4(viewMan, bounds);
    view->setFactory(&ZT_View_Scale4::create);
    return view;
}

ZT_View_Scale4::ZT_View_Scale4(ZT_ViewMan* viewMan, const ZT_Rect* bounds)
    : ZT_ViewControl(viewMan, bounds) {
    nameAfterType(kTypeName);
    declareSlots(0, kPorts, scale4Ports(), 0, nullptr, ZT_CurveEditorLooks::kColours,
                 ZT_CurveEditorLooks::kColourNames, 1, ZT_CurveEditorLooks::kGraphicNames, false);
}

int ZT_View_Scale4::getPropertyList(ZT_PropertyDescriptor* list) {
    return m_style.addProperties(list, ZT_ViewControl::getPropertyList(list));
}

// --- Values ---

void ZT_View_Scale4::setParameterValue(int32_t n, void* value) {
    if (n != kScale && n != kMeter) return;
    const ZT_parameter* p = getParamInfo(kScale);
    if (n == kScale && value != nullptr && value != &m_block && p != nullptr) {
        const size_t bytes = static_cast<size_t>(std::clamp(scale4Truncate(p->maxValue), 0, 16));
        std::memcpy(&m_block, value, bytes);
        for (uint32_t* w : {&m_block.keyInputs, &m_block.keyOutputs, &m_block.velocityInputs,
                            &m_block.velocityOutputs})
            *w &= ZT_ScaleBlock::kByteMask;
    }
    ZT_ViewControl::setParameterValue(n, value);
}

void ZT_View_Scale4::showPointInfo(int32_t input, int32_t output) {
    const ZT_parameter* p = getParamInfo(kScale);
    ZT_displayInfo* info = m_viewMan != nullptr ? m_viewMan->getDisplayInfo(0) : nullptr;
    if (p == nullptr || info == nullptr) return;
    ZT_View_Interface* door = m_viewMan->getViewInterface();
    info->object = door != nullptr ? door->getModuleInfo(p->moduleIndex) : nullptr;
    static const char* const kNotes[12] = {"C",  "C#", "D",  "D#", "E",  "F",
                                           "F#", "G",  "G#", "A",  "A#", "B"};
    if (m_velocity) {
        std::snprintf(info->name, sizeof info->name, "Velocity Scale");
        std::snprintf(info->value, sizeof info->value, "Vel%d -> %d", input, output);
    } else {
        std::snprintf(info->name, sizeof info->name, "Key Scale");
        std::snprintf(info->value, sizeof info->value, "%s%d -> %d", kNotes[input % 12],
                      input / 12 - 3, output);
    }
    m_viewMan->displayInfoChanged(0, true);
}

void ZT_View_Scale4::sendParameterValue(int32_t n, void* value) {
    const ZT_parameter* p = getParamInfo(n);
    ZT_View_Interface* door = m_viewMan != nullptr ? m_viewMan->getViewInterface() : nullptr;
    if (p == nullptr || door == nullptr) return;
    door->view_setParameter(p->ParamID, value);
    showPointInfo(m_shownInput, m_shownOutput);
}

// --- Geometry ---

ZT_Rect ZT_View_Scale4::curveArea() const {
    const ZT_Rect& b = m_bounds;
    return {b.x + 5.0f, b.y + 5.0f, b.w - 10.0f, b.h - 10.0f};
}

vec2 ZT_View_Scale4::velocityPointPosition(uint32_t inputs, uint32_t outputs, int32_t n) {
    const ZT_Rect a = curveArea();
    return {a.x + static_cast<float>(ZT_ScaleBlock::point(inputs, n)) / 127.0f * a.w,
            a.y + (1.0f - static_cast<float>(ZT_ScaleBlock::point(outputs, n)) / 127.0f) * a.h};
}

vec2 ZT_View_Scale4::keyPointPosition(uint32_t inputs, uint32_t outputs, int32_t n) {
    const ZT_Rect a = curveArea();
    const int32_t key = std::clamp(ZT_ScaleBlock::point(inputs, n), 20, 110);
    return {a.x + static_cast<float>(key - 20) / 90.0f * a.w,
            a.y + (1.0f - static_cast<float>(ZT_ScaleBlock::point(outputs, n)) / 127.0f) * a.h};
}

vec2 ZT_View_Scale4::pointPosition(int32_t n) {
    return m_velocity ? velocityPointPosition(m_block.velocityInputs, m_block.velocityOutputs, n)
                      : keyPointPosition(m_block.keyInputs, m_block.keyOutputs, n);
}

int32_t ZT_View_Scale4::pointNear(const vec2& p) {
    int32_t best = -1;
    float bestDistance = 1000.0f;
    for (int32_t n = 0; n < 4; ++n) {
        const vec2 q = pointPosition(n);
        const float d = (q.x - p.x) * (q.x - p.x) + (q.y - p.y) * (q.y - p.y);
        if (d < bestDistance) {
            best = n;
            bestDistance = d;
        }
    }
    return best >= 0 && bestDistance <= 49.0f ? best : -1;
}

// --- Mouse ---

bool ZT_View_Scale4::mouseDown(const vec2& point, uint32_t modifiers) {
    m_last = point;
    m_dragged = pointNear(point);
    if (m_dragged < 0) return false;
    m_dragPosition = pointPosition(m_dragged);
    const uint32_t inputs = m_velocity ? m_block.velocityInputs : m_block.keyInputs;
    const uint32_t outputs = m_velocity ? m_block.velocityOutputs : m_block.keyOutputs;
    m_shownInput = ZT_ScaleBlock::point(inputs, m_dragged);
    m_shownOutput = ZT_ScaleBlock::point(outputs, m_dragged);
    changeParameterValue(kScale, &m_block);
    return true;
}

void ZT_View_Scale4::mouseDrag(const vec2& point, uint32_t modifiers) {
    if (m_dragged < 0) return;
    const float dx = point.x - m_last.x;
    m_dragPosition.x += dx;
    m_dragPosition.y += point.y - m_last.y;
    m_last = point;
    const ZT_Rect a = curveArea();
    const float fx = a.w > 0.0f ? (m_dragPosition.x - a.x) / a.w : 0.0f;
    const float fy = a.h > 0.0f ? (m_dragPosition.y - a.y) / a.h : 0.0f;
    int32_t input = 0;
    if (m_velocity) {
        input = std::clamp(scale4Truncate(fx * 127.0f), 0, 127);
    } else {
        // Keys 21..109 across the width (the drawing maps 20..110).
        const int32_t k = scale4Truncate(fx * 88.0f);
        input = k < 0 ? 21 : k + 21;
        if (input >= 110) input = 109;
    }
    const int32_t output = std::clamp(127 - scale4Truncate(fy * 127.0f), 0, 127);
    uint32_t& inputs = m_velocity ? m_block.velocityInputs : m_block.keyInputs;
    uint32_t& outputs = m_velocity ? m_block.velocityOutputs : m_block.keyOutputs;
    int32_t d = m_dragged;
    inputs = ZT_ScaleBlock::withPoint(inputs, d, input);
    outputs = ZT_ScaleBlock::withPoint(outputs, d, output);
    const auto swap = [&](int32_t i, int32_t j) {
        const int32_t ii = ZT_ScaleBlock::point(inputs, i), io = ZT_ScaleBlock::point(outputs, i);
        inputs = ZT_ScaleBlock::withPoint(inputs, i, ZT_ScaleBlock::point(inputs, j));
        outputs = ZT_ScaleBlock::withPoint(outputs, i, ZT_ScaleBlock::point(outputs, j));
        inputs = ZT_ScaleBlock::withPoint(inputs, j, ii);
        outputs = ZT_ScaleBlock::withPoint(outputs, j, io);
    };
    if (dx > 0.0f)
        while (d < 3 && ZT_ScaleBlock::point(inputs, d + 1) < ZT_ScaleBlock::point(inputs, d)) {
            swap(d, d + 1);
            ++d;
        }
    if (dx < 0.0f)
        while (d > 0 && ZT_ScaleBlock::point(inputs, d - 1) > ZT_ScaleBlock::point(inputs, d)) {
            swap(d, d - 1);
            --d;
        }
    m_dragged = d;
    m_shownInput = input;
    m_shownOutput = output;
    changeParameterValue(kScale, &m_block);
}

void ZT_View_Scale4::mouseUp(const vec2& point, uint32_t modifiers) {
    mouseDrag(point, modifiers);
    m_dragged = -1;
}

bool ZT_View_Scale4::mouseEnter(const vec2& previous, const vec2& point) {
    mouseOver(previous, point);
    return true;
}

void ZT_View_Scale4::mouseOver(const vec2& previous, const vec2& point) {
    const int32_t hover = pointNear(point);
    if (hover == m_hover) return;
    if (hover >= 0) {
        const uint32_t inputs = m_velocity ? m_block.velocityInputs : m_block.keyInputs;
        const uint32_t outputs = m_velocity ? m_block.velocityOutputs : m_block.keyOutputs;
        showPointInfo(ZT_ScaleBlock::point(inputs, hover), ZT_ScaleBlock::point(outputs, hover));
    }
    redraw();
    m_hover = hover;
}

void ZT_View_Scale4::mouseExit() {
    if (m_hover < 0) return;
    m_hover = -1;
    redraw();
}

// --- Menu and script lines ---

bool ZT_View_Scale4::createMenu(const vec2& point, bool standalone) {
    if (!ZT_EditMenuFrame::begin(*this, point, standalone)) return false;
    ZT_ViewControl::createMenu(point, false);
    m_viewMan->addMenuItem(0, 0, "-", nullptr, ZT_MenuItem::kSeparator, nullptr);
    m_viewMan->addMenuItem(
        0, ZT_ControlMenus::itemId(ZT_MenuCommand::Action, 1), "secondary", nullptr,
        ZT_MenuItem::kCheckable | (m_velocity ? uint32_t{ZT_MenuItem::kChecked} : 0u), nullptr);
    return ZT_EditMenuFrame::end(*this, standalone);
}

bool ZT_View_Scale4::menuCommand(const vec2& point, int32_t value, int32_t index,
                                 ZT_MenuItem* item) {
    if (value == ZT_MenuValue::GuiEdit && item != nullptr &&
        ZT_ControlMenus::itemCommand(item) == ZT_MenuCommand::Action) {
        if (ZT_ControlMenus::itemArgument(item) == 1) {
            m_velocity = !m_velocity;
            redraw();
        }
        return true;
    }
    return ZT_ViewControl::menuCommand(point, value, index, item);
}

void ZT_View_Scale4::outputControl(FILE* file) {
    ZT_ViewControl::outputControl(file);
    ZT_ControlScriptKeys::write(*this, ScriptKeys::rows, m_name, file);
}

void ZT_View_Scale4::setProperty(const char* name, int32_t index, const char* value) {
    if (ZT_ControlScriptKeys::read(*this, ScriptKeys::rows, name, value)) return;
    ZT_ViewControl::setProperty(name, index, value);
}

// --- Painting ---

void ZT_View_Scale4::draw(ZT_Context* context) {
    const ZT_Rect b = m_bounds;
    const ZT_Rect a = curveArea();
    ZT_CurveEditorLooks::paintBackdrop(*this, context);
    vec2 p[4];
    for (int32_t n = 0; n < 4; ++n) p[n] = pointPosition(n);
    if (ZT_Colour* fill = getColour(ZT_CurveEditorLooks::kFill)) {
        vec2 polygon[8] = {
            {a.x, p[0].y},   p[0], p[1], p[2], p[3], {a.x + a.w, p[3].y}, {a.x + a.w, a.y + a.h},
            {a.x, a.y + a.h}};
        context->setColour(fill);
        context->fillPath(polygon, 8);
    }
    if (ZT_Colour* line = getColour(ZT_CurveEditorLooks::kLine)) {
        vec2 polyline[6] = {{a.x, p[0].y}, p[0], p[1], p[2], p[3], {a.x + a.w, p[3].y}};
        context->setColour(line);
        for (int32_t k = 0; k < 5; ++k)
            context->drawLine(&polyline[k], &polyline[k + 1], m_style.lineWidth);
    }
    if (ZT_Colour* dot = getColour(ZT_CurveEditorLooks::kDot)) {
        context->setColour(dot);
        const float half = m_style.dotSize / 2.0f;
        for (int32_t n = 0; n < 4; ++n) {
            const vec2 c = p[n];
            if (c.x + half < b.x || c.x - half > b.x + b.w || c.y + half < b.y ||
                c.y - half > b.y + b.h)
                continue;
            if (m_style.dotShape == 1) {
                vec2 centre = c;
                context->fillCircle(&centre, half + (n == m_hover ? 1.25f : 0.0f));
            } else {
                const float grow = n == m_hover ? m_style.dotSize / 4.0f : 0.0f;
                ZT_Rect r = {c.x - half - grow, c.y - half - grow, m_style.dotSize + 2 * grow,
                             m_style.dotSize + 2 * grow};
                context->fillRect(&r);
            }
        }
    }
}
