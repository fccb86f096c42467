// The display as modulation-target selector: the reference text, the
// modulation menu with its target-parameter submenus, the reset of a
// matrix slot's settings, the assignment beam and target requests.
#include "ZT_View/Controls/ZT_ControlMenus.h"
#include "ZT_View/Controls/Displays/ZT_View_Display.h"
#include "ZT_View/Graphics/ZT_Context.h"
#include "ZT_View/ControlBase/ZT_ParameterMenu.h"
#include "ZT_View/ZT_MenuItem.h"
#include "ZT_View/ZT_NameUtilities.h"
#include "ZT_View/ViewMan/ZT_ViewMan.h"
#include "ZT_View/Interface/ZT_View_Interface.h"
#include "ZentrixFrame/ZT_Log.h"
#include "ZentrixFrame/ZT_ModuleRecords.h"
#include "ZentrixFrame/ZT_NamedValueList.h"
#include "ZentrixFrame/ZT_parameter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace {

// Shared by every display of the process: one beam is dragged at a time.
ZT_ViewControl* s_beamTarget = nullptr;
// Repaint area of the dragged beam. getBeamBounds(true) replaces it, getBeamBounds(false) extends
// it, and getTopLayerBounds hands it out unchanged.
ZT_Rect s_beamArea = {0, 0, 0, 0};

// Two bits, tested with "!= 0", so either one alone marks a matrix slot.
constexpr uint32_t kMatrixSlot = 0x30000;
constexpr uint32_t kModuleInUse = 0x100;
constexpr uint32_t kModuleWithoutEntries = 0x80000000u;
// Limits the value entries of all setting submenus of one menu together, not of each submenu.
constexpr int32_t kTargetTextPool = 100;
// The number of parameter ids looked at after the slot, not of settings found: for a slot with id
// 40 these are 41 to 47, and a skipped one still uses up a step.
constexpr int32_t kFollowingSettings = 7;
constexpr uint32_t kBeamFallback = 0x00CCFFDD, kBeamInner = 0xFFFFFFBB;

// The outer pass in "ModMatrixBeamOut" (or its fallback), the inner one
// in translucent white.
void setBeamColour(ZT_Context* context, ZT_Colour* out, int32_t pass) {
    if (pass == 1)
        context->setColourRGBA32(kBeamInner);
    else if (out != nullptr)
        context->setColour(out);
    else
        context->setColourRGBA32(kBeamFallback);
}

// Rounds to nearest with halves going up: 2.5 gives 3 and -0.5 gives 0. floor rather than a bare
// cast keeps negatives right: -1.0 becomes floor(-0.5) = -1, the id for "none", where truncation
// would give 0.
int32_t roundedValue(float v) {
    return static_cast<int32_t>(std::floor(v + 0.5f));
}

// The smallest rectangle around both: {0,0,10,10} and {20,5,10,10} give {0,0,30,15}. An empty
// rectangle still counts by its position, so an all-zero one would stretch the result to the
// origin.
ZT_Rect unite(const ZT_Rect& a, const ZT_Rect& b) {
    const float x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
    const float x1 = std::max(a.x + a.w, b.x + b.w), y1 = std::max(a.y + a.h, b.y + b.h);
    return {x0, y0, x1 - x0, y1 - y0};
}

ZT_Rect grown(const ZT_Rect& r, float by) {
    return {r.x - by, r.y - by, r.w + 2.0f * by, r.h + 2.0f * by};
}

// A long name's text after its last "#", digit-or-less and blank triple
// (when not empty), else the whole name.
std::string submenuTitle(const char* longName) {
    // longName must not be null, since a std::string is built from it.
    const std::string name = longName;
    size_t after = std::string::npos;
    // The last match wins, as the loop does not stop at the first. "Slot #2 Depth" gives "Depth";
    // "Slot #12 Depth" stays whole, because the character two places after "#" is not a blank.
    for (size_t i = 0; i + 2 < name.size(); ++i)
        if (name[i] == '#' && name[i + 1] <= '9' && name[i + 2] == ' ') after = i + 3;
    if (after != std::string::npos && after < name.size()) return name.substr(after);
    return name;
}

}  // namespace

ZT_ViewControl* ZT_View_Display::getBeamTarget() {
    return s_beamTarget;
}

void ZT_View_Display::setBeamTarget(ZT_ViewControl* target) {
    s_beamTarget = target;
}

