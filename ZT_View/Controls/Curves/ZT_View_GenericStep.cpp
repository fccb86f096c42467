// The step editor's data, ports, geometry, mouse, timer and painting. The
// rules of the module:
// - the 128 values are the editor's own copy; every edit clamps them to
//   -1..1 and sends the whole block (ZT_ViewControl::changeParameterValue);
// - the backup taken at each editing press (and each menu command) is the
//   reference every drag step starts from, so a drag that moves back over
//   its range restores what it passed;
// - geometry is recomputed from the bounds and the count at every paint
//   and event; no image is cached.
#include "ZT_View/Controls/Curves/ZT_View_GenericStep.h"

#include "Platform/ZT_EditorKeys.h"
#include "ZT_View/ControlBase/ZT_PropertyDescriptor.h"
#include "ZT_View/Controls/Curves/ZT_CurveEditorLooks.h"
#include "ZT_View/Controls/Curves/ZT_CurveRandom.h"
#include "ZT_View/Controls/ZT_ControlPolling.h"
#include "ZT_View/Graphics/ZT_Colour.h"
#include "ZT_View/Graphics/ZT_Context.h"
#include "ZT_View/Graphics/ZT_Graphic.h"
#include "ZT_View/Interface/ZT_View_Interface.h"
#include "ZT_View/ViewMan/ZT_ViewMan.h"
#include "ZentrixFrame/ZT_Log.h"
#include "ZentrixFrame/ZT_StepCounts.h"
#include "ZentrixFrame/ZT_ThreadContract.h"
#include "ZentrixFrame/ZT_parameter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// The tables are function-local statics, so the returned pointer stays valid for the whole run.
// Each row's first number equals its place in the table, and kPorts fixes the number of rows.
const ZT_PortDescriptor* stepPorts() {
    static const int32_t kBlock[] = {0x904};
    static const int32_t kMeterType[] = {k_meter};
    static const int32_t kInteger[] = {k_integer};
    static const ZT_PortDescriptor ports[ZT_View_GenericStep::kPorts] = {
        {0, "Steps", 1, kBlock},      {1, "Meter", 1, kMeterType},    {2, "NumSteps", 1, kInteger},
        {3, "StepMode", 1, kInteger}, {4, "WaveMode", 1, kMeterType}, {5, "WaveVal", 1, kMeterType},
    };
    return ports;
}

// A step value as the editor holds it: -1..1, and 0 for what is not a
// number (a broken patch or engine block).
float stepValue(float v) {
    // NaN is the one value that differs from itself. It is caught first because std::clamp
    // compares with < and would hand a NaN straight through.
    if (!(v == v)) return 0.0f;
    return std::clamp(v, -1.0f, 1.0f);
}

// int() of a float that may be huge or not a number (a broken value from
// the engine): truncation toward zero within +-1e6, 0 for NaN.
int32_t stepIndexOf(float v) {
    // Converting a float outside the int range is undefined, hence the clamp before the cast.
    // Truncation means 3.9 gives 3 and -0.9 gives 0, so a position slightly left of the first step
    // still counts as step 0.
    if (!(v == v)) return 0;
    return static_cast<int32_t>(std::clamp(v, -1.0e6f, 1.0e6f));
}

}  // namespace

// One board is shared by all step editors and is built on the first call. The reference gives
// direct access and there is no lock, so callers must respect the assertion on the first line.
ZT_View_GenericStep::Clipboard& ZT_View_GenericStep::clipboard() {
    ZT_AssertNotInRender();
    static Clipboard board;
    return board;
}

// The tool is one setting shared by all step editors, not a member of each. Returning a reference
// lets callers both read and assign it; applyTool reads it afresh at each drag step.
int32_t& ZT_View_GenericStep::drawTool() {
    ZT_AssertNotInRender();
    static int32_t tool = kErase;
    return tool;
}

ZT_ViewControl* ZT_View_GenericStep::create(ZT_ViewMan* viewMan, const ZT_Rect* bounds) {
    auto* view = new ZT_View_GenericStep(viewMan, bounds);
    view->setFactory(&ZT_View_GenericStep::create);
    return view;
}

ZT_View_GenericStep::ZT_View_GenericStep(ZT_ViewMan* viewMan, const ZT_Rect* bounds)
    : ZT_ViewControl(viewMan, bounds) {
    nameAfterType(kTypeName);
    // Its timer only reads the engine's play position and steps.
    setTimerFollowsEngine(true);
    declareSlots(0, kPorts, stepPorts(), 0, nullptr, ZT_CurveEditorLooks::kColours,
                 ZT_CurveEditorLooks::kColourNames, 1, ZT_CurveEditorLooks::kGraphicNames, true);
    // The factor and offset map 0..1 onto -1..1, so 0.75 becomes 0.5. The backup gets the same
    // values, so that a restore reads defined data even before the first press.
    for (float& s : m_steps) s = 2.0f * ZT_CurveRandom::next() - 1.0f;
    std::copy(std::begin(m_steps), std::end(m_steps), m_backup);
    // Because the tool is shared, building another editor also puts the editors already open back
    // to erase.
    drawTool() = kErase;
}

// The base class fills the list first, and its result is handed to the style, which continues from
// there.
int ZT_View_GenericStep::getPropertyList(ZT_PropertyDescriptor* list) {
    return m_style.addProperties(list, ZT_ViewControl::getPropertyList(list));
}

// Null when there is no view manager. Callers test the result before they use it.
ZT_View_Interface* ZT_View_GenericStep::door() const {
    return m_viewMan != nullptr ? m_viewMan->getViewInterface() : nullptr;
}

