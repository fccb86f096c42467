// The scan-line filler's coverage against an independent exact computation:
// for every pixel, the area of the polygon inside the pixel square, from
// Boost.Geometry's polygon intersection (a stroked frame's as its area in
// the outer box less that in the inner one).
#include <gtest/gtest.h>

#include "tests/ZT_View/RenderTestSupport.h"

#include <boost/geometry/algorithms/append.hpp>
#include <boost/geometry/algorithms/area.hpp>
#include <boost/geometry/algorithms/correct.hpp>
#include <boost/geometry/algorithms/envelope.hpp>
#include <boost/geometry/algorithms/intersection.hpp>
#include <boost/geometry/algorithms/intersects.hpp>
#include <boost/geometry/algorithms/is_valid.hpp>
#include <boost/geometry/geometries/box.hpp>
#include <boost/geometry/geometries/multi_polygon.hpp>
#include <boost/geometry/geometries/point_xy.hpp>
#include <boost/geometry/geometries/polygon.hpp>

#include <cmath>
#include <functional>
#include <random>
#include <sstream>

namespace bg = boost::geometry;
using Point = bg::model::d2::point_xy<double>;
using Polygon = bg::model::polygon<Point>;
using MultiPolygon = bg::model::multi_polygon<Polygon>;
using Box = bg::model::box<Point>;
using ZT_Test::TestContext;

namespace {

constexpr int kSize = 24;

// A simple polygon: n >= 4 vertices at jittered, evenly spaced angles
// around a centre (consecutive angles less than half a turn apart, so no
// two edges cross), or any triangle; optionally with a hole of the same
// kind wound the other way.
struct Shape {
    std::vector<vec2> outer, hole;
};

std::vector<vec2> randomPolygon(std::mt19937& random, double cx, double cy, double rMin,
                                double rMax, int n, bool integer) {
    std::uniform_real_distribution<double> jitter(0.0, 0.8), radius(rMin, rMax), unit(0.0, 1.0);
    double turn = unit(random) * 2.0 * M_PI;
    std::vector<vec2> points;
    for (int i = 0; i < n; ++i) {
        double a = turn + (i + jitter(random)) * 2.0 * M_PI / n;
        double r = radius(random);
        double x = cx + r * std::cos(a), y = cy + r * std::sin(a);
        if (integer) {
            x = std::round(x);
            y = std::round(y);
        }
        vec2 p = {static_cast<float>(x), static_cast<float>(y)};
        if (points.empty() || p != points.back()) points.push_back(p);
    }
    while (points.size() > 1 && points.front() == points.back()) points.pop_back();
    return points;
}

Polygon toBoost(const Shape& shape) {
    Polygon p;
    for (const vec2& v : shape.outer) bg::append(p.outer(), Point(v.x, v.y));
    if (!shape.hole.empty()) {
        p.inners().resize(1);
        for (const vec2& v : shape.hole) bg::append(p.inners()[0], Point(v.x, v.y));
    }
    bg::correct(p);
    return p;
}

// The exact area of the polygon inside pixel (x, y).
double pixelArea(const Polygon& polygon, int x, int y) {
    Box pixel(Point(x, y), Point(x + 1, y + 1));
    MultiPolygon inside;
    bg::intersection(polygon, pixel, inside);
    return bg::area(inside);
}

void render(TestContext& c, const Shape& shape) {
    c.setSize(kSize, kSize);
    c.setColourRGBA(1, 1, 1, 1);
    std::vector<vec2> points = shape.outer;
    if (!shape.hole.empty()) {
        points.push_back(kPathSeparator);
        points.insert(points.end(), shape.hole.rbegin(), shape.hole.rend());  // wound the other way
    }
    c.fillPath(points.data(), static_cast<int>(points.size()));
}

// Pixels of the whole buffer whose alpha differs from 255 x the exact area
// `area(x, y)` gives by more than 1/255 (plus float noise); the alpha is
// truncated, so it lies in (255a - 1, 255a].
int mismatches(TestContext& c, const std::function<double(int, int)>& area, std::string* report) {
    int bad = 0;
    for (int y = 0; y < c.getHeight(); ++y)
        for (int x = 0; x < c.getWidth(); ++x) {
            double expected = area(x, y);
            double got = c.alpha(x, y) / 255.0;
            if (std::fabs(got - expected) > 1.0 / 255.0 + 1e-4) {
                if (report && bad < 5) {
                    std::ostringstream s;
                    s << " (" << x << "," << y << ") alpha " << int(c.alpha(x, y)) << " area "
                      << expected;
                    *report += s.str();
                }
                ++bad;
            }
        }
    return bad;
}

// The polygon's exact area in each pixel; pixels outside its bounding box
// are 0 without an intersection (most of a random polygon's buffer: the
// intersections were nearly all of the test's time).
int mismatches(TestContext& c, const Polygon& oracle, std::string* report) {
    const Box bounds = bg::return_envelope<Box>(oracle);
    return mismatches(
        c,
        [&](int x, int y) {
            const Box pixel(Point(x, y), Point(x + 1, y + 1));
            return bg::intersects(pixel, bounds) ? pixelArea(oracle, x, y) : 0.0;
        },
        report);
}

}  // namespace

