// Text fields on the editor's window, typed into with xdotool: the inline
// field over a control and the single-line box, Return, Tab and Escape,
// the NFD byte limit of a 32-byte buffer, the end message 67, and the ways
// an input ends without its text being taken.
#include "tests/support/TestSupport.h"
#include "tests/support/ViewTestControl.h"
#include "tests/support/X11ViewRig.h"
#include "tests/support/XTestSupport.h"
#include "ZT_View/X11/ZT_X11_TextInput.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using ZT_Test::TestControl;
using ZT_Test::X11TestViewMan;
using ZT_Test::X11ViewRig;

struct X11TextEditor {
    ZT_Test::ScopedHome home;
    X11ViewRig rig;
    TestControl* field = nullptr;
    TestControl* elsewhere = nullptr;
    char buffer[32] = {};
    int userData = 7;
    X11TextEditor() {
        rig.open([this](X11TestViewMan& vm, ZT_ViewControl* root) {
            const ZT_Rect a = {20, 20, 200, 24}, b = {20, 100, 200, 100};
            field = TestControl::make(vm, a);
            elsewhere = TestControl::make(vm, b);
            root->addControl(field, ZT_ViewControl::kAllLayers, false);
            root->addControl(elsewhere, ZT_ViewControl::kAllLayers, false);
        });
    }
    void openInline(const char* text) {
        std::memset(buffer, 0, sizeof buffer);
        std::memcpy(buffer, text, std::strlen(text));
        field->lastTextInputEnd = -1;
        rig.viewMan->openInlineTextInput(field, sizeof buffer, buffer, &userData);
    }
    // xdotool on a thread while the editor serves its events, until the
    // editor has handled every event the tool's input made.
    void act(const std::vector<std::string>& args) { rig.xdotool(args, {}, 20.0); }
    std::string text() const { return std::string(buffer); }
};

TEST(X11EditorText, TypingThenReturnTakesTheTextAndEscapeLeavesIt) {
    ZT_REQUIRE_XVFB();
    ZT_REQUIRE_TOOL("xdotool", "xdotool");
    X11TextEditor e;
    e.openInline("ab");
    ASSERT_TRUE(e.rig.viewMan->getTextInput()->isInlineOpen());
    // The field has the keyboard.
    std::string focus;
    ZT_Test::runTool({"xdotool", "getwindowfocus"}, &focus);
    EXPECT_EQ(std::stoull(focus), std::stoull(e.rig.windowId()));
    EXPECT_TRUE(e.rig.viewMan->isInputBlocked());
    e.act({"type", "--delay", "30", "cd"});
    e.act({"key", "BackSpace", "Return"});
    EXPECT_EQ(e.field->lastTextInputEnd, 0);  // message 67: taken
    EXPECT_EQ(e.text(), "abc");
    EXPECT_FALSE(e.rig.viewMan->getTextInput()->isOpen());
    EXPECT_FALSE(e.rig.viewMan->isInputBlocked());

    e.openInline("abc");
    e.act({"type", "--delay", "30", "zz"});
    e.act({"key", "Escape"});
    EXPECT_EQ(e.field->lastTextInputEnd, 1);  // cancelled
    EXPECT_EQ(e.text(), "abc");

    // Tab takes the text of an inline field too.
    e.openInline("");
    e.act({"type", "--delay", "30", "x1"});
    e.act({"key", "Tab"});
    EXPECT_EQ(e.field->lastTextInputEnd, 0);
    EXPECT_EQ(e.text(), "x1");
}

