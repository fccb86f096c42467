#include "ZT_View/Controls/Buttons/ZT_View_Radio.h"

#include "Platform/ZT_EditorKeys.h"
#include "ZT_View/ControlBase/ZT_EditMenuFrame.h"
#include "ZT_View/Graphics/ZT_Colour.h"
#include "ZT_View/ControlBase/ZT_ParameterMenu.h"
#include "ZT_View/Graphics/ZT_Context.h"
#include "ZT_View/Graphics/ZT_Graphic.h"
#include "ZT_View/ViewMan/ZT_ViewMan.h"
#include "ZT_View/Interface/ZT_View_Interface.h"
#include "ZentrixFrame/ZT_Log.h"
#include "ZentrixFrame/ZT_parameter.h"

#include <cmath>

namespace {

const int32_t kRadioTypes[] = {k_integer};
const ZT_PortDescriptor kRadioPorts[] = {
    {0, "Radio 1", 1, kRadioTypes}, {1, "Radio 2", 1, kRadioTypes}, {2, "Radio 3", 1, kRadioTypes},
    {3, "Radio 4", 1, kRadioTypes}, {4, "Radio 5", 1, kRadioTypes}, {5, "Radio 6", 1, kRadioTypes},
    {6, "Radio 7", 1, kRadioTypes}, {7, "Radio 8", 1, kRadioTypes}};
const char kRadioColours[][32] = {"Background", "Border", "Text", "BackgroundHilite", "TextHilite"};
const char kRadioGraphics[][32] = {"RadioBackground", "RadioForeGround"};

enum RadioColour {
    kRadioBackground = 0,
    kRadioBorder,
    kRadioText,
    kRadioBackgroundHilite,
    kRadioTextHilite
};

// The parameter's maximum as the bit mask of its rows (truncated; a
// negative or huge maximum has no rows).
uint32_t rowMask(const ZT_parameter* parameter) {
    if (parameter == nullptr || !(parameter->maxValue >= 1.0f) ||
        parameter->maxValue >= 4294967296.0f)
        return 0;
    return static_cast<uint32_t>(parameter->maxValue);
}

}  // namespace

ZT_ViewControl* ZT_View_Radio::create(ZT_ViewMan* viewMan, const ZT_Rect* bounds) {
    auto* radio = new ZT_View_Radio(viewMan, bounds);
    radio->setFactory(&ZT_View_Radio::create);
    return radio;
}

ZT_View_Radio::ZT_View_Radio(ZT_ViewMan* viewMan, const ZT_Rect* bounds)
    : ZT_ViewControl(viewMan, bounds) {
    nameAfterType(kTypeName);
    declareSlots(0, kNumPorts, kRadioPorts, 0, nullptr, 5, kRadioColours, 2, kRadioGraphics, false);
}

void ZT_View_Radio::collectRows(Row* rows, int32_t* count) {
    *count = 0;
    for (int32_t p = 0; p < kNumPorts; ++p) {
        const uint32_t mask = rowMask(getParamInfo(p));
        for (int32_t bit = 0; bit < 32; ++bit) {
            if ((mask & (1u << bit)) == 0) continue;
            if (*count == kMaxRows) {
                if (!m_overflowLogged)
                    ZT_STD::printv("%s: more than %d rows, the rest are left out", getName(),
                                   kMaxRows);
                m_overflowLogged = true;
                return;
            }
            rows[(*count)++] = {p, bit};
        }
    }
}

int32_t ZT_View_Radio::countRows() {
    Row rows[kMaxRows];
    int32_t count = 0;
    collectRows(rows, &count);
    return count;
}

uint32_t ZT_View_Radio::packedValue() {
    Row rows[kMaxRows];
    int32_t count = 0;
    collectRows(rows, &count);
    uint32_t packed = 0;
    for (int32_t i = 0; i < count; ++i) {
        const float v = getValue(rows[i].port);
        const int64_t value = std::isfinite(v) ? static_cast<int64_t>(v) : 0;
        if ((value >> rows[i].bit) & 1) packed |= 1u << i;
    }
    return packed;
}

bool ZT_View_Radio::rowBit(int32_t row, int32_t* port, int32_t* bit) {
    Row rows[kMaxRows];
    int32_t count = 0;
    collectRows(rows, &count);
    if (row < 0 || row >= count) return false;
    *port = rows[row].port;
    *bit = rows[row].bit;
    return true;
}

