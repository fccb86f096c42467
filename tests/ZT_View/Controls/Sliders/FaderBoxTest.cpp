// The fader bank: its cells and the gaps between them, a sweep that sets
// every fader it crosses, the running step's highlight, and a fader whose
// range is zero.
#include <gtest/gtest.h>

#include "ZT_View/Controls/Sliders/ZT_View_FaderBox.h"
#include "ZT_View/Graphics/ZT_Context.h"
#include "ZentrixFrame/ZT_parameter.h"
#include "tests/ZT_View/Controls/ControlsRig.h"

#include <cmath>
#include <string>
#include <vector>

using ZT_ControlsTest::ControlsEditor;
using ZT_Test::TestViewMan;

namespace {

class FaderTestRects final : public ZT_Context {
public:
    bool hasNativeContext() override { return false; }
    void setColour(ZT_Colour* colour) override { current = colour; }
    void fillRect(ZT_Rect* rect) override { rects.push_back({*rect, current}); }
    void strokeRect(ZT_Rect*, float) override {}
    ZT_Colour* current = nullptr;
    std::vector<std::pair<ZT_Rect, ZT_Colour*>> rects;
};

// A 161 x 103 vertical bank at the origin: faders 1 to 16 on "Seq:V1" ...
// "Seq:V16" (0..1 at 0.5; fader 16 0.5..0.5), the step "Seq:Step".
struct FaderEditor {
    ControlsEditor e;
    ZT_View_FaderBox* box = nullptr;
    int32_t step = 0, first = 0;
    FaderEditor() {
        step = e.door().addParameter("Seq", "Step", k_meter, 0, 15, 0);
        for (int32_t i = 1; i <= 16; ++i) {
            const int32_t p =
                e.door().addParameter("Seq", ("V" + std::to_string(i)).c_str(), k_float,
                                      i == 16 ? 0.5f : 0.0f, i == 16 ? 0.5f : 1.0f, 0.5f);
            if (i == 1) first = p;
        }
        e.open([&](TestViewMan& v, ZT_ViewControl* root) {
            box = ControlsEditor::make<ZT_View_FaderBox>(v, root, "FaderBox16", {0, 0, 161, 103});
            box->connectParameterPort(0, e.parameter(step));
            for (int32_t i = 0; i < 16; ++i)
                box->connectParameterPort(i + 1, e.parameter(first + i));
        });
    }
};

}  // namespace

TEST(FaderBox, CellsLeaveAGapThatBelongsToNoFader) {
    FaderEditor f;
    EXPECT_FLOAT_EQ(f.box->cell(0).x, 1.5f);
    EXPECT_FLOAT_EQ(f.box->cell(0).x + f.box->cell(0).w, 10.4375f);
    EXPECT_FLOAT_EQ(f.box->cell(15).x, 150.5625f);
    EXPECT_EQ(f.box->faderAt({10.6f, 50}), -1);
    f.e.press({10.6f, 20});
    f.e.release({10.6f, 20});
    for (int32_t i = 0; i < 2; ++i) EXPECT_FLOAT_EQ(f.e.door().value(f.first + i), 0.5f);
    // A sweep from fader 0 to fader 3 near the top sets each one it crosses.
    f.e.press({5, 11});
    for (float x : {15.0f, 25.0f, 35.0f}) f.e.drag({x, 11});
    f.e.release({35, 11});
    for (int32_t i = 0; i < 4; ++i) EXPECT_NEAR(f.e.door().value(f.first + i), 0.9f, 0.01f) << i;
    EXPECT_FLOAT_EQ(f.e.door().value(f.first + 4), 0.5f);
}

TEST(FaderBox, TheRunningStepHighlightsItsFaderEvenAtItsMinimum) {
    FaderEditor f;
    f.e.door().setValue(f.step, 17);
    f.box->timer();
    EXPECT_EQ(f.box->getHighlighted(), 1) << "17 modulo 16";
    f.e.door().setValue(f.step, -1);
    f.box->timer();
    EXPECT_EQ(f.box->getHighlighted(), -1) << "a negative step highlights nothing";
    f.box->setProperty("colours", 2, "white");
    f.box->setProperty("colours", 3, "orange");
    f.e.door().setValue(f.step, 1);
    f.box->timer();
    float zero = 0.0f;
    f.box->changeParameterValue(2, &zero);
    FaderTestRects c;
    f.box->draw(&c);
    ASSERT_EQ(c.rects.size(), 16u);
    EXPECT_FLOAT_EQ(c.rects[1].first.h, 1.0f) << "a 1-point bar at the minimum";
    EXPECT_NE(c.rects[1].second, c.rects[0].second) << "in the highlight colour";
    // Fader 16's range is zero: drawn without dividing by it.
    EXPECT_TRUE(std::isfinite(c.rects[15].first.y) && std::isfinite(c.rects[15].first.h));
}
