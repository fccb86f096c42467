/*
 * Passes both popup menu arguments unchanged to ZT_ViewMan's own implementation.
 */
#include "ZT_View/ZT_X11_ViewMan.h"

int32_t ZT_X11_ViewMan::showPopupMenu(int32_t reserved, int32_t indexUnderMouse) {
    return ZT_ViewMan::showPopupMenu(reserved, indexUnderMouse);
}
