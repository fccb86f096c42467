// The X11 view manager's text-input boxes without a window (the boxes are
// the editor's own widgets): the preset save box's cleaning and saving, the
// names it takes and those it refuses, and a box that replaces an open
// inline field.
#include "Platform/ZT_PlatformWindow.h"
#include "ZT_View/X11/ZT_X11_TextInput.h"
#include "tests/ZentrixFrame/LogCapture.h"
#include "tests/support/ViewTestControl.h"
#include "tests/support/X11ViewRig.h"
#include "ZentrixFrame/ZT_parameter.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

struct TextBoxesEditor {
    ZT_Test::LogCapture log;
    ZT_Test::X11ViewRig rig;
    ZT_Test::TestControl* control = nullptr;
    int32_t meta = -1;
    TextBoxesEditor() {
        // The three meta texts after "MetaA" (author, description, usage).
        meta = rig.base.door.addParameter("PCore", "MetaA", k_complex, 0, 127, 0);
        rig.base.door.addParameter("PCore", "MetaB", k_complex, 0, 511, 0);
        rig.base.door.addParameter("PCore", "MetaC", k_complex, 0, 511, 0);
        rig.open(
            [this](ZT_Test::X11TestViewMan& vm, ZT_ViewControl* root) {
                control = ZT_Test::TestControl::make(vm, {0, 0, 300, 200});
                root->addControl(control, ZT_ViewControl::kAllLayers, false);
            },
            false);
    }
    ZT_X11_TextInput& box() { return *rig.viewMan->getTextInput(); }
    std::string metaText(int k) {
        const auto* text = static_cast<const char*>(rig.base.door.getParameterValue(meta + k));
        return text != nullptr ? text : "";
    }
    // The name the save asked the preset list for ("" when nothing).
    std::string savedName() {
        const std::string text = log.text();
        const size_t at = text.rfind("preset '");
        if (at == std::string::npos) return {};
        const size_t end = text.find("' not saved", at);
        return text.substr(at + 8, end - at - 8);
    }
};

TEST(TextBoxes, ThePresetSaveBoxCleansTheNameAndTheMetaTexts) {
    TextBoxesEditor e;
    e.rig.base.door.setPresetFormat(1);  // not the host's format: the box with meta texts
    e.rig.viewMan->openPresetSaveDialog(nullptr, "Suggested", 32);
    ASSERT_TRUE(e.box().isBoxOpen());
    EXPECT_EQ(e.rig.viewMan->getTextInputMode(), 4);
    EXPECT_EQ(e.box().fieldText(), "Suggested");
    // A tab stays in the name; a control character other than tab, line
    // feed and carriage return is dropped (and logged).
    e.box().setViewText(ZT_TextInputItem::kField, "Bass\tone\x01");
    e.box().setViewText(ZT_TextInputItem::kAuthorView, "  Ann\tB  ");
    e.box().setViewText(ZT_TextInputItem::kDescriptionView, "Warm bass");
    e.box().setViewText(ZT_TextInputItem::kUsageView, "Mod wheel opens it");
    e.rig.viewMan->parseTextInputResult();
    EXPECT_FALSE(e.box().isOpen());
    EXPECT_EQ(e.savedName(), "Bass\tone");
    EXPECT_NE(e.log.text().find("illegal code 1. ignored because it's < 32"), std::string::npos);
    // The author's tab became a blank, its outer blanks went.
    EXPECT_EQ(e.metaText(0), "Ann B");
    EXPECT_EQ(e.metaText(1), "Warm bass");
    EXPECT_EQ(e.metaText(2), "Mod wheel opens it");
    EXPECT_STREQ(e.rig.viewMan->getAuthorName(), "Ann B");

    // "[no Author]" is no author.
    e.rig.viewMan->openPresetSaveDialog(nullptr, "x", 32);
    e.box().setViewText(ZT_TextInputItem::kField, "y");
    e.box().setViewText(ZT_TextInputItem::kAuthorView, "[no Author]");
    e.rig.viewMan->parseTextInputResult();
    EXPECT_EQ(e.savedName(), "y");
    EXPECT_EQ(e.metaText(0), "");
    EXPECT_FALSE(e.box().isOpen());
}

