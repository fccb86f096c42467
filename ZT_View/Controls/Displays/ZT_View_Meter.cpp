/*
 * Shows engine readings on three independent ports: a single level, a record of eight channel
 * bytes drawn as lines, and a record of eight bytes drawn as pairs of level cells. The timer pulls
 * the records first and the single value last, and asks for a redraw only when the picture would
 * change. Both record ports share one stored copy and one back-off, while the single value lives
 * in m_value, which the timer compares against and the drawing clamps. The running-light mode
 * turns a meter into one lamp of a chain, and copying such a meter continues the chain.
 */
#include "ZT_View/Controls/Displays/ZT_View_Meter.h"

#include "ZT_View/Controls/ZT_ControlDrawing.h"
#include "ZT_View/Controls/ZT_ControlMenus.h"
#include "ZT_View/ControlBase/ZT_EditMenuFrame.h"
#include "ZT_View/Controls/ZT_ControlPolling.h"
#include "ZT_View/Controls/ZT_ControlScriptKeys.h"
#include "ZT_View/Graphics/ZT_Context.h"
#include "ZT_View/Graphics/ZT_Graphic.h"
#include "ZT_View/Graphics/ZT_Colour.h"
#include "ZT_View/ZT_MenuItem.h"
#include "ZT_View/ViewMan/ZT_ViewMan.h"
#include "ZT_View/Interface/ZT_View_Interface.h"
#include "ZentrixFrame/ZT_Log.h"
#include "ZentrixFrame/ZT_parameter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

const int32_t kMeterValueTypes[] = {k_meter};
const int32_t kMeterRecordTypes[] = {k_complexBinary};
// The order is fixed: the timer and the drawing address these ports by index 0, 1 and 2.
const ZT_PortDescriptor kMeterPorts[] = {{0, "Meter Value", 1, kMeterValueTypes},
                                         {1, "MultiMeter", 1, kMeterRecordTypes},
                                         {2, "SurroundVU", 1, kMeterRecordTypes}};
// Entry 2 colours both the single value's bar and channel 0 of the MultiMeter record; entries 3 to
// 9 belong to channels 1 to 7.
const char kMeterColours[][32] = {"Background", "Border", "Value",  "Value2", "Value3",
                                  "Value4",     "Value5", "Value6", "Value7", "Value8"};
const char kMeterGraphics[][32] = {"MeterBackground", "MeterValue", "MeterHandle"};
// A parameter with at least one of these bits set is passed over by refreshModule().
constexpr uint32_t kMeterSkippedFlags = 0x10000500;

}  // namespace

// One row per script key: its name, a setter from text and a getter to text. Being nested, the
// struct may reach the meter's private members.
struct ZT_View_Meter::ScriptKeys {
    using M = ZT_View_Meter;
    // The text is "Yes" in either case; the returned flag tells whether the switch is on. The
    // setters of these switches ignore their text, so the key's mere presence turns one on.
    static bool yes(std::string& v, bool on) {
        v = "Yes";
        return on;
    }
    static constexpr ZT_ControlScriptKey<M> rows[] = {
        {"direction", [](M& m, const char* v) { m.m_vertical = std::strcmp(v, "vertical") == 0; },
         [](const M& m, std::string& v) {
             v = m.m_vertical ? "vertical" : "horizontal";
             return true;
         }},
        {"ModuleUpdate", [](M& m, const char*) { m.m_moduleUpdate = true; },
         [](const M& m, std::string& v) { return yes(v, m.m_moduleUpdate); }},
        {"Dimming", [](M& m, const char*) { m.m_dimming = true; },
         [](const M& m, std::string& v) { return yes(v, m.m_dimming); }},
        {"RunningLight", [](M& m, const char*) { m.m_runningLight = true; },
         [](const M& m, std::string& v) { return yes(v, m.m_runningLight); }},
        {"runningStep",
         [](M& m, const char* v) { m.m_runningStep = ZT_ControlScriptKeys::toFloat(v); },
         [](const M& m, std::string& v) {
             v = ZT_ControlScriptKeys::fromFloat(m.m_runningStep);
             // The step and the range report true only in running-light mode, the one mode that
             // uses them.
             return m.m_runningLight;
         }},
        {"runningRange",
         [](M& m, const char* v) { m.m_runningRange = ZT_ControlScriptKeys::toFloat(v); },
         [](const M& m, std::string& v) {
             v = ZT_ControlScriptKeys::fromFloat(m.m_runningRange);
             return m.m_runningLight;
         }},
    };
};