// Gives "module: parameter" from the module's short and the parameter's long name, "none" for -1,
// and an empty text when the id or its module has no record.
std::string ZT_View_Display::referenceText(float v) {
    const int32_t id = roundedValue(v);
    if (id == -1) return "none";
    ZT_View_Interface* door = m_viewMan != nullptr ? m_viewMan->getViewInterface() : nullptr;
    const ZT_parameter* p = door != nullptr ? door->getParamInfo(id, false) : nullptr;
    const ZT_parameterModuleInfo* m = p != nullptr ? door->getModuleInfo(p->moduleIndex) : nullptr;
    if (m == nullptr) return "";
    // strnlen bounds the read to the array, so a short name that fills it without a terminator is
    // still read correctly.
    return std::string(m->shortName, strnlen(m->shortName, sizeof m->shortName)) + ": " +
           p->longName;
}

// --- The modulation menu ---

bool ZT_View_Display::isModMatrixTarget() {
    // A true result also guarantees that the parameter and the view interface exist;
    // addTargetParameterMenus and resetTargetParameters use both unchecked on the strength of it.
    ZT_parameter* p = parameter();
    ZT_View_Interface* door = m_viewMan != nullptr ? m_viewMan->getViewInterface() : nullptr;
    if (p == nullptr || door == nullptr) return false;
    const ZT_parameterModuleInfo* m = door->getModuleInfo(p->moduleIndex);
    // The flag alone is not enough: the module's long name must also start with "M" or "X".
    if ((p->flags & kMatrixSlot) != 0 && m != nullptr &&
        (m->longName[0] == 'M' || m->longName[0] == 'X'))
        return true;
    ZT_STD::printv("Not a Modmatrix target %s", p->longName);
    return false;
}

// Adds one submenu per integer setting that follows the slot and returns whether there was one, so
// that the caller knows if a separator is needed.
bool ZT_View_Display::addTargetParameterMenus() {
    if (!isModMatrixTarget()) return false;
    ZT_parameter* p = parameter();
    ZT_View_Interface* door = m_viewMan->getViewInterface();
    bool added = false;
    int32_t pooled = 0;
    for (int32_t i = 1; i <= kFollowingSettings; ++i) {
        ZT_parameter* q = door->getParamInfo(p->ParamID + i, false);
        if (q == nullptr) continue;
        // The next parameter reference or a change of module ends the slot's settings. A missing
        // id above only skips a step, and so does a parameter of another type below.
        if ((q->type & 0xFF) == k_target || q->moduleIndex != p->moduleIndex) break;
        // Settings that are already connected in the view get no submenu here.
        if ((q->type & 0xFF) != k_integer || door->isParameterConnected(q->ParamID)) continue;
        const int32_t sub =
            m_viewMan->addSubMenu(0, submenuTitle(q->longName).c_str(), nullptr, true);
        added = true;
        const int32_t current = roundedValue(door->getParameterValue(q->ParamID, false));
        const int32_t lo = static_cast<int32_t>(q->minValue),
                      hi = static_cast<int32_t>(q->maxValue);
        // The item id carries the offset k, not the value, and the item carries its parameter q.
        // For a range of -2 to 2 the ids run from 0 to 4, and id 3 stands for the value 1.
        for (int32_t k = 0; k <= hi - lo; ++k) {
            // The count runs on across submenus: the 100th entry is still added, and the next one
            // ends the whole walk, not just this submenu.
            if (pooled++ >= kTargetTextPool) return true;
            float v = static_cast<float>(lo + k);
            char text[32] = {};
            door->getParameterValue(q->ParamID, &v, text, sizeof text);
            m_viewMan->addMenuItem(sub, ZT_ControlMenus::itemId(ZT_ContextCommand::Value, k), text,
                                   nullptr,
                                   ZT_MenuItem::kCheckable | ZT_MenuItem::kOwnedText |
                                       (lo + k == current ? uint32_t{ZT_MenuItem::kChecked} : 0u),
                                   q);
        }
    }
    return added;
}

// Walks the same ids with the same stop rule as addTargetParameterMenus, but also resets settings
// that are connected in the view, which that menu leaves out.
void ZT_View_Display::resetTargetParameters() {
    if (!isModMatrixTarget()) return;
    ZT_parameter* p = parameter();
    ZT_View_Interface* door = m_viewMan->getViewInterface();
    for (int32_t i = 1; i <= kFollowingSettings; ++i) {
        ZT_parameter* q = door->getParamInfo(p->ParamID + i, false);
        if (q == nullptr) continue;
        if ((q->type & 0xFF) == k_target || q->moduleIndex != p->moduleIndex) break;
        if ((q->type & 0xFF) != k_integer) continue;
        float v = q->defaultValue;
        ZT_STD::printv("InfoDisplay defaults alien parameter value %d for %s",
                       static_cast<int32_t>(v), q->longName);
        door->view_setParameter(q->ParamID, &v);
    }
    redraw();
}

