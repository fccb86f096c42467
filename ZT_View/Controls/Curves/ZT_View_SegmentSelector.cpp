// The segment selector: row values to cells and back, the row solo of the
// four row buttons, hover, the meters and the position light's fade on the
// timer, and the painting of the cells.
#include "ZT_View/Controls/Curves/ZT_View_SegmentSelector.h"

#include "ZT_View/ControlBase/ZT_PropertyDescriptor.h"
#include "ZT_View/Controls/Curves/ZT_CurveEditorLooks.h"
#include "ZT_View/Controls/ZT_ControlPolling.h"
#include "ZT_View/Graphics/ZT_Colour.h"
#include "ZT_View/Graphics/ZT_Context.h"
#include "ZT_View/Graphics/ZT_Graphic.h"
#include "ZT_View/Interface/ZT_View_Interface.h"
#include "ZT_View/ViewMan/ZT_ViewMan.h"
#include "ZentrixFrame/ZT_Log.h"
#include "ZentrixFrame/ZT_parameter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

const ZT_PortDescriptor* segmentSelectorPorts() {
    static const int32_t kInteger[] = {k_integer};
    static const int32_t kMeterType[] = {k_meter};
    static const ZT_PortDescriptor ports[8] = {
        {0, "Select A", 1, kInteger},  {1, "Select B", 1, kInteger},  {2, "Select C", 1, kInteger},
        {3, "Select D", 1, kInteger},  {4, "Meter A", 1, kMeterType}, {5, "Meter B", 1, kMeterType},
        {6, "Meter C", 1, kMeterType}, {7, "Meter D", 1, kMeterType}};
    return ports;
}

const ZT_PortDescriptor* segmentSelectorListeners() {
    static const int32_t kAny[] = {0, 1, 2};
    static const ZT_PortDescriptor ports[4] = {
        {0, "Row 1", 3, kAny}, {1, "Row 2", 3, kAny}, {2, "Row 3", 3, kAny}, {3, "Row 4", 3, kAny}};
    return ports;
}

constexpr char kSegmentSelectorColourNames[ZT_View_SegmentSelector::kColours][32] = {
    "Background", "Border", "SelectFrame", "Row1", "Row2", "Row3", "Row4"};
constexpr char kSegmentSelectorGraphicNames[5][32] = {"Background", "Row1", "Row2", "Row3", "Row4"};
constexpr char kSegmentSelectorLayoutNames[][32] = {"rows", "2x2", ""};
constexpr char kSegmentSelectorShapeNames[][32] = {"square", "circle", ""};

// Rounded as the rows are: value plus 0.5, rounded down; 0 for NaN.
int32_t segmentSelectorRound(float v) {
    if (!(v == v)) return 0;
    return static_cast<int32_t>(std::floor(std::clamp(v, -1.0e6f, 1.0e6f) + 0.5f));
}

bool segmentSelectorInside(const vec2& p, const ZT_Rect& r) {
    return p.x >= r.x && p.x <= r.x + r.w && p.y >= r.y && p.y <= r.y + r.h;
}

}  // namespace

ZT_ViewControl* ZT_View_SegmentSelector::create(ZT_ViewMan* viewMan, const ZT_Rect* bounds) {
    auto* view = new ZT_View_SegmentSelector(viewMan, bounds);
    view->setFactory(&ZT_View_SegmentSelector::create);
    return view;
}

ZT_View_SegmentSelector::ZT_View_SegmentSelector(ZT_ViewMan* viewMan, const ZT_Rect* bounds)
    : ZT_ViewControl(viewMan, bounds) {
    nameAfterType(kTypeName);
    declareSlots(0, 8, segmentSelectorPorts(), 4, segmentSelectorListeners(), kColours,
                 kSegmentSelectorColourNames, 5, kSegmentSelectorGraphicNames, true);
}

int ZT_View_SegmentSelector::getPropertyList(ZT_PropertyDescriptor* list) {
    using D = ZT_PropertyDescriptor;
    int n = ZT_ViewControl::getPropertyList(list);
    list[n++] = D::makeInteger("layout", &m_layout, 0, 1, 1, 1, kSegmentSelectorLayoutNames);
    list[n++] =
        D::makeInteger("handle shape", &m_handleShape, 0, 1, 0, 1, kSegmentSelectorShapeNames);
    // The listed defaults are the initial values, so that 80 (or any other
    // value) is written and reads back as written.
    list[n++] = D::makeFloat("handle width", &m_handleWidth, 10, 100, 100, 1);
    list[n++] = D::makeFloat("handle height", &m_handleHeight, 10, 100, 100, 1);
    list[n++] = D::makeFloat("handle x off", &m_handleXOff, -50, 50, 0, 1);
    list[n++] = D::makeFloat("handle y off", &m_handleYOff, -50, 50, 0, 1);
    list[n++] = D::makeFloat("pinch X", &m_pinchX, -50, 50, 0, 1);
    list[n++] = D::makeFloat("pinch Y", &m_pinchY, -50, 50, 0, 1);
    list[n++] = D::makeFloat("mouse over inset", &m_mouseOverInset, -2, 2, 0.5f, 0.1f);
    list[n++] = D::makeFloat("value high", &m_valueHigh, 0, 1, 0.7f, 0.01f);
    list[n++] = D::makeFloat("value low", &m_valueLow, 0, 1, 0.1f, 0.01f);
    list[n++] = D::makeFloat("soft fade", &m_softFade, 0, 0.3f, 0.1f, 0.01f);
    return n;
}

