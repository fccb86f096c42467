// The primitive's ray tests, shading and pixel writes. Every test takes a
// ray origin O and a unit direction D in scene coordinates; the drawing
// casts D = (0, 0, -1) from height 1000, the lights cast from their
// position toward a surface point. Rules of the file:
// - the straight-down tests of the cylinder and the box are exact
//   comparisons with -1: only the drawing's rays take them;
// - the box reports no point on a miss (a light's query keeps its own
//   starting point), the sphere and the cylinder report the ray's point
//   closest to them;
// - shading is not clamped; the pixel write clamps each channel to 0..1.
#include "ZT_View/Controls/Scene/ZT_View_Primitive.h"

#include "ZT_View/ControlBase/ZT_PropertyDescriptor.h"
#include "ZT_View/Graphics/ZT_Colour.h"
#include "ZT_View/Graphics/ZT_Context.h"
#include "ZT_View/ViewMan/ZT_ViewMan.h"
#include "ZentrixFrame/ZT_Log.h"

#include <algorithm>
#include <cmath>

namespace {

const int32_t kPrimitivePortTypes[] = {1};
const ZT_PortDescriptor kPrimitivePorts[] = {{0, "Value", 1, kPrimitivePortTypes}};
const char kPrimitiveColourNames[][32] = {"Diffuse", "Specular", "Ambient", "Reflection"};
const char kPrimitiveGraphicNames[][32] = {"Shape", "ReflectionMap"};
constexpr uint32_t kPrimitiveCaptionBelow = 0x1700;
// The box's general test uses a segment of this length, not an open ray.
constexpr double kBoxSegment = 4000;
constexpr double kCylinderMissGap = 10000;
constexpr double kBoxMissGap = 100;
constexpr double kBoxHitGap = -100;

double primitiveAxisDistance(ZT_Vec3 p, ZT_Vec3 c) {
    return std::hypot(p.x - c.x, p.y - c.y);
}

// Ends a and b on opposite sides of the plane value `v` of one axis.
bool primitiveCrosses(double a, double b, double v) {
    return (a < v && b > v) || (a > v && b < v);
}

// Source-over of an opaque colour into premultiplied RGBA8: a = 255, so
// the old pixel keeps (x * 0 + 127) >> 8 = 0. Channels clamped to 0..1 (NaN
// to 0) and rounded half away from zero; x - whole is exact below 2^52,
// and the call to lround it replaces was 2 % of a lit paint.
void primitiveWrite(uint8_t* px, ZT_Vec3 c) {
    constexpr int a = 255;
    const double rgb[3] = {c.x, c.y, c.z};
    for (int k = 0; k < 3; ++k) {
        const double x = rgb[k] > 0 ? std::min(rgb[k], 1.0) * a : 0.0;
        const int whole = static_cast<int>(x);
        const int rounded = whole + (x - whole >= 0.5 ? 1 : 0);
        px[k] = static_cast<uint8_t>(((px[k] * (255 - a) + 127) >> 8) + rounded);
    }
    px[3] = static_cast<uint8_t>(((px[3] * (255 - a) + 127) >> 8) + a);
}

// Source-over of a colour that covers `coverage` of the pixel into
// premultiplied RGBA8: `c` is the colour already weighed by its coverage
// (channels 0..coverage), so the bytes stay premultiplied.
void primitiveWriteCovered(uint8_t* px, ZT_Vec3 c, double coverage) {
    const auto byte = [](double v) { return static_cast<int>(std::floor(v * 255 + 0.5)); };
    const int a = byte(std::clamp(coverage, 0.0, 1.0));
    const double rgb[3] = {c.x, c.y, c.z};
    for (int k = 0; k < 3; ++k)
        px[k] = static_cast<uint8_t>(((px[k] * (255 - a) + 127) >> 8) +
                                     std::min(a, byte(rgb[k] > 0 ? rgb[k] : 0.0)));
    px[3] = static_cast<uint8_t>(((px[3] * (255 - a) + 127) >> 8) + a);
}

// The sphere (centre c, radius r) against the ray o + t d: see intersect.
bool primitiveSphereHit(ZT_Vec3 c, double r, ZT_Vec3 o, ZT_Vec3 d, ZT_Vec3* normal, ZT_Vec3* hit,
                        double* gap) {
    const double t = sceneDot(c - o, d) / sceneDot(d, d);
    const ZT_Vec3 m = o + d * t;
    const double dist = std::sqrt(sceneLength2(c - m));
    if (gap != nullptr) *gap = dist - r;
    if (dist > r) {
        if (hit != nullptr) *hit = m;
        return false;
    }
    const ZT_Vec3 h = m - d * std::sqrt(r * r - dist * dist);
    if (hit != nullptr) *hit = h;
    if (normal != nullptr) *normal = sceneNormalised(h - c);
    return true;
}

// s^e for the specular term. (specular x 0.4)² x 2^-softness is whole for
// the usual whole "specular" and "softness" values; a whole exponent up to
// 64 goes by squaring, within some 10^-14 of pow (far below one step of a
// byte) at a fifth of its time: pow was a quarter of a lit paint.
double primitivePower(double s, double e) {
    if (!(e >= 1 && e <= 64) || e != std::floor(e)) return std::pow(s, e);
    unsigned n = static_cast<unsigned>(e);
    double result = 1, base = s;
    for (;;) {
        if ((n & 1) != 0) result *= base;
        n >>= 1;
        if (n == 0) return result;
        base *= base;
    }
}

}  // namespace

