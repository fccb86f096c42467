// The label through the headless editor: its first text and the captions
// of other controls, editing a bound text (a cancelled edit sends
// nothing), the two truncations, word wrapping, the meta display and its
// growth, clicks let through or passed on to the parent.
#include <gtest/gtest.h>

#include "ZT_View/Controls/Text/ZT_TextEditing.h"
#include "ZT_View/Controls/Knobs/ZT_View_Knob.h"
#include "ZT_View/Controls/Text/ZT_View_Label.h"
#include "ZT_View/Graphics/ZT_Context.h"
#include "ZT_View/ViewMan/ZT_ViewMan.h"
#include "ZT_View/ViewMan/ZT_ViewMessages.h"
#include "ZentrixFrame/ZT_parameter.h"
#include "tests/ZT_View/Controls/ControlsRig.h"
#include "tests/support/ViewTestControl.h"

#include <cstring>
#include <string>
#include <vector>

using ZT_ControlsTest::ControlsEditor;
using ZT_Test::TestViewMan;

namespace {

// A label at (20, 20, 60, 12) in DejaVuSans, under a pane at (10, 10, 100,
// 40); "Osc:Name" is a complex text of `capacity` bytes, bound when told.
struct LabelEditor {
    ControlsEditor e;
    ZT_View_Label* label = nullptr;
    ZT_Test::TestControl* pane = nullptr;
    int32_t name = 0;
    // The parameter is added before the editor opens because the callback binds the label to it.
    // With `bind` false the parameter still exists, so a test can connect it later.
    explicit LabelEditor(bool bind = true, float capacity = 32) {
        e.withFont();
        name = e.door().addParameter("Osc", "Name", k_complexText, 0, capacity, 0);
        e.open([&](TestViewMan& v, ZT_ViewControl* root) {
            pane = ZT_Test::TestControl::make(v, {10, 10, 100, 40}, true);
            root->addControl(pane, ZT_ViewControl::kAllLayers, false);
            // These bounds hold the point (30, 26) that the tests click: x runs from 20 to 80 and
            // y from 20 to 32.
            label = ControlsEditor::make<ZT_View_Label>(v, pane, "Label", {20, 20, 60, 12});
            label->setProperty("font", 0, ControlsEditor::kFontName);
            if (bind) label->connectParameterPort(0, e.parameter(name));
        });
    }
    // The engine's text of "Osc:Name" becomes `text`.
    void engineText(const std::string& text) {
        // The block is zeroed and at most 4095 bytes are copied, so a terminator always remains.
        // It is also far larger than the capacities used here, so a reader taking the whole
        // parameter block stays within it.
        std::vector<char> block(4096, '\0');
        std::memcpy(block.data(), text.data(), std::min(text.size(), block.size() - 1));
        e.door().view_setParameter(name, block.data());
    }
    std::string engineValue() { return static_cast<const char*>(e.door().getParameterValue(name)); }
    // engineText goes through view_setParameter as well, so a test has to compare with a count
    // taken after its last engineText call.
    int32_t sent() { return e.door().count("view_setParameter " + std::to_string(name)); }
};

// One unit per byte, which makes the wrap widths below readable as character counts.
int32_t labelCharacters(const std::string& s) {
    return static_cast<int32_t>(s.size());
}

}  // namespace

TEST(Label, ANewLabelShowsItsNameAndACaptionItsControlsParameter) {
    ControlsEditor e;
    const int32_t cut = e.door().addParameter("Filt", "Cut", k_float, 0, 100, 50);
    ZT_View_Label* label = nullptr;
    ZT_View_Knob* knob = nullptr;
    e.open([&](TestViewMan& v, ZT_ViewControl* root) {
        label = ControlsEditor::make<ZT_View_Label>(v, root, "Label", {0, 0, 64, 12});
        knob = ControlsEditor::make<ZT_View_Knob>(v, root, "Knob", {20, 20, 48, 48});
    });
    EXPECT_STREQ(label->getText(), label->getName());
    // rfind with position 0 can match only at the start, so this is a prefix test; the rest of the
    // generated name is left open.
    EXPECT_EQ(std::string(label->getName()).rfind("Label ", 0), 0u);
    auto* caption = dynamic_cast<ZT_View_Label*>(knob->createLabel(0));
    ASSERT_NE(caption, nullptr);
    EXPECT_TRUE(caption->isParentLabel());
    // Three sources of the caption are checked in turn: the knob's own name while unbound, the
    // parameter's long name once connected, and a text set by hand, which wins over the parameter
    // even though the knob stays bound.
    EXPECT_STREQ(knob->getLabelText(), knob->getName());
    knob->connectParameterPort(0, e.parameter(cut));
    EXPECT_STREQ(caption->getText(), e.parameter(cut)->longName);
    knob->setLabelText("Cutoff");
    EXPECT_STREQ(knob->getLabelText(), "Cutoff");
}

