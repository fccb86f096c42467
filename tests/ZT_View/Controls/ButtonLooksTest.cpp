// The looks of the buttons, the radio group, the state button and the
// info display: one editor holding each in its vector look (no images),
// painted at GUI scales 1 and 2, each picture against its golden PNG
// (regenerable with ZT_UPDATE_GOLDENS=1). Text in DejaVuSans.
#include <gtest/gtest.h>

#include "ZT_View/Controls/Buttons/ZT_StateButton.h"
#include "ZT_View/Controls/Buttons/ZT_View_Button.h"
#include "ZT_View/Controls/Buttons/ZT_View_ControlDelegates.h"
#include "ZT_View/Controls/Displays/ZT_View_InfoDisplay.h"
#include "ZT_View/Graphics/ZT_Context.h"
#include "ZT_View/ViewMan/ZT_ViewMan.h"
#include "ZentrixFrame/ZT_parameter.h"
#include "tests/ZT_View/Controls/ControlsRig.h"
#include "tests/ZT_View/Controls/EditorPicture.h"

#include <string>

using ZT_ControlsTest::ControlsEditor;
using ZT_Test::TestViewMan;

namespace {

// A constant progress keeps the picture the same at each paint, which a comparison with a stored
// image needs.
struct ButtonLooksProgress : ZT_View_ProgressDelegate {
    float getProgress(ZT_ViewControl*) override { return 0.25f; }
};

// Two buttons (on, off), a radio group of two parameters, a state button
// at a quarter of its progress and the info display with a preset name, on
// a 240 x 160 pane.
struct ButtonLooksEditor {
    // The editor comes first because the constructor body works through it; progress is already
    // built by then too, so its address can be handed out.
    ControlsEditor e;
    ButtonLooksProgress progress;

    explicit ButtonLooksEditor(float gscale) : e(gscale) {
        // The font is made available before the editor opens, since the controls ask for it by
        // name while they are being built.
        e.withFont();
        ZT_Test::FakeViewInterface& d = e.door();
        // The parameters must exist before open, because the callback connects ports to them by
        // these ids.
        const int32_t on = d.addParameter("Sw", "On", k_integer, 0, 1, 1);
        const int32_t off = d.addParameter("Sw", "Off", k_integer, 0, 1, 0);
        const int32_t bits = d.addParameter("Sw", "Bits", k_integer, 0, 7, 5);
        const int32_t more = d.addParameter("Sw", "More", k_integer, 0, 1, 1);
        ZT_View_InfoDisplay* info = nullptr;
        e.open([&](TestViewMan& v, ZT_ViewControl* root) {
            // Made first and as large as the whole editor, so the other controls stand on a plain
            // ground.
            auto* back = ControlsEditor::make<ZT_ViewControl>(v, root, "Pane", {0, 0, 240, 160});
            back->setProperty("colours", 0, "grey20");
            // Names the font for each control that draws text, so that the glyphs don't depend on
            // a default.
            const auto font = [](ZT_ViewControl* c) {
                c->setProperty("font", 0, ControlsEditor::kFontName);
            };
            const int32_t ids[2] = {on, off};
            // The two buttons start at x = 10 and x = 60, which leaves a gap of 10. They share
            // their colours, so the picture differs between them just by the parameter's value, 1
            // or 0.
            for (int32_t i = 0; i < 2; ++i) {
                auto* b = ControlsEditor::make<ZT_View_Button>(v, root, "Button On-Off",
                                                               {10.0f + 50 * i, 10, 40, 16});
                b->connectParameterPort(0, e.parameter(ids[i]));
                b->setProperty("colours", 0, "grey40");
                b->setProperty("colours", 1, "greyA0");
                b->setProperty("colours", 2, "white");
                b->setProperty("colours", 3, "orange");
            }
            auto* radio = ControlsEditor::make<ZT_ViewControl>(v, root, "Radio/Buttongroup",
                                                               {110, 10, 40, 64});
            // Two ports feed one group: the first parameter holds 5 in a range of 0 to 7, the
            // second holds 1.
            radio->connectParameterPort(0, e.parameter(bits));
            radio->connectParameterPort(1, e.parameter(more));
            radio->setProperty("colours", 0, "grey40");
            radio->setProperty("colours", 1, "greyA0");
            radio->setProperty("colours", 2, "white");
            radio->setProperty("colours", 3, "orange");
            auto* state = ControlsEditor::make<ZT_StateButton::Control>(v, root, "StateButton",
                                                                        {10, 36, 90, 16});
            font(state);
            state->text = "Updating";
            // The colours of a state are set directly on the control and looked up through the
            // view manager, unlike those of the other controls, which go through the colours
            // property.
            state->states[0].colours = {v.getColour("grey40"), v.getColour("greyA0"),
                                        v.getColour("white"), v.getColour("blue")};
            state->progressDelegate = &progress;
            // Kept in a variable outside the callback, because its message is sent after open has
            // returned.
            info = ControlsEditor::make<ZT_View_InfoDisplay>(v, root, "InfoDisplay",
                                                             {10, 80, 220, 30});
            font(info);
            info->setProperty("colours", 0, "black");
            info->setProperty("colours", 1, "greyA0");
            info->setProperty("colours", 2, "white");
        });
        // The message argument is a mutable pointer, hence the cast; the literal behind it must
        // not be written to.
        info->receiveMessage(nullptr, ZT_View_InfoDisplay::kIdleText, 0,
                             const_cast<char*>("Deep Bass"));
    }

    std::string picture() { return ZT_ControlsTest::editorPicture(*e.vm); }
};

}  // namespace

TEST(ButtonLooks, EachButtonTypeAtScalesOneAndTwo) {
    struct Row {
        float gscale;
        const char* golden;
    };
    // The first number is the GUI scale setting, not the factor: 0 gives pictures at scale 1 and
    // 10 gives them at scale 2.
    const Row rows[] = {
        {0.0f, "ZT_View/Controls/goldens/buttons-scale1.png"},
        {10.0f, "ZT_View/Controls/goldens/buttons-scale2.png"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.golden);
        // A new editor for each row, so the second picture is laid out at its own scale from the
        // start.
        ButtonLooksEditor l(row.gscale);
        const int scale = row.gscale == 0.0f ? 1 : 2;
        // The buffer must be 240 or 480 pixels wide. A wrong scale ends the test here, before a
        // comparison that could only report a differing image.
        ASSERT_EQ(l.e.vm->getGraphicsContext()->getPixelWidth(), 240 * scale);
        EXPECT_TRUE(ZT_Test::matchesGolden(row.golden, l.picture()));
    }
}
