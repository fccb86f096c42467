// The segment curve: unit pieces, ratchet repeats, mapping, connectors and
// clipping. Roots come in closed form (Cardano, in its trigonometric form
// for three real roots), which is exact enough for pieces a few hundred
// points long and costs nothing per paint.
#include "ZT_View/Controls/Curves/ZT_SegmentCurve.h"

#include "ZentrixFrame/ZT_Log.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ZT_SegmentCurve {

namespace {

// A straight piece from a to b, control points at one and two thirds.
void segmentCurveLine(vec2 a, vec2 b, vec2* out) {
    out[0] = a;
    // Evenly spaced control points make position linear in t, so the cubic and quadratic
    // coefficients that clipToOutline forms from such a piece cancel and realRoots takes its
    // linear branch.
    out[1] = a + (b - a) * (1.0f / 3.0f);
    out[2] = a + (b - a) * (2.0f / 3.0f);
    out[3] = b;
}

// The shape once over u 0..1; returns its piece count (1 or 2).
int32_t segmentCurvePattern(int32_t shape, float S, float E, float c, vec2* out) {
    // Square: q is where the level jumps from S to E, so c = -1, 0, 1 puts the jump at 0, 0.5, 1.
    // A part of no width is left out. With S and E different the two parts do not meet, and
    // mapIntoRect draws the jump.
    if (shape == 1) {
        const float q = (c + 1.0f) / 2.0f;
        int32_t n = 0;
        if (q > 0.0f) {
            out[0] = {0.0f, S};
            out[1] = out[2] = {q / 2.0f, S};
            out[3] = {q, S};
            n = 1;
        }
        if (1.0f - q > 0.0f) {
            vec2* p = out + 4 * n;
            p[0] = {q, E};
            p[1] = p[2] = {q + (1.0f - q) / 2.0f, E};
            p[3] = {1.0f, E};
            ++n;
        }
        return n;
    }
    if (shape == 2) {
        // Triangle runs from E to S at the middle and back to E. A positive c pulls the handles
        // out horizontally for a smooth swing; at c = 0 the other branch puts the handles on the
        // knots, so the sides are straight.
        if (c > 0.0f) {
            const float a = c / 2.0f;
            const vec2 pieces[8] = {{0, E},    {a, E},        {0.5f - a, S}, {0.5f, S},
                                    {0.5f, S}, {0.5f + a, S}, {1.0f - a, E}, {1, E}};
            std::copy(pieces, pieces + 8, out);
        } else {
            const float a = std::fabs(c) / 2.0f;
            // q carries the inner handles from S toward E: at c = -1 both handles of a side sit at
            // (0.5, E), which leaves a narrow spike at the middle.
            const float q = S + (E - S) * std::fabs(c);
            const vec2 pieces[8] = {{0, E},    {a, E},    {0.5f, q},     {0.5f, S},
                                    {0.5f, S}, {0.5f, q}, {1.0f - a, E}, {1, E}};
            std::copy(pieces, pieces + 8, out);
        }
        return 2;
    }
    // Saw: at c = 0 the handles lie on the chord. |c| moves both toward the corner K, so S is held
    // longer for positive c and E is approached sooner for negative c. With S = 1, E = 0, c = 0.5
    // they become (0.625, 0.875) and (0.875, 0.625).
    vec2 p1 = {0.25f, 0.75f * S + 0.25f * E}, p2 = {0.75f, 0.25f * S + 0.75f * E};
    const vec2 K = c > 0.0f ? vec2{1.0f, S} : vec2{0.0f, E};
    const float m = std::fabs(c);
    p1 = p1 + (K - p1) * m;
    p2 = p2 + (K - p2) * m;
    out[0] = {0.0f, S};
    out[1] = p1;
    out[2] = p2;
    out[3] = {1.0f, E};
    return 1;
}

double segmentCurveCbrt(double x) {
    return std::cbrt(x);
}

}  // namespace

