/*
 * Draws a pad with up to four draggable handles, placing each by a pair of bound X and Y
 * parameters, and writes mouse gestures back to those parameters. Values live in the parameters:
 * drawing, hit testing and dragging read them afresh through readable(), and getHandleState()
 * turns them into the state the other methods act on. A press records the handle, pointer and
 * values; drags compute from that record and pass through setHandleValues(), which clamps, rounds,
 * sends and shows the result. Focus lives in port 0, with m_focused as the fallback when that port
 * cannot be read. A Control press opens a menu for enabling handles and sending commands.
 */
#include "ZT_View/Controls/XY/ZT_View_MultiXY.h"

#include "Platform/ZT_EditorKeys.h"
#include "ZT_View/ControlBase/ZT_PropertyDescriptor.h"
#include "ZT_View/Graphics/ZT_Context.h"
#include "ZT_View/Graphics/ZT_Graphic.h"
#include "ZT_View/Interface/ZT_View_Interface.h"
#include "ZT_View/ViewMan/ZT_ViewMan.h"
#include "ZentrixFrame/ZT_Log.h"
#include "ZentrixFrame/ZT_parameter.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Slot descriptions handed to the base class. Colour slot h belongs to handle h, while handle
// graphics start at slot 2, after the two backgrounds.
struct MultiXYTables {
    ZT_PortDescriptor ports[ZT_View_MultiXY::kPorts];
    char colours[4][32];
    char graphics[6][32];
};

const MultiXYTables& multiXYTables() {
    // Built once, on first use, and then shared by all pads. The type arrays are static as well,
    // because the port descriptors keep pointers to them after the lambda has returned.
    static const MultiXYTables tables = [] {
        static const int32_t kIntegerType[] = {k_integer};
        static const int32_t kFloatType[] = {k_float};
        static const int32_t kComplexType[] = {k_complex};
        MultiXYTables t{};
        const auto port = [&t](int32_t i, const int32_t* types, const char* name) {
            t.ports[i].portId = i;
            t.ports[i].numTypes = 1;
            t.ports[i].types = types;
            std::snprintf(t.ports[i].name, sizeof t.ports[i].name, "%s", name);
        };
        char name[32];
        port(0, kIntegerType, "FocusedXY");
        for (int32_t h = 0; h < ZT_View_MultiXY::kHandles; ++h) {
            std::snprintf(name, sizeof name, "XY %d State", h + 1);
            // States take ports 1 to 4, and the X and Y ports alternate from 5 on. For h = 1,
            // shown as "XY 2", that gives state 2, X 7 and Y 8; the last handle ends at 12, just
            // before the two menu ports.
            port(1 + h, kIntegerType, name);
            std::snprintf(name, sizeof name, "XY %d X", h + 1);
            port(5 + 2 * h, kFloatType, name);
            std::snprintf(name, sizeof name, "XY %d Y", h + 1);
            port(6 + 2 * h, kFloatType, name);
            std::snprintf(t.colours[h], 32, "XY %d Colour", h + 1);
            std::snprintf(t.graphics[2 + h], 32, "XY %d Handle", h + 1);
        }
        port(13, kComplexType, "Context Menu");
        port(14, kComplexType, "Command");
        std::snprintf(t.graphics[0], 32, "Background");
        std::snprintf(t.graphics[1], 32, "Background Focused");
        return t;
    }();
    return tables;
}

// The info line's form of one value: sign, then at least 4 characters
// with one decimal, zero-padded ("+05.0", "-03.5").
std::string multiXYValueText(float v) {
    char text[32];
    // The sign is printed separately from the magnitude, so the zero padding counts digits and the
    // point alone: 5 gives "+05.0", -3.5 gives "-03.5" and 100 gives "+100.0".
    std::snprintf(text, sizeof text, "%c%04.1f", v < 0.0f ? '-' : '+',
                  static_cast<double>(std::fabs(v)));
    return text;
}

}  // namespace

ZT_ViewControl* ZT_View_MultiXY::create(ZT_ViewMan* viewMan, const ZT_Rect* bounds) {
    auto* pad = new ZT_View_MultiXY(viewMan, bounds);
    pad->setFactory(&ZT_View_MultiXY::create);
    return pad;
}

ZT_View_MultiXY::ZT_View_MultiXY(ZT_ViewMan* viewMan, const ZT_Rect* bounds)
    : ZT_ViewControl(viewMan, bounds) {
    nameAfterType(kTypeName);
    const MultiXYTables& t = multiXYTables();
    declareSlots(0, kPorts, t.ports, 0, nullptr, 4, t.colours, 6, t.graphics, true);
}