// --- Cells ---

ZT_Rect ZT_View_SegmentSelector::cellRect(const ZT_Rect& a, int32_t row, int32_t column) const {
    if (m_layout == kLayoutRows)
        return {a.x + float(column) * a.w / 8.0f, a.y + float(row) * a.h / 4.0f, a.w / 8.0f,
                a.h / 4.0f};
    return {a.x + float(2 * column + row % 2) * a.w / 16.0f, a.y + float(row / 2) * a.h / 2.0f,
            a.w / 16.0f, a.h / 2.0f};
}

bool ZT_View_SegmentSelector::cellAt(const vec2& p, int32_t& row, int32_t& column) const {
    for (int32_t r = 0; r < kRows; ++r)
        for (int32_t c = 0; c < kColumns; ++c)
            if (segmentSelectorInside(p, cellRect(m_bounds, r, c))) {
                row = m_allRows || m_selectedRow < 0 ? r : m_selectedRow;
                column = c;
                return true;
            }
    return false;
}

void ZT_View_SegmentSelector::setParameterValue(int32_t n, void* value) {
    if (n < 0 || n >= kRows) return;
    if (value != nullptr) {
        float f = 0.0f;
        std::memcpy(&f, value, sizeof f);
        const int32_t v = segmentSelectorRound(f);
        bool changed = false;
        for (int32_t c = 0; c < kColumns; ++c) {
            const int32_t bit = (v >> c) & 1;
            changed = changed || m_cells[n][c] != bit;
            m_cells[n][c] = bit;
        }
        if (changed) redraw();
    }
    ZT_ViewControl::setParameterValue(n, value);
}

void ZT_View_SegmentSelector::sendParameterValue(int32_t n, void* value) {
    const ZT_parameter* p = getParamInfo(n);
    ZT_View_Interface* door = m_viewMan != nullptr ? m_viewMan->getViewInterface() : nullptr;
    if (p == nullptr || door == nullptr) return;
    door->view_setParameter(p->ParamID, value);
    updateValueText(n, value);
}

// --- Row solo ---

void ZT_View_SegmentSelector::listenerValueChanged(int32_t i, void* value) {
    if (m_updating || value == nullptr || i < 0 || i >= kRows) return;
    float v = 0.0f;
    std::memcpy(&v, value, sizeof v);
    if (v == 0.0f) {
        if (i == m_selectedRow) {
            m_selectedRow = -1;
            m_allRows = true;
        } else {
            m_selectedRow = i;
            m_allRows = false;
        }
    } else if (i == m_selectedRow) {
        ZT_STD::printv("switching on the row that's switched on...");
    } else {
        m_allRows = false;
        m_selectedRow = i;
    }
    validateRowSelect();
}

void ZT_View_SegmentSelector::validateRowSelect() {
    ZT_STD::printv("validateRowSelect()");
    m_updating = true;
    for (int32_t r = 0; r < kRows; ++r) {
        ZT_ViewControl_PortInstance* button = getListener(r);
        if (button == nullptr || button->owner == nullptr) continue;
        float v = r == m_selectedRow ? 1.0f : (m_allRows ? 1.0f : 0.0f);
        button->owner->setParameterValue(button->descriptor->portId, &v);
    }
    m_updating = false;
    redraw();
}

// --- Mouse ---

bool ZT_View_SegmentSelector::mouseDown(const vec2& point, uint32_t modifiers) {
    int32_t r = 0, c = 0;
    if (cellAt(point, r, c)) m_paintValue = m_cells[r][c] == 0 ? 1 : 0;
    dragStep(point);
    return true;
}

void ZT_View_SegmentSelector::dragStep(const vec2& p) {
    mouseOver(m_last, p);
    int32_t r = 0, c = 0;
    if (!cellAt(p, r, c) || m_cells[r][c] == m_paintValue) return;
    m_cells[r][c] = m_paintValue;
    int32_t bits = 0;
    for (int32_t k = 0; k < kColumns; ++k) bits |= m_cells[r][k] << k;
    float v = float(bits);
    changeParameterValue(r, &v);
    redraw();
}

void ZT_View_SegmentSelector::mouseDrag(const vec2& point, uint32_t modifiers) {
    dragStep(point);
}

void ZT_View_SegmentSelector::mouseUp(const vec2& point, uint32_t modifiers) {
    dragStep(point);
}

bool ZT_View_SegmentSelector::mouseEnter(const vec2& previous, const vec2& point) {
    mouseOver(previous, point);
    return true;
}