// --- Ports ---

void ZT_View_GenericStep::connectParameterPort(int32_t n, ZT_parameter* parameter) {
    // A maximum strictly between 16 and 32 marks a parameter whose value is an index into the
    // table of step counts; with any other maximum, such as 128, the value is the count itself.
    if (parameter != nullptr && n == kNumSteps)
        m_table = parameter->maxValue > 16.0f && parameter->maxValue < 32.0f;
    // For the step block, maxValue is the size in bytes, four per step: 64 gives 16 steps. The
    // block sets the count only while m_table is false, so it matters which of the two ports is
    // connected first.
    if (parameter != nullptr && n == kSteps && !m_table && parameter->type == 0x904)
        m_count = std::clamp(stepIndexOf(parameter->maxValue) / 4, 1, kMaxSteps);
    ZT_ViewControl::connectParameterPort(n, parameter);
}

// Copies whole floats only and cuts the size to the editor's array. With a short block the steps
// behind it keep their old values. The caller must supply at least the given number of bytes.
void ZT_View_GenericStep::setSteps(const void* block, int32_t bytes) {
    const int32_t count = std::clamp(bytes, 0, int32_t(sizeof(ZT_StepBlock))) / 4;
    std::memcpy(m_steps, block, size_t(count) * 4);
    for (int32_t i = 0; i < count; ++i) m_steps[i] = stepValue(m_steps[i]);
}

void ZT_View_GenericStep::setParameterValue(int32_t n, void* value) {
    const ZT_parameter* p = getParamInfo(n);
    if (value != nullptr && p != nullptr) {
        float v = 0.0f;
        // For the step port, value points to the whole block; for the other ports it points to one
        // float, so only those are read into v.
        if (n != kSteps) std::memcpy(&v, value, sizeof v);
        if (n == kStepMode) {
            const int32_t mode = stepIndexOf(v);
            if (mode != m_stepMode) redraw();
            m_stepMode = mode;
        } else if (n == kNumSteps) {
            const int32_t k = stepIndexOf(v);
            // In table mode the index is limited to the entries of the table; otherwise the value
            // itself is held to 1..kMaxSteps. Either way a broken value cannot lead outside the
            // arrays.
            const int32_t count = m_table
                                      ? ZT_StepCounts::kTable[std::clamp(k, 0, kTableEntries - 1)]
                                      : std::clamp(k, 1, kMaxSteps);
            if (count != m_count) redraw();
            m_count = count;
        } else if (n == kSteps && value != m_steps) {
            // This branch is skipped when value is m_steps itself: there is nothing new to take
            // over, and memcpy may not copy an array onto itself. The engine copy is stored before
            // clamping, so an engine value of 1.5 still matches byte for byte at the next tick.
            const int32_t bytes =
                std::clamp(stepIndexOf(p->maxValue), 0, int32_t(sizeof(ZT_StepBlock)));
            // What arrives here is the engine's block (or another editor's
            // copy of it): the tick compares against it.
            std::memcpy(m_engineCopy, value, size_t(bytes));
            m_engineBytes = bytes;
            setSteps(value, bytes);
        }
    }
    // The base class is told in every case, including a null value or a port with no parameter.
    ZT_ViewControl::setParameterValue(n, value);
}

void ZT_View_GenericStep::fillStepInfo(int32_t index) {
    const ZT_parameter* p = getParamInfo(kSteps);
    ZT_View_Interface* d = door();
    ZT_displayInfo* info = m_viewMan != nullptr ? m_viewMan->getDisplayInfo(0) : nullptr;
    if (p == nullptr || info == nullptr) return;
    // A position outside the steps shows the nearest one. The text counts from 1 and uses percent,
    // so index 4 with value 0.25 reads "#5=25.00".
    const int32_t i = clampedIndex(index);
    info->object = d != nullptr ? d->getModuleInfo(p->moduleIndex) : nullptr;
    std::snprintf(info->name, sizeof info->name, "Step Value");
    std::snprintf(info->value, sizeof info->value, "#%d=%.2f", i + 1, double(m_steps[i] * 100.0f));
    m_viewMan->displayInfoChanged(0, true);
}

void ZT_View_GenericStep::sendParameterValue(int32_t n, void* value) {
    // Only the step block takes the path below; the other ports use the base class.
    if (n != kSteps) return ZT_ViewControl::sendParameterValue(n, value);
    const ZT_parameter* p = getParamInfo(kSteps);
    ZT_View_Interface* d = door();
    if (p == nullptr || d == nullptr || value == nullptr) return;
    d->view_setParameter(p->ParamID, value);
    const int32_t bytes = std::clamp(stepIndexOf(p->maxValue), 0, int32_t(sizeof(ZT_StepBlock)));
    // Recording what was just sent keeps the editor's own edit from looking like a change by the
    // engine at the next tick. The copy takes maxValue bytes, so value must point to a block at
    // least that large.
    std::memcpy(m_engineCopy, value, size_t(bytes));
    m_engineBytes = bytes;
    fillStepInfo(m_editIndex);
}

void ZT_View_GenericStep::sendSteps() {
    // Passes m_steps itself, not a copy. If the same pointer comes back through setParameterValue,
    // the test there recognises it.
    changeParameterValue(kSteps, m_steps);
}

// --- Geometry ---

