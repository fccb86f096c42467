// The slider through the headless view manager's input: the stepped zones,
// the value per pixel, the absolute, jump and relative drags, iterative
// clicks, snapping, the resets, and the layer selection it drives; plus the
// faults it must not have: a snapping block of more than 16 records, a
// parameter whose minimum equals its maximum, a client pane deleted while
// attached.
#include <gtest/gtest.h>

#include "Platform/ZT_EditorKeys.h"
#include "ZT_View/Controls/Containers/LayerSelectionExtension.h"
#include "ZT_View/Controls/Sliders/ZT_View_Slider.h"
#include "ZentrixFrame/ZT_parameter.h"
#include "tests/ZT_View/Controls/ControlLines.h"
#include "tests/ZT_View/Controls/ControlsRig.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using ZT_ControlsTest::ControlsEditor;
using ZT_Test::TestViewMan;

namespace {

// A slider at `bounds` on "Mod:Val" (`type`, minimum..maximum at `value`),
// with a 392-byte "Mod:Snap" block for its snapping port.
struct SliderEditor {
    ControlsEditor e;
    ZT_View_Slider* slider = nullptr;
    // Handles the door returned for the two parameters: `val` goes to the slider's port 0, `snap`
    // to port 2.
    int32_t val = 0, snap = 0;
    // The order matters: both parameters exist and `val` holds its value before open() runs the
    // lambda that builds the slider and connects them. `def` is the default that the reset tests
    // return to, separate from the current `value`.
    SliderEditor(ZT_Rect bounds, bool vertical, int32_t type, float minimum, float maximum,
                 float value = 0, float def = 0) {
        val = e.door().addParameter("Mod", "Val", type, minimum, maximum, def);
        e.door().setValue(val, value);
        // The 392 passed as the maximum is the block size: 16 records of 24 bytes are 384, and the
        // 8-byte count fills the rest.
        snap = e.door().addParameter("Mod", "Snap", k_complex, 0, 392, 0);
        e.open([&](TestViewMan& v, ZT_ViewControl* root) {
            slider = ControlsEditor::make<ZT_View_Slider>(v, root, "Slider", bounds);
            slider->setProperty("direction", 0, vertical ? "vertical" : "horizontal");
            slider->connectParameterPort(0, e.parameter(val));
            slider->connectParameterPort(2, e.parameter(snap));
        });
    }
    // The snapping block: `positions` named "P0", "P1", ..., and `count`.
    void snaps(const std::vector<float>& positions, uint64_t count) {
        // Zero-filled, so records without a position read as 0 with an empty name.
        std::vector<uint8_t> block(392, 0);
        // The limit of 16 keeps the writes below byte 384. `count` is not limited with it, so a
        // test can announce more records than the block can hold.
        for (size_t i = 0; i < positions.size() && i < 16; ++i) {
            std::memcpy(&block[i * 24], &positions[i], sizeof(float));
            // A record is a float followed by its name: 4 + 20 = 24 bytes. snprintf cuts a long
            // name and terminates it inside the record.
            std::snprintf(reinterpret_cast<char*>(&block[i * 24 + 4]), 20, "P%zu", i);
        }
        std::memcpy(&block[384], &count, sizeof count);
        e.door().view_setParameter(snap, block.data());
    }
    // The value the slider shows. Tests that care about what reached the engine read
    // e.door().value(val) instead.
    float value() { return slider->shownValue(); }
};

}  // namespace

TEST(Slider, SteppedSlidersCutTheirTravelIntoOneZonePerValue) {
    struct Row {
        bool vertical;
        float minimum, maximum, at, value;
    };
    // 100 points of travel from 10 (vertical: y, horizontal: x).
    const Row rows[] = {
        {true, 0, 3, 11, 3},    {true, 0, 3, 34, 3},    {true, 0, 3, 36, 2},
        {true, 0, 3, 109, 0},   {false, -2, 1, 10, -2}, {false, -2, 1, 20, -1},
        {false, -2, 1, 36, 0},  {false, -2, 1, 84, 0},  {false, -2, 1, 86, 1},
        {false, -2, 1, 110, 1},
    };
    // With t the fraction of travel, the vertical rows give 4t cut to an integer: y = 34 is t =
    // 0.76, so 3.04 gives 3, while y = 36 gives 2.96 and so 2. The horizontal rows fit -2 + 4t cut
    // toward zero and held at 1: x = 20 gives -1.6 and so -1, and both x = 36 (-0.96) and x = 84
    // (0.96) give 0.
    for (const Row& row : rows) {
        const ZT_Rect bounds = row.vertical ? ZT_Rect{10, 10, 20, 100} : ZT_Rect{10, 10, 100, 20};
        SliderEditor s(bounds, row.vertical, k_integer, row.minimum, row.maximum);
        const vec2 p = row.vertical ? vec2{20, row.at} : vec2{row.at, 20};
        EXPECT_FLOAT_EQ(s.slider->pointToValue(p), row.value)
            << row.minimum << ".." << row.maximum << " at " << row.at;
    }
}

