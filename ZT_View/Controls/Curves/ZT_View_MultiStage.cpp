// The multi-stage envelope editor's blocks, ports, geometry, mouse, timer
// and painting. The rules of the module:
// - the eight blocks are the editor's own copies; an edit changes the
//   current one and sends it whole (ZT_ViewControl::changeParameterValue);
// - the view (span and offset of the time axis) belongs to the control, is
//   never stored in a block and survives envelope switches;
// - segments are cubic Beziers built the same way in (time, level) and in
//   pixels; the mapping between them is affine, so drawing and hit testing
//   agree.
#include "ZT_View/Controls/Curves/ZT_View_MultiStage.h"

#include "Platform/ZT_EditorKeys.h"
#include "ZT_View/ControlBase/ZT_PropertyDescriptor.h"
#include "ZT_View/Controls/ZT_ControlPolling.h"
#include "ZT_View/Graphics/ZT_Colour.h"
#include "ZT_View/Graphics/ZT_Context.h"
#include "ZT_View/Graphics/ZT_Graphic.h"
#include "ZT_View/Interface/ZT_View_Interface.h"
#include "ZT_View/ViewMan/ZT_ViewMan.h"
#include "ZT_View/ViewMan/ZT_ViewMessages.h"
#include "ZentrixFrame/ZT_Log.h"
#include "ZentrixFrame/ZT_ThreadContract.h"
#include "ZentrixFrame/ZT_parameter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Maps an envelope index 0..7 to its port. The numbering has a gap because the phase ports of
// envelopes 0..3 sit between the two groups of blocks: envelope 5 has its block on port 9 and its
// phase on port 13.
constexpr int32_t kMultiStageDataPorts[8] = {0, 1, 2, 3, 8, 9, 10, 11};
constexpr int32_t kMultiStagePhasePorts[8] = {4, 5, 6, 7, 12, 13, 14, 15};

const ZT_PortDescriptor* multiStagePorts() {
    static const int32_t kBlock[] = {0x504};
    static const int32_t kMeterType[] = {k_meter};
    // The descriptors hold pointers to the type arrays, so both are function statics and stay
    // valid after the call. Each entry's first number equals its position in the array;
    // kMultiStageDataPorts and kMultiStagePhasePorts rely on these numbers.
    static const ZT_PortDescriptor ports[ZT_View_MultiStage::kPorts] = {
        {0, "MSEG1", 1, kBlock},       {1, "MSEG2", 1, kBlock},       {2, "MSEG3", 1, kBlock},
        {3, "MSEG4", 1, kBlock},       {4, "Phase1", 1, kMeterType},  {5, "Phase2", 1, kMeterType},
        {6, "Phase3", 1, kMeterType},  {7, "Phase4", 1, kMeterType},  {8, "MSEG5", 1, kBlock},
        {9, "MSEG6", 1, kBlock},       {10, "MSEG7", 1, kBlock},      {11, "MSEG8", 1, kBlock},
        {12, "Phase5", 1, kMeterType}, {13, "Phase6", 1, kMeterType}, {14, "Phase7", 1, kMeterType},
        {15, "Phase8", 1, kMeterType},
    };
    return ports;
}

constexpr char kMultiStageColourNames[ZT_View_MultiStage::kColours][32] = {
    "Background", "Border",     "Dot",      "Line",      "Text",      "SelectDot", "Grid",
    "SelectLoop", "LoopRegion", "ShadeEnv", "LoopPoint", "PhaseLine", "OffLine",   "Fill"};
constexpr char kMultiStageGraphicNames[5][32] = {"Background", "EnvDrag0", "EnvDrag1", "EnvDrag2",
                                                 "MultiEnv"};

// int() of a float that may be huge or not a number: truncation toward
// zero within +-1e6, 0 for NaN.
int32_t multiStageInt(float v) {
    // NaN is the one value that differs from itself. It has to go before the clamp, which would
    // pass it through to an integer cast with no defined result.
    if (!(v == v)) return 0;
    return static_cast<int32_t>(std::clamp(v, -1.0e6f, 1.0e6f));
}

// Cubic Bernstein weights, which sum to 1 for any u: u = 0 gives c[0] exactly and u = 1 gives
// c[3]. The inner points c[1] and c[2] pull on the curve but generally do not lie on it.
vec2 multiStageBezierAt(const vec2 c[4], float u) {
    const float a = 1.0f - u;
    const float b0 = a * a * a, b1 = 3.0f * a * a * u, b2 = 3.0f * a * u * u, b3 = u * u * u;
    return {b0 * c[0].x + b1 * c[1].x + b2 * c[2].x + b3 * c[3].x,
            b0 * c[0].y + b1 * c[1].y + b2 * c[2].y + b3 * c[3].y};
}

}  // namespace

