// The ordered spline editor and its container: segment points against the
// Bernstein closed form, de Casteljau halves that trace the whole, the
// x(t) = x solver against bisection and GSL's cubic roots, normalising by
// kind, the container's records (the editor's four-segment start, full
// containers), and the editor's gestures in one table (hit tests, knots
// passing and leaving, the curve's ends, Shift selections, "delete
// selected" and its refusals).
#include <gtest/gtest.h>

#include "Platform/ZT_EditorKeys.h"
#include "ZT_View/Controls/Curves/ZT_SplineContainer.h"
#include "ZT_View/Controls/Curves/ZT_SplineWaveEditor.h"
#include "ZT_View/Graphics/ZT_Context.h"
#include "tests/ZT_View/Controls/ControlsRig.h"
#include "tests/ZT_View/Controls/Curves/BernsteinForm.h"
#include "tests/ZT_View/Controls/EditorPicture.h"
#include "tests/ZentrixFrame/LogCapture.h"

#include <gsl/gsl_poly.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

using ZT_ControlsTest::ControlsEditor;
using ZT_Test::TestViewMan;

namespace {

using ZT_ControlsTest::bernsteinPoint;

// x(t) = x by bisection on 0..1 (x(t) rises monotonically).
double splineBisect(const SplineSegment& s, double x) {
    double lo = 0, hi = 1;
    for (int k = 0; k < 60; ++k) {
        const double mid = (lo + hi) / 2;
        (bernsteinPoint(s, mid).x < x ? lo : hi) = mid;
    }
    return (lo + hi) / 2;
}

// Random cubic segments whose handles lie within their knots' x.
std::vector<SplineSegment> splineSamples() {
    std::mt19937 random(59);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::vector<SplineSegment> out;
    for (int k = 0; k < 200; ++k) {
        SplineSegment s;
        s.p0 = {unit(random) * 3, unit(random)};
        s.p3 = {s.p0.x + 0.05f + unit(random) * 4, unit(random)};
        s.p1 = {s.p0.x + unit(random) * (s.p3.x - s.p0.x), unit(random)};
        s.p2 = {s.p0.x + unit(random) * (s.p3.x - s.p0.x), unit(random)};
        s.flags = SplineSegment::kCubic;
        out.push_back(s);
    }
    return out;
}

}  // namespace

TEST(SplineSegment, PointsAndHalvesAgreeWithTheBernsteinForm) {
    for (const SplineSegment& s : splineSamples())
        for (double t : {0.0, 0.13, 0.5, 0.77, 1.0}) {
            const vec2 a = s.at(float(t)), b = bernsteinPoint(s, t);
            ASSERT_NEAR(a.x, b.x, 2e-5f);
            ASSERT_NEAR(a.y, b.y, 2e-5f);
            // Each half of a split traces its part of the whole.
            SplineSegment left, right;
            s.split(float(t), left, right);
            for (double u : {0.0, 0.3, 0.6, 1.0}) {
                const vec2 l = left.at(float(u)), wl = bernsteinPoint(s, t * u);
                const vec2 r = right.at(float(u)), wr = bernsteinPoint(s, t + (1 - t) * u);
                ASSERT_NEAR(l.x, wl.x, 5e-5f);
                ASSERT_NEAR(l.y, wl.y, 5e-5f);
                ASSERT_NEAR(r.x, wr.x, 5e-5f);
                ASSERT_NEAR(r.y, wr.y, 5e-5f);
            }
        }
}

