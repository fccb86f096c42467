/*
 * Draws an EQ curve with draggable band handles and turns mouse and menu input into parameter
 * changes. The state meets in m_values: 25 set values followed by 25 reported ones, read by hit
 * testing, drawing and menu alike. Changes go out through send(), and incoming values enter
 * through setParameterValue(), which diverts the mode port to setEQMode(). The first draw that
 * finds the mode parameter builds the configurations; until then setEQMode() does nothing. Both
 * summed curves share one point buffer, so the drawing passes depend on their order.
 */
#include "ZT_View/Controls/EQ/ZT_View_GenericEQ_View.h"

#include "Platform/ZT_EditorKeys.h"
#include "ZT_View/Controls/ZT_ControlPolling.h"
#include "ZT_View/ControlBase/ZT_PropertyDescriptor.h"
#include "ZT_View/Graphics/ZT_Colour.h"
#include "ZT_View/Graphics/ZT_Context.h"
#include "ZT_View/Graphics/ZT_Graphic.h"
#include "ZT_View/Interface/ZT_View_Interface.h"
#include "ZT_View/ViewMan/ZT_ViewMan.h"
#include "ZT_View/ZT_Menu.h"
#include "ZT_View/ZT_UndoObject.h"
#include "ZentrixFrame/ZT_Log.h"
#include "ZentrixFrame/ZT_Memory.h"
#include "ZentrixFrame/ZT_ThreadContract.h"
#include "ZentrixFrame/ZT_parameter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// At this size both scales are 1: 2 px per frequency unit after a 10 px margin, so 0..100 covers x
// 10..210, and 2 px per gain unit, so -24..24 covers 96 px.
constexpr float kReferenceWidth = 221.0f, kReferenceHeight = 117.0f;

// Colour slots.
enum GenericEQColour : int32_t {
    // The values index the 32-slot colour table. Three groups hold eight slots each, handles
    // 4..11, fills 14..21 and outlines 22..29, and band t uses the group's first value plus t, so
    // inserting a slot inside a group shifts colours to the wrong band.
    kGenericEQBackground = 0,
    kGenericEQBorder = 1,
    kGenericEQValue = 2,
    kGenericEQMeter = 3,
    kGenericEQHandle1 = 4,
    kGenericEQHandleOutline = 12,
    kGenericEQHandleText = 13,
    kGenericEQFill1 = 14,
    kGenericEQOutline1 = 22,
    kGenericEQNeutralLine = 30,
    kGenericEQGainHandle = 31,
};

// The descriptors' types fields point to static arrays in the builder, so they stay valid for the
// life of the process.
struct GenericEQTables {
    ZT_PortDescriptor ports[51];
    char colours[32][32];
};

// The tables are filled once, on the first call, by the initialiser of a function-local static,
// and every view then shares the same read-only copy.
const GenericEQTables& genericEQTables() {
    static const GenericEQTables tables = [] {
        static const int32_t kFloatType[] = {k_float};
        static const int32_t kMeterType[] = {k_meter};
        static const int32_t kIntegerType[] = {k_integer};
        GenericEQTables t{};
        for (int32_t i = 0; i < 51; ++i) {
            ZT_PortDescriptor& d = t.ports[i];
            d.portId = i;
            d.numTypes = 1;
            // The port number carries the name: i % 25 is the place within a set, that divided by
            // 8 picks the word, and the remainder plus 1 is the band. Port 34 gives 34 % 25 = 9, 9
            // / 8 = 1 and 9 % 8 + 1 = 2, hence "Gain band2 M".
            const int32_t set = i % 25;
            const char* suffix = i >= 25 && i < 50 ? " M" : "";
            static const char* const kWords[] = {"Freq", "Gain", "Q"};
            // Port 50 has to be tested first, because 50 % 25 is 0 and would otherwise name it
            // like a first band's frequency.
            if (i == 50)
                std::snprintf(d.name, sizeof d.name, "EQ Mode");
            else if (set == 24)
                std::snprintf(d.name, sizeof d.name, "Output Gain%s", suffix);
            else
                std::snprintf(d.name, sizeof d.name, "%s band%d%s", kWords[set / 8], set % 8 + 1,
                              suffix);
            d.types = i == 50 ? kIntegerType : i >= 25 ? kMeterType : kFloatType;
        }
        const char* const fixed[] = {"Background", "Border", "Value", "Meter"};
        for (int32_t i = 0; i < 4; ++i) std::snprintf(t.colours[i], 32, "%s", fixed[i]);
        for (int32_t b = 0; b < 8; ++b) {
            std::snprintf(t.colours[kGenericEQHandle1 + b], 32, "EQ_Handle%d", b + 1);
            std::snprintf(t.colours[kGenericEQFill1 + b], 32, "EQ_Fill%d", b + 1);
            std::snprintf(t.colours[kGenericEQOutline1 + b], 32, "EQ_Outline%d", b + 1);
        }
        std::snprintf(t.colours[kGenericEQHandleOutline], 32, "EQ_HandleOutline");
        std::snprintf(t.colours[kGenericEQHandleText], 32, "EQ_HandleText");
        std::snprintf(t.colours[kGenericEQNeutralLine], 32, "EQ_NeutralLine");
        std::snprintf(t.colours[kGenericEQGainHandle], 32, "GainHanlde");
        return t;
    }();
    return tables;
}

