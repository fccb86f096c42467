// The multipoint wave editor's blocks, ports, mouse and menus (painting in
// ZT_View_MultipointPaint.cpp). The rules of the module:
// - the two blocks are the editor's own copies; an edit changes them and
//   sends the changed block whole (ZT_ViewControl::changeParameterValue);
// - the curve code of ZT_MultipointWaves serves the display, the
//   summaries and insertion alike;
// - every index computed from a position or a block value stays inside
//   its array; an area of no width or height edits nothing.
#include "ZT_View/Controls/Curves/ZT_View_Multipoint.h"

#include "Platform/ZT_EditorKeys.h"
#include "Platform/ZT_ProcessLifetime.h"
#include "ZT_View/ControlBase/ZT_ParameterMenu.h"
#include "ZT_View/ControlBase/ZT_PropertyDescriptor.h"
#include "ZT_View/Controls/Curves/ZT_MultipointWaves.h"
#include "ZT_View/Controls/Curves/ZT_View_MultiOrder.h"
#include "ZT_View/Controls/ZT_ControlMenus.h"
#include "ZT_View/ViewMan/ZT_ViewMan.h"
#include "ZT_View/ViewMan/ZT_ViewMessages.h"
#include "ZT_View/ZT_MenuItem.h"
#include "ZentrixFrame/ZT_Log.h"
#include "ZentrixFrame/ZT_ThreadContract.h"
#include "ZentrixFrame/ZT_parameter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

namespace MW = ZT_MultipointWaves;

const ZT_PortDescriptor* multipointPorts() {
    static const int32_t kCurveKind[] = {0x204};
    static const int32_t kRowsKind[] = {0x404};
    static const int32_t kSelectKind[] = {k_float};
    static const int32_t kModeKind[] = {k_integer};
    static const ZT_PortDescriptor ports[ZT_View_Multipoint::kPorts] = {
        {0, "Curve", 1, kCurveKind},
        {1, "Wavetables", 1, kRowsKind},
        {2, "Select", 1, kSelectKind},
        {3, "Mode", 1, kModeKind}};
    return ports;
}

constexpr char kMultipointColourNames[ZT_View_Multipoint::kColours][32] = {
    "Background", "Border", "Dot", "Line", "Text", "SelectDot", "MorphCurve", "Curve Fill"};

// int() of a float that may be huge or not a number: truncation toward
// zero within +-1e6, 0 for NaN.
int32_t multipointInt(float v) {
    if (!(v == v)) return 0;
    return static_cast<int32_t>(std::clamp(v, -1.0e6f, 1.0e6f));
}

// A process-wide object (ZT_ProcessLifetime.h): an editor that a host
// closes after the module's static destructors still leaves it.
std::vector<const void*>& multipointLiveEditors() {
    ZT_AssertNotInRender();
    static ZT_Platform::ProcessObject<std::vector<const void*>> live;
    return *live;
}

// The buffers getWaveSummary and renderWave hand out, shared by all
// editors of the process.
float g_multipointRendered[ZT_View_Multipoint::kRendered];
float g_multipointSummary[ZT_View_Multipoint::kRendered];

}  // namespace

ZT_View_Multipoint::Clipboard& ZT_View_Multipoint::clipboard() {
    ZT_AssertNotInRender();
    static Clipboard board;
    return board;
}

bool ZT_View_Multipoint::isLive(const void* editor) {
    const auto& live = multipointLiveEditors();
    return editor != nullptr && std::find(live.begin(), live.end(), editor) != live.end();
}

ZT_ViewControl* ZT_View_Multipoint::create(ZT_ViewMan* viewMan, const ZT_Rect* bounds) {
    auto* view = new ZT_View_Multipoint(viewMan, bounds);
    view->setFactory(&ZT_View_Multipoint::create);
    return view;
}

ZT_View_Multipoint::ZT_View_Multipoint(ZT_ViewMan* viewMan, const ZT_Rect* bounds)
    : ZT_ViewControl(viewMan, bounds) {
    nameAfterType(kTypeName);
    declareSlots(0, kPorts, multipointPorts(), 0, nullptr, kColours, kMultipointColourNames, 1,
                 ZT_CurveEditorLooks::kGraphicNames, false);
    multipointLiveEditors().push_back(this);
}

ZT_View_Multipoint::~ZT_View_Multipoint() {
    auto& live = multipointLiveEditors();
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
    if (m_strip != nullptr) m_strip->editorGone(this);
}

