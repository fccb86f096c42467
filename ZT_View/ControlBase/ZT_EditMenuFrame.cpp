// ZT_EditMenuFrame: the frame of a control's GUI-edit menu (see the header).
#include "ZT_View/ControlBase/ZT_EditMenuFrame.h"

#include "ZT_View/ControlBase/ZT_ViewControl.h"
#include "ZT_View/ViewMan/ZT_ViewMan.h"
#include "ZT_View/ZT_MenuCommands.h"
#include "ZT_View/ZT_MenuItem.h"

namespace ZT_EditMenuFrame {

bool begin(ZT_ViewControl& control, const vec2& point, bool standalone, const char* title) {
    ZT_ViewMan* vm = control.getViewMan();
    if (vm == nullptr) return false;
    if (standalone) {
        vm->beginMenu(&control, &point, ZT_MenuValue::GuiEdit);
        vm->addMenuItem(0, 0, title != nullptr ? title : control.getName(), nullptr,
                        ZT_MenuItem::kOwnedText, nullptr);
    }
    return true;
}

bool end(ZT_ViewControl& control, bool standalone) {
    ZT_ViewMan* vm = control.getViewMan();
    if (standalone && vm != nullptr) return vm->showPopupMenu(0, 0) != 0;
    return true;
}

}  // namespace ZT_EditMenuFrame
