// The segment selector over an engine of its own ("SEL": four row values
// and four row meters): row values to cells, the two layouts' hit tests,
// a press and a drag painting one value with the sent bit patterns, the
// row solo of the four row buttons, the position light's fade on the
// timer, pinch Y that moves the painted cells but not the hit test, the
// wheel that reaches nobody, and one undo step per gesture.
#include <gtest/gtest.h>

#include "ZT_View/Controls/Curves/ZT_View_SegmentSelector.h"
#include "ZentrixFrame/ZT_parameter.h"
#include "tests/ZT_View/Controls/ControlsRig.h"
#include "tests/ZT_View/Controls/Curves/ListenerButtons.h"

#include <string>

using ZT_ControlsTest::ControlsEditor;
using ZT_Test::TestViewMan;

namespace {

// 256 x 64 at (0, 0). "2x2": cells 16 x 32, rows 0 and 1 alternating on
// the upper line, 2 and 3 on the lower; "rows": cells 32 x 16.
struct SegmentSelectorRig {
    ControlsEditor e;
    ZT_View_SegmentSelector* view = nullptr;
    int32_t rows[4] = {}, meters[4] = {};
    explicit SegmentSelectorRig(const char* layout = "2x2") {
        const char* const names[4] = {"A", "B", "C", "D"};
        for (int32_t r = 0; r < 4; ++r) {
            rows[r] = e.door().addParameter("SEL", (std::string("Row") + names[r]).c_str(),
                                            k_integer, 0, 255, 0);
            meters[r] = e.door().addParameter("SEL", (std::string("Pos") + names[r]).c_str(),
                                              k_meter, 0, 7, 0);
        }
        e.open([&](TestViewMan& vm, ZT_ViewControl* root) {
            view = ControlsEditor::make<ZT_View_SegmentSelector>(vm, root, "SegmentSelector",
                                                                 {0, 0, 256, 64});
            view->setProperty("layout", 0, layout);
            for (int32_t r = 0; r < 4; ++r) {
                view->connectParameterPort(r, e.parameter(rows[r]));
                view->connectParameterPort(4 + r, e.parameter(meters[r]));
            }
            view->setEditFlags(0);
        });
    }
    std::string row(int32_t r) const {
        std::string s;
        for (int32_t c = 0; c < 8; ++c) s += view->cell(r, c) != 0 ? '1' : '0';
        return s;
    }
    // The centre of cell (r, c) in "2x2".
    static vec2 cell2x2(int32_t r, int32_t c) {
        return {float(16 * (2 * c + r % 2) + 8), float(32 * (r / 2) + 16)};
    }
};

}  // namespace

TEST(SegmentSelector, RowValuesLightTheirLowEightBits) {
    SegmentSelectorRig t;
    const std::pair<float, const char*> cases[] = {
        {5, "10100000"}, {255, "11111111"}, {256, "00000000"}, {4.6f, "10100000"}, {0, "00000000"}};
    for (auto [value, cells] : cases) {
        t.e.door().view_setParameter(t.rows[1], &value);
        EXPECT_EQ(t.row(1), cells) << value;
    }
}

TEST(SegmentSelector, TheLayoutsPlaceRowsAndColumns) {
    struct Case {
        const char* layout;
        vec2 point;
        int32_t row, column;
    };
    const Case cases[] = {
        {"2x2", {8, 16}, 0, 0},      {"2x2", {24, 16}, 1, 0},  {"2x2", {40, 16}, 0, 1},
        {"2x2", {8, 48}, 2, 0},      {"2x2", {248, 48}, 3, 7}, {"rows", {8, 8}, 0, 0},
        {"rows", {40, 8}, 0, 1},     {"rows", {8, 56}, 3, 0},  {"rows", {250, 40}, 2, 7},
        {"rows", {300, 40}, -1, -1},
    };
    for (const Case& c : cases) {
        SegmentSelectorRig t(c.layout);
        int32_t row = -1, column = -1;
        const bool found = t.view->cellAt(c.point, row, column);
        EXPECT_EQ(found, c.row >= 0) << c.layout << " " << c.point.x << "," << c.point.y;
        if (found) {
            EXPECT_EQ(std::make_pair(row, column), std::make_pair(c.row, c.column));
        }
    }
}