void ZT_View_GenericStep::updateGeometry() {
    const ZT_Rect& b = m_bounds;
    // A margin of 5 pixels is kept on every side; stepArea() repeats the same numbers and has to
    // change together with this line.
    m_area = {b.x + 5.0f, b.y + 5.0f, b.w - 10.0f, b.h - 10.0f};
    const float n = static_cast<float>(std::clamp(m_count, 1, kMaxSteps));
    // With a width of 300 and 128 steps, 2.34 is floored to 2, so the steps cover 256 pixels and
    // the rest stays free at the right. With a width of 100 the floor would be 0, so each step
    // gets 0.78 pixels instead.
    const float whole = std::floor(m_area.w / n);
    // Whole pixels per step as long as a step gets one; below that the
    // steps share the pixels (a narrow editor with 128 steps), and an
    // area of no width has no steps to hit.
    m_stepWidth = whole >= 1.0f ? whole : (m_area.w > 0.0f ? m_area.w / n : 0.0f);
}

ZT_Rect ZT_View_GenericStep::stepArea() const {
    // Computes the rectangle from the bounds alone, so it works in a const method and does not
    // depend on an earlier updateGeometry.
    const ZT_Rect& b = m_bounds;
    return {b.x + 5.0f, b.y + 5.0f, b.w - 10.0f, b.h - 10.0f};
}

void ZT_View_GenericStep::stepGeometry(int32_t index, float* x, float* y) {
    updateGeometry();
    // An index outside the array counts as value 0, which lies on the centre line; x is still
    // extrapolated for it.
    const float v = index >= 0 && index < kMaxSteps ? m_steps[index] : 0.0f;
    // x is the left edge of the step. For y, 1 is the top of the area and -1 the bottom: with the
    // area starting at 5 and 100 high, 0.5 gives 5 + 50 - 25 = 30. Either pointer may be null.
    if (x != nullptr) *x = m_area.x + static_cast<float>(index) * m_stepWidth;
    if (y != nullptr) *y = m_area.y + m_area.h / 2.0f - (m_area.h / 2.0f) * v;
}

void ZT_View_GenericStep::pointToStep(const vec2& point, int32_t* index, float* value) {
    // The inverse of stepGeometry. Neither result is clamped: a point outside the area gives an
    // index below 0 or past the count, or a value beyond -1..1. Callers must limit the index
    // before they use it on an array.
    updateGeometry();
    if (index != nullptr)
        *index = m_stepWidth > 0.0f ? stepIndexOf((point.x - m_area.x) / m_stepWidth) : 0;
    if (value != nullptr) {
        const float half = m_area.h / 2.0f;
        *value = half > 0.0f ? (m_area.y + half - point.y) / half : 0.0f;
    }
}

int32_t ZT_View_GenericStep::clampedIndex(int32_t index) const {
    // The count is held to at least 1 first, so the upper limit is never below 0, as std::clamp
    // requires.
    return std::clamp(index, 0, std::clamp(m_count, 1, kMaxSteps) - 1);
}

// --- Workbench ---

void ZT_View_GenericStep::prepareWorkbench() {
    // Packs the steps a tool may change into one gapless list: with steps 2, 5 and 6 selected,
    // m_work holds three entries. The values come from the backup, not from m_steps, so repeated
    // drag steps do not add up.
    const int32_t n = std::clamp(m_count, 1, kMaxSteps);
    m_workCount = 0;
    for (int32_t i = 0; i < n; ++i)
        if (!m_selectionActive || m_selected[i] != 0) m_work[m_workCount++] = m_backup[i];
    // Tools read m_untouched and write m_work, so an entry can still be read after its place in
    // m_work has been overwritten.
    std::copy(m_work, m_work + m_workCount, m_untouched);
    ZT_STD::printv("prepareWorkbench - %d samples", m_workCount);
}

void ZT_View_GenericStep::commitWorkbench() {
    // Walks the steps in the same order and with the same test as prepareWorkbench, which is how
    // entry k finds its step again. Count and selection must therefore not change between the two
    // calls.
    const int32_t n = std::clamp(m_count, 1, kMaxSteps);
    int32_t k = 0;
    for (int32_t i = 0; i < n && k < m_workCount; ++i)
        if (!m_selectionActive || m_selected[i] != 0) m_steps[i] = m_work[k++];
    ZT_STD::printv("commitWorkbench - %d samples", m_workCount);
}

void ZT_View_GenericStep::restoreUnselected() {
    if (!m_selectionActive) return;
    // Covers the whole array, not just the current count, because erase and line drags can write
    // past the count.
    for (int32_t i = 0; i < kMaxSteps; ++i)
        if (m_selected[i] == 0) m_steps[i] = m_backup[i];
}

// --- Mouse ---

