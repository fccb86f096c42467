// The delegates through which an owner (the preset views) takes over a
// button's input or feeds its progress bar. The controls do not own them.
//
// Thread contract: main (GUI) thread.
#pragma once

#include "ZT_View/Graphics/ZT_Geometry.h"

#include <cstdint>

class ZT_ViewControl;

// Asked first for a press (a button) or a context press (a state button).
class ZT_View_MenuDelegate {
public:
    struct Result {
        bool handled = false;
        bool track = false;  // when handled: the press is tracked
    };
    virtual Result performMenu(ZT_ViewControl* control, const vec2& point, uint32_t modifiers) = 0;

protected:
    ~ZT_View_MenuDelegate() = default;
};

// Receives a state button's mouse events; empty bodies by default.
class ZT_View_MouseDelegate {
public:
    virtual void mouseDoubleClick(ZT_ViewControl* control, const vec2& point, uint32_t modifiers) {}
    // True: the press is tracked.
    virtual bool mouseDown(ZT_ViewControl* control, const vec2& point, uint32_t modifiers) {
        return false;
    }
    virtual void mouseDrag(ZT_ViewControl* control, const vec2& point, uint32_t modifiers) {}
    virtual void mouseUp(ZT_ViewControl* control, const vec2& point, uint32_t modifiers) {}
    // Not called by the state button.
    virtual void mouseMoved(ZT_ViewControl* control, const vec2& point, uint32_t modifiers) {}

protected:
    ~ZT_View_MouseDelegate() = default;
};

// The progress a state button shows; 1 or more is complete.
class ZT_View_ProgressDelegate {
public:
    virtual float getProgress(ZT_ViewControl* control) = 0;

protected:
    ~ZT_View_ProgressDelegate() = default;
};
