// The closed (Bernstein) form of a cubic Bezier segment in double
// precision: the oracle the spline editors' tests hold their de Casteljau
// points and splits against.
#pragma once

#include "ZT_View/Controls/Curves/ZT_SplineContainer.h"

namespace ZT_ControlsTest {

inline vec2 bernsteinPoint(const SplineSegment& s, double t) {
    const double u = 1.0 - t;
    const double b[4] = {u * u * u, 3 * u * u * t, 3 * u * t * t, t * t * t};
    const vec2 p[4] = {s.p0, s.p1, s.p2, s.p3};
    double x = 0, y = 0;
    for (int i = 0; i < 4; ++i) x += b[i] * p[i].x, y += b[i] * p[i].y;
    return {float(x), float(y)};
}

}  // namespace ZT_ControlsTest
