// The preset browser in an X11 window under Xvfb over the real preset list
// of a temporary factory bank: texts that would change an SQL statement
// pasted together, typed into the search field with xdotool, stay literal
// searches: the history keeps them as typed, the list shows only presets
// of the display root, and the database file stays sound (the sqlite3
// shell's integrity check). Typing narrows the list before Return; Escape
// brings the folder back.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ZT_Files/Database/ZT_PresetDatabase.h"
#include "ZT_Files/Database/ZT_SearchLists.h"
#include "ZT_Files/PresetFolders/PresetFolder.h"
#include "ZT_Files/PresetFolders/PresetListItem.h"
#include "ZT_Files/PresetList/ZT_ModulePresetList.h"
#include "ZT_View/Controls/Presets/ZT_View_PresetBrowser.h"
#include "ZT_View/Controls/Text/ZT_View_TextInput.h"
#include "ZT_View/ViewMan/ZT_ViewMessages.h"
#include "ZT_View/X11/ZT_X11_TextInput.h"
#include "ZT_View/ZT_Layout.h"
#include "tests/ZT_View/Presets/PresetViewsRig.h"
#include "tests/support/PresetLibrary.h"
#include "tests/support/PresetListRig.h"
#include "tests/support/TestSupport.h"
#include "tests/support/X11ViewRig.h"
#include "tests/support/XTestSupport.h"

namespace {

// The browser over the "Presets" list of two factory folders, rooted at
// /Local/Bass, its search field at `field`.
struct TypingBrowser {
    explicit TypingBrowser(const ZT_Rect& field) {
        lib.copyFactoryBank(lib.local, 2);  // Arpeggio, Bass
        rig.open([&](ZT_Test::X11TestViewMan& vm, ZT_ViewControl* root) {
            const ZT_Rect all{0, 0, 400, 200}, r{0, 40, 100, 100};
            browser = static_cast<ZT_View_PresetBrowser*>(ZT_View_PresetBrowser::create(&vm, &all));
            root->addControl(browser, ZT_ViewControl::kAllLayers, false);
            ZT_ViewControl* column = ZT_Layout::Stack::create(&vm, &r);
            column->setName("_PresetSelectorStack");
            browser->addControl(column, ZT_ViewControl::kAllLayers, false);
            ZT_ViewControl* input = ZT_View_TextInput::create(&vm, &field);
            input->setName("_SearchTextInput");
            browser->addControl(input, ZT_ViewControl::kAllLayers, false);
        });
        database = std::shared_ptr<ZT_Presets::Database>(lib.openReady());
        if (!database) return;
        list = ZT_PresetViewsTest::adoptPresetsList(*rig.viewMan, rig.base.door, lib, database);
        ZT_Test::addSearchFolders(*list, *database);
        browser->receiveMessage(nullptr, ZT_ViewMessage_ViewInitialized, 0, nullptr);
        list->setDisplayRootFolder(list->folderAtPath("/Local/Bass", false), true);
    }
    std::vector<std::string> shown() const {
        std::vector<std::string> names;
        for (const PresetListItem& row : list->displayedPresets) names.push_back(row.record->name);
        return names;
    }

    ZT_Test::PresetLibrary lib;
    ZT_Test::X11ViewRig rig;
    ZT_View_PresetBrowser* browser = nullptr;
    std::shared_ptr<ZT_Presets::Database> database;
    ModulePresetList* list = nullptr;
};

}  // namespace

