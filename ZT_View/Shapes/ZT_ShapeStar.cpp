/*
 * Generates a regular outline corner by corner, optionally with a rounding arc at each corner and
 * a curved edge after it. buildOutline turns the percent and degree properties into the pixels and
 * radians that buildStarPath works in; paintVector and paint both go through it, so they share one
 * geometry. Parameter steps are range-limited, script values are not.
 */
#include "ZT_View/Shapes/ZT_ShapeStar.h"

#include "ZT_View/Graphics/ZT_Colour.h"
#include "ZT_View/Graphics/ZT_Context.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

ZT_ShapeStar::ZT_ShapeStar(ZT_ViewMan* viewMan, int setupId) : ZT_Shape(viewMan, setupId) {
    nameAfterKind("Star Shape");
}

const char* ZT_ShapeStar::getParameterName(int index) {
    static const char* const kNames[] = {"minAngle",     "maxAngle", "numEdges",
                                         "cornerRadius", "edgeBow",  "outline"};
    return index >= 0 && index < 6 ? kNames[index] : "huh?";
}

void ZT_ShapeStar::changeParameter(int index, float delta) {
    struct Range {
        float* value;
        float lo, hi;
    };
    // Same order as kNames, since the index selects from both.
    const Range ranges[] = {{&minAngle, -360, 360}, {&maxAngle, -360, 360},
                            {&numEdges, 3, 23},     {&cornerRadius, 0, 50},
                            {&edgeBow, 0, 100},     {&outlineWidth, 0, 100}};
    if (index < 0 || index >= 6) {
        // An unknown index still goes through the common step with no value to change, so the
        // refresh happens.
        stepTableParameter(nullptr, "huh?", delta, 1.0f, 0.0f, 0.0f);
        return;
    }
    stepTableParameter(ranges[index].value, getParameterName(index), delta, 1.0f, ranges[index].lo,
                       ranges[index].hi);
}

void ZT_ShapeStar::outputKindProperties(FILE* file) {
    writeLine(file, "minAngle", 0, minAngle);
    writeLine(file, "maxAngle", 0, maxAngle);
    writeLine(file, "numEdges", 0, numEdges);
    writeLine(file, "cornerRadius", 0, cornerRadius);
    writeLine(file, "edgeBow", 0, edgeBow);
    writeLine(file, "outlineWidth", 0, outlineWidth);
}

void ZT_ShapeStar::setKindProperty(const char* name, int, const char* value) {
    struct Key {
        const char* name;
        float* value;
    };
    const Key keys[] = {{"minAngle", &minAngle}, {"maxAngle", &maxAngle},
                        {"numEdges", &numEdges}, {"cornerRadius", &cornerRadius},
                        {"edgeBow", &edgeBow},   {"outlineWidth", &outlineWidth}};
    for (const Key& k : keys)
        if (std::strcmp(name, k.name) == 0) *k.value = parseFloat(value);
}

