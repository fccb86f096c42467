// The looks of the sliders, range slider, fader bank, meters and displays:
// one editor holding each in colours (no images), painted at GUI scales 1
// and 2, each picture against its golden PNG (regenerable with
// ZT_UPDATE_GOLDENS=1). Display texts are drawn in DejaVuSans.
#include <gtest/gtest.h>

#include "ZT_View/Controls/Displays/ZT_View_Display.h"
#include "ZT_View/Graphics/ZT_Context.h"
#include "ZT_View/ViewMan/ZT_ViewMan.h"
#include "ZentrixFrame/ZT_parameter.h"
#include "tests/ZT_View/Controls/ControlsRig.h"
#include "tests/ZT_View/Controls/EditorPicture.h"

#include <string>

using ZT_ControlsTest::ControlsEditor;
using ZT_Test::TestViewMan;

namespace {

// Builds one headless editor and returns it as a picture for the tests below to compare with a
// golden. Parameters are registered on the door first, because the callback given to open looks
// them up by index when it connects the ports. That callback lays out every control with fixed
// bounds, colours and values, so the picture depends on nothing but the scale step passed in. One
// tick then lets polled values reach the controls before the picture is taken.
std::string sliderLooksPicture(float gscale) {
    ControlsEditor e(gscale);
    e.withFont();
    ZT_Test::FakeViewInterface& d = e.door();
    const int32_t level = d.addParameter("Amp", "Lvl", k_float, 0, 1, 0.7f);
    const int32_t pan = d.addParameter("Amp", "Pan", k_float, -1, 1, -0.4f);
    const int32_t lo = d.addParameter("Crv", "Lo", k_float, 0, 100, 20);
    const int32_t hi = d.addParameter("Crv", "Hi", k_float, 0, 100, 65);
    const int32_t step = d.addParameter("Seq", "Step", k_meter, 0, 15, 3);
    // Keeps the index of V0 only. The faders are later connected to first + i, so these sixteen
    // parameters must be added back to back, with no other addParameter in between.
    int32_t first = 0;
    for (int32_t i = 0; i < 16; ++i) {
        // The values climb evenly from 0 for V0 to 15 / 15 = 1 for V15, so the bank shows a
        // staircase with both extremes in it.
        const int32_t p = d.addParameter("Seq", ("V" + std::to_string(i)).c_str(), k_float, 0, 1,
                                         static_cast<float>(i) / 15.0f);
        if (i == 0) first = p;
    }
    const int32_t out = d.addParameter("Out", "Lvl", k_meter, 0, 1, 0.6f);
    // Value 2 picks the third of the names set next, "Saw".
    const int32_t wave = d.addParameter("Osc", "Wave", k_integer, 0, 3, 2);
    d.setValueNames(wave, {"Sine", "Tri", "Saw", "Square"});
    const int32_t dest = d.addParameter("MM1", "Dest1", k_target, -1, 100, -1, 0x10000);
    e.open([&](TestViewMan& v, ZT_ViewControl* root) {
        // Made first because the other controls are its siblings under root, not its children, and
        // have to be painted over it. Its 360 x 160 covers them all; the fader bank reaches
        // furthest right, to 180 + 161 = 341.
        auto* back = ControlsEditor::make<ZT_ViewControl>(v, root, "Pane", {0, 0, 360, 160});
        back->setProperty("colours", 0, "black");
        // Sets the three colour slots all these controls share. The range slider and the fader
        // bank also use slot 3, which is set separately after this call.
        const auto colours = [](ZT_ViewControl* c, const char* fill, const char* edge,
                                const char* value) {
            c->setProperty("colours", 0, fill);
            c->setProperty("colours", 1, edge);
            c->setProperty("colours", 2, value);
        };
        auto* vertical = ControlsEditor::make<ZT_ViewControl>(v, root, "Slider", {10, 10, 16, 100});
        colours(vertical, "grey20", "grey60", "orange");
        vertical->connectParameterPort(0, e.parameter(level));
        auto* horizontal =
            ControlsEditor::make<ZT_ViewControl>(v, root, "Slider", {40, 10, 120, 14});
        horizontal->setProperty("direction", 0, "horizontal");
        colours(horizontal, "grey20", "grey60", "orange");
        horizontal->connectParameterPort(0, e.parameter(pan));
        auto* range =
            ControlsEditor::make<ZT_ViewControl>(v, root, "RangeSlider", {40, 34, 124, 14});
        // The range slider is laid flat through "Vertical", whereas the plain slider above takes
        // "direction".
        range->setProperty("Vertical", 0, "NO");
        colours(range, "grey20", "grey60", "white");
        range->setProperty("colours", 3, "grey40");
        range->connectParameterPort(0, e.parameter(lo));
        range->connectParameterPort(1, e.parameter(hi));
        auto* faders =
            ControlsEditor::make<ZT_ViewControl>(v, root, "FaderBox16", {180, 10, 161, 60});
        colours(faders, "grey20", "grey60", "white");
        faders->setProperty("colours", 3, "orange");
        faders->connectParameterPort(0, e.parameter(step));
        // Port 0 carries the running step, so fader i sits on port i + 1. With the step at 3, the
        // highlighted fader is the one showing V3.
        for (int32_t i = 0; i < 16; ++i)
            faders->connectParameterPort(i + 1, e.parameter(first + i));
        auto* meter = ControlsEditor::make<ZT_ViewControl>(v, root, "Meter", {40, 60, 103, 10});
        colours(meter, "grey20", "grey60", "green");
        meter->connectParameterPort(0, e.parameter(out));
        // Four lamps share one parameter and split its range into quarters starting at 0, 0.25,
        // 0.5 and 0.75. The value 0.6 falls in the third quarter, 0.5 to 0.75.
        for (int32_t i = 0; i < 4; ++i) {
            auto* lamp = ControlsEditor::make<ZT_ViewControl>(
                v, root, "Meter", {40.0f + static_cast<float>(i) * 14.0f, 80, 10, 10});
            colours(lamp, "grey20", "grey60", "red");
            lamp->connectParameterPort(0, e.parameter(out));
            lamp->setProperty("RunningLight", 0, "Yes");
            lamp->setProperty("Dimming", 0, "Yes");
            lamp->setProperty("runningStep", 0,
                              std::to_string(0.25f * static_cast<float>(i)).c_str());
            lamp->setProperty("runningRange", 0, "0.25");
        }
        const auto text = [&](ZT_ViewControl* c) {
            c->setProperty("font", 0, ControlsEditor::kFontName);
            colours(c, "grey20", "grey60", "white");
        };
        auto* display = ControlsEditor::make<ZT_ViewControl>(v, root, "Display", {180, 90, 64, 14});
        text(display);
        display->connectParameterPort(0, e.parameter(wave));
        auto* target = ControlsEditor::make<ZT_ViewControl>(v, root, "Display", {260, 90, 80, 14});
        text(target);
        target->connectParameterPort(0, e.parameter(dest));
    });
    e.tick();  // the meters' poll
    return ZT_ControlsTest::editorPicture(*e.vm);
}

}  // namespace

// The argument is a GScale step, not a factor: step 0 is 100 % and step 10 is 200 %. Each call
// builds its own editor, and EXPECT lets the second picture be compared even when the first one
// differs.
TEST(SliderLooks, EverySliderMeterAndDisplayAtScalesOneAndTwo) {
    EXPECT_TRUE(ZT_Test::matchesGolden("ZT_View/Controls/goldens/sliders-scale1.png",
                                       sliderLooksPicture(0.0f)));
    EXPECT_TRUE(ZT_Test::matchesGolden("ZT_View/Controls/goldens/sliders-scale2.png",
                                       sliderLooksPicture(10.0f)));
}
