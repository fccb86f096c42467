// The light's three queries share one shape: the light position P, the
// vector D from P to the surface point Q and its squared length d², then a
// ray from P (or from a sample around it) toward Q at every other primitive
// of the context. Whatever the ray meets nearer than Q shades Q.
//
// A primitive painting asks every light for every pixel it covers, and
// each query casts a ray at every other primitive: a scene of 10
// primitives at GUI scale 2 made 4.5 million ray tests a paint. So the
// painter asks once per block of pixels which primitives can matter
// (selectOccluders) and then queries a block's points with those only
// (softLightBlock).
// Rules that keep those answers equal to the plain queries':
// - a primitive is left out only when its shadow ball (every hit, and
//   every reported point with a gap small enough to count) lies off every
//   line from P through the block's points, within their distance of P.
//   The reported point can lie behind the light, so both directions of
//   each line count;
// - a soft light of size s ignores gaps of s² and up (and of 1000, its
//   starting gap, and up): the nearest such gap makes s at least 1, which
//   is clamped to the full light, as no gap at all is; a hard light only
//   counts hits;
// - a ray that is not ordinary (straight down, or near level: the shapes
//   test those their own way) walks the whole list;
// - the selection keeps the list's order: of equal gaps, the first wins.
#include "ZT_View/Controls/Scene/ZT_View_Light.h"

#include "ZT_View/ControlBase/ZT_PropertyDescriptor.h"
#include "ZT_View/Graphics/ZT_Context.h"
#include "ZT_View/ViewMan/ZT_ViewMan.h"

#include <algorithm>
#include <cmath>

namespace {

const char kLightColourNames[][32] = {"Light"};
// The soft light's gap before any primitive is met.
constexpr double kLightNoGap = 1000;
// Added to the radius of a block's ball: rounding of the hit points.
constexpr double kLightBlockSlack = 1e-3;

// Calls `visit` on each occluder of a query, in list order, until it
// answers true: the selection `occluders` (count of them), or without one
// every primitive of the context but `asker`.
template <class Visit>
bool lightEachOccluder(ZT_Context* context, const ZT_ViewPrimitive* asker,
                       const ZT_ViewPrimitive* const* occluders, int count, Visit&& visit) {
    if (occluders != nullptr) {
        for (int i = 0; i < count; ++i)
            if (visit(occluders[i])) return true;
        return false;
    }
    const int n = context != nullptr ? context->getNumPaintClients2() : 0;
    for (int i = 0; i < n; ++i) {
        const ZT_ViewPrimitive* p = context->getPaintClient2(i);
        if (p == nullptr || p == asker) continue;
        if (visit(p)) return true;
    }
    return false;
}

// Some occluder hit on the ray from `from` along `dir`, nearer (squared)
// than `limit2`.
bool lightBlocked(ZT_Context* context, const ZT_ViewPrimitive* asker,
                  const ZT_ViewPrimitive* const* occluders, int count, ZT_Vec3 from, ZT_Vec3 dir,
                  double limit2) {
    return lightEachOccluder(context, asker, occluders, count, [&](const ZT_ViewPrimitive* p) {
        ZT_Vec3 x;
        double gap = 0;
        return p->intersect(from, dir, nullptr, &x, &gap) && sceneLength2(x - from) < limit2;
    });
}

// Whether some line through the light `p` and a point Q of ball (a, ra)
// can meet ball (c, rc) nearer to p than Q, on either side of p. False
// only when the ball lies beyond every such Q, or outside the double cone
// of those lines: its angle from the cone's axis exceeds the sum of the two
// balls' half angles both ways. NaN anywhere answers true.
bool lightMayShade(ZT_Vec3 p, ZT_Vec3 a, double ra, ZT_Vec3 c, double rc) {
    const ZT_Vec3 va = a - p, vc = c - p;
    const double da = std::sqrt(sceneLength2(va)), dc = std::sqrt(sceneLength2(vc));
    if (dc - rc >= da + ra) return false;
    if (!(da > ra && dc > rc)) return true;
    const double sa = ra / da, sc = rc / dc;
    // cos of the sum of the half angles; at a right angle or more every
    // direction may meet the ball.
    const double cosSum = std::sqrt(1 - sa * sa) * std::sqrt(1 - sc * sc) - sa * sc;
    if (!(cosSum > 0)) return true;
    const double cosAngle = sceneDot(va, vc) / (da * dc);
    return !(std::fabs(cosAngle) < cosSum - 1e-9);
}

}  // namespace

