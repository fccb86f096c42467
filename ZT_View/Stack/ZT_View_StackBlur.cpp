/*
 * Offers a blur strength as an adjustable property and applies it to the context when painted.
 */
#include "ZT_View/Stack/ZT_View_StackBlur.h"

#include "ZT_View/Graphics/ZT_Context.h"
#include "ZT_View/ControlBase/ZT_PropertyDescriptor.h"

#include <cstdio>

ZT_View_StackBlur::ZT_View_StackBlur(ZT_ViewMan* viewMan, int setupId)
    : ZT_Graphic(viewMan, setupId) {
    char name[64];
    std::snprintf(name, sizeof name, "%s %d", "Blur", getObjectNumber());
    setName(name);
}

int ZT_View_StackBlur::getPropertyList(ZT_PropertyDescriptor* list) {
    // The base fills the first n entries, so the blur entry is appended at n and the count grows
    // by one.
    const int n = ZT_Graphic::getPropertyList(list);
    list[n] = ZT_PropertyDescriptor::makeFloat("Blur", &blur, 0, 100, 0, 1);
    return n + 1;
}

void ZT_View_StackBlur::paint(ZT_Context* context, ZT_Rect*, ZT_Colour*, ZT_Colour*, float, float,
                              float) {
    if (context == nullptr || blur <= 0.0f) return;
    // Percent to fraction: blur 50 passes 0.5 four times.
    const float k = blur / 100.0f;
    context->blurRecursive(k, k, k, k);
}