int ZT_View_Multipoint::getPropertyList(ZT_PropertyDescriptor* list) {
    return m_style.addProperties(list, ZT_ViewControl::getPropertyList(list));
}

void ZT_View_Multipoint::receiveMessage(ZT_Object* sender, int32_t id, int32_t argument,
                                        void* data) {
    // An order strip's "Attach MultiPoint" submenu: every editor adds itself.
    if (id == ZT_ViewMessage_CollectTypeTargets && data != nullptr) {
        const auto* ask = static_cast<const ZT_ViewTypeTargets*>(data);
        if (std::strcmp(ask->type, kTypeName) == 0)
            ZT_ControlMenus::addLinkTarget(*this, argument, ask->current);
    }
    ZT_ViewControl::receiveMessage(sender, id, argument, data);
}

// --- Values ---

int32_t ZT_View_Multipoint::pointCount() const {
    return MW::pointCount(m_curve);
}

int32_t ZT_View_Multipoint::selectedCount() const {
    return int32_t(std::count(m_selected, m_selected + kSlots, true));
}

void ZT_View_Multipoint::invalidate(int32_t wave) {
    if (m_strip != nullptr) m_strip->invalidateThumbnail(wave);
}

void ZT_View_Multipoint::invalidateAll() {
    for (int32_t w = 0; w < kWaves; ++w) invalidate(w);
}

void ZT_View_Multipoint::setParameterValue(int32_t n, void* value) {
    if (n < 0 || n >= kPorts) return;
    if (n <= kSelect) ZT_ViewControl::setParameterValue(n, value);
    const ZT_parameter* p = getParamInfo(n);
    if (n == kCurve || n == kWavetables) {
        if (value == &m_curve || value == &m_rows) return;
        if (value == nullptr || p == nullptr) {
            ZT_STD::printv(
                "ZT_View_Multipoint::setParameterValue ( int inNumPort, void* inValue ) value "
                "NULL\n");
            return;
        }
        const int32_t size = multipointInt(p->maxValue);
        void* block = n == kCurve ? static_cast<void*>(&m_curve) : static_cast<void*>(&m_rows);
        const int32_t capacity = n == kCurve ? int32_t(sizeof m_curve) : int32_t(sizeof m_rows);
        if (n == kWavetables && size != capacity)
            ZT_STD::printv("oops... Wavevalues size is %d\n", size);
        const size_t bytes = size_t(std::clamp(size, 0, capacity));
        // The view interface shows every bound control what was sent, the
        // sender included: the editor's own block coming back as the
        // interface's copy changes no wave.
        if (std::memcmp(block, value, bytes) == 0) return;
        std::memcpy(block, value, bytes);
        invalidateAll();
        return;
    }
    if (value == nullptr) return;
    const float v = *static_cast<const float*>(value);
    if (n == kSelect) {
        m_selectPosition = v - (p != nullptr ? p->minValue : 0.0f);
        if (!(std::fabs(m_selectPosition) < 1.0e6f)) m_selectPosition = 0.0f;
        const int32_t wave = int32_t(std::roundf(m_selectPosition));
        if (wave != m_current) {
            m_current = std::clamp(wave, 0, kWaves - 1);
            if (m_strip != nullptr) m_strip->selectCell(m_current);
        }
        redraw();
        return;
    }
    const int32_t mode = MW::modeOf(v);
    if (mode == m_mode) return;
    m_mode = mode;
    invalidateAll();
    redraw();
}

void ZT_View_Multipoint::sendCurve() {
    changeParameterValue(kCurve, &m_curve);
}
void ZT_View_Multipoint::sendRows() {
    changeParameterValue(kWavetables, &m_rows);
}
void ZT_View_Multipoint::sendWave() {
    m_mode == 2 ? sendRows() : sendCurve();
}

// --- The order strip's operations ---

void ZT_View_Multipoint::selectWave(int32_t n) {
    m_current = std::clamp(n, 0, kWaves - 1);
    if (const ZT_parameter* p = getParamInfo(kSelect)) {
        float v = float(m_current) + p->minValue;
        changeParameterValue(kSelect, &v);
    }
    redraw();
}

void ZT_View_Multipoint::moveWave(int32_t a, int32_t b) {
    MW::moveWave(m_curve, m_rows, m_mode, a, b);
    sendWave();
    redraw();
}