// The engine's text is set before the port is connected, so the label has to fetch the current
// value on connecting; a label that only waited for the next change would still show its name.
TEST(Label, ABoundLabelShowsItsParametersTextNotItsName) {
    LabelEditor l(false);
    l.engineText("Bass");
    l.label->connectParameterPort(0, l.e.parameter(l.name));
    EXPECT_STREQ(l.label->getText(), "Bass");
}

TEST(Label, OnlyATakenEditOfABoundTextReachesTheEngine) {
    struct Row {
        bool bind, editMode, cancel;
        const char* typed;
        bool sent;
        // Null means the text must be unchanged. The unbound row needs this because its caption is
        // the generated name, which cannot be written here as a literal.
        const char* text;  // the label's text afterwards
        const char* why;
    };
    const Row rows[] = {
        {true, false, false, "Lead", true, "Lead", "a typed name with Return goes to the engine"},
        {true, false, true, "Lead", false, "Bass", "Escape sends nothing and keeps the text"},
        {false, false, false, "Lead", false, nullptr, "an unbound label is not edited at run time"},
        {true, true, false, "Title", false, "Title", "in GUI-edit mode the caption itself changes"},
    };
    for (const Row& row : rows) {
        // A fresh editor for each row, so neither a text nor an edit mode carries over.
        LabelEditor l(row.bind);
        if (row.bind) l.engineText("Bass");
        const std::string before = l.label->getText();
        // Taken after engineText, so that setting up "Bass" is not mistaken for an edit that was
        // sent.
        const int32_t sentBefore = l.sent();
        l.label->setEditMode(row.editMode);
        // The answer must be in place before the double click, since the click opens the text
        // input that consumes it.
        if (row.cancel)
            l.e.vm->answerTextInputWithCancel();
        else
            l.e.vm->answerTextInputWith(row.typed);
        l.label->mouseDoubleClick({30, 26}, 0);
        EXPECT_EQ(l.sent() > sentBefore, row.sent) << row.why;
        EXPECT_STREQ(l.label->getText(), row.text != nullptr ? row.text : before.c_str())
            << row.why;
        // The engine's value is compared only where a send is expected; in the other rows `typed`
        // must not arrive.
        if (row.sent) EXPECT_EQ(l.engineValue(), row.typed) << row.why;
    }
}

TEST(Label, AnEditLongerThanTheEnginesBlockArrivesTerminated) {
    // With a capacity of 8 the 13 characters of "Supersaw Lead" cannot fit: 7 are kept and the
    // eighth byte holds the terminator, giving "Supersa".
    LabelEditor l(true, 8);
    l.e.vm->answerTextInputWith("Supersaw Lead");
    l.label->mouseDoubleClick({30, 26}, 0);
    EXPECT_EQ(l.engineValue(), "Supersa") << "7 characters and the terminator";
}

