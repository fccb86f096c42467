// The looks of the value and text controls: one editor holding every type
// in its vector look (no images), painted at GUI scales 1 and 2, with the
// knob's modulation shown and not; each picture against its golden PNG
// (regenerable with ZT_UPDATE_GOLDENS=1). The text is drawn in DejaVuSans.
#include <gtest/gtest.h>

#include "ZT_View/Controls/Knobs/ZT_View_EncoderRGB.h"
#include "ZT_View/Controls/Text/ZT_View_Header.h"
#include "ZT_View/Controls/Knobs/ZT_View_Knob.h"
#include "ZT_View/Controls/Text/ZT_View_Label.h"
#include "ZT_View/Controls/Knobs/ZT_View_SnapshotDial.h"
#include "ZT_View/Controls/Text/ZT_View_TextInput.h"
#include "ZT_View/Graphics/ZT_Context.h"
#include "ZT_View/ViewMan/ZT_ViewMan.h"
#include "ZentrixFrame/ZT_parameter.h"
#include "tests/ZT_View/Controls/ControlsRig.h"
#include "tests/ZT_View/Controls/EditorPicture.h"
#include "tests/ZT_View/Controls/ControlsTestAssigner.h"

#include <string>

using ZT_ControlsTest::ControlsEditor;
using ZT_Test::TestViewMan;

namespace {

// Every value and text control on a 360 x 160 pane; the knob's depth
// parameter "MM1:Depth1" at 40.
struct LooksEditor {
    // Declared first, so the editor is built before the constructor body adds parameters through
    // its door and destroyed after the other members.
    ControlsEditor e;
    // Null until the script given to open has run, and still null if the created control is not of
    // this class.
    ZT_View_Knob* knob = nullptr;
    ZT_ControlsTest::ControlsTestAssigner* assigner = nullptr;
    // Parameter indices as addParameter returned them, kept because the test needs them after
    // construction: cut as the modulation's target, depth to look up its parameter.
    int32_t cut = 0, depth = 0;