TEST(Slider, DragsAreAbsoluteInHundredthsOrRelativeByTheValuePerPixel) {
    {
        // 103 points for a range of 1: the pointer is followed in 0.01 steps.
        SliderEditor s({10, 10, 24, 103}, true, k_float, 0, 1, 0.5f);
        s.e.press({20, 60});
        s.e.drag({20, 40});
        // The expectation uses the slider's own pointToValue, so this checks the rounding to the
        // nearest hundredth and not the mapping itself.
        EXPECT_FLOAT_EQ(s.value(),
                        std::floor(s.slider->pointToValue({20, 40}) * 100 + 0.5f) * 0.01f);
        s.e.release({20, 40});
    }
    {
        // 80 points: relative, 1 >= 120 / d first for d = 200.
        SliderEditor s({10, 10, 24, 80}, true, k_float, 0, 1, 0.5f);
        EXPECT_FLOAT_EQ(s.slider->getValuePerPixel(), 0.005f);
        s.e.press({20, 50});
        s.e.drag({20, 30});
        EXPECT_NEAR(s.value(), 0.6f, 1e-5f) << "20 points up at 0.005";
        // Shift joins the drag without any movement and must leave 0.6 alone. Were the 20 points
        // counted again at 0.01, the value would be 0.7 here and the next drag would end at 0.8.
        s.e.drag({20, 30}, ZT_Modifier::Shift);
        s.e.release({20, 30});
        s.e.press({20, 50}, ZT_Modifier::Shift);
        s.e.drag({20, 40}, ZT_Modifier::Shift);
        // The second drag starts from 0.6: 10 points at 0.01 add 0.1.
        EXPECT_NEAR(s.value(), 0.7f, 1e-5f) << "Shift: 0.01 a point";
        s.e.release({20, 40});
    }
    struct Row {
        float range, travel, perPixel;
    };
    // Range divided by the step gives the points a full sweep takes: 80, 100, 100 and 200. Only
    // the first sweep fits into the 80 points of travel.
    const Row rows[] = {{80, 80, 1}, {100, 80, 1}, {1000, 80, 10}, {10, 80, 0.05f}};
    for (const Row& row : rows) {
        SliderEditor s({10, 10, 24, row.travel}, true, k_float, 0, row.range);
        EXPECT_FLOAT_EQ(s.slider->getValuePerPixel(), row.perPixel) << row.range;
    }
}

TEST(Slider, IterativeModesStepIntegerSlidersOnClicks) {
    {
        SliderEditor s({10, 10, 24, 103}, true, k_integer, 0, 1);
        s.slider->notifyPreferenceChanged("Iterative Mode", "Only Buttons");
        std::vector<float> seen;
        for (int i = 0; i < 3; ++i) {
            // The press returns false because the click is finished at once and starts no drag. y
            // = 100 lies in the lower half, which would map to 0, so the first 1 proves a step and
            // not a jump to the pointer.
            EXPECT_FALSE(s.e.press({20, 100}));
            s.e.release({20, 100});
            seen.push_back(s.e.door().value(s.val));
        }
        EXPECT_EQ(seen, (std::vector<float>{1, 0, 1}));
    }
    {
        SliderEditor s({10, 10, 24, 100}, true, k_integer, 0, 3);
        s.slider->notifyPreferenceChanged("Iterative Mode", "Only Buttons");
        EXPECT_TRUE(s.e.press({20, 100})) << "a 0..3 slider drags normally";
        // Ends in the topmost zone. The 3 it leaves is the starting point for the wrap checked
        // below.
        s.e.drag({20, 12});
        s.e.release({20, 12});
        EXPECT_FLOAT_EQ(s.e.door().value(s.val), 3);
        s.slider->notifyPreferenceChanged("Iterative Mode", "All");
        std::vector<float> seen;
        for (int i = 0; i < 2; ++i) {
            s.e.press({20, 50});
            s.e.release({20, 50});
            seen.push_back(s.e.door().value(s.val));
        }
        EXPECT_EQ(seen, (std::vector<float>{0, 1})) << "3 wraps to 0, then 1";
        s.slider->notifyPreferenceChanged("Iterative Mode", "sometimes");
        // An unknown name must give mode 0, not keep the "All" set before it.
        EXPECT_EQ(s.slider->getIterativeMode(), 0);
    }
}