ZT_ViewControl* ZT_View_Light::create(ZT_ViewMan* viewMan, const ZT_Rect* bounds) {
    auto* light = new ZT_View_Light(viewMan, bounds);
    light->setFactory(&ZT_View_Light::create);
    return light;
}

ZT_View_Light::ZT_View_Light(ZT_ViewMan* viewMan, const ZT_Rect* bounds)
    : ZT_View_SceneObject(viewMan, bounds) {
    nameAfterType(kTypeName);
    declareSlots(kSceneFlag, 0, nullptr, 0, nullptr, 1, kLightColourNames, 0, nullptr, false);
}

int ZT_View_Light::getPropertyList(ZT_PropertyDescriptor* list) {
    list[0] = ZT_PropertyDescriptor::makeFloat("x", &x, -100, 100, 0, 1);
    list[1] = ZT_PropertyDescriptor::makeFloat("y", &y, -100, 100, 0, 1);
    list[2] = ZT_PropertyDescriptor::makeFloat("z", &z, -100, 100, 0, 1);
    list[3] = ZT_PropertyDescriptor::makeFloat("brightness", &brightness, 0, 100, 1, 0.01f);
    list[4] = ZT_PropertyDescriptor::makeFloat("fallOff", &fallOff, 0, 1, 1, 0.01f);
    list[5] = ZT_PropertyDescriptor::makeFloat("specularity", &m_specularity, 0, 1, 1, 0.01f);
    list[6] = ZT_PropertyDescriptor::makeFloat("softness", &softness, 0, 10, 1, 0.01f);
    list[7] = ZT_PropertyDescriptor::makeFloat("size", &size, 1, 100, 1, 0.01f);
    return 8;
}

ZT_Vec3 ZT_View_Light::getPosition() const {
    return {double(x) * std::fabs(x) + m_bounds.x + m_bounds.w / 2.0,
            double(y) * std::fabs(y) + m_bounds.y + m_bounds.h / 2.0, double(z) * std::fabs(z)};
}

void ZT_View_Light::prepareForPaint(int) {
    m_lightColour = getColour(0);
    if (m_lightColour == nullptr && m_viewMan != nullptr)
        m_lightColour = m_viewMan->getColour("white");
    m_softnessFactor = 1.0 / std::pow(2.0, double(softness));
}

bool ZT_View_Light::hardLight(ZT_Vec3 q, ZT_Context* context, const ZT_ViewPrimitive* asker,
                              ZT_Vec3* direction, double* intensity) {
    return hardQuery(q, context, asker, nullptr, 0, direction, intensity);
}

bool ZT_View_Light::softLight(ZT_Vec3 q, ZT_Context* context, const ZT_ViewPrimitive* asker,
                              ZT_Vec3* direction, double* intensity) {
    return softQuery(q, context, asker, nullptr, 0, direction, intensity);
}

void ZT_View_Light::softLightBlock(const ZT_Vec3* q, int count, ZT_Context* context,
                                   const ZT_ViewPrimitive* asker,
                                   const ZT_ViewPrimitive* const* occluders, int occluderCount,
                                   bool* lit, ZT_Vec3* directions, double* intensities) {
    static const ZT_ViewPrimitive* const kNone[1] = {nullptr};
    if (occluders == nullptr) occluders = kNone, occluderCount = 0;
    if (occluderCount > 0) {
        for (int k = 0; k < count; ++k)
            lit[k] = softQuery(q[k], context, asker, occluders, occluderCount, &directions[k],
                               &intensities[k]);
        return;
    }
    // Nothing in the way of an ordinary ray: the hard light gives its
    // brightness along L; the soft light meets no gap below 1000, so its
    // d² / h² is d² / d² = 1 and its intensity the same for every point.
    // Most blocks of a scene are lit so; one loop without calls took the
    // light's share of a paint from a half to a fifth.
    const ZT_Vec3 p = getPosition();
    const bool hard = size == 1.0f;
    double s = 1.0 * (kLightNoGap / (double(size) * size));
    s = std::clamp(s, -1.0, 1.0);
    const double open = (s + 1.0) * brightness * 0.5;
    for (int k = 0; k < count; ++k) {
        const ZT_Vec3 d = q[k] - p;
        const double d2 = sceneLength2(d);
        const ZT_Vec3 l = d * (1.0 / std::sqrt(d2));
        if (!sceneOrdinaryRay(l)) {
            lit[k] = softQuery(q[k], context, asker, nullptr, 0, &directions[k], &intensities[k]);
        } else if (hard) {
            directions[k] = l;
            intensities[k] = brightness;
            lit[k] = true;
        } else {
            directions[k] = sceneNormalised(l);
            intensities[k] = open;
            lit[k] = open != 0;
        }
    }
}