bool ZT_View_GenericStep::mouseDown(const vec2& point, uint32_t modifiers) {
    // Uses the same condition as draw(), so a press has no effect while the wave is shown instead
    // of the steps.
    if (m_display == 0 || getParamInfo(kSteps) == nullptr) return false;
    if ((modifiers & ZT_Modifier::Control) != 0) {
        showMenu(point);
        return false;
    }
    updateGeometry();
    m_lockIndex = -1;
    m_clickOutside = false;
    vec2 p = point;
    // In line mode the corners sit on the left edges of the steps. Half a step is added so that
    // the nearest corner is hit: with steps 10 wide, a press at 27 becomes 32 and takes step 3,
    // whose corner is at 30.
    if (m_stepMode == kLineMode) p.x += m_stepWidth / 2.0f;
    pointToStep(p, &m_pressIndex, &m_pressValue);
    m_hover = m_pressIndex;
    const int32_t n = std::clamp(m_count, 1, kMaxSteps);
    const bool pressInBlock = m_pressIndex >= 0 && m_pressIndex < kMaxSteps;
    // Shift edits the selection, not the values, so no backup is taken. A first press clears old
    // marks and starts a selection, a press on a marked step removes marks, and any other press
    // extends. In that last case applyDrag sets the mark, at the latest on release.
    if ((modifiers & ZT_Modifier::Shift) != 0) {
        if (!m_selectionActive) {
            std::fill(std::begin(m_selected), std::end(m_selected), uint8_t{0});
            if (pressInBlock) m_selected[m_pressIndex] = 1;
            m_selectionActive = true;
            m_dragMode = kSelect;
        } else if (pressInBlock && m_selected[m_pressIndex] != 0) {
            m_selected[m_pressIndex] = 0;
            m_dragMode = kDeselect;
        } else {
            m_dragMode = kSelect;
        }
        redraw();
        return true;
    }
    // Must come before the first write of the press, since line and tool drags, the workbench and
    // restoreUnselected all go back to these values.
    std::copy(std::begin(m_steps), std::end(m_steps), m_backup);
    m_editIndex = clampedIndex(m_pressIndex);
    // Option and Command write nothing at the press. mouseUp runs applyDrag once more, so a click
    // without movement still takes effect.
    if ((modifiers & ZT_Modifier::Option) != 0) {
        m_dragMode = kLine;
        return true;
    }
    if ((modifiers & ZT_Modifier::Command) != 0) {
        m_dragMode = kTool;
        return true;
    }
    m_dragMode = kFreehand;
    // In bar mode a press on the played step ties the drag to that step, however far the mouse
    // moves sideways. Steps under 6 pixels are hard to hit, so there a press within 4 steps and
    // less than 0.5 in value is enough: with step 40 playing at 0.1, a press on 43 at 0.3 locks to
    // 40.
    if (m_stepMode == kBars && m_played >= 0 && m_played < n) {
        const bool wide = m_stepWidth >= 6.0f;
        const bool lock = wide ? m_pressIndex == m_played
                               : std::abs(m_pressIndex - m_played) < 5 &&
                                     std::fabs(m_pressValue - m_steps[m_played]) < 0.5f;
        if (lock) m_lockIndex = m_pressIndex = m_played;
    }
    // Stored after the lock, which may have moved m_pressIndex, so that the first drag segment
    // starts at the locked step.
    m_previousIndex = m_pressIndex;
    m_previousValue = m_pressValue;
    m_editIndex = clampedIndex(m_pressIndex);
    const bool pressSelected =
        m_pressIndex >= 0 && m_pressIndex < kMaxSteps && m_selected[m_pressIndex] != 0;
    // With an active selection, a press beside it changes no value yet. If the release comes on
    // the same step, mouseUp drops the selection.
    if (m_selectionActive && !pressSelected) {
        m_clickOutside = true;
    } else if (m_pressIndex >= 0 && m_pressIndex < n) {
        // A press in the margin can give a value beyond 1, so it is clamped. The block is sent
        // only if the step really changes.
        const float v = stepValue(m_pressValue);
        if (v != m_steps[m_pressIndex]) {
            m_steps[m_pressIndex] = v;
            sendSteps();
        }
    }
    return true;
}

