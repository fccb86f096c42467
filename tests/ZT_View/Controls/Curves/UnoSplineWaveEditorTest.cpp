// The unordered spline editor: the point list's insertion rule, hit tests
// of handles, points and segments, the cut tool against the Bernstein form
// (the two halves trace the segment; the hit's t against GSL's cubic
// roots), the shaping tools and the point, handle and rubber-band drags in
// tables of cases, the menu, the wheel's zoom with its floor and the range
// slider, the palette's buttons, and painting areas wider than one path.
#include <gtest/gtest.h>

#include "Platform/ZT_EditorKeys.h"
#include "ZT_View/Controls/Curves/ZT_UnorderedSplineEditor.h"
#include "ZT_View/Controls/Curves/ZT_View_Palette.h"
#include "ZT_View/Controls/Sliders/ZT_View_RangeSlider.h"
#include "ZT_View/Graphics/ZT_Context.h"
#include "tests/ZT_View/Controls/ControlsRig.h"
#include "tests/ZT_View/Controls/Curves/BernsteinForm.h"
#include "tests/ZT_View/Controls/EditorPicture.h"

#include <gsl/gsl_poly.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using ZT_ControlsTest::ControlsEditor;
using ZT_Test::TestViewMan;

namespace {

using Uno = ZT_UnorderedSplineEditor;

// The editor at (10, 10), 276 x 84: the curve area (20, 20) 256 x 64 and
// the curve's length 1, so a point (x, y) sits at (20 + 256 x, 84 - 64 y).
// Below it a horizontal palette (10, 100) of 24-point buttons and a range
// slider (10, 130), both connected.
struct UnoRig {
    ControlsEditor e;
    Uno* view = nullptr;
    ZT_View_Palette* palette = nullptr;
    ZT_View_RangeSlider* slider = nullptr;
    UnoRig() {
        e.open([&](TestViewMan& vm, ZT_ViewControl* root) {
            view = ControlsEditor::make<Uno>(vm, root, "UnoSplineWave", {10, 10, 276, 84});
            palette =
                ControlsEditor::make<ZT_View_Palette>(vm, root, "Palette", {10, 100, 120, 24});
            slider = ControlsEditor::make<ZT_View_RangeSlider>(vm, root, "RangeSlider",
                                                               {10, 130, 200, 16});
            for (ZT_ViewControl* c :
                 {static_cast<ZT_ViewControl*>(view), static_cast<ZT_ViewControl*>(palette),
                  static_cast<ZT_ViewControl*>(slider)})
                c->setEditFlags(0);
            palette->setProperty("Vertical", 0, "NO");
            palette->connectClient(view, true);
            slider->connectClient(view, true);
        });
    }
    static vec2 at(float x, float y) { return {20.0f + 256.0f * x, 84.0f - 64.0f * y}; }
    void gesture(const std::vector<vec2>& path, uint32_t modifiers = 0) {
        e.press(path.front(), modifiers);
        for (size_t k = 1; k < path.size(); ++k) e.drag(path[k], modifiers);
        e.release(path.back(), modifiers);
    }
    void menu(const char* entry, vec2 where = {200, 70}) {
        e.vm->answerMenuWith(entry);
        e.click(where, ZT_Modifier::Control);
    }
    const SplinePoint& point(int32_t i) const { return view->points().points[i]; }
    // The list's ids in x order.
    std::vector<int32_t> order() const {
        std::vector<int32_t> ids;
        for (int32_t i = 0; i < view->points().count; ++i) ids.push_back(i);
        std::stable_sort(ids.begin(), ids.end(),
                         [&](int32_t a, int32_t b) { return point(a).x < point(b).x; });
        return ids;
    }
};

// The nearest distance from `p` to the segment, by 4000 samples.
double unoDistance(const SplineSegment& s, vec2 p) {
    double best = 1e9;
    for (int k = 0; k <= 4000; ++k) {
        const vec2 q = ZT_ControlsTest::bernsteinPoint(s, k / 4000.0);
        best = std::min(best, std::hypot(double(q.x - p.x), double(q.y - p.y)));
    }
    return best;
}

::testing::AssertionResult near(vec2 got, vec2 want, float tolerance = 1e-5f) {
    if (std::fabs(got.x - want.x) <= tolerance && std::fabs(got.y - want.y) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "(" << got.x << ", " << got.y << ") is not (" << want.x << ", " << want.y << ")";
}

}  // namespace

TEST(UnoSplineList, NewPointsGoInBeforeTheLastUnlessTheyLieBeyondIt) {
    struct Case {
        const char* name;
        std::vector<float> xs;      // added in this order
        std::vector<float> listXs;  // the list after
    } cases[] = {
        {"beyond the last is appended", {0, 1, 2}, {0, 1, 2}},
        {"left of the last goes before it", {0, 1, 0.5f}, {0, 0.5f, 1}},
        {"equal to the last goes before it", {0, 1, 1}, {0, 1, 1}},
        {"left of everything still before the last",
         {0.5f, 1, 0.25f, 0.75f},
         {0.5f, 0.25f, 0.75f, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SplinePointList list;
        for (float x : c.xs) {
            SplinePoint p;
            p.x = x;
            list.addPoint(p);
        }
        ASSERT_EQ(list.count, int32_t(c.listXs.size()));
        for (int32_t i = 0; i < list.count; ++i) {
            EXPECT_EQ(list.points[i].x, c.listXs[size_t(i)]) << i;
            EXPECT_EQ(list.points[i].id, i) << "the id is the index";
        }
    }
    // A full list takes nothing.
    SplinePointList full;
    for (int32_t i = 0; i < 300; ++i) {
        SplinePoint p;
        p.x = float(i);
        full.addPoint(p);
    }
    EXPECT_EQ(full.count, SplinePointList::kCapacity);
    EXPECT_EQ(full.points[255].x, 255.0f);
}

TEST(UnoSplineWaveEditor, HitTestsFindHandlesPointsAndSegments) {
    UnoRig t;
    const SplineSegment left = t.view->getSegment(0, 1, true);
    // 6 points off the first segment, beside its middle, and more than 11
    // from every point.
    const vec2 middle = left.at(0.5f);
    const vec2 beside = {middle.x + 6.0f * 0.4472136f, middle.y + 6.0f * 0.8944272f};
    ASSERT_GT(unoDistance(left, beside), 5.5);
    struct Case {
        const char* name;
        vec2 p;
        int32_t mode, point, segmentLeft, segmentRight;
    } cases[] = {
        {"the first point", UnoRig::at(0, 0), Uno::kPoint, 0, -1, -1},
        {"the top point, 9 away", {UnoRig::at(0.5f, 1).x + 9.0f, 20}, Uno::kPoint, 1, -1, -1},
        {"10 away is no point but on the segment",
         {UnoRig::at(0.5f, 1).x - 10.0f, 20},
         Uno::kSegment,
         -1,
         0,
         1},
        {"the segment's middle", middle, Uno::kSegment, -1, 0, 1},
        {"6 beside the segment", beside, Uno::kNone, -1, -1, -1},
        {"outside the area grown by 5", {14, 50}, Uno::kNone, -1, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(t.view->hitTest(c.p), c.mode);
        if (c.point >= 0) EXPECT_EQ(t.view->hitPoint(), c.point);
        if (c.segmentLeft >= 0) {
            EXPECT_EQ(t.view->hitSegmentLeft(), c.segmentLeft);
            EXPECT_EQ(t.view->hitSegmentRight(), c.segmentRight);
        }
    }
    // A press 6 points beside the segment starts a rubber band.
    t.e.press(beside);
    EXPECT_EQ(t.view->draggingMode(), Uno::kRubberBand);
    t.e.release(beside);
    // Handles come first, and only the selected points' (handle mode 1).
    t.menu("edit Handles");
    ASSERT_TRUE(t.view->showsHandles());
    const vec2 handle = t.view->getHandlePosition(1, false);
    EXPECT_TRUE(near(handle, left.p2, 1e-4f));
    EXPECT_EQ(t.view->hitTest(handle), Uno::kNone)
        << "point 1 is not selected: its handle is not there";
    t.e.click(UnoRig::at(0.5f, 1));
    EXPECT_EQ(t.view->hitTest(handle), Uno::kInHandle);
    EXPECT_EQ(t.view->hitPoint(), 1);
    t.view->setHandleMode(0);
    EXPECT_EQ(t.view->hitTest(t.view->getHandlePosition(2, false)), Uno::kInHandle);
    EXPECT_EQ(t.view->hitPoint(), 2);
}

TEST(UnoSplineWaveEditor, ACutLeavesTwoHalvesThatTraceTheSegment) {
    // The default segment and the shapes the L and S tools give it.
    for (const char* shape : {"", "edit L", "edit S"}) {
        SCOPED_TRACE(shape);
        UnoRig r;
        if (*shape != '\0') {
            r.menu(shape);
            r.e.click(r.view->getSegment(0, 1, true).at(0.5f));
        }
        // Presses come in whole points.
        const vec2 on = r.view->getSegment(0, 1, true).at(0.37f);
        const vec2 press = {std::round(on.x), std::round(on.y)};
        const SplineSegment before = r.view->getSegment(0, 1, false);
        const SplineSegment beforeView = r.view->getSegment(0, 1, true);
        r.menu("cut curve");
        r.e.click(press);
        ASSERT_EQ(r.view->points().count, 4);
        // The t of the press: x(t) = x by GSL's closed-form roots.
        const double p0 = beforeView.p0.x, p1 = beforeView.p1.x, p2 = beforeView.p2.x,
                     p3 = beforeView.p3.x;
        const double a = -p0 + 3 * p1 - 3 * p2 + p3, b = 3 * p0 - 6 * p1 + 3 * p2,
                     c = -3 * p0 + 3 * p1;
        double roots[3] = {-1, -1, -1};
        const int n =
            gsl_poly_solve_cubic(b / a, c / a, (p0 - press.x) / a, &roots[0], &roots[1], &roots[2]);
        double root = -1;
        for (int k = 0; k < n; ++k)
            if (roots[k] >= 0 && roots[k] <= 1) root = roots[k];
        // The press's column (Newton) or a sample along the segment (64
        // samples), whichever lies nearer.
        const float hitT = r.view->hitT();
        EXPECT_NEAR(hitT, root, 1.0 / 63.0);
        // The new point took the last one's place, which moved up one.
        EXPECT_EQ(r.order(), (std::vector<int32_t>{0, 2, 1, 3}));
        EXPECT_EQ(r.point(3).x, 1.0f);
        const SplineSegment first = r.view->getSegment(0, 2, false);
        const SplineSegment second = r.view->getSegment(2, 1, false);
        for (double u : {0.0, 0.2, 0.5, 0.8, 1.0}) {
            EXPECT_TRUE(
                near(first.at(float(u)), ZT_ControlsTest::bernsteinPoint(before, hitT * u), 2e-5f))
                << u;
            EXPECT_TRUE(near(second.at(float(u)),
                             ZT_ControlsTest::bernsteinPoint(before, hitT + (1 - hitT) * u), 2e-5f))
                << u;
        }
    }
}

TEST(UnoSplineWaveEditor, AFullListIgnoresCutsAndNewPoints) {
    UnoRig t;
    // 253 more points on the last one: the first segment stays as it was.
    for (int32_t i = 3; i < SplinePointList::kCapacity; ++i) {
        SplinePoint p;
        p.x = 1.0f;
        t.view->points().addPoint(p);
    }
    const SplinePointList before = t.view->points();
    const vec2 press = t.view->getSegment(0, 1, true).at(0.5f);
    t.menu("cut curve");
    const vec2 at = {std::round(press.x), std::round(press.y)};
    t.e.press(at);
    EXPECT_EQ(t.view->draggingMode(), Uno::kSegment) << "the press is on the segment";
    t.e.release(at);
    t.menu("new Point", UnoRig::at(0.25f, 0.5f));
    ASSERT_EQ(t.view->points().count, SplinePointList::kCapacity);
    for (int32_t i = 0; i < SplinePointList::kCapacity; ++i) {
        const SplinePoint &a = t.view->points().points[i], &b = before.points[i];
        ASSERT_TRUE(a.x == b.x && a.y == b.y && a.inHandle == b.inHandle &&
                    a.outHandle == b.outHandle)
            << i;
    }
}

TEST(UnoSplineWaveEditor, ToolsAndDragsGiveTheirPoints) {
    struct Want {
        int32_t id;
        vec2 at, in, out;
    };
    const vec2 middle0 = {45.6f, 42.4f};  // the first segment's middle
    struct Case {
        const char* name;
        std::function<void(UnoRig&)> act;
        std::vector<Want> want;  // in the list; handles of (0.1, 0.7) unless given
    };
    const vec2 d = {0.1f, 0.7f};
    const Case cases[] = {
        // The press alone shapes the segment.
        {"L",
         [&](UnoRig& t) { t.e.click(middle0); },
         {{0, {0, 0}, d, {0.2f, 0.8f}}, {1, {0.5f, 1}, {0.2f, 0.8f}, d}}},
        {"S",
         [&](UnoRig& t) {
             t.menu("edit S");
             t.e.click(middle0);
         },
         {{0, {0, 0}, d, {0.4f, 0.4f}}, {1, {0.5f, 1}, {0.4f, 0.4f}, d}}},
        {"quadric",
         [&](UnoRig& t) {
             t.menu("edit Quadric");
             t.e.click(middle0);
         },
         {{0, {0, 0}, d, d}, {1, {0.5f, 1}, d, d}}},
        // Drags of 20 points down (0.2) from the press's shape; the right
        // point lies higher, so L adds.
        {"L dragged",
         [&](UnoRig& t) {
             t.gesture({middle0, middle0 + vec2{0, 20}});
         },
         {{0, {0, 0}, d, {0.4f, 0.6f}}, {1, {0.5f, 1}, {0.4f, 0.6f}, d}}},
        {"S dragged",
         [&](UnoRig& t) {
             t.menu("edit S");
             t.gesture({middle0, middle0 + vec2{0, 20}});
         },
         {{0, {0, 0}, d, {0.6f, 0.4f}}, {1, {0.5f, 1}, {0.4f, 0.6f}, d}}},
        // The vertical tool moves both points by the pointer's height (16
        // points up, a quarter), each within 0..1.
        {"vertical",
         [&](UnoRig& t) {
             t.menu("edit Vertical");
             t.gesture({middle0, middle0 + vec2{30, -16}});
         },
         {{0, {0, 0.25f}, d, d}, {1, {0.5f, 1}, d, d}}},
        // The quadric drag moves the shared handle by the pointer: 32 points
        // right and 16 up from the handles' middle (32.8, 39.2) in the
        // 128 x -64 box.
        {"quadric dragged",
         [&](UnoRig& t) {
             t.menu("edit Quadric");
             t.gesture({middle0, middle0 + vec2{32, 16}});
         },
         {{0, {0, 0}, d, {0.35f, 0.45f}}, {1, {0.5f, 1}, {0.35f, 0.45f}, d}}},
        // The in-handle of the selected top point dragged to its box's
        // middle, then beyond the box (clamped).
        {"handle",
         [&](UnoRig& t) {
             t.menu("edit Handles");
             t.e.click(UnoRig::at(0.5f, 1));
             t.e.click(UnoRig::at(1, 0), ZT_Modifier::Shift);
             t.gesture({t.view->getHandlePosition(1, false), {84, 52}});
             t.gesture({t.view->getHandlePosition(2, false), {400, 0}});
         },
         {{1, {0.5f, 1}, {0.5f, 0.5f}, d}, {2, {1, 0}, {1, 0}, d}}},
        // Points: the top point dragged right past a new one at 0.75;
        // dragging far clamps x to the list's ends and y to 0..1.
        {"past a neighbour",
         [&](UnoRig& t) {
             t.menu("new Point", UnoRig::at(0.75f, 0.5f));
             t.gesture({UnoRig::at(0.5f, 1), UnoRig::at(0.875f, 0.75f)});
         },
         {{1, {0.875f, 0.75f}, d, d},
          {2, {0.75f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}},
          {3, {1, 0}, d, d}}},
        {"clamped",
         [&](UnoRig& t) {
             t.gesture({UnoRig::at(0.5f, 1), {900, -200}});
         },
         {{1, {1, 1}, d, d}}},
        // The list's ends keep their x, selected together with another.
        {"ends",
         [&](UnoRig& t) {
             t.e.click(UnoRig::at(0, 0));
             t.e.click(UnoRig::at(1, 0), ZT_Modifier::Shift);
             t.e.click(UnoRig::at(0.5f, 1), ZT_Modifier::Shift);
             t.gesture({UnoRig::at(1, 0), UnoRig::at(0.75f, 0.5f)});
         },
         {{0, {0, 0.5f}, d, d}, {1, {0.25f, 1}, d, d}, {2, {1, 0.5f}, d, d}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UnoRig t;
        c.act(t);
        for (const Want& w : c.want) {
            const SplinePoint& p = t.point(w.id);
            EXPECT_TRUE(near({p.x, p.y}, w.at)) << "point " << w.id;
            EXPECT_TRUE(near(p.inHandle, w.in)) << "in-handle " << w.id;
            EXPECT_TRUE(near(p.outHandle, w.out)) << "out-handle " << w.id;
        }
        EXPECT_EQ(t.view->draggingMode(), Uno::kNone);
        EXPECT_EQ(t.view->hitSegmentLeft() + t.view->hitSegmentRight(), 0)
            << "a segment gesture ends with no hilite";
    }
}

TEST(UnoSplineWaveEditor, RubberBandsSelectToggleAndDeselect) {
    // Points 0 (0, 0), 1 (0.5, 1), 2 (0.25, 0.5) (the new one takes the
    // last one's place) and 3 (1, 0). The bands start beside the curve,
    // within the area grown by 8.
    const vec2 around012[2] = {{14, 14}, {160, 94}};
    const vec2 around12[2] = {{60, 14}, {160, 60}};
    struct Case {
        const char* name;
        std::vector<int32_t> before;  // selected first (by click and Shift-click)
        const vec2* band;
        uint32_t modifiers;
        std::vector<int32_t> selected;
    } cases[] = {
        {"select replaces", {3}, around12, 0, {1, 2}},
        {"Shift adds", {3}, around12, ZT_Modifier::Shift, {1, 2, 3}},
        {"Option deselects", {0, 1}, around12, ZT_Modifier::Option, {0}},
        {"Shift+Option toggles",
         {0, 3},
         around012,
         ZT_Modifier::Shift | ZT_Modifier::Option,
         {1, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UnoRig t;
        t.menu("new Point", UnoRig::at(0.25f, 0.5f));
        const vec2 where[4] = {UnoRig::at(0, 0), UnoRig::at(0.5f, 1), UnoRig::at(0.25f, 0.5f),
                               UnoRig::at(1, 0)};
        for (size_t k = 0; k < c.before.size(); ++k)
            t.e.click(where[c.before[k]], k == 0 ? 0u : uint32_t(ZT_Modifier::Shift));
        t.e.press(c.band[0], c.modifiers);
        t.e.drag(c.band[1], c.modifiers);
        EXPECT_EQ(t.view->draggingMode(), Uno::kRubberBand);
        t.e.release(c.band[1], c.modifiers);
        std::vector<int32_t> selected;
        for (int32_t i = 0; i < t.view->points().count; ++i)
            if (t.point(i).selected) selected.push_back(i);
        EXPECT_EQ(selected, c.selected);
    }
    // A press outside the area grown by 8 deselects and tracks nothing.
    UnoRig t;
    t.e.click(UnoRig::at(0, 0));
    EXPECT_FALSE(t.e.press({10.5f, 50}));
    EXPECT_EQ(t.point(0).selected, 0);
}

TEST(UnoSplineWaveEditor, TheMenuOffersNewPointsAndTools) {
    UnoRig t;
    t.e.vm->answerMenuWithNothing();
    t.e.click({200, 70}, ZT_Modifier::Control);
    const std::vector<std::string> tools = {"cut curve",   "edit Vertical", "edit L",
                                            "edit S",      "edit Quadric",  "edit Cubic",
                                            "edit Handles"};
    std::vector<std::string> plain = {"new Point"};
    plain.insert(plain.end(), tools.begin(), tools.end());
    const auto entries = [&] {
        std::vector<std::string> out;
        for (const std::string& s : t.e.vm->getShownMenus().back())
            if (s != "-" && !s.empty()) out.push_back(s);
        return out;
    };
    EXPECT_EQ(entries(), plain);
    t.e.click(UnoRig::at(0.5f, 1));
    t.e.vm->answerMenuWithNothing();
    t.e.click({200, 70}, ZT_Modifier::Control);
    plain.insert(plain.begin() + 1, "delete selected");
    EXPECT_EQ(entries(), plain);
    // "delete selected" deletes nothing; each tool entry sets the tool and
    // shows the handles only for "edit Handles".
    t.menu("delete selected");
    EXPECT_EQ(t.view->points().count, 3);
    for (size_t k = 0; k < tools.size(); ++k) {
        t.menu(tools[k].c_str());
        EXPECT_EQ(t.view->curveTool(), Uno::kCut + int32_t(k)) << tools[k];
        EXPECT_EQ(t.view->showsHandles(), tools[k] == "edit Handles");
    }
    // A new point at the press, within 0..L and 0..1; to the right of the
    // last point it would be appended, so it lands before it.
    t.menu("new Point", {284, 12});
    ASSERT_EQ(t.view->points().count, 4);
    EXPECT_TRUE(near({t.point(2).x, t.point(2).y}, {1, 1}));
    EXPECT_TRUE(near(t.point(2).inHandle, {0.5f, 0.5f}));
    EXPECT_EQ(t.point(3).x, 1.0f);
}

TEST(UnoSplineWaveEditor, TheWheelZoomsAboutThePointerDownToAFloor) {
    struct Case {
        const char* name;
        float pointerX;  // in the control, as a fraction of its width
        float start, end;
    } cases[] = {
        {"the left tenth keeps the start", 0.05f, 0.0f, 0.75f},
        {"the right tenth keeps the end", 0.95f, 0.25f, 1.0f},
        {"the middle takes from both", 0.5f, 0.125f, 0.875f},
        // p 0.25: e = 0.125, w = 0.1875.
        {"a quarter", 0.25f, 0.046875f, 0.796875f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UnoRig t;
        t.e.wheel({10 + 276 * c.pointerX, 50}, 1);
        EXPECT_FLOAT_EQ(t.view->viewStart(), c.start);
        EXPECT_FLOAT_EQ(t.view->viewEnd(), c.end);
        EXPECT_FLOAT_EQ(t.slider->getLower(), c.start) << "the range slider is told";
        EXPECT_FLOAT_EQ(t.slider->getUpper(), c.end);
    }
    // Many steps stop at the smallest span, and the mapping stays finite.
    UnoRig t;
    for (int i = 0; i < 60; ++i) t.e.wheel({120, 50}, 1);
    const float span = t.view->viewEnd() - t.view->viewStart();
    EXPECT_NEAR(span, Uno::kMinimumSpan, 1e-6f);
    EXPECT_GE(t.view->viewStart(), 0.0f);
    EXPECT_TRUE(std::isfinite(t.view->curveToView({0.5f, 0.5f}).x));
    EXPECT_TRUE(std::isfinite(t.view->viewToCurve({100, 50}).x));
    // Zooming out doubles the span back to the whole curve.
    for (int i = 0; i < 8; ++i) t.e.wheel({120, 50}, -1);
    EXPECT_FLOAT_EQ(t.view->viewStart(), 0.0f);
    EXPECT_FLOAT_EQ(t.view->viewEnd(), 1.0f);
    // The range slider's drags reach the editor; the limits it takes are
    // the editor's.
    EXPECT_FLOAT_EQ(t.slider->getMinimumWidth(), Uno::kMinimumSpan);
    EXPECT_FLOAT_EQ(t.slider->getHighestUpper(), 1.0f);
    t.slider->setRange(nullptr, 0.25f, 0.5f);
    EXPECT_FLOAT_EQ(t.view->viewStart(), 0.25f);
    EXPECT_FLOAT_EQ(t.view->viewEnd(), 0.5f);
    // The point at x 0.375 is drawn in the middle of the area.
    EXPECT_FLOAT_EQ(t.view->curveToView({0.375f, 0}).x, 148.0f);
}

TEST(UnoSplineWaveEditor, ThePaletteShowsTheToolsAndTogglesTheHandles) {
    UnoRig t;
    t.palette->updateButtons();
    ASSERT_EQ(t.palette->buttonCount(), 5);
    const char* const labels[5] = {"Cut", "L", "S", "Q", "HS"};
    for (int32_t n = 0; n < 5; ++n) {
        EXPECT_STREQ(t.palette->button(n).label, labels[n]);
        EXPECT_EQ(t.palette->buttonRect(n).x, 10.0f + 24.0f * float(n)) << "left to right";
        EXPECT_EQ(t.palette->button(n).state, n == 1 ? 1 : 0) << "L is the first tool";
    }
    struct Case {
        int32_t button;
        int32_t tool;
        bool handles;
    } cases[] = {
        {3, Uno::kQuadric, false}, {3, Uno::kQuadric, false},  // a tool pressed again stays
        {0, Uno::kCut, false},     {4, Uno::kCut, true},       // the toggle leaves the tool
        {2, Uno::kToolS, true},    {4, Uno::kToolS, false},
    };
    for (const Case& c : cases) {
        const ZT_Rect r = t.palette->buttonRect(c.button);
        t.e.click({r.x + 12, r.y + 12});
        EXPECT_EQ(t.view->curveTool(), c.tool) << c.button;
        EXPECT_EQ(t.view->showsHandles(), c.handles) << c.button;
        for (int32_t n = 0; n < 4; ++n)
            EXPECT_EQ(t.palette->button(n).state != 0,
                      t.view->curveTool() == Uno::kCut + (n == 0 ? 0 : n + 1))
                << "the buttons were rebuilt";
        EXPECT_EQ(t.palette->button(4).state != 0, c.handles);
    }
}

TEST(UnoSplineWaveEditor, PaintsAreasWiderThanOnePath) {
    // 3000 points wide: more columns than one 2048-point path holds.
    ControlsEditor e;
    Uno* view = nullptr;
    e.open([&](TestViewMan& vm, ZT_ViewControl* root) {
        view = ControlsEditor::make<Uno>(vm, root, "UnoSplineWave", {0, 0, 3000, 120});
    });
    std::unique_ptr<ZT_Context> c = e.drawAlone(*view);
    // The curve is drawn through the whole area: pixels in both segments'
    // columns, up to near the last point.
    EXPECT_TRUE(ZT_ControlsTest::paintedIn(*c, 1000, 1400));
    EXPECT_TRUE(ZT_ControlsTest::paintedIn(*c, 2500, 2900));
    // Shown handles of the selected points are drawn: the top point's
    // in-handle circle (left of it, below) where the curve does not pass.
    view->points().points[1].selected = 1;
    view->paletteItemSelected(Uno::kCodeHandles, true);
    const vec2 handle = view->getHandlePosition(1, false);
    c->clear();
    view->drawCurve(c.get());
    const int x = int(handle.x), y = int(handle.y);
    EXPECT_FALSE(ZT_ControlsTest::paintedIn(*c, x - 5, x - 3, y - 2, y + 3));
    view->draw(c.get());
    EXPECT_TRUE(ZT_ControlsTest::paintedIn(*c, x - 5, x - 3, y - 2, y + 3));
}