void ZT_View_Multipoint::copyWave(int32_t a, int32_t b) {
    if (a == b) return;
    MW::copyWave(m_curve, m_rows, m_mode, a, b);
    sendWave();
    redraw();
}

void ZT_View_Multipoint::morphWaves(int32_t a, int32_t b) {
    if (std::abs(a - b) <= 1) return;
    MW::morphWaves(m_curve, m_rows, m_mode, a, b);
    sendWave();
    redraw();
}

void ZT_View_Multipoint::setOrderStrip(ZT_View_MultiOrder* strip) {
    if (m_strip != nullptr && m_strip != strip) {
        ZT_View_MultiOrder* replaced = m_strip;
        m_strip = nullptr;
        replaced->editorGone(this);
    }
    m_strip = strip;
    if (m_strip != nullptr) m_strip->selectCell(m_current);
}

const float* ZT_View_Multipoint::renderWave(int32_t n) {
    MW::renderWave(m_curve, m_rows, std::clamp(n, 0, kWaves - 1), m_mode, g_multipointRendered);
    return g_multipointRendered;
}

const float* ZT_View_Multipoint::getWaveSummary(int32_t n, int32_t count) {
    renderWave(n);
    MW::summarise(g_multipointRendered, std::clamp(count, 1, kRendered), g_multipointSummary);
    return g_multipointSummary;
}

// --- Geometry ---

ZT_Rect ZT_View_Multipoint::waveArea() const {
    const ZT_Rect& b = m_bounds;
    return {b.x + 5.0f, b.y + 5.0f, b.w - 10.0f, b.h - 10.0f};
}

vec2 ZT_View_Multipoint::dotPosition(int32_t i) const {
    const ZT_Rect a = waveArea();
    const int32_t m = pointCount();
    const int32_t w = m_current;
    if (i >= m) return {a.x + a.w, a.y + (m_curve.value[w][0] + 1.0f) * a.h / 2.0f};
    i = std::clamp(i, 0, m - 1);
    return {a.x + m_curve.x[w][i] * a.w, a.y + (m_curve.value[w][i] + 1.0f) * a.h / 2.0f};
}

