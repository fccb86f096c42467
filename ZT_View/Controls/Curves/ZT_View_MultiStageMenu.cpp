// The multi-stage envelope editor's two Control-click menus and the
// commands behind them: the point menu (remove the point, make it the loop
// start or end) and the envelope menu (the envelope clipboard, scaling and
// flipping, the snaps, quantising and spacing, the phase pointer). Every
// command that changes the block sends it whole; the press that opened the
// menu holds its "Change Parameter" undo step.
#include "ZT_View/Controls/Curves/ZT_View_MultiStage.h"

#include "ZT_View/Controls/ZT_ControlMenus.h"
#include "ZT_View/ViewMan/ZT_ViewMan.h"
#include "ZT_View/ControlBase/ZT_ParameterMenu.h"
#include "ZT_View/ZT_MenuItem.h"

#include <algorithm>

namespace {

// The values of the snap and pointer entries, which the entries point at.
float kMultiStageUnitSnaps[] = {0, 3, 4, 6, 8};
float kMultiStageValueSnaps[] = {0, 12, 24, 36, 48, 15};
float kMultiStagePointers[] = {0, 1, 2};
const char* const kMultiStageUnitTitles[] = {"Unit snap off", "Unit snap 3", "Unit snap 4",
                                             "Unit snap 6", "Unit snap 8"};
const char* const kMultiStageValueTitles[] = {"Value snap off", "Value snap 12", "Value snap 24",
                                              "Value snap 36",  "Value snap 48", "Value snap 15"};
const char* const kMultiStagePointerTitles[] = {"Pointer off", "Pointer coarse", "Pointer fine"};

}  // namespace

void ZT_View_MultiStage::showPointMenu(const vec2& point) {
    ZT_ParameterMenu menu(*this, point);
    if (!menu.isOpen()) return;
    const ZT_MSEGEnvelope& e = cur();
    const int32_t f = m_grabbed;
    if (e.numSegments > 1 && f != 0) menu.action(kRemovePoint, "remove point");
    if (f < e.loopEnd) menu.action(kLoopStart, "loop start");
    if (f > e.loopStart) menu.action(kLoopEnd, "loop end");
    menu.show();
}

void ZT_View_MultiStage::showEnvelopeMenu(const vec2& point) {
    ZT_ParameterMenu menu(*this, point);
    if (!menu.isOpen()) return;
    const ZT_MSEGEnvelope& e = cur();
    const auto choice = [&](int32_t argument, const char* title, float* value, int32_t current) {
        menu.action(0, argument, title, ZT_ParameterMenu::checkMark(float(current) == *value),
                    value);
    };
    menu.action(kCopy, "Copy");
    if (clipboard().filled) menu.action(kPaste, "Paste");
    menu.separator();
    menu.action(kHalfSize, "Half Size");
    if (e.points[e.numSegments].time <= 64.0f) menu.action(kDoubleSize, "Double Size");
    menu.action(kUpsideDown, "Upside Down");
    menu.separator();
    for (int32_t k = 0; k < 5; ++k)
        choice(kUnitSnap, kMultiStageUnitTitles[k], &kMultiStageUnitSnaps[k], m_unitSnap);
    menu.separator();
    for (int32_t k = 0; k < 6; ++k)
        choice(kValueSnap, kMultiStageValueTitles[k], &kMultiStageValueSnaps[k], m_valueSnap);
    menu.separator();
    if (m_unitSnap != 0 || m_valueSnap != 0) menu.action(kQuantiseToSnap, "Quantise to Snap");
    menu.action(kUnitSpacing, "Unit Spacing");
    menu.action(kEvenSpacing, "Even Spacing");
    menu.separator();
    for (int32_t k = 0; k < 3; ++k)
        choice(kPointer, kMultiStagePointerTitles[k], &kMultiStagePointers[k], m_pointerMode);
    menu.separator();
    menu.addParameterItems();
    menu.show();
}

bool ZT_View_MultiStage::menuCommand(const vec2& point, int32_t value, int32_t index,
                                     ZT_MenuItem* item) {
    if (item == nullptr || value != 0 || (item->flags & 0xFFu) != 0 ||
        ZT_ControlMenus::itemCommand(item) != ZT_MenuCommand::Action)
        return ZT_ViewControl::menuCommand(point, value, index, item);
    const float chosen = item->data != nullptr ? *static_cast<const float*>(item->data) : 0.0f;
    runCommand(ZT_ControlMenus::itemArgument(item), chosen);
    return ZT_ViewControl::menuCommand(point, value, index, item);
}

void ZT_View_MultiStage::runCommand(int32_t argument, float value) {
    ZT_MSEGEnvelope& e = cur();
    const int32_t n = e.numSegments;
    bool changed = true;
    switch (argument) {
        case kCopy:
            clipboard().block = e;
            clipboard().filled = true;
            changed = false;
            break;
        case kPaste:
            if (!clipboard().filled) return;
            e = clipboard().block;
            loadModes();
            break;
        case kHalfSize:
        case kDoubleSize:
            for (int32_t i = 0; i <= n; ++i)
                e.points[i].time *= argument == kHalfSize ? 0.5f : 2.0f;
            break;
        case kUpsideDown:
            for (int32_t i = 0; i <= n; ++i) e.points[i].level = 1.0f - e.points[i].level;
            break;
        case kUnitSnap:
        case kValueSnap:
            (argument == kUnitSnap ? m_unitSnap : m_valueSnap) = std::clamp(int32_t(value), 0, 127);
            e.modeWord = ZT_MSEGEnvelope::makeModeWord(m_editMode, m_unitSnap, m_valueSnap);
            break;
        case kQuantiseToSnap:
            for (int32_t i = 0; i <= n; ++i) {
                ZT_MSEGPoint& p = e.points[i];
                if (m_unitSnap > 0) {
                    const float s = float(m_unitSnap);
                    p.time = std::clamp(float(int32_t(p.time * s + 0.5f)) / s, 0.0f,
                                        ZT_MSEGEnvelope::kMaxTime);
                }
                if (m_valueSnap > 0) {
                    const float v = float(m_valueSnap);
                    p.level = std::clamp(float(int32_t(p.level * v + 0.5f)) / v, 0.0f, 1.0f);
                }
            }
            break;
        case kUnitSpacing:
            for (int32_t i = 0; i <= n; ++i) e.points[i].time = float(i);
            break;
        case kEvenSpacing: {
            if (n < 2) return;
            const float step = e.points[n].time / float(n);
            float t = 0.0f;
            for (int32_t i = 0; i <= n; ++i, t += step) e.points[i].time = t;
            break;
        }
        case kPointer:
            m_pointerMode = std::clamp(int32_t(value), 0, 2);
            changed = false;
            break;
        case kRemovePoint:
            if (m_grabbed < 1) return;
            deletePoint(m_grabbed);
            m_grabbed = -1;
            break;
        case kLoopStart:
        case kLoopEnd:
            if (m_grabbed < 0 || m_grabbed > n) return;
            (argument == kLoopStart ? e.loopStart : e.loopEnd) = m_grabbed;
            m_grabbed = -1;
            break;
        default:
            return;
    }
    if (changed) send();
    redraw();
}