// The save box opens with the offered name selected, so that typing
// replaces it, and takes no name that would make a hidden file or none:
// the box stays open, says why in place of the field's label, and saves
// once the name is mended.
TEST(TextBoxes, TheSaveBoxReplacesItsSuggestionAndTakesNoHiddenOrEmptyName) {
    TextBoxesEditor e;
    e.rig.base.door.setPresetFormat(0);  // the host's format: the name only
    const auto type = [&](const std::string& text) {
        ZT_Platform::WindowEvent key;
        key.type = ZT_Platform::WindowEventType::KeyDown;
        key.text = text;
        e.box().keyDown(key);
    };
    e.rig.viewMan->openPresetSaveDialog(nullptr, "Presets", 32);
    EXPECT_TRUE(e.box().isFieldTextSelected());
    type("My First");
    EXPECT_EQ(e.box().fieldText(), "My First");

    const char* const kNoName = "Type a name for the preset.";
    const char* const kDot = "A name can't begin with a dot (a hidden file).";
    struct Row {
        const char* typed;
        const char* says;   // the box's word, or none: saved
        const char* saved;  // the name saved
    };
    const Row rows[] = {
        {"...", kNoName, nullptr},
        {"  ...  ", kNoName, nullptr},
        {"initialize", kNoName, nullptr},
        {"", kNoName, nullptr},
        {"   ", kNoName, nullptr},
        {".hidden", kDot, nullptr},
        {"...My First", kDot, nullptr},
        {" .My First", kDot, nullptr},
        {"a/b", "A name can't hold any of \" % * / : < = > ? \\ |", nullptr},
        {"My First", nullptr, "My First"},
        {"initialize 2", nullptr, "initialize 2"},
        {"My First...", nullptr, "My First..."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string("'") + row.typed + "'");
        e.rig.viewMan->openPresetSaveDialog(nullptr, "Presets", 32);
        e.box().setViewText(ZT_TextInputItem::kField, row.typed);
        const size_t before = e.log.text().size();
        e.rig.viewMan->parseTextInputResult();
        if (row.says) {
            EXPECT_EQ(e.log.text().find("not saved", before), std::string::npos);
            EXPECT_TRUE(e.box().isBoxOpen());
            EXPECT_EQ(e.box().fieldMessage(), row.says);
            EXPECT_EQ(e.box().fieldText(), row.typed);
            // Mended, the same box saves and closes.
            e.box().setViewText(ZT_TextInputItem::kField, "Mended");
            e.rig.viewMan->parseTextInputResult();
            EXPECT_EQ(e.savedName(), "Mended");
        } else {
            EXPECT_EQ(e.savedName(), row.saved);
        }
        EXPECT_FALSE(e.box().isOpen());
    }
}

TEST(TextBoxes, ALongPresetNameIsShortenedUntilItFits) {
    TextBoxesEditor e;
    e.rig.base.door.setPresetFormat(0);  // the host's format: the name only
    e.rig.viewMan->openPresetSaveDialog(nullptr, "", 8);
    // The field takes at most 7 NFD bytes as typed; a name set longer (the
    // suggestion) is cut below the buffer's 8 bytes on character bounds.
    e.box().setViewText(ZT_TextInputItem::kField, "Caf\xC3\xA9 Bass");
    e.rig.viewMan->parseTextInputResult();
    EXPECT_EQ(e.savedName(), "Caf\xC3\xA9 B");
    EXPECT_NE(e.log.text().find("Preset name shortened to 'Caf\xC3\xA9 B'."), std::string::npos);
}

TEST(TextBoxes, ABoxOpenedOverAnInlineFieldClosesTheField) {
    TextBoxesEditor e;
    char inlineBuffer[16] = "inline";
    char boxBuffer[16] = "box";
    e.rig.viewMan->openInlineTextInput(e.control, sizeof inlineBuffer, inlineBuffer, nullptr);
    ASSERT_TRUE(e.box().isInlineOpen());
    e.rig.viewMan->openTextInput(e.control, sizeof boxBuffer, boxBuffer, nullptr, false);
    EXPECT_FALSE(e.box().isInlineOpen());
    EXPECT_TRUE(e.box().isBoxOpen());
    EXPECT_EQ(e.box().fieldText(), "box");
    // The whole view is excluded from the editor's input while it is open.
    EXPECT_TRUE(e.rig.viewMan->isInputBlocked());
    e.rig.viewMan->cancelTextInput();
    EXPECT_FALSE(e.box().isOpen());
    EXPECT_FALSE(e.rig.viewMan->isInputBlocked());
    EXPECT_STREQ(boxBuffer, "box");
}

}  // namespace