const char kGenericEQGraphics[][32] = {"Background"};

// Entries of codes past count are zero and are not copied, so a four-band row may leave the last
// two out.
struct NamedConfiguration {
    const char* name;
    int32_t codes[6];
    int32_t count;
};

// Names are compared with strcmp, so a mode text has to match in case, spaces and hyphens. The
// last two rows carry the same codes and therefore draw the same shapes.
const NamedConfiguration kConfigurations[] = {
    {"4 Peaks",
     {ZT_EQBandShapes::kPeak, ZT_EQBandShapes::kPeak, ZT_EQBandShapes::kPeak,
      ZT_EQBandShapes::kPeak},
     4},
    {"LS-Peak-Peak-HS",
     {ZT_EQBandShapes::kLowShelf, ZT_EQBandShapes::kPeak, ZT_EQBandShapes::kPeak,
      ZT_EQBandShapes::kHighShelf},
     4},
    {"LS-P-P-P-P-HS",
     {ZT_EQBandShapes::kLowShelf, ZT_EQBandShapes::kPeak, ZT_EQBandShapes::kPeak,
      ZT_EQBandShapes::kPeak, ZT_EQBandShapes::kPeak, ZT_EQBandShapes::kHighShelf},
     6},
    {"LP-BP-BP-HP",
     {ZT_EQBandShapes::kLowPass, ZT_EQBandShapes::kBandPass, ZT_EQBandShapes::kBandPass,
      ZT_EQBandShapes::kHighPass},
     4},
    {"4 Bandpasses",
     {ZT_EQBandShapes::kBandPass, ZT_EQBandShapes::kBandPass, ZT_EQBandShapes::kBandPass,
      ZT_EQBandShapes::kBandPass},
     4},
    {"Panned Bandpasses",
     {ZT_EQBandShapes::kBandPass, ZT_EQBandShapes::kBandPass, ZT_EQBandShapes::kBandPass,
      ZT_EQBandShapes::kBandPass},
     4},
};
// Used from construction on and for any mode without a configuration. Its length of six is
// repeated as a literal where it is copied and where m_bandCount is set, so all of these must
// change together.
const int32_t kFallback[6] = {ZT_EQBandShapes::kLowShelf, ZT_EQBandShapes::kPeak,
                              ZT_EQBandShapes::kPeak,     ZT_EQBandShapes::kPeak,
                              ZT_EQBandShapes::kPeak,     ZT_EQBandShapes::kHighShelf};

// Both edges count as inside, so a point exactly on the border of a box is a hit.
bool genericBoxContains(const ZT_Rect& r, const vec2& p) {
    return p.x >= r.x && p.x <= r.x + r.w && p.y >= r.y && p.y <= r.y + r.h;
}

}  // namespace

// Starts as 25 zeros, so a paste before any copy sends 0 to every editable port.
std::vector<float>& ZT_View_GenericEQ_View::clipboard() {
    ZT_AssertNotInRender();
    static std::vector<float> values(kEditablePorts, 0.0f);
    return values;
}

ZT_ViewControl* ZT_View_GenericEQ_View::create(ZT_ViewMan* viewMan, const ZT_Rect* bounds) {
    auto* view = new ZT_View_GenericEQ_View(viewMan, bounds);
    view->setFactory(&ZT_View_GenericEQ_View::create);
    return view;
}

ZT_View_GenericEQ_View::ZT_View_GenericEQ_View(ZT_ViewMan* viewMan, const ZT_Rect* bounds)
    : ZT_FontControl(viewMan, bounds) {
    nameAfterType("EQ_Generic_View");
    const GenericEQTables& t = genericEQTables();
    // The meters are polled on the frame tick (ZT_View_FixedEQ does the same).
    declareSlots(0, 51, t.ports, 0, nullptr, 32, t.colours, 1, kGenericEQGraphics, true);
    // Band 1 starts at 0 and band b + 1 at 100 / b, for example 100 / 3 = 33.33 for the fourth.
    // The set and the reported copy start equal; gains and widths keep the 0 of the member
    // initialiser.
    const float frequencies[kMaxBands] = {0, 100, 50, 33.33f, 25, 20, 16.67f, 14.29f};
    for (int32_t b = 0; b < kMaxBands; ++b) {
        m_values[b] = m_values[kMeterBase + b] = frequencies[b];
        m_handleSize[b] = {10.0f, 10.0f};
    }
    // Fills six of the eight codes. The other two stay 0 and are not drawn while m_bandCount is 6.
    std::copy(kFallback, kFallback + 6, m_codes);
    updateScale();
}