TEST(SplineSegment, FindTForXAgreesWithBisection) {
    int32_t most = 0;
    for (const SplineSegment& s : splineSamples()) {
        for (int k = 0; k <= 20; ++k) {
            const float x = s.p0.x + (s.p3.x - s.p0.x) * float(k) / 20.0f;
            int32_t steps = 0;
            const float t = s.findTForX(x, 0.0f, &steps);
            most = std::max(most, steps);
            // Where x(t) is steep enough, the same t; everywhere the same x.
            const double tb = splineBisect(s, x);
            ASSERT_NEAR(bernsteinPoint(s, t).x, x, 0.0011f) << "k " << k;
            const double slope = 3 * std::max(1e-6f, std::min(s.p1.x - s.p0.x, s.p3.x - s.p2.x));
            if (slope > 0.3) ASSERT_NEAR(t, tb, 0.01) << "k " << k;
        }
    }
    EXPECT_LE(most, 20);
    // GSL's closed-form roots of x(t) - x in the power basis: the root in
    // 0..1 is the solver's t (where x(t) is steep enough to tell them).
    int32_t compared = 0;
    for (const SplineSegment& s : splineSamples()) {
        const double p0 = s.p0.x, p1 = s.p1.x, p2 = s.p2.x, p3 = s.p3.x;
        const double a = -p0 + 3 * p1 - 3 * p2 + p3, b = 3 * p0 - 6 * p1 + 3 * p2,
                     c = -3 * p0 + 3 * p1;
        const double slope = 3 * std::min(s.p1.x - s.p0.x, s.p3.x - s.p2.x);
        if (std::fabs(a) < 1e-3 || slope < 0.3) continue;
        for (int k = 1; k < 20; ++k) {
            const double x = p0 + (p3 - p0) * k / 20.0;
            double roots[3] = {-1, -1, -1};
            const int n =
                gsl_poly_solve_cubic(b / a, c / a, (p0 - x) / a, &roots[0], &roots[1], &roots[2]);
            double root = -1;
            for (int r = 0; r < n; ++r)
                if (roots[r] >= -1e-9 && roots[r] <= 1 + 1e-9) root = roots[r];
            ASSERT_GE(root, -1e-9) << "a root in 0..1";
            EXPECT_NEAR(s.findTForX(float(x)), root, 0.01) << "k " << k;
            ++compared;
        }
    }
    EXPECT_GT(compared, 100);
    // The ends exactly.
    SplineSegment s = splineSamples()[3];
    EXPECT_EQ(s.findTForX(s.p0.x), 0.0f);
    EXPECT_EQ(s.findTForX(s.p3.x), 1.0f);
}

TEST(SplineSegment, NormalizePutsTheHandlesWhereTheKindWants) {
    SplineSegment s;
    s.p0 = {0, -0.5f}, s.p1 = {-1, 2}, s.p2 = {5, 0.25f}, s.p3 = {3, 1.5f};
    SplineSegment straight = s, quadratic = s, cubic = s;
    straight.flags = SplineSegment::kStraight;
    straight.normalize();
    EXPECT_FLOAT_EQ(straight.p1.x, 1);
    EXPECT_FLOAT_EQ(straight.p1.y, 1.0f / 3.0f);
    EXPECT_FLOAT_EQ(straight.p2.x, 2);
    EXPECT_FLOAT_EQ(straight.p2.y, 2.0f / 3.0f);
    quadratic.flags = SplineSegment::kQuadratic;
    quadratic.normalize();
    EXPECT_FLOAT_EQ(quadratic.p1.x, 2);
    EXPECT_FLOAT_EQ(quadratic.p1.y, 0.625f);
    EXPECT_TRUE(quadratic.p1 == quadratic.p2);
    cubic.flags = SplineSegment::kCubic;
    cubic.normalize();
    EXPECT_FLOAT_EQ(cubic.p1.x, 0);
    EXPECT_FLOAT_EQ(cubic.p1.y, 1);
    EXPECT_FLOAT_EQ(cubic.p2.x, 3);
    EXPECT_FLOAT_EQ(cubic.p2.y, 0.25f);
    EXPECT_FLOAT_EQ(cubic.p0.y, 0);
    EXPECT_FLOAT_EQ(cubic.p3.y, 1);
}

TEST(SplineContainer, RecordsCurvesAndAFullContainer) {
    ZT_Test::LogCapture log;
    SplineContainer c;
    c.clear();
    SplineSegment unit;
    unit.p0 = {0, 0}, unit.p1 = unit.p2 = {0, 1}, unit.p3 = {1, 0};
    unit.flags = SplineSegment::kCubic;
    ASSERT_TRUE(c.insertCurve(unit));
    for (int k = 0; k < 3; ++k) ASSERT_TRUE(c.insertSegments(unit));
    EXPECT_EQ(c.getNumSegments(0), 4);
    EXPECT_EQ(c.segmentsUsed(), 5);
    EXPECT_FLOAT_EQ(c.getCurveLength(0), 4);
    for (int k = 0; k < 4; ++k) {
        const SplineSegment& s = c.segments[k];
        EXPECT_TRUE(s.p0 == (vec2{float(k), 0})) << k;
        EXPECT_TRUE(s.p1 == (vec2{float(k), 1}) && s.p2 == s.p1) << k;
        EXPECT_TRUE(s.p3 == (vec2{float(k + 1), 0})) << k;
        EXPECT_EQ(s.endsCurve(), k == 3);
    }
    // A second curve starts at x = 0 again.
    SplineSegment raised = unit;
    raised.p0.y = 0.5f;
    ASSERT_TRUE(c.insertCurve(raised));
    EXPECT_EQ(c.getCurve(1), 1);
    EXPECT_FLOAT_EQ(c.getCurveLength(1), 4);
    EXPECT_EQ(c.getCurve(3), -1);
    EXPECT_NE(log.text().find("SplineContainer::getCurve( 3 ) called, but wasn't found!"),
              std::string::npos);
    // A full container refuses and keeps its marker.
    while (c.segmentsUsed() < SplineContainer::kCapacity) ASSERT_TRUE(c.insertSegments(unit));
    EXPECT_FALSE(c.insertSegments(unit));
    EXPECT_FALSE(c.insertCurve(unit));
    EXPECT_TRUE(c.segments[SplineContainer::kCapacity - 1].endsContainer());
    EXPECT_NE(log.text().find("insertCurve: (inNumSegments + segmentsUsed()) > maxSegments"),
              std::string::npos);
}

