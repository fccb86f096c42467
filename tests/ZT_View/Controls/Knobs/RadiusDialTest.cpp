// The radius dial: the ball's polar placement, a ball dragged beyond the
// rim, the endless angle drag, and the meter's redraw thresholds.
#include <gtest/gtest.h>

#include "ZT_View/Controls/Knobs/ZT_View_RadiusDial.h"
#include "ZentrixFrame/ZT_parameter.h"
#include "tests/ZT_View/Controls/ControlsRig.h"

#include <cmath>

using ZT_ControlsTest::ControlsEditor;
using ZT_Test::TestViewMan;

namespace {

// A dial at (20, 20, 64, 64), centre (52, 52), on "Dial:Ang" and
// "Dial:Rad" (0..100) and the meters "Dial:MAng" and "Dial:MRad".
struct DialEditor {
    ControlsEditor e;
    ZT_View_RadiusDial* dial = nullptr;
    int32_t angle = 0, radius = 0, meterAngle = 0, meterRadius = 0;
    DialEditor(float startAngle = 50, float startRadius = 100) {
        angle = e.door().addParameter("Dial", "Ang", k_float, 0, 100, startAngle);
        radius = e.door().addParameter("Dial", "Rad", k_float, 0, 100, startRadius);
        meterAngle = e.door().addParameter("Dial", "MAng", k_meter, 0, 100, 0);
        meterRadius = e.door().addParameter("Dial", "MRad", k_meter, 0, 100, 0);
        e.open([&](TestViewMan& v, ZT_ViewControl* root) {
            dial =
                ControlsEditor::make<ZT_View_RadiusDial>(v, root, "RadiusDial", {20, 20, 64, 64});
            // The index is the port number: angle, radius, then their two meters in the same
            // order.
            const int32_t ids[4] = {angle, radius, meterAngle, meterRadius};
            for (int32_t i = 0; i < 4; ++i) dial->connectParameterPort(i, e.parameter(ids[i]));
        });
    }
    // The ball's centre comes from the rectangle the dial reports, in the same coordinates as the
    // mouse input, so a test can press exactly on it.
    vec2 ballCentre() {
        const ZT_Rect r = dial->ballRect();
        return {r.x + r.w / 2, r.y + r.h / 2};
    }
};

}  // namespace

TEST(RadiusDial, TheAngleTurnsOnceOverItsMaximumFromUpLeft) {
    struct Row {
        float angle;
        float dx, dy;
        const char* where;
    };
    // A full turn is 100 units, clockwise from up-left, so 12.5 units are 45 degrees: 12.5 is
    // straight up and 37.5, 90 degrees on, is right. dx and dy are the unit direction, with y
    // growing downwards.
    const Row rows[] = {{12.5f, 0, -1, "straight above"},
                        {37.5f, 1, 0, "right"},
                        {62.5f, 0, 1, "below"},
                        {87.5f, -1, 0, "left"}};
    for (const Row& row : rows) {
        DialEditor d(row.angle, 100);
        const vec2 c = d.ballCentre();
        // The vector ball is 16 wide: 24 from the centre at the maximum.
        EXPECT_NEAR(c.x, 52 + row.dx * 24, 1e-3) << row.where;
        EXPECT_NEAR(c.y, 52 + row.dy * 24, 1e-3) << row.where;
    }
}

TEST(RadiusDial, ABallDraggedBeyondTheRimKeepsTheMaximumRadius) {
    DialEditor d(12.5f, 50);
    const vec2 ball = d.ballCentre();
    EXPECT_TRUE(d.e.press(ball));
    EXPECT_TRUE(d.dial->isBallDrag());
    // This point is level with the centre and about 100 to its right, far beyond the ball's reach
    // of 24: the radius stops at 100 while the angle turns to the right, 37.5.
    d.e.drag({ball.x + 100, 52});
    EXPECT_FLOAT_EQ(d.e.door().value(d.radius), 100);
    EXPECT_NEAR(d.e.door().value(d.angle), 37.5f, 1.0f) << "the angle follows the pointer";
    d.e.release({ball.x + 100, 52});
}

TEST(RadiusDial, DraggingOutsideTheBallTurnsTheAngleEndlessly) {
    DialEditor d(50, 100);
    // At radius 100 the ball's centre is 24 from the middle and the ball reaches only 8 around it,
    // so this press misses it and starts an angle drag.
    d.e.press({52, 52});
    EXPECT_FALSE(d.dial->isBallDrag());
    d.e.drag({52, 12});
    EXPECT_FLOAT_EQ(d.e.door().value(d.angle), 70) << "40 pixels at sensitivity 1";
    d.e.drag({52, -48});
    // 40 pixels gave 20 units, so 0.5 a pixel; the 60 further pixels add 30 to 70, and the
    // resulting 100 wraps to 0, the same direction.
    EXPECT_FLOAT_EQ(d.e.door().value(d.angle), 0) << "past 100 it continues from 0";
    d.e.release({52, -48});
}

TEST(RadiusDial, TheMeterRedrawsOnlyBeyondItsThresholds) {
    struct Row {
        int which;  // 0 angle, 1 radius
        float change;
        bool shown;
    };
    // Both meters run 0..100, yet the angle reacts to a much smaller change: its threshold lies
    // between 0.005 and 0.02, the radius's between 0.5 and 2.
    const Row rows[] = {{0, 0.005f, false}, {0, 0.02f, true}, {1, 0.5f, false}, {1, 2.0f, true}};
    for (const Row& row : rows) {
        DialEditor d;
        // The dial first takes up and paints the meters' starting zeros, so the second tick
        // compares the change with a settled state.
        d.e.tick();
        d.e.vm->paint(nullptr);
        d.e.door().setValue(row.which == 0 ? d.meterAngle : d.meterRadius, row.change);
        d.e.tick();
        const float shown = row.which == 0 ? d.dial->getMeterAngle() : d.dial->getMeterRadius();
        // A change below the threshold isn't stored either: the getter keeps the old value, so
        // equality with the new one tells whether the dial took it up.
        EXPECT_EQ(shown == row.change, row.shown) << row.which << " " << row.change;
    }
}