ZT_View_GenericEQ_View::~ZT_View_GenericEQ_View() {
    if (m_points != nullptr) ZT_STD::trackedFree(m_points, __FILE__, __LINE__);
    if (m_band != nullptr) ZT_STD::trackedFree(m_band, __FILE__, __LINE__);
}

// Appends after the base class entries and returns the new total, so the caller's list needs room
// for both. The entries hold the addresses of the members, which ties the list to the life of this
// view.
int ZT_View_GenericEQ_View::getPropertyList(ZT_PropertyDescriptor* list) {
    int n = ZT_FontControl::getPropertyList(list);
    using D = ZT_PropertyDescriptor;
    list[n++] = D::makeFloat("MeterLineWidth", &m_meterLineWidth, 0.01f, 10, 0.1f, 0.01f);
    list[n++] = D::makeFloat("NeutralLineWidth", &m_neutralLineWidth, 0.01f, 10, 0.1f, 0.01f);
    list[n++] = D::makeFloat("HandleSize", &m_handleSizeProperty, 5, 20, 10, 0.1f);
    list[n++] = D::makeFloat("BandOutlineWidth", &m_bandOutlineWidth, 0.01f, 10, 0.1f, 0.01f);
    list[n++] = D::makeFloat("HandleInactiveAlpha", &m_handleInactiveAlpha, 0, 1, 0.5f, 0.01f);
    list[n++] = D::makeFloat("BandOutlineAlpha", &m_bandOutlineAlpha, 0, 1, 0.5f, 0.01f);
    list[n++] = D::makeFloat("HandleHighlightAlpha", &m_handleHighlightAlpha, 0, 0.3f, 0.1f, 0.01f);
    list[n++] = D::makeBoolean("BandOutlineCompleteEQ", &m_bandOutlineCompleteEQ, false);
    return n;
}

// --- Shapes ---

#define ZT_GENERIC_EQ_SHAPE(Operation, Function)                                                   \
    void ZT_View_GenericEQ_View::Operation(vec2* points, int32_t count, float p, float G,          \
                                           float w) {                                              \
        ZT_EQBandShapes::Function(points, count, ZT_EQBandShapes::Grid::generic(m_sx, m_sy), p, G, \
                                  w);                                                              \
    }
// Each expansion defines one virtual method that passes the points on with a grid made from the
// current scale. addBandShape() calls through these methods, so a derived class that overrides one
// changes that shape in the set curve and the meter curve alike.
ZT_GENERIC_EQ_SHAPE(addPeakShape, addPeak)
ZT_GENERIC_EQ_SHAPE(addLowShelfShape, addLowShelf)
ZT_GENERIC_EQ_SHAPE(addHighShelfShape, addHighShelf)
ZT_GENERIC_EQ_SHAPE(addLowPassShape, addLowPass)
ZT_GENERIC_EQ_SHAPE(addHighPassShape, addHighPass)
ZT_GENERIC_EQ_SHAPE(addBandPassShape, addBandPass)
#undef ZT_GENERIC_EQ_SHAPE

void ZT_View_GenericEQ_View::addBandShape(vec2* points, int32_t count, int32_t code, float p,
                                          float G, float w) {
    // The shapes add to the y values already in points instead of replacing them, which is what
    // lets several bands sum in one buffer. An unknown code adds nothing, so that band stays flat.
    switch (code) {
        case ZT_EQBandShapes::kPeak:
            return addPeakShape(points, count, p, G, w);
        case ZT_EQBandShapes::kBandPass:
            return addBandPassShape(points, count, p, G, w);
        case ZT_EQBandShapes::kLowShelf:
            return addLowShelfShape(points, count, p, G, w);
        case ZT_EQBandShapes::kLowPass:
            return addLowPassShape(points, count, p, G, w);
        case ZT_EQBandShapes::kHighShelf:
            return addHighShelfShape(points, count, p, G, w);
        case ZT_EQBandShapes::kHighPass:
            return addHighPassShape(points, count, p, G, w);
        default:
            return;
    }
}

// --- Configurations ---