int32_t unitPieces(int32_t shape, float S, float E, float c, float r, vec2* out) {
    vec2 pattern[8];
    const int32_t np = segmentCurvePattern(shape, S, E, c, pattern);
    if (!(r > 1.0f)) {
        std::copy(pattern, pattern + 4 * np, out);
        return np;
    }
    // The repeats: n copies of width (1 - f) / n; a hold of width f at
    // `holdAfter` (after that many copies); copy `faded` drawn around E by
    // `fade`.
    int32_t n = 1, holdAfter = -1, faded = -1;
    float f = 0.0f, fade = 1.0f;
    // The bands up to 4 join without a visible jump: a hold grows to the width of one copy, then
    // the next band replaces it with a copy whose fade starts at 0, a flat line at E. r = 1.5
    // gives a hold of 0.5 after a copy of 0.5. r = 2.25 gives f = 1/6: two copies of width 5/12
    // around a hold from 5/12 to 7/12.
    if (r <= 1.5f) {
        f = r - 1.0f, holdAfter = 1;
    } else if (r <= 2.0f) {
        n = 2, faded = 1, fade = (r - 1.5f) * 2.0f;
    } else if (r <= 2.5f) {
        n = 2, f = (r - 2.0f) * 2.0f / 3.0f, holdAfter = 1;
    } else if (r <= 3.0f) {
        n = 3, faded = 1, fade = (r - 2.5f) * 2.0f;
    } else if (r <= 3.5f) {
        n = 3, f = (r - 3.0f) / 2.0f, holdAfter = 3;
    } else if (r <= 4.0f) {
        n = 4, faded = 3, fade = (r - 3.5f) * 2.0f;
    } else {
        // Never written by the editor; an engine's larger value repeats the
        // shape only as often as the list holds.
        const double want = std::floor(std::min(static_cast<double>(r) + 0.5, 1000.0));
        // The cap is 32 copies of a one-piece pattern or 16 of a two-piece one. The earlier limit
        // of 1000 keeps a huge or infinite r within the range of the cast.
        n = static_cast<int32_t>(std::min<double>(want, kMaxPieces / np));
    }
    const float width = (1.0f - f) / static_cast<float>(n);
    float x = 0.0f;
    int32_t count = 0;
    for (int32_t k = 0; k < n; ++k) {
        // k stops at n - 1, so a hold with holdAfter == n is not met here; it is drawn after the
        // loop.
        if (k == holdAfter) {
            segmentCurveLine({x, E}, {x + f, E}, out + 4 * count++);
            x += f;
        }
        for (int32_t i = 0; i < 4 * np; ++i) {
            vec2 p = pattern[i];
            p.x = x + p.x * width;
            if (k == faded) p.y = E + (p.y - E) * fade;
            out[4 * count + i] = p;
        }
        count += np;
        x += width;
    }
    // Ends at 1 itself rather than x + f, so rounding in the summed widths cannot leave a gap at
    // the segment's end.
    if (holdAfter == n) segmentCurveLine({x, E}, {1.0f, E}, out + 4 * count++);
    return count;
}

vec2 pointAt(const vec2* p, float t) {
    const float a = 1.0f - t;
    const float b0 = a * a * a, b1 = 3.0f * a * a * t, b2 = 3.0f * a * t * t, b3 = t * t * t;
    return {b0 * p[0].x + b1 * p[1].x + b2 * p[2].x + b3 * p[3].x,
            b0 * p[0].y + b1 * p[1].y + b2 * p[2].y + b3 * p[3].y};
}

void split(const vec2* p, float t, vec2* before, vec2* after) {
    const auto lerp = [t](vec2 a, vec2 b) { return a + (b - a) * t; };
    const vec2 a = lerp(p[0], p[1]), b = lerp(p[1], p[2]), c = lerp(p[2], p[3]);
    const vec2 d = lerp(a, b), e = lerp(b, c);
    const vec2 m = lerp(d, e);
    // Both halves are complete before anything is written, so an output may be the input piece
    // itself. They share m exactly, so no connector is needed between them.
    const vec2 first[4] = {p[0], a, d, m}, second[4] = {m, e, c, p[3]};
    std::copy(first, first + 4, before);
    std::copy(second, second + 4, after);
}