ZT_ViewControl* ZT_View_Meter::create(ZT_ViewMan* viewMan, const ZT_Rect* bounds) {
    auto* meter = new ZT_View_Meter(viewMan, bounds);
    meter->setFactory(&ZT_View_Meter::create);
    return meter;
}

ZT_View_Meter::ZT_View_Meter(ZT_ViewMan* viewMan, const ZT_Rect* bounds)
    : ZT_ViewControl(viewMan, bounds) {
    nameAfterType(kTypeName);
    // Its timer only reads the engine's meters.
    setTimerFollowsEngine(true);
    // The counts 3, 10 and 3 are the lengths of the port, colour and graphic tables above and must
    // change with them.
    declareSlots(0, 3, kMeterPorts, 0, nullptr, 10, kMeterColours, 3, kMeterGraphics, true);
}

// Used as a divisor, so an empty range yields 1 instead of 0. The result is negative when the
// maximum lies below the minimum.
float ZT_View_Meter::range() const {
    const float r = m_maximum - m_minimum;
    return r != 0.0f ? r : 1.0f;
}

// Takes over the limits of the parameter on port 0. Disconnecting with null keeps the last limits,
// so range() and the clamp in draw() still have something to work on.
void ZT_View_Meter::connectParameterPort(int32_t n, ZT_parameter* parameter) {
    if (n == 0 && parameter != nullptr) {
        m_minimum = parameter->minValue;
        m_maximum = parameter->maxValue;
        m_default = parameter->defaultValue;
    }
    ZT_ViewControl::connectParameterPort(n, parameter);
}

void ZT_View_Meter::setParameterValue(int32_t n, void* value) {
    // A record's bytes are no value: only the ports of plain values count.
    const ZT_parameter* p = n >= 0 && n < m_numPorts ? m_ports[n].parameter : nullptr;
    // A port without a parameter, or an index outside the ports, still counts as a plain value
    // here.
    if (value != nullptr && (p == nullptr || p->type != k_complexBinary))
        std::memcpy(&m_value, value, sizeof m_value);
    ZT_ViewControl::setParameterValue(n, value);
}

// --- Polling ---

bool ZT_View_Meter::pollRecord(int32_t n, bool read) {
    ZT_parameter* p = m_ports[n].parameter;
    ZT_View_Interface* door = m_viewMan != nullptr ? m_viewMan->getViewInterface() : nullptr;
    if (p == nullptr || door == nullptr || !isVisible(false) || !read) return true;
    const auto* record = static_cast<const uint8_t*>(door->getParameterValue(p->ParamID));
    // For a record parameter maxValue is its size in bytes. Twelve are needed: the divisor is four
    // bytes starting at offset 8.
    const bool tooSmall = record != nullptr && p->maxValue < 12.0f;
    if (record == nullptr || tooSmall) {
        if (n == 2) return true;
        ZT_STD::printv("ZT_MultiMeterRecord* mr = (ZT_MultiMeterRecord*) is NULL");
        return false;
    }
    if (n == 1) {
        int32_t divisor = 0;
        // Copied bytewise because the record is a plain byte block with no promised alignment for
        // an int32_t.
        std::memcpy(&divisor, record + 8, sizeof divisor);
        if (divisor != m_divisor) {
            m_divisor = divisor;
            m_recordsUnchanged = false;
            redraw();
        }
    }
    if (std::memcmp(record, m_record, sizeof m_record) == 0) {
        // The back-off starts at the first unchanged reading; from then on the timer reads only
        // when it is due. A changed record clears the flag and brings back reading on every tick.
        if (!m_recordsUnchanged) m_recordBackOff.restart(tickTime());
        m_recordsUnchanged = true;
    } else {
        std::memcpy(m_record, record, sizeof m_record);
        m_recordsUnchanged = false;
        redraw();
    }
    return true;
}