void ZT_View_GenericEQ_View::buildConfigurations() {
    ZT_parameter* mode = getParamInfo(kModePort);
    ZT_View_Interface* door = m_viewMan != nullptr ? m_viewMan->getViewInterface() : nullptr;
    if (mode == nullptr || door == nullptr) {
        // m_built stays false here, so setEQMode() returns at once, the constructor's layout
        // remains, and the next draw tries again.
        ZT_STD::printv("no ports yet?");
        setEQMode(-1);
        return;
    }
    // Only the low byte of type is compared. A mode parameter that is not an integer cannot list
    // its values, so building ends for good and the fallback layout stays.
    if ((mode->type & 0xFF) != k_integer) {
        m_built = true;
        setEQMode(-1);
        return;
    }
    // Both ends count: a range of 0..5 gives 5 + 1 = 6 values.
    const int32_t values = static_cast<int32_t>(mode->maxValue - mode->minValue) + 1;
    if (values > kMaxModeTexts)
        ZT_STD::printv("ERROR: EQ Mode %s has %d values, only the first %d are read",
                       mode->shortName, values, kMaxModeTexts);
    for (int32_t k = 0; k < std::min(values, kMaxModeTexts); ++k) {
        float v = mode->minValue + static_cast<float>(k);
        char text[32] = {};
        door->getParameterValue(mode->ParamID, &v, text, sizeof text);
        const int32_t id = static_cast<int32_t>(v);
        ZT_STD::printv("addFilterConfigurationForName is called with id %d and string %s", id,
                       text);
        const NamedConfiguration* match = nullptr;
        for (const NamedConfiguration& c : kConfigurations)
            if (std::strcmp(c.name, text) == 0) match = &c;
        // A value without a match is skipped, not stored. setEQMode() later fails to find its id
        // and takes the fallback, so the list may be shorter than the range of the parameter.
        if (match == nullptr) {
            ZT_STD::printv("Error: no configuration found for mode: %s.", text);
            continue;
        }
        auto configuration = std::make_unique<FilterConfiguration>();
        configuration->id = id;
        configuration->codes.assign(match->codes, match->codes + match->count);
        ZT_STD::printv("adding configuration for id %d, %s", id, text);
        m_configurations.push_back(std::move(configuration));
    }
    // Has to be set before the call below, since setEQMode() ignores every request while m_built
    // is false.
    m_built = true;
    // Adding 0.5 and taking the floor rounds to the nearest mode, so a default stored as 1.9999
    // selects 2 and not 1.
    setEQMode(static_cast<int32_t>(std::floor(mode->defaultValue + 0.5f)));
}

// Replaces the band layout, but only after the configurations exist and only when the mode differs
// from the current one. Codes past the new band count keep old values; the drawing and hit-test
// loops stop at m_bandCount.
void ZT_View_GenericEQ_View::setEQMode(int32_t mode) {
    if (!m_built || mode == m_currentMode) return;
    const FilterConfiguration* found = nullptr;
    for (const auto& c : m_configurations)
        if (c->id == mode) found = c.get();
    if (found != nullptr) {
        std::copy(found->codes.begin(), found->codes.end(), m_codes);
        m_bandCount = found->bandCount();
    } else {
        std::copy(kFallback, kFallback + 6, m_codes);
        m_bandCount = 6;
    }
    m_currentMode = mode;
    redraw();
}

// --- Values ---

void ZT_View_GenericEQ_View::updateScale() {
    // Recomputed from m_bounds after each resize, as geometry, drag conversion and the number of
    // curve points depend on it. At 442 x 117 m_sx is 2 and m_sy is 1.
    m_sx = m_bounds.w / kReferenceWidth;
    m_sy = m_bounds.h / kReferenceHeight;
}

void ZT_View_GenericEQ_View::changeBounds(bool withSelection, float growLeft, float growTop,
                                          float growRight, float growBottom) {
    // The base class goes first, because updateScale() reads the bounds this call leaves behind.
    ZT_FontControl::changeBounds(withSelection, growLeft, growTop, growRight, growBottom);
    updateScale();
}

void ZT_View_GenericEQ_View::scaleBounds(bool withSiblings, bool withSelection, float sx,
                                         float sy) {
    ZT_FontControl::scaleBounds(withSiblings, withSelection, sx, sy);
    updateScale();
}

// Returns a pointer into the live cache for ports 0..24, valid as long as the view exists. Meter
// ports, the mode port and numbers out of range give nullptr.
void* ZT_View_GenericEQ_View::getParameterValue(int32_t n) {
    return n >= 0 && n < kEditablePorts ? &m_values[n] : nullptr;
}

void ZT_View_GenericEQ_View::setParameterValue(int32_t n, void* value) {
    ZT_FontControl::setParameterValue(n, value);
    // The base class has already seen the value by now. The upper limit protects m_values, which
    // has 50 entries: port 50 takes the mode branch below and anything above it is dropped.
    if (value == nullptr || n < 0 || n > kModePort) return;
    float v = 0.0f;
    // The bytes are read as a float for every port, the integer mode included, so callers must
    // pass a float even there, as the menu does.
    std::memcpy(&v, value, sizeof v);
    if (n == kModePort)
        setEQMode(static_cast<int32_t>(std::floor(v + 0.5f)));
    else
        m_values[n] = v;
}

void ZT_View_GenericEQ_View::send(int32_t port, float v) {
    changeParameterValue(port, &v);
}

