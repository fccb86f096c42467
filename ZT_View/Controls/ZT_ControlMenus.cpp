#include "ZT_View/Controls/ZT_ControlMenus.h"

#include "ZT_View/ZT_MenuItem.h"
#include "ZT_View/ZT_ValueToStringObject.h"
#include "ZT_View/ControlBase/ZT_ViewControl.h"
#include "ZT_View/ViewMan/ZT_ViewMan.h"
#include "ZT_View/ControlBase/ZT_View_ControlsRegistrar.h"
#include "ZentrixFrame/ZT_Log.h"

namespace ZT_ControlMenus {

int32_t itemArgument(const ZT_MenuItem* item) {
    return item != nullptr ? static_cast<int16_t>(static_cast<uint32_t>(item->id) >> 16) : 0;
}

int32_t itemCommand(const ZT_MenuItem* item) {
    return item != nullptr ? (item->id & 0xFFFF) : 0;
}

void addAlignItems(ZT_ViewMan* viewMan, int32_t alignment) {
    if (viewMan == nullptr) return;
    const char* titles[3] = {"align left", "align center", "align right"};
    for (int32_t a = 0; a < 3; ++a)
        viewMan->addMenuItem(
            0, itemId(ZT_MenuCommand::Action, a + 3), titles[a], nullptr,
            ZT_MenuItem::kCheckable | (alignment == a ? uint32_t{ZT_MenuItem::kChecked} : 0u),
            nullptr);
}

bool alignCommand(int32_t menu, const ZT_MenuItem* item, int32_t* alignment) {
    if (menu != ZT_MenuValue::GuiEdit || itemCommand(item) != ZT_MenuCommand::Action) return false;
    const int32_t argument = itemArgument(item);
    if (argument >= 3 && argument <= 5 && alignment != nullptr) *alignment = argument - 3;
    return true;
}

void addLinkTarget(ZT_ViewControl& control, int32_t subMenu, const void* current) {
    ZT_ViewMan* vm = control.getViewMan();
    if (control.isDisposed() || vm == nullptr) return;
    vm->addMenuItem(subMenu, itemId(ZT_MenuCommand::Object, subMenu), control.getName(), nullptr,
                    ZT_MenuItem::kCheckable | ZT_MenuItem::kOwnedText |
                        (current == &control ? uint32_t{ZT_MenuItem::kChecked} : 0u),
                    &control);
}

void addValueToStringMenu(ZT_ViewControl& control, ZT_ViewControl_PortInstance& port,
                          int32_t argument) {
    ZT_ViewMan* vm = control.getViewMan();
    if (vm == nullptr) return;
    const int32_t formats = vm->addSubMenu(0, "Value To String", nullptr, false);
    if (port.valueToString == nullptr) port.valueToString = vm->getValueToStringObject("generic");
    if (port.valueToString == nullptr)
        ZT_STD::printv("WARNING: NO SUCH VALUE TO STRING OBJECT KNOWN: %s", "generic");
    ZT_View_ControlsRegistrar* registrar = vm->getRegistrar();
    for (ZT_Tree* f = registrar != nullptr ? registrar->getFirstValueToString() : nullptr;
         f != nullptr; f = f->getNextSibling()) {
        auto* formatter = static_cast<ZT_ValueToStringObject*>(f);
        vm->addMenuItem(
            formats, itemId(ZT_MenuCommand::Object, argument), formatter->getName(), nullptr,
            ZT_MenuItem::kCheckable |
                (formatter == port.valueToString ? uint32_t{ZT_MenuItem::kChecked} : 0u),
            formatter);
    }
}

}  // namespace ZT_ControlMenus
