// The two kinds of paint clients a drawing context keeps lists of: lights
// and the lit primitives that read them. Both are controls of the
// container layer (ZT_View_Light, ZT_View_Primitive); the context and the
// scene's queries need of them only what is declared here, so a light can
// test every primitive of a context for shadows and a primitive can ask
// every light of a context without either knowing the other's class.
//
// Scene coordinates: x to the right and y downward in view points, z toward
// the viewer; the drawing plane is z = 0 and primitives stand on it.
//
// Thread contract: main (GUI) thread, like the painting that calls them.
#pragma once

#include <cmath>

class ZT_Colour;
class ZT_Context;
class ZT_ViewPrimitive;

// A point or direction of the scene. Double precision: a ray cast from
// height 1000 keeps sub-pixel accuracy at the surface.
struct ZT_Vec3 {
    double x = 0, y = 0, z = 0;
};
inline ZT_Vec3 operator+(ZT_Vec3 a, ZT_Vec3 b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
inline ZT_Vec3 operator-(ZT_Vec3 a, ZT_Vec3 b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline ZT_Vec3 operator*(ZT_Vec3 a, double k) {
    return {a.x * k, a.y * k, a.z * k};
}
inline double sceneDot(ZT_Vec3 a, ZT_Vec3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline double sceneLength2(ZT_Vec3 a) {
    return sceneDot(a, a);
}
// `a` scaled to length 1; the zero vector stays zero.
inline ZT_Vec3 sceneNormalised(ZT_Vec3 a) {
    const double l = std::sqrt(sceneDot(a, a));
    return l > 0 ? a * (1.0 / l) : a;
}

// A ray direction the shapes test in the ordinary way: neither exactly
// straight down nor within 0.001 of level (see ZT_ViewPrimitive::shadowBall).
inline bool sceneOrdinaryRay(ZT_Vec3 d) {
    return std::fabs(d.z) >= 0.001 && d.z != -1;
}

class ZT_ViewLight {
public:
    // How this light reaches surface point `q` of `asker` painting into
    // `context`: false when it does not light q; else the unit direction
    // from the light toward q and the intensity. The other primitives of
    // the context's primitive list cast the shadows. Primitives ask
    // softLight; hardLight and areaLight are its sharp and four-sample
    // variants.
    virtual bool softLight(ZT_Vec3 q, ZT_Context* context, const ZT_ViewPrimitive* asker,
                           ZT_Vec3* direction, double* intensity) = 0;
    virtual bool hardLight(ZT_Vec3 q, ZT_Context* context, const ZT_ViewPrimitive* asker,
                           ZT_Vec3* direction, double* intensity) = 0;
    virtual bool areaLight(ZT_Vec3 q, ZT_Context* context, const ZT_ViewPrimitive* asker,
                           ZT_Vec3* direction, double* intensity) = 0;
    // The shadow casters that matter to the surface points of `asker` in
    // the box lo..hi: writes to `out` (room for the context's whole
    // primitive list), in list order, every primitive of `context` other
    // than `asker` that softLight could find in the way of some point of
    // the box, and returns their count.
    virtual int selectOccluders(ZT_Context* context, const ZT_ViewPrimitive* asker, ZT_Vec3 lo,
                                ZT_Vec3 hi, const ZT_ViewPrimitive** out) = 0;
    // softLight for the `count` points `q` of such a box at once, testing
    // only the `occluderCount` primitives of `occluders`: lit[k] is its
    // answer for q[k], directions[k] and intensities[k] what it gives when
    // lit.
    virtual void softLightBlock(const ZT_Vec3* q, int count, ZT_Context* context,
                                const ZT_ViewPrimitive* asker,
                                const ZT_ViewPrimitive* const* occluders, int occluderCount,
                                bool* lit, ZT_Vec3* directions, double* intensities) = 0;
    // Where the light is now (its control's bounds and properties) and how
    // bright it shines with nothing in the way.
    virtual ZT_Vec3 getPosition() const = 0;
    virtual double getBrightness() const = 0;
    // The factor on a primitive's specular exponent, the specular weight
    // and the colour, as of the last prepareForPaint.
    virtual double getSoftnessFactor() const = 0;
    virtual double getSpecularity() const = 0;
    virtual const ZT_Colour* getLightColour() const = 0;
    // Called by ZT_Context::addPaintClient with the light's 1-based index
    // in the list: caches the colour and the softness factor.
    virtual void prepareForPaint(int index) = 0;

protected:
    virtual ~ZT_ViewLight() = default;
};

class ZT_ViewPrimitive {
public:
    // Casts the ray origin + t * direction (direction of unit length) at
    // the shape: true on a hit. `hit` gets the first surface point, or on a
    // miss the point of the ray the shape reports as closest; `normal` the
    // surface normal where the shape reports one; `gap` the signed distance
    // between the ray and the surface (negative through it). Null outputs
    // are skipped.
    virtual bool intersect(ZT_Vec3 origin, ZT_Vec3 direction, ZT_Vec3* normal, ZT_Vec3* hit,
                           double* gap) const = 0;
    // A ball (centre, radius) holding every hit point, and every point
    // reported with a gap below `gapBelow`, of every ray whose direction is
    // ordinary: not exactly straight down (z = -1) and not within 0.001 of
    // level (the shapes take those rays through tests of their own). False
    // when there is no such ball: a miss whose gap is below `gapBelow`
    // reports no point on the ray.
    virtual bool shadowBall(double gapBelow, ZT_Vec3* centre, double* radius) const = 0;
    // Called by ZT_Context::addPaintClient2 with the primitive's 1-based
    // index in the list: caches its colours, centre, extents and shading
    // constants from its bounds.
    virtual void prepareForPaint(int index) = 0;

protected:
    virtual ~ZT_ViewPrimitive() = default;
};