void ZT_View_GenericEQ_View::timer() {
    // Covers the reported ports 25..49 and stops short of the mode port. A port whose value cannot
    // be read keeps its last one, and an unchanged value causes no call.
    for (int32_t port = kMeterBase; port < kModePort; ++port) {
        float v = 0.0f;
        if (!ZT_ControlPolling::currentValue(*this, getParamInfo(port), v)) continue;
        if (v != m_values[port]) setParameterValue(port, &v);
    }
}

// --- Geometry ---

ZT_Rect ZT_View_GenericEQ_View::handleBox(int32_t t) const {
    const ZT_Rect& r = m_bounds;
    const float w = 1.15f * m_handleSize[t].x * m_sx, h = 1.15f * m_handleSize[t].y * m_sy;
    const float cx = r.x + (10.0f + 2.0f * m_values[t]) * m_sx;
    const float cy = r.y + r.h / 2.0f - 2.0f * m_values[8 + t] * m_sy;
    return {cx - w / 2.0f, cy - h / 2.0f, w, h};
}

ZT_Rect ZT_View_GenericEQ_View::gainBox() const {
    const ZT_Rect& r = m_bounds;
    // The cached gain may reach 36 either way, but the handle stops at 24. At scale 1 and height
    // 117 a gain of 24 puts the top of the box at 58 - 10 - 48 = 0, still inside the control.
    const float gc = std::clamp(m_values[kOutputGainPort], -24.0f, 24.0f);
    return {r.x + r.w - 20.0f, r.y + (r.h - 1.0f) / 2.0f - 10.0f - 2.0f * gc * m_sy, 20.0f, 20.0f};
}

// --- Mouse ---

bool ZT_View_GenericEQ_View::mouseDown(const vec2& point, uint32_t modifiers) {
    // Resends the cached set values and leaves before the selection or the drag state changes.
    if ((modifiers & ZT_Modifier::Command) != 0) {
        for (int32_t port = 0; port < kEditablePorts; ++port) send(port, m_values[port]);
        return false;
    }
    redraw();
    m_qDrag = (modifiers & ZT_Modifier::Control) != 0;
    m_lastY = point.y;
    // The first hit wins, so where handles overlap the lower band number is taken. Only visible
    // bands are tested.
    for (int32_t t = 0; t < m_bandCount; ++t) {
        const ZT_Rect box = handleBox(t);
        if (!genericBoxContains(box, point)) continue;
        m_selected = t;
        // Keeps the distance from the press to the centre of the handle, so the handle does not
        // jump under the pointer when the drag begins.
        m_grab = {point.x - (box.x + box.w / 2.0f), point.y - (box.y + box.h / 2.0f)};
        return true;
    }
    if (genericBoxContains(gainBox(), point)) {
        // m_selected has three meanings: 0 up to m_bandCount - 1 is a band, m_bandCount is the
        // output gain and -1 is nothing. Drawing relies on this to leave the output gain out of
        // the band highlight.
        m_selected = m_bandCount;
        return true;
    }
    m_selected = -1;
    if ((modifiers & ZT_Modifier::Control) == 0) return true;
    return runMenu(point);
}

void ZT_View_GenericEQ_View::mouseDrag(const vec2& point, uint32_t modifiers) {
    if (m_selected < 0) return;
    const float dy = point.y - m_lastY;
    if (m_selected >= m_bandCount) {
        if (dy == 0.0f) return;
        // Works by steps since the last event: 10 px down at scale 1 lowers the gain by 5. The
        // result is cached here as well, because the next step starts from it.
        const float og = std::clamp(m_values[kOutputGainPort] - 0.5f * dy / m_sy, -36.0f, 36.0f);
        m_values[kOutputGainPort] = og;
        send(kOutputGainPort, og);
        m_lastY = point.y;
        return;
    }
    const int32_t t = m_selected;
    if (m_qDrag) {
        if (dy == 0.0f) return;
        // Moving up raises the width by 1 per pixel, whatever the scale. The step starts from the
        // cached value, which is not written here, so steps add up through the value coming back
        // in setParameterValue().
        send(16 + t, std::clamp(m_values[16 + t] - dy, 0.0f, 100.0f));
        m_lastY = point.y;
        return;
    }
    const ZT_Rect& r = m_bounds;
    // Position maps straight to value, so no error builds up over a drag. At scale 1 with the view
    // at the origin and no grab offset, x 110 gives (110 - 10) * 0.5 = 50 and y 59 gives 24 - 48 *
    // 0.5 = 0.
    send(t, std::clamp((point.x - (r.x + 10.0f * m_sx) - m_grab.x) * 0.5f / m_sx, 0.0f, 100.0f));
    send(8 + t, std::clamp(24.0f - (point.y - (r.y + 10.0f * m_sy) - m_grab.y - 1.0f) * 0.5f / m_sy,
                           -24.0f, 24.0f));
}

