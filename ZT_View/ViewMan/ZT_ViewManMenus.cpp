// ZT_ViewMan: menu trees in the flat model, the parameter entries of
// context menus, the look entries (scales, antialiasing, gamma) and MIDI
// learn of one parameter.
#include "ZT_View/ViewMan/ZT_ViewMan.h"

#include "ZT_View/ZT_Menu.h"
#include "ZT_View/ZT_MenuCommands.h"
#include "ZT_View/ZT_MenuItem.h"
#include "ZT_View/ControlBase/ZT_ViewControl.h"
#include "ZT_View/Interface/ZT_View_Interface.h"
#include "ZentrixFrame/ZT_Log.h"
#include "ZentrixFrame/ZT_parameter.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Menu entries are added one by one through addMenuItem and addSubMenu, while a ZT_Menu tree is
// flattened by runMenu, which has its items build themselves before the popup is shown. Where a
// command covers several choices, makeId packs a sub-index (scale, gamma level or position in the
// parameter array) into the entry's id. The check marks come from the current scale and gamma and
// from "YES"/"NO" preferences, read again whenever the entries are built. The MIDI learn methods
// send a parameter index to the "MidiC" parameter and keep the local target list in step.
constexpr int32_t kTreeMenuId = 32;
constexpr int32_t kWheelRasterItem = ZT_MenuItem::makeId(ZT_ContextCommand::WheelRaster, 1);

// The kind is the low byte of type, so higher bits do not disturb the comparison. A parameter
// whose range is a single value, such as 1 to 1, is refused. The caller must have ruled out null.
bool learnable(const ZT_parameter* p) {
    const int32_t kind = p->type & 0xFF;
    if (kind == k_meter || kind == k_complex || kind == 5) return false;
    if ((p->flags & (0x100u | 0x400u | 0x1000000u)) != 0) return false;
    return !(p->maxValue == p->minValue);  // NaN counts as different
}

// Not a subset of learnable: a k_complex parameter or one with a single-value range can still be
// locked, and 0x8000 bars only locking.
bool lockable(const ZT_parameter* p) {
    return (p->type & 0xFF) != k_meter && (p->flags & (0x100u | 0x400u | 0x8000u)) == 0;
}

uint32_t lookCheck(bool on) {
    return on ? ZT_MenuItem::kCheckable | ZT_MenuItem::kChecked : ZT_MenuItem::kCheckable;
}

}  // namespace

void ZT_ViewMan::addGuiScaleMenuItems(int32_t menu, int32_t scaleCommand, vec2 safe) {
    const float width = m_rootControl != nullptr ? m_rootControl->getBounds().w : 0.0f;
    const float height = m_rootControl != nullptr ? m_rootControl->getBounds().h : 0.0f;
    for (int32_t i = 0; i < kNumGuiScales; ++i) {
        const float scale = guiScaleForIndex(i);
        const int32_t w = scaledPixels(width, scale);
        const int32_t h = scaledPixels(height, scale);
        char title[64];
        std::snprintf(title, sizeof title, "%s - %d x %d", guiScaleName(i), w, h);
        // The scale is a float, so it is matched within 0.001 rather than exactly. title is a
        // stack buffer rewritten on each pass, hence kOwnedText.
        uint32_t flags =
            lookCheck(std::fabs(getGuiScale() - scale) < 0.001f) | ZT_MenuItem::kOwnedText;
        // A limit of 0 or less means no limit on that side. Reaching the limit already disables:
        // with safe.x 1920, a width of 1920 is greyed out and 1919 is not.
        if ((safe.x > 0 && w >= safe.x) || (safe.y > 0 && h >= safe.y))
            flags |= ZT_MenuItem::kDisabled;
        // The sub-index starts at 1 here, so scale 0 has sub-index 1; the gamma entries below use
        // the level unshifted.
        addMenuItem(menu, ZT_MenuItem::makeId(scaleCommand, i + 1), title, nullptr, flags, nullptr);
    }
}

void ZT_ViewMan::addLookMenuItems(int32_t menu, int32_t antialiasingCommand, int32_t gammaCommand) {
    const char* aa = getOrCreatePreference("AllViews", "Text Antialiasing", 0, "YES", 1);
    addMenuItem(menu, antialiasingCommand, "Text Antialiasing", nullptr,
                lookCheck(aa != nullptr && std::strcmp(aa, "YES") == 0), nullptr);
    const int32_t gamma = addSubMenu(menu, "Gamma", nullptr, false);
    for (int32_t level = 0; level < kNumGammaLevels; ++level) {
        const char* name = gammaLevelName(level);
        if (name == nullptr || name[0] == '\0') break;  // the list ends at an empty name
        addMenuItem(gamma, ZT_MenuItem::makeId(gammaCommand, level), name, nullptr,
                    lookCheck(level == getGraphicsGamma()), nullptr);
    }
}

// Anything but exactly "YES", a missing preference included, counts as off and turns into "YES".
// paint() hands the preference to the context on each run, so redrawAll makes the change visible
// at once.
void ZT_ViewMan::toggleTextAntialiasing() {
    const char* aa = getPreference("AllViews", "Text Antialiasing");
    const bool on = aa != nullptr && std::strcmp(aa, "YES") == 0;
    setPreference("AllViews", "Text Antialiasing", on ? "NO" : "YES", 0, 1, 1);
    redrawAll();
}