int ZT_View_MultiXY::getPropertyList(ZT_PropertyDescriptor* list) {
    int n = 0;
    // The caller's array needs room for three entries; the return value says how many were filled.
    list[n++] = ZT_PropertyDescriptor::makeFloat("Handle Radius", &m_handleRadius, 2, 100, 10, 1);
    list[n++] = ZT_PropertyDescriptor::makeFloat("Border Offset", &m_borderOffset, 0, 100, 0, 1);
    list[n++] = ZT_PropertyDescriptor::makeBoolean("Allow Disable", &m_allowDisable, false);
    return n;
}

// --- State ---

bool ZT_View_MultiXY::readable(int32_t port, float* value) {
    // Succeeds if the port has a parameter, the view has an interface and that interface returns a
    // value. Passing null for value makes this a pure availability test. The bytes are taken as a
    // float even for ports declared integer, which is why callers round state and focus with
    // lround. On failure *value is left untouched, so callers set their default first.
    ZT_parameter* p = getParamInfo(port);
    ZT_View_Interface* door = m_viewMan != nullptr ? m_viewMan->getViewInterface() : nullptr;
    if (p == nullptr || door == nullptr) return false;
    const void* v = door->getParameterValue(p->ParamID);
    if (v == nullptr) return false;
    if (value != nullptr) std::memcpy(value, v, sizeof(float));
    return true;
}

int32_t ZT_View_MultiXY::getHandleState(int32_t handle) {
    // A handle exists if both its X and Y can be read. The range check also covers a focus value
    // from port 0 that names no handle.
    if (handle < 0 || handle >= kHandles || !readable(xPort(handle), nullptr) ||
        !readable(yPort(handle), nullptr))
        return kAbsent;
    float state = 0.0f, focusValue = 0.0f;
    // An unreadable state port counts as enabled, so a pad without state parameters still works.
    const bool enabled = !readable(1 + handle, &state) || std::lround(state) != 0;
    const bool focused = readable(0, &focusValue) && std::lround(focusValue) == handle;
    if (m_allowDisable && !enabled) return kDisabled;
    if (focused || !enabled) return kHighlighted;
    return kNormal;
}

// Returns the present handles from back to front. draw() paints in this order and findHandleAt()
// walks it backwards, so the handle seen on top is the one that gets picked; change the order here
// and both follow.
std::vector<int32_t> ZT_View_MultiXY::getDrawOrder() {
    struct Entry {
        int32_t handle, key;
    };
    std::vector<Entry> entries;
    float focusValue = 0.0f;
    const bool focusReadable = readable(0, &focusValue);
    for (int32_t h = 0; h < kHandles; ++h) {
        const int32_t state = getHandleState(h);
        if (state == kAbsent) continue;
        const bool focused = focusReadable && std::lround(focusValue) == h;
        // The focused handle gets key 2 whatever its state, so a focused handle that is disabled
        // is still ranked by its focus.
        entries.push_back({h, focused ? 2 : state});
    }
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        // Lower keys go further back. With equal keys the higher number comes first, so of two
        // overlapping normal handles 0 and 3, handle 0 is drawn last and lies on top.
        return a.key != b.key ? a.key < b.key : a.handle > b.handle;
    });
    std::vector<int32_t> order;
    for (const Entry& e : entries) order.push_back(e.handle);
    return order;
}

// Gives the handle's centre relative to the pad's top left corner; callers add m_bounds.x and
// m_bounds.y. An absent handle yields {0, 0}, which looks like a real position, so take handles
// from getDrawOrder(), which leaves absent ones out.
vec2 ZT_View_MultiXY::getHandlePosition(int32_t handle) {
    const ZT_parameter* px = getParamInfo(xPort(handle));
    const ZT_parameter* py = getParamInfo(yPort(handle));
    float x = 0.0f, y = 0.0f;
    if (px == nullptr || py == nullptr || !readable(xPort(handle), &x) ||
        !readable(yPort(handle), &y))
        return {0, 0};
    const float f = inset();
    const float rx = px->maxValue - px->minValue, ry = py->maxValue - py->minValue;
    // An empty range would divide by zero, so it maps to 0, the left or bottom edge.
    const float nx = rx != 0.0f ? (x - px->minValue) / rx : 0.0f;
    const float ny = ry != 0.0f ? (y - py->minValue) / ry : 0.0f;
    // The centre travels inside the inset, and y is flipped because screen y grows downwards. With
    // a width of 220, an inset of 10 and a range of -100 to 100, the value 50 gives nx = 0.75 and
    // x = 10 + 200 * 0.75 = 160.
    return {f + (m_bounds.w - 2.0f * f) * nx, f + (m_bounds.h - 2.0f * f) * (1.0f - ny)};
}