TEST(CoverageOracle, RandomPolygonsMatchExactPixelAreas) {
    std::mt19937 random(2024);
    struct Kind {
        const char* name;
        int count;
        bool integer, hole;
        double rMin, rMax;
    } kinds[] = {
        {"fractional", 12, false, false, 2.0, 11.0},
        // Integer vertices put edge ends exactly on pixel boundaries, where
        // an accumulator cell just past the composited range could be left
        // behind for a later row.
        {"integer", 12, true, false, 3.0, 11.0},
        {"with hole", 8, false, true, 8.0, 11.5},
        {"small", 8, false, false, 0.2, 1.5},
    };
    int compared = 0;
    for (const Kind& kind : kinds) {
        for (int i = 0; i < kind.count; ++i) {
            Shape shape;
            std::uniform_real_distribution<double> centre(9.0, 15.0);
            double cx = centre(random), cy = centre(random);
            int n = 3 + static_cast<int>(random() % 10);
            shape.outer = randomPolygon(random, cx, cy, kind.rMin, kind.rMax, n, kind.integer);
            if (kind.hole) shape.hole = randomPolygon(random, cx, cy, 1.0, 4.0, 6, false);
            Polygon oracle = toBoost(shape);
            // Rounding to integers can fold a thin polygon onto itself.
            if (!bg::is_valid(oracle)) continue;
            TestContext c;
            render(c, shape);
            std::string report;
            EXPECT_EQ(mismatches(c, oracle, &report), 0) << kind.name << " #" << i << report;
            ++compared;
        }
    }
    EXPECT_GE(compared, 36);
}

// The comparison can fail: against the same polygon moved by a third of a
// pixel, most edge pixels disagree.
TEST(CoverageOracle, ComparisonDetectsAShiftedPolygon) {
    std::mt19937 random(7);
    Shape shape;
    shape.outer = randomPolygon(random, 12.0, 12.0, 4.0, 10.0, 9, false);
    TestContext c;
    render(c, shape);
    Shape shifted = shape;
    for (vec2& v : shifted.outer) v.x += 0.33f;
    EXPECT_GT(mismatches(c, toBoost(shifted), nullptr), 10);
    EXPECT_EQ(mismatches(c, toBoost(shape), nullptr), 0);
}

namespace {

// The exact frame a stroke of `width` centred on the rectangle's border
// covers, in pixels at `scale`: the rectangle grown by half the width with
// the rectangle shrunk by half the width cut out, so a pixel's share is its
// area in the outer box less its area in the inner one. `widen` grows the
// stroke width of the oracle only, for the deliberately wrong case.
struct CoverageOracleFrame {
    Box outer, hole;

    double pixelArea(int x, int y) const {
        const Box pixel(Point(x, y), Point(x + 1, y + 1));
        return areaWithin(pixel, outer) - areaWithin(pixel, hole);
    }

    static double areaWithin(const Box& pixel, const Box& box) {
        Box common;
        return bg::intersection(pixel, box, common) ? bg::area(common) : 0.0;
    }
};

CoverageOracleFrame coverageOracleFrame(const ZT_Rect& r, float width, float scale, double widen) {
    double g = (width + widen) / 2.0, s = scale;
    double x0 = r.x, y0 = r.y, x1 = double(r.x) + r.w, y1 = double(r.y) + r.h;
    CoverageOracleFrame f;
    f.outer = Box(Point((x0 - g) * s, (y0 - g) * s), Point((x1 + g) * s, (y1 + g) * s));
    f.hole = Box(Point((x0 + g) * s, (y0 + g) * s), Point((x1 - g) * s, (y1 - g) * s));
    return f;
}

}  // namespace

// strokeRect frames of hairline to two-pixel widths at whole, half and odd
// fractional positions and GUI scales 1 and 2. The miter corners of the
// outline come out a few float steps off the rectangle's lines, so each
// side is an edge of slope ~10^7 rather than a vertical one: the filler
// must still give every pixel of the side its exact area (a 0.8 wide
// border once read 0 in one column and 255 in the next).
TEST(CoverageOracle, ThinRectangleFramesMatchExactPixelAreas) {
    struct Case {
        ZT_Rect rect;
        float width, scale;
        double widen;  // oracle only: not 0 in the deliberately wrong case
        bool matches;
    } cases[] = {
        {{10.5f, 10.5f, 39, 49}, 0.8f, 2, 0, true},
        {{10.5f, 10.5f, 39, 49}, 0.8f, 1, 0, true},
        {{10.5f, 10.5f, 39, 49}, 1.0f, 2, 0, true},
        {{3.25f, 4.7f, 41.3f, 33.9f}, 0.5f, 1, 0, true},
        {{3.25f, 4.7f, 41.3f, 33.9f}, 0.5f, 2, 0, true},
        {{7.1f, 2.9f, 37.7f, 52.45f}, 1.3f, 1, 0, true},
        {{7.1f, 2.9f, 37.7f, 52.45f}, 1.3f, 2, 0, true},
        {{5.0f, 6.0f, 40, 45}, 2.0f, 1, 0, true},
        {{2.6f, 3.3f, 48.2f, 50.1f}, 0.3f, 2, 0, true},
        // Deliberately wrong: the oracle's frame 0.25 wider than the stroke.
        {{10.5f, 10.5f, 39, 49}, 0.8f, 2, 0.25, false},
    };
    for (const Case& k : cases) {
        TestContext c;
        const int size = static_cast<int>(std::ceil(60 * k.scale));
        c.setScaleFactor(k.scale, size, size);
        c.setColourRGBA(1, 1, 1, 1);
        ZT_Rect rect = k.rect;
        c.strokeRect(&rect, k.width);
        CoverageOracleFrame frame = coverageOracleFrame(k.rect, k.width, k.scale, k.widen);
        std::string report;
        int bad = mismatches(
            c, [&](int x, int y) { return frame.pixelArea(x, y); }, &report);
        std::ostringstream what;
        what << "rect (" << k.rect.x << ", " << k.rect.y << ", " << k.rect.w << ", " << k.rect.h
             << ") width " << k.width << " scale " << k.scale;
        if (k.matches)
            EXPECT_EQ(bad, 0) << what.str() << report;
        else
            EXPECT_GT(bad, 100) << what.str();  // every pixel along the border
    }
}
