// Cable shapes and cable painting of the patch wires: the sagging curve
// between two sockets, the part of a cable a repaint needs, the five cable
// weights ("thick", "slim", "line", "hair", "natural") with the alpha of
// the four transparencies, and the lit, rounded shading of "natural"
// (ZT_WireShader), which is evaluated for every covered pixel.
//
// Everything here is a pure function of its arguments: the wire sockets
// pass the process-wide weight, transparency and shading values in, so
// that the paint thread can run the fill painter on its own copies.
//
// Thread contract: any thread; each call works on the caller's context and
// arrays. paintWireDirect keeps the cable colour of the last call (the
// caller may pass none) and is main-thread only.
#pragma once

#include "ZT_View/Graphics/ZT_Geometry.h"

#include <cstdint>

class ZT_Colour;
class ZT_Context;

namespace ZT_Wires {

// Weights (the "WireWeight" option indices) and transparencies
// ("WireTransparency").
enum Weight : int32_t { kThick = 0, kSlim = 1, kLine = 2, kHair = 3, kNatural = 4 };
enum Transparency : int32_t { kSolid = 0, kSeeThru = 1, kXRay = 2, kGhosted = 3 };
inline constexpr const char kWeightNames[5][32] = {"thick", "slim", "line", "hair", "natural"};
inline constexpr const char kTransparencyNames[4][32] = {"solid", "see thru", "x-ray", "ghosted"};

// A destination socket holds up to 256 cable points, a source socket 128;
// the curve never has more than 64.
inline constexpr int32_t kMaxCurvePoints = 64;
inline constexpr int32_t kWireInPoints = 256;
inline constexpr int32_t kWireOutPoints = 128;
// Cable bounds are grown by this much on every side for repaints.
inline constexpr float kWireMargin = 8.0f;

// The alpha of a transparency (1, 0.5, 0.35, 0.2; "see thru" for an index
// out of range).
float transparencyAlpha(int32_t transparency);
// The width of the fill painter for a weight: "slim" 7, "line" 3, "hair" 1,
// "natural" 3, "thick" and anything else 9.
float weightWidth(int32_t weight);

// The four shading values, published as PROPERTY lines of the destination
// sockets (one process-wide set).
struct Shading {
    float ambientLightOffset = 0.05f;
    float roundness = 0.35f;
    float lightNShadow = 0.35f;
    float highLight = 0.18f;
};

// The number of curve points before thinning: a tenth of the distance,
// 16 to 64.
int32_t curvePointCount(vec2 start, vec2 end);
// Fills `out` (room for kMaxCurvePoints) with the cable between the two
// points, from the upper end to the lower one: a quadratic bezier curve
// whose control point lies midway in x, 60 below the lower end (or only
// the distance below the upper end when that is higher); a straight line
// when both x are equal. The polyline is thinned; returns its count.
int32_t computeWireCurve(vec2* out, vec2 start, vec2 end);

// Bounding box of the points, floor of the minimum and ceiling of the
// extent, grown by `margin` on every side. (0, 0, 0, 0) without points.
ZT_Rect wireBounds(const vec2* points, int32_t count, float margin);

// Whole device pixels: the place and size of a cable's image.
struct PixelRect {
    int32_t x = 0, y = 0, w = 0, h = 0;
};
// The pixels that `bounds` (drawing units) covers at `scale` pixels per
// unit: the top left rounded down, the bottom right up. At scale 1 the
// bounds of wireBounds themselves.
PixelRect wirePixelRect(const ZT_Rect& bounds, float scale);
// `scale` when it is a usable scale factor (above 0 and finite), else 1.
float wireScale(float scale);

// The segments of a cable that meet `clip` grown by 20, with one segment
// more at each side: false when none does (or fewer than 2 points).
bool findVisibleWireRange(const ZT_Rect& clip, const vec2* points, int32_t count, int32_t* first,
                          int32_t* last);

// The shader of "natural": the cable is a tube of radius `radius` along the
// polyline, lit from a point far below left of the editor.
class ZT_WireShader {
public:
    ZT_WireShader(const vec2* points, uint32_t count, float radius, const Shading& shading)
        : m_points(points), m_count(count), m_radius(radius), m_shading(shading) {}
    // Changes red, green and blue of `colour` for the pixel at `position`.
    void shade(const vec2* position, ZT_Colour* colour) const;
    // The distance from `p` to the cable and the offset from its nearest
    // point to p; the largest float and (0, 0) without points.
    void nearest(vec2 p, float* distance, vec2* offset) const;

private:
    const vec2* m_points;
    uint32_t m_count;
    float m_radius;
    Shading m_shading;
};

// The filled cable: shaded (one fill with ZT_WireShader, outline at 0.94 x
// width; the shader gets each pixel's place in drawing units, whatever the
// context's scale) or in three unshaded layers. `r`, `g`, `b` the cable colour,
// `alpha` the transparency's alpha. Fewer than 2 points are logged and
// not painted.
void paintWireUsingFillPath(ZT_Context* context, const vec2* points, int32_t count, float r,
                            float g, float b, float alpha, bool shaded, float width,
                            const Shading& shading);

// The cable as the editor paints it without a cached image: the layered
// strands of "thick" and "slim", the strokes of "line" and "hair", the
// unshaded fill of "natural". Only the segments near `clip` unless fewer
// than 5 would be painted. `colour` null keeps the cable colour of the
// previous call. Main thread.
void paintWireDirect(const ZT_Rect& clip, ZT_Context* context, const vec2* points, int32_t count,
                     const ZT_Colour* colour, int32_t weight, int32_t transparency,
                     const Shading& shading);

}  // namespace ZT_Wires
