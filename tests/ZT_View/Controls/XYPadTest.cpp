// The XY pad: the press and drag mapping with its limits, the double
// click's defaults in port order, the Control-click menu, and where the
// marker is drawn (square, puck, or none).
#include <gtest/gtest.h>

#include "Platform/ZT_EditorKeys.h"
#include "ZT_View/Controls/XY/ZT_View_XY.h"
#include "ZT_View/Graphics/ZT_Context.h"
#include "ZentrixFrame/ZT_parameter.h"
#include "tests/ZT_View/Controls/ControlsRig.h"

#include <string>
#include <vector>

using ZT_ControlsTest::ControlsEditor;
using ZT_Test::TestViewMan;

namespace {

// A pad at `bounds` on "Pad:X" (xmin..xmax, default xdef) and "Pad:Y"
// (-50..50, default 10).
struct XYEditor {
    // `x` and `y` hold the parameter ids the door hands out. The tests use them to read values
    // back and to pick out the calls made for one port.
    ControlsEditor e;
    ZT_View_XY* pad = nullptr;
    int32_t x = 0, y = 0;
    explicit XYEditor(ZT_Rect bounds = {10, 10, 167, 167}, float xmin = 0, float xmax = 1,
                      float xdef = 0.25f) {
        // Both parameters are added before the editor opens, because the callback below looks them
        // up to connect the ports. Port 0 is the horizontal axis and port 1 the vertical one.
        x = e.door().addParameter("Pad", "X", k_float, xmin, xmax, xdef);
        y = e.door().addParameter("Pad", "Y", k_float, -50, 50, 10);
        e.open([&](TestViewMan& v, ZT_ViewControl* root) {
            pad = ControlsEditor::make<ZT_View_XY>(v, root, "XY", bounds);
            pad->connectParameterPort(0, e.parameter(x));
            pad->connectParameterPort(1, e.parameter(y));
        });
        // Drops what opening and connecting recorded, so a test counts only the calls of its own
        // gestures.
        e.door().calls.clear();
    }
};

// Records the outlined rectangles and painted images.
class XYRectRecorder final : public ZT_Context {
public:
    bool hasNativeContext() override { return false; }
    // The rectangle is copied, so it can be checked after draw() returns. Filled rectangles are
    // ignored: the tests look at outlines alone.
    void strokeRect(ZT_Rect* rect, float width) override { strokes.push_back(*rect); }
    void fillRect(ZT_Rect* rect) override {}
    std::vector<ZT_Rect> strokes;
};

}  // namespace

TEST(XYPad, APressOrDragMapsThePointIntoBothRangesWithinTheLimits) {
    struct Row {
        vec2 offset;  // from the pad's top left
        float x, y;
        const char* why;
    };
    // The inset is 3 and offset 83 gives the middle, so the travel across 167 is 160, from 3 to
    // 163: (83 - 3) / 160 = 0.5. Y runs the other way, with its maximum at the top.
    const Row rows[] = {
        {{3, 3}, 0, 50, "the inset corner is minimum X and maximum Y"},
        {{-40, -40}, 0, 50, "beyond the top left stays at the limits"},
        {{400, 400}, 1, -50, "beyond the bottom right: maximum X, minimum Y, no overshoot"},
        {{83, 3}, 0.5f, 50, "x + 83 of a 167-wide pad is the middle of 0..1"},
    };
    for (const Row& row : rows) {
        XYEditor p;
        // Pressed inside, dragged there and released: the release is a drag too.
        p.e.press({10 + row.offset.x, 10 + row.offset.y});
        // The rows outside the pad get a press well inside and a drag out to the target, so the
        // limits are tested on a drag that has already begun.
        if (row.offset.x < 0 || row.offset.x > 167) {
            p.e.press({90, 90});
            p.e.drag({10 + row.offset.x, 10 + row.offset.y});
        }
        p.e.release({10 + row.offset.x, 10 + row.offset.y});
        EXPECT_FLOAT_EQ(p.e.door().value(p.x), row.x) << row.why;
        EXPECT_FLOAT_EQ(p.e.door().value(p.y), row.y) << row.why;
        // The door holds what was sent; the pad's own axis must agree with it, or the marker would
        // be drawn for another value.
        EXPECT_FLOAT_EQ(p.pad->axis(0).value, row.x) << row.why << " (the value came back)";
        EXPECT_FLOAT_EQ(p.pad->axis(1).value, row.y) << row.why;
    }
}