// Sends the current values of the module that owns port 0's parameter out again. Port 0 must be
// connected and the view interface present, as neither is checked here.
void ZT_View_Meter::refreshModule() {
    ZT_parameter* p = m_ports[0].parameter;
    ZT_View_Interface* door = m_viewMan->getViewInterface();
    // Subtracting the index within the module gives the module's first parameter: ID 40 with index
    // 3 starts at 37. The walk ends at the first parameter of another module, so it relies on a
    // module's parameters having consecutive IDs.
    const int32_t count = door->getNumParameters();
    for (int32_t i = p->ParamID - static_cast<int32_t>(p->indexInModule); i >= 0 && i < count;
         ++i) {
        ZT_parameter* q = door->getParamInfo(i, false);
        if (q == nullptr || q->moduleIndex != p->moduleIndex) break;
        if (q->type == k_meter || (q->flags & kMeterSkippedFlags) != 0) continue;
        if (void* value = door->getParameterValue(i)) door->extern_setParameter(i, value, false);
    }
}

void ZT_View_Meter::timer() {
    // Both records are read in the same tick, or neither.
    const bool read = !m_recordsUnchanged || m_recordBackOff.due(tickTime());
    // A failed MultiMeter read ends the tick, so port 0 is not polled either.
    if (!pollRecord(1, read)) return;
    pollRecord(2, read);
    float v = 0.0f;
    if (!ZT_ControlPolling::currentValue(*this, m_ports[0].parameter, v)) return;
    // Running light takes precedence over ModuleUpdate, and both over the frame and threshold
    // tests below.
    if (m_runningLight) {
        if (v == m_value) return;
        const bool was = inWindow(m_value), is = inWindow(v);
        // The lamp needs a new picture when the value enters or leaves its window, or moves inside
        // it while dimming. Other changes are only remembered, so that the next tick compares with
        // the right side of the window.
        if (is ? (m_dimming || !was) : was)
            setParameterValue(0, &v);
        else
            m_value = v;
        return;
    }
    if (m_moduleUpdate) {
        if (v == m_value) return;
        // Stored directly, without setParameterValue(): here the value acts as a trigger for the
        // module refresh.
        m_value = v;
        refreshModule();
        return;
    }
    if (ZT_Graphic* frames = getGraphic(1)) {
        const float n = static_cast<float>(frames->getNumChildren());
        // Rounds to the nearest frame. With 11 frames 0.42 gives 4 and 0.46 gives 5, so that step
        // is passed on, while 0.46 to 0.50 stays on 5. m_value then keeps the last value passed
        // on, so slow drift still adds up to a change.
        const auto frame = [n](float x) { return static_cast<int32_t>((n - 1.0f) * x + 0.5f); };
        if (frame(v) != frame(m_value)) setParameterValue(0, &v);
    } else if (std::fabs(v - m_value) > 0.01f) {
        setParameterValue(0, &v);
    }
}

// --- Menus ---

bool ZT_View_Meter::createMenu(const vec2& point, bool standalone) {
    if (!ZT_EditMenuFrame::begin(*this, point, standalone)) return false;
    ZT_ViewControl::createMenu(point, false);
    m_viewMan->addMenuItem(0, 0, "-", nullptr, ZT_MenuItem::kSeparator, nullptr);
    const char* titles[] = {"vertical", "ModuleUpdate", "Dimming", "RunningLight"};
    const bool on[] = {m_vertical, m_moduleUpdate, m_dimming, m_runningLight};
    // Item arguments run from 1 to 4 in the order of the titles; menuCommand() maps them back
    // through its own list, which must keep the same order.
    for (int32_t i = 0; i < 4; ++i)
        m_viewMan->addMenuItem(
            0, ZT_ControlMenus::itemId(ZT_MenuCommand::Action, i + 1), titles[i], nullptr,
            ZT_MenuItem::kCheckable | (on[i] ? uint32_t{ZT_MenuItem::kChecked} : 0u), nullptr);
    return ZT_EditMenuFrame::end(*this, standalone);
}