// Each key typed narrows the list while the field is still open; Escape
// takes the typed search away and shows the folder from before.
TEST(PresetBrowserX11, TypingNarrowsTheListBeforeReturn) {
    ZT_REQUIRE_XVFB();
    ZT_REQUIRE_TOOL("xdotool", "xdotool");
    const ZT_Rect field{10, 10, 240, 22};
    TypingBrowser t(field);
    ASSERT_TRUE(t.database);
    t.list->setSelectedFolder(t.list->folderAtPath("/Local/Bass", false), true);
    const std::vector<std::string> bass = t.shown();
    ASSERT_GT(bass.size(), 1u);
    const std::string y = std::to_string(int(field.y + 11));
    t.rig.xdotool({"mousemove", "40", y, "click", "1"},
                  [&] { return t.rig.viewMan->getTextInput()->isInlineOpen(); });
    ASSERT_TRUE(t.rig.viewMan->getTextInput()->isInlineOpen());
    t.rig.xdotool({"type", "--delay", "20", "Acid"},
                  [&] { return t.shown() == std::vector<std::string>{"Acid Line"}; });
    EXPECT_EQ(t.shown(), std::vector<std::string>{"Acid Line"});
    EXPECT_TRUE(t.rig.viewMan->getTextInput()->isInlineOpen());  // no Return yet
    ASSERT_TRUE(t.browser->getCurrentSearch());
    EXPECT_EQ(t.browser->getCurrentSearch()->searchString, "Acid");
    t.rig.xdotool({"key", "Escape"}, [&] { return !t.browser->getCurrentSearch(); });
    EXPECT_FALSE(t.browser->getCurrentSearch());
    EXPECT_EQ(t.shown(), bass);
}

TEST(PresetBrowserX11, TypedSqlLikeSearchTextsStayLiteral) {
    ZT_REQUIRE_XVFB();
    ZT_REQUIRE_TOOL("xdotool", "xdotool");
    ZT_REQUIRE_TOOL("sqlite3", "sqlite3");
    const ZT_Rect field{10, 10, 240, 22};
    TypingBrowser t(field);
    ASSERT_TRUE(t.database);
    ZT_Test::X11ViewRig& rig = t.rig;
    ZT_View_PresetBrowser* browser = t.browser;
    ModulePresetList* list = t.list;
    ZT_Test::PresetLibrary& lib = t.lib;
    const std::string root = list->displayRootPath;
    ASSERT_EQ(root, "/Local/Bass");
    ASSERT_TRUE(browser->getSearchField()->isActive());

    const std::string y = std::to_string(int(field.y + 11));
    int clicks = 0;
    for (const std::string text : {"a ) OR ( b", "'", "x' OR '1'='1", "Acid"}) {
        SCOPED_TRACE(text);
        // Each press elsewhere in the field: two quick presses at one place
        // would be a double click.
        const std::string x = std::to_string(int(field.x) + 30 + 50 * clicks++);
        rig.xdotool({"mousemove", x, y, "click", "1"},
                    [&] { return rig.viewMan->getTextInput()->isInlineOpen(); });
        ASSERT_TRUE(rig.viewMan->getTextInput()->isInlineOpen());
        rig.xdotool({"type", "--delay", "20", text},
                    [&] { return rig.viewMan->getTextInput()->isInlineOpen(); });
        // The field narrows as it is typed: the search holds the text
        // before Return; Return closes the field.
        rig.xdotool({"key", "Return"}, [&] {
            return !rig.viewMan->getTextInput()->isInlineOpen() && browser->getCurrentSearch() &&
                   browser->getCurrentSearch()->searchString.find(text) != std::string::npos;
        });
        ASSERT_TRUE(browser->getCurrentSearch());
        EXPECT_NE(browser->getCurrentSearch()->searchString.find(text), std::string::npos)
            << browser->getCurrentSearch()->searchString;
        // The history keeps no path: the list's search keeps to the display root.
        EXPECT_EQ(browser->getCurrentSearch()->searchPath, "");
        for (const PresetListItem& row : list->displayedPresets)
            EXPECT_EQ(row.record->databaseFolder.rfind(root, 0), 0u) << row.record->name;
        if (text == "Acid") {
            // A plain text finds what it names: the comparison can fail.
            ASSERT_EQ(list->displayedPresets.size(), 1u);
            EXPECT_EQ(list->displayedPresets.front().record->name, "Acid Line");
        }
        browser->receiveMessage(nullptr, kMessageNavigatedToFolder, 0,
                                const_cast<char*>(list->moduleName.c_str()));
    }
    EXPECT_EQ(lib.shell("PRAGMA integrity_check; SELECT count(*) > 0 FROM presets;").value_or(""),
              "ok\n1\n");
}
