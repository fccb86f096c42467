// The spline container's records and the segment arithmetic (evaluation,
// splitting, solving x(t) = x). The container's reports go to the debug
// log with a backtrace, as they point at a caller's mistake.
#include "ZT_View/Controls/Curves/ZT_SplineContainer.h"

#include "ZentrixFrame/ZT_Log.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <execinfo.h>

namespace {

void splineBacktrace() {
    void* frames[128];
    // backtrace_symbols returns one allocated block, or null on failure, so freeing the array
    // frees the strings too.
    const int n = backtrace(frames, 128);
    char** names = backtrace_symbols(frames, n);
    for (int i = 0; i < n; ++i) ZT_STD::printv("%s", names != nullptr ? names[i] : "?");
    std::free(names);
}

vec2 splineLerp(vec2 a, vec2 b, float t) {
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
}

float splineX(const SplineSegment& s, float t) {
    const float u = 1.0f - t;
    return u * u * u * s.p0.x + 3.0f * u * u * t * s.p1.x + 3.0f * u * t * t * s.p2.x +
           t * t * t * s.p3.x;
}

// The derivative of splineX by t, used as the Newton slope in findTForX; the two must stay in
// step.
float splineDX(const SplineSegment& s, float t) {
    const float u = 1.0f - t;
    return 3.0f * u * u * (s.p1.x - s.p0.x) + 6.0f * u * t * (s.p2.x - s.p1.x) +
           3.0f * t * t * (s.p3.x - s.p2.x);
}

}  // namespace

// --- SplineSegment ---

void SplineSegment::clampY() {
    // A Bezier curve stays within the hull of its four points, so clamping the points bounds the
    // whole curve.
    for (vec2* p : {&p0, &p1, &p2, &p3}) p->y = std::clamp(p->y, 0.0f, 1.0f);
}

void SplineSegment::normalize() {
    clampY();
    switch (kind()) {
        case kStraight: {
            // Handles at thirds make x linear in t, so the linear first guess in findTForX already
            // solves a straight segment.
            const vec2 third = {(p3.x - p0.x) / 3.0f, (p3.y - p0.y) / 3.0f};
            p1 = {p0.x + third.x, p0.y + third.y};
            p2 = {p3.x - third.x, p3.y - third.y};
            break;
        }
        case kQuadratic:
            p1 = p2 = {(p1.x + p2.x) / 2.0f, (p1.y + p2.y) / 2.0f};
            break;
        // Handles within the knots' x keep x(t) from turning back, so an x between the knots has
        // one solution for findTForX. Two plain tests also stay defined if the knots are out of
        // order, where std::clamp would not.
        default:
            for (vec2* p : {&p1, &p2}) {
                if (p->x < p0.x) p->x = p0.x;
                if (p->x > p3.x) p->x = p3.x;
            }
    }
}

// The handle travels with its knot, which keeps the tangent's shape. Nothing is clamped and the
// neighbour sharing the knot is not touched; both are left to the caller.
void SplineSegment::move(vec2 d, bool start) {
    vec2& knot = start ? p0 : p3;
    vec2& handle = start ? p1 : p2;
    knot = {knot.x + d.x, knot.y + d.y};
    handle = {handle.x + d.x, handle.y + d.y};
}

vec2 SplineSegment::at(float t) const {
    const vec2 a = splineLerp(p0, p1, t), b = splineLerp(p1, p2, t), c = splineLerp(p2, p3, t);
    return splineLerp(splineLerp(a, b, t), splineLerp(b, c, t), t);
}

void SplineSegment::split(float t, SplineSegment& left, SplineSegment& right) const {
    const vec2 a = splineLerp(p0, p1, t), b = splineLerp(p1, p2, t), c = splineLerp(p2, p3, t);
    const vec2 d = splineLerp(a, b, t), e = splineLerp(b, c, t);
    const vec2 m = splineLerp(d, e, t);
    // `left` must not be this segment: its p3 is overwritten before right.p3 reads the original.
    // `right` may be.
    left.p0 = p0, left.p1 = a, left.p2 = d, left.p3 = m;
    right.p0 = m, right.p1 = e, right.p2 = c, right.p3 = p3;
}

float SplineSegment::findTForX(float x, float guess, int32_t* steps) const {
    if (steps != nullptr) *steps = 0;
    if (x == p0.x) return 0.0f;
    if (x == p3.x) return 1.0f;
    // A guess of 0 or less counts as none. With knots at x = 0 and 4, x = 1 starts from t = 0.25.
    float t = guess > 0.0f ? guess : (x - p0.x) / (p3.x - p0.x);
    for (int32_t k = 0; k < 20; ++k) {
        const float f = splineX(*this, t) - x;
        if (std::fabs(f) < 0.001f) break;
        const float slope = splineDX(*this, t);
        // A flat spot (handles on a knot) has no Newton step: stay.
        if (slope == 0.0f || !std::isfinite(slope)) break;
        t -= f / slope;
        if (steps != nullptr) ++*steps;
    }
    return t;
}

// --- SplineContainer ---

void SplineContainer::clear() {
    std::memset(static_cast<void*>(segments), 0, sizeof segments);
    maxSegments = kCapacity;
    // An empty container is a marker in record 0, so segmentsUsed gives 1 for it.
    segments[0].flags = SplineSegment::kEndOfContainer;
}