ZT_ViewControl* ZT_View_Primitive::create(ZT_ViewMan* viewMan, const ZT_Rect* bounds) {
    auto* p = new ZT_View_Primitive(viewMan, bounds);
    p->setFactory(&ZT_View_Primitive::create);
    return p;
}

ZT_View_Primitive::ZT_View_Primitive(ZT_ViewMan* viewMan, const ZT_Rect* bounds)
    : ZT_View_SceneObject(viewMan, bounds) {
    nameAfterType(kTypeName);
    declareSlots(kSceneFlag | kPrimitiveCaptionBelow, 1, kPrimitivePorts, 0, nullptr, 4,
                 kPrimitiveColourNames, 2, kPrimitiveGraphicNames, false);
}

int ZT_View_Primitive::getPropertyList(ZT_PropertyDescriptor* list) {
    using P = ZT_PropertyDescriptor;
    list[0] = P::makeFloat("specular", &specular, 0, 100, 50, 1);
    list[1] = P::makeFloat("specDepth", &specDepth, 0, 1, 0.1f, 0.01f);
    list[2] = P::makeFloat("ambient", &ambient, 0, 1, 0.8f, 0.01f);
    list[3] = P::makeFloat("diffuse", &diffuse, 0, 1, 0.1f, 0.01f);
    list[4] = P::makeFloat("reflection", &reflection, 0, 1, 0, 0.01f);
    list[5] = P::makeInteger("baseShape", &baseShape, 0, 3, 0, 1);
    list[6] = P::makeInteger("capStyle", &capStyle, 0, 2, 0, 1);
    list[7] = P::makeFloat("radius", &radius, 0.2f, 10, 1, 0.1f);
    list[8] = P::makeFloat("bevel", &bevel, 0, 1, 0.1f, 0.01f);
    list[9] = P::makeFloat("extrusion", &extrusion, 0, 100, 10, 1);
    list[10] = P::makeFloat("extent1", &extent1, 0.1f, 1, 0.5f, 0.01f);
    list[11] = P::makeFloat("extent2", &extent2, 0.1f, 1, 0.4f, 0.01f);
    list[12] = P::makeBoolean("parent bounds", &parentBounds, true);
    list[13] = P::makeFloat("anisotropy_density", &anisotropyDensity, 0.1f, 4, 1, 0.01f);
    list[14] = P::makeFloat("anisotropy_height", &anisotropyHeight, 0, 2, 1, 0.01f);
    return 15;
}

