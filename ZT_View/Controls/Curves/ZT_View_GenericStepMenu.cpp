// The step editor's Control-click menu and the commands behind it: the
// step clipboard, generated shapes and the spectral resynthesis, the
// Command-drag tool, selection operations, value transforms, quantisation
// and the step count. Each command starts from a fresh backup (so that
// restoreUnselected puts back exactly what the unselected steps held),
// records one "Change Parameter" undo step of the block and sends it.
#include "ZT_View/Controls/Curves/ZT_View_GenericStep.h"

#include "ZT_View/Controls/Curves/ZT_CurveRandom.h"
#include "ZT_View/Controls/ZT_ControlMenus.h"
#include "ZT_View/ControlBase/ZT_EditMenuFrame.h"
#include "ZT_View/ViewMan/ZT_ViewMan.h"
#include "ZT_View/ControlBase/ZT_ParameterMenu.h"
#include "ZT_View/ZT_MenuItem.h"
#include "ZT_View/ZT_UndoObject.h"
#include "ZentrixFrame/ZT_StepCounts.h"
#include "ZentrixFrame/ZT_parameter.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <cstdio>
#include <cstdlib>

bool ZT_View_GenericStep::offersStepCounts() {
    return getParamInfo(kNumSteps) != nullptr && m_table;
}

void ZT_View_GenericStep::showMenu(const vec2& point) {
    ZT_ParameterMenu menu(*this, point);
    if (!menu.isOpen()) return;
    ZT_ViewMan* vm = m_viewMan;
    menu.action(kCopy, "Copy");
    if (clipboard().filled) menu.action(kPaste, "Paste");
    menu.separator();
    const int32_t shapes = vm->addSubMenu(0, "Shapes", nullptr, false);
    const char* shapeTitles[] = {"Ramp", "Triangle", "Sine", "Cosine", "Root", "Quadric"};
    for (int32_t k = 0; k < 6; ++k) menu.action(shapes, kRamp + k, shapeTitles[k]);
    if (offersStepCounts()) menu.action(shapes, kSpectralize, "Spectralize");
    menu.separator();
    const int32_t tools = vm->addSubMenu(0, "Cmd-Draw", nullptr, false);
    const char* toolTitles[] = {"Erase", "Scale", "Shift", "Warp", "Fine"};
    for (int32_t k = 0; k < 5; ++k)
        menu.action(tools, kToolErase + k, toolTitles[k],
                    ZT_ParameterMenu::checkMark(drawTool() == k));
    const int32_t selection = vm->addSubMenu(0, "Selection", nullptr, false);
    if (m_selectionActive) {
        menu.action(selection, kDeselectAll, "Deselect");
        menu.action(selection, kInvertSelection, "Invert");
        menu.action(selection, kShiftLeft, "Shift Left");
        menu.action(selection, kShiftRight, "Shift Right");
    }
    menu.action(selection, kEvery2nd, "Select every 2nd");
    menu.action(selection, kEvery3rd, "Select every 3rd");
    menu.action(selection, kEvery4th, "Select every 4th");
    menu.action(kReverse, "Reverse");
    menu.action(kInvert, "Invert");
    menu.action(kRandomize, "Randomize");
    menu.action(kSoften, "Soften");
    menu.action(kNormalize, "Normalize");
    menu.action(kUnipolar, "Make Unipolar");
    menu.action(kStraighten, "Straighten");
    menu.action(kReset, "Reset");
    menu.separator();
    const char* quantise[] = {"Quantise 4",  "Quantise 6",  "Quantise 8",
                              "Quantise 12", "Quantise 16", "Quantise 24"};
    for (int32_t k = 0; k < 6; ++k) menu.action(kQuantise4 + k, quantise[k]);
    if (offersStepCounts()) {
        menu.separator();
        for (int32_t k = 0; k < kTableEntries; ++k)
            menu.action(kStepCount2 + k, ZT_StepCounts::kNames[k]);
    }
    menu.separator();
    menu.addParameterItems();
    menu.show();
}

bool ZT_View_GenericStep::createMenu(const vec2& point, bool standalone) {
    if (!ZT_EditMenuFrame::begin(*this, point, standalone)) return false;
    ZT_ViewControl::createMenu(point, false);
    return ZT_EditMenuFrame::end(*this, standalone);
}