TEST(Label, TruncationKeepsTheEndOrTheFront) {
    const std::string text = "Filter envelope amount to resonance";
    struct Row {
        bool bind;
        const char* truncation;
        bool dotsFront, dotsEnd;
        const char* why;
    };
    const Row rows[] = {
        {false, "left", true, false, "shortened at the front, the end kept"},
        {true, "none", false, true, "a bound text ends in \"...\""},
        {true, "left", true, true, "a bound front-shortened text also ends in \"...\""},
        {false, "none", false, false, "an unbound caption is drawn whole and clipped"},
    };
    for (const Row& row : rows) {
        LabelEditor l(row.bind);
        l.label->setProperty("text truncation", 0, row.truncation);
        // A bound text must fit the 32-byte parameter, so the 35 characters are cut to 31 plus the
        // terminator. The unbound caption has no such limit and takes the whole text.
        if (row.bind)
            l.engineText(text.substr(0, 31));
        else
            l.label->setText(text.c_str());
        // The shown text is read only after a redraw, because shortening depends on the font and
        // width used in painting.
        l.e.vm->redrawAll();
        const std::string shown = l.label->getShownText();
        EXPECT_EQ(shown.rfind("...", 0) == 0, row.dotsFront) << row.why << ": " << shown;
        // The size check comes first because size() is unsigned: for a shorter text, size() - 3
        // would wrap round and compare would throw.
        EXPECT_EQ(shown.size() >= 3 && shown.compare(shown.size() - 3, 3, "...") == 0, row.dotsEnd)
            << row.why << ": " << shown;
        // Only the unbound "left" row gets here. What follows the dots must be the exact tail of
        // the text: if 15 characters are shown, 12 remain after the dots and are compared from
        // position 35 - 12 = 23, which is "to resonance".
        if (row.dotsFront && !row.dotsEnd)
            EXPECT_EQ(
                text.compare(text.size() - (shown.size() - 3), shown.size() - 3, shown.substr(3)),
                0)
                << shown;
        if (row.dotsEnd) {
            ZT_Context* c = l.e.vm->getGraphicsContext();
            // The context measures with its current font, so the label's font and size have to be
            // set before the width is taken.
            c->setFont(l.label->getFont());
            c->setFontSize(l.label->getFontSize());
            // The limit is nine tenths of the label's width of 60, which is 54, with the dots
            // included.
            EXPECT_LE(c->getTextWidth(shown.c_str()), 0.9f * 60) << shown;
        }
    }
}

TEST(Label, WrappingBreaksAfterPunctuationOrAtBlanksNeverInsideAWord) {
    const ZT_TextEditing::Measure characters = [](const std::string& s) {
        return static_cast<float>(labelCharacters(s));
    };
    struct Row {
        const char* text;
        // In characters here. At 11 "alpha beta," just fits and "gamma" moves down; at 8 the same
        // part is too long and breaks at the blank, and "beta,gamma" with 10 breaks after the
        // comma. A run of CR and LF makes one break without empty lines, and a word of 15 letters
        // stays whole even at width 5.
        float width;
        std::vector<std::string> lines;
    };
    const Row rows[] = {
        {"alpha beta,gamma", 11, {"alpha beta,", "gamma"}},
        {"alpha beta,gamma", 8, {"alpha", "beta,", "gamma"}},
        {"alpha beta,gamma", 40, {"alpha beta,gamma"}},
        {"one\n\r\ntwo\r\rthree", 40, {"one", "two", "three"}},
        {"unbreakableword", 5, {"unbreakableword"}},
    };
    for (const Row& row : rows)
        EXPECT_EQ(ZT_TextEditing::wrapText(row.text, characters, row.width), row.lines) << row.text;
    // The label's own wrapping (the preset inspector's) measures with its
    // font and width.
    LabelEditor l(false);
    l.label->setText("alpha beta, gamma delta");
    l.label->setWrapLines(true, 12);
    l.e.vm->redrawAll();
    // The exact number of lines depends on the font's metrics, so only the fact that it wraps is
    // checked.
    EXPECT_GT(l.label->getWrappedLines().size(), 1u);
}