void ZT_View_GenericEQ_View::mouseUp(const vec2& point, uint32_t modifiers) {
    // The release point is applied as a last drag step, which needs m_selected, so the selection
    // is cleared afterwards.
    mouseDrag(point, modifiers);
    m_selected = -1;
}

void ZT_View_GenericEQ_View::mouseDoubleClick(const vec2& point, uint32_t modifiers) {
    for (int32_t t = 0; t < m_bandCount; ++t) {
        if (!genericBoxContains(handleBox(t), point)) continue;
        ZT_parameter* gain = getParamInfo(8 + t);
        if (gain != nullptr && m_viewMan != nullptr) {
            // The undo object is added before the new gain goes out and the group is closed after
            // it, so the reset is enclosed in one undo step.
            m_viewMan->addUndoObject(
                new ZT_ViewControl_ParameterUndo(m_viewMan, "Change Parameter", gain, this));
            send(8 + t, gain->defaultValue);
            m_viewMan->closeUndoGroup();
        }
        break;
    }
    redraw();
    m_selected = -1;
}

// The actions capture this, so the view has to outlive the menu. Copy and paste cover the 25 set
// values but leave the mode alone.
bool ZT_View_GenericEQ_View::runMenu(const vec2& point) {
    if (m_viewMan == nullptr) return false;
    ZT_Menu::Menu menu;
    menu.addAction("Copy",
                   [this] { std::copy(m_values, m_values + kEditablePorts, clipboard().begin()); });
    menu.addAction("Paste", [this] {
        // Works on its own copy of the clipboard, so the values stay fixed while the sends run.
        const std::vector<float> values = clipboard();
        for (int32_t port = 0; port < kEditablePorts; ++port) send(port, values[size_t(port)]);
    });
    menu.addSeparator();
    menu.addAction("Clear", [this] {
        for (int32_t port = 0; port < kEditablePorts; ++port) {
            const ZT_parameter* p = getParamInfo(port);
            if (p != nullptr && (p->type & 0xFF) == k_float) send(port, p->defaultValue);
        }
    });
    ZT_parameter* mode = getParamInfo(kModePort);
    ZT_View_Interface* door = m_viewMan->getViewInterface();
    if (mode != nullptr) {
        menu.addSeparator();
        if ((mode->type & 0xFF) == k_integer && door != nullptr) {
            const int32_t values = static_cast<int32_t>(mode->maxValue - mode->minValue) + 1;
            // Lists every value of the mode, not just the first ten. A value past those has no
            // configuration, so choosing it gives the fallback layout.
            for (int32_t k = 0; k < values; ++k) {
                float v = mode->minValue + static_cast<float>(k);
                char text[32] = {};
                door->getParameterValue(mode->ParamID, &v, text, sizeof text);
                // Taken out of v so that the action can capture it by value; v itself ends with
                // this pass of the loop.
                const int32_t id = static_cast<int32_t>(v);
                menu.addAction(text, [this, id] {
                    ZT_STD::printv("handled perform menu is called. switching eq mode to %d", id);
                    send(kModePort, static_cast<float>(id));
                });
            }
        }
    }
    return m_viewMan->popupMenu(&point, 0, menu) != 0;
}

// --- Drawing ---

void ZT_View_GenericEQ_View::ensureBuffers() {
    const int32_t n = ZT_EQBandShapes::Grid::generic(m_sx, m_sy).n;
    const bool editMode = isInEditMode();
    // Both buffers depend on the point count, so they are freed and allocated together. With a
    // count of 0 they stay null, and draw() skips the curves.
    if (n != m_pointCount || m_points == nullptr) {
        if (m_points != nullptr) ZT_STD::trackedFree(m_points, __FILE__, __LINE__);
        if (m_band != nullptr) ZT_STD::trackedFree(m_band, __FILE__, __LINE__);
        m_points = m_band = nullptr;
        m_pointCount = std::max(n, 0);
        if (m_pointCount > 0) {
            m_points = static_cast<vec2*>(ZT_TRACKED_ALLOC(sizeof(vec2) * size_t(m_pointCount)));
            m_band = static_cast<vec2*>(ZT_TRACKED_ALLOC(sizeof(vec2) * size_t(m_pointCount + 2)));
        }
    } else if (!editMode) {
        return;
    }
    // Reached after a reallocation or in edit mode. Outside edit mode a changed HandleSize
    // therefore shows only once the number of points changes.
    for (vec2& s : m_handleSize) s = {m_handleSizeProperty, m_handleSizeProperty};
}

