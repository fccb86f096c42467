/*
 * Shifts hue, saturation and value of the pixels already in the context, which makes its place in
 * the paint order decide what it affects. The three members are exposed through the property list
 * and read at each paint.
 */
#include "ZT_View/Stack/ZT_View_StackHSV.h"

#include "ZT_View/Graphics/ZT_Context.h"
#include "ZT_View/ControlBase/ZT_PropertyDescriptor.h"

#include <cstdio>

ZT_View_StackHSV::ZT_View_StackHSV(ZT_ViewMan* viewMan, int setupId)
    : ZT_Graphic(viewMan, setupId) {
    char name[64];
    std::snprintf(name, sizeof name, "%s %d", "HSV", getObjectNumber());
    setName(name);
}

int ZT_View_StackHSV::getPropertyList(ZT_PropertyDescriptor* list) {
    int n = ZT_Graphic::getPropertyList(list);
    list[n++] = ZT_PropertyDescriptor::makeFloat("Hue", &hue, -180, 180, 0, 1);
    list[n++] = ZT_PropertyDescriptor::makeFloat("Saturation", &saturation, -100, 100, 0, 1);
    list[n++] = ZT_PropertyDescriptor::makeFloat("Value", &value, -100, 100, 0, 1);
    return n;
}

void ZT_View_StackHSV::paint(ZT_Context* context, ZT_Rect*, ZT_Colour*, ZT_Colour*, float, float,
                             float) {
    if (context == nullptr) return;
    // With all three at zero the pixels are left untouched.
    if (hue == 0.0f && saturation == 0.0f && value == 0.0f) return;
    // Percent becomes a fraction, so -50 is passed as -0.5, while hue stays in degrees. Here value
    // is the member; the float parameters are left unnamed, as one called value would hide it.
    context->adjustHSV(hue, saturation / 100.0f, value / 100.0f);
}
