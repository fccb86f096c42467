// The preset browser container over the real "Presets" list of a factory
// bank, its named children made as a script would name them: the children
// found, the column weights and the 16-point height snap, and the search
// life cycle as the database's search history table shows it (read with
// the sqlite3 shell).
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "ZT_Files/Database/ZT_PresetDatabase.h"
#include "ZT_Files/Database/ZT_SearchLists.h"
#include "ZT_Files/PresetFolders/PresetFolder.h"
#include "ZT_Files/PresetFolders/PresetListItem.h"
#include "ZT_Files/PresetFolders/PresetRootFolder.h"
#include "ZT_Files/PresetFolders/PresetSearchFolder.h"
#include "ZT_Files/PresetList/ZT_PreferencesSyncedValue.h"
#include "ZT_Files/Presets/ZT_TagDescription.h"
#include "ZT_View/Controls/Presets/ZT_View_PresetBrowser.h"
#include "ZT_View/Controls/Presets/ZT_View_PresetInspector.h"
#include "ZT_View/Controls/ZT_StateButton.h"
#include "ZT_View/Controls/ZT_View_Button.h"
#include "ZT_View/Controls/ZT_View_Label.h"
#include "ZT_View/ViewMan/ZT_ViewMessages.h"
#include "tests/ZT_View/Presets/PresetViewsRig.h"

namespace {

struct BrowserRig {
    explicit BrowserRig(ZT_Rect bounds = {0, 200, 600, 110}, int32_t columns = 4) : views(options()) {
        // The search folders the product's tree has: history and saved.
        PresetFolder* top = views.list->rootFolder.get();
        for (const auto& [list, kind] :
             {std::pair<std::shared_ptr<ZT_Presets::SearchList>, int32_t>{views.database->searchHistory(), 1},
              {views.database->savedSearches(), 0}}) {
            auto folder = std::make_unique<PresetSearchFolder>(list->getDisplayName(), list, kind);
            folder->setParent(top, true);
            static_cast<PresetSearchFolder*>(top->appendChild(std::move(folder)))->rebuildItems();
        }
        ZT_ViewMan* vm = views.vm;
        browser = static_cast<ZT_View_PresetBrowser*>(ZT_View_PresetBrowser::create(vm, &bounds));
        browser->columns = columns;
        browser->marginV = 10;
        ZT_ViewControl* root = vm->getRootControl();
        root->addControl(browser, ZT_ViewControl::kAllLayers, false);
        root->setBounds({0, 0, 600, 400});
        const auto add = [&](ZT_ViewControl* parent, ZT_ViewControl* c, const char* name) {
            c->setName(name);
            parent->addControl(c, ZT_ViewControl::kAllLayers, false);
            return c;
        };
        const ZT_Rect r{0, 200, 100, 100};
        ZT_ViewControl* tree = add(browser, ZT_Layout::Stack::create(vm, &r), "_PresetManagerStack");
        add(browser, ZT_Layout::Stack::create(vm, &r), "_PresetSelectorStack");
        ZT_ViewControl* info = add(browser, ZT_Layout::Stack::create(vm, &r), "_PresetInspectorStack");
        ZT_ViewControl* treeFrame = add(tree, ZT_Layout::Stack::create(vm, &r), "_PresetManagerFrameStack");
        ZT_ViewControl* filterFrame = add(tree, ZT_Layout::Stack::create(vm, &r), "_TagFilterFrameStack");
        add(treeFrame, ZT_Layout::Stack::create(vm, &r), "_DisplayRootStack");
        add(filterFrame, ZT_View_TagFilter::create(vm, &r), "_TagFilterView 1");
        add(info, ZT_View_PresetInspector::create(vm, &r), "_PresetInspectorView");
        add(browser, ZT_View_TextInput::create(vm, &r), "_SearchTextInput");
        add(browser, ZT_View_Label::create(vm, &r), "_DisplayPathLabel");
        add(browser, ZT_StateButton::Control::create(vm, &r), "_DatabaseUpdateIndicator");
        browser->receiveMessage(nullptr, ZT_ViewMessage_ViewInitialized, 0, nullptr);
    }
    static ZT_PresetViewsTest::PresetViewsOptions options() {
        ZT_PresetViewsTest::PresetViewsOptions o;
        o.categories = 3;
        return o;
    }
    // The search history's rows as the sqlite3 shell reads them:
    // "searchString|tagsIncluded|allInGroup" per row, oldest first.
    std::vector<std::string> history() {
        const std::string command = "sqlite3 -readonly '" + views.lib.databaseFile.string() +
                                    "' \"SELECT ifnull(searchString,'') || '|' || ifnull(tagsIncluded,'') "
                                    "|| '|' || ifnull(allInGroup,'') FROM searchHistory ORDER BY ID;\"";
        std::vector<std::string> rows;
        if (FILE* p = popen(command.c_str(), "r")) {
            char line[1024];
            while (std::fgets(line, sizeof line, p) != nullptr) {
                std::string s(line);
                while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
                rows.push_back(s);
            }
            pclose(p);
        }
        return rows;
    }
    void message(int32_t id, int32_t argument = 0) {
        browser->receiveMessage(nullptr, id, argument, const_cast<char*>(views.list->moduleName.c_str()));
    }