void ZT_View_Display::showModulationMenu(const vec2& point) {
    ZT_parameter* p = parameter();
    ZT_View_Interface* door = m_viewMan != nullptr ? m_viewMan->getViewInterface() : nullptr;
    if (p == nullptr || door == nullptr) return;
    const int32_t modules = door->getNumModules();
    int32_t groups = -1;
    for (int32_t m = 0; m < modules; ++m)
        if (const ZT_parameterModuleInfo* info = door->getModuleInfo(m))
            if ((info->moduleFlags & 0xFF) > groups) ++groups;
    ZT_ParameterMenu menu(*this, point);
    // The flag is tested first so that an ordinary reference does not reach isModMatrixTarget,
    // which would log a line each time the menu opens.
    if ((p->flags & kMatrixSlot) != 0 && addTargetParameterMenus()) menu.separator();
    const int32_t current = roundedValue(m_value);
    const auto marked = [](bool on) {
        return ZT_MenuItem::kCheckable | ZT_MenuItem::kOwnedText |
               (on ? uint32_t{ZT_MenuItem::kChecked} : 0u);
    };
    const auto moduleName = [&](const ZT_parameter* q) -> std::string {
        const ZT_parameterModuleInfo* m = door->getModuleInfo(q->moduleIndex);
        return m != nullptr ? std::string(m->longName, strnlen(m->longName, sizeof m->longName))
                            : "";
    };
    int32_t recent = 0;
    // Recent entries that are missing, not float or not modulatable are passed over, so fewer than
    // ten may appear.
    for (int32_t k = 1; k <= 10; ++k) {
        ZT_parameter* q = m_viewMan->getRecentParameter(k);
        if (q == nullptr || (q->type & 0xFF) != k_float ||
            (q->flags & ZT_ParamFlag_Modulatable) == 0)
            continue;
        // Created at the first usable entry, with 0 meaning not yet, so the menu never shows an
        // empty "Assign Recent".
        if (recent == 0) recent = m_viewMan->addSubMenu(0, "Assign Recent", nullptr, false);
        const std::string title = (moduleName(q) + ": " + q->longName).substr(0, 63);
        // The id carries the parameter's ParamID, which is the value this display's own parameter
        // takes when the entry is chosen.
        m_viewMan->addMenuItem(recent,
                               ZT_ControlMenus::itemId(ZT_ContextCommand::Value, q->ParamID),
                               title.c_str(), nullptr, marked(q->ParamID == current), nullptr);
    }
    // Both entries carry -1, the value for no target. Unassigned, it is a checked "not assigned";
    // assigned, it names the current target. A current id without a parameter record gets neither
    // entry.
    if (current == -1) {
        m_viewMan->addMenuItem(0, ZT_ControlMenus::itemId(ZT_ContextCommand::Value, -1),
                               "not assigned", nullptr, marked(true), nullptr);
    } else if (const ZT_parameter* q = door->getParamInfo(current, false)) {
        const std::string title = ("unassign " + moduleName(q) + ": " + q->longName).substr(0, 63);
        m_viewMan->addMenuItem(0, ZT_ControlMenus::itemId(ZT_ContextCommand::Value, -1),
                               title.c_str(), nullptr, marked(false), nullptr);
    }
    const int32_t count = door->getNumParameters();
    // Each group takes a full pass over the parameters, so modules are listed group by group
    // whatever their parameter order.
    for (int32_t g = 0; g <= groups; ++g) {
        bool groupStarted = false;
        int32_t lastModule = -1, sub = 0;
        bool withoutEntries = false;
        for (int32_t i = 0; i < count; ++i) {
            ZT_parameter* q = door->getParamInfo(i, false);
            if (q == nullptr || (q->type & 0xFF) != k_float ||
                (q->flags & ZT_ParamFlag_Modulatable) == 0 ||
                (q->flags & ZT_ParamFlag_Internal) != 0)
                continue;
            const ZT_parameterModuleInfo* m = door->getModuleInfo(q->moduleIndex);
            if (m == nullptr || (m->moduleFlags & kModuleInUse) == 0 ||
                (m->moduleFlags & 0xFF) != g)
                continue;
            // A submenu starts whenever the module changes, so a module's parameters share one
            // submenu only if they follow each other in index order. The separator comes once per
            // group, before its first module.
            if (q->moduleIndex != lastModule) {
                if (!groupStarted) menu.separator();
                groupStarted = true;
                lastModule = q->moduleIndex;
                sub = m_viewMan->addSubMenu(0, moduleName(q).c_str(), nullptr, true);
                withoutEntries =
                    (static_cast<uint32_t>(m->moduleFlags) & kModuleWithoutEntries) != 0;
            }
            // Such a module keeps its submenu title, but none of its parameters are listed.
            if (withoutEntries) continue;
            m_viewMan->addMenuItem(sub, ZT_ControlMenus::itemId(ZT_ContextCommand::Value, i),
                                   q->longName, nullptr, marked(i == current), nullptr);
        }
    }
    // Sorting comes before the closing separator and the parameter items are added, so it works
    // only on the target entries and submenus above them.
    if (m_sortMenuAlphabetically) m_viewMan->sortMenus();
    menu.separator();
    menu.addParameterItems();
    menu.show();
}

