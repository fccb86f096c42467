// Menu pieces the controls share within their GUI-edit menu (its frame:
// ZT_View/ControlBase/ZT_EditMenuFrame.h): the text controls' alignment
// entries, the entry a knob or a switch adds to a control link's submenu
// (message 190) and the "Value To String" submenu. Entry
// ids carry the command in the low 16 bits and a signed argument in the
// high 16 bits; the commands are named in ZT_MenuCommands.h.
//
// Thread contract: main (GUI) thread.
#pragma once

#include "ZT_View/ZT_MenuCommands.h"

#include <cstdint>

class ZT_ViewControl;
class ZT_ViewMan;
struct ZT_ViewControl_PortInstance;
struct ZT_MenuItem;

namespace ZT_ControlMenus {

inline int32_t itemId(int32_t command, int32_t argument) {
    return static_cast<int32_t>((static_cast<uint32_t>(argument) << 16) |
                                (static_cast<uint32_t>(command) & 0xFFFFu));
}
int32_t itemArgument(const ZT_MenuItem* item);
int32_t itemCommand(const ZT_MenuItem* item);

// "align left", "align center" and "align right" (command Action,
// arguments 3 to 5), the one of `alignment` checked.
void addAlignItems(ZT_ViewMan* viewMan, int32_t alignment);
// An alignment entry of the edit menu sets `alignment`; true when `item`
// is command Action of that menu (any argument: the others do nothing).
bool alignCommand(int32_t menu, const ZT_MenuItem* item, int32_t* alignment);

// The entry of message 190: the control's name in submenu `subMenu`
// (command Object, the control as its data), checked when it is `current`.
void addLinkTarget(ZT_ViewControl& control, int32_t subMenu, const void* current);

// The submenu "Value To String" of an edit menu: port 0 gets the
// formatter "generic" when it has none (logged when there is none), then
// one entry per registered formatter (command Object with `argument`, the
// formatter as its data), port 0's checked.
void addValueToStringMenu(ZT_ViewControl& control, ZT_ViewControl_PortInstance& port,
                          int32_t argument);

}  // namespace ZT_ControlMenus