void ZT_View_GenericStep::applyTool(int32_t index, float value, int32_t from, int32_t to) {
    const int32_t n = std::clamp(m_count, 1, kMaxSteps);
    // The vertical distance since the press drives scale, shift and fine. Results may leave -1..1
    // or touch unselected steps here; applyDrag clamps and restores afterwards.
    const float dv = value - m_pressValue;
    switch (drawTool()) {
        case kErase:
            // Clears only the span between press and pointer. applyDrag has already restored the
            // steps outside it, so moving back brings erased steps back.
            for (int32_t j = std::max(from, 0); j <= std::min(to, kMaxSteps - 1); ++j)
                m_steps[j] = 0.0f;
            break;
        case kScale:
            // Dragging up by 0.5 multiplies by 1.5, so 0.5 becomes 0.75. Down by 1 gives 0, and
            // further down the signs flip.
            for (int32_t j = 0; j < n; ++j) m_steps[j] = m_backup[j] * (1.0f + dv);
            break;
        case kShift: {
            prepareWorkbench();
            const int32_t m = m_workCount;
            if (m == 0) break;
            // Rotates the packed list by the steps moved. From 5 to 7 with 16 entries gives -2,
            // since % keeps the sign, and then 14; entry 2 now reads old entry 0, so the pattern
            // moves right by two.
            int32_t o = (m_pressIndex - index) % m;
            if (o < 0) o += m;
            for (int32_t k = 0; k < m; ++k) {
                float x = m_untouched[(o + k) % m] + dv;
                if (!std::isfinite(x)) x = 0.0f;
                // Values wrap round instead of being cut, so the shape survives at the other end:
                // 1.3 becomes -0.7 and -1.2 becomes 0.8. Exactly 1 and -1 stay as they are.
                if (x > 1.0f) x -= 2.0f * std::ceil((x - 1.0f) / 2.0f);
                if (x < -1.0f) x += 2.0f * std::ceil((-1.0f - x) / 2.0f);
                m_work[k] = x;
            }
            commitWorkbench();
            break;
        }
        case kWarp: {
            prepareWorkbench();
            const int32_t m = m_workCount;
            const float top = 0.9999f, bottom = 0.0001f;
            // Levels are mapped to 0..1 and kept off both ends, because log(0) is infinite and
            // log(1) is 0, which would break the division. ey bends the curve so that the pressed
            // level lands on the pointer's level: from 0.5 to 0.25 it is 2.
            const float yc = std::clamp(m_pressValue * 0.5f + 0.5f, bottom, top);
            const float yo = std::clamp(value * 0.5f + 0.5f, bottom, top);
            const float ey = std::log(yo) / std::log(yc);
            const float fn = static_cast<float>(n);
            const float pc = std::clamp(static_cast<float>(m_pressIndex) / fn, bottom, top);
            const float po = std::clamp(static_cast<float>(index) / fn, bottom, top);
            // Chosen so that the pointer's phase raised to ex gives the pressed phase. Press at
            // 0.25 and drag to 0.5, and ex is 2: position 0.5 then reads the source at 0.25, so
            // the shape follows the mouse.
            const float ex = std::log(pc) / std::log(po);
            ZT_STD::printv("warpPhase %f - %d sampels", double(ex), m);
            // One step has no phase to warp (the spacing would divide by 0).
            if (m < 2) break;
            const float spacing = 1.0f / static_cast<float>(m - 1);
            float t = 0.0f;
            for (int32_t k = 0; k < m; ++k) {
                float s = std::max(std::pow(t, ex) * static_cast<float>(m - 1), 0.0f);
                // Summing up t can end slightly above 1, and a large ex can enlarge that. The
                // negated test catches NaN too, and both cases fall back to the last entry.
                if (!(s < static_cast<float>(m))) s = static_cast<float>(m - 1);
                const int32_t j = static_cast<int32_t>(s);
                // Reads between two entries by linear interpolation; the min keeps the right
                // neighbour inside the list when j is the last entry.
                const float a = m_untouched[j], b = m_untouched[std::min(j + 1, m - 1)];
                const float source = a + (b - a) * (s - static_cast<float>(j));
                // Goes to 0..1 for the power and back: with ey = 2, a source of 0 becomes 0.5,
                // then 0.25, then -0.5. Backup values lie in -1..1, so the base is not negative,
                // which pow would answer with NaN.
                m_work[k] = std::pow((source + 1.0f) * 0.5f, ey) * 2.0f - 1.0f;
                t += spacing;
            }
            commitWorkbench();
            break;
        }
        case kFine:
            for (int32_t j = 0; j < n; ++j)
                m_steps[j] = std::trunc(m_backup[j] * 100.0f + dv) * 0.01f;
            break;
        default:
            break;
    }
}

void ZT_View_GenericStep::applyDrag(const vec2& point) {
    const int32_t n = std::clamp(m_count, 1, kMaxSteps);
    int32_t under = 0;
    float value = 0.0f;
    pointToStep(point, &under, &value);
    // As soon as the index under the pointer differs from the press index, this is a drag and no
    // longer a click, and the release keeps the selection.
    if (m_clickOutside && under != m_pressIndex) m_clickOutside = false;
    m_hover = clampedIndex(under);
    const bool selectionAtStart = m_selectionActive;
    switch (m_dragMode) {
        case kFreehand: {
            vec2 q = point;
            if (m_stepMode == kLineMode) q.x += m_stepWidth / 2.0f;
            int32_t i = 0;
            float v = 0.0f;
            pointToStep(q, &i, &v);
            // A locked drag takes only the height from the mouse.
            if (m_lockIndex >= 0) i = m_lockIndex;
            const int32_t a = m_previousIndex;
            const float av = m_previousValue;
            // Fills all steps since the last mouse position, so a fast move leaves no gaps: from
            // step 2 at 0 to step 6 at 0.8, steps 3, 4 and 5 get 0.2, 0.4 and 0.6. Only the loop
            // is limited to valid steps; the slope uses the true indices. The stroke is not
            // rebuilt from the backup, so earlier parts stay.
            const int32_t lo = std::max(std::min(a, i), 0), hi = std::min(std::max(a, i), n - 1);
            for (int32_t j = lo; j <= hi; ++j) {
                const float t =
                    i != a ? static_cast<float>(j - a) / static_cast<float>(i - a) : 1.0f;
                m_steps[j] = stepValue(av + (v - av) * t);
            }
            m_previousIndex = i;
            m_previousValue = stepValue(v);
            m_editIndex = clampedIndex(i);
            break;
        }
        case kLine:
        case kTool: {
            const int32_t i = clampedIndex(under);
            const int32_t from = std::min(m_pressIndex, i), to = std::max(m_pressIndex, i);
            // Steps the span has left again return to their backup values, which lets a line or
            // tool drag shrink as well as grow.
            for (int32_t j = 0; j < kMaxSteps; ++j)
                if (j < from || j > to) m_steps[j] = m_backup[j];
            if (m_dragMode == kTool) {
                applyTool(i, value, from, to);
                break;
            }
            for (int32_t j = std::max(from, 0); j <= std::min(to, kMaxSteps - 1); ++j) {
                // A straight line from the press point to the pointer: from step 4 at -0.5 to step
                // 8 at 0.5, step 6 gets 0. When both are the same step, t is 1 and the pointer's
                // value applies, which also avoids dividing by 0.
                const float t = i != m_pressIndex ? static_cast<float>(j - m_pressIndex) /
                                                        static_cast<float>(i - m_pressIndex)
                                                  : 1.0f;
                m_steps[j] = m_pressValue + (value - m_pressValue) * t;
            }
            m_editIndex = i;
            break;
        }
        case kSelect:
        case kDeselect: {
            // Both ends may lie outside the area and are cut to the array. Marks are set or
            // cleared but not taken back when the drag returns, so the range touched can only grow
            // during one drag.
            const int32_t from = std::max(std::min(m_pressIndex, under), 0);
            const int32_t to = std::min(std::max(m_pressIndex, under), kMaxSteps - 1);
            for (int32_t j = from; j <= to; ++j) m_selected[j] = m_dragMode == kSelect ? 1 : 0;
            break;
        }
        default:
            return;
    }
    // The order counts: first clamp what the drag produced, then put unselected steps back, then
    // send. This is why the line and the tools need not look at the selection themselves.
    for (float& s : m_steps) s = stepValue(s);
    if (selectionAtStart && (m_dragMode == kFreehand || m_dragMode == kLine || m_dragMode == kTool))
        restoreUnselected();
    sendSteps();
}