    ZT_PresetViewsTest::PresetViewsRig views;
    ZT_View_PresetBrowser* browser = nullptr;
};

TEST(PresetBrowser, FindsItsNamedChildrenAndDistributesTheColumns) {
    BrowserRig r;
    ZT_View_PresetBrowser& b = *r.browser;
    EXPECT_EQ(b.foundChildren(), 11);
    ASSERT_NE(b.getTagFilter(), nullptr);
    // The indicator has two states and reports the ready database.
    ASSERT_NE(b.getIndicator(), nullptr);
    EXPECT_EQ(b.getIndicator()->states.size(), 2u);
    EXPECT_EQ(b.getIndicator()->text, "ready");
    EXPECT_FLOAT_EQ(b.getProgress(b.getIndicator()), 1.0f);

    PreferencesSyncedValue& inspector =
        (*r.views.list->preferences)[PresetBrowserPreference::kShowPresetInspector];
    struct Row {
        bool inspectorShown;
        std::vector<int32_t> weights;
    };
    for (const Row& row : {Row{true, {1, 2, 1}}, Row{false, {1, 3, 0}}}) {
        inspector.store(row.inspectorShown);
        b.updateButtonStates();
        std::vector<int32_t> weights;
        for (const auto& c : b.getColumnWeights()) weights.push_back(c.weight);
        EXPECT_EQ(weights, row.weights);
        b.draw(r.views.vm->getGraphicsContext());
        EXPECT_EQ(b.getColumnWeights().back().column->shown, row.inspectorShown);
    }
    // Heights snap to whole rows of 16 between the margins.
    struct Snap {
        float height, columnHeight;
    };
    for (const Snap& s : {Snap{110, 96}, Snap{100, 80}}) {
        r.browser->setBounds({0, 200, 600, s.height});
        b.updateButtonStates();
        b.draw(r.views.vm->getGraphicsContext());
        EXPECT_EQ(b.getColumnWeights().front().column->getBounds().h, s.columnHeight) << s.height;
    }
}

TEST(PresetBrowser, TheSearchLifeCycleAsTheSearchHistoryShowsIt) {
    BrowserRig r;
    ZT_View_PresetBrowser& b = *r.browser;
    ZT_View_TextInput* field = b.getSearchField();
    ASSERT_NE(field, nullptr);
    const size_t before = r.history().size();

    // Escape with an empty tag filter starts no search.
    b.textInputChanged(field, "pad", true);
    EXPECT_EQ(r.history().size(), before);
    EXPECT_FALSE(b.getCurrentSearch());

    // Typing starts one; typing on edits the same row.
    b.textInputChanged(field, "pad", false);
    ASSERT_TRUE(b.getCurrentSearch());
    b.textInputChanged(field, "warm", false);
    std::vector<std::string> rows = r.history();
    ASSERT_EQ(rows.size(), before + 1);
    EXPECT_EQ(rows.back().substr(0, rows.back().find('|')).find("warm") != std::string::npos, true)
        << rows.back();

    // A saved search selected in the tree is adopted; a tag change then
    // starts a new search and leaves the saved one alone.
    const int64_t bright = r.views.database->tagDescription().findGroup("Character")->tags[1].tagID;
    std::shared_ptr<ZT_Presets::SearchItem> saved =
        r.views.database->savedSearches()->addSearch("bass", {bright}, {});
    ASSERT_TRUE(saved);
    r.views.list->handleSearchListChanged(r.views.database.get());
    PresetFolder* folder = PresetFolder::visit(r.views.list->rootFolder.get(), [&](PresetFolder* f) {
        auto* s = dynamic_cast<PresetSearchItemFolder*>(f);
        return s != nullptr && s->searchItem == saved;
    });
    ASSERT_NE(folder, nullptr);
    r.views.list->setSelectedFolder(folder, true);
    r.message(kMessageSelectedFolderChanged);
    EXPECT_EQ(b.getCurrentSearch(), saved);
    EXPECT_EQ(b.getTagFilter()->getSelectedTags(), std::vector<int64_t>{bright});
    const size_t withSaved = r.history().size();
    b.tagFilterChanged({}, {});
    EXPECT_NE(b.getCurrentSearch(), saved);
    EXPECT_EQ(r.history().size(), withSaved + 1);
    EXPECT_EQ(saved->tagsIncluded, std::vector<int64_t>{bright});

    // The next preset (115) ends the search and empties the tag filter; a
    // search with text stays in the history.
    r.message(kMessageNavigatedToFolder);
    EXPECT_FALSE(b.getCurrentSearch());
    EXPECT_EQ(r.history().size(), withSaved + 1);
    EXPECT_TRUE(b.getTagFilter()->getSelectedTags().empty());
    EXPECT_EQ(b.getTagFilter()->getOpenSubGroup(), -1);
    // Search mode without a search starts an empty one, which the end of
    // the search takes out of the history again.
    r.message(124);
    ASSERT_TRUE(b.getCurrentSearch());
    EXPECT_TRUE(b.isSearchMode());
    EXPECT_EQ(r.history().size(), withSaved + 2);
    r.message(kMessageNavigatedToFolder);
    EXPECT_EQ(r.history().size(), withSaved + 1);

    // A search that left the history (114) ends too.
    b.textInputChanged(field, "lead", false);
    ASSERT_TRUE(b.getCurrentSearch());
    r.views.database->searchHistory()->removeItem(b.getCurrentSearch()->ID);
    r.message(kMessageSearchListsChanged);
    EXPECT_FALSE(b.getCurrentSearch());
}

// Search texts that would change an SQL statement pasted together stay
// literal: the history stores them as typed, the list shows only presets
// of the display root, and the database file stays sound.
TEST(PresetBrowser, SearchTextsThatLookLikeSqlStayLiteral) {
    BrowserRig r;
    ZT_View_PresetBrowser& b = *r.browser;
    r.views.show("/Local");
    const std::string root = r.views.list->displayRootPath;
    for (const char* text : {"a ) OR ( b", "'", "x' OR '1'='1", "\"; DROP TABLE presets; --"}) {
        SCOPED_TRACE(text);
        b.textInputChanged(b.getSearchField(), text, false);
        ASSERT_TRUE(b.getCurrentSearch());
        for (const PresetListItem& row : r.views.list->displayedPresets)
            EXPECT_EQ(row.record->databaseFolder.rfind(root, 0), 0u) << row.record->name;
        r.message(kMessageNavigatedToFolder);
    }
    const std::string command = "sqlite3 -readonly '" + r.views.lib.databaseFile.string() +
                                "' 'PRAGMA integrity_check; SELECT count(*) > 0 FROM presets;'";
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, p) != nullptr) out += buffer;
        pclose(p);
    }
    EXPECT_EQ(out, "ok\n1\n");
}

}  // namespace