TEST(XYPad, AHorizontalDragSendsNothingForTheVerticalPort) {
    XYEditor p;
    p.e.press({13, 13});
    // The press at offset (3, 3) itself moves Y from 10 to 50, so its calls are dropped before the
    // level drag starts.
    p.e.door().calls.clear();
    p.e.drag({60, 13});
    p.e.drag({90, 13});
    p.e.release({90, 13});
    // The space after the id ends the number, so that id 1 does not also match 10 or 12.
    EXPECT_GT(p.e.door().count("view_setParameter " + std::to_string(p.x) + " "), 0);
    EXPECT_EQ(p.e.door().count("view_setParameter " + std::to_string(p.y) + " "), 0);
}

TEST(XYPad, ADoubleClickSendsBothDefaultsXFirst) {
    XYEditor p;
    p.e.press({100, 100});
    p.e.release({100, 100});
    // The click has moved both values off their defaults: offset 90 gives X 87 / 160, about 0.54.
    // The double click therefore has something to restore, and its sends are counted alone.
    p.e.door().calls.clear();
    p.pad->mouseDoubleClick({100, 100}, 0);
    EXPECT_FLOAT_EQ(p.e.door().value(p.x), 0.25f);
    EXPECT_FLOAT_EQ(p.e.door().value(p.y), 10);
    std::vector<std::string> sets;
    for (const std::string& c : p.e.door().calls)
        if (c.rfind("view_setParameter", 0) == 0) sets.push_back(c);
    ASSERT_EQ(sets.size(), 2u);
    EXPECT_EQ(sets[0].rfind("view_setParameter " + std::to_string(p.x) + " ", 0), 0u);
    EXPECT_EQ(sets[1].rfind("view_setParameter " + std::to_string(p.y) + " ", 0), 0u);
}

TEST(XYPad, AControlClickShowsTheParameterMenuAndMovesNothing) {
    XYEditor p;
    const float before = p.e.door().value(p.x);
    p.e.press({100, 100}, ZT_Modifier::Control);
    p.e.release({100, 100}, ZT_Modifier::Control);
    EXPECT_EQ(p.e.vm->shownFlags.size(), 1u);
    EXPECT_FLOAT_EQ(p.e.door().value(p.x), before);
    // Without an id the prefix matches sends for both ports, so Y is covered although only the
    // value of X is compared.
    EXPECT_EQ(p.e.door().count("view_setParameter"), 0);
}

TEST(XYPad, TheSquareMarkerSitsOnTheTravelAndNeedsTheValueColour) {
    // 200 x 100 at (10, 10): Y at its minimum puts the square at y + 93.5.
    XYEditor p({10, 10, 200, 100}, -100, 100, 0);
    p.e.door().setValue(p.y, -50);
    p.e.door().setValue(p.x, 100);
    // The new values are also handed to the pad directly, so the drawing below rests on them and
    // not on the defaults.
    p.pad->setParameterValue(0, p.e.door().getParameterValue(p.x));
    p.pad->setParameterValue(1, p.e.door().getParameterValue(p.y));
    {
        XYRectRecorder c;
        p.pad->draw(&c);
        EXPECT_TRUE(c.strokes.empty()) << "no colours: no border, no marker";
    }
    p.pad->setProperty("colours", 2, "red");
    XYRectRecorder c;
    p.pad->draw(&c);
    ASSERT_EQ(c.strokes.size(), 1u);
    // The travel is the side less 7: 193 of 200 across and 93 of 100 down. X at its maximum and Y
    // at its minimum put the square at the far end of both, with half a unit added.
    EXPECT_FLOAT_EQ(c.strokes[0].x, 10 + 193 + 0.5f);
    EXPECT_FLOAT_EQ(c.strokes[0].y, 10 + 93.5f);
    EXPECT_FLOAT_EQ(c.strokes[0].w, 6);
}

TEST(XYPad, AnEmptyRangeDrawsTheMarkerAtTheMinimumEnd) {
    // Minimum, maximum and value are all 5, so the value's share of the range would be 0 / 0. The
    // marker must still get a finite place, at the left edge plus 0.5.
    XYEditor p({10, 10, 167, 167}, 5, 5, 5);
    p.pad->setProperty("colours", 2, "red");
    XYRectRecorder c;
    p.pad->draw(&c);
    ASSERT_EQ(c.strokes.size(), 1u);
    EXPECT_FLOAT_EQ(c.strokes[0].x, 10.5f);
}