namespace {

// The editor at (10, 10), 276 x 104: the curve area (20, 20) 256 x 64, the
// default curve's length 4, so knot k of height y sits at
// (20 + 64 k, 84 - 64 y).
struct SplineRig {
    ControlsEditor e;
    ZT_SplineWaveEditor* view = nullptr;
    SplineRig() {
        e.open([&](TestViewMan& vm, ZT_ViewControl* root) {
            view = ControlsEditor::make<ZT_SplineWaveEditor>(vm, root, "SplineWave",
                                                             {10, 10, 276, 104});
            view->setEditFlags(0);
        });
    }
    static vec2 at(float x, float y) { return {20.0f + 64.0f * x, 84.0f - 64.0f * y}; }
    void gesture(const std::vector<vec2>& path, uint32_t modifiers = 0) {
        e.press(path.front(), modifiers);
        for (size_t k = 1; k < path.size(); ++k) e.drag(path[k], modifiers);
        e.release(path.back(), modifiers);
    }
    // The knots of curve 0 as (x, y), and whether the records hold the
    // invariants.
    std::vector<vec2> knots() const {
        const SplineContainer& c = view->splines();
        std::vector<vec2> out;
        const int32_t n = c.getNumSegments(0);
        for (int32_t i = 0; i < n; ++i) out.push_back(c.segments[i].p0);
        if (n > 0) out.push_back(c.segments[n - 1].p3);
        return out;
    }
    ::testing::AssertionResult holdsInvariants() const {
        const SplineContainer& c = view->splines();
        const int32_t n = c.getNumSegments(0);
        if (c.segments[0].p0.x != 0.0f)
            return ::testing::AssertionFailure() << "first x " << c.segments[0].p0.x;
        if (!c.segments[n].endsContainer())
            return ::testing::AssertionFailure() << "no marker after " << n;
        for (int32_t i = 0; i < n; ++i) {
            const SplineSegment& s = c.segments[i];
            if (i > 0 && !(s.p0 == c.segments[i - 1].p3))
                return ::testing::AssertionFailure() << "gap at " << i;
            if (s.p3.x < s.p0.x) return ::testing::AssertionFailure() << "x falls in " << i;
            for (vec2 p : {s.p0, s.p1, s.p2, s.p3})
                if (p.y < 0.0f || p.y > 1.0f)
                    return ::testing::AssertionFailure() << "y " << p.y << " in " << i;
            if (s.p1.x < s.p0.x || s.p1.x > s.p3.x || s.p2.x < s.p0.x || s.p2.x > s.p3.x)
                return ::testing::AssertionFailure() << "handle x outside " << i;
        }
        return ::testing::AssertionSuccess();
    }
};

}  // namespace

TEST(SplineWaveEditor, HitTestsFindKnotsAndHandles) {
    SplineRig t;
    using E = ZT_SplineWaveEditor;
    struct Case {
        vec2 p;
        int32_t mode, segment;
    } cases[] = {
        {SplineRig::at(0, 0), E::kStartKnot, 0},  // the first knot
        {SplineRig::at(2, 0), E::kEndKnot, 1},    // any other knot: the end of the one before
        {SplineRig::at(4, 0), E::kEndKnot, 3},
        {{30, 84}, E::kNone, 0},  // exactly 10 px away
        {{29, 84}, E::kStartKnot, 0},
        {SplineRig::at(1, 1), E::kSecondHandle,
         1},                    // both handles of segment 1 meet there: the later wins
        {{0, 0}, E::kNone, 0},  // outside the area grown by 5
    };
    for (const Case& k : cases) {
        EXPECT_EQ(t.view->hitTest(k.p), k.mode) << k.p.x << ", " << k.p.y;
        if (k.mode != E::kNone) EXPECT_EQ(t.view->selectedSegment(), k.segment) << k.p.x;
    }
    // A handle at the same distance as a knot wins.
    SplineSegment& s = t.view->splines().segments[0];
    s.p1 = {0.0f, 0.25f};  // 16 px above the first knot
    EXPECT_EQ(t.view->hitTest({20, 76}), E::kFirstHandle);
}