int32_t ZT_ViewMan::runMenu(ZT_Menu::Menu& root, int32_t indexUnderMouse) {
    int32_t counter = 0;
    // One counter runs through all items, so numbering continues across the tree. This has to
    // happen while root still holds its items, before takeAll.
    for (const auto& item : root.getItems()) item->build(this, 0, kTreeMenuId, &counter);
    delete m_menu;
    // release() passes ownership to m_menu, so the tree outlives this call and is deleted by the
    // next runMenu.
    m_menu = root.takeAll().release();
    return showPopupMenu(0, indexUnderMouse);
}

int32_t ZT_ViewMan::popupMenu(const vec2* position, int32_t indexUnderMouse, ZT_Menu::Menu& root) {
    // runMenu does not open a menu itself, so this must come first.
    beginMenu(nullptr, position, 0);
    return runMenu(root, indexUnderMouse);
}

void ZT_ViewMan::sortMenus() {
    ZT_STD::printv("ZT_ViewMan::sortMenus() is not yet ready to go (Cocoa menu Index bug)");
}

// A first pass over the array finds out what is possible, then the entries are built. Null
// parameters are skipped but keep their position, so indexes in the ids stay valid for the
// caller's array.
void ZT_ViewMan::addParameterMenuSection(int32_t menu, ZT_ViewMan* viewMan,
                                         ZT_parameter* const* parameters, int32_t count) {
    if (viewMan == nullptr || parameters == nullptr) return;
    bool anyLockable = false, anyLocked = false;
    int32_t learnableCount = 0, onlyLearnable = -1;
    for (int32_t j = 0; j < count; ++j) {
        const ZT_parameter* p = parameters[j];
        if (p == nullptr) continue;
        if (lockable(p)) {
            anyLockable = true;
            // One locked parameter among the lockable ones is enough to title the entry "Locked".
            anyLocked = anyLocked || (p->flags & 0x800u) != 0;
        }
        if (learnable(p)) {
            ++learnableCount;
            // Holds the last match, so it is meaningful only when learnableCount is 1.
            onlyLearnable = j;
        }
    }
    const bool lockAdded = anyLockable;
    if (anyLockable)
        viewMan->addMenuItem(menu, ZT_ContextCommand::LockParameters, anyLocked ? "Locked" : "Lock",
                             nullptr, anyLocked ? 0x60000u : 0x20000u, nullptr);
    // Returning here also leaves out the mouse wheel entry; only the lock entry, if added,
    // remains.
    if (learnableCount == 0 || findViewNode(viewMan->getRootControl(), "MidiLearnPane") != nullptr)
        return;
    if (learnableCount == 1) {
        if (lockAdded)
            viewMan->addMenuItem(menu, 0, "-", nullptr, ZT_MenuItem::kSeparator, nullptr);
        // The id carries the array position: for a meter followed by one learnable parameter it is
        // 1, not 0.
        viewMan->addMenuItem(menu, ZT_MenuItem::makeId(ZT_ContextCommand::MidiLearn, onlyLearnable),
                             "MidiLearn", nullptr, 0, parameters[onlyLearnable]);
        viewMan->addMenuItem(menu,
                             ZT_MenuItem::makeId(ZT_ContextCommand::MidiUnlearn, onlyLearnable),
                             "MidiUnLearn", nullptr, 0, parameters[onlyLearnable]);
        if (lockAdded)
            viewMan->addMenuItem(menu, 0, "-", nullptr, ZT_MenuItem::kSeparator, nullptr);
    } else {
        if (lockAdded)
            viewMan->addMenuItem(menu, 0, "-", nullptr, ZT_MenuItem::kSeparator, nullptr);
        const int32_t learn = viewMan->addSubMenu(menu, "MidiLearn", nullptr, false);
        const int32_t unlearn = viewMan->addSubMenu(menu, "MidiUnLearn", nullptr, false);
        for (int32_t j = 0; j < count; ++j) {
            ZT_parameter* p = parameters[j];
            if (p == nullptr || !learnable(p)) continue;
            viewMan->addMenuItem(learn, ZT_MenuItem::makeId(ZT_ContextCommand::MidiLearn, j),
                                 p->longName, nullptr, 0, p);
            viewMan->addMenuItem(unlearn, ZT_MenuItem::makeId(ZT_ContextCommand::MidiUnlearn, j),
                                 p->longName, nullptr, 0, p);
        }
        viewMan->addMenuItem(menu, 0, "-", nullptr, ZT_MenuItem::kSeparator, nullptr);
    }
    const char* raster = viewMan->getPreference("All", "MouseWheel Raster");
    const bool on = raster != nullptr && std::strcmp(raster, "YES") == 0;
    viewMan->addMenuItem(menu, kWheelRasterItem, "MouseWheel is rastered", nullptr,
                         on ? 0x60000u : 0x20000u, nullptr);
}

void ZT_ViewMan::setMidiLearnTarget(int32_t parameterIndex) {
    // Without an interface or a "MidiC" parameter nothing is sent, yet the target is still
    // recorded below.
    if (m_viewInterface != nullptr)
        if (ZT_parameter* command = m_viewInterface->findParameter("PCore", "MidiC")) {
            int32_t block[2] = {parameterIndex, 1};
            m_viewInterface->view_setParameter(command->ParamID, block);
        }
    // A new target replaces the whole list.
    m_midiLearnTargets[0] = parameterIndex;
    m_midiLearnTargetCount = 1;
}

void ZT_ViewMan::unlearnMidiTarget(int32_t parameterIndex) {
    if (m_viewInterface != nullptr)
        if (ZT_parameter* command = m_viewInterface->findParameter("PCore", "MidiC")) {
            // The second value is 0 here and 1 when learning.
            int32_t block[2] = {parameterIndex, 0};
            m_viewInterface->view_setParameter(command->ParamID, block);
        }
    m_midiLearnTargetCount = 0;
}