    // The order matters: the font file and the parameters must exist before open, since the script
    // run there names the font and connects the parameters.
    explicit LooksEditor(float gscale) : e(gscale) {
        e.withFont();
        ZT_Test::FakeViewInterface& d = e.door();
        cut = d.addParameter("Filt", "Cut", k_float, 0, 100, 30);
        depth = d.addParameter("MM1", "Depth1", k_float, -100, 100, 40);
        const int32_t mode = d.addParameter("Filt", "Mode", k_integer, 0, 4, 1);
        const int32_t res = d.addParameter("Filt", "Res", k_float, 0, 100, 70);
        const int32_t pos = d.addParameter("Enc", "Pos", k_integer, 0, 23, 3);
        const int32_t red = d.addParameter("Enc", "R", k_meter, 0, 1, 1);
        const int32_t green = d.addParameter("Enc", "G", k_meter, 0, 1, 0.5f);
        const int32_t angle = d.addParameter("Dial", "Ang", k_float, 0, 100, 20);
        const int32_t radius = d.addParameter("Dial", "Rad", k_float, 0, 100, 60);
        const int32_t snap = d.addParameter("Snap", "Pos", k_float, 0, 8, 2.5f);
        const int32_t time = d.addParameter("Env", "Atk", k_float, 0, 10, 0.25f);
        // The captures are references to this constructor's locals, so the script may only run
        // while the constructor does. Capturing this as well lets it fill knob and assigner.
        e.open([&](TestViewMan& v, ZT_ViewControl* root) {
            // Wider than the 240 point pane that open adds first, so it sets the editor's width to
            // the 360 points the test asserts. It is added before the other controls, which lie
            // within its bounds.
            auto* back = ControlsEditor::make<ZT_ViewControl>(v, root, "Pane", {0, 0, 360, 160});
            back->setProperty("colours", 0, "black");
            // Shared by the four text-drawing controls, so that they all name the font file
            // withFont copied.
            const auto font = [](ZT_ViewControl* c) {
                c->setProperty("font", 0, ControlsEditor::kFontName);
            };
            knob = ControlsEditor::make<ZT_View_Knob>(v, root, "Knob", {10, 10, 48, 48});
            knob->connectParameterPort(0, e.parameter(cut));
            auto* rotary =
                ControlsEditor::make<ZT_ViewControl>(v, root, "Rotary Switch", {70, 20, 28, 28});
            rotary->connectParameterPort(0, e.parameter(mode));
            auto* rec =
                ControlsEditor::make<ZT_ViewControl>(v, root, "Rec_Knob", {110, 20, 28, 28});
            rec->connectParameterPort(0, e.parameter(res));
            auto* encoder =
                ControlsEditor::make<ZT_View_EncoderRGB>(v, root, "EncoderRGB", {150, 10, 48, 48});
            // The position in this array is the port number: 0 takes the position, 1 red and 2
            // green. Red at 1 and green at 0.5 differ, so exchanging the two would feed the
            // encoder other values.
            const int32_t encoderIds[3] = {pos, red, green};
            for (int32_t i = 0; i < 3; ++i)
                encoder->connectParameterPort(i, e.parameter(encoderIds[i]));
            auto* dial =
                ControlsEditor::make<ZT_ViewControl>(v, root, "RadiusDial", {210, 6, 56, 56});
            dial->connectParameterPort(0, e.parameter(angle));
            dial->connectParameterPort(1, e.parameter(radius));
            auto* snapshot = ControlsEditor::make<ZT_View_SnapshotDial>(v, root, "SnapshotDial",
                                                                        {280, 6, 64, 64});
            snapshot->connectParameterPort(0, e.parameter(snap));
            snapshot->setProperty("colours", 1, "grey60");
            auto* label = ControlsEditor::make<ZT_View_Label>(v, root, "Label", {10, 76, 90, 14});
            font(label);
            label->setProperty("labeltext", 0, "Cutoff and resonance");
            label->setProperty("text truncation", 0, "left");
            label->setProperty("colours", 1, "white");
            auto* input =
                ControlsEditor::make<ZT_View_TextInput>(v, root, "TextInput", {110, 76, 110, 14});
            font(input);
            input->setProperty("colours", 0, "grey20");
            input->setProperty("colours", 4, "grey60");
            input->setProperty("empty string replace", 0, "Search");
            auto* header =
                ControlsEditor::make<ZT_View_Header>(v, root, "Header", {230, 76, 120, 16});
            font(header);
            header->setProperty("labeltext", 0, "Envelope");
            header->setProperty("colours", 0, "grey40");
            header->setProperty("colours", 2, "white");
            header->setProperty("colours", 5, "orange");
            auto* display =
                ControlsEditor::make<ZT_ViewControl>(v, root, "ValueDisplay", {10, 100, 90, 14});
            font(display);
            display->connectParameterPort(0, e.parameter(time));
            display->setProperty("Text Format", 0, "Seconds");
            display->setProperty("colours", 1, "grey60");
            display->setProperty("colours", 2, "white");
            // Made with new rather than by type name, because it is a class of the tests. It is
            // present in every row, so the modulated and plain editors differ only by the message
            // sent later.
            assigner = new ZT_ControlsTest::ControlsTestAssigner(&v);
            root->addControl(assigner, ZT_ViewControl::kAllLayers, false);
        });
        e.tick();  // the encoder's light and the display poll
    }

    std::string picture() { return ZT_ControlsTest::editorPicture(*e.vm); }
};

}  // namespace

// Each row builds its own editor, so modulation shown in one cannot carry over into the next
// picture.
TEST(ControlLooks, EveryControlAtScalesOneAndTwoWithAndWithoutModulation) {
    struct Row {
        float gscale;
        bool modulated;
        const char* golden;
    };
    const Row rows[] = {
        {0.0f, false, "ZT_View/Controls/goldens/looks-scale1.png"},
        {0.0f, true, "ZT_View/Controls/goldens/looks-scale1-modulated.png"},
        {10.0f, false, "ZT_View/Controls/goldens/looks-scale2.png"},
        {10.0f, true, "ZT_View/Controls/goldens/looks-scale2-modulated.png"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.golden);
        LooksEditor l(row.gscale);
        // The target is the index of the parameter on the knob's port 0, while the depth is passed
        // as a parameter pointer.
        if (row.modulated) l.assigner->show(l.cut, l.e.parameter(l.depth));
        // Checked in both directions before the picture is taken. A failed assertion ends the
        // test, so with golden updating on, a picture in the wrong modulation state is not
        // written.
        ASSERT_EQ(l.knob->isAttached(), row.modulated);
        const int scale = row.gscale == 0.0f ? 1 : 2;
        // Confirms that the GScale value took effect: 0 gives 360 pixels, 10 gives 720.
        ASSERT_EQ(l.e.vm->getGraphicsContext()->getPixelWidth(), 360 * scale);
        // Not fatal, so one differing picture still lets the remaining rows be compared.
        EXPECT_TRUE(ZT_Test::matchesGolden(row.golden, l.picture()));
    }
}