// One board for the whole process, built on first use, so every editor instance gets the same one.
// Because it is shared without a lock, the assertion keeps the render thread out.
ZT_View_MultiStage::Clipboard& ZT_View_MultiStage::clipboard() {
    ZT_AssertNotInRender();
    static Clipboard board;
    return board;
}

// The mask wraps an index outside 0..7 instead of reading past the table: 8 gives the port of
// envelope 0.
int32_t ZT_View_MultiStage::dataPort(int32_t envelope) {
    return kMultiStageDataPorts[envelope & 7];
}
int32_t ZT_View_MultiStage::phasePort(int32_t envelope) {
    return kMultiStagePhasePorts[envelope & 7];
}

// The inverse of dataPort(). Phase ports give -1 as well, and the callers use that to tell block
// ports from the rest.
int32_t ZT_View_MultiStage::envelopeOfPort(int32_t port) {
    for (int32_t e = 0; e < kEnvelopes; ++e)
        if (kMultiStageDataPorts[e] == port) return e;
    return -1;
}

// Builds segment k from points k and k + 1, so k must be below numSegments; the shape values are
// those of the left point. The inner controls start on the thirds of the chord, which draws a
// straight line when both shapes are 0. The shape of larger magnitude then applies alone, and bend
// wins a tie. From (0,0) to (1,1) with bend 0.5, the controls move halfway to the corner (1,0), to
// about (0.67,0.17) and (0.83,0.33).
void ZT_View_MultiStage::segmentBezier(const ZT_MSEGEnvelope& e, int32_t k, vec2 out[4]) {
    const ZT_MSEGPoint& a = e.points[k];
    const ZT_MSEGPoint& b = e.points[k + 1];
    const vec2 p0 = {a.time, a.level}, p3 = {b.time, b.level};
    vec2 p1 = {p0.x + 0.33333f * (p3.x - p0.x), p0.y + 0.33333f * (p3.y - p0.y)};
    vec2 p2 = {p0.x + 0.66667f * (p3.x - p0.x), p0.y + 0.66667f * (p3.y - p0.y)};
    const auto toward = [](vec2& p, vec2 corner, float m) {
        p.x += m * (corner.x - p.x);
        p.y += m * (corner.y - p.y);
    };
    // The corners of the box around the chord: "late" holds the first level until the end time,
    // "early" reaches the second level at once. A bend pulls both controls to one corner, an S
    // curve pulls them to opposite corners.
    const vec2 late = {p3.x, p0.y}, early = {p0.x, p3.y};
    if (std::fabs(a.sCurve) <= std::fabs(a.bend)) {
        const float m = std::fabs(a.bend);
        const vec2 c = a.bend >= 0.0f ? late : early;
        toward(p1, c, m);
        toward(p2, c, m);
    } else {
        const float m = std::fabs(a.sCurve);
        toward(p1, a.sCurve > 0.0f ? early : late, m);
        toward(p2, a.sCurve > 0.0f ? late : early, m);
    }
    out[0] = p0;
    out[1] = p1;
    out[2] = p2;
    out[3] = p3;
}

ZT_ViewControl* ZT_View_MultiStage::create(ZT_ViewMan* viewMan, const ZT_Rect* bounds) {
    auto* view = new ZT_View_MultiStage(viewMan, bounds);
    view->setFactory(&ZT_View_MultiStage::create);
    return view;
}

ZT_View_MultiStage::ZT_View_MultiStage(ZT_ViewMan* viewMan, const ZT_Rect* bounds)
    : ZT_ViewControl(viewMan, bounds) {
    nameAfterType(kTypeName);
    declareSlots(0, kPorts, multiStagePorts(), 0, nullptr, kColours, kMultiStageColourNames, 5,
                 kMultiStageGraphicNames, true);
    // The working block and the engine copy start out identical, so the first comparison in
    // readEngineBlocks() measures the engine's block against the same default that the editor
    // shows.
    for (int32_t e = 0; e < kEnvelopes; ++e)
        m_engineCopy[e] = m_env[e] = ZT_MSEGEnvelope::makeDefault();
    m_path.reserve(4 * (ZT_MSEGEnvelope::kPoints + 4));
    align();
}

int ZT_View_MultiStage::getPropertyList(ZT_PropertyDescriptor* list) {
    using D = ZT_PropertyDescriptor;
    // The base class fills the front of the list and returns its count; the entries here and those
    // of m_style continue from that index, so n has to be passed along the chain.
    int n = ZT_ViewControl::getPropertyList(list);
    list[n++] = D::makeInteger("layerOffset", &m_layerOffset, 0, 28, 0, 1);
    list[n++] = D::makeFloat("alpha icon off", &m_alphaIconOff, 0, 100, 100, 1);
    return m_style.addProperties(list, n);
}

