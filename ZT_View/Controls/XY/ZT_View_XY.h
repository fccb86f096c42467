// ZT_View_XY ("XY"): a pad that drives two parameters at once, the
// horizontal position the parameter of "X Value", the vertical one that of
// "Y Value" (continuous or meta parameters; ranges from the bound records,
// -100..100 around 0 until bound). A press or a drag moves the marker
// there (3 points of inset, 7 of travel lost), a double click sends both
// defaults (X first), a Control-click shows the parameter menu. The marker
// is the "XYPuck" graphic or, without one, a 6 x 6 square in "Value".
//
// A parameter whose minimum equals its maximum puts the marker at the
// minimum end instead of dividing by zero.
//
// Thread contract: main (GUI) thread.
#pragma once

#include "ZT_View/ControlBase/ZT_ViewControl.h"

class ZT_View_XY : public ZT_ViewControl {
public:
    static constexpr const char* kTypeName = "XY";
    struct Axis {
        float minimum = -100, maximum = 100, defaultValue = 0, value = 0;
    };

    static ZT_ViewControl* createXY(ZT_ViewMan* viewMan, const ZT_Rect* bounds);
    ZT_View_XY(ZT_ViewMan* viewMan, const ZT_Rect* bounds);

    // Setup entries of the Control-click menu: none in this product.
    virtual void addSetupMenuItems() {}
    virtual void runSetupCommand(int32_t command) {}

    const char* getTypeName() const override { return kTypeName; }
    void connectParameterPort(int32_t n, ZT_parameter* parameter) override;
    void setParameterValue(int32_t n, void* value) override;
    void mouseDoubleClick(const vec2& point, uint32_t modifiers) override;
    bool mouseDown(const vec2& point, uint32_t modifiers) override;
    void mouseDrag(const vec2& point, uint32_t modifiers) override;
    void mouseUp(const vec2& point, uint32_t modifiers) override { mouseDrag(point, modifiers); }
    void draw(ZT_Context* context) override;
    // Children are always placed relative to the pad.
    void addControl(ZT_ViewControl* child, uint32_t layerMask, bool makeAbsolute) override;
    bool isMidiLearnable() override { return true; }

    const Axis& axis(int32_t n) const { return m_axes[n]; }

private:
    Axis m_axes[2];
};