int32_t ZT_View_MultiXY::findHandleAt(const vec2& point) {
    const std::vector<int32_t> order = getDrawOrder();
    // Front to back, so the topmost handle under the pointer wins. Disabled handles can be hit
    // too; callers test for that state themselves. Returns -1 if no handle is close enough.
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        const vec2 c = getHandlePosition(*it) + vec2{m_bounds.x, m_bounds.y};
        if (length(c - point) < m_handleRadius) return *it;
    }
    return -1;
}

int32_t ZT_View_MultiXY::currentFocus() {
    float v = 0.0f;
    // The port overrides the stored focus, so a change made elsewhere is picked up here; m_focused
    // keeps its last value while the port is unreadable.
    if (readable(0, &v)) m_focused = static_cast<int32_t>(std::lround(v));
    return m_focused;
}

void ZT_View_MultiXY::focus(int32_t handle) {
    // Stored before the port is written, so focus also works on a pad whose port 0 is unbound.
    m_focused = handle;
    if (getParamInfo(0) != nullptr) {
        float v = static_cast<float>(handle);
        changeParameterValue(0, &v);
    }
}

// --- Values ---

void ZT_View_MultiXY::setHandleValues(int32_t handle, float x, float y) {
    // Common end of drags and double clicks. Callers may pass values outside the range, since they
    // are clamped here.
    const ZT_parameter* px = getParamInfo(xPort(handle));
    const ZT_parameter* py = getParamInfo(yPort(handle));
    if (px != nullptr) x = std::clamp(x, px->minValue, px->maxValue);
    if (py != nullptr) y = std::clamp(y, py->minValue, py->maxValue);
    // Values snap to whole units, or to hundredths during a fine drag: 12.346 becomes 12, or 12.35
    // when fine. m_dragging is tested as well because m_fine keeps its setting from the last
    // press.
    const float q = m_dragging && m_fine ? 100.0f : 1.0f;
    x = std::round(x * q) / q;
    y = std::round(y * q) / q;
    changeParameterValue(xPort(handle), &x);
    changeParameterValue(yPort(handle), &y);
    if (m_viewMan == nullptr) return;
    if (ZT_displayInfo* info = m_viewMan->getDisplayInfo(0)) {
        std::snprintf(info->name, sizeof info->name, "X/Y%d", handle + 1);
        const std::string value = multiXYValueText(x) + "/" + multiXYValueText(y);
        std::snprintf(info->value, sizeof info->value, "%s", value.c_str());
        m_viewMan->displayInfoChanged(0, true);
    }
}

// --- Mouse ---

bool ZT_View_MultiXY::mouseDown(const vec2& point, uint32_t modifiers) {
    // Focuses the handle if exactly one is present, so a press on empty ground or for the menu
    // still selects it. With several handles the choice would be ambiguous and the focus stays as
    // it is.
    const auto focusSingle = [this] {
        int32_t available = 0, last = -1;
        for (int32_t h = 0; h < kHandles; ++h)
            if (getHandleState(h) != kAbsent) {
                ++available;
                last = h;
            }
        if (available == 1) focus(last);
    };
    if ((modifiers & ZT_Modifier::Control) != 0) {
        focusSingle();
        return createAndExecContextMenu(point, modifiers) != 0;
    }
    const int32_t hit = findHandleAt(point);
    if (hit < 0) {
        focusSingle();
    } else if (getHandleState(hit) != kDisabled) {
        focus(hit);
        // Fine mode is fixed at the press; pressing or releasing Shift during the drag has no
        // effect.
        m_fine = (modifiers & ZT_Modifier::Shift) != 0;
        m_dragHandle = hit;
        // Position, pointer and values at the press form the base for the whole drag. Working from
        // them rather than from the last drag step keeps rounding from swallowing small movements.
        m_handleAtPress = getHandlePosition(hit);
        m_dragStart = point;
        readable(xPort(hit), &m_xAtPress);
        readable(yPort(hit), &m_yAtPress);
        m_dragging = true;
    }
    redraw();
    return true;
}