// --- Target requests ---

int32_t ZT_View_Display::findValueIndex(int32_t kind, const char* name,
                                        const ZT_parameter* request) {
    ZT_parameter* p = parameter();
    if (p == nullptr || (m_valueNames.empty() && m_namedList == nullptr)) return kNoValue;
    std::string wanted;
    if (kind == 0 && name != nullptr) {
        // A lookup by plain name is refused when this display's parameter carries the modulation
        // source flag; a kind 4 request is not.
        if ((p->flags & ZT_ParamFlag_ModSource) != 0) return kNoValue;
        wanted = name;
    } else if (kind == 4 && request != nullptr) {
        ZT_View_Interface* door = m_viewMan != nullptr ? m_viewMan->getViewInterface() : nullptr;
        const ZT_parameterModuleInfo* m =
            door != nullptr ? door->getModuleInfo(request->moduleIndex) : nullptr;
        if (m == nullptr) return kNoValue;
        // Joined by a colon without a blank, unlike the text of referenceText, because this string
        // is compared with the value names.
        wanted =
            std::string(m->shortName, strnlen(m->shortName, sizeof m->shortName)) + ":" +
            std::string(request->shortName, strnlen(request->shortName, sizeof request->shortName));
    } else {
        return kNoValue;
    }
    // With a named list its labels decide first, by best abbreviation; the value name table
    // further down is then not consulted.
    if (m_namedList != nullptr) {
        if (const ZT_ValueString* best = findBestAbbreviationMatch(
                m_listStrings.data(), m_listStrings.data() + m_listStrings.size(), wanted.c_str()))
            return best->value;
        if (kind != 0) return kNoValue;
        ZT_View_Interface* door = m_viewMan->getViewInterface();
        // A plain name that matches no label is compared with the engine's text for each value in
        // the range. The first equal text settles it: if the list lacks that value, the search
        // ends with kNoValue.
        for (int32_t v = static_cast<int32_t>(p->minValue); v <= static_cast<int32_t>(p->maxValue);
             ++v) {
            float f = static_cast<float>(v);
            char text[32] = {};
            door->getParameterValue(p->ParamID, &f, text, sizeof text);
            if (wanted == text) return listHas(v) ? v : kNoValue;
        }
        return kNoValue;
    }
    // Table positions count from the minimum: with a minimum of 2, a match at position 3 returns
    // 5. Only an exact match counts.
    for (int32_t i = 0; i < m_valueNames.size(); ++i)
        if (wanted == m_valueNames.at(i)) return static_cast<int32_t>(m_minimum) + i;
    return kNoValue;
}

ZT_parameter* ZT_View_Display::getModulationTarget(int32_t kind, const char* sourceName,
                                                   const int32_t* sourceIndex) {
    // A kind 1 request without a source is what beamRelease sends to the control under the beam; a
    // display answers with the parameter on port 2 if it has one.
    if (kind == 1 && sourceName == nullptr && sourceIndex == nullptr &&
        m_ports[2].parameter != nullptr)
        return m_ports[2].parameter;
    return ZT_FontControl::getModulationTarget(kind, sourceName, sourceIndex);
}

// --- The beam ---

ZT_Rect ZT_View_Display::getBeamBounds(bool starting) {
    const ZT_Rect span = {
        std::min(m_beamEnd.x, m_beamOrigin.x), std::min(m_beamEnd.y, m_beamOrigin.y),
        std::fabs(m_beamEnd.x - m_beamOrigin.x), std::fabs(m_beamEnd.y - m_beamOrigin.y)};
    // The margin covers the outer stroke, which is 3 wide, and gives a horizontal or vertical beam
    // an area at all.
    ZT_Rect area = grown(span, 3.0f);
    if (starting) area = unite(area, m_bounds);
    // Makes room for the beam head, whose ticks end 15 from the centre.
    area = unite(area, {m_beamEnd.x - 16.0f, m_beamEnd.y - 16.0f, 32.0f, 32.0f});
    if (s_beamTarget != nullptr) area = unite(area, grown(s_beamTarget->getBounds(), 3.0f));
    // While the beam moves the area only grows, so the places it has left are repainted too. A
    // starting call drops the old area and begins afresh.
    s_beamArea = starting ? area : unite(s_beamArea, area);
    return s_beamArea;
}