bool ZT_View_GenericStep::menuCommand(const vec2& point, int32_t value, int32_t index,
                                      ZT_MenuItem* item) {
    if (index == 0 || item == nullptr) return true;
    std::copy(std::begin(m_steps), std::end(m_steps), m_backup);
    const int32_t command = ZT_ControlMenus::itemCommand(item);
    const int32_t argument = ZT_ControlMenus::itemArgument(item);
    if (value == ZT_MenuValue::GuiEdit) {
        if (command != ZT_MenuCommand::Action)
            return ZT_ViewControl::menuCommand(point, value, index, item);
        if (argument == 1) redraw();
        return true;
    }
    if (value != 0 || command != ZT_MenuCommand::Action)
        return ZT_ViewControl::menuCommand(point, value, index, item);
    runCommand(argument);
    return true;
}

void ZT_View_GenericStep::recordAndSend() {
    ZT_parameter* p = getParamInfo(kSteps);
    if (p != nullptr && m_viewMan != nullptr)
        m_viewMan->addUndoObject(
            new ZT_ViewControl_ParameterUndo(m_viewMan, "Change Parameter", p, this));
    sendSteps();
}

void ZT_View_GenericStep::runCommand(int32_t argument) {
    std::copy(std::begin(m_steps), std::end(m_steps), m_backup);
    if (argument >= kStepCount2) {
        float table = static_cast<float>(std::min(argument - kStepCount2, kTableEntries - 1));
        if (ZT_parameter* p = getParamInfo(kNumSteps); p != nullptr && m_viewMan != nullptr)
            m_viewMan->addUndoObject(
                new ZT_ViewControl_ParameterUndo(m_viewMan, "Change Parameter", p, this));
        changeParameterValue(kNumSteps, &table);
        return;
    }
    if (argument == kSpectralize) return runSpectralize();
    if (argument >= kRamp && argument <= kRamp + 9) return runShape(argument);
    if (argument >= kToolErase && argument <= kToolErase + 9) {
        if (argument - kToolErase <= kFine) drawTool() = argument - kToolErase;
        return;
    }
    if (runSelectionCommand(argument)) return;
    runValueCommand(argument);
}

void ZT_View_GenericStep::runShape(int32_t argument) {
    if (argument > kQuadric) return;
    const int32_t n = std::clamp(m_count, 1, kMaxSteps);
    const bool byCount = argument == kTriangle || argument == kSine || argument == kCosine;
    const int32_t divisor = byCount ? n : n - 1;
    // One step has no span to spread a ramp over: it takes the shape's start.
    const float increment = divisor > 0 ? 1.0f / static_cast<float>(divisor) : 0.0f;
    float p = 0.0f;
    for (int32_t i = 0; i < n; ++i) {
        float v = 0.0f;
        switch (argument) {
            case kRamp:
                v = 2.0f * p - 1.0f;
                break;
            case kTriangle:
                v = 1.0f - 2.0f * std::fabs(1.0f - 2.0f * p);
                break;
            case kSine:
                v = std::sin(2.0f * p * std::numbers::pi_v<float>);
                break;
            case kCosine:
                v = -std::cos(2.0f * p * std::numbers::pi_v<float>);
                break;
            case kRoot:
                v = 2.0f * std::sqrt(p) - 1.0f;
                break;
            case kQuadric:
                v = 2.0f * p * p - 1.0f;
                break;
            default:
                break;
        }
        m_steps[i] = v;
        p += increment;
    }
    for (int32_t j = n; j < kMaxSteps; ++j) m_steps[j] = m_steps[j % n];
    restoreUnselected();
    recordAndSend();
}

void ZT_View_GenericStep::runSpectralize() {
    // The first 64 steps are the amplitudes of harmonics 1..64, each with a
    // phase from the C library's rand() (128 phases per turn).
    m_count = kMaxSteps;
    double sums[kMaxSteps] = {};
    for (int32_t h = 0; h < 64; ++h) {
        const int r = std::rand();
        const float phase =
            static_cast<float>(2 * (r % 128)) * std::numbers::pi_v<float> * 0.0078125f;
        const float amplitude = m_backup[h];
        for (int32_t i = 0; i < kMaxSteps; ++i)
            sums[i] +=
                static_cast<double>(amplitude) *
                std::sin(static_cast<double>(i * (h + 1)) * (2.0 * std::numbers::pi) / 128.0 +
                         static_cast<double>(phase));
    }
    double largest = 0.0;
    for (double s : sums) largest = std::max(largest, std::fabs(s));
    if (largest > 0.001)
        for (double& s : sums) s /= largest;
    for (int32_t i = 0; i < kMaxSteps; ++i) m_steps[i] = static_cast<float>(sums[i]);
    restoreUnselected();
    recordAndSend();
    float table = static_cast<float>(kTableEntries - 1);
    changeParameterValue(kNumSteps, &table);
    if (m_viewMan != nullptr) m_viewMan->closeUndoGroup();
    redraw();
}