TEST(X11EditorText, AThirtyTwoByteBufferHoldsTenAccentedLetters) {
    ZT_REQUIRE_XVFB();
    ZT_REQUIRE_TOOL("xdotool", "xdotool");
    X11TextEditor e;
    e.openInline("");
    // "é" decomposes into 3 bytes (e and the combining accent): 31 bytes
    // hold ten; the eleventh and twelfth are refused.
    ZT_Test::mapEacuteForTyping();
    e.act({"type", "--delay", "40",
           "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3"
           "\xA9\xC3\xA9"});
    e.act({"key", "Return"});
    EXPECT_EQ(e.field->lastTextInputEnd, 0);
    std::string ten;
    for (int i = 0; i < 10; ++i) ten += "\xC3\xA9";
    EXPECT_EQ(e.text(), ten);
    EXPECT_TRUE(ZT_X11_TextInput::fits(ten, 31));
    EXPECT_FALSE(ZT_X11_TextInput::fits(ten + "\xC3\xA9", 31));
}

TEST(X11EditorText, APressElsewhereOrAFailedConversionIsNoEdit) {
    ZT_REQUIRE_XVFB();
    ZT_REQUIRE_TOOL("xdotool", "xdotool");
    X11TextEditor e;
    const std::string id = e.rig.windowId();
    e.openInline("kept");
    e.act({"type", "--delay", "30", "XY"});
    e.act({"mousemove", "--window", id, "60", "150", "click", "1"});
    EXPECT_EQ(e.field->lastTextInputEnd, 1);  // ended without its text: cancelled
    EXPECT_EQ(e.text(), "kept");
    EXPECT_FALSE(e.rig.viewMan->getTextInput()->isOpen());

    // A buffer that is no UTF-8 cannot be written back as text: the
    // requester is told "cancelled", not handed an empty edit.
    e.openInline("\xFF\xFE");
    e.act({"key", "Return"});
    EXPECT_EQ(e.field->lastTextInputEnd, 1);
    EXPECT_EQ(e.text(), "\xFF\xFE");
}

TEST(X11EditorText, TheSingleLineBoxTakesReturnAndItsButtons) {
    ZT_REQUIRE_XVFB();
    ZT_REQUIRE_TOOL("xdotool", "xdotool");
    X11TextEditor e;
    std::memcpy(e.buffer, "old", 4);
    e.rig.viewMan->openTextInput(e.field, sizeof e.buffer, e.buffer, &e.userData, false);
    ASSERT_TRUE(e.rig.viewMan->getTextInput()->isBoxOpen());
    EXPECT_EQ(e.rig.viewMan->getTextInputMode(), 2);
    // A control that does not say what it edits keeps the general title.
    EXPECT_EQ(e.rig.viewMan->getTextInput()->getBoxTitle(), "text input");
    // The old text opens selected: typing replaces it.
    EXPECT_TRUE(e.rig.viewMan->getTextInput()->isFieldTextSelected());
    e.act({"type", "--delay", "30", "new"});
    e.act({"key", "Return"});
    EXPECT_EQ(e.field->lastTextInputEnd, 0);
    EXPECT_EQ(e.text(), "new");
    // A caret key ends the selection: typed text then adds to it.
    e.rig.viewMan->openTextInput(e.field, sizeof e.buffer, e.buffer, &e.userData, false);
    e.act({"key", "End"});
    e.act({"type", "--delay", "30", " name"});
    e.act({"key", "Return"});
    EXPECT_EQ(e.text(), "new name");
    // Cancel by its button: the box is 318 x 130 pixels in the middle of the
    // 400 x 300 view, "Cancel" at (96, 72) of its content.
    e.rig.viewMan->openTextInput(e.field, sizeof e.buffer, e.buffer, &e.userData, false);
    const ZT_Rect frame = e.rig.viewMan->getTextInput()->getFrame();
    const int x = static_cast<int>(frame.x + 9 + 96 + 48),
              y = static_cast<int>(frame.y + 13 + 72 + 12);
    e.act({"type", "--delay", "30", "zz"});
    e.act({"mousemove", "--window", e.rig.windowId(), std::to_string(x), std::to_string(y), "click",
           "1"});
    EXPECT_EQ(e.field->lastTextInputEnd, 1);
    EXPECT_EQ(e.text(), "new name");
    EXPECT_FALSE(e.rig.viewMan->isInputBlocked());
}

}  // namespace