// The nearest dot below a squared distance of 59 (of equals the earlier);
// the end dot (index m) stands for P0. -1 when none.
int32_t ZT_View_Multipoint::hitPoint(const vec2& p) const {
    const int32_t m = pointCount();
    int32_t best = -1;
    float bestDistance = 60.0f;
    for (int32_t i = 0; i <= m; ++i) {
        const vec2 q = dotPosition(i);
        const float d = (q.x - p.x) * (q.x - p.x) + (q.y - p.y) * (q.y - p.y);
        if (d < 59.0f && d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    return best;
}

// --- Mouse ---

bool ZT_View_Multipoint::pressRows(const vec2& point, uint32_t modifiers) {
    if ((modifiers & ZT_Modifier::Control) != 0) {
        showRowMenu(point);
        return false;
    }
    m_drag = (modifiers & ZT_Modifier::Command) != 0  ? kZeros
             : (modifiers & ZT_Modifier::Option) != 0 ? kStraight
                                                      : kFreehand;
    const ZT_Rect a = waveArea();
    if (a.w > 0.0f && a.h > 0.0f && point.x >= a.x && point.x <= a.x + a.w && point.y >= a.y &&
        point.y <= a.y + a.h) {
        const int32_t index = multipointInt((point.x - a.x) * 127.0f / a.w);
        if (index >= 0 && index < kSamples) {
            m_rows.samples[m_current][index] =
                m_drag == kZeros
                    ? 0.0f
                    : std::clamp((a.y + a.h / 2.0f - point.y) / (a.h / 2.0f), -1.0f, 1.0f);
            m_lastSample = index;
            sendRows();
        }
    }
    return true;
}

bool ZT_View_Multipoint::mouseDown(const vec2& point, uint32_t modifiers) {
    m_pressPoint = m_last = m_previousDrag = point;
    m_pressPointer = m_viewMan != nullptr ? m_viewMan->getLastMousePosition() : point;
    m_dragHappened = false;
    m_rubberBand = false;
    if (m_mode == 2) {
        m_lastSample = -1;
        return pressRows(point, modifiers);
    }
    const int32_t m = pointCount();
    const int32_t hit = hitPoint(point);
    const int32_t slot = hit == m ? 0 : hit;
    const bool shift = (modifiers & ZT_Modifier::Shift) != 0;
    const bool option = (modifiers & ZT_Modifier::Option) != 0;
    const bool command = (modifiers & ZT_Modifier::Command) != 0;
    const ZT_Rect a = waveArea();
    if ((modifiers & ZT_Modifier::Control) != 0) {
        if (command && hit < 0 && m < kSlots && a.w > 0.0f && a.h > 0.0f) {
            MW::insertPoint(m_curve, m_mode, m_current, (point.x - a.x) / a.w,
                            (point.y - a.y) / a.h * 2.0f - 1.0f, m_selected);
            sendCurve();
            invalidateAll();
            redraw();
            return false;
        }
        if (command && slot > 0 && m > ZT_MultipointCurveBlock::kMinPoints) {
            m_pendingRemove = slot;
            runCommand(kRemovePoint);
            return false;
        }
        showPointMenu(point, hit);
        return false;
    }
    if (hit < 0) {
        if (!shift) std::fill(m_selected, m_selected + kSlots, false);
        m_rubberBand = true;
        m_limit = {point.x, point.y, 0.0f, 0.0f};
        redraw();
        return true;
    }
    if (shift) {
        m_selected[slot] = !m_selected[slot];
        redraw();
        return false;
    }
    if (!m_selected[slot]) {
        std::fill(m_selected, m_selected + kSlots, false);
        m_selected[slot] = true;
    }
    m_drag = (option ? kTensionIn : 0) + (command ? kTensionOut : 0);
    // How far the selection may travel: inside 0..1 and -1..1.
    float hLo = -1.0f, hHi = 1.0f, vLo = -2.0f, vHi = 2.0f;
    const int32_t w = m_current;
    for (int32_t i = 0; i < m; ++i) {
        if (!m_selected[i]) continue;
        if (i > 0) {
            hLo = std::max(hLo, -m_curve.x[w][i]);
            hHi = std::min(hHi, 1.0f - m_curve.x[w][i]);
        }
        vLo = std::max(vLo, -(m_curve.value[w][i] + 1.0f));
        vHi = std::min(vHi, 1.0f - m_curve.value[w][i]);
    }
    m_limit = {point.x + hLo * a.w, point.y + vLo * a.h / 2.0f, (hHi - hLo) * a.w,
               (vHi - vLo) * a.h / 2.0f};
    redraw();
    return true;
}

void ZT_View_Multipoint::mouseDrag(const vec2& point, uint32_t modifiers) {
    if (!m_rubberBand && point.x == m_previousDrag.x && point.y == m_previousDrag.y) return;
    m_previousDrag = point;
    dragTo(point, true);
}

void ZT_View_Multipoint::dragPoints(const vec2& q) {
    const ZT_Rect a = waveArea();
    if (!(a.w > 0.0f && a.h > 0.0f)) return;
    const int32_t m = pointCount();
    const int32_t w = m_current;
    if (m_drag != kMovePoints) {
        const float d = q.y - m_last.y;
        for (int32_t i = 0; i < m; ++i) {
            if (!m_selected[i]) continue;
            if (m_drag & kTensionIn)
                m_curve.tensionIn[w][i] =
                    std::clamp(m_curve.tensionIn[w][i] + 0.01f * d, -1.0f, 1.0f);
            if (m_drag & kTensionOut)
                m_curve.tensionOut[w][i] =
                    std::clamp(m_curve.tensionOut[w][i] + 0.01f * d, -1.0f, 1.0f);
        }
        m_last = q;
        return;
    }
    const vec2 c = {std::clamp(q.x, m_limit.x, m_limit.x + m_limit.w),
                    std::clamp(q.y, m_limit.y, m_limit.y + m_limit.h)};
    const vec2 d = {m_last.x - c.x, m_last.y - c.y};
    // A point that changes place keeps its flags, so each moves once.
    bool done[kSlots] = {};
    float(*arrays[4])[kWaves][kSlots] = {&m_curve.x, &m_curve.value, &m_curve.tensionIn,
                                         &m_curve.tensionOut};
    const auto swap = [&](int32_t i, int32_t j) {
        for (auto* array : arrays) std::swap((*array)[w][i], (*array)[w][j]);
        std::swap(m_selected[i], m_selected[j]);
        std::swap(done[i], done[j]);
    };
    for (int32_t i = 0; i < m; ++i) {
        if (!m_selected[i] || done[i]) continue;
        done[i] = true;
        const float dx = i == 0 ? 0.0f : d.x / a.w;
        m_curve.value[w][i] = std::clamp(m_curve.value[w][i] - 2.0f * d.y / a.h, -1.0f, 1.0f);
        if (i == 0) continue;
        float& x = m_curve.x[w][i];
        x -= dx;
        int32_t j = i;
        if (dx < 0.0f) {
            x = std::min(x, 1.0f);
            while (j + 1 < m && m_curve.x[w][j + 1] < m_curve.x[w][j]) {
                swap(j, j + 1);
                ++j;
            }
        } else if (dx > 0.0f) {
            x = std::max(x, 0.0f);
            while (j - 1 > 0 && m_curve.x[w][j - 1] > m_curve.x[w][j]) {
                swap(j, j - 1);
                --j;
            }
        }
    }
    m_last = c;
}

void ZT_View_Multipoint::dragTo(const vec2& q, bool send) {
    const ZT_Rect a = waveArea();
    if (m_mode == 2) {
        if (!(a.w > 0.0f && a.h > 0.0f)) return;
        const int32_t index = multipointInt((q.x - a.x) * 128.0f / a.w);
        if (index < 0 || index >= kSamples) return;
        const float v = m_drag == kZeros
                            ? 0.0f
                            : std::clamp((a.y + a.h / 2.0f - q.y) / (a.h / 2.0f), -1.0f, 1.0f);
        float* row = m_rows.samples[m_current];
        row[index] = v;
        if (m_lastSample >= 0 && std::abs(index - m_lastSample) > 1) {
            const int32_t from = m_lastSample;
            const float to = row[from];
            const int32_t step = from > index ? 1 : -1;
            for (int32_t k = index + step; k != from; k += step)
                row[k] = v + (to - v) * float(k - index) / float(from - index);
        }
        if (m_drag != kStraight) m_lastSample = index;
        if (send) sendRows();
        return;
    }
    if (m_rubberBand) {
        const vec2 o = m_pressPoint;
        m_limit = {std::min(o.x, q.x) - 1.0f, std::min(o.y, q.y) - 1.0f,
                   std::fabs(q.x - o.x) + 2.0f, std::fabs(q.y - o.y) + 2.0f};
        if (send) redraw();
        return;
    }
    dragPoints(q);
    m_dragHappened = true;
    if (send) sendCurve();
}

void ZT_View_Multipoint::mouseUp(const vec2& point, uint32_t modifiers) {
    mouseDrag(point, modifiers);
    if (m_mode != 2 && m_rubberBand) {
        const ZT_Rect& r = m_limit;
        const int32_t m = pointCount();
        for (int32_t i = 0; i <= m; ++i) {
            const vec2 q = dotPosition(i);
            if (q.x >= r.x && q.x <= r.x + r.w && q.y >= r.y && q.y <= r.y + r.h)
                m_selected[i == m ? 0 : i] = true;
        }
    } else {
        invalidate(m_current);
    }
    m_dragHappened = false;
    m_rubberBand = false;
    m_drag = 0;
    redraw();
}

// --- Menus ---

void ZT_View_Multipoint::showPointMenu(const vec2& point, int32_t hit) {
    ZT_ParameterMenu menu(*this, point);
    if (!menu.isOpen()) return;
    const int32_t m = pointCount();
    const ZT_Rect a = waveArea();
    if (hit < 0 && m < kSlots && a.w > 0.0f && a.h > 0.0f) {
        m_pendingX = (point.x - a.x) / a.w;
        m_pendingValue = (point.y - a.y) / a.h * 2.0f - 1.0f;
        menu.action(kInsertPoint, "insert point");
        menu.separator();
    }
    const int32_t slot = hit == m ? 0 : hit;
    if (slot > 0 && m > ZT_MultipointCurveBlock::kMinPoints) {
        m_pendingRemove = slot;
        menu.action(kRemovePoint, "remove point");
        menu.separator();
    }
    const bool any = selectedCount() > 0;
    menu.action(kSmooth, any ? "smooth selected" : "all smooth");
    menu.action(kLinear, any ? "linear selected" : "all linear");
    menu.action(kPeaks, any ? "peaks selected" : "all peaks");
    menu.separator();
    menu.action(kDistribute, "distribute all");
    menu.action(kLineUp, selectedCount() >= 3 ? "line up selected" : "clear");
    menu.separator();
    menu.action(kCopyWaveset, "copy waveset");
    if (clipboard().filled) menu.action(kPasteWaveset, "paste waveset");
    menu.separator();
    menu.addParameterItems();
    menu.show();
}

void ZT_View_Multipoint::showRowMenu(const vec2& point) {
    ZT_ParameterMenu menu(*this, point);
    if (!menu.isOpen()) return;
    menu.action(kBlur, "blur");
    menu.action(kSharpen, "sharpen");
    menu.action(kMaximize, "maximize");
    menu.separator();
    menu.action(kCopyWaveset, "copy waveset");
    if (clipboard().filled) menu.action(kPasteWaveset, "paste waveset");
    menu.show();
}

bool ZT_View_Multipoint::menuCommand(const vec2& point, int32_t value, int32_t index,
                                     ZT_MenuItem* item) {
    if (value == 0 && item != nullptr &&
        ZT_ControlMenus::itemCommand(item) == ZT_MenuCommand::Action) {
        runCommand(ZT_ControlMenus::itemArgument(item));
        return true;
    }
    return ZT_ViewControl::menuCommand(point, value, index, item);
}

void ZT_View_Multipoint::lineUpSelected() {
    const int32_t m = pointCount();
    const int32_t w = m_current;
    int32_t s = -1, e = -1;
    for (int32_t i = 0; i < m; ++i)
        if (m_selected[i]) {
            if (s < 0) s = i;
            e = i;
        }
    if (s < 0) {
        ZT_STD::printv("damn, havn't found selected start...\n");
        return;
    }
    if (e < 0) {
        ZT_STD::printv("damn, havn't found selected end...\n");
        return;
    }
    const float* x = m_curve.x[w];
    float* v = m_curve.value[w];
    float distance = x[e] - x[s];
    if (distance == 0.0f) distance = 1e-9f;
    const float slope = s == 0 ? 0.0f : (v[e] - v[s]) / distance;
    for (int32_t i = s + 1; i < m; ++i)
        if (m_selected[i]) v[i] = std::clamp(v[s] + (x[i] - x[s]) * slope, -1.0f, 1.0f);
    sendCurve();
}

void ZT_View_Multipoint::runCommand(int32_t argument) {
    const int32_t m = pointCount();
    const int32_t w = m_current;
    switch (argument) {
        case kCopyWaveset:
            clipboard().curve = m_curve;
            clipboard().rows = m_rows;
            clipboard().filled = true;
            return;
        case kPasteWaveset:
            if (!clipboard().filled) return;
            m_curve = clipboard().curve;
            m_rows = clipboard().rows;
            std::fill(m_selected, m_selected + kSlots, false);
            sendCurve();
            sendRows();
            break;
        case kInsertPoint:
            if (MW::insertPoint(m_curve, m_mode, w, m_pendingX, m_pendingValue, m_selected) < 0)
                return;
            sendCurve();
            invalidateAll();
            break;
        case kRemovePoint:
            if (!MW::removePoint(m_curve, m_pendingRemove, m_selected)) return;
            invalidateAll();
            sendCurve();
            break;
        case kSmooth:
        case kLinear:
        case kPeaks: {
            const float tension = argument == kSmooth   ? 1.0f / 3.0f
                                  : argument == kLinear ? 0.0f
                                                        : -1.0f;
            const bool any = selectedCount() > 0;
            for (int32_t i = 0; i < kSlots; ++i)
                if (!any || m_selected[i])
                    m_curve.tensionIn[w][i] = m_curve.tensionOut[w][i] = tension;
            sendCurve();
            break;
        }
        case kDistribute:
            for (int32_t i = 1; i < m; ++i) m_curve.x[w][i] = float(i) / float(m);
            sendCurve();
            break;
        case kLineUp:
            if (selectedCount() >= 3) {
                lineUpSelected();
            } else {
                for (int32_t i = 1; i < m; ++i) m_curve.value[w][i] = m_curve.value[w][0];
                sendCurve();
            }
            break;
        case kBlur:
        case kSharpen:
            MW::filterRow(m_rows.samples[w], argument == kBlur ? 0.25f : -0.1f,
                          argument == kBlur ? 0.5f : 0.8f);
            sendRows();
            break;
        case kMaximize:
            MW::maximizeRow(m_rows.samples[w]);
            sendRows();
            break;
        default:
            return;
    }
    redraw();
}