TEST(Label, TheMetaDisplayJoinsTheNonEmptyTextsAndGrowsSixteenAPointsATick) {
    ControlsEditor e;
    e.withFont();
    // The order matters: `set` addresses the parameters by their position here, and the joined
    // text is expected in the same order.
    const char* const names[] = {"MetaA", "MetaD", "MetaH", "MetaCat", "MetaF", "MetaCha"};
    int32_t ids[6] = {};
    for (int i = 0; i < 6; ++i)
        ids[i] = e.door().addParameter("PCore", names[i], k_complexText, 0, i < 3 ? 128 : 512, 0);
    ZT_View_Label* label = nullptr;
    ZT_Test::TestControl* pane = nullptr;
    e.open([&](TestViewMan& v, ZT_ViewControl* root) {
        pane = ZT_Test::TestControl::make(v, {10, 10, 200, 30}, true);
        root->addControl(pane, ZT_ViewControl::kAllLayers, false);
        label = ControlsEditor::make<ZT_View_Label>(v, pane, "Label", {10, 10, 200, 12});
        label->setProperty("font", 0, ControlsEditor::kFontName);
        label->setProperty("metaDisplay", 0, "yes");
    });
    ASSERT_NE(label->getLongText(), nullptr);
    EXPECT_STREQ(label->getLongText(), "- no information available -");
    // Fills one parameter by its position in `names`. strncpy does not terminate a text that fills
    // its limit, so it gets 511 bytes of a zeroed block of 512 and the last byte stays zero.
    const auto set = [&](int i, const char* text) {
        std::vector<char> block(512, '\0');
        std::strncpy(block.data(), text, block.size() - 1);
        e.door().view_setParameter(ids[i], block.data());
    };
    set(0, "Tess");
    // The label is told by hand that the presets changed; the test sends this after each group of
    // changes, before it reads the long text or measures growth.
    label->receiveMessage(nullptr, ZT_ViewMessage_PresetListChanged, 0, nullptr);
    EXPECT_STREQ(label->getLongText(), "Tess") << "alone, without separators";
    set(3, "Pad\\nWarm \\\"soft\\\"");
    set(5, "Lead");
    label->receiveMessage(nullptr, ZT_ViewMessage_PresetListChanged, 0, nullptr);
    // The texts at 0, 3 and 5 are joined by a blank line, and the empty ones between them add no
    // separator. Within a text the two characters \n turn into a carriage return and \" into a
    // plain quote.
    EXPECT_STREQ(label->getLongText(), "Tess\n\nPad\rWarm \"soft\"\n\nLead");
    // Growth: at most 16 points a tick until the block's height + 10 (the
    // block is drawn within the label, so each paint may show more lines).
    set(4, "one\\ntwo\\nthree\\nfour\\nfive\\nsix\\nseven");
    label->receiveMessage(nullptr, ZT_ViewMessage_PresetListChanged, 0, nullptr);
    float height = label->getBounds().h, paneHeight = pane->getBounds().h;
    // The bound stops a label that never reaches its content height; the check after the loop then
    // fails instead of the test hanging.
    for (int tick = 0; tick < 40; ++tick) {
        e.vm->redrawAll();
        // Compared after the redraw, since a paint may raise the content height. Once both agree
        // no growth is due, and a further tick would fail the check that the label grew.
        if (label->getContentHeight() == height) break;
        e.tick();
        const float grown = label->getBounds().h - height;
        EXPECT_GT(grown, 0);
        EXPECT_LE(grown, 16);
        EXPECT_FLOAT_EQ(pane->getBounds().h - paneHeight, grown) << "the parent grows with it";
        // Both baselines move on together, so the limit of 16 and the equal growth of the pane are
        // judged tick by tick and not as totals.
        height = label->getBounds().h;
        paneHeight = pane->getBounds().h;
    }
    EXPECT_FLOAT_EQ(height, label->getContentHeight());
    // From the initial height of 12, three full steps reach 12 + 48 = 60, so more than 60 takes at
    // least a fourth.
    EXPECT_GT(height, 12 + 3 * 16) << "a dozen lines, several steps";
}

TEST(Label, ClicksPassThroughOrOnToTheParent) {
    LabelEditor l(false);
    ZT_ViewControl* root = l.e.vm->getRootControl();
    EXPECT_EQ(root->getControlInPoint({30, 26}, false, nullptr), l.label);
    l.label->setProperty("clickThrough", 0, "yes");
    EXPECT_EQ(root->getControlInPoint({30, 26}, false, nullptr), l.pane) << "the control behind";
    // Edit mode overrides "clickThrough"; otherwise such a label could not be picked in the
    // editor.
    l.label->setEditMode(true);
    EXPECT_EQ(root->getControlInPoint({30, 26}, false, nullptr), l.label) << "GUI-edit mode";
    l.label->setEditMode(false);
    // A caption inside a control that takes the press passes press, drag
    // and release on.
    l.pane->dragsValue = true;
    // Called on the label directly, because "clickThrough" is still on and a hit test would find
    // the pane instead. The press is answered with true because the pane takes it.
    EXPECT_TRUE(l.label->mouseDown({30, 26}, 0));
    EXPECT_TRUE(l.label->isPressForwarded());
    l.label->mouseUp({30, 26}, 0);
    EXPECT_EQ(l.pane->mouseUps, 1);
    // The release ends the forwarding; a flag left set would send later events to the parent
    // without a press of their own.
    EXPECT_FALSE(l.label->isPressForwarded());
}