void ZT_View_Primitive::prepareForPaint(int) {
    auto rgba = [](const ZT_Colour* c, Rgba fallback) {
        return c != nullptr ? Rgba{c->getRed(), c->getGreen(), c->getBlue(), c->getAlpha()}
                            : fallback;
    };
    const ZT_Colour* white = m_viewMan != nullptr ? m_viewMan->getColour("white") : nullptr;
    m_diffuse = rgba(getColour(0), rgba(white, Rgba{}));
    m_specular = rgba(getColour(1), m_diffuse);
    m_ambient = rgba(getColour(2), m_diffuse);
    m_reflection = rgba(getColour(3), m_diffuse);
    m_exponent = (double(specular) * 0.4) * (double(specular) * 0.4);
    const ZT_Rect& b = m_bounds;
    m_width = b.w;
    m_centre = {b.x + b.w / 2.0, b.y + b.h / 2.0, double(extrusion)};
    m_x0 = m_centre.x - double(extent1) * b.w;
    m_x1 = m_centre.x + double(extent1) * b.w;
    m_y0 = m_centre.y - double(extent2) * b.h;
    m_y1 = m_centre.y + double(extent2) * b.h;
    m_z0 = 0;
    m_z1 = extrusion;
    m_bevelWidth = b.w * 0.2 * double(bevel);
    m_prepared = true;
}

ZT_Vec3 ZT_View_Primitive::capNormal(ZT_Vec3 centre, ZT_Vec3 q) const {
    const ZT_Vec3 r = centre - q;
    const double dist = std::sqrt(sceneLength2(r));
    if (capStyle == kDish) {
        const double rad = m_width * double(radius);
        const double e = rad * rad - dist * dist;
        return e >= 0 ? sceneNormalised({r.x, r.y, std::sqrt(e)}) : ZT_Vec3{0, 0, 1};
    }
    if (capStyle == kRipple) {
        // At the centre itself the ripple is flat (R / dist is undefined).
        if (dist == 0) return {0, 0, 1};
        const double s = std::sin(double(anisotropyDensity) * dist);
        const double c = std::cos(double(anisotropyDensity) * dist);
        return sceneNormalised(
            {s * r.x / dist, s * r.y / dist, double(anisotropyHeight) * (1 + c)});
    }
    return {0, 0, 1};
}

bool ZT_View_Primitive::intersectSphere(ZT_Vec3 o, ZT_Vec3 d, ZT_Vec3* normal, ZT_Vec3* hit,
                                        double* gap) const {
    return primitiveSphereHit(m_centre, m_width * double(radius), o, d, normal, hit, gap);
}

bool ZT_View_Primitive::intersectCylinder(ZT_Vec3 o, ZT_Vec3 d, ZT_Vec3* normal, ZT_Vec3* hit,
                                          double* gap) const {
    const double r = m_width * double(extent2);
    const double top = extrusion;
    // Crossing of the plane z = level: a ray lying in it crosses at O.
    auto cross = [&](double level, double* t, ZT_Vec3* p) {
        if (std::fabs(d.z) >= 0.001) {
            *t = (level - o.z) / d.z;
            *p = o + d * *t;
            return true;
        }
        if (o.z == level) {
            *t = 0;
            *p = o;
            return true;
        }
        return false;
    };
    double tt = 0, tb = 0;
    ZT_Vec3 pt, pb;
    const bool hasTop = cross(top, &tt, &pt);
    const ZT_Vec3 topCentre = {m_centre.x, m_centre.y, top};
    // Pt's distance from the axis, taken once (hypot was 6 % of a paint).
    const double topAxis = hasTop ? primitiveAxisDistance(pt, m_centre) : 0;
    if (hasTop && d.x == 0 && d.y == 0 && d.z == -1 && topAxis < r) {
        if (hit != nullptr) *hit = pt;
        if (normal != nullptr) *normal = capNormal(topCentre, pt);
        if (gap != nullptr) *gap = topAxis - r;
        return true;
    }
    const double dxy2 = d.x * d.x + d.y * d.y;
    const double ts =
        dxy2 < 0.001 ? 0 : -((o.x - m_centre.x) * d.x + (o.y - m_centre.y) * d.y) / dxy2;
    const ZT_Vec3 pc = o + d * ts;
    const double dist = primitiveAxisDistance(pc, m_centre);
    double g = dist - r;
    const bool hasBottom = cross(0, &tb, &pb);
    // The side hit: the closest-approach point moved back along the ray.
    auto sidePoint = [&] { return pc - d * std::sqrt(std::max(0.0, r * r - dist * dist)); };
    bool hitNow = false;
    ZT_Vec3 point = pc;
    if (hasTop) {
        if (d.z < 0 && topAxis < r) {
            hitNow = true;
            point = pt;
            if (ts < tt && g != 0) g = topAxis - r;
        } else if (d.z > 0 && hasBottom && primitiveAxisDistance(pb, m_centre) < r) {
            hitNow = true;
            point = pb;
            if (ts < tb && g != 0) g = primitiveAxisDistance(pb, m_centre) - r;
        } else if (hasBottom && ts > std::min(tt, tb) && ts < std::max(tt, tb) && g < 0) {
            hitNow = true;
            point = sidePoint();
        } else {
            g = kCylinderMissGap;
        }
    } else if (pc.z >= 0 && pc.z <= top && g < 0) {
        hitNow = true;
        point = sidePoint();
    } else if (pc.z < 0) {
        g = std::max(dist, -pc.z);
    } else {
        g = dist;
    }
    if (hit != nullptr) *hit = point;
    if (gap != nullptr) *gap = g;
    return hitNow;
}