int32_t SplineContainer::getCurve(int32_t n) const {
    if (n == 0) return 0;
    int32_t ends = 0;
    // Curve n starts right after the n-th end-of-curve record. With curves of 3 and 2 segments,
    // curve 1 starts at record 3, while n = 2 gives 5, the marker's own index, for which
    // getNumSegments logs and returns 0.
    for (int32_t i = 0; i < kCapacity && !segments[i].endsContainer(); ++i)
        if (segments[i].endsCurve() && ++ends == n) return i + 1 < kCapacity ? i + 1 : -1;
    ZT_STD::printv("SplineContainer::getCurve( %d ) called, but wasn't found!", n);
    splineBacktrace();
    return -1;
}

int32_t SplineContainer::getNumSegments(int32_t n) const {
    const int32_t first = getCurve(n);
    if (first < 0) return 0;
    for (int32_t i = first; i < kCapacity && !segments[i].endsContainer(); ++i)
        if (segments[i].endsCurve()) return i - first + 1;
    ZT_STD::printv("SplineContainer::getNumSegments( %d ) called, found no end!", n);
    splineBacktrace();
    int32_t i = first;
    while (i < kCapacity && !segments[i].endsContainer()) ++i;
    return i - first;
}

int32_t SplineContainer::segmentsUsed() const {
    for (int32_t i = 0; i < kCapacity; ++i)
        if (segments[i].endsContainer()) return i + 1;
    // Without a marker the container counts as full, so both insertions refuse it.
    return kCapacity;
}

float SplineContainer::getCurveLength(int32_t n) const {
    const int32_t first = getCurve(n), count = getNumSegments(n);
    if (first < 0 || count <= 0) return 0.0f;
    // A curve starts at x = 0, so the x of its last knot is its length.
    return segments[first + count - 1].p3.x;
}

bool SplineContainer::insertCurve(const SplineSegment& segment) {
    const int32_t used = segmentsUsed();
    if (used >= kCapacity) {
        ZT_STD::printv("insertCurve: (inNumSegments + segmentsUsed()) > maxSegments");
        return false;
    }
    // `used` includes the marker, so the marker moves up too; the check above guarantees the one
    // free record this needs.
    std::memmove(static_cast<void*>(&segments[1]), &segments[0],
                 size_t(used) * sizeof(SplineSegment));
    segments[0] = segment;
    // Kind and other carried bits come from the caller; the end marks do not, so a copied segment
    // cannot bring in a stray end of container.
    segments[0].flags =
        uint8_t((segment.flags & SplineSegment::kCarried) | SplineSegment::kEndOfCurve);
    continuityPass();
    return true;
}

bool SplineContainer::insertSegments(const SplineSegment& segment) {
    const int32_t used = segmentsUsed();
    // used < 2 means the marker is all there is, with no record 0 to insert after.
    if (used >= kCapacity || used < 2) {
        ZT_STD::printv("insertSegments: (inNumSegments + segmentsUsed()) > maxSegments");
        return false;
    }
    std::memmove(static_cast<void*>(&segments[2]), &segments[1],
                 size_t(used - 1) * sizeof(SplineSegment));
    segments[1] = segment;
    segments[1].flags = uint8_t(segment.flags & SplineSegment::kCarried);
    // When record 0 was the curve's last segment, the new one takes over the end mark; otherwise
    // the curve would end before it.
    if (segments[0].endsCurve()) {
        segments[0].flags &= uint8_t(~SplineSegment::kEndOfCurve);
        segments[1].flags |= SplineSegment::kEndOfCurve;
    }
    // Moves the rest of the curve along by the new segment's width.
    continuityPass();
    return true;
}

// The marks leave with the record: taking out a curve's last segment joins the curve to the next
// one unless the caller moves the end mark first. continuityPass is not run here either.
void SplineContainer::removeRecord(int32_t i) {
    if (i < 0 || i >= kCapacity) return;
    std::memmove(static_cast<void*>(&segments[i]), &segments[i + 1],
                 size_t(kCapacity - 1 - i) * sizeof(SplineSegment));
    segments[kCapacity - 1] = SplineSegment{};
}

void SplineContainer::continuityPass() {
    // Starting from the first record's own y means its height is left alone and just its x is
    // brought to 0.
    vec2 previous = {0.0f, segments[0].p0.y};
    for (int32_t i = 0; i < kCapacity && !segments[i].endsContainer(); ++i) {
        SplineSegment& s = segments[i];
        // The whole segment slides, so its width and shape survive: a start at 2 after an end at 5
        // adds 3 to all four x values.
        const float shift = previous.x - s.p0.x;
        for (vec2* p : {&s.p0, &s.p1, &s.p2, &s.p3}) p->x += shift;
        // A step in y is closed by moving the start knot and its handle, while the end knot keeps
        // its height; normalize then restores the handles the kind requires.
        if (s.p0.y != previous.y) {
            s.p1.y += previous.y - s.p0.y;
            s.p0.y = previous.y;
            s.clampY();
            s.normalize();
        }
        previous = s.p3;
        // The next curve begins again at x = 0 with its own y, so heights are not carried across
        // curves.
        if (s.endsCurve()) previous = {0.0f, i + 1 < kCapacity ? segments[i + 1].p0.y : 0.0f};
    }
}
