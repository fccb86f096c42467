#include "ZT_View/Controls/Displays/ZT_View_ValueDisplay.h"

#include "ZT_View/Controls/ZT_ControlDrawing.h"
#include "ZT_View/ControlBase/ZT_EditMenuFrame.h"
#include "ZT_View/Controls/ZT_ControlScriptKeys.h"
#include "ZT_View/Graphics/ZT_Colour.h"
#include "ZT_View/Graphics/ZT_Context.h"
#include "ZT_View/Graphics/ZT_Graphic.h"
#include "ZT_View/ZT_MenuItem.h"
#include "ZT_View/ViewMan/ZT_ViewMan.h"
#include "ZentrixFrame/ZT_parameter.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

const int32_t kDisplayTypes[] = {k_integer, k_float, k_xyAxis, k_meter, k_target};
const ZT_PortDescriptor kValueDisplayPorts[] = {{0, "meter / parameter", 5, kDisplayTypes}};
const char kValueDisplayColours[][32] = {"Background", "Border", "Text"};
const char kValueDisplayGraphics[][32] = {"DisplayBackground", "DisplayValue"};
const char kFormatNames[][32] = {"None", "Seconds", ""};

}  // namespace

struct ZT_View_ValueDisplay::ScriptKeys {
    using D = ZT_View_ValueDisplay;
    static constexpr ZT_ControlScriptKey<D> rows[] = {
        // By name only: a number is not a format name.
        {"Text Format",
         [](D& d, const char* v) { d.m_textFormat = std::strcmp(v, "Seconds") == 0 ? 1 : 0; },
         nullptr},
    };
};

ZT_ViewControl* ZT_View_ValueDisplay::create(ZT_ViewMan* viewMan, const ZT_Rect* bounds) {
    auto* display = new ZT_View_ValueDisplay(viewMan, bounds);
    display->setFactory(&ZT_View_ValueDisplay::create);
    return display;
}

ZT_View_ValueDisplay::ZT_View_ValueDisplay(ZT_ViewMan* viewMan, const ZT_Rect* bounds)
    : ZT_FontControl(viewMan, bounds) {
    nameAfterType(kTypeName);
    declareSlots(0, 1, kValueDisplayPorts, 0, nullptr, 3, kValueDisplayColours, 2,
                 kValueDisplayGraphics, false);
}

void ZT_View_ValueDisplay::connectParameterPort(int32_t n, ZT_parameter* parameter) {
    if (n == 0 && parameter != nullptr) {
        m_minimum = parameter->minValue;
        m_maximum = parameter->maxValue;
        m_lastShown = parameter->defaultValue;
        setTimerEnabled(true);
    }
    ZT_FontControl::connectParameterPort(n, parameter);
}

void ZT_View_ValueDisplay::timer() {
    if (!isVisible(false)) return;
    const void* value = getParameterValue(0);
    if (value == nullptr) return;
    float v = 0.0f;
    std::memcpy(&v, value, sizeof v);
    // A value that is no number differs from itself: shown once.
    if (v == m_lastShown || (std::isnan(v) && std::isnan(m_lastShown))) return;
    m_lastShown = v;
    redraw();
}

std::string ZT_View_ValueDisplay::formatValue(float value, int32_t decimals, int32_t format) {
    if (decimals < 0) decimals = 0;
    if (decimals > 10) decimals = 10;
    const char* suffix = "";
    double v = value;
    if (format == 1) {
        if (v >= 1.0) {
            suffix = "s";
        } else {
            v *= 1000.0;
            suffix = "ms";
        }
    } else if (format != 0) {
        return {};
    }
    // Halves away from zero (0.5 without decimals shows 1), where printf
    // would round to even.
    const double scale = std::pow(10.0, decimals);
    const double rounded = std::round(v * scale) / scale;
    char text[64];
    std::snprintf(text, sizeof text, "%.*f%s", decimals, rounded, suffix);
    return text;
}

void ZT_View_ValueDisplay::draw(ZT_Context* context) {
    context->setFont(m_font);
    context->setFontSize(m_fontSize);
    if (ZT_Graphic* g = getGraphic(0)) g->paintSimple(context, &m_bounds, 1.0f);
    ZT_ControlDrawing::fillAndFrame(context, m_bounds, getColour(0), getColour(1));
    if (ZT_Graphic* frames = getGraphic(1)) {
        const float range = m_maximum - m_minimum;
        frames->paintSimple(context, &m_bounds,
                            range != 0.0f ? (m_lastShown - m_minimum) / range : 0.0f);
        return;
    }
    if (ZT_Colour* text = getColour(2))
        context->setColour(text);
    else
        context->setColourRGBA32(0x000000FF);
    const void* value = getParameterValue(0);
    if (value == nullptr) return;
    float v = 0.0f;
    std::memcpy(&v, value, sizeof v);
    const std::string text = formatValue(v, m_decimalPlaces, m_textFormat);
    context->drawTextNative(text.c_str(), &m_bounds, m_fontAlignment, m_fontVAlignment);
}

bool ZT_View_ValueDisplay::createMenu(const vec2& point, bool standalone) {
    if (!ZT_EditMenuFrame::begin(*this, point, standalone)) return false;
    ZT_FontControl::createMenu(point, false);
    return ZT_EditMenuFrame::end(*this, standalone);
}

int ZT_View_ValueDisplay::getPropertyList(ZT_PropertyDescriptor* list) {
    int n = ZT_FontControl::getPropertyList(list);
    list[n++] = ZT_PropertyDescriptor::makeInteger("Decimal Places", &m_decimalPlaces, 0, 10, 0, 1);
    list[n++] =
        ZT_PropertyDescriptor::makeInteger("Text Format", &m_textFormat, 0, 1, 0, 1, kFormatNames);
    return n;
}

void ZT_View_ValueDisplay::setProperty(const char* name, int32_t index, const char* value) {
    ZT_FontControl::setProperty(name, index, value);
    ZT_ControlScriptKeys::readOlderTextKey(*this, name, value);
    ZT_ControlScriptKeys::read(*this, ScriptKeys::rows, name, value);
}