bool ZT_View_Primitive::intersectBox(ZT_Vec3 o, ZT_Vec3 d, ZT_Vec3* normal, ZT_Vec3* hit,
                                     double* gap) const {
    if (d.z == -1) {
        if (!(m_x0 < o.x && o.x < m_x1 && m_y0 < o.y && o.y < m_y1)) return false;
        const ZT_Vec3 h = {o.x, o.y, double(extrusion)};
        if (hit != nullptr) *hit = h;
        if (normal != nullptr) {
            ZT_Vec3 n = capNormal(m_centre, h);
            const double b = m_bevelWidth;
            if (o.x - m_x0 < b) {
                const double u = (o.x - m_x0) / b;
                n.x = u - 1;
                n.z = u;
            }
            if (m_x1 - o.x < b) {
                const double u = (m_x1 - o.x) / b;
                n.x = 1 - u;
                n.z = u;
            }
            if (o.y - m_y0 < b) {
                const double u = (o.y - m_y0) / b;
                n.z *= u;
                n.y = u - 1;
            }
            if (m_y1 - o.y < b) {
                const double u = (m_y1 - o.y) / b;
                n.z *= u;
                n.y = 1 - u;
            }
            *normal = n.z != 1 ? sceneNormalised(n) : n;
        }
        return true;
    }
    const ZT_Vec3 a = o, e = o + d * kBoxSegment;
    auto setMiss = [&] {
        if (gap != nullptr) *gap = kBoxMissGap;
        return false;
    };
    if ((a.x < m_x0 && e.x < m_x0) || (a.x > m_x1 && e.x > m_x1) || (a.y < m_y0 && e.y < m_y0) ||
        (a.y > m_y1 && e.y > m_y1) || (a.z < m_z0 && e.z < m_z0) || (a.z > m_z1 && e.z > m_z1))
        return setMiss();
    auto report = [&](ZT_Vec3 p, ZT_Vec3 n, double g) {
        if (hit != nullptr) *hit = p;
        if (normal != nullptr) *normal = n;
        if (gap != nullptr) *gap = g;
        return true;
    };
    if (m_x0 < o.x && o.x < m_x1 && m_y0 < o.y && o.y < m_y1 && m_z0 < o.z && o.z < m_z1)
        return report(o, {0, 0, 0}, kBoxHitGap);
    // The point where the segment crosses the plane `axis` = v.
    auto at = [&](double av, double ev, double v) { return a + (e - a) * ((v - av) / (ev - av)); };
    const double zp = d.z < 0 ? m_z1 : m_z0;
    if (primitiveCrosses(a.z, e.z, zp)) {
        const ZT_Vec3 p = at(a.z, e.z, zp);
        if (m_x0 < p.x && p.x < m_x1 && m_y0 < p.y && p.y < m_y1)
            return report(p, {0, 0, d.z < 0 ? 1.0 : -1.0}, kBoxHitGap);
    }
    const double xp = d.x >= 0 ? m_x0 : m_x1;
    if (primitiveCrosses(a.x, e.x, xp)) {
        const ZT_Vec3 p = at(a.x, e.x, xp);
        if (m_y0 < p.y && p.y < m_y1 && m_z0 < p.z && p.z < m_z1)
            return report(p, {d.x >= 0 ? -1.0 : 1.0, 0, 0}, kBoxHitGap);
    }
    const double yp = d.y >= 0 ? m_y0 : m_y1;
    if (primitiveCrosses(a.y, e.y, yp)) {
        const ZT_Vec3 p = at(a.y, e.y, yp);
        if (m_x0 < p.x && p.x < m_x1 && m_z0 < p.z && p.z < m_z1)
            return report(p, {0, d.y >= 0 ? -1.0 : 1.0, 0}, kBoxHitGap);
    }
    return setMiss();
}