int32_t realRoots(double a3, double a2, double a1, double a0, double roots[3]) {
    // The cutoffs are absolute, so the caller's scaling matters: clipToOutline multiplies by 0.01,
    // which makes 0.001 here equal to 0.1 in its distances. Without the cutoffs, nearly straight
    // pieces would divide by coefficients that are mostly rounding noise.
    if (std::fabs(a3) < 0.001) {
        if (std::fabs(a2) < 0.001) {
            if (std::fabs(a1) < 0.001) return 0;
            roots[0] = -a0 / a1;
            return 1;
        }
        const double disc = a1 * a1 - 4.0 * a2 * a0;
        if (disc < 0.0) return 0;
        const double s = std::sqrt(disc);
        roots[0] = (-a1 - s) / (2.0 * a2);
        roots[1] = (-a1 + s) / (2.0 * a2);
        // A negative a2 turns the order of the two quotients around.
        if (roots[0] > roots[1]) std::swap(roots[0], roots[1]);
        return 2;
    }
    // t^3 + a t^2 + b t + c; Q and R of Cardano's method.
    const double a = a2 / a3, b = a1 / a3, c = a0 / a3;
    const double Q = (a * a - 3.0 * b) / 9.0;
    const double R = (2.0 * a * a * a - 9.0 * a * b + 27.0 * c) / 54.0;
    const double R2 = R * R, Q3 = Q * Q * Q;
    const double shift = a / 3.0;
    if (R == 0.0 && Q == 0.0) {
        roots[0] = roots[1] = roots[2] = -shift;
        return 3;
    }
    // Equal within rounding: a double root (the discriminant's sign is
    // noise there).
    if (std::fabs(R2 - Q3) <= 1e-12 * std::max(R2, std::fabs(Q3))) {
        const double sq = std::sqrt(std::max(Q, 0.0));
        if (R > 0.0) {
            roots[0] = -2.0 * sq - shift;
            roots[1] = roots[2] = sq - shift;
        } else {
            roots[0] = roots[1] = -sq - shift;
            roots[2] = 2.0 * sq - shift;
        }
        return 3;
    }
    // R2 < Q3 implies Q > 0, so the square roots are valid; the clamp keeps rounding from handing
    // acos a value outside its domain. For roots 1, 2, 3 the formulas yield 1, 3, 2, hence the
    // sort.
    if (R2 < Q3) {
        const double ratio = std::clamp(R / std::sqrt(Q3), -1.0, 1.0);
        const double theta = std::acos(ratio);
        const double norm = -2.0 * std::sqrt(Q);
        roots[0] = norm * std::cos(theta / 3.0) - shift;
        roots[1] = norm * std::cos((theta + 2.0 * std::numbers::pi) / 3.0) - shift;
        roots[2] = norm * std::cos((theta - 2.0 * std::numbers::pi) / 3.0) - shift;
        std::sort(roots, roots + 3);
        return 3;
    }
    // A takes the sign opposite to R so that two magnitudes are added, not subtracted, which would
    // lose digits. For t^3 - 8, R = -4 and Q = 0, so A = 2, B = 0 and the root is 2.
    const double A = -std::copysign(segmentCurveCbrt(std::fabs(R) + std::sqrt(R2 - Q3)), R);
    const double B = A != 0.0 ? Q / A : 0.0;
    roots[0] = A + B - shift;
    return 1;
}

void mapIntoRect(const vec2* unit, int32_t count, const ZT_Rect& r, std::vector<vec2>& view) {
    // Points already in `view` belong to earlier calls; remembering the size keeps a connector
    // from joining them to this curve.
    const size_t first = view.size();
    for (int32_t i = 0; i < count; ++i) {
        const vec2* piece = unit + 4 * i;
        vec2 mapped[4];
        for (int32_t k = 0; k < 4; ++k)
            mapped[k] = {r.x + piece[k].x * r.w, r.y + r.h - 1.0f - piece[k].y * (r.h - 2.0f)};
        if (view.size() > first && view.back() != mapped[0]) {
            vec2 connector[4];
            segmentCurveLine(view.back(), mapped[0], connector);
            view.insert(view.end(), connector, connector + 4);
        }
        view.insert(view.end(), mapped, mapped + 4);
    }
}