TEST(Slider, CommandSnapsToTheNearestPositionTheLowerOnATie) {
    struct Row {
        float at, value;
        const char* why;
    };
    // A horizontal 0..1 slider 82 points wide: the absolute mapping spans
    // x 11 to 91 (80 points), so x = 11 + 80 t points at t.
    const Row rows[] = {
        {59, 0.75f, "0.6 lands on 0.75"},
        {51, 0.25f, "0.5 is a tie: the lower one"},
        {19, 0.0f, "0.1 is nearer to the minimum end than to 0.25"},
        {87, 1.0f, "0.95 is nearer to the maximum end than to 0.75"},
    };
    // The ends of the range compete with the two stored positions: x = 19 is t = 0.1, which is 0.1
    // from the minimum but 0.15 from 0.25.
    for (const Row& row : rows) {
        // The start value 0.3 equals none of the expected results, so a click that did nothing
        // would fail.
        SliderEditor s({10, 10, 82, 16}, false, k_float, 0, 1, 0.3f);
        s.snaps({0.25f, 0.75f}, 2);
        s.e.press({row.at, 18}, ZT_Modifier::Command);
        s.e.release({row.at, 18}, ZT_Modifier::Command);
        EXPECT_NEAR(s.value(), row.value, 1e-5f) << row.why;
    }
    {
        // The play menu offers the positions from the smallest up.
        SliderEditor s({10, 10, 82, 16}, false, k_float, 0, 1, 0.3f);
        // Names follow the record order, so P0 is 0.75 and P1 is 0.25. A menu sorted by value must
        // therefore list them against their numbering.
        s.snaps({0.75f, 0.25f}, 2);
        // The answer is prepared first because the press itself opens the menu.
        s.e.vm->answerMenuWith("set to P0");
        s.e.press({30, 18}, 2);
        ASSERT_FALSE(s.e.vm->getShownMenus().empty());
        const std::vector<std::string>& menu = s.e.vm->getShownMenus().back();
        const auto p1 = std::find(menu.begin(), menu.end(), "set to P1");
        // A missing "set to P1" yields end() and fails here. That P0 was offered and chosen shows
        // in the value below.
        EXPECT_LT(p1, std::find(menu.begin(), menu.end(), "set to P0")) << "0.25 before 0.75";
        EXPECT_NEAR(s.e.door().value(s.val), 0.75f, 1e-5f);
    }
    {
        // More than 16 records cannot be held: the block is refused whole.
        SliderEditor s({10, 10, 82, 16}, false, k_float, 0, 1, 0.3f);
        // Two valid records with a count of 17: the count alone must cause the refusal.
        s.snaps({0.25f, 0.75f}, 17);
        s.e.press({59, 18}, ZT_Modifier::Command);
        s.e.release({59, 18}, ZT_Modifier::Command);
        EXPECT_EQ(s.slider->getSnapCount(), 0);
        EXPECT_NEAR(s.value(), 0.6f, 1e-5f) << "nothing snaps";
    }
}

TEST(Slider, OptionClickDoubleClickAndReturnToZeroGiveTheDefault) {
    SliderEditor s({10, 10, 24, 80}, true, k_float, 0, 1, 0.8f, 0.25f);
    EXPECT_FALSE(s.e.press({20, 30}, ZT_Modifier::Option));
    EXPECT_FLOAT_EQ(s.e.door().value(s.val), 0.25f);
    // Moves away from the default again, or the double click would have nothing to prove.
    s.e.door().setValue(s.val, 0.8f);
    s.e.doubleClick({20, 30});
    EXPECT_FLOAT_EQ(s.e.door().value(s.val), 0.25f);
    s.slider->setProperty("wantRTZ", 0, "YES");
    s.e.press({20, 50});
    s.e.drag({20, 30});
    // Checked while the button is still held, so that the return to 0.25 can only come from the
    // release.
    EXPECT_GT(s.e.door().value(s.val), 0.25f);
    s.e.release({20, 30});
    EXPECT_FLOAT_EQ(s.e.door().value(s.val), 0.25f) << "the release returns to the default";
    const float before = s.value();
    s.e.wheel({20, 30}, 1);
    EXPECT_FLOAT_EQ(s.value(), before) << "wheel ignored with wantRTZ";
}