void ZT_View_MultiXY::mouseDrag(const vec2& point, uint32_t modifiers) {
    if (!m_dragging || m_dragHandle < 0) return;
    float x = 0.0f, y = 0.0f;
    if (m_fine) {
        // Fine drags move by 0.01 units per pixel whatever the parameter's range: 50 pixels to the
        // right add 0.5. Y is subtracted because screen y grows downwards.
        x = m_xAtPress + (point.x - m_dragStart.x) * 0.01f;
        y = m_yAtPress - (point.y - m_dragStart.y) * 0.01f;
    } else {
        const ZT_parameter* px = getParamInfo(xPort(m_dragHandle));
        const ZT_parameter* py = getParamInfo(yPort(m_dragHandle));
        if (px == nullptr || py == nullptr) return;
        const float f = inset();
        // Moves the handle by the pointer's offset, so one grabbed off centre does not jump to the
        // pointer.
        const float hx = m_handleAtPress.x + (point.x - m_dragStart.x);
        const float hy = m_handleAtPress.y + (point.y - m_dragStart.y);
        const float tw = m_bounds.w - 2.0f * f, th = m_bounds.h - 2.0f * f;
        // Inverse of getHandlePosition(), and the two must stay in step. A handle at 160 dragged
        // 20 pixels right is at 180; with an inset of 10, a travel of 200 and a range of -100 to
        // 100 that is 0.85, hence 70.
        x = px->minValue + (px->maxValue - px->minValue) * (tw != 0.0f ? (hx - f) / tw : 0.0f);
        y = py->minValue +
            (py->maxValue - py->minValue) * (1.0f - (th != 0.0f ? (hy - f) / th : 0.0f));
    }
    setHandleValues(m_dragHandle, x, y);
    redraw();
}

void ZT_View_MultiXY::mouseUp(const vec2& point, uint32_t modifiers) {
    // Applies the release point first; with m_dragging already cleared, mouseDrag() would return
    // at once and the last movement would be lost.
    mouseDrag(point, modifiers);
    m_dragging = false;
}

void ZT_View_MultiXY::mouseDoubleClick(const vec2& point, uint32_t modifiers) {
    const int32_t hit = findHandleAt(point);
    if (hit < 0 || getHandleState(hit) == kDisabled) return;
    focus(hit);
    const ZT_parameter* px = getParamInfo(xPort(hit));
    const ZT_parameter* py = getParamInfo(yPort(hit));
    if (px == nullptr || py == nullptr) return;
    // Ends any drag begun by the press, so later movement cannot overwrite the defaults and
    // setHandleValues() rounds to whole units.
    m_dragging = false;
    setHandleValues(hit, px->defaultValue, py->defaultValue);
}

void ZT_View_MultiXY::mouseWheel(float delta, uint32_t modifiers) {
    const int32_t step = delta > 0.0f ? 1 : -1;
    const int32_t current = currentFocus();
    for (int32_t k = 1; k < kHandles; ++k) {
        // Adding kHandles before the second modulo keeps the index positive when stepping down:
        // from handle 0 with step -1, -1 becomes 3.
        const int32_t h = ((current + step * k) % kHandles + kHandles) % kHandles;
        if (h == current) break;
        // Passes over absent and disabled handles and takes the first normal one. If there is
        // none, the focus stays put.
        if (getHandleState(h) != kNormal) continue;
        focus(h);
        redraw();
        return;
    }
}

// --- Menu ---

int32_t ZT_View_MultiXY::createAndExecContextMenu(const vec2& point, uint32_t modifiers) {
    ZT_Menu::Menu menu;
    if (m_allowDisable) {
        for (int32_t h = 0; h < kHandles; ++h) {
            const int32_t state = getHandleState(h);
            // A handle gets an entry if its state port can be read, since the action has to write
            // there. Disabled handles are listed too, so they can be switched on again.
            if (state == kAbsent || !readable(1 + h, nullptr)) continue;
            const bool enabled = state != kDisabled;
            ZT_Menu::Action* a =
                menu.addAction("Enable XY" + std::to_string(h + 1), [this, h, enabled] {
                    // The port is looked up again because the binding may have changed since the
                    // menu was built. The action writes the opposite of the state captured at that
                    // time.
                    if (getParamInfo(1 + h) == nullptr) return;
                    float v = enabled ? 0.0f : 1.0f;
                    changeParameterValue(1 + h, &v);
                });
            a->flags = 0x20000u | (enabled ? 0x40000u : 0u);
        }
    }
    // The last two ports: the command list to show and the port that receives the chosen command.
    addMenuItemsFromPort(menu, kPorts - 2, kPorts - 1);
    if (m_viewMan == nullptr) return 0;
    return m_viewMan->popupMenu(&point, 0, menu);
}