void ZT_View_SegmentSelector::mouseOver(const vec2& previous, const vec2& point) {
    m_hoverRow = m_hoverColumn = -1;
    ZT_Rect before = {0, 0, 0, 0}, now = {0, 0, 0, 0};
    for (int32_t r = 0; r < kRows; ++r)
        for (int32_t c = 0; c < kColumns; ++c) {
            const ZT_Rect cell = cellRect(m_bounds, r, c);
            if (segmentSelectorInside(previous, cell)) before = cell;
            if (segmentSelectorInside(point, cell)) {
                m_hoverRow = r;
                m_hoverColumn = c;
                now = cell;
                if (!m_allRows && m_selectedRow >= 0) {
                    m_hoverRow = m_selectedRow;
                    now = cellRect(m_bounds, m_selectedRow, c);
                }
            }
        }
    m_last = point;
    if (before.x != now.x || before.y != now.y || before.w != now.w || before.h != now.h) redraw();
}

void ZT_View_SegmentSelector::mouseExit() {
    mouseOver(m_last, {-1.0e6f, -1.0e6f});
}

// --- Timer ---

void ZT_View_SegmentSelector::timer() {
    bool changed = false;
    for (int32_t r = 0; r < kRows; ++r) {
        float v = 0.0f;
        if (!ZT_ControlPolling::currentValue(*this, getParamInfo(4 + r), v)) continue;
        const int32_t position = segmentSelectorRound(v);
        changed = changed || position != m_position[r];
        m_position[r] = position;
    }
    if (m_softFade != 0.0f)
        for (int32_t r = 0; r < kRows; ++r)
            for (int32_t c = 0; c < kColumns; ++c) {
                const float target =
                    m_position[r] == c ? 1.0f : (m_cells[r][c] != 0 ? m_valueHigh : m_valueLow);
                float& b = m_brightness[r][c];
                const float before = b;
                if (target < b) b -= m_softFade;
                if (b < target) b = target;
                changed = changed || b != before;
            }
    if (changed) redraw();
}

// --- Painting ---

ZT_Rect ZT_View_SegmentSelector::handleRect(int32_t row, int32_t column) const {
    const ZT_Rect& B = m_bounds;
    const float p = m_pinchY * -0.005f * B.h;
    const ZT_Rect A = {B.x, B.y - p, B.w, B.h + 2.0f * p};
    const ZT_Rect C = cellRect(A, row, column);
    const float px = m_layout == kLayout2x2 && row % 2 == 1 ? -m_pinchX : m_pinchX;
    return {C.x + C.w * (((100.0f - m_handleWidth) + px) / 2.0f + m_handleXOff) / 100.0f,
            C.y + C.h * ((100.0f - m_handleHeight) / 2.0f + m_handleYOff) / 100.0f,
            (m_handleWidth - m_pinchX) / 100.0f * C.w, m_handleHeight / 100.0f * C.h};
}

float ZT_View_SegmentSelector::cellBrightness(int32_t row, int32_t column) const {
    if (m_softFade > 0.0f) return m_brightness[row][column];
    if (m_position[row] == column) return 1.0f;
    return m_cells[row][column] != 0 ? m_valueHigh : m_valueLow;
}

void ZT_View_SegmentSelector::draw(ZT_Context* context) {
    ZT_CurveEditorLooks::paintBackdrop(*this, context, 0.8f, 1.0f);
    for (int32_t r = 0; r < kRows; ++r)
        for (int32_t c = 0; c < kColumns; ++c) {
            ZT_Rect h = handleRect(r, c);
            const float b = cellBrightness(r, c);
            if (ZT_Graphic* graphic = getGraphic(1 + r)) {
                graphic->paintSimple(context, &h, b);
                continue;
            }
            ZT_Colour* rowColour = getColour(kRow1 + r);
            float red = 1.0f, green = 1.0f, blue = 1.0f, alpha = b;
            if (rowColour != nullptr && rowColour->isGradient()) {
                ZT_Colour sample;
                sample.setFromGradient(rowColour, 1.0f - b);
                sample.getRGBA(red, green, blue, alpha);
            } else {
                if (rowColour != nullptr) {
                    rowColour->getRGBA(red, green, blue, alpha);
                    alpha *= b;
                }
                if (b == 0.0f) continue;
            }
            context->setColourRGBA(red, green, blue, alpha);
            vec2 centre = {h.x + h.w / 2.0f, h.y + h.h / 2.0f};
            const float radius = std::min(h.w, h.h) / 2.0f;
            if (m_handleShape == 1)
                context->fillCircle(&centre, radius);
            else
                context->fillRect(&h);
            if (r != m_hoverRow || c != m_hoverColumn) continue;
            ZT_Colour* frame = getColour(kSelectFrame);
            if (frame == nullptr) frame = rowColour;
            if (frame != nullptr) context->setColour(frame);
            ZT_Rect grown = {h.x - 0.5f, h.y - 0.5f, h.w + 1.0f, h.h + 1.0f};
            if (m_handleShape == 1)
                context->strokeCircle(&centre, std::min(grown.w, grown.h) / 2.0f, 1.0f);
            else
                context->strokeRect(&grown, 1.0f);
        }
}
