// ZT_ControlTypeInfo: one row of the control-type registry, and the factory
// that makes a control of the type.
//
// Thread contract: main (GUI) thread.
#pragma once

#include "ZT_View/Graphics/ZT_Geometry.h"

#include <cstdint>

class ZT_ViewControl;
class ZT_ViewMan;

// Makes a control of a registered type with these bounds.
using ZT_ControlFactory = ZT_ViewControl* (*)(ZT_ViewMan* viewMan, const ZT_Rect* bounds);

struct ZT_ControlTypeInfo {
    char name[32];  // the type name, compared exactly
    float defaultWidth;
    float defaultHeight;
    // Bits 8 to 13: the caption mode (captionFlags >> 8), an alignment
    // mode of ZT_ViewControl::alignTo; 0 = no caption.
    uint32_t captionFlags;
    // Null while the control of the type is not built yet.
    ZT_ControlFactory factory;
    ZT_ControlTypeInfo* next;
    int32_t objectSize;  // bytes of the type's control object
};
