#include "ZT_View/Controls/XY/ZT_View_XY.h"

#include "Platform/ZT_EditorKeys.h"
#include "ZT_View/ControlBase/ZT_ParameterMenu.h"
#include "ZT_View/Graphics/ZT_Context.h"
#include "ZT_View/Graphics/ZT_Graphic.h"
#include "ZT_View/ViewMan/ZT_ViewMan.h"
#include "ZentrixFrame/ZT_parameter.h"

#include <algorithm>
#include <cstring>

namespace {

const int32_t kXYTypes[] = {k_float, k_xyAxis};
const ZT_PortDescriptor kXYPorts[] = {{0, "X Value", 2, kXYTypes}, {1, "Y Value", 2, kXYTypes}};
const char kXYColours[][32] = {"Background", "Border", "Value"};
const char kXYGraphics[][32] = {"XYBackground", "XYPuck"};

// The position 0..1 of `v` in the axis (0 for an empty range).
float xyPosition(const ZT_View_XY::Axis& a) {
    const float range = a.maximum - a.minimum;
    return range != 0.0f ? (a.value - a.minimum) / range : 0.0f;
}

}  // namespace

ZT_ViewControl* ZT_View_XY::createXY(ZT_ViewMan* viewMan, const ZT_Rect* bounds) {
    auto* pad = new ZT_View_XY(viewMan, bounds);
    pad->setFactory(&ZT_View_XY::createXY);
    return pad;
}

ZT_View_XY::ZT_View_XY(ZT_ViewMan* viewMan, const ZT_Rect* bounds)
    : ZT_ViewControl(viewMan, bounds) {
    nameAfterType(kTypeName);
    declareSlots(0, 2, kXYPorts, 0, nullptr, 3, kXYColours, 2, kXYGraphics, false);
}

void ZT_View_XY::connectParameterPort(int32_t n, ZT_parameter* parameter) {
    if (parameter != nullptr && n >= 0 && n < 2)
        m_axes[n] = {parameter->minValue, parameter->maxValue, parameter->defaultValue,
                     m_axes[n].value};
    ZT_ViewControl::connectParameterPort(n, parameter);
}

void ZT_View_XY::setParameterValue(int32_t n, void* value) {
    if (value != nullptr && n >= 0 && n < 2) std::memcpy(&m_axes[n].value, value, sizeof(float));
    ZT_ViewControl::setParameterValue(n, value);
}

void ZT_View_XY::mouseDoubleClick(const vec2& point, uint32_t modifiers) {
    float x = m_axes[0].defaultValue, y = m_axes[1].defaultValue;
    changeParameterValue(0, &x);
    changeParameterValue(1, &y);
}

bool ZT_View_XY::mouseDown(const vec2& point, uint32_t modifiers) {
    if ((modifiers & ZT_Modifier::Control) != 0 && m_viewMan != nullptr) {
        ZT_ParameterMenu menu(*this, point);
        menu.addParameterItems();
        addSetupMenuItems();
        return menu.show();
    }
    mouseDrag(point, modifiers);
    return true;
}

void ZT_View_XY::mouseDrag(const vec2& point, uint32_t modifiers) {
    const ZT_Rect& r = m_bounds;
    const float nx = std::clamp((point.x - (r.x + 3.0f)) / (r.w - 7.0f), 0.0f, 1.0f);
    const float ny = std::clamp(1.0f - (point.y - (r.y + 3.0f)) / (r.h - 7.0f), 0.0f, 1.0f);
    float x = nx * (m_axes[0].maximum - m_axes[0].minimum) + m_axes[0].minimum;
    float y = ny * (m_axes[1].maximum - m_axes[1].minimum) + m_axes[1].minimum;
    if (x != m_axes[0].value) changeParameterValue(0, &x);
    if (y != m_axes[1].value) changeParameterValue(1, &y);
}

void ZT_View_XY::addControl(ZT_ViewControl* child, uint32_t layerMask, bool makeAbsolute) {
    ZT_ViewControl::addControl(child, layerMask, true);
}

void ZT_View_XY::draw(ZT_Context* context) {
    const ZT_Rect r = m_bounds;
    if (ZT_Colour* fill = getColour(0)) {
        ZT_Rect area = r;
        context->setColour(fill);
        context->fillRect(&area);
    }
    if (ZT_Colour* frame = getColour(1)) {
        ZT_Rect area = {r.x + 0.5f, r.y + 0.5f, r.w - 1.0f, r.h - 1.0f};
        context->setColour(frame);
        context->strokeRect(&area, 0.8f);
    }
    const float nx = xyPosition(m_axes[0]), ny = xyPosition(m_axes[1]);
    if (ZT_Graphic* background = getGraphic(0)) {
        ZT_Rect area = r;
        background->paintSimple(context, &area, 1.0f);
    }
    if (ZT_Graphic* puck = getGraphic(1)) {
        const float pw = puck->getWidth(), ph = puck->getHeight();
        ZT_Rect area = {r.x + nx * (r.w - pw), r.y + (1.0f - ny) * (r.h - ph), pw, ph};
        puck->paintSimple(context, &area, 1.0f);
    } else if (ZT_Colour* value = getColour(2)) {
        ZT_Rect square = {r.x + nx * (r.w - 7.0f) + 0.5f, r.y + (1.0f - ny) * (r.h - 7.0f) + 0.5f,
                          6.0f, 6.0f};
        context->setColour(value);
        context->strokeRect(&square, 0.8f);
    }
}
