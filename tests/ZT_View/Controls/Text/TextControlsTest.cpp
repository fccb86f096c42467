// The text input, the header and the value display through the headless
// editor: the hint text and its colour, the delegate's cancelled flag, the
// front shortening; the header's triangle, collapse and height; the value
// display's number formats and its polling.
#include <gtest/gtest.h>

#include "ZT_View/Controls/Text/ZT_View_Header.h"
#include "ZT_View/Controls/Text/ZT_View_TextInput.h"
#include "ZT_View/Controls/Displays/ZT_View_ValueDisplay.h"
#include "ZT_View/ViewMan/ZT_ViewMan.h"
#include "ZentrixFrame/ZT_parameter.h"
#include "tests/ZT_View/Controls/ControlsRig.h"
#include "tests/support/ViewTestControl.h"

#include <string>
#include <utility>
#include <vector>

using ZT_ControlsTest::ControlsEditor;
using ZT_Test::TestViewMan;

namespace {

// Records what a text input reports.
struct TextInputDelegateRecord final : ZT_TextInputDelegate {
    // One pair per finished input, in order: the text and whether it was cancelled.
    std::vector<std::pair<std::string, bool>> reports;
    void textInputChanged(ZT_View_TextInput*, const std::string& text, bool cancelled) override {
        reports.emplace_back(text, cancelled);
    }
};

}  // namespace

TEST(TextInput, TheHintShowsInItsColourWhileTheTextIsEmpty) {
    ControlsEditor e;
    e.withFont();
    ZT_View_TextInput* input = nullptr;
    e.open([&](TestViewMan& v, ZT_ViewControl* root) {
        input = ControlsEditor::make<ZT_View_TextInput>(v, root, "TextInput", {20, 20, 120, 14});
        input->setProperty("font", 0, ControlsEditor::kFontName);
        // Gives the hint's slot a colour of its own before the hint exists, so the first check
        // shows that the slot is chosen by the hint and not merely by the colour being set.
        input->setProperty("colours", 4, "orange");
    });
    // Shown text and colour slot are read after a redraw each time, since they describe what was
    // last painted.
    e.vm->redrawAll();
    EXPECT_EQ(input->getShownText(), "");
    EXPECT_NE(input->getShownColourSlot(), 4) << "no hint: the \"Text\" colour (or black)";
    input->setProperty("empty string replace", 0, "Search");
    e.vm->redrawAll();
    EXPECT_EQ(input->getShownText(), "Search");
    EXPECT_EQ(input->getShownColourSlot(), 4) << "\"Text not set\"";
    input->setText("pad");
    e.vm->redrawAll();
    EXPECT_EQ(input->getShownText(), "pad");
    // A long text keeps its end, "..." in front.
    input->setProperty("labeltext", 0, "a very long preset name that ends in Strings");
    e.vm->redrawAll();
    const std::string shown = input->getShownText();
    EXPECT_EQ(shown.rfind("...", 0), 0u) << shown;
    EXPECT_NE(shown.find("Strings"), std::string::npos) << shown;
    // Without truncation the whole string is handed on, although it is as long as the one just
    // shortened.
    input->setProperty("text truncation", 0, "none");
    e.vm->redrawAll();
    EXPECT_EQ(input->getShownText(), "a very long preset name that ends in Strings");
}

TEST(TextInput, APressOpensTheFieldAndTheEndReportsTheTextAndTheCancel) {
    ControlsEditor e;
    ZT_View_TextInput* input = nullptr;
    e.open([&](TestViewMan& v, ZT_ViewControl* root) {
        input = ControlsEditor::make<ZT_View_TextInput>(v, root, "TextInput", {20, 20, 120, 14});
    });
    TextInputDelegateRecord delegate;
    input->setDelegate(&delegate);
    // A baseline, because opening the editor may already have sent parameters; only the two edits
    // below must add nothing.
    const int32_t sent = e.door().count("view_setParameter");
    // Each answer is set before its press, since the press itself opens the field and ends the
    // input.
    e.vm->answerTextInputWith("warm pad");
    EXPECT_FALSE(e.press({30, 26})) << "never a drag";
    e.vm->answerTextInputWithCancel();
    e.press({30, 26});
    // Fatal on failure, because the lines below index both reports.
    ASSERT_EQ(delegate.reports.size(), 2u);
    EXPECT_EQ(delegate.reports[0], std::make_pair(std::string("warm pad"), false));
    EXPECT_EQ(delegate.reports[1], std::make_pair(std::string("warm pad"), true))
        << "a cancel leaves the buffer as it was";
    EXPECT_EQ(input->getText(), "warm pad");
    EXPECT_EQ(e.door().count("view_setParameter"), sent) << "bound to no parameter";
}