ZT_Rect ZT_View_Display::getTopLayerBounds() {
    return s_beamArea;
}

void ZT_View_Display::beamRelease() {
    ZT_View_OverlayState::hideOverlays(m_overlayState, false, m_viewMan);
    // Taken while s_beamTarget is still set, so that the area includes the target's highlight and
    // redrawing removes it.
    ZT_Rect area = getBeamBounds(true);
    // Cleared before the redraw is requested, as paintTopLayer draws the beam for as long as this
    // is set.
    m_beamActive = false;
    if (m_viewMan != nullptr) {
        m_viewMan->addTopLayerControl(this, false, true);
        m_viewMan->redrawRect(&area);
    }
    // The shared pointer is cleared before any value changes, so code run by the change no longer
    // sees a beam target.
    ZT_ViewControl* target = s_beamTarget;
    s_beamTarget = nullptr;
    if (target == nullptr) return;
    if (const ZT_parameter* lock = target->getModulationTarget(1, nullptr, nullptr)) {
        // The target's ParamID becomes this display's value, unless it is that already. The return
        // below applies even when nothing was assigned, so such a control is not tried as a
        // display as well.
        if ((lock->flags & ZT_ParamFlag_Modulatable) != 0 &&
            static_cast<float>(lock->ParamID) != m_value) {
            float v = static_cast<float>(lock->ParamID);
            changeParameterValue(0, &v);
        }
        return;
    }
    if (auto* other = dynamic_cast<ZT_View_Display*>(target)) {
        // The reverse direction: the other display is set to whichever of its values names this
        // display's parameter. Without such a value nothing changes.
        const int32_t v = other->findValueIndex(4, nullptr, parameter());
        if (v != kNoValue) {
            float f = static_cast<float>(v);
            other->changeParameterValue(0, &f);
        }
    }
}

void ZT_View_Display::paintTopLayer(ZT_Context* context, const ZT_Rect* dirty) {
    if (!m_beamActive) return;
    ZT_Colour* out = m_viewMan != nullptr ? m_viewMan->getColour("ModMatrixBeamOut") : nullptr;
    // The target's highlight is drawn first, so the beam and its head lie on top of it.
    if (s_beamTarget != nullptr) {
        ZT_Colour* over = m_viewMan->getColour("ModMatrixBeamOver");
        s_beamTarget->drawKeyFocus(context, false, over != nullptr ? over : out, nullptr);
    }
    drawBeam(context, m_beamEnd, m_beamOrigin);
    drawBeamHead(context, m_beamEnd);
}

void ZT_View_Display::drawBeam(ZT_Context* context, const vec2& end, const vec2& origin) {
    ZT_Colour* out = m_viewMan != nullptr ? m_viewMan->getColour("ModMatrixBeamOut") : nullptr;
    // The wide outer line goes first; the thin inner one then covers its middle, leaving a
    // coloured edge on both sides.
    for (int32_t pass = 0; pass < 2; ++pass) {
        setBeamColour(context, out, pass);
        vec2 line[2] = {end, origin};
        context->strokePath(line, 2, false, pass == 0 ? 3.0f : 1.0f);
    }
}

void ZT_View_Display::drawBeamHead(ZT_Context* context, const vec2& end) {
    ZT_Colour* out = m_viewMan != nullptr ? m_viewMan->getColour("ModMatrixBeamOut") : nullptr;
    const vec2 directions[4] = {{0, -1}, {1, 0}, {0, 1}, {-1, 0}};
    for (int32_t pass = 0; pass < 2; ++pass) {
        setBeamColour(context, out, pass);
        const float width = pass == 0 ? 3.0f : 1.0f;
        for (const vec2& d : directions) {
            // Each tick runs from 5 to 15 away from the end point: for an end at (100,100) the
            // first goes from (100,95) to (100,85). The circle of radius 10 crosses the ticks
            // halfway.
            vec2 tick[2] = {{end.x + 5.0f * d.x, end.y + 5.0f * d.y},
                            {end.x + 15.0f * d.x, end.y + 15.0f * d.y}};
            context->strokePath(tick, 2, false, width);
        }
        vec2 centre = end;
        context->strokeCircle(&centre, 10.0f, width);
    }
}