// --- Blocks and ports ---

void ZT_View_MultiStage::loadModes() {
    const ZT_MSEGEnvelope& e = m_env[m_current];
    m_editMode = e.editMode();
    m_unitSnap = e.unitSnap();
    m_valueSnap = e.valueSnap();
}

// A block parameter's maxValue is read as its size in bytes. Clamping to the struct size keeps the
// memcpy and memcmp calls that use it inside ZT_MSEGEnvelope; an unconnected port gives 0, which
// turns them into no-ops.
int32_t ZT_View_MultiStage::blockBytes(int32_t envelope) {
    const ZT_parameter* p = getParamInfo(dataPort(envelope));
    if (p == nullptr) return 0;
    return std::clamp(multiStageInt(p->maxValue), 0, int32_t(sizeof(ZT_MSEGEnvelope)));
}

// Copies an incoming block into the working copy and repairs its counts there. Bytes beyond a
// short block keep their previous contents.
void ZT_View_MultiStage::takeBlock(int32_t envelope, const void* block, int32_t bytes) {
    ZT_MSEGEnvelope& e = m_env[envelope];
    std::memcpy(&e, block, size_t(bytes));
    // The engine copy keeps the bytes as received, before the clamps below. If it held the
    // repaired counts, a block with a bad count would differ from it on every timer tick and be
    // taken again each time.
    std::memcpy(&m_engineCopy[envelope], block, size_t(bytes));
    // A patch or engine may hold any counts: the editor works on 1..32
    // segments and a loop inside them.
    e.numSegments = std::clamp(e.numSegments, 1, ZT_MSEGEnvelope::kMaxSegments);
    // The order matters: loopEnd is limited by the segment count just repaired, then loopStart by
    // the repaired loopEnd. With 4 segments, a loop of 9..7 becomes 4..4.
    e.loopEnd = std::clamp(e.loopEnd, 0, e.numSegments);
    e.loopStart = std::clamp(e.loopStart, 0, e.loopEnd);
    if (envelope == m_current) loadModes();
}

void ZT_View_MultiStage::connectParameterPort(int32_t n, ZT_parameter* parameter) {
    const int32_t e = envelopeOfPort(n);
    if (parameter != nullptr && e >= 0) {
        bool lowerConnected = false;
        // The editor opens on the lowest connected envelope. The test includes e itself and runs
        // before the base class stores the connection, so reconnecting a port that is already in
        // use does not switch the current envelope.
        for (int32_t k = 0; k <= e; ++k)
            if (getParamInfo(dataPort(k)) != nullptr) lowerConnected = true;
        if (!lowerConnected) {
            m_current = e;
            loadModes();
        }
    }
    ZT_ViewControl::connectParameterPort(n, parameter);
}

void ZT_View_MultiStage::setParameterValue(int32_t n, void* value) {
    const int32_t e = envelopeOfPort(n);
    if (e < 0) return;
    if (value == nullptr || getParamInfo(n) == nullptr) {
        ZT_STD::printv(
            "ZT_View_MultiStage::setParameterValue ( int inNumPort, void* inValue ) value NULL");
        return;
    }
    ZT_ViewControl::setParameterValue(n, value);
    // send() passes the address of the working block itself. When that pointer comes back there is
    // nothing to take, and copying the block onto itself would be an overlapping memcpy.
    if (value == &m_env[e]) return;
    takeBlock(e, value, blockBytes(e));
}

// Hands a block straight to the view interface by parameter ID. Ports that carry no block, and a
// control without an interface, take the base class path.
void ZT_View_MultiStage::sendParameterValue(int32_t n, void* value) {
    const int32_t e = envelopeOfPort(n);
    const ZT_parameter* p = getParamInfo(n);
    ZT_View_Interface* d = m_viewMan != nullptr ? m_viewMan->getViewInterface() : nullptr;
    if (e < 0 || p == nullptr || d == nullptr || value == nullptr)
        return ZT_ViewControl::sendParameterValue(n, value);
    d->view_setParameter(p->ParamID, value);
    // Remembers what was just sent, so that readEngineBlocks() does not mistake the editor's own
    // change for a new block from the engine.
    std::memcpy(&m_engineCopy[e], value, size_t(blockBytes(e)));
}

// Every edit ends here after changing the current block in place. The whole block goes out, not
// just the changed point.
void ZT_View_MultiStage::send() {
    changeParameterValue(dataPort(m_current), &m_env[m_current]);
}