bool ZT_View_Meter::menuCommand(const vec2& point, int32_t value, int32_t index,
                                ZT_MenuItem* item) {
    if (item != nullptr && value == ZT_MenuValue::GuiEdit &&
        ZT_ControlMenus::itemCommand(item) == ZT_MenuCommand::Action) {
        bool* flags[] = {&m_vertical, &m_moduleUpdate, &m_dimming, &m_runningLight};
        const int32_t a = ZT_ControlMenus::itemArgument(item);
        // An argument outside 1 to 4 changes no flag, yet the command still counts as handled.
        if (a >= 1 && a <= 4) *flags[a - 1] = !*flags[a - 1];
        redraw();
        return true;
    }
    return ZT_ViewControl::menuCommand(point, value, index, item);
}

// --- Drawing ---

void ZT_View_Meter::draw(ZT_Context* context) {
    // std::clamp needs its lower bound first, hence the min and max for a parameter whose limits
    // are reversed.
    m_value = std::clamp(m_value, std::min(m_minimum, m_maximum), std::max(m_minimum, m_maximum));
    ZT_Rect bounds = m_bounds;
    if (ZT_Graphic* background = getGraphic(0)) background->paintSimple(context, &bounds, 1.0f);
    ZT_ControlDrawing::fillAndFrame(context, m_bounds, getColour(0), getColour(1));
    // The loop runs once; a break skips the rest of port 0's picture but still lets the two record
    // ports draw.
    if (m_ports[0].parameter != nullptr) do {
            // The position within the range: -12 between -60 and 0 gives 48 / 60 = 0.8. Reversed
            // limits work too, as both differences turn negative.
            const float t = std::min(1.0f, (m_value - m_minimum) / range());
            const bool lit = inWindow(m_value);
            if (ZT_Graphic* valueGraphic = getGraphic(1)) {
                if (m_runningLight) {
                    valueGraphic->paintSimple(context, &bounds, lit ? 1.0f : 0.0f);
                    break;
                }
                valueGraphic->paintSimple(context, &bounds, t);
            }
            if (m_runningLight && !lit) break;
            // Fades from 1 at the window's start to 0 at its end: step 0.2, range 0.1 and value
            // 0.25 give 0.5. A zero range would divide by zero, so it stays at full brightness.
            const float brightness = m_runningLight && m_dimming && m_runningRange != 0.0f
                                         ? 1.0f - (m_value - m_runningStep) / m_runningRange
                                         : 1.0f;
            const ZT_Rect inner = {m_bounds.x + 1.0f, m_bounds.y + 1.0f, m_bounds.w - 2.0f,
                                   m_bounds.h - 2.0f};
            if (ZT_Colour* colour = getColour(2)) {
                ZT_Rect bar = inner;
                // A lamp fills the whole inner area and varies in alpha; an ordinary meter varies
                // the bar's length.
                if (m_runningLight) {
                    context->setColourRGBA(colour->getRed(), colour->getGreen(), colour->getBlue(),
                                           colour->getAlpha() * brightness);
                } else {
                    bar =
                        ZT_ControlDrawing::valueBar(inner, m_value, m_minimum, range(), m_vertical);
                    context->setColour(colour);
                }
                context->fillRect(&bar);
            }
            ZT_Graphic* handle = getGraphic(2);
            // Both sizes serve as divisors below, where the handle is scaled to the meter's
            // thickness with its proportions kept.
            if (handle != nullptr && handle->getWidth() > 0.0f && handle->getHeight() > 0.0f) {
                const float p = m_runningLight ? brightness : t;
                ZT_Rect r;
                if (m_vertical) {
                    const float hh = m_bounds.w * handle->getHeight() / handle->getWidth();
                    // The handle travels the height left over beside it, with 1 at the top: height
                    // 100, handle 20 and p 0.75 put it 20 below the top edge.
                    r = {m_bounds.x, m_bounds.y + (1.0f - p) * (m_bounds.h - hh), m_bounds.w, hh};
                } else {
                    const float hw = m_bounds.h * handle->getWidth() / handle->getHeight();
                    r = {m_bounds.x + p * (m_bounds.w - hw), m_bounds.y, hw, m_bounds.h};
                }
                handle->paintSimple(context, &r, p);
            }
        } while (false);
    if (m_ports[1].parameter != nullptr) {
        // Until a divisor has arrived, byte 254 stands for full travel; 255 is set apart below as
        // a channel without a line.
        float scale = 1.0f / 254.0f;
        if (m_divisor == 0)
            ZT_STD::printv("div not set - %d", m_divisor);
        else
            scale = 1.0f / static_cast<float>(m_divisor);
        for (int32_t c = 0; c < 8; ++c) {
            if (m_record[c] == 255) continue;
            // With divisor 200, byte 50 gives 0.25; in a meter 101 wide the line sits 25 from the
            // left edge.
            const float pos = static_cast<float>(m_record[c]) * scale;
            ZT_Rect r =
                m_vertical
                    ? ZT_Rect{m_bounds.x, m_bounds.y + (1.0f - pos) * (m_bounds.h - 1.0f),
                              m_bounds.w, 1.0f}
                    : ZT_Rect{m_bounds.x + (m_bounds.w - 1.0f) * pos, m_bounds.y, 1.0f, m_bounds.h};
            if (ZT_Colour* colour = getColour(2 + c)) context->setColour(colour);
            context->fillRect(&r);
        }
    }
    ZT_Graphic* levels = getGraphic(1);
    if (m_ports[2].parameter != nullptr && levels != nullptr) {
        // Cell widths round up to whole units: 100 wide gives 13, so the eight cells together may
        // reach slightly past the right edge.
        const float cw = std::trunc((m_bounds.w + 7.0f) / 8.0f), ch = std::trunc(m_bounds.h / 2.0f);
        for (int32_t i = 0; i < 8; ++i) {
            ZT_Rect upper = {m_bounds.x + static_cast<float>(i) * cw, m_bounds.y, cw, ch};
            ZT_Rect lower = {upper.x, m_bounds.y + ch, cw, ch};
            // Each byte holds two levels of 0 to 15, the high half for the upper cell and the low
            // half for the lower: 0x5F paints 5/15 above and 15/15 below.
            levels->paintSimple(context, &upper, static_cast<float>(m_record[i] >> 4) / 15.0f);
            levels->paintSimple(context, &lower, static_cast<float>(m_record[i] & 0xF) / 15.0f);
        }
    }
}

// --- Copies and script lines ---

void ZT_View_Meter::cloneSettingsTo(ZT_ViewControl* copy) {
    auto* m = dynamic_cast<ZT_View_Meter*>(copy);
    if (m == nullptr) return;
    m->m_vertical = m_vertical;
    m->m_dimming = m_dimming;
    if (!m_runningLight) return;
    if (m_ports[0].parameter != nullptr) m->connectParameterPort(0, m_ports[0].parameter);
    m->m_runningLight = true;
    m->m_runningStep = m_runningStep + m_runningRange;
    m->m_runningRange = m_runningRange;
}

void ZT_View_Meter::outputControl(FILE* file) {
    ZT_ViewControl::outputControl(file);
    ZT_ControlScriptKeys::write(*this, ScriptKeys::rows, m_name, file);
}

void ZT_View_Meter::setProperty(const char* name, int32_t index, const char* value) {
    // The base class receives the property as well, whether or not one of the meter's own keys
    // matched.
    ZT_ControlScriptKeys::read(*this, ScriptKeys::rows, name, value);
    ZT_ViewControl::setProperty(name, index, value);
}