void ZT_View_MultiXY::addMenuItemsFromPort(ZT_Menu::Menu& menu, int32_t listPort,
                                           int32_t commandPort) {
    ZT_parameter* list = getParamInfo(listPort);
    ZT_View_Interface* door = m_viewMan != nullptr ? m_viewMan->getViewInterface() : nullptr;
    if (list == nullptr || door == nullptr || (list->type & 0xFF) != k_complex) return;
    const auto* block = static_cast<const uint8_t*>(door->getParameterValue(list->ParamID));
    if (block == nullptr) return;
    // For a complex parameter maxValue holds the block's size in bytes, from which the number of
    // records is derived. A negative size counts as empty.
    const int32_t bytes = static_cast<int32_t>(std::max(list->maxValue, 0.0f));
    ZT_Commands::addMenusFromNamedCommands(
        menu, block, ZT_Commands::recordCount(bytes),
        [this, commandPort](ZT_Commands::Command word, const std::string& name) {
            // Captures the port number rather than the parameter, so callCommand() looks up and
            // checks the binding when the entry is chosen.
            callCommand(commandPort, word, name);
        });
}

// Sends a chosen command as four raw bytes. The target must be a complex parameter of exactly that
// size; otherwise the first failed check is logged and nothing is sent.
void ZT_View_MultiXY::callCommand(int32_t commandPort, ZT_Commands::Command word,
                                  const std::string& name) {
    const ZT_parameter* p = getParamInfo(commandPort);
    // Split up for the log text; the word itself is sent whole. For example 0x00030005 is reported
    // as number 5, argument 3.
    const uint32_t number = word & 0xFF, argument = word >> 16;
    std::string error;
    if (p == nullptr) {
        error = fmt::format(
            "ERROR:[callCommand] Control '{}' called for Command {}:{}:'{}', but port not set.",
            getName(), number, argument, name);
    } else if ((p->type & 0xFF) != k_complex) {
        error = fmt::format(
            "ERROR:[callCommand] Control '{}' called for Command {}:{}:'{}', but connected "
            "parameter is not complex.",
            getName(), number, argument, name);
    } else if (static_cast<int32_t>(p->maxValue) != 4) {
        error = fmt::format(
            "ERROR:[callCommand] Control '{}' called for Command {}:{}:'{}', size of complex "
            "parameter is {}, expected {}.",
            getName(), number, argument, name, static_cast<int32_t>(p->maxValue), 4);
    }
    if (!error.empty()) {
        ZT_STD::printv("%s", error.c_str());
        return;
    }
    uint8_t bytes[4];
    std::memcpy(bytes, &word, sizeof bytes);
    changeParameterValue(commandPort, bytes);
}

// --- Drawing ---

void ZT_View_MultiXY::draw(ZT_Context* context) {
    // Reads the focus from its port first, so the background matches a focus changed elsewhere.
    const int32_t focused = currentFocus();
    ZT_Graphic* background = getGraphic(0);
    // The focused background needs a highlighted handle, so a focus on an absent or disabled one
    // keeps the normal background.
    if (getHandleState(focused) == kHighlighted && getGraphic(1) != nullptr)
        background = getGraphic(1);
    if (background != nullptr) {
        ZT_Rect area = m_bounds;
        background->paintSimple(context, &area, 1.0f);
    }
    for (int32_t h : getDrawOrder()) {
        vec2 c = getHandlePosition(h) + vec2{m_bounds.x, m_bounds.y};
        const int32_t state = getHandleState(h);
        if (ZT_Graphic* g = getGraphic(2 + h)) {
            ZT_Rect area = {c.x - m_handleRadius, c.y - m_handleRadius, 2.0f * m_handleRadius,
                            2.0f * m_handleRadius};
            // The graphic is given 1 for highlighted, 0.5 for normal and 0 for disabled, so its
            // look can follow the state.
            g->paintSimple(context, &area,
                           state == kHighlighted ? 1.0f
                           : state == kNormal    ? 0.5f
                                                 : 0.0f);
            continue;
        }
        // Without a handle graphic a plain disc is drawn in the handle's colour, or in a fixed
        // pink if that slot is empty. The disc looks the same in all states and has the radius
        // used for hit testing.
        if (ZT_Colour* colour = getColour(h))
            context->setColour(colour);
        else
            context->setColourRGBA(254.0f / 255.0f, 127.0f / 255.0f, 156.0f / 255.0f, 1.0f);
        context->fillCircle(&c, m_handleRadius);
    }
}