bool ZT_View_GenericStep::runSelectionCommand(int32_t argument) {
    const int32_t n = std::clamp(m_count, 1, kMaxSteps);
    uint8_t* f = m_selected;
    switch (argument) {
        case kDeselectAll:
            std::fill(f, f + n, uint8_t{0});
            m_selectionActive = false;
            break;
        case kInvertSelection:
            for (int32_t i = 0; i < n; ++i) f[i] = f[i] != 0 ? 0 : 1;
            break;
        case kShiftLeft:
            std::rotate(f, f + 1, f + n);
            break;
        case kShiftRight:
            std::rotate(f, f + n - 1, f + n);
            break;
        case kEvery2nd:
        case kEvery3rd:
        case kEvery4th: {
            const int32_t every = argument - kEvery2nd + 2;
            for (int32_t i = 0; i < n; ++i) f[i] = i % every == 0 ? 1 : 0;
            m_selectionActive = true;
            break;
        }
        default:
            return false;
    }
    redraw();
    return true;
}

void ZT_View_GenericStep::runValueCommand(int32_t argument) {
    const int32_t n = std::clamp(m_count, 1, kMaxSteps);
    float* s = m_steps;
    const float* b = m_backup;
    // The span of the steps 0..n - 1 (only the selected ones while a
    // selection is active) for "Normalize" and "Make Unipolar".
    float lo = 1.0f, hi = -1.0f;
    for (int32_t i = 0; i < n; ++i)
        if (!m_selectionActive || m_selected[i] != 0) {
            lo = std::min(lo, s[i]);
            hi = std::max(hi, s[i]);
        }
    switch (argument) {
        case kCopy: {
            Clipboard& board = clipboard();
            std::fill(std::begin(board.values), std::end(board.values), 0.0f);
            std::copy(s, s + n, board.values);
            board.filled = true;
            return;
        }
        case kPaste:
            std::copy(std::begin(clipboard().values), std::end(clipboard().values), s);
            break;
        case kRandomize:
            for (int32_t i = 0; i < kMaxSteps; ++i)
                s[i] = std::clamp(s[i] + (ZT_CurveRandom::next() - 0.5f), -1.0f, 1.0f);
            restoreUnselected();
            break;
        case kSoften:
            for (int32_t i = 1; i < kMaxSteps - 1; ++i)
                s[i] = (b[i - 1] + b[i + 1]) * 0.2f + b[i] * 0.6f;
            restoreUnselected();
            break;
        case kNormalize:
            if (lo != hi)
                for (int32_t i = 0; i < n; ++i) s[i] = (s[i] - (lo + hi) * 0.5f) * 2.0f / (hi - lo);
            restoreUnselected();
            break;
        case kUnipolar:
            if (lo != hi)
                for (int32_t i = 0; i < n; ++i) s[i] = (s[i] - (lo + hi) * 0.5f) / (hi - lo) + 0.5f;
            restoreUnselected();
            break;
        case kStraighten: {
            if (n <= 1) return;
            prepareWorkbench();
            const int32_t m = m_workCount;
            if (m < 2) return;
            const float first = m_work[0],
                        step = (m_work[m - 1] - first) / static_cast<float>(m - 1);
            float v = first;
            for (int32_t k = 0; k < m; ++k, v += step) m_work[k] = v;
            commitWorkbench();
            break;
        }
        case kReset:
            std::fill(s, s + kMaxSteps, 0.0f);
            restoreUnselected();
            break;
        case kReverse:
            prepareWorkbench();
            for (int32_t k = 0; k < m_workCount; ++k) m_work[k] = m_untouched[m_workCount - 1 - k];
            commitWorkbench();
            break;
        case kInvert:
            for (int32_t i = 0; i < kMaxSteps; ++i) s[i] = -s[i];
            restoreUnselected();
            break;
        default:
            if (argument < kQuantise4 || argument > kQuantise4 + 5) return;
            {
                const float levels[6] = {4, 6, 8, 12, 16, 24};
                const float q = levels[argument - kQuantise4];
                for (int32_t i = 0; i < kMaxSteps; ++i)
                    s[i] = static_cast<float>(static_cast<int32_t>((s[i] + 1.0f) * q + 0.5f)) / q -
                           1.0f;
            }
            break;
    }
    recordAndSend();
}
