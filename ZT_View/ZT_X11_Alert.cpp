/*
 * Answers 0 to the overwrite question without asking the user.
 */
#include "ZT_View/ZT_X11_ViewMan.h"

int32_t ZT_X11_ViewMan::askOverwritePreset() {
    return 0;
}
