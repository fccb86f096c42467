// The native view's rules without a window: the dirty rectangles it keeps
// and paints by update strategy, the wheel, the drag start test, and the X11
// view manager's invalidation (offscreen).
#include "ZT_View/ZT_NativeViewRules.h"
#include "ZT_View/ZT_PreferencesView.h"
#include "ZT_View/X11/ZT_Pulsemire_X11View.h"
#include "ZT_View/X11/ZT_X11_ViewMan.h"
#include "tests/ZentrixFrame/LogCapture.h"
#include "tests/support/TestSupport.h"
#include "tests/support/ViewTestControl.h"
#include "tests/support/X11ViewRig.h"

#include <gtest/gtest.h>

namespace {

// Exact float comparison is fine here: the expected values are small whole numbers, which a float
// holds without rounding.
bool nativeRulesSame(const ZT_Rect& a, const ZT_Rect& b) {
    return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
}

TEST(NativeViewRules, SmoothMergesOverlapsAndKeepsFarRectanglesApart) {
    ZT_UpdateRectCollection c;
    c.report({0, 0, 10, 10}, 500, 500, ZT_ViewUpdate_Smooth);
    c.report({5, 0, 10, 10}, 500, 500, ZT_ViewUpdate_Smooth);
    ASSERT_EQ(c.count(), 1);
    // The two spans 0 to 10 and 5 to 15 become one rectangle from 0 to 15, kept in the slot of the
    // first.
    EXPECT_TRUE(nativeRulesSame(c.rect(0), {0, 0, 15, 10}));
    c.report({200, 200, 10, 10}, 500, 500, ZT_ViewUpdate_Smooth);
    EXPECT_EQ(c.count(), 2);
    // A union reported again merges further: (100,0) joins nothing, then a
    // rectangle bridging it and the first.
    c.report({20, 0, 10, 10}, 500, 500, ZT_ViewUpdate_Smooth);
    // This one spans 14 to 21 and so overlaps both 0 to 15 and 20 to 30. The result is a single 0
    // to 30, which leaves two rectangles together with the one at (200, 200).
    c.report({14, 0, 7, 10}, 500, 500, ZT_ViewUpdate_Smooth);
    EXPECT_EQ(c.count(), 2);
    const std::vector<ZT_Rect> paint = c.take(ZT_ViewUpdate_Smooth, 500, 500);
    ASSERT_EQ(paint.size(), 2u);
    // Merging may move rectangles within the collection, so the test accepts the union in either
    // place.
    EXPECT_TRUE(nativeRulesSame(paint[1], {0, 0, 30, 10}) ||
                nativeRulesSame(paint[0], {0, 0, 30, 10}));
    EXPECT_TRUE(c.empty());
}

TEST(NativeViewRules, AThirtyThirdRectangleRepaintsTheWholeFrame) {
    ZT_UpdateRectCollection c;
    // The squares are 5 wide, 15 apart and alternate between y 0 and y 100, so no two touch and
    // all 32 slots fill up. The last one starts at x = 465, still inside the frame.
    for (int i = 0; i < 32; ++i)
        c.report({static_cast<float>(i * 15), static_cast<float>((i % 2) * 100), 5, 5}, 600, 400,
                 ZT_ViewUpdate_Smooth);
    EXPECT_EQ(c.count(), 32);
    // Far from the others, so it cannot be merged into one of them and needs a slot of its own.
    // The count then turns into the kOverflow marker and is no longer a number of rectangles.
    c.report({0, 300, 5, 5}, 600, 400, ZT_ViewUpdate_Smooth);
    EXPECT_EQ(c.count(), ZT_UpdateRectCollection::kOverflow);
    const std::vector<ZT_Rect> paint = c.take(ZT_ViewUpdate_Smooth, 600, 400);
    ASSERT_EQ(paint.size(), 1u);
    EXPECT_TRUE(nativeRulesSame(paint[0], {0, 0, 600, 400}));
    // Taking the rectangles also ends the overflow state, so the next report starts from an empty
    // collection.
    EXPECT_TRUE(c.empty());
}

TEST(NativeViewRules, EcoPaintsTheUnionAndSizesAreClippedToTheFrame) {
    ZT_UpdateRectCollection c;
    c.report({10, 10, 10, 10}, 100, 50, ZT_ViewUpdate_Eco);
    c.report({80, 30, 500, 500}, 100, 50, ZT_ViewUpdate_Eco);  // width and height clipped
    const std::vector<ZT_Rect> paint = c.take(ZT_ViewUpdate_Eco, 100, 50);
    ASSERT_EQ(paint.size(), 1u);
    // The second rectangle became 100 x 50 at (80, 30), so it ends at (180, 80). Width and height
    // are limited separately from the position, which is why the union from (10, 10) is 170 x 70
    // and reaches past the 100 x 50 frame.
    EXPECT_TRUE(nativeRulesSame(paint[0], {10, 10, 170, 70}));
    // A rectangle of width 0 paints the frame.
    c.report({5, 5, 0, 5}, 100, 50, ZT_ViewUpdate_Eco);
    EXPECT_TRUE(nativeRulesSame(c.take(ZT_ViewUpdate_Eco, 100, 50)[0], {0, 0, 100, 50}));
}

TEST(NativeViewRules, TheDrawingPassChoiceOfThePart) {
    // Together these reach from (0, 0) to (40, 30), the edges that the dirty rectangles below are
    // measured against, although they leave large gaps between them.
    const ZT_Rect kept[] = {{0, 0, 10, 10}, {30, 20, 10, 10}};
    bool keep = false;
    // Several pieces: each.
    auto paint = ZT_UpdateRectCollection::choose(ZT_ViewUpdate_Smooth, {0, 0, 40, 30},
                                                 {kept[0], kept[1]}, kept, 2, 100, 100, &keep);
    EXPECT_EQ(paint.size(), 2u);
    // One piece whose edges the kept rectangles all reach: the kept ones.
    paint = ZT_UpdateRectCollection::choose(ZT_ViewUpdate_Smooth, {0, 0, 40, 30}, {{0, 0, 40, 30}},
                                            kept, 2, 100, 100, &keep);
    EXPECT_EQ(paint.size(), 2u);
    // False means the kept rectangles cover what was asked for and need not wait for another pass.
    EXPECT_FALSE(keep);
    // Edges not reached: the dirty rectangle, the collection kept.
    paint = ZT_UpdateRectCollection::choose(ZT_ViewUpdate_Smooth, {0, 0, 50, 30}, {{0, 0, 50, 30}},
                                            kept, 2, 100, 100, &keep);
    // The dirty rectangle ends at x = 50 but the kept ones at 40, so they cannot stand in for it.
    // It is painted itself, and keep tells the caller to hold on to the collection.
    ASSERT_EQ(paint.size(), 1u);
    EXPECT_TRUE(keep);
    // After an overflow the listed piece, and nothing without one.
    paint =
        ZT_UpdateRectCollection::choose(ZT_ViewUpdate_Smooth, {0, 0, 5, 5}, {{1, 2, 3, 4}}, kept,
                                        ZT_UpdateRectCollection::kOverflow, 100, 100, &keep);
    ASSERT_EQ(paint.size(), 1u);
    // With kOverflow as the count, the kept array is not used: the result is the listed piece and
    // not the two kept rectangles.
    EXPECT_TRUE(nativeRulesSame(paint[0], {1, 2, 3, 4}));
    EXPECT_TRUE(ZT_UpdateRectCollection::choose(ZT_ViewUpdate_Smooth, {0, 0, 5, 5}, {}, kept,
                                                ZT_UpdateRectCollection::kOverflow, 100, 100, &keep)
                    .empty());
}

TEST(NativeViewRules, WheelStepsWithAndWithoutTheRaster) {
    const struct {
        double delta;
        bool raster;
        // No value means that the wheel event causes no step at all, which callers can tell apart
        // from a step of some size.
        std::optional<float> step;
    } cases[] = {
        {0.1, false, std::nullopt},  {0.1, true, 1.0f},   {0.5, false, 1.0f},
        {0.5, true, 1.0f},           {3.5, false, 3.5f},  {3.5, true, 3.5f},
        {-0.1, false, std::nullopt}, {-0.1, true, -1.0f}, {-0.5, false, -1.0f},
        {0.0, true, std::nullopt},
    };
    // With the raster a small turn is raised to a whole step with its sign: 0.1 gives 1. Without
    // it 0.1 is dropped while 0.5 still counts as 1. A turn of 3.5 passes unchanged either way,
    // and 0 gives no step even with the raster.
    for (const auto& c : cases)
        EXPECT_EQ(ZT_wheelStep(c.delta, 0, false, c.raster), c.step) << c.delta << " " << c.raster;
    // Shift adds the horizontal steps.
    EXPECT_EQ(ZT_wheelStep(0, -1, true, false), -1.0f);
    // The same horizontal turn of -1 without shift is ignored.
    EXPECT_EQ(ZT_wheelStep(0, -1, false, false), std::nullopt);
}

TEST(NativeViewRules, ADragStartsAtTenPointsAndAQuarterSecond) {
    // The distance is the sum of both axes, not the straight line: (5, 5) counts as 10 although it
    // is about 7.1 away. Times are in milliseconds. Distance and time must both be reached, and
    // the limits themselves, 10 points and 250 ms, already pass.
    const vec2 down = {100, 100};
    EXPECT_FALSE(ZT_dragStartPassed(down, 1000, {105, 104}, 2000));  // 9 points
    EXPECT_TRUE(ZT_dragStartPassed(down, 1000, {105, 105}, 2000));   // 10 points
    EXPECT_FALSE(ZT_dragStartPassed(down, 1000, {150, 100}, 1249));  // 0.249 s
    EXPECT_TRUE(ZT_dragStartPassed(down, 1000, {90, 100}, 1250));
}

// An offscreen editor of one 400 x 300 container.
struct NativeRulesEditor {
    // Declared before the rig, so it captures from before the editor is built until after it is
    // destroyed.
    ZT_Test::LogCapture log;
    ZT_Test::X11ViewRig rig;
    explicit NativeRulesEditor(float gscale = 0.0f) : rig("TestProduct", gscale) {
        rig.open(
            [](ZT_Test::X11TestViewMan& vm, ZT_ViewControl* root) {
                root->addControl(ZT_Test::TestControl::make(vm, {0, 0, 400, 300}, true),
                                 ZT_ViewControl::kAllLayers, false);
            },
            false);
        // Painting once clears what opening the editor left dirty, so the rectangles a test reads
        // afterwards come from its own calls.
        rig.view->drawNow();
    }
    const ZT_UpdateRectCollection& rects() { return rig.view->getUpdateRects(); }
};

TEST(NativeViewRules, InvalidationIsScaledWidenedAndSnapped) {
    NativeRulesEditor e(10.0f);  // GScale 10: 200 %
    ASSERT_EQ(e.rig.viewMan->getGuiScale(), 2.0f);
    e.rig.viewMan->invalidateRegion({10.2f, 10.7f, 5, 5});
    ASSERT_TRUE(e.rects().hasEcoRect());
    // Scaled by 2 the corner is (20.4, 21.4) and the size 10. One pixel more on each side gives
    // (19.4, 20.4) and 12, and the corner is then rounded down to (19, 20).
    EXPECT_TRUE(nativeRulesSame(e.rects().ecoRect(), {19, 20, 12, 12}));
    // Without this paint the next rectangle would be joined with the one before, as Eco keeps a
    // single union.
    e.rig.view->drawNow();
    // Limited to the root's extent.
    e.rig.viewMan->invalidateRegion({395, 295, 20, 20});
    // The scaled corner (790, 590) is widened to (789, 589). The far edges stop at the root's 800
    // x 600, which leaves 11 in both directions instead of 42.
    EXPECT_TRUE(nativeRulesSame(e.rects().ecoRect(), {789, 589, 11, 11}));
}

TEST(NativeViewRules, PaintCutsAroundTheExcludedRectangle) {
    NativeRulesEditor e;
    // SMOOTH keeps the pieces apart, so they can be read one by one.
    e.rig.viewMan->setPreference("AllViews", "Cocoa View Updates", "SMOOTH", 0, 1, 0);
    // The strategy is asked for many times before the new preference is relied on. The check below
    // stops the test if it has not taken effect, as Eco would leave one union and no separate
    // pieces to count.
    for (int i = 0; i < 600; ++i) e.rig.viewMan->getViewUpdateStrategy();
    ASSERT_EQ(e.rig.viewMan->getViewUpdateStrategy(), ZT_ViewUpdate_Smooth);
    const ZT_Rect excluded = {100, 100, 50, 50};
    e.rig.viewMan->setInputExcludedRect(&excluded);
    const ZT_Rect r = {80, 80, 100, 100};
    // The area from 80 to 180 is cut around 100 to 150: a strip of 20 above and one of 30 below
    // over the full width, then 20 to the left and 30 to the right at the height of the hole.
    e.rig.viewMan->paint(&r);
    // The Part's pieces, each widened by one and snapped.
    const ZT_Rect expected[] = {
        {79, 79, 102, 22}, {79, 149, 102, 32}, {79, 99, 22, 52}, {149, 99, 32, 52}};
    // Widening makes neighbouring pieces overlap by two pixels, yet four remain: overlapping alone
    // is not enough for Smooth to merge them.
    ASSERT_EQ(e.rects().count(), 4);
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(nativeRulesSame(e.rects().rect(i), expected[i])) << i;
    e.rig.viewMan->setPreference("AllViews", "Cocoa View Updates", "ECO", 0, 1, 0);
    // Asked often enough again that the strategy does not stay at Smooth when the test ends.
    for (int i = 0; i < 601; ++i) e.rig.viewMan->getViewUpdateStrategy();
}

TEST(NativeViewRules, FrameRateAndUpdateStrategyPreferences) {
    NativeRulesEditor e;
    ZT_X11_ViewMan& vm = *e.rig.viewMan;
    EXPECT_EQ(vm.getFrameRate(), 30);  // created with "30"
    // Rates are held between 12 and 120, so 5 and 200 end at those limits. Text that is no number
    // gives 20, not the previous rate.
    const struct {
        const char* text;
        int32_t rate;
    } rates[] = {{"200", 120}, {"5", 12}, {"fast", 20}, {"60", 60}};
    for (const auto& c : rates) {
        vm.setPreference("AllViews", "Editor Frame Rate", c.text, 0, 1, 0);
        EXPECT_EQ(vm.getFrameRate(), c.rate) << c.text;
    }
    // The frame timer's interval: read again at the first look after a
    // change of the preferences, and looked up at no other.
    vm.setPreference("AllViews", "Editor Frame Rate", "40", 0, 1, 0);
    EXPECT_DOUBLE_EQ(vm.frameInterval(), 1.0 / 40);
    // Counted after the first look has read the new 40, so the ten looks below must not add a
    // single lookup.
    const uint64_t lookups = vm.getPreferencesStore()->getLookupCount();
    for (int i = 0; i < 10; ++i) EXPECT_DOUBLE_EQ(vm.frameInterval(), 1.0 / 40);
    EXPECT_EQ(vm.getPreferencesStore()->getLookupCount(), lookups) << "looked up with nothing new";
    // An unknown strategy keeps the one before, and says so.
    vm.setPreference("AllViews", "Cocoa View Updates", "TURBO", 0, 1, 0);
    const int32_t before = vm.getViewUpdateStrategy();
    for (int i = 0; i < 600; ++i) EXPECT_EQ(vm.getViewUpdateStrategy(), before);
    EXPECT_NE(e.log.text().find("Unknown COCOA_VIEW_UPDATE_STRATEGY: TURBO"), std::string::npos);
    vm.setPreference("AllViews", "Cocoa View Updates", "ECO", 0, 1, 0);
    for (int i = 0; i < 601; ++i) vm.getViewUpdateStrategy();
}

TEST(NativeViewRules, ATickPaintsTheDirtyRectanglesIntoTheBackingStore) {
    NativeRulesEditor e;
    ZT_Test::TestControl* c = nullptr;
    // The loop ends on the last child of the root. The cast holds because the editor put nothing
    // but a TestControl there; another kind of control added to that root would break it.
    for (ZT_ViewControl* k = e.rig.viewMan->getEditorRoot()->getFirstChildControl(); k != nullptr;
         k = k->getNextControl())
        c = static_cast<ZT_Test::TestControl*>(k);
    ASSERT_NE(c, nullptr);
    const int32_t draws = c->draws;
    c->redraw();
    // Called directly in place of a running timer, so the redraw request is painted here and now
    // and the dirty rectangles are used up.
    e.rig.viewMan->timerUpdate();
    EXPECT_GT(c->draws, draws);
    EXPECT_TRUE(e.rects().empty());
}

}  // namespace