void clipToOutline(std::vector<vec2>& pieces, const std::vector<vec2>& polygon) {
    const size_t corners = polygon.size();
    // Each edge clips what the edges before it left over, so the result is the intersection of the
    // half-planes, which is why the outline has to be convex.
    for (size_t edge = 0; edge < corners && !pieces.empty(); ++edge) {
        const vec2 A = polygon[edge], to = polygon[(edge + 1) % corners];
        const float len = length(to - A);
        if (!(len > 0.0f)) continue;
        const vec2 u = (to - A) * (1.0f / len);
        // Positive distances are the side that gets cut away. For an edge along (1, 0) the value
        // is p.y - A.y.
        const auto distance = [&](vec2 p) { return u.x * (p.y - A.y) - u.y * (p.x - A.x); };
        size_t i = 0;
        int32_t examined = 0;
        while (i + 4 <= pieces.size()) {
            vec2* p = &pieces[i];
            const double d0 = distance(p[0]), d1 = distance(p[1]), d2 = distance(p[2]),
                         d3 = distance(p[3]);
            // Distance to a line is an affine function, so along the piece it is a cubic Bezier
            // with control values d0 to d3; these are its power coefficients. The factor 0.01
            // leaves the roots alone but sets what the cutoffs in realRoots and the slope test
            // below mean.
            const double a3 = 0.01 * (3 * d1 - d0 - 3 * d2 + d3);
            const double a2 = 0.01 * (3 * d0 - 6 * d1 + 3 * d2);
            const double a1 = 0.01 * (3 * d1 - 3 * d0), a0 = 0.01 * d0;
            double all[3];
            const int32_t found = realRoots(a3, a2, a1, a0, all);
            double roots[3];
            int32_t count = 0;
            // A piece that was just cut starts on the edge and has a root near 0; skipping roots
            // below 0.01 keeps it from being cut there again. Roots arrive ascending, so comparing
            // with the last one kept removes doubles.
            for (int32_t k = 0; k < found; ++k)
                if (all[k] >= 0.01 && all[k] <= 1.0 && (count == 0 || all[k] != roots[count - 1]))
                    roots[count++] = all[k];
            const auto next = [&] { i += 4, examined = 0; };
            const auto drop = [&] {
                pieces.erase(pieces.begin() + static_cast<std::ptrdiff_t>(i),
                             pieces.begin() + static_cast<std::ptrdiff_t>(i + 4));
                examined = 0;
            };
            if (++examined > 8) {
                next();
                continue;
            }
            // No crossing: the end decides, because the start may lie on the edge after a cut.
            if (count == 0) {
                d3 > 0.0 ? drop() : next();
                continue;
            }
            // The piece just reaches the edge at its end, so here the start decides.
            if (count == 1 && roots[0] > 0.99) {
                d0 > 0.0 ? drop() : next();
                continue;
            }
            bool again = false, done = false;
            for (int32_t k = 0; k < count && !done; ++k) {
                const double t = roots[k];
                const double slope = 3.0 * a3 * t * t + 2.0 * a2 * t + a1;
                // A nearly flat slope means the curve touches the edge without clearly crossing
                // it, so no cut is made at this root.
                if (std::fabs(slope) < 0.01) continue;
                vec2 before[4], after[4];
                split(p, static_cast<float>(t), before, after);
                const bool more = k + 1 < count;
                // Falling distance means the piece enters: the part before t goes, and the rest is
                // examined again if roots remain. Rising distance means it leaves: the part before
                // t stays, and the rest survives as a piece of its own only if a later root may
                // bring it back.
                if (slope < 0.0) {
                    std::copy(after, after + 4, p);
                    again = more;
                } else {
                    std::copy(before, before + 4, p);
                    // The insertion may reallocate and leave p dangling; `done` ends the loop
                    // before p is used again.
                    if (more)
                        pieces.insert(pieces.begin() + static_cast<std::ptrdiff_t>(i + 4), after,
                                      after + 4);
                }
                done = true;
            }
            if (!again) next();
        }
    }
}

void backgroundOutline(const ZT_Rect& b, float clipPercent, vec2 out[8]) {
    const float c = static_cast<float>(static_cast<double>(b.w) * clipPercent * 0.01);
    // A unit vector 60 degrees from horizontal, toward smaller x and larger y; the calls below
    // mirror it for the other corners. A cut c therefore meets the side about 1.732 c from the
    // corner: 20 across gives 34.6 down.
    const vec2 direction = {-0.49999982f, 0.8660255f};
    // Where the line from `from` along `d` meets the side from s0 to s1.
    const auto meet = [](vec2 from, vec2 d, vec2 s0, vec2 s1) {
        const vec2 e = s1 - s0;
        // Zero when the directions are parallel or the side has no length.
        const float det = d.x * e.y - d.y * e.x;
        if (std::fabs(det) < 1e-5f) {
            ZT_STD::printv("ZT_ShapeHexaRect !vec2RayIntersect");
            return (s0 + s1) * 0.5f;
        }
        const vec2 w = s0 - from;
        const float t = (w.x * e.y - w.y * e.x) / det;
        return from + d * t;
    };
    const float l = b.x, r = b.x + b.w, t = b.y, bt = b.y + b.h;
    out[0] = {l + c, t};
    out[1] = {r - c, t};
    out[2] = meet(out[1], {-direction.x, direction.y}, {r, t}, {r, bt});
    // The bottom points are set before out[3] and out[6], whose lines start from them.
    out[5] = {l + c, bt};
    out[4] = {r - c, bt};
    out[3] = meet(out[4], {-direction.x, -direction.y}, {r, t}, {r, bt});
    out[7] = meet(out[0], direction, {l, t}, {l, bt});
    out[6] = meet(out[5], {direction.x, -direction.y}, {l, t}, {l, bt});
}

}  // namespace ZT_SegmentCurve
