// The light's three queries share one shape: the light position P, the
// vector D from P to the surface point Q and its squared length d², then a
// ray from P (or from a sample around it) toward Q at every other primitive
// of the context. Whatever the ray meets nearer than Q shades Q.
#include "ZT_View/Controls/Scene/ZT_View_Light.h"

#include "ZT_View/ControlBase/ZT_PropertyDescriptor.h"
#include "ZT_View/Graphics/ZT_Context.h"
#include "ZT_View/ViewMan/ZT_ViewMan.h"

#include <algorithm>
#include <cmath>

namespace {

const char kLightColourNames[][32] = {"Light"};

// The nearest hit of any primitive other than `asker` on the ray from `from`
// along `dir`, nearer (squared) than `limit2`.
bool lightBlocked(ZT_Context* context, const ZT_ViewPrimitive* asker, ZT_Vec3 from, ZT_Vec3 dir,
                  double limit2) {
    const int n = context != nullptr ? context->getNumPaintClients2() : 0;
    for (int i = 0; i < n; ++i) {
        const ZT_ViewPrimitive* p = context->getPaintClient2(i);
        if (p == nullptr || p == asker) continue;
        ZT_Vec3 x;
        double gap = 0;
        if (p->intersect(from, dir, nullptr, &x, &gap) && sceneLength2(x - from) < limit2)
            return true;
    }
    return false;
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
    const ZT_Vec3 p = getPosition();
    const ZT_Vec3 d = q - p;
    const double d2 = sceneLength2(d);
    const ZT_Vec3 l = d * (1.0 / std::sqrt(d2));
    if (lightBlocked(context, asker, p, l, d2)) return false;
    *direction = l;
    *intensity = brightness;
    return true;
}

bool ZT_View_Light::softLight(ZT_Vec3 q, ZT_Context* context, const ZT_ViewPrimitive* asker,
                              ZT_Vec3* direction, double* intensity) {
    if (size == 1.0f) return hardLight(q, context, asker, direction, intensity);
    const ZT_Vec3 p = getPosition();
    const ZT_Vec3 d = q - p;
    const double d2 = sceneLength2(d);
    const ZT_Vec3 l = d * (1.0 / std::sqrt(d2));
    // The primitive whose surface the ray passes closest (or deepest)
    // before Q sets the penumbra; without one the light is at half way
    // between gmin / size² = 1000 / size² and full.
    double gmin = 1000, h2 = d2;
    const int n = context != nullptr ? context->getNumPaintClients2() : 0;
    for (int i = 0; i < n; ++i) {
        const ZT_ViewPrimitive* prim = context->getPaintClient2(i);
        if (prim == nullptr || prim == asker) continue;
        ZT_Vec3 hit;
        double gap = 0;
        prim->intersect(p, l, nullptr, &hit, &gap);
        const double x2 = sceneLength2(hit - p);
        if (x2 < d2 && gap < gmin) {
            gmin = gap;
            h2 = x2;
        }
    }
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
        if (lightBlocked(context, asker, s, ls, ds2)) continue;
        sum = sum + ls;
        total += brightness;
    }
    if (total == 0) return false;
    *direction = sceneNormalised(sum);
    *intensity = total * 0.25;
    return true;
}