void ZT_View_GenericEQ_View::drawBand(ZT_Context* context, int32_t t, float zeroLine) {
    const int32_t n = m_pointCount;
    const ZT_Rect& r = m_bounds;
    const float x0 = r.x + 10.0f * m_sx;
    const float y0 = std::trunc(zeroLine);
    // Skips the first entry, which is kept for the left corner of the filled outline; the last
    // entry is the right corner. This is why the buffer has two points more than the curve.
    vec2* band = m_band + 1;
    for (int32_t k = 0; k < n; ++k) band[k] = {0.0f, 0.0f};
    addBandShape(band, n, m_codes[t], m_sx * m_values[t], 2.0f * m_values[8 + t], m_values[16 + t]);
    for (int32_t k = 0; k < n; ++k) {
        // The offset must be added to the sum before the next statement turns band[k] into an
        // absolute position.
        m_points[k].y += band[k].y;
        band[k] = {x0 + 2.0f * static_cast<float>(k), y0 + band[k].y};
    }
    m_band[0] = {x0, y0};
    // Sits on the zero line below the last curve point, so the fill closes along it. With x0 = 10
    // and n = 101 the x is 212 - 2 = 210, the same as 10 + 2 * 100.
    m_band[n + 1] = {std::trunc(x0 + 2.0f * static_cast<float>(n)) - 2.0f, y0};
    if (ZT_Colour* fill = getColour(kGenericEQFill1 + t)) {
        context->setBlendMode(1);
        context->setColour(fill);
        context->fillPath(m_band, n + 2);
    }
    ZT_Colour* outline = getColour(kGenericEQOutline1 + t);
    if (outline == nullptr) return;
    context->setBlendMode(1);
    if (t == m_selected) {
        context->setColour(outline);
    } else {
        float red = 0, green = 0, blue = 0, alpha = 0;
        outline->getRGBA(red, green, blue, alpha);
        // Dividing by the luminance makes dark outlines stronger. With both alphas at their usual
        // 1 and 0.5, white gets 0.5 while mid grey of 0.5 reaches 1, the upper limit.
        const float luminance = 0.299f * red + 0.587f * green + 0.114f * blue;
        // A black outline would divide by zero: it is drawn opaque.
        const float a =
            luminance > 0.0f ? std::min(1.0f, alpha * m_bandOutlineAlpha / luminance) : 1.0f;
        context->setColourRGBA(red, green, blue, a);
    }
    int32_t first = 0, last = n - 1;
    // Without the full outline, only the part that leaves the zero line is stroked. For offsets 0,
    // 0.2, 0.5, 0.9, 0.4, 0.1 the scan stops at k = 2, first is 3, e stops at 5, and points 3 to 5
    // are drawn. A band that stays within 0.3 px gets no outline.
    if (!(m_bandOutlineCompleteEQ && t == m_selected)) {
        const auto offset = [&](int32_t k) { return std::fabs(band[k].y - y0); };
        int32_t k = 0;
        while (k < n && offset(k) <= 0.3f) ++k;
        if (k >= n) return;
        first = k + 1;
        int32_t e = first;
        while (e < n && offset(e) >= 0.3f) ++e;
        last = std::min(e, n - 1);
    }
    if (last - first + 1 >= 2)
        context->strokePath(band + first, last - first + 1, false, m_bandOutlineWidth);
}