int ZT_View_Light::selectOccluders(ZT_Context* context, const ZT_ViewPrimitive* asker, ZT_Vec3 lo,
                                   ZT_Vec3 hi, const ZT_ViewPrimitive** out) {
    const ZT_Vec3 p = getPosition();
    // Gaps from here up change no answer; a size below the property's
    // minimum of 1 makes no such promise, and nothing is left out.
    const bool hard = size == 1.0f;
    const bool cull = size >= 1.0f;
    const double gapBelow = hard ? 0 : std::min(double(size) * size, kLightNoGap);
    const ZT_Vec3 a = (lo + hi) * 0.5;
    const double ra = std::sqrt(sceneLength2(hi - lo)) * 0.5 + kLightBlockSlack;
    int count = 0;
    lightEachOccluder(context, asker, nullptr, 0, [&](const ZT_ViewPrimitive* prim) {
        ZT_Vec3 c;
        double rc = 0;
        if (!cull || !prim->shadowBall(gapBelow, &c, &rc) || lightMayShade(p, a, ra, c, rc))
            out[count++] = prim;
        return false;
    });
    return count;
}

bool ZT_View_Light::hardQuery(ZT_Vec3 q, ZT_Context* context, const ZT_ViewPrimitive* asker,
                              const ZT_ViewPrimitive* const* occluders, int count,
                              ZT_Vec3* direction, double* intensity) {
    const ZT_Vec3 p = getPosition();
    const ZT_Vec3 d = q - p;
    const double d2 = sceneLength2(d);
    const ZT_Vec3 l = d * (1.0 / std::sqrt(d2));
    if (!sceneOrdinaryRay(l)) occluders = nullptr;
    if (lightBlocked(context, asker, occluders, count, p, l, d2)) return false;
    *direction = l;
    *intensity = brightness;
    return true;
}

bool ZT_View_Light::softQuery(ZT_Vec3 q, ZT_Context* context, const ZT_ViewPrimitive* asker,
                              const ZT_ViewPrimitive* const* occluders, int count,
                              ZT_Vec3* direction, double* intensity) {
    if (size == 1.0f) return hardQuery(q, context, asker, occluders, count, direction, intensity);
    const ZT_Vec3 p = getPosition();
    const ZT_Vec3 d = q - p;
    const double d2 = sceneLength2(d);
    const ZT_Vec3 l = d * (1.0 / std::sqrt(d2));
    if (!sceneOrdinaryRay(l)) occluders = nullptr;
    // The primitive whose surface the ray passes closest (or deepest)
    // before Q sets the penumbra; without one the light is at half way
    // between gmin / size² = 1000 / size² and full.
    double gmin = kLightNoGap, h2 = d2;
    lightEachOccluder(context, asker, occluders, count, [&](const ZT_ViewPrimitive* prim) {
        ZT_Vec3 hit;
        double gap = 0;
        prim->intersect(p, l, nullptr, &hit, &gap);
        const double x2 = sceneLength2(hit - p);
        if (x2 < d2 && gap < gmin) {
            gmin = gap;
            h2 = x2;
        }
        return false;
    });
    // h² = 0 (a reported point at the light itself) takes the gap's sign
    // instead of dividing by zero.
    double s = h2 > 0 ? (d2 / h2) * (gmin / (double(size) * size)) : (gmin < 0 ? -1.0 : 1.0);
    s = std::clamp(s, -1.0, 1.0);
    const double lit = (s + 1.0) * brightness * 0.5;
    *direction = sceneNormalised(l);
    *intensity = lit;
    return lit != 0;
}

bool ZT_View_Light::areaLight(ZT_Vec3 q, ZT_Context* context, const ZT_ViewPrimitive* asker,
                              ZT_Vec3* direction, double* intensity) {
    const ZT_Vec3 p = getPosition();
    const double spread = double(size) * size;
    static const double kSampleOffsets[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    ZT_Vec3 sum;
    double total = 0;
    for (const auto& o : kSampleOffsets) {
        const ZT_Vec3 s = p + ZT_Vec3{o[0] * spread, o[1] * spread, 0};
        const double ds2 = sceneLength2(q - s);
        const ZT_Vec3 ls = sceneNormalised(q - s);
        if (lightBlocked(context, asker, nullptr, 0, s, ls, ds2)) continue;
        sum = sum + ls;
        total += brightness;
    }
    if (total == 0) return false;
    *direction = sceneNormalised(sum);
    *intensity = total * 0.25;
    return true;
}