void ZT_View_MultiStage::receiveMessage(ZT_Object* sender, int32_t id, int32_t argument,
                                        void* data) {
    if (id == ZT_ViewMessage_ModulatorUsage && data != nullptr) {
        const char* name = static_cast<const char*>(data);
        for (int32_t e = 0; e < kEnvelopes; ++e) {
            char expected[8];
            std::snprintf(expected, sizeof expected, "MSEG%d", e + 1);
            // The name must match exactly, so "MSEG3" reaches index 2 only, and a message about an
            // unconnected envelope changes nothing.
            if (std::strcmp(name, expected) != 0 || getParamInfo(dataPort(e)) == nullptr) continue;
            const bool inUse = argument != 0;
            if (inUse != m_inUse[e]) {
                m_inUse[e] = inUse;
                redraw();
            }
        }
    }
    ZT_ViewControl::receiveMessage(sender, id, argument, data);
}

void ZT_View_MultiStage::setVisible(bool visible, uint32_t layerMask, bool withSiblings) {
    ZT_ViewControl::setVisible(visible, layerMask, withSiblings);
    int32_t n = 0;
    // Finds the lowest set bit of the layer mask, which picks the envelope after subtracting
    // m_layerOffset. Mask 0x40 with an offset of 4 gives bit 6 and envelope 2. The test for a
    // nonzero mask is what lets the loop end.
    if (visible && (layerMask & 1u) == 0 && layerMask != 0)
        while (((layerMask >> n) & 1u) == 0) ++n;
    const int32_t e = n - m_layerOffset;
    if (e >= 0 && e < kEnvelopes && getParamInfo(dataPort(e)) != nullptr) {
        m_current = e;
        loadModes();
    }
}

// --- Geometry ---

ZT_Rect ZT_View_MultiStage::envelopeArea() const {
    const ZT_Rect& b = m_bounds;
    return {b.x + 5.0f, b.y + 12.0f, b.w - 10.0f, b.h - 28.0f};
}

// Derives the drawn span from the nominal one by rounding the pixels per time unit to a whole
// number. A width of 401 with a span of 4 gives 100.25 pixels per unit, rounded to 100, so the
// drawn span becomes 4.01. Call it after any change to m_span or m_offset: the mapping functions
// read only the drawn pair.
void ZT_View_MultiStage::align() {
    const ZT_Rect a = envelopeArea();
    const float u = a.w > 0.0f ? a.w / m_span : 0.0f;
    const float whole = std::floor(u + 0.5f);
    // An area narrower than half a pixel per unit has no whole pixels to
    // align to: the nominal span stands.
    m_drawSpan = whole >= 1.0f ? m_span * u / whole : m_span;
    m_drawOffset = m_offset + (a.w > 0.0f ? (std::floor(a.x) - a.x) / a.w * m_drawSpan : 0.0f);
}

float ZT_View_MultiStage::timeToX(float t) const {
    const ZT_Rect a = envelopeArea();
    return a.x + (t - m_drawOffset) / m_drawSpan * a.w;
}

// Screen y grows downward, so level 1 lies on the top edge of the area and level 0 on the bottom
// edge. yToLevel() is the inverse and, like xToTime(), does not clamp; callers limit the result
// themselves.
float ZT_View_MultiStage::levelToY(float v) const {
    const ZT_Rect a = envelopeArea();
    return a.y + a.h - v * a.h;
}

float ZT_View_MultiStage::xToTime(float x) const {
    const ZT_Rect a = envelopeArea();
    // An area without width cannot be divided by; every x then maps to the left edge's time.
    return a.w > 0.0f ? m_drawOffset + (x - a.x) / a.w * m_drawSpan : m_drawOffset;
}

float ZT_View_MultiStage::yToLevel(float y) const {
    const ZT_Rect a = envelopeArea();
    return a.h > 0.0f ? (a.y + a.h - y) / a.h : 0.0f;
}

