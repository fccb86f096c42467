// ZT_EditMenuFrame: the frame of a control's GUI-edit menu (a Control-click
// in GUI-edit mode, menu value ZT_MenuValue::GuiEdit). A control's
// createMenu(point, standalone) opens it with begin, adds its base's
// entries (the base's createMenu(point, false)) and its own, and closes it
// with end. Standalone, the menu is the control's own: begin opens it at
// the press, titled with the control's name, and end shows it; otherwise
// the control adds to the menu a subclass opened, and neither does
// anything but answer.
//
// Thread contract: main (GUI) thread, while the control handles a press.
#pragma once

#include "ZT_View/Graphics/ZT_Geometry.h"

class ZT_ViewControl;

namespace ZT_EditMenuFrame {

// With `standalone`, opens the control's GUI-edit menu at `point`, its
// first entry `title` (a copy; the control's name when null). False when
// the control has no view manager (then nothing may be added), else true.
bool begin(ZT_ViewControl& control, const vec2& point, bool standalone,
           const char* title = nullptr);
// With `standalone`, shows the menu: true when an entry was handled.
// Otherwise true.
bool end(ZT_ViewControl& control, bool standalone);

}  // namespace ZT_EditMenuFrame
