/*
 * Filters menu commands ahead of the base control and widens the drawing area from the object's
 * own bounds to its parent's.
 */
#include "ZT_View/Controls/Scene/ZT_View_SceneObject.h"

#include "ZT_View/Controls/ZT_ControlMenus.h"
#include "ZT_View/ZT_MenuItem.h"

namespace {

// Menu-0 arguments from here up belong to the scene objects' own entries.
constexpr int32_t kSceneFirstOwnArgument = 50;

}  // namespace

bool ZT_View_SceneObject::menuCommand(const vec2& point, int32_t value, int32_t index,
                                      ZT_MenuItem* item) {
    // An Action from the GUI-edit menu is consumed whatever its argument; from menu 0 the argument
    // decides, so 49 still reaches the base class and 50 stops here.
    if (item != nullptr && ZT_ControlMenus::itemCommand(item) == ZT_MenuCommand::Action &&
        (value == ZT_MenuValue::GuiEdit ||
         (value == 0 && ZT_ControlMenus::itemArgument(item) >= kSceneFirstOwnArgument)))
        return true;
    return ZT_ViewControl::menuCommand(point, value, index, item);
}

ZT_Rect ZT_View_SceneObject::getDrawBounds() {
    const ZT_ViewControl* parent = getParentControl();
    return parent != nullptr ? parent->getBounds() : m_bounds;
}