void ZT_View_GenericStep::mouseDrag(const vec2& point, uint32_t modifiers) {
    // No drag is running after a press that was refused or that opened the menu, so such moves are
    // ignored.
    if (m_dragMode == kDragNone) return;
    applyDrag(point);
}

void ZT_View_GenericStep::mouseUp(const vec2& point, uint32_t modifiers) {
    if (m_dragMode == kDragNone) return;
    applyDrag(point);
    if (m_dragMode == kDeselect)
        m_selectionActive = std::any_of(std::begin(m_selected), std::end(m_selected),
                                        [](uint8_t f) { return f != 0; });
    if (m_clickOutside) {
        int32_t under = 0;
        pointToStep(point, &under, nullptr);
        // Only the flag is dropped. The old marks stay in m_selected until the next Shift press
        // clears them.
        if (under == m_pressIndex) m_selectionActive = false;
    }
    m_clickOutside = false;
    // Also lets readEngineBlock take over engine changes again, which it refuses during a drag.
    m_dragMode = kDragNone;
    redraw();
}

bool ZT_View_GenericStep::mouseEnter(const vec2& previous, const vec2& point) {
    mouseOver(previous, point);
    return true;
}

void ZT_View_GenericStep::mouseOver(const vec2& previous, const vec2& point) {
    int32_t index = 0;
    pointToStep(point, &index, nullptr);
    // The margins count as the first or last step, so hover and info text refer to an existing
    // step.
    index = clampedIndex(index);
    if (index != m_hover) redraw();
    m_hover = index;
    if (getParamInfo(kSteps) != nullptr) fillStepInfo(index);
}

void ZT_View_GenericStep::mouseExit() {
    if (m_hover != -1) redraw();
    // -1 matches no step, so no bar is drawn in the hover colour.
    m_hover = -1;
}

// --- Timer ---

void ZT_View_GenericStep::readEngineBlock() {
    const ZT_parameter* p = getParamInfo(kSteps);
    ZT_View_Interface* d = door();
    // During a drag the engine's block is ignored, as it would overwrite what the user is drawing.
    if (p == nullptr || d == nullptr || m_dragMode != kDragNone) return;
    const void* block = d->getParameterValue(p->ParamID);
    if (block == nullptr) return;
    const int32_t bytes = std::clamp(stepIndexOf(p->maxValue), 0, int32_t(sizeof(ZT_StepBlock)));
    // Compares raw bytes, not floats, so a NaN in the block equals itself and does not cause a
    // redraw at each tick. The size is compared first, so a changed block size also counts as a
    // change.
    if (bytes == m_engineBytes && std::memcmp(block, m_engineCopy, size_t(bytes)) == 0) return;
    std::memcpy(m_engineCopy, block, size_t(bytes));
    m_engineBytes = bytes;
    setSteps(m_engineCopy, bytes);
    redraw();
}

void ZT_View_GenericStep::timer() {
    // A hidden editor polls nothing and catches up at the first tick after it is visible again.
    if (!isVisible(false)) return;
    float v = 0.0f;
    if (getParamInfo(kWaveMode) != nullptr) {
        if (ZT_ControlPolling::currentValue(*this, getParamInfo(kWaveMode), v)) {
            const int32_t display = stepIndexOf(v);
            if (display != m_display) redraw();
            m_display = display;
        }
    } else if (m_display != 1) {
        // Without a wave mode parameter the editor shows the steps permanently.
        m_display = 1;
        redraw();
    }
    const ZT_parameter* meter = getParamInfo(kMeter);
    const bool meterRead = ZT_ControlPolling::currentValue(*this, meter, v);
    if (m_display != 0) {
        if (meterRead) {
            // A reading past the end counts as the start: with a range of 0 to 15, a 16 marks step
            // 0.
            if (v > meter->maxValue) v = meter->minValue;
            const int32_t played = stepIndexOf(v);
            if (played != m_played) redraw();
            m_played = played;
        }
        if (getParamInfo(kSteps) != nullptr) readEngineBlock();
        return;
    }
    // In wave mode the same meter is the horizontal position. Movements up to 0.002, about one
    // pixel in an editor 500 wide, cause no redraw.
    if (meterRead && std::fabs(v - m_wavePosition) > 0.002f) {
        m_wavePosition = v;
        redraw();
    }
    float w = 0.0f;
    if (ZT_ControlPolling::currentValue(*this, getParamInfo(kWaveVal), w)) m_waveValue = w;
}

// --- Painting ---