bool ZT_View_Primitive::shadowBall(double gapBelow, ZT_Vec3* centre, double* ballRadius) const {
    // Well above the rounding of the tests' points for scenes up to 10^4
    // points across.
    constexpr double kSlack = 0.5;
    if (baseShape == kBox) {
        // Hits lie on the box (or at a ray's origin inside it); a miss
        // reports no point.
        if (gapBelow > kBoxMissGap) return false;
        *centre = {(m_x0 + m_x1) / 2, (m_y0 + m_y1) / 2, (m_z0 + m_z1) / 2};
        const double dx = m_x1 - m_x0, dy = m_y1 - m_y0, dz = m_z1 - m_z0;
        *ballRadius = std::sqrt(dx * dx + dy * dy + dz * dz) / 2 + kSlack;
        return true;
    }
    if (baseShape == kCylinder) {
        // Hits lie within r of the axis (a near-vertical ray from inside
        // leaves the side up to 0.05 % further out) and from r below the
        // bottom to r above the top (a side hit moves back along the ray
        // by up to r); misses have gap 10000.
        if (gapBelow > kCylinderMissGap) return false;
        const double r = std::fabs(m_width * double(extent2));
        const double halfHeight = std::fabs(double(extrusion)) / 2 + r;
        *centre = {m_centre.x, m_centre.y, double(extrusion) / 2};
        *ballRadius = std::sqrt(1.01 * r * 1.01 * r + halfHeight * halfHeight) + kSlack;
        return true;
    }
    // The sphere reports the ray's point nearest its centre, at gap + r.
    *centre = m_centre;
    *ballRadius = std::fabs(m_width * double(radius)) + std::max(gapBelow, 0.0) + kSlack;
    return true;
}

bool ZT_View_Primitive::intersect(ZT_Vec3 origin, ZT_Vec3 direction, ZT_Vec3* normal, ZT_Vec3* hit,
                                  double* gap) const {
    if (baseShape == kBox) return intersectBox(origin, direction, normal, hit, gap);
    if (baseShape == kCylinder) return intersectCylinder(origin, direction, normal, hit, gap);
    return intersectSphere(origin, direction, normal, hit, gap);
}

ZT_View_Primitive::ShadeLight ZT_View_Primitive::shadeLight(ZT_ViewLight* light) const {
    ShadeLight s;
    s.light = light;
    const ZT_Colour* lc = light->getLightColour();
    const ZT_Vec3 lrgb =
        lc != nullptr ? ZT_Vec3{lc->getRed(), lc->getGreen(), lc->getBlue()} : ZT_Vec3{1, 1, 1};
    s.alpha = lc != nullptr ? lc->getAlpha() : 1.0;
    s.diffuseRgb = {m_diffuse.r * lrgb.x, m_diffuse.g * lrgb.y, m_diffuse.b * lrgb.z};
    s.specularRgb = {m_specular.r * lrgb.x, m_specular.g * lrgb.y, m_specular.b * lrgb.z};
    s.exponent = m_exponent * light->getSoftnessFactor();
    s.specularity = light->getSpecularity();
    return s;
}

void ZT_View_Primitive::addLightTerms(ZT_Vec3* colour, const ShadeLight& s, ZT_Vec3 v, ZT_Vec3 n,
                                      ZT_Vec3 l, double intensity) const {
    intensity *= s.alpha;
    // Lambert; the "diffuse" weight enters twice.
    const double dl = double(diffuse) * m_diffuse.a * -sceneDot(l, n);
    if (dl > 0) *colour = *colour + s.diffuseRgb * (intensity * dl * double(diffuse));
    // Blinn.
    const ZT_Vec3 h = sceneNormalised(l + v);
    const double sh = -sceneDot(h, n);
    if (sh > 0) {
        const double t = primitivePower(sh, s.exponent) * intensity * s.specularity * m_specular.a;
        *colour = *colour + s.specularRgb * t;
    }
}