TEST(SplineWaveEditor, DragsKeepTheCurveOrderedAndItsEndsInPlace) {
    struct Case {
        const char* name;
        std::function<void(SplineRig&)> act;
        std::vector<vec2> knots;  // curve 0 after
    };
    const Case cases[] = {
        // Knot 2 dragged left past knot 1 to x 0.625: the segment it lands
        // in is split, the count stays.
        {"pass the left neighbour",
         [](SplineRig& t) {
             t.gesture({SplineRig::at(2, 0), {60, 52}});
         },
         {{0, 0}, {0.625f, 0.5f}, {1, 0}, {3, 0}, {4, 0}}},
        // Knot 1 dragged beyond x = 0 is removed.
        {"leave at the left",
         [](SplineRig& t) {
             t.gesture({SplineRig::at(1, 0), {0, 84}});
         },
         {{0, 0}, {2, 0}, {3, 0}, {4, 0}}},
        // Knot 1 dragged right past knot 2 to x 2.5.
        {"pass the right neighbour",
         [](SplineRig& t) {
             t.gesture({SplineRig::at(1, 0), {180, 84}});
         },
         {{0, 0}, {2, 0}, {2.5f, 0}, {3, 0}, {4, 0}}},
        // The last knot keeps the curve's length, the first x = 0; y stays
        // in 0..1 however far the pointer goes.
        {"the ends move up and down only",
         [](SplineRig& t) {
             t.gesture({SplineRig::at(4, 0), {200, 52}});
             t.gesture({SplineRig::at(0, 0), {60, -400}});
         },
         {{0, 1}, {1, 0}, {2, 0}, {3, 0}, {4, 0.5f}}},
        // Shift adds knot 3 to knot 1: both move by the same offset.
        {"a selection moves together",
         [](SplineRig& t) {
             t.e.click(SplineRig::at(1, 0));
             t.e.click(SplineRig::at(3, 0), ZT_Modifier::Shift);
             t.gesture({SplineRig::at(1, 0), {92, 68}});
         },
         {{0, 0}, {1.125f, 0.25f}, {2, 0}, {3.125f, 0.25f}, {4, 0}}},
        // "delete selected" on a middle knot merges its two segments; on
        // the first knot of a segment of width it is refused.
        {"delete a middle knot",
         [](SplineRig& t) {
             t.e.click(SplineRig::at(2, 0));
             t.e.vm->answerMenuWith("delete selected");
             t.e.click({100, 40}, ZT_Modifier::Control);
         },
         {{0, 0}, {1, 0}, {3, 0}, {4, 0}}},
        {"no deleting the first knot",
         [](SplineRig& t) {
             t.e.click(SplineRig::at(0, 0));
             t.e.vm->answerMenuWith("delete selected");
             t.e.click({100, 40}, ZT_Modifier::Control);
         },
         {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        SplineRig t;
        k.act(t);
        const std::vector<vec2> got = t.knots();
        ASSERT_EQ(got.size(), k.knots.size());
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_NEAR(got[i].x, k.knots[i].x, 1e-5f) << "knot " << i;
            EXPECT_NEAR(got[i].y, k.knots[i].y, 1e-5f) << "knot " << i;
        }
        EXPECT_TRUE(t.holdsInvariants());
    }
}

TEST(SplineWaveEditor, MenusAndRefusalsAreReported) {
    SplineRig t;
    t.e.vm->answerMenuWithNothing();
    t.e.click({100, 40}, ZT_Modifier::Control);
    const std::vector<std::string>& shown = t.e.vm->getShownMenus().back();
    EXPECT_EQ(std::find(shown.begin(), shown.end(), "delete selected"), shown.end())
        << "nothing selected";
    ZT_Test::LogCapture log;
    t.e.click(SplineRig::at(0, 0));
    t.view->deleteSelected();
    EXPECT_NE(log.text().find("Trying to remove Point 0 of curve"), std::string::npos);
    t.e.click(SplineRig::at(4, 0));
    t.view->deleteSelected();
    EXPECT_NE(log.text().find("Trying to remove last Point of curve with fixed length"),
              std::string::npos);
    EXPECT_EQ(t.view->splines().getNumSegments(0), 4);
}

TEST(SplineWaveEditor, PaintsWideAreasWholly) {
    // 3000 points wide: more columns than the 2048 a fixed buffer holds.
    ControlsEditor e;
    ZT_SplineWaveEditor* view = nullptr;
    e.open([&](TestViewMan& vm, ZT_ViewControl* root) {
        view = ControlsEditor::make<ZT_SplineWaveEditor>(vm, root, "SplineWave", {0, 0, 3000, 120});
    });
    std::unique_ptr<ZT_Context> c = e.drawAlone(*view);
    // The curve reaches the right part of the area: some pixel in the
    // last segment's columns is painted.
    EXPECT_TRUE(ZT_ControlsTest::paintedIn(*c, 2600, 2900));
}