void ZT_View_GenericStep::drawStepDot(ZT_Context* context, int32_t index) {
    float x = 0.0f, y = 0.0f;
    stepGeometry(index, &x, &y);
    const float half = m_style.dotSize / 2.0f;
    const ZT_Rect& b = m_bounds;
    if (x + half < b.x || x - half > b.x + b.w || y + half < b.y || y - half > b.y + b.h) return;
    ZT_Colour* colour = getColour(ZT_CurveEditorLooks::kDot);
    // The played step is highlighted only while no selection is active, so that its colour cannot
    // be taken for a mark.
    if (!m_selectionActive && index == m_played &&
        getColour(ZT_CurveEditorLooks::kMeter) != nullptr)
        colour = getColour(ZT_CurveEditorLooks::kMeter);
    if (m_selectionActive && m_selected[index] != 0) {
        // The colours are tried in order and the last one present wins: meter before select,
        // select before the plain dot.
        if (getColour(ZT_CurveEditorLooks::kSelectDot) != nullptr)
            colour = getColour(ZT_CurveEditorLooks::kSelectDot);
        if (getColour(ZT_CurveEditorLooks::kMeter) != nullptr)
            colour = getColour(ZT_CurveEditorLooks::kMeter);
    }
    context->setColour(colour);
    if (m_style.dotShape == 1) {
        vec2 c = {x, y};
        context->fillCircle(&c, half);
    } else {
        ZT_Rect r = {x - half, y - half, m_style.dotSize, m_style.dotSize};
        context->fillRect(&r);
    }
}

void ZT_View_GenericStep::drawStairMode(ZT_Context* context) {
    const int32_t n = std::clamp(m_count, 1, kMaxSteps);
    const float sw = m_stepWidth;
    const float c = std::trunc(m_area.h) * 0.5f + m_area.y + 0.5f;
    // Room for two corners per step plus one point on the centre line at each end.
    vec2 points[2 * kMaxSteps + 2];
    float x = 0.0f, y = 0.0f;
    if (ZT_Colour* fill = getColour(ZT_CurveEditorLooks::kFill)) {
        int32_t k = 0;
        // The outline starts and ends on the centre line, so the fill lies between the steps and
        // zero, not down to the bottom edge.
        points[k++] = {m_area.x, c};
        for (int32_t i = 0; i < n; ++i) {
            stepGeometry(i, &x, &y);
            points[k++] = {x + 0.5f, y + 0.5f};
            points[k++] = {x + 0.5f + sw, y + 0.5f};
        }
        stepGeometry(n - 1, &x, &y);
        points[k++] = {x + 0.5f + sw, c};
        context->setColour(fill);
        context->fillPath(points, k);
    }
    if (ZT_Colour* line = getColour(ZT_CurveEditorLooks::kLine)) {
        context->setColour(line);
        float previous = c;
        for (int32_t i = 0; i < n; ++i) {
            stepGeometry(i, &x, &y);
            // Each step is drawn as a riser from the previous level and then its flat part. The
            // first riser starts at the centre line, and one more line after the loop leads back
            // to it.
            vec2 a = {x + 0.5f, previous}, b = {x + 0.5f, y + 0.5f};
            context->drawLine(&a, &b, m_style.lineWidth);
            vec2 e = {x + 0.5f + sw, y + 0.5f};
            context->drawLine(&e, &b, m_style.lineWidth);
            previous = y + 0.5f;
        }
        stepGeometry(n - 1, &x, &y);
        vec2 a = {x + 0.5f + sw, y + 0.5f}, b = {x + 0.5f + sw, c};
        context->drawLine(&a, &b, m_style.lineWidth);
    }
    if (getColour(ZT_CurveEditorLooks::kDot) != nullptr)
        for (int32_t i = 0; i < n; ++i) drawStepDot(context, i);
}

void ZT_View_GenericStep::drawLineMode(ZT_Context* context) {
    const int32_t n = std::clamp(m_count, 1, kMaxSteps);
    const float sw = m_stepWidth;
    const float c = std::trunc(m_area.h) * 0.5f + m_area.y + 0.5f;
    float x = 0.0f, y = 0.0f, y0 = 0.0f, xl = 0.0f;
    stepGeometry(0, nullptr, &y0);
    stepGeometry(n - 1, &xl, nullptr);
    if (ZT_Colour* fill = getColour(ZT_CurveEditorLooks::kFill)) {
        vec2 points[kMaxSteps + 3];
        int32_t k = 0;
        points[k++] = {m_area.x, c};
        for (int32_t i = 0; i < n; ++i) {
            stepGeometry(i, &x, &y);
            points[k++] = {x, y + 0.5f};
        }
        // The curve closes at the right edge with the height of step 0, because the pattern is
        // shown as a cycle. The line below ends its last segment at the same point.
        points[k++] = {xl + sw, y0 + 0.5f};
        points[k++] = {xl + sw, c};
        context->setColour(fill);
        context->fillPath(points, k);
    }
    if (ZT_Colour* line = getColour(ZT_CurveEditorLooks::kLine)) {
        context->setColour(line);
        for (int32_t i = 0; i < n; ++i) {
            stepGeometry(i, &x, &y);
            vec2 a = {x + 0.5f, y + 0.5f};
            vec2 b = {xl + 0.5f + sw, y0 + 0.5f};
            if (i + 1 < n) {
                float nx = 0.0f, ny = 0.0f;
                stepGeometry(i + 1, &nx, &ny);
                b = {nx + 0.5f, ny + 0.5f};
            }
            context->drawLine(&a, &b, m_style.lineWidth);
        }
    }
    if (getColour(ZT_CurveEditorLooks::kDot) != nullptr)
        for (int32_t i = 0; i < n; ++i) drawStepDot(context, i);
}