ZT_Vec3 ZT_View_Primitive::shade(ZT_Vec3 v, ZT_Vec3 q, ZT_Vec3 n, ZT_Context* context) const {
    ZT_Vec3 colour = ZT_Vec3{m_ambient.r, m_ambient.g, m_ambient.b} * double(ambient);
    const int lights = context != nullptr ? context->getNumPaintClients() : 0;
    for (int i = 0; i < lights; ++i) {
        ZT_ViewLight* light = context->getPaintClient(i);
        ZT_Vec3 l;
        double intensity = 0;
        if (light == nullptr || !light->softLight(q, context, this, &l, &intensity)) continue;
        addLightTerms(&colour, shadeLight(light), v, n, l, intensity);
    }
    return colour;
}

void ZT_View_Primitive::renderPixels(ZT_Context* context, int i0, int i1, int j0, int j1) {
    uint8_t* pixels = context->getPixels();
    const int stride = context->getPixelStride();
    const double scale = context->getScaleFactor() > 0 ? context->getScaleFactor() : 1.0;
    const double ox = std::trunc(context->getOrigin().x), oy = std::trunc(context->getOrigin().y);
    const ZT_Vec3 down = {0, 0, -1};
    for (int j = j0; j <= j1; ++j) {
        uint8_t* row = pixels + static_cast<size_t>(j) * stride * 4;
        for (int i = i0; i <= i1; ++i) {
            const ZT_Vec3 o = {(i - ox) / scale, (j - oy) / scale, 1000};
            ZT_Vec3 n, h;
            if (!intersect(o, down, &n, &h, nullptr)) continue;
            primitiveWrite(row + i * 4, shade(down, h, n, context));
        }
    }
}