TEST(Slider, EqualMinimumAndMaximumDividesByNothing) {
    SliderEditor s({10, 10, 24, 80}, true, k_float, 0.5f, 0.5f, 0.5f);
    // A zero range makes a plain (value - minimum) / (maximum - minimum) 0 / 0, which is NaN;
    // isfinite rejects NaN and infinity alike.
    EXPECT_TRUE(std::isfinite(s.slider->getNormalizedPosition()));
    EXPECT_TRUE(std::isfinite(s.slider->getValuePerPixel()));
    s.e.press({20, 50});
    s.e.drag({20, 20});
    s.e.release({20, 20});
    EXPECT_FLOAT_EQ(s.value(), 0.5f);
    s.e.vm->redrawAll();  // the bar: no division by zero (UBSan)
}

TEST(Slider, TheLayerSelectionFollowsTheValueAndForgetsDeletedPanes) {
    ControlsEditor e;
    const int32_t val = e.door().addParameter("Mod", "Val", k_float, 0, 1, 0);
    ZT_View_Slider* slider = nullptr;
    ZT_ViewControl *four = nullptr, *three = nullptr, *five = nullptr;
    e.open([&](TestViewMan& v, ZT_ViewControl* root) {
        const auto pane = [&](const char* name, int32_t layers) {
            auto* p = ControlsEditor::make<ZT_ViewControl>(v, root, "Pane", {100, 10, 40, 40});
            p->setName(name);
            while (p->getNumLayers() < layers) p->addLayer();
            return p;
        };
        // Different layer counts, so the highest layer tells which panes the last recount
        // included.
        four = pane("Four", 4);
        three = pane("Three", 3);
        five = pane("Five", 5);
        slider = ControlsEditor::make<ZT_View_Slider>(v, root, "Slider", {10, 10, 24, 103});
        slider->connectParameterPort(0, e.parameter(val));
    });
    LayerSelectionExtension& layers = slider->layerSelection();
    // Script ids 0, 1, 2: only id 0 recounts.
    slider->setProperty("clientpane", 0, "Four");
    slider->setProperty("clientpane", 1, "Three");
    slider->setProperty("clientpane", 2, "Five");
    // Four's last index. A recount with Three would already give 2.
    EXPECT_EQ(layers.getHighestLayer(), 3) << "ids 1 and 2 are stored without a recount";
    EXPECT_NE(
        ZT_ControlsTest::controlLines(slider, true).find("name='clientpane' id='2' value='Five'"),
        std::string::npos);
    layers.setClientPane(five, -1);  // chosen again: detached, recount
    // The pane with the fewest layers sets the limit: min(4, 3) - 1 = 2.
    EXPECT_EQ(layers.getHighestLayer(), 2);
    const float values[] = {0.0f, 0.5f, 1.0f};
    // With a highest layer of 2 the values select 0, 1 and 2. Four follows only that far although
    // it has a layer 3.
    for (int32_t i = 0; i < 3; ++i) {
        float v = values[i];
        slider->changeParameterValue(0, &v);
        EXPECT_EQ(four->getCurrentLayer(), i);
        EXPECT_EQ(three->getCurrentLayer(), i);
    }
    // A pane deleted while attached leaves the selection first.
    three->unlink();
    // The pane is already out of the control tree. Its deletion must also take it out of the
    // selection, or the next value change would reach freed memory.
    delete three;
    EXPECT_FALSE(layers.holds(three));
    EXPECT_EQ(layers.getHighestLayer(), 3);
    float v = 1.0f;
    slider->changeParameterValue(0, &v);
    // With Four alone the limit is 3 again, so the same value 1 now selects one layer higher than
    // before.
    EXPECT_EQ(four->getCurrentLayer(), 3);
    layers.setClientPane(four, -1);
    // An empty selection falls back to layer 0, even though 3 was selected just before.
    EXPECT_EQ(layers.getHighestLayer(), 0);
    EXPECT_EQ(layers.getSelectedLayer(), 0);
}

TEST(Slider, DirectionAndOrderFollowTheControlLine) {
    SliderEditor s({10, 10, 24, 103}, false, k_float, 0, 1);
    s.slider->setProperty("order", 0, "upsideDown");
    const std::string lines = ZT_ControlsTest::controlLines(s.slider, false);
    const size_t direction = lines.find("name='direction' id='0' value='horizontal'");
    const size_t order = lines.find("name='order' id='0' value='upsideDown'");
    // Both finds must succeed before the positions are compared, since npos would make the order
    // meaningless.
    ASSERT_NE(direction, std::string::npos) << lines;
    ASSERT_NE(order, std::string::npos) << lines;
    EXPECT_LT(direction, order);
    // Searching back from the property and forward from the start must meet at the same place, so
    // no further CONTROL line begins between them and the property belongs to the slider's own
    // line.
    EXPECT_EQ(lines.rfind("\nCONTROL", direction), lines.find("\nCONTROL")) << lines;
}