void ZT_View_GenericStep::drawBarMode(ZT_Context* context) {
    const int32_t n = std::clamp(m_count, 1, kMaxSteps);
    const float sw = m_stepWidth;
    const float cy = std::trunc(m_area.h) * 0.5f + m_area.y;
    float x = 0.0f, y = 0.0f;
    if (ZT_Colour* line = getColour(ZT_CurveEditorLooks::kLine)) {
        ZT_Colour* meter = getColour(ZT_CurveEditorLooks::kMeter);
        ZT_Colour* select = getColour(ZT_CurveEditorLooks::kSelectDot);
        for (int32_t i = 0; i < n; ++i) {
            stepGeometry(i, &x, &y);
            float X = x + 0.5f, width = 1.0f;
            if (sw >= 3.0f) {
                width = std::floor(sw - 1.0f);
                X = std::floor(X) + width / 2.0f;
            }
            ZT_Colour* colour = i == m_hover && meter != nullptr ? meter : line;
            if (!m_selectionActive && i == m_played && meter != nullptr) colour = meter;
            if (m_selectionActive && m_selected[i] != 0) {
                if (select != nullptr) colour = select;
                if (meter != nullptr) colour = meter;
            }
            // Both ends reach half a pixel outward, so a step of value 0 still shows as a mark
            // about one pixel high.
            vec2 a = y < cy ? vec2{X, cy + 0.5f} : vec2{X, cy - 0.5f};
            vec2 b = y < cy ? vec2{X, y - 0.5f} : vec2{X, y + 0.5f};
            context->setColour(colour);
            context->drawLine(&a, &b, width);
        }
    }
    if (ZT_Colour* dot = getColour(ZT_CurveEditorLooks::kDot)) {
        ZT_Colour* meter = getColour(ZT_CurveEditorLooks::kMeter);
        for (int32_t i = 0; i < n; ++i) {
            stepGeometry(i, &x, &y);
            context->setColour(i == m_played && meter != nullptr ? meter : dot);
            ZT_Rect r = {std::trunc(x) - 1.0f, std::trunc(y) - 1.0f, 3.0f, 3.0f};
            // Four fills make the small dot opaque over anti-aliased edges.
            for (int32_t k = 0; k < 4; ++k) context->fillRect(&r);
        }
    }
}

void ZT_View_GenericStep::draw(ZT_Context* context) {
    // Has to run before the mode painters, which read m_stepWidth before their first call of
    // stepGeometry.
    updateGeometry();
    const ZT_Rect b = m_bounds;
    context->saveState();
    ZT_Rect clip = b;
    context->setClipRect(&clip);
    ZT_CurveEditorLooks::paintBackdrop(*this, context);
    ZT_Colour* dot = getColour(ZT_CurveEditorLooks::kDot);
    if (dot != nullptr) {
        const float zy = b.y + 2.5f + (b.h - 5.0f) / 2.0f;
        vec2 a = {b.x + 2.5f, zy}, e = {b.x + b.w - 2.5f, zy};
        context->setColour(dot);
        context->drawLine(&a, &e, 0.5f);
    }
    if (m_display != 0 && getParamInfo(kSteps) != nullptr) {
        switch (m_stepMode) {
            case kStairs:
                drawStairMode(context);
                break;
            case kLineMode:
                drawLineMode(context);
                break;
            case kBars:
                drawBarMode(context);
                break;
            default:
                ZT_STD::printv("unknown step mode in generic Step view");
                break;
        }
    } else if (dot != nullptr) {
        // Makes room for the newest point in entry 0. The ranges overlap with the target further
        // up, so the copy must run from the back; a forward copy would repeat entry 0 throughout.
        // The trail moves on by one at each paint.
        std::copy_backward(m_trail, m_trail + 7, m_trail + 8);
        const ZT_parameter* range = getParamInfo(kWaveVal);
        const float lo = range != nullptr ? range->minValue : -1.0f;
        const float hi = range != nullptr ? range->maxValue : 1.0f;
        // An empty range would divide by 0, so it counts as 1.
        const float span = hi - lo != 0.0f ? hi - lo : 1.0f;
        // The height at which value 0 lies: a range of -1 to 1 puts it in the middle, 0 to 1 at
        // the bottom. The wave lines grow from here.
        const float y0 = b.y + 2.5f + hi / span * (b.h - 5.0f);
        m_trail[0] = {b.x + 2.5f + (b.w - 5.0f) * m_wavePosition,
                      y0 - m_waveValue / span * (b.h - 5.0f)};
        float red = 0, green = 0, blue = 0, alpha = 0;
        dot->getRGBA(red, green, blue, alpha);
        // Each older line has 0.7 times the opacity of the one before, except the last, which
        // repeats its neighbour's.
        const float fades[7] = {0.7f, 0.49f, 0.343f, 0.2401f, 0.16807f, 0.117649f, 0.117649f};
        for (int32_t k = 1; k < 8; ++k) {
            // An x of exactly 0 marks an entry as not yet used, so it is left out.
            if (m_trail[k].x == 0.0f) continue;
            vec2 a = {m_trail[k].x, y0}, e = m_trail[k];
            context->setColourRGBA(red, green, blue, alpha * fades[k - 1]);
            context->drawLine(&a, &e, 2.0f);
        }
        // The newest line comes last, in full colour, so it lies on top of the faded ones.
        vec2 a = {m_trail[0].x, y0}, e = m_trail[0];
        context->setColour(dot);
        context->drawLine(&a, &e, 2.0f);
    }
    context->restoreState();
}
