// Drawing one context's pixels into another turned about the destination
// rectangle's centre and faded: how images paint with an angle and an alpha
// (frames of rotation and LED strips) where no platform context does it.
//
// Any thread that owns both contexts.
#pragma once

#include "ZT_View/Graphics/ZT_Geometry.h"

class ZT_Context;

namespace ZT_Graphics {

// Draws all of `source`'s pixels into `rect` of `target` (drawing units:
// pixel = point * scale + origin), turned by `angleDegrees` (counter-
// clockwise on screen, about the rectangle's centre) and with its alpha times `alpha` (0..1),
// with the target's blend mode and clip (clip times scale). Each target
// pixel whose centre falls inside the turned rectangle (or within half a
// source pixel of its edge, where the edge fades) samples the source
// bilinearly. Angle 0 and alpha 1 go through ZT_Context::blendInto.
void drawTransformed(ZT_Context& source, ZT_Context& target, const ZT_Rect& rect,
                     float angleDegrees, float alpha);

}  // namespace ZT_Graphics