bool ZT_View_Radio::mouseDown(const vec2& point, uint32_t modifiers) {
    const int32_t rows = countRows();
    if (rows == 0 || m_bounds.h <= 0.0f) return false;
    const int32_t row = static_cast<int32_t>((point.y - m_bounds.y) / (m_bounds.h / rows));
    int32_t port = 0, bit = 0;
    if (!rowBit(row, &port, &bit)) return false;
    if (modifiers == ZT_Modifier::Control) return ZT_ParameterMenu::showParameters(*this, point);
    ZT_parameter* parameter = getParamInfo(port);
    ZT_View_Interface* door = m_viewMan != nullptr ? m_viewMan->getViewInterface() : nullptr;
    const void* current = door != nullptr && parameter != nullptr
                              ? door->getParameterValue(parameter->ParamID)
                              : nullptr;
    const float v = current != nullptr ? *static_cast<const float*>(current) : getValue(port);
    const int64_t value = std::isfinite(v) ? static_cast<int64_t>(v) : 0;
    float flipped = static_cast<float>(value ^ (int64_t{1} << bit));
    changeParameterValue(port, &flipped);
    return false;
}

bool ZT_View_Radio::createMenu(const vec2& point, bool standalone) {
    if (!ZT_EditMenuFrame::begin(*this, point, standalone)) return false;
    ZT_ViewControl::createMenu(point, false);
    return ZT_EditMenuFrame::end(*this, standalone);
}

bool ZT_View_Radio::menuCommand(const vec2& point, int32_t value, int32_t index,
                                ZT_MenuItem* item) {
    if (index == 0 || item == nullptr) return true;
    return ZT_ViewControl::menuCommand(point, value, index, item);
}

void ZT_View_Radio::draw(ZT_Context* context) {
    ZT_Rect r = m_bounds;
    if (ZT_Graphic* g = getGraphic(0)) g->paintSimple(context, &r, 1.0f);
    m_rows = countRows();
    const uint32_t packed = packedValue();
    if (ZT_Graphic* g = getGraphic(1)) {
        const float full = m_rows > 0 ? static_cast<float>(std::ldexp(1.0, m_rows) - 1.0) : 0.0f;
        g->paintSimple(context, &r, full > 0.0f ? static_cast<float>(packed) / full : 0.0f);
    }
    const float rowHeight = m_rows > 0 ? m_bounds.h / static_cast<float>(m_rows) : m_bounds.h;
    ZT_Colour* hilite = getColour(kRadioBackgroundHilite);
    ZT_Colour* background = getColour(kRadioBackground);
    if (hilite != nullptr && m_rows > 0) {
        for (int32_t i = 0; i < m_rows; ++i) {
            ZT_Colour* fill = (packed >> i) & 1 ? hilite : background;
            if (fill == nullptr) continue;
            ZT_Rect row = {m_bounds.x, m_bounds.y + i * rowHeight, m_bounds.w, rowHeight};
            context->setColour(fill);
            context->fillRect(&row);
        }
    } else if (background != nullptr) {
        context->setColour(background);
        context->fillRect(&r);
    }
    if (ZT_Colour* border = getColour(kRadioBorder)) {
        ZT_Rect frame = {m_bounds.x + 0.5f, m_bounds.y + 0.5f, m_bounds.w - 1.0f,
                         m_bounds.h - 1.0f};
        context->setColour(border);
        context->strokeRect(&frame, 1.0f);
        for (int32_t i = 1; i < m_rows; ++i) {
            const float y = std::floor(m_bounds.y + i * rowHeight) + 0.5f;
            vec2 from = {m_bounds.x + 1.0f, y}, to = {m_bounds.x + m_bounds.w - 1.0f, y};
            context->drawLine(&from, &to, 1.0f);
        }
    }
    ZT_Colour* text = getColour(kRadioText);
    if (text == nullptr) return;
    context->setFontSize(m_fontSize);
    for (int32_t i = 0; i < m_rows; ++i) {
        const bool on = (packed >> i) & 1;
        context->setColour(
            on && getColour(kRadioTextHilite) != nullptr ? getColour(kRadioTextHilite) : text);
        ZT_Rect row = {m_bounds.x, m_bounds.y + i * rowHeight + m_fontVOffset, m_bounds.w,
                       rowHeight};
        context->drawTextNative(on ? "On" : "Off", &row, m_alignment, m_vAlignment);
    }
}