int ZT_ShapeStar::buildStarPath(vec2* p, int n, float cx, float cy, float r, float c, float b,
                                float rho) {
    if (n < 1) return 0;
    constexpr float kPi = std::numbers::pi_v<float>;
    // Points per corner arc: corner 5 with bow 1.2 gives 6, and 10 is the ceiling.
    int k = std::min(static_cast<int>(c * b), 10);
    // The bracket equals 2 pi / n, the turn at one corner. For n 5 that is 72 degrees, and a bow
    // of 1.25 widens the arc to 90.
    const float span = (kPi - static_cast<float>(n - 2) * kPi / static_cast<float>(n)) * b;
    // One point cannot form an arc, so the corner becomes a single sharp point at the full radius,
    // and bowing is dropped with it.
    if (k < 2) {
        c = 0.0f;
        k = 1;
    }
    const bool bowed = k >= 2 && b > 1.0f;
    const int perCorner = k >= 2 ? (bowed ? 2 * k : k) : 1;
    n = std::min(n, kStarPoints / perCorner);
    const float step = k >= 2 ? span / static_cast<float>(k - 1) : 0.0f;
    // Angle left between neighbouring corner arcs: zero without bow, negative with it (72 - 90 =
    // -18 degrees in the example above).
    const float gap = 2.0f * kPi / static_cast<float>(n) - span;
    int count = 0;
    for (int i = 0; i < n; ++i) {
        const float alpha = static_cast<float>(i) * 2.0f * kPi / static_cast<float>(n);
        // Centre of the corner's rounding circle, set in by c so that the arc's outermost point
        // lies at radius r.
        const vec2 v{cx + std::cos(alpha + rho) * (r - c), cy + std::sin(alpha + rho) * (r - c)};
        if (k < 2) {
            p[count++] = v;
            continue;
        }
        float phiQ = 0.0f;
        for (int j = 0; j < k; ++j) {
            phiQ = alpha - span / 2.0f + static_cast<float>(j) * step + rho;
            p[count++] = {v.x + c * std::cos(phiQ), v.y + c * std::sin(phiQ)};
        }
        if (!bowed) continue;
        const vec2 q = p[count - 1];
        // The edge's arc centre must lie on the axis midway between two corners and also on the
        // line through q along the corner arc's radius; s is the signed distance from q to that
        // crossing. Sharing that radius line makes the two arcs join without a kink.
        const float mu = alpha + rho + kPi / static_cast<float>(n);
        const float den = std::cos(mu) * std::sin(phiQ) - std::sin(mu) * std::cos(phiQ);
        // A tangent parallel to the edge's axis has no arc: the edge stays straight.
        const float s = std::fabs(den) < 1e-6f
                            ? 0.0f
                            : ((q.x - cx) * std::sin(mu) - (q.y - cy) * std::cos(mu)) / den;
        const vec2 centre{q.x + s * std::cos(phiQ), q.y + s * std::sin(phiQ)};
        for (int j = 0; j < k; ++j) {
            const float u = alpha + kPi / static_cast<float>(n) + rho + kPi - gap / 2.0f +
                            static_cast<float>(j) * gap / static_cast<float>(k - 1);
            p[count++] = {centre.x + s * std::cos(u), centre.y + s * std::sin(u)};
        }
    }
    return count;
}

int ZT_ShapeStar::buildOutline(vec2* p, ZT_Rect r, float v) const {
    const float half = r.w / 2.0f;
    const float edges = static_cast<float>(static_cast<int>(numEdges));
    const float corner = cornerRadius * half * 0.01f;
    // edgeBow 50 with 5 edges gives 0.5 + 1 = 1.5; zero gives 1, which means straight edges.
    const float bow = edgeBow * 0.002f * edges + 1.0f;
    const float rotation =
        (minAngle + (maxAngle - minAngle) * v) * static_cast<float>(std::numbers::pi / 180.0);
    return buildStarPath(p, static_cast<int>(numEdges), r.x + r.w / 2.0f, r.y + r.h / 2.0f, half,
                         corner, bow, rotation);
}

int ZT_ShapeStar::paintVector(vec2* points, ZT_Rect rect, int maxPoints, float value) {
    if (maxPoints < static_cast<int>(numEdges)) return 0;
    // buildStarPath takes no size limit, so it writes to a full-sized local buffer, and the result
    // is copied only if it fits.
    vec2 p[kStarPoints];
    const int n = buildOutline(p, rect, value);
    // An outline that fills the buffer exactly is refused too: 100 points need maxPoints of at
    // least 101.
    if (n >= maxPoints) return 0;
    std::copy(p, p + n, points);
    return n;
}

void ZT_ShapeStar::paint(ZT_Context* context, ZT_Rect* rect, ZT_Colour* colour0, ZT_Colour*,
                         float value, float, float alpha) {
    if (context == nullptr || rect == nullptr || alpha <= 0.0f) return;
    vec2 p[kStarPoints];
    const int n = buildOutline(p, *rect, value);
    fillOutline(context, colour0, alpha, p, n);
    // Stroked after the fill, so the outline lies on top.
    if (m_colours[1] != nullptr && n > 0) {
        context->setColour(m_colours[1]);
        context->strokePath(p, n, true, outlineWidth);
    }
}