int32_t ZT_View_MultiStage::nearestPoint(const vec2& p) {
    const ZT_MSEGEnvelope& e = cur();
    int32_t best = -1;
    // Distances are squared, so 59 means a reach of about 7.7 pixels. The comparison is strict: of
    // several points at the same place, the one with the lowest index is returned, and -1 means
    // that none is near.
    float bestDistance = 59.0f;
    for (int32_t i = 0; i <= e.numSegments; ++i) {
        const float dx = timeToX(e.points[i].time) - p.x, dy = levelToY(e.points[i].level) - p.y;
        const float d = dx * dx + dy * dy;
        if (d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    return best;
}

// Tests p against boxes around short chords of the curve rather than solving for the distance. The
// second series is offset by 0.1, so its boxes span the joints of the first; its -1 entry ends the
// loop, as it has one sample fewer.
bool ZT_View_MultiStage::hitsSegment(int32_t k, const vec2& p) {
    vec2 c[4];
    segmentBezier(cur(), k, c);
    for (vec2& q : c) q = {timeToX(q.x), levelToY(q.y)};
    static constexpr float kSeries[2][6] = {{0.0f, 0.2f, 0.4f, 0.6f, 0.8f, 1.0f},
                                            {0.1f, 0.3f, 0.5f, 0.7f, 0.9f, -1.0f}};
    for (const auto& series : kSeries) {
        vec2 previous = multiStageBezierAt(c, series[0]);
        for (int32_t i = 1; i < 6 && series[i] >= 0.0f; ++i) {
            const vec2 s = multiStageBezierAt(c, series[i]);
            float top = std::min(previous.y, s.y), height = std::fabs(s.y - previous.y);
            // A nearly flat chord would give a box too thin to hit. It gains 2.5 pixels above and
            // below, so a level line can be caught within a band of 5 pixels.
            if (height < 5.0f) {
                top -= 2.5f;
                height += 5.0f;
            }
            const float left = std::min(previous.x, s.x), width = std::fabs(s.x - previous.x);
            if (p.x >= left && p.x <= left + width && p.y >= top && p.y <= top + height)
                return true;
            previous = s;
        }
    }
    return false;
}

// --- Editing ---

void ZT_View_MultiStage::deletePoint(int32_t f) {
    ZT_MSEGEnvelope& e = cur();
    if (e.numSegments <= 1 || f < 1 || f > e.numSegments) return;
    for (int32_t i = f; i < e.numSegments; ++i) e.points[i] = e.points[i + 1];
    if (f < e.loopStart) --e.loopStart;
    if (f <= e.loopEnd) --e.loopEnd;
    if (e.loopStart > e.loopEnd) e.loopStart = e.loopEnd;
    --e.numSegments;
}

// Fits the view to the envelope: the span becomes the last point's time rounded up, but at least
// 4. A last time of 5.2 gives 6, and 2.5 gives 4.
void ZT_View_MultiStage::mouseDoubleClick(const vec2& point, uint32_t modifiers) {
    const ZT_MSEGEnvelope& e = cur();
    m_span = std::max(4.0f, std::ceil(e.points[e.numSegments].time));
    m_offset = 0.0f;
    align();
    redraw();
}

// Tries the targets in a fixed order and the first match wins, so a point is grabbed before the
// segment beneath it, and the envelope menu opens only where neither is hit. The chosen m_dragMode
// decides what dragTo() and mouseUp() do.
bool ZT_View_MultiStage::mouseDown(const vec2& point, uint32_t modifiers) {
    const ZT_Rect& b = m_bounds;
    const vec2 p = point;
    m_pressPoint = m_reference = p;
    m_pressPointer = m_viewMan != nullptr ? m_viewMan->getLastMousePosition() : p;
    m_havePreviousDrag = false;
    m_moved = false;
    // A point drag may have scrolled m_drawOffset without touching m_offset. Recomputing the
    // mapping first makes all the hit tests below use one consistent view.
    align();
    ZT_MSEGEnvelope& e = cur();
    const bool control = (modifiers & ZT_Modifier::Control) != 0;
    const bool command = (modifiers & ZT_Modifier::Command) != 0;
    const bool option = (modifiers & ZT_Modifier::Option) != 0;
    // 1. The edit-mode buttons.
    if (p.y > b.y + b.h - 16.0f + 2.0f) {
        for (int32_t k = 0; k < 3; ++k) {
            const ZT_Rect& r = m_buttons[k];
            if (!m_buttonKnown[k] || p.x < r.x || p.x > r.x + r.w || p.y < r.y || p.y > r.y + r.h)
                continue;
            if (k == m_editMode) return false;
            m_editMode = k;
            e.modeWord = ZT_MSEGEnvelope::makeModeWord(m_editMode, m_unitSnap, m_valueSnap);
            send();
            redraw();
            return false;
        }
    }
    // 2. The loop strip.
    if (p.y < b.y + 12.0f - 2.0f) {
        const float startX = timeToX(e.points[e.loopStart].time);
        const float sx = startX - 3.0f, ex = timeToX(e.points[e.loopEnd].time) + 3.0f;
        int32_t mode = kDragNone;
        if (std::fabs(sx - p.x) < 8.0f)
            mode = e.loopStart == e.loopEnd && p.x > startX ? kLoopEndDrag : kLoopStartDrag;
        else if (std::fabs(ex - p.x) < 8.0f)
            mode = kLoopEndDrag;
        if (mode != kDragNone) {
            m_dragMode = mode;
            redraw();
            return true;
        }
    }
    // 3. A point.
    const int32_t f = nearestPoint(p);
    if (f >= 0) {
        m_grabbed = f;
        // The distance from the pointer to the point's centre is added back during the drag, so a
        // point grabbed off centre does not jump.
        m_grabOffset = {timeToX(e.points[f].time) - p.x, levelToY(e.points[f].level) - p.y};
        if (control) {
            showPointMenu(p);
            return false;
        }
        if (command) {
            if (e.numSegments <= 1) return false;
            deletePoint(f);
            m_grabbed = -1;
            send();
            m_dragMode = kDeleteSweep;
            redraw();
            return true;
        }
        m_shiftAtPress = (modifiers & ZT_Modifier::Shift) != 0;
        // Option swaps the two drags: in edit mode 2 a plain drag draws levels and Option moves
        // the point, in the other modes it is the reverse.
        m_dragMode =
            (m_editMode == 2 && !option) || (m_editMode != 2 && option) ? kDrawLevels : kMovePoint;
        redraw();
        return true;
    }
    const float t = xToTime(p.x);
    // 4. Command on empty space adds a point.
    if (command) {
        // Inserting writes up to index numSegments + 1, so a full envelope has to be refused
        // before anything moves.
        if (e.numSegments >= ZT_MSEGEnvelope::kMaxSegments) return false;
        ZT_MSEGPoint added;
        added.time = std::clamp(t, 0.0f, ZT_MSEGEnvelope::kMaxTime);
        added.level = std::clamp(yToLevel(p.y), 0.0f, 1.0f);
        // Finds the first point later than the new one, or the place after the last point. With
        // times 0, 1 and 2, a point at 1.5 goes to index 2. Point 0 is not compared, so the new
        // point cannot come before it.
        int32_t at = e.numSegments + 1;
        for (int32_t j = 0; j < e.numSegments; ++j)
            if (e.points[j + 1].time > added.time) {
                at = j + 1;
                break;
            }
        // Moves points from the end backward; going forward would overwrite points not yet moved.
        for (int32_t i = e.numSegments + 1; i > at; --i) e.points[i] = e.points[i - 1];
        // The new point splits a segment, and shapes are stored in a segment's left point. Copying
        // them gives both halves the shape of the old segment.
        added.sCurve = e.points[at - 1].sCurve;
        added.bend = e.points[at - 1].bend;
        e.points[at] = added;
        if (at <= e.loopStart) ++e.loopStart;
        if (at <= e.loopEnd) ++e.loopEnd;
        ++e.numSegments;
        send();
        redraw();
        return false;
    }
    // 5. A segment.
    if (t >= e.points[0].time && t < e.points[e.numSegments].time) {
        for (int32_t k = 0; k < e.numSegments; ++k) {
            if (!(e.points[k].time <= t && t < e.points[k + 1].time)) continue;
            if (!hitsSegment(k, p)) break;
            ZT_MSEGPoint& s = e.points[k];
            // Clears the shape that segmentBezier() ignores at present. The curve does not change,
            // but the drag then starts from the visible shape alone and no hidden value can take
            // over.
            if (std::fabs(s.sCurve) <= std::fabs(s.bend))
                s.sCurve = 0.0f;
            else
                s.bend = 0.0f;
            m_startSCurve = s.sCurve;
            m_startBend = s.bend;
            m_optionAtPress = option;
            m_grabbedSegment = k;
            m_dragMode = kBendSegment;
            redraw();
            return true;
        }
    }
    // 6. The envelope menu.
    if (control) {
        showEnvelopeMenu(p);
        return false;
    }
    // 7. Pan and zoom.
    m_startSCurve = m_startBend = 0.0f;
    m_dragMode = kPanZoom;
    return true;
}

// Applies one drag step to q. With `send` false neither the block is sent nor a redraw asked for.
// The parameter hides the method of the same name, hence this->send().
void ZT_View_MultiStage::dragTo(const vec2& q, bool send) {
    ZT_MSEGEnvelope& e = cur();
    const ZT_Rect a = envelopeArea();
    const float dx = m_reference.x - q.x, dy = m_reference.y - q.y;
    switch (m_dragMode) {
        case kMovePoint: {
            const int32_t f = m_grabbed;
            if (f < 0 || f > e.numSegments) break;
            ZT_MSEGPoint& pt = e.points[f];
            float level = a.h > 0.0f ? (a.h - (q.y + m_grabOffset.y - a.y)) / a.h : 0.0f;
            level = std::clamp(level, 0.0f, 1.0f);
            float time = 0.0f;
            if (f > 0) {
                // A point cannot go before its predecessor. Its successor limits it too, except in
                // edit mode 1, where the later points move along. Point 0 skips this block and
                // stays at time 0.
                time = std::max(xToTime(q.x + m_grabOffset.x), e.points[f - 1].time);
                if (f == e.numSegments)
                    time = std::min(time, ZT_MSEGEnvelope::kMaxTime);
                else if (time > e.points[f + 1].time && m_editMode != 1)
                    time = e.points[f + 1].time;
            }
            if (time == pt.time && level == pt.level) break;
            // Scrolls the drawn view just enough to keep the moved point inside it. m_offset is
            // left alone, so the next align() returns to the previous view.
            if (time > pt.time && time - m_drawSpan > m_drawOffset)
                m_drawOffset = time - m_drawSpan;
            if (time < pt.time && time < m_drawOffset) m_drawOffset = time;
            // Snapping rounds to the nearest step unless Shift was down at the press. With
            // m_unitSnap 4, a time of 1.3 becomes int(5.7) / 4 = 1.25.
            if (!m_shiftAtPress) {
                if (m_unitSnap > 0)
                    time = std::min(
                        ZT_MSEGEnvelope::kMaxTime,
                        float(int32_t(time * float(m_unitSnap) + 0.5f)) / float(m_unitSnap));
                if (m_valueSnap > 0)
                    level = std::min(1.0f, float(int32_t(level * float(m_valueSnap) + 0.5f)) /
                                               float(m_valueSnap));
            }
            if (m_editMode == 1) {
                // Edit mode 1 shifts this point and all later ones equally, keeping their spacing:
                // moving the point at 1 to 1.5 takes its neighbour from 2 to 2.5. Points that
                // reach kMaxTime stop there and can pile up. The shift has to be taken before
                // pt.time changes.
                const float shift = time - pt.time;
                for (int32_t i = f; i <= e.numSegments; ++i)
                    e.points[i].time =
                        std::min(ZT_MSEGEnvelope::kMaxTime, e.points[i].time + shift);
            } else {
                pt.time = time;
            }
            pt.level = level;
            if (send) this->send();
            break;
        }
        case kPanZoom: {
            // Zoom moves in steps of 0.25 units for every 4 pixels of vertical travel.
            // m_reference.y advances only when the span changes, so slow movements add up until
            // they make a step.
            const float z = float(int32_t(dy * 0.25f)) * 0.25f;
            const float span = std::clamp(m_span + z, 1.0f, ZT_MSEGEnvelope::kMaxTime);
            const float step = span - m_span;
            if (step != 0.0f) {
                m_span = span;
                // Offsets the change of span so that the time under the pointer stays in place. At
                // the middle of the area, a span growing by 1 moves the offset back by 0.5.
                if (a.w > 0.0f) m_offset += (a.x - q.x) * step / a.w;
                m_reference.y = q.y;
            }
            if (a.w > 0.0f) m_offset += dx * m_span / a.w;
            m_offset = std::clamp(m_offset, 0.0f, ZT_MSEGEnvelope::kMaxTime - m_span);
            m_reference.x = q.x;
            align();
            if (send) redraw();
            // Returns instead of breaking, because the shared ending would set the whole reference
            // to q and lose the vertical travel not yet used for zooming.
            return;
        }
        case kBendSegment: {
            if (dy == 0.0f) break;
            const int32_t k = m_grabbedSegment;
            if (k < 0) break;
            m_startSCurve += dx * 0.01f;
            m_startBend += dy * 0.01f;
            const float s = std::clamp(m_startSCurve, -1.0f, 1.0f);
            const float bend = std::clamp(m_startBend, -1.0f, 1.0f);
            // With Option held at the press, every segment receives the same shape, replacing
            // whatever each had before.
            const int32_t from = m_optionAtPress ? 0 : k;
            const int32_t to = m_optionAtPress ? e.numSegments - 1 : k;
            for (int32_t i = from; i <= to; ++i) {
                e.points[i].sCurve = s;
                e.points[i].bend = bend;
            }
            if (send) this->send();
            m_moved = true;
            break;
        }
        case kDrawLevels: {
            int32_t hit = -1;
            // The pointer's x alone selects the point, within 6 pixels, so one sweep can set many
            // levels. Where several points share a column, the last one is taken.
            for (int32_t i = 0; i <= e.numSegments; ++i)
                if (std::fabs(timeToX(e.points[i].time) - q.x) <= 6.0f) hit = i;
            if (hit < 0) break;
            const float level = std::clamp(yToLevel(q.y), 0.0f, 1.0f);
            if (level != e.points[hit].level) {
                e.points[hit].level = level;
                if (send) this->send();
            }
            break;
        }
        case kDeleteSweep: {
            const int32_t f = nearestPoint(q);
            if (f < 0 || e.numSegments < 2) break;
            deletePoint(f);
            if (send) this->send();
            break;
        }
        case kLoopStartDrag:
        case kLoopEndDrag: {
            const float t = xToTime(q.x);
            const bool start = m_dragMode == kLoopStartDrag;
            int32_t& index = start ? e.loopStart : e.loopEnd;
            int32_t found = index;
            // A positive dx means leftward movement. The handle then goes to the first point right
            // of the pointer, otherwise to the last point left of it. With points at 0, 1, 2 and
            // 3, dragging the start from point 2 to time 0.4 picks point 1. The search ranges stop
            // at the other handle, which keeps loopStart <= loopEnd.
            if (dx > 0.0f) {
                const int32_t from = start ? 0 : e.loopStart,
                              to = start ? e.loopStart - 1 : e.loopEnd - 1;
                for (int32_t i = from; i <= to; ++i)
                    if (e.points[i].time > t) {
                        found = i;
                        break;
                    }
            } else {
                const int32_t from = start ? e.loopEnd : e.numSegments,
                              to = start ? e.loopStart + 1 : e.loopEnd + 1;
                for (int32_t i = from; i >= to; --i)
                    if (e.points[i].time < t) {
                        found = i;
                        break;
                    }
            }
            if (found != index) {
                index = found;
                if (send) this->send();
            }
            break;
        }
        default:
            return;
    }
    m_reference = q;
    if (send) redraw();
}

void ZT_View_MultiStage::mouseDrag(const vec2& point, uint32_t modifiers) {
    if (m_dragMode == kDragNone) return;
    // Repeated events at an unchanged position are dropped, so a resting pointer does not send the
    // block again.
    if (m_havePreviousDrag && point.x == m_previousDrag.x && point.y == m_previousDrag.y) return;
    m_previousDrag = point;
    m_havePreviousDrag = true;
    dragTo(point, true);
}

void ZT_View_MultiStage::mouseUp(const vec2& point, uint32_t modifiers) {
    ZT_STD::printv("void ZT_View_MultiStage::mouseUp ( ZT_Point *inPoint )");
    ZT_STD::printv("mode %d", m_dragMode);
    ZT_STD::printv("didMouse %d", m_moved ? 1 : 0);
    m_grabbed = -1;
    ZT_MSEGEnvelope& e = cur();
    if (m_dragMode == kBendSegment) {
        // A press on a segment without a bending drag is a click, and it straightens the segment,
        // or all of them if Option was down at the press.
        if (!m_moved && m_grabbedSegment >= 0) {
            const int32_t from = m_optionAtPress ? 0 : m_grabbedSegment;
            const int32_t to = m_optionAtPress ? e.numSegments - 1 : m_grabbedSegment;
            for (int32_t i = from; i <= to; ++i) e.points[i].sCurve = e.points[i].bend = 0.0f;
        }
        m_grabbedSegment = -1;
    }
    send();
    m_dragMode = kDragNone;
    redraw();
}

// --- Timer ---

void ZT_View_MultiStage::readEngineBlocks() {
    ZT_View_Interface* d = m_viewMan != nullptr ? m_viewMan->getViewInterface() : nullptr;
    if (d == nullptr || m_dragMode != kDragNone) return;
    for (int32_t e = 0; e < kEnvelopes; ++e) {
        const ZT_parameter* p = getParamInfo(dataPort(e));
        if (p == nullptr) continue;
        const void* block = d->getParameterValue(p->ParamID);
        const int32_t bytes = blockBytes(e);
        // The comparison is with the last block received or sent, not with the working copy, whose
        // counts may have been repaired. An unchanged block therefore costs one memcmp and no
        // redraw.
        if (block == nullptr || std::memcmp(block, &m_engineCopy[e], size_t(bytes)) == 0) continue;
        takeBlock(e, block, bytes);
        if (e == m_current) redraw();
    }
}

void ZT_View_MultiStage::timer() {
    if (!isVisible(false)) return;
    readEngineBlocks();
    if (m_pointerMode == 0) return;
    float phase = 0.0f;
    if (!ZT_ControlPolling::currentValue(*this, getParamInfo(phasePort(m_current)), phase)) return;
    const float threshold = m_pointerMode == 1 ? 0.1f : 0.02f;
    // m_lastPhase changes only on a redraw, so small steps add up. In pointer mode 1, a phase
    // going from 0.50 to 0.55 draws nothing, and reaching 0.61 does. The absolute difference also
    // catches the jump back when the phase restarts.
    if (std::fabs(phase - m_lastPhase) > threshold) {
        m_lastPhase = phase;
        redraw();
    }
}
