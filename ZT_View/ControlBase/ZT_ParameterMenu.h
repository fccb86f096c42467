// ZT_ParameterMenu: a control's run-time menu (a Control-click, menu value
// ZT_MenuValue::Context) as the controls build it: opened at the press on
// the control, the control's own entries (ZT_MenuCommand::Action with an
// argument), the parameter section of its ports (lock, MIDI learn, wheel
// raster; ZT_ViewControl::addParameterMenuItems), and where a control asks
// for them the "assign to" entries of the meta parameters, then shown. The
// chosen entry reaches the control's menuCommand as any other.
//
// Thread contract: main (GUI) thread, while the control handles a press.
#pragma once

#include "ZT_View/Graphics/ZT_Geometry.h"

#include <cstdint>

class ZT_ViewControl;
class ZT_ViewMan;

class ZT_ParameterMenu {
public:
    // Opens the menu model for `control` at `point`; nothing is open when
    // the control has no view manager (isOpen false, every call a no-op).
    ZT_ParameterMenu(ZT_ViewControl& control, const vec2& point);
    ZT_ParameterMenu(const ZT_ParameterMenu&) = delete;
    ZT_ParameterMenu& operator=(const ZT_ParameterMenu&) = delete;

    bool isOpen() const { return m_viewMan != nullptr; }
    // The open model's view manager (null when nothing is open), for
    // entries of other commands.
    ZT_ViewMan* viewMan() const { return m_viewMan; }

    // An entry of ZT_MenuCommand::Action with `argument` in menu `menu`;
    // its index in the model (0 when nothing is open).
    int32_t action(int32_t menu, int32_t argument, const char* title, uint32_t flags = 0,
                   void* data = nullptr);
    int32_t action(int32_t argument, const char* title, uint32_t flags = 0) {
        return action(0, argument, title, flags);
    }
    void separator();
    // The parameter section of the control's ports in the top menu; with
    // `assign` the meta parameters' "assign to" entries after it.
    void addParameterItems(bool assign = false);
    // Shows the menu with entry `indexUnderMouse` under the pointer; true
    // when an entry was chosen.
    bool show(int32_t indexUnderMouse = 0);

    // The menu of a control with no entries of its own: the parameter
    // section (with `assign` the "assign to" entries), shown. False
    // without a view manager or when nothing was chosen.
    static bool showParameters(ZT_ViewControl& control, const vec2& point, bool assign = false);
    // The flags of a checkable entry, checked when `on`.
    static uint32_t checkMark(bool on);

private:
    ZT_ViewControl& m_control;
    ZT_ViewMan* m_viewMan = nullptr;
};