void ZT_View_GenericEQ_View::draw(ZT_Context* context) {
    const ZT_Rect r = m_bounds;
    // Paired with restoreState() at the end, so a return added in between would leave the clip and
    // colours of this view in the context.
    context->saveState();
    ZT_Rect clip = r;
    context->setClipRect(&clip);
    if (ZT_Graphic* background = getGraphic(0)) {
        ZT_Rect area = r;
        background->paintSimple(context, &area, 0.0f);
    }
    if (ZT_Colour* fill = getColour(kGenericEQBackground)) {
        ZT_Rect area = r;
        context->setColour(fill);
        context->fillRect(&area);
    }
    if (ZT_Colour* frame = getColour(kGenericEQBorder)) {
        ZT_Rect area = {r.x + 0.5f, r.y + 0.5f, r.w - 1.0f, r.h - 1.0f};
        context->setColour(frame);
        context->strokeRect(&area, 1.0f);
    }
    // Comes before any band is drawn, since it can change the band count, the codes and the mode
    // that places the zero line.
    if (!m_built) buildConfigurations();
    ensureBuffers();
    const int32_t n = m_pointCount;
    const float x0 = r.x + 10.0f * m_sx;
    if (ZT_Colour* value = getColour(kGenericEQValue); value != nullptr && n > 0) {
        // The mode number decides, not the shapes: modes below 2, -1 included, put the zero line
        // in the middle, and the others put it 10 px above the bottom.
        const float y0 = m_currentMode < 2 ? r.y + (r.h - 1.0f) / 2.0f : r.y + r.h - 10.0f;
        for (int32_t i = 0; i < n; ++i) m_points[i] = {x0 + 2.0f * static_cast<float>(i), y0};
        for (int32_t t = 0; t < m_bandCount; ++t)
            if (t != m_selected) drawBand(context, t, y0);
        // The selected band is drawn last so that it lies over the others. The sum does not depend
        // on this order.
        if (m_selected >= 0 && m_selected < m_bandCount) drawBand(context, m_selected, y0);
        if (ZT_Colour* neutral = getColour(kGenericEQNeutralLine)) {
            vec2 a = {x0, y0}, b = {x0 + 201.0f * m_sx, y0};
            context->setColour(neutral);
            context->drawLine(&a, &b, m_neutralLineWidth);
        }
        // Stroked only now, because each drawBand() call above adds its band to m_points.
        context->setColour(value);
        context->strokePath(m_points, n, false, m_meterLineWidth);
    }
    if (ZT_Colour* meter = getColour(kGenericEQMeter); meter != nullptr && n > 0) {
        const float zero = m_currentMode < 2 ? r.y + (r.h - 1.0f) / 2.0f -
                                                   2.0f * m_values[kMeterBase + kOutputGainPort]
                                             : r.y + r.h - 10.0f;
        // Starts the buffer again from a flat line, overwriting the set curve that has already
        // been stroked.
        for (int32_t i = 0; i < n; ++i) m_points[i] = {x0 + 2.0f * static_cast<float>(i), zero};
        for (int32_t t = 0; t < m_bandCount; ++t)
            addBandShape(m_points, n, m_codes[t], m_sx * m_values[kMeterBase + t],
                         2.0f * m_values[kMeterBase + 8 + t], m_values[kMeterBase + 16 + t]);
        context->setColour(meter);
        for (int32_t i = 0; i + 1 < n; ++i)
            context->drawLine(&m_points[i], &m_points[i + 1], m_meterLineWidth);
    }
    for (int32_t t = 0; t < m_bandCount; ++t) {
        const vec2 centre = {r.x + (10.0f + 2.0f * m_values[t]) * m_sx,
                             r.y + (r.h - 1.0f) / 2.0f - 2.0f * m_values[8 + t] * m_sy};
        vec2 c = centre;
        ZT_Colour* handle = getColour(kGenericEQHandle1 + t);
        if (handle != nullptr)
            context->setColour(handle);
        else
            context->setColourRGBA(1, 1, 1, 1);
        context->fillCircle(&c, 0.5f * m_handleSize[t].x * m_sy);
        // Without a handle colour the band gets a plain white disc, with no ring, highlight or
        // number.
        if (handle == nullptr) continue;
        if (ZT_Colour* ring = getColour(kGenericEQHandleOutline)) {
            if (t == m_selected) {
                context->setColour(ring);
            } else {
                float red = 0, green = 0, blue = 0, alpha = 0;
                ring->getRGBA(red, green, blue, alpha);
                context->setColourRGBA(red, green, blue, alpha * m_handleInactiveAlpha);
            }
            context->strokeCircle(&c, 0.45f * m_handleSize[t].x * m_sy + 0.025f * m_sy,
                                  0.05f * m_sy);
        }
        if (m_handleHighlightAlpha != 0.0f) {
            // At scale 1 and size 10 the spot has radius 2 and sits 2 px up and left of the
            // centre, inside the disc of radius 5.
            const float radius = 0.2f * m_handleSize[t].x * m_sy;
            vec2 spot = {centre.x - radius, centre.y - radius};
            context->setColourRGBA(1, 1, 1, m_handleHighlightAlpha);
            context->fillCircle(&spot, radius);
        }
        char number[8];
        std::snprintf(number, sizeof number, "%d", t + 1);
        ZT_Rect box = handleBox(t);
        box.y += m_fontVOffset;
        if (ZT_Colour* text = getColour(kGenericEQHandleText))
            context->setColour(text);
        else
            context->setColourRGBA(0, 0, 0, 1);
        context->setFont(m_font);
        context->setFontSize(m_fontSize);
        context->drawText(number, &box, m_fontAlignment, m_fontVAlignment);
    }
    const float gc = std::clamp(m_values[kOutputGainPort], -24.0f, 24.0f);
    const vec2 unit[3] = {{0.0f, 0.5f}, {1.0f, 0.0f}, {1.0f, 1.0f}};
    vec2 triangle[3];
    // The tip points left and starts 10 px inside the right edge, while the base lies 10 px beyond
    // it at scale 1. The clip rectangle set at the start cuts the outer half off.
    for (int32_t i = 0; i < 3; ++i)
        triangle[i] = {
            r.x + r.w - 10.0f * m_sx + 20.0f * unit[i].x * m_sx,
            r.y + (r.h - 1.0f) / 2.0f - 10.0f * m_sy + 20.0f * unit[i].y * m_sy - 2.0f * gc * m_sy};
    if (ZT_Colour* gain = getColour(kGenericEQGainHandle))
        context->setColour(gain);
    else
        context->setColourRGBA(1, 1, 1, 1);
    context->fillPath(triangle, 3);
    context->restoreState();
}