TEST(Header, TheTriangleCollapsesAndExpandsTheContent) {
    ControlsEditor e;
    ZT_View_Header* header = nullptr;
    e.open([&](TestViewMan& v, ZT_ViewControl* root) {
        header = ControlsEditor::make<ZT_View_Header>(v, root, "Header", {10, 10, 200, 16});
        ZT_ViewControl* content = ZT_Test::TestControl::make(v, {0, 0, 200, 50});
        header->addControl(content, ZT_ViewControl::kAllLayers, false);
    });
    header->setProperty("triangle position", 0, "left");
    int listened = 0;
    header->collapseListener = [&](ZT_View_Header*) { ++listened; };
    // Height follows the collapsed state only through this call, so the test repeats it after each
    // toggle before reading the bounds.
    header->updateHeight();
    EXPECT_FLOAT_EQ(header->getBounds().h, 16 + 50);
    // The header's top at 10 plus its title line of 16.
    EXPECT_FLOAT_EQ(header->getFirstChildControl()->getBounds().y, 26) << "below the title line";
    // y = 30 lies 20 below the header's top and so outside the 16-point title line; y = 18 below
    // lies 8 inside it, at the same x.
    EXPECT_FALSE(e.press({18, 30})) << "below the title line: nothing";
    EXPECT_FALSE(header->collapsed);
    EXPECT_FALSE(e.press({18, 18})) << "the triangle: not tracked";
    EXPECT_TRUE(header->collapsed);
    header->updateHeight();
    EXPECT_FLOAT_EQ(header->getBounds().h, 16);
    e.press({18, 18});
    header->updateHeight();
    EXPECT_FLOAT_EQ(header->getBounds().h, 66);
    // One call for the collapse and one for the expansion; neither the press below the title line
    // nor updateHeight notifies the listener.
    EXPECT_EQ(listened, 2);
}

TEST(Header, TheTitleIsShortenedAtTheFrontAndFontKeysWorkInEditMode) {
    ControlsEditor e;
    e.withFont();
    ZT_View_Header* header = nullptr;
    e.open([&](TestViewMan& v, ZT_ViewControl* root) {
        // At 80 wide the title of 32 characters cannot fit, which forces the shortening. The full
        // title is kept apart from the shortened one, so getTitle still returns all of it.
        header = ControlsEditor::make<ZT_View_Header>(v, root, "Header", {10, 10, 80, 16});
        header->setProperty("font", 0, ControlsEditor::kFontName);
    });
    header->setProperty("labeltext", 0, "Oscillators and their modulation");
    EXPECT_EQ(header->getTitle(), "Oscillators and their modulation");
    e.vm->redrawAll();
    EXPECT_EQ(header->getShortenedTitle().rfind("...", 0), 0u) << header->getShortenedTitle();
    header->setFontSize(4);
    EXPECT_FALSE(header->keyDown('-', 0)) << "outside GUI-edit mode";
    header->setEditMode(true);
    EXPECT_TRUE(header->keyDown('-', 0));
    EXPECT_TRUE(header->keyDown('-', 0));
    // The two accepted keys together take the size from 4 to 3. The refused key outside edit mode
    // must not have counted, or the size would be smaller still.
    EXPECT_FLOAT_EQ(header->getFontSize(), 3);
}

TEST(ValueDisplay, FormatsWithDecimalPlacesOrAsSecondsAndMilliseconds) {
    struct Row {
        float value;
        // Format 1 writes 0.25 as 0.25 * 1000 = "250ms" and switches to seconds at 1.0; a negative
        // value keeps its sign in milliseconds. Format 0 writes plain decimals, and 0.5 without
        // decimals gives "1", so the half rounds up where printf's usual rounding to even would
        // give "0". An unknown format such as 7 gives an empty text.
        int32_t decimals, format;
        const char* text;
    };
    const Row rows[] = {
        {0.25f, 0, 1, "250ms"}, {1.0f, 0, 1, "1s"},      {0.0f, 0, 1, "0ms"},
        {2.5f, 1, 1, "2.5s"},   {0.5f, 3, 0, "0.500"},   {0.5f, 2, 0, "0.50"},
        {0.5f, 0, 0, "1"},      {-0.2f, 0, 1, "-200ms"}, {3.0f, 0, 7, ""},
    };
    for (const Row& row : rows)
        EXPECT_EQ(ZT_View_ValueDisplay::formatValue(row.value, row.decimals, row.format), row.text)
            << row.value << " " << row.decimals << " " << row.format;
}

TEST(ValueDisplay, TextFormatIsReadByNameAndTheTickRedrawsOnlyAChange) {
    ControlsEditor e;
    const int32_t level = e.door().addParameter("Amp", "Lvl", k_meter, 0, 1, 0.5f);
    ZT_View_ValueDisplay* display = nullptr;
    e.open([&](TestViewMan& v, ZT_ViewControl* root) {
        display =
            ControlsEditor::make<ZT_View_ValueDisplay>(v, root, "ValueDisplay", {20, 20, 64, 12});
        display->connectParameterPort(0, e.parameter(level));
    });
    // "1" is also the number of the "Seconds" format, yet the property must not accept it: the
    // format stays at 0 until the name is given.
    display->setProperty("Text Format", 0, "1");
    EXPECT_EQ(display->getTextFormat(), 0) << "a number is no format name";
    display->setProperty("Text Format", 0, "Seconds");
    EXPECT_EQ(display->getTextFormat(), 1);
    e.tick();
    // The first tick may still mark the display for its first value. Painting clears that, so a
    // dirty rectangle after the next tick could only come from redrawing an unchanged value.
    e.vm->paint(nullptr);
    e.tick();
    EXPECT_EQ(e.vm->countDirtyRects(), 0) << "the same value: no redraw";
    // Changes the value at the door without telling the display, which has to find it by polling
    // on the next tick.
    e.door().setValue(level, 0.75f);
    e.tick();
    EXPECT_FLOAT_EQ(display->getLastShown(), 0.75f);
}