TEST(SegmentSelector, APressTogglesAndADragPaintsThatValueInOneUndoStep) {
    SegmentSelectorRig t;
    float row0 = 0b00001101, row1 = 0b00000011;
    t.e.door().view_setParameter(t.rows[0], &row0);
    t.e.door().view_setParameter(t.rows[1], &row1);
    const int32_t groups = t.e.vm->countUndoGroups();
    const int32_t sentBefore = t.e.door().count("view_setParameter");
    // A press on the on cell (0, 0) switches it off; the drag along the
    // upper line switches every further on cell of rows 0 and 1 off; off
    // cells stay and send nothing.
    using R = SegmentSelectorRig;
    t.e.press(R::cell2x2(0, 0));
    for (int32_t x = 8; x <= 120; x += 16) t.e.drag({float(x), 16});
    t.e.release({120, 16});
    EXPECT_EQ(t.row(0), "00000000");
    EXPECT_EQ(t.row(1), "00000000");
    EXPECT_EQ(t.e.door().value(t.rows[0]), 0.0f);
    EXPECT_EQ(t.e.door().value(t.rows[1]), 0.0f);
    // Cells 0, 2, 3 of row 0 and 0, 1 of row 1: five changes sent.
    EXPECT_EQ(t.e.door().count("view_setParameter") - sentBefore, 5);
    EXPECT_EQ(t.e.vm->countUndoGroups(), groups + 1);
    t.e.vm->undo();
    EXPECT_EQ(t.e.door().value(t.rows[0]), 13.0f);
    EXPECT_EQ(t.e.door().value(t.rows[1]), 3.0f);
    // The wheel changes nothing.
    t.e.wheel(R::cell2x2(0, 1), 1);
    EXPECT_EQ(t.row(0), "10110000");
}

TEST(SegmentSelector, RowButtonsSoloOneRow) {
    SegmentSelectorRig t;
    ZT_ControlsTest::ListenerButtons buttons(t.e, *t.view, 4);
    const auto lit = [&] { return buttons.lit(); };
    const auto button = [](int32_t i) { return ZT_ControlsTest::ListenerButtons::at(i); };
    // Switching row 2's button on solos row 2.
    t.e.click(button(2));
    EXPECT_EQ(lit(), "0010");
    EXPECT_FALSE(t.view->allRows());
    // A click on a cell of row 0 changes row 2's cell in that column; the
    // hover frame is on row 2.
    t.e.click(SegmentSelectorRig::cell2x2(0, 3));
    EXPECT_EQ(t.row(2), "00010000");
    EXPECT_EQ(t.row(0), "00000000");
    EXPECT_EQ(t.view->hoveredRow(), 2);
    // Switching an unlit button on moves the solo; switching the soloed
    // row's button off again returns to all rows.
    t.e.click(button(1));
    EXPECT_EQ(lit(), "0100");
    t.e.click(button(1));
    EXPECT_EQ(lit(), "1111");
    EXPECT_TRUE(t.view->allRows());
    t.e.click(SegmentSelectorRig::cell2x2(0, 3));
    EXPECT_EQ(t.row(0), "00010000");
    // With all rows lit, switching one off solos its row.
    t.e.click(button(3));
    EXPECT_EQ(lit(), "0001");
}

TEST(SegmentSelector, ThePositionLightFadesOverTicks) {
    SegmentSelectorRig t;
    float cellOne = 0b10;
    t.e.door().view_setParameter(t.rows[0], &cellOne);
    t.e.door().setValue(t.meters[0], 0);
    t.e.tick();
    EXPECT_EQ(t.view->rowPosition(0), 0);
    EXPECT_FLOAT_EQ(t.view->brightness(0, 0), 1.0f);
    EXPECT_FLOAT_EQ(t.view->brightness(0, 1), 0.7f);
    // The light moves to cell 1 (on) and then 2: cell 0 (off) falls to 0.1
    // in nine ticks, cell 1 to 0.7 in three.
    t.e.door().setValue(t.meters[0], 1);
    t.e.tick();
    t.e.door().setValue(t.meters[0], 2.4f);
    for (int32_t tick = 1; tick <= 9; ++tick) {
        t.e.tick();
        if (tick == 3) {
            EXPECT_NEAR(t.view->brightness(0, 1), 0.7f, 1e-5f);
        }
        if (tick == 2) {
            EXPECT_GT(t.view->brightness(0, 1), 0.75f);
        }
        // Cell 0 left full brightness a tick before: nine ticks in all.
        if (tick == 7) {
            EXPECT_GT(t.view->brightness(0, 0), 0.15f);
        }
        if (tick == 8) {
            EXPECT_NEAR(t.view->brightness(0, 0), 0.1f, 1e-5f);
        }
    }
    EXPECT_FLOAT_EQ(t.view->brightness(0, 0), 0.1f);
    EXPECT_FLOAT_EQ(t.view->brightness(0, 2), 1.0f);
    EXPECT_EQ(t.view->rowPosition(0), 2);
}

TEST(SegmentSelector, PinchYMovesThePaintedCellsNotTheHitTest) {
    SegmentSelectorRig t("rows");
    t.view->setProperty("pinch Y", 0, "50");
    t.view->setProperty("handle width", 0, "80");
    // The painted cells fill the middle half of the height (16..48).
    EXPECT_FLOAT_EQ(t.view->handleRect(0, 0).y, 16.0f);
    EXPECT_FLOAT_EQ(t.view->handleRect(3, 0).y + t.view->handleRect(3, 0).h, 48.0f);
    EXPECT_FLOAT_EQ(t.view->handleRect(0, 0).x, 3.2f);
    EXPECT_FLOAT_EQ(t.view->handleRect(0, 0).w, 25.6f);
    int32_t row = -1, column = -1;
    ASSERT_TRUE(t.view->cellAt({8, 2}, row, column));
    EXPECT_EQ(row, 0);
}