// One block: the rays first, keeping the hits; then each light selects
// the occluders for the box around the hit points and answers for all of
// them; then the shading, light by light in list order as shade does.
void ZT_View_Primitive::renderBlock(ZT_Context* context, int i0, int i1, int j0, int j1) {
    const double scale = context->getScaleFactor() > 0 ? context->getScaleFactor() : 1.0;
    const double ox = std::trunc(context->getOrigin().x), oy = std::trunc(context->getOrigin().y);
    const ZT_Vec3 down = {0, 0, -1};
    BlockScratch& b = m_block;
    int count = 0;
    ZT_Vec3 lo = {HUGE_VAL, HUGE_VAL, HUGE_VAL}, hi = {-HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
    for (int j = j0; j <= j1; ++j)
        for (int i = i0; i <= i1; ++i) {
            const ZT_Vec3 o = {(i - ox) / scale, (j - oy) / scale, 1000};
            ZT_Vec3 n, h;
            if (!intersect(o, down, &n, &h, nullptr)) continue;
            b.points[count] = h;
            b.normals[count] = n;
            b.pixels[count] = {i, j};
            ++count;
            lo = {std::min(lo.x, h.x), std::min(lo.y, h.y), std::min(lo.z, h.z)};
            hi = {std::max(hi.x, h.x), std::max(hi.y, h.y), std::max(hi.z, h.z)};
        }
    if (count == 0) return;
    const int lights = static_cast<int>(b.lights.size());
    const int room = context->getNumPaintClients2();
    constexpr int kRoom = kBlockSide * kBlockSide;
    for (int l = 0; l < lights; ++l) {
        const ZT_ViewPrimitive** occluders = b.occluders.data() + static_cast<size_t>(l) * room;
        const int n = b.lights[l].light->selectOccluders(context, this, lo, hi, occluders);
        const size_t at = static_cast<size_t>(l) * kRoom;
        b.lights[l].light->softLightBlock(b.points.data(), count, context, this, occluders, n,
                                          b.lit.get() + at, b.directions.data() + at,
                                          b.intensities.data() + at);
    }
    uint8_t* pixels = context->getPixels();
    const int stride = context->getPixelStride();
    // Light by light over the block: each pixel's sum runs in list order
    // as in shade, and one light's terms for many pixels overlap.
    const ZT_Vec3 ambientColour = ZT_Vec3{m_ambient.r, m_ambient.g, m_ambient.b} * double(ambient);
    std::fill(b.colours.begin(), b.colours.begin() + count, ambientColour);
    for (int l = 0; l < lights; ++l) {
        const ShadeLight& s = b.lights[l];
        const size_t at = static_cast<size_t>(l) * kRoom;
        for (int k = 0; k < count; ++k)
            if (b.lit[at + k])
                addLightTerms(&b.colours[k], s, down, b.normals[k], b.directions[at + k],
                              b.intensities[at + k]);
    }
    for (int k = 0; k < count; ++k) {
        const auto [i, j] = b.pixels[k];
        primitiveWrite(pixels + (static_cast<size_t>(j) * stride + i) * 4, b.colours[k]);
    }
}

void ZT_View_Primitive::renderEveryPixel(ZT_Context* context) {
    if (context == nullptr || !m_prepared) return;
    if (context->getPixels() == nullptr) {
        ZT_STD::printv("%s: but not offscreen...", m_name);
        return;
    }
    renderPixels(context, 0, context->getPixelWidth() - 1, 0, context->getPixelHeight() - 1);
}

void ZT_View_Primitive::render(ZT_Context* context) {
    if (context == nullptr || !m_prepared) return;
    if (context->getPixels() == nullptr) {
        ZT_STD::printv("%s: but not offscreen...", m_name);
        return;
    }
    // The footprint in scene points: a straight-down ray hits nothing
    // outside it. One pixel of margin on each side absorbs rounding.
    double x0 = m_x0, x1 = m_x1, y0 = m_y0, y1 = m_y1;
    if (baseShape != kBox) {
        const double r = m_width * double(baseShape == kCylinder ? extent2 : radius);
        x0 = m_centre.x - r;
        x1 = m_centre.x + r;
        y0 = m_centre.y - r;
        y1 = m_centre.y + r;
    }
    const double scale = context->getScaleFactor() > 0 ? context->getScaleFactor() : 1.0;
    const double ox = std::trunc(context->getOrigin().x), oy = std::trunc(context->getOrigin().y);
    const int w = context->getPixelWidth(), h = context->getPixelHeight();
    const int i0 = std::max(0, static_cast<int>(std::floor(x0 * scale + ox)) - 1);
    const int i1 = std::min(w - 1, static_cast<int>(std::ceil(x1 * scale + ox)) + 1);
    const int j0 = std::max(0, static_cast<int>(std::floor(y0 * scale + oy)) - 1);
    const int j1 = std::min(h - 1, static_cast<int>(std::ceil(y1 * scale + oy)) + 1);
    if (i0 > i1 || j0 > j1) return;
    // The lights' shading values and room for their selections, once a
    // paint; the storage stays for the next.
    BlockScratch& b = m_block;
    b.lights.clear();
    for (int l = 0; l < context->getNumPaintClients(); ++l)
        if (ZT_ViewLight* light = context->getPaintClient(l)) b.lights.push_back(shadeLight(light));
    const size_t lights = b.lights.size();
    b.occluders.resize(lights * static_cast<size_t>(context->getNumPaintClients2()));
    constexpr size_t kRoom = kBlockSide * kBlockSide;
    if (b.points.size() < kRoom) {
        b.points.resize(kRoom);
        b.normals.resize(kRoom);
        b.colours.resize(kRoom);
        b.pixels.resize(kRoom);
    }
    if (b.directions.size() < lights * kRoom) {
        b.directions.resize(lights * kRoom);
        b.intensities.resize(lights * kRoom);
        b.lit = std::make_unique<bool[]>(lights * kRoom);
    }
    for (int j = j0; j <= j1; j += kBlockSide)
        for (int i = i0; i <= i1; i += kBlockSide)
            renderBlock(context, i, std::min(i1, i + kBlockSide - 1), j,
                        std::min(j1, j + kBlockSide - 1));
}

void ZT_View_Primitive::renderSphere(ZT_Context* context, ZT_Vec3 centre, double sphereRadius) {
    if (context == nullptr || !m_prepared) return;
    if (context->getPixels() == nullptr) {
        ZT_STD::printv("%s: but not offscreen...", m_name);
        return;
    }
    if (!(sphereRadius > 0) || !std::isfinite(sphereRadius) || !std::isfinite(centre.x) ||
        !std::isfinite(centre.y) || !std::isfinite(centre.z))
        return;
    struct SphereLight {
        ShadeLight shade;
        ZT_Vec3 position;
        double brightness = 0;
    };
    SphereLight lights[ZT_Context::kMaxLights];
    const int count = std::min(context->getNumPaintClients(), ZT_Context::kMaxLights);
    int used = 0;
    for (int l = 0; l < count; ++l) {
        ZT_ViewLight* light = context->getPaintClient(l);
        if (light == nullptr) continue;
        SphereLight& s = lights[used++];
        s.shade = shadeLight(light);
        s.position = light->getPosition();
        s.brightness = light->getBrightness();
        ZT_STD::printv("light %d %f %f %f x %f", used, s.position.x, s.position.y, s.position.z,
                       s.brightness);
    }
    const double scale = context->getScaleFactor() > 0 ? context->getScaleFactor() : 1.0;
    const double ox = std::trunc(context->getOrigin().x), oy = std::trunc(context->getOrigin().y);
    const int w = context->getPixelWidth(), h = context->getPixelHeight();
    double x0 = (centre.x - sphereRadius) * scale + ox;
    double x1 = (centre.x + sphereRadius) * scale + ox;
    double y0 = (centre.y - sphereRadius) * scale + oy;
    double y1 = (centre.y + sphereRadius) * scale + oy;
    // Far outside the buffer (or beyond int) there is nothing to draw.
    if (x1 < 0 || y1 < 0 || x0 > w || y0 > h) return;
    // A sphere larger than the buffer reaches beyond int: its bounds are
    // the buffer's before they become pixel indices.
    x0 = std::max(x0, 0.0);
    x1 = std::min(x1, double(w));
    y0 = std::max(y0, 0.0);
    y1 = std::min(y1, double(h));
    const int i0 = std::max(0, static_cast<int>(std::floor(x0)) - 1);
    const int i1 = std::min(w - 1, static_cast<int>(std::ceil(x1)) + 1);
    const int j0 = std::max(0, static_cast<int>(std::floor(y0)) - 1);
    const int j1 = std::min(h - 1, static_cast<int>(std::ceil(y1)) + 1);
    const ZT_Vec3 down = {0, 0, -1};
    const ZT_Vec3 ambientColour = ZT_Vec3{m_ambient.r, m_ambient.g, m_ambient.b} * double(ambient);
    constexpr double kQuarters[2] = {0.25, 0.75};
    // A sample's channel as shown: 0..1, NaN as 0.
    const auto unit = [](double v) { return v > 0 ? std::min(v, 1.0) : 0.0; };
    uint8_t* pixels = context->getPixels();
    const int stride = context->getPixelStride();
    for (int j = j0; j <= j1; ++j)
        for (int i = i0; i <= i1; ++i) {
            ZT_Vec3 sum;
            int hits = 0;
            for (double sy : kQuarters)
                for (double sx : kQuarters) {
                    const ZT_Vec3 o = {(i + sx - ox) / scale, (j + sy - oy) / scale, 1000};
                    ZT_Vec3 n, q;
                    if (!primitiveSphereHit(centre, sphereRadius, o, down, &n, &q, nullptr))
                        continue;
                    ZT_Vec3 colour = ambientColour;
                    for (int l = 0; l < used; ++l)
                        addLightTerms(&colour, lights[l].shade, down, n,
                                      sceneNormalised(q - lights[l].position),
                                      lights[l].brightness);
                    sum = sum + ZT_Vec3{unit(colour.x), unit(colour.y), unit(colour.z)};
                    ++hits;
                }
            if (hits == 0) continue;
            primitiveWriteCovered(pixels + (static_cast<size_t>(j) * stride + i) * 4, sum * 0.25,
                                  hits * 0.25);
        }
}
