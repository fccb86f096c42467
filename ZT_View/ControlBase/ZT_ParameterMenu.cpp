// ZT_ParameterMenu: the run-time menu of a control (see the header).
#include "ZT_View/ControlBase/ZT_ParameterMenu.h"

#include "ZT_View/ControlBase/ZT_ViewControl.h"
#include "ZT_View/ViewMan/ZT_ViewMan.h"
#include "ZT_View/ZT_MenuCommands.h"
#include "ZT_View/ZT_MenuItem.h"

ZT_ParameterMenu::ZT_ParameterMenu(ZT_ViewControl& control, const vec2& point)
    : m_control(control), m_viewMan(control.getViewMan()) {
    // The model has to be opened before entries are added to it. The control is kept by reference
    // and must outlive this object.
    if (m_viewMan != nullptr) m_viewMan->beginMenu(&control, &point, ZT_MenuValue::Context);
}

int32_t ZT_ParameterMenu::action(int32_t menu, int32_t argument, const char* title, uint32_t flags,
                                 void* data) {
    if (m_viewMan == nullptr) return 0;
    // The id packs the Action command and the argument together, which lets one command serve all
    // of a control's own entries.
    return m_viewMan->addMenuItem(menu, ZT_MenuItem::makeId(ZT_MenuCommand::Action, argument),
                                  title, nullptr, flags, data);
}

void ZT_ParameterMenu::separator() {
    if (m_viewMan != nullptr)
        m_viewMan->addMenuItem(0, 0, "-", nullptr, ZT_MenuItem::kSeparator, nullptr);
}

void ZT_ParameterMenu::addParameterItems(bool assign) {
    if (m_viewMan == nullptr) return;
    // Both sections go to menu 0, the top menu, below whatever the control added before this call.
    m_control.addParameterMenuItems(0);
    if (assign) m_control.addAssignMenu(0);
}

bool ZT_ParameterMenu::show(int32_t indexUnderMouse) {
    return m_viewMan != nullptr && m_viewMan->showPopupMenu(0, indexUnderMouse) != 0;
}

// The menu object lives just for this call, so showPopupMenu has to deliver its result before
// returning.
bool ZT_ParameterMenu::showParameters(ZT_ViewControl& control, const vec2& point, bool assign) {
    ZT_ParameterMenu menu(control, point);
    menu.addParameterItems(assign);
    return menu.show();
}

uint32_t ZT_ParameterMenu::checkMark(bool on) {
    // The checkable flag is set in both states, so an unchecked entry is still marked as one that
    // can carry a check.
    return ZT_MenuItem::kCheckable | (on ? uint32_t{ZT_MenuItem::kChecked} : 0u);
}
