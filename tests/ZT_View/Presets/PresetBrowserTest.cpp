// The preset browser container over the real "Presets" list of a factory
// bank, its named children made as a script would name them: the children
// found, the column weights and the 16-point height snap, and the search
// life cycle as the database's search history table shows it (read with
// the sqlite3 shell), and the field's text after a change of the tag
// filter; and the same container read from a GUI-script
// fixture with all its children: its menus, restore label and pictures,
// the tag filter's rows after each change of them, and children freed in
// the editor, or moved out of it, forgotten.
#include <gtest/gtest.h>

#include <algorithm>
#include <boost/filesystem.hpp>
#include <cstring>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "Platform/ZT_RunLoop.h"
#include "ZT_Files/Database/ZT_PresetDatabase.h"
#include "ZT_Files/Database/ZT_SearchLists.h"
#include "ZT_Files/Database/ZT_SearchText.h"
#include "ZT_Files/PresetFolders/PresetFolder.h"
#include "ZT_Files/PresetFolders/PresetListItem.h"
#include "ZT_Files/PresetFolders/PresetRootFolder.h"
#include "ZT_Files/PresetFolders/PresetSearchFolder.h"
#include "ZT_Files/PresetList/ZT_PreferencesSyncedValue.h"
#include "ZT_Files/Presets/ZT_TagDescription.h"
#include "ZT_View/Controls/Presets/ZT_View_PresetBrowser.h"
#include "ZT_View/Controls/Presets/ZT_View_PresetInspector.h"
#include "ZT_View/Controls/Buttons/ZT_StateButton.h"
#include "ZT_View/Controls/Buttons/ZT_View_Button.h"
#include "ZT_View/Controls/Text/ZT_View_Header.h"
#include "ZT_View/Controls/Text/ZT_View_Label.h"
#include "ZT_View/Controls/ZT_ControlFactories.h"
#include "ZT_View/ViewMan/ZT_ViewMessages.h"
#include "ZT_View/ZT_MenuItem.h"
#include "tests/ZT_View/Controls/EditorPicture.h"
#include "tests/ZT_View/Presets/PresetViewsRig.h"
#include "tests/support/EditorHistory.h"
#include "tests/support/TestSupport.h"

namespace {

// A saved search of that text, tags and tag groups, selected in the
// list's tree (the list tells the browser, 116); none when it was not
// stored or has no folder.
std::shared_ptr<ZT_Presets::SearchItem> browserSelectSavedSearch(
    ZT_PresetViewsTest::PresetViewsRig& views, const std::string& text,
    const std::vector<int64_t>& tags, const std::vector<int64_t>& groups) {
    std::shared_ptr<ZT_Presets::SearchItem> saved =
        views.database->savedSearches()->addSearch(text, tags, groups);
    if (!saved) return nullptr;
    views.list->handleSearchListChanged(views.database.get());
    PresetFolder* folder = PresetFolder::visit(views.list->rootFolder.get(), [&](PresetFolder* f) {
        auto* s = dynamic_cast<PresetSearchItemFolder*>(f);
        return s != nullptr && s->searchItem == saved;
    });
    if (folder == nullptr) return nullptr;
    views.list->setSelectedFolder(folder, true);
    return saved;
}

struct BrowserRig {
    explicit BrowserRig(ZT_Rect bounds = {0, 200, 600, 110}, int32_t columns = 4,
                        int categories = 3)
        : views(options(categories)) {
        ZT_Test::addSearchFolders(*views.list, *views.database);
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
        ZT_ViewControl* tree =
            add(browser, ZT_Layout::Stack::create(vm, &r), "_PresetManagerStack");
        add(browser, ZT_Layout::Stack::create(vm, &r), "_PresetSelectorStack");
        ZT_ViewControl* info =
            add(browser, ZT_Layout::Stack::create(vm, &r), "_PresetInspectorStack");
        ZT_ViewControl* treeFrame =
            add(tree, ZT_Layout::Stack::create(vm, &r), "_PresetManagerFrameStack");
        ZT_ViewControl* filterFrame =
            add(tree, ZT_Layout::Stack::create(vm, &r), "_TagFilterFrameStack");
        add(treeFrame, ZT_Layout::Stack::create(vm, &r), "_DisplayRootStack");
        add(filterFrame, ZT_View_TagFilter::create(vm, &r), "_TagFilterView 1");
        add(info, ZT_View_PresetInspector::create(vm, &r), "_PresetInspectorView");
        add(browser, ZT_View_TextInput::create(vm, &r), "_SearchTextInput");
        add(browser, ZT_View_Label::create(vm, &r), "_DisplayPathLabel");
        add(browser, ZT_StateButton::Control::create(vm, &r), "_DatabaseUpdateIndicator");
        browser->receiveMessage(nullptr, ZT_ViewMessage_ViewInitialized, 0, nullptr);
    }
    static ZT_PresetViewsTest::PresetViewsOptions options(int categories) {
        ZT_PresetViewsTest::PresetViewsOptions o;
        o.categories = categories;
        return o;
    }
    // The search history's rows as the sqlite3 shell reads them:
    // "searchString|tagsIncluded|allInGroup" per row, oldest first, once
    // the edits the search field hands to the database's writer thread are
    // reported stored on the main loop.
    std::vector<std::string> history() {
        settle();
        std::vector<std::string> rows;
        std::istringstream lines(
            views.lib
                .shell("SELECT ifnull(searchString,'') || '|' || ifnull(tagsIncluded,'') || '|' || "
                       "ifnull(allInGroup,'') FROM searchHistory ORDER BY ID;")
                .value_or(""));
        for (std::string line; std::getline(lines, line);) rows.push_back(line);
        return rows;
    }
    void settle() {
        EXPECT_TRUE(ZT_Platform::RunLoop::main().runUntil(
            [&] { return views.database->pendingWrites() == 0; }, 60.0));
    }
    void message(int32_t id, int32_t argument = 0) {
        browser->receiveMessage(nullptr, id, argument,
                                const_cast<char*>(views.list->moduleName.c_str()));
    }
    // A saved search of that text and tags, selected in the tree (116); none
    // when it was not stored or has no folder.
    std::shared_ptr<ZT_Presets::SearchItem> selectSavedSearch(const std::string& text,
                                                              const std::vector<int64_t>& tags) {
        return browserSelectSavedSearch(views, text, tags, {});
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
    std::shared_ptr<ZT_Presets::SearchItem> saved = r.selectSavedSearch("bass", {bright});
    ASSERT_TRUE(saved);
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
    r.views.list->handleSearchListChanged(r.views.database.get());  // the list tells (114)
    EXPECT_FALSE(b.getCurrentSearch());
}

// The field as the platform's open field drives it: each change of its
// text as it is typed (message 69), then the end of the edit (67): Return
// leaves the text in the field's buffer, Escape the text from before.
struct BrowserFieldTyping {
    ZT_View_TextInput* field;
    void type(const std::string& text) const {
        field->receiveMessage(nullptr, ZT_ViewMessage_TextInputEdited, 0,
                              const_cast<char*>(text.c_str()));
    }
    void pressReturn(const std::string& text) const {
        field->setText(text);
        field->receiveMessage(nullptr, ZT_ViewMessage_TextInputEnded, 0, nullptr);
    }
    void pressEscape() const {
        field->receiveMessage(nullptr, ZT_ViewMessage_TextInputEnded, 1, nullptr);
    }
};

// The field narrows the list as one types, before Return: the first
// change starts a search, the next ones edit it in place; Return keeps it;
// Escape takes the typed search out of the history and selects the folder
// from before the typing again.
TEST(PresetBrowser, TheFieldNarrowsAsOneTypes) {
    BrowserRig r;
    ZT_View_PresetBrowser& b = *r.browser;
    const BrowserFieldTyping field{b.getSearchField()};
    r.views.show("/Local/Bass");
    const std::string folder = r.views.list->selectedFolderPath;
    const std::vector<std::string> bass = r.views.displayedNames();
    ASSERT_GT(bass.size(), 1u);
    const size_t before = r.history().size();

    // Escape after typing: back to the folder, the history as it was.
    field.type("a");
    ASSERT_TRUE(b.getCurrentSearch());
    const int64_t id = b.getCurrentSearch()->ID;
    field.type("ac");
    field.type("aci");
    EXPECT_EQ(b.getCurrentSearch()->ID, id);  // edited in place
    EXPECT_EQ(b.getCurrentSearch()->searchString, "aci");
    EXPECT_EQ(r.views.displayedNames(), std::vector<std::string>{"Acid Line"});
    field.pressEscape();
    EXPECT_FALSE(b.getCurrentSearch());
    EXPECT_EQ(r.views.list->selectedFolderPath, folder);
    EXPECT_EQ(r.views.displayedNames(), bass);
    EXPECT_EQ(r.history().size(), before);

    // Typed, then Return: the search stays, as one row.
    for (const char* text : {"a", "ac", "aci", "acid"}) field.type(text);
    ASSERT_TRUE(b.getCurrentSearch());
    EXPECT_EQ(r.views.displayedNames(), std::vector<std::string>{"Acid Line"});
    field.pressReturn("acid");
    ASSERT_TRUE(b.getCurrentSearch());
    EXPECT_EQ(b.getCurrentSearch()->userInput, "acid");
    EXPECT_EQ(r.views.displayedNames(), std::vector<std::string>{"Acid Line"});
    EXPECT_EQ(b.getSearchField()->getText(), "acid");
    EXPECT_EQ(r.history().size(), before + 1);

    // Typing on in the kept search edits it; Escape takes it back to what
    // it was before this typing.
    field.type("acid xyz");
    EXPECT_TRUE(r.views.displayedNames().empty());
    field.pressEscape();
    ASSERT_TRUE(b.getCurrentSearch());
    EXPECT_EQ(b.getCurrentSearch()->userInput, "acid");
    EXPECT_EQ(r.views.displayedNames(), std::vector<std::string>{"Acid Line"});
    EXPECT_EQ(r.history().size(), before + 1);
}

// A text over the bounds finds nothing, never everything: the list is
// empty, the search's row says "search too complex", and Return tells why.
TEST(PresetBrowser, ASearchTooComplexShowsAnEmptyList) {
    BrowserRig r;
    ZT_View_PresetBrowser& b = *r.browser;
    const BrowserFieldTyping field{b.getSearchField()};
    ZT_ViewMan& vm = *r.views.vm;
    r.views.show("/Local");
    const std::string within = std::string(size_t(ZT_Presets::kMaxSearchDepth), '(') + "acid" +
                               std::string(size_t(ZT_Presets::kMaxSearchDepth), ')');
    // (More than 256 terms do not fit the field's 256 bytes: the term bound
    // guards stored searches, PresetSearchText and the presets tool test it.)
    struct Case {
        std::string label;
        std::string text;
        std::vector<std::string> shown;
        bool tooComplex;
    } const cases[] = {
        {"nested at the bound", within, {"Acid Line"}, false},
        {"nested over the bound", "(" + within + ")", {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const size_t boxes = vm.countQueuedModalBoxes();
        field.type(c.text);
        ASSERT_TRUE(b.getCurrentSearch());
        EXPECT_EQ(r.views.displayedNames(), c.shown);
        auto* folder = dynamic_cast<PresetSearchItemFolder*>(
            r.views.list->folderAtPath(r.views.list->selectedFolderPath, false));
        ASSERT_NE(folder, nullptr);
        EXPECT_EQ(folder->label == ZT_Presets::kSearchTooComplex, c.tooComplex) << folder->label;
        EXPECT_EQ(vm.countQueuedModalBoxes(), boxes);  // nothing while typing
        field.pressReturn(c.text);
        EXPECT_EQ(r.views.displayedNames(), c.shown);
        EXPECT_EQ(vm.countQueuedModalBoxes(), boxes + (c.tooComplex ? 1u : 0u));
        r.message(kMessageNavigatedToFolder);
    }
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
    // A plain text under the display root finds what it names (the check
    // above can fail).
    b.textInputChanged(b.getSearchField(), "Acid", false);
    EXPECT_EQ(r.views.displayedNames(), std::vector<std::string>{"Acid Line"});
    r.settle();
    EXPECT_EQ(
        r.views.lib.shell("PRAGMA integrity_check; SELECT count(*) > 0 FROM presets;").value_or(""),
        "ok\n1\n");
}

}  // namespace

namespace {

// The fixture script's browser (scripts/PresetBrowser.txt) read by the GUI
// script reader, over the "Presets" list of the factory bank.
struct ScriptedBrowser {
    explicit ScriptedBrowser(float gscale = 0.0f) : views(options(gscale)) {
        ZT_Test::addSearchFolders(*views.list, *views.database);
        browser = dynamic_cast<ZT_View_PresetBrowser*>(
            ZT_ViewMan::findViewNode(views.vm->getRootControl(), "Browser"));
    }
    static ZT_PresetViewsTest::PresetViewsOptions options(float gscale) {
        ZT_ControlFactories::provideControlFactories();
        ZT_PresetViewsTest::PresetViewsOptions o;
        o.categories = 3;
        o.gscale = gscale;
        o.script = ZT_Test::readFile(ZT_Test::sourceDir() /
                                     "tests/ZT_View/Presets/scripts/PresetBrowser.txt");
        return o;
    }
    template <class T>
    T* child(const char* name) {
        return dynamic_cast<T*>(ZT_ViewMan::findViewNode(views.vm->getRootControl(), name));
    }
    void message(int32_t id) {
        browser->receiveMessage(nullptr, id, 0, const_cast<char*>(views.list->moduleName.c_str()));
    }
    vec2 centreOf(const char* name) {
        const ZT_Rect r = child<ZT_ViewControl>(name)->getBounds();
        return {r.x + r.w * 0.5f, r.y + r.h * 0.5f};
    }
    // A frame as the editor's view paints it: the layout pass, then the
    // rectangles asked for.
    void frame() {
        ZT_Test::TestViewMan& vm = *views.vm;
        for (ZT_LayoutClient* c : std::vector<ZT_LayoutClient*>(vm.getLayoutClients())) c->layout();
        views.tick();
    }
    // A click of the mouse on the middle of the control, then a frame.
    void clickAt(const ZT_ViewControl* c) {
        ASSERT_NE(c, nullptr);
        const ZT_Rect r = c->getBounds();
        vec2 p = {r.x + r.w * 0.5f, r.y + r.h * 0.5f};
        views.vm->handleMouseDown(&p, 0);
        views.vm->handleMouseUp(&p, 0);
        frame();
    }
    // A saved search of that text, tags and tag groups, selected in the
    // folder tree, then a frame; none when it was not stored or has no
    // folder.
    std::shared_ptr<ZT_Presets::SearchItem> selectSavedSearch(const std::string& text,
                                                              const std::vector<int64_t>& tags,
                                                              const std::vector<int64_t>& groups) {
        std::shared_ptr<ZT_Presets::SearchItem> saved =
            browserSelectSavedSearch(views, text, tags, groups);
        frame();
        return saved;
    }

    ZT_PresetViewsTest::PresetViewsRig views;
    ZT_View_PresetBrowser* browser = nullptr;
};

// The entries of the last menu shown, " (checked)" and " (disabled)" added.
std::vector<std::string> browserMenuShown(ZT_Test::TestViewMan& vm) {
    std::vector<std::string> entries;
    const std::vector<std::string>& texts = vm.getShownMenus().back();
    const std::vector<uint32_t>& flags = vm.shownFlags.back();
    for (size_t k = 0; k < texts.size(); ++k) {
        std::string e = texts[k];
        if (k < flags.size() && (flags[k] & ZT_MenuItem::kChecked) != 0) e += " (checked)";
        if (k < flags.size() && (flags[k] & ZT_MenuItem::kDisabled) != 0) e += " (disabled)";
        entries.push_back(e);
    }
    return entries;
}

}  // namespace

// Every named child the script makes is found with its type, the browser
// is their delegate and gives the buttons their actions, and the columns
// are laid out over the script's stacks. Painted in both modes at scales 1
// and 2 (ZT_UPDATE_GOLDENS=1 rewrites the pictures).
TEST(PresetBrowser, TheScriptFixtureBuildsAllTwentyFourChildrenAndPaintsInBothModes) {
    struct Row {
        float gscale;
        bool search;
        const char* golden;
    };
    for (const Row& row :
         {Row{0.0f, false, "ZT_View/Presets/goldens/browser-directory-scale1.png"},
          Row{10.0f, false, "ZT_View/Presets/goldens/browser-directory-scale2.png"},
          Row{0.0f, true, "ZT_View/Presets/goldens/browser-search-scale1.png"},
          Row{10.0f, true, "ZT_View/Presets/goldens/browser-search-scale2.png"}}) {
        SCOPED_TRACE(row.golden);
        ScriptedBrowser s(row.gscale);
        ASSERT_NE(s.browser, nullptr);
        ZT_View_PresetBrowser& b = *s.browser;
        EXPECT_EQ(b.foundChildren(), 24);
        ASSERT_NE(b.getTagFilter(), nullptr);
        ASSERT_NE(b.getSearchField(), nullptr);
        EXPECT_TRUE(b.getSearchField()->isActive());
        EXPECT_EQ(b.getIndicator()->text, "ready");
        EXPECT_EQ(s.child<ZT_View_Button>("_SearchButton")->menuDelegate, nullptr);
        EXPECT_EQ(s.child<ZT_View_Button>("_ViewMenuButtonPS")->menuDelegate, &b);
        EXPECT_EQ(s.child<ZT_View_Button>("_ViewMenuButtonPI")->menuDelegate, &b);

        s.views.folder("/Local")->setExpanded(true);
        s.views.show("/Local/Bass");
        ASSERT_FALSE(s.views.list->displayedPresets.empty());
        s.views.selector->mouseDown(s.views.rowCentre(0), 0);
        if (row.search) {
            s.message(124);
            const int64_t bright =
                s.views.database->tagDescription().findGroup("Character")->tags[1].tagID;
            b.getTagFilter()->setSelectedTags({bright}, {});
            b.tagFilterChanged({bright}, {});
        }
        s.views.tick();
        const std::string picture = ZT_ControlsTest::editorPicture(*s.views.vm);
        // Three columns of weights 1, 2, 1 over 4 units of (640 - 3 * 6 - 2 * 6) / 4.
        const auto& columns = b.getColumnWeights();
        ASSERT_EQ(columns.size(), 3u);
        EXPECT_EQ(columns[0].column->getBounds().w, 152);
        EXPECT_EQ(columns[1].column->getBounds().w, 311);
        EXPECT_EQ(columns[1].column->getBounds().x, 164);
        EXPECT_EQ(columns[0].column->getBounds().h, 272);
        EXPECT_EQ(s.child<ZT_ViewControl>("_TagFilterFrameStack")->isVisible(false), row.search);
        EXPECT_EQ(s.child<ZT_ViewControl>("_PresetManagerFrameStack")->isVisible(false),
                  !row.search);
        EXPECT_TRUE(ZT_Test::matchesGolden(row.golden, picture));
    }
}

// The view menu shows and hides the inspector column and its own button;
// the path menu walks up from the display root; the restore label names
// the preset recorded when the browser was shown, which 113 goes back to.
TEST(PresetBrowser, ViewMenuPathMenuAndRestoreLabel) {
    ScriptedBrowser s;
    ASSERT_NE(s.browser, nullptr);
    ZT_View_PresetBrowser& b = *s.browser;
    ZT_Test::TestViewMan& vm = *s.views.vm;
    auto* ps = s.child<ZT_View_Button>("_ViewMenuButtonPS");
    auto* pi = s.child<ZT_View_Button>("_ViewMenuButtonPI");
    const auto weights = [&] {
        std::vector<int32_t> w;
        for (const auto& c : b.getColumnWeights()) w.push_back(c.weight);
        return w;
    };
    EXPECT_TRUE(pi->isVisible(false));
    EXPECT_FALSE(ps->isVisible(false));

    vm.answerMenuWith("Show Preset Info");
    EXPECT_TRUE(b.performMenu(pi, s.centreOf("_ViewMenuButtonPI"), 0).handled);
    EXPECT_EQ(browserMenuShown(vm),
              (std::vector<std::string>{"Show Preset Info (checked)",
                                        "Show Tags In Preset Info (checked)"}));
    EXPECT_EQ(weights(), (std::vector<int32_t>{1, 3, 0}));
    EXPECT_TRUE(ps->isVisible(false));
    EXPECT_FALSE(pi->isVisible(false));
    // With the inspector hidden its tag entry is disabled; nothing chosen.
    vm.answerMenuWithNothing();
    const ZT_View_MenuDelegate::Result none = b.performMenu(ps, s.centreOf("_ViewMenuButtonPS"), 0);
    EXPECT_TRUE(none.handled);
    EXPECT_FALSE(none.track);
    EXPECT_EQ(browserMenuShown(vm),
              (std::vector<std::string>{"Show Preset Info",
                                        "Show Tags In Preset Info (checked) (disabled)"}));
    vm.answerMenuWith("Show Preset Info");
    b.performMenu(ps, s.centreOf("_ViewMenuButtonPS"), 0);
    EXPECT_EQ(weights(), (std::vector<int32_t>{1, 2, 1}));

    // The path menu: one entry per folder from the display root up.
    ModulePresetList& list = *s.views.list;
    auto* rootStack = s.child<ZT_ViewControl>("_DisplayRootStack");
    // At the root the display-root row stays hidden, also after the view
    // menu showed the folder frame again.
    EXPECT_FALSE(rootStack->isVisible(false));
    list.setDisplayRootFolder(s.views.folder("/Local/Bass"), true);
    s.views.tick();
    EXPECT_TRUE(rootStack->isVisible(false));
    EXPECT_EQ(std::string(s.child<ZT_View_Label>("_DisplayPathLabel")->getText()),
              list.displayRootPath);
    vm.answerMenuWith("Local");
    b.mouseDown(s.centreOf("_DisplayPathLabel"), ZT_Modifier::Control);
    EXPECT_EQ(vm.getShownMenus().back(), (std::vector<std::string>{"Bass", "Local", "/"}));
    EXPECT_EQ(list.displayRootPath, "/Local");
    // A plain click selects the display root.
    s.views.show("/Local/Bass");
    b.mouseDown(s.centreOf("_DisplayPathLabel"), 0);
    EXPECT_EQ(list.selectedFolderPath, "/Local");

    // Restore: hiding and showing the browser records the loaded preset.
    s.views.show("/Local/Bass");
    s.views.selector->mouseDown(s.views.rowCentre(0), 0);
    const std::string first = list.currentPresetName;
    ASSERT_FALSE(first.empty());
    b.setVisible(false, ZT_ViewControl::kAllLayers, false);
    EXPECT_FALSE(list.loadedPresetState);
    b.setVisible(true, ZT_ViewControl::kAllLayers, false);
    ASSERT_TRUE(list.loadedPresetState);
    EXPECT_EQ(std::string(s.child<ZT_View_Label>("_RestoreLabel")->getText()), first);
    s.views.selector->mouseDown(s.views.rowCentre(1), 0);
    ASSERT_NE(list.currentPresetName, first);
    // The RESTORE button's action reaches the browser as message 113.
    vec2 restore = s.centreOf("_RestoreButton");
    vm.handleMouseDown(&restore, 0);
    vm.handleMouseUp(&restore, 0);
    s.views.tick();
    EXPECT_EQ(list.currentPresetName, first);

    // A parent shown over the browser (a pane opening) shows every control
    // under it; the next paint puts the other mode's frame and the view-menu
    // button away again.
    b.ZT_ViewControl::setVisible(true, ZT_ViewControl::kAllLayers, false);
    ASSERT_TRUE(s.child<ZT_ViewControl>("_TagFilterFrameStack")->isVisible(false));
    vm.redrawAll();
    s.views.tick();
    EXPECT_FALSE(s.child<ZT_ViewControl>("_TagFilterFrameStack")->isVisible(false));
    EXPECT_FALSE(ps->isVisible(false));
    EXPECT_TRUE(pi->isVisible(false));
}

// The named children are script controls the GUI editor may delete: one
// freed when its deletion leaves the history is forgotten, and the browser
// goes on searching, painting and ticking without it. A child moved out of
// the browser outlives it without keeping it as its delegate.
TEST(PresetBrowser, NamedChildrenFreedOrMovedOutAreForgotten) {
    ScriptedBrowser s;
    ASSERT_NE(s.browser, nullptr);
    ZT_View_PresetBrowser& b = *s.browser;
    ZT_Test::TestViewMan& vm = *s.views.vm;
    ASSERT_EQ(b.foundChildren(), 24);
    auto* mover = s.child<ZT_ViewControl>("_ClearFolderButton");
    ZT_Test::deleteThroughHistory(vm, s.child<ZT_ViewControl>("_SearchTextInput"), mover);
    ASSERT_EQ(vm.countUndoGroups(), 10);
    EXPECT_EQ(b.foundChildren(), 23);
    EXPECT_EQ(b.getSearchField(), nullptr);
    s.message(124);  // search mode: the field would be read
    s.views.tick();
    vm.redrawAll();

    auto* menuButton = s.child<ZT_View_Button>("_ViewMenuButtonPI");
    ASSERT_EQ(menuButton->menuDelegate, &b);
    menuButton->unlink();
    vm.getRootControl()->addControl(menuButton, ZT_ViewControl::kAllLayers, false);
    ZT_Test::deleteThroughHistory(vm, &b, menuButton);
    s.browser = nullptr;
    EXPECT_EQ(menuButton->menuDelegate, nullptr);
    vm.answerMenuWithNothing();
    const ZT_Rect r = menuButton->getBounds();
    vec2 p = {r.x + r.w / 2, r.y + r.h / 2};
    if (vm.handleMouseDown(&p, 0)) vm.handleMouseUp(&p, 0);
    s.views.tick();
}

namespace {

// The names of the presets `pulsemire-presets search TEXT` prints, over a
// local domain holding the factory bank that the rig's list shows (the
// tool's folders are the rig's home's); status 2 (refused) gives none.
std::vector<std::string> presetsToolFinds(const ZT_PresetViewsTest::PresetViewsRig& views,
                                          const std::string& text) {
    namespace fs = boost::filesystem;
    const fs::path local = views.lib.home() / "local-domain";
    const fs::path scripts = local / "Vorn" / "Pulsemire" / "Scripts";
    if (!fs::exists(scripts)) {
        fs::create_directories(scripts);
        ZT_Test::copyFile(views.lib.tagDefinition(), scripts / "Pulsemire_Presets.tags");
        ZT_Test::copyFile(views.lib.nksMap(), scripts / "Pulsemire.nksmap");
        ZT_Test::copyTree(views.lib.local, local / "Audio/Presets/Vorn/Pulsemire/Factory");
    }
    const ZT_Test::ProgramRun run = ZT_Test::runProgramWithOutput(
        {ZT_PRESETS_PROGRAM, "search", text}, {}, views.lib.home() / "tool-output.txt", 120);
    EXPECT_TRUE(run.status == 0 || run.status == 2) << text << "\n" << run.output;
    std::vector<std::string> names;
    std::istringstream lines(run.output);
    for (std::string line; std::getline(lines, line);)
        if (!line.empty() && line[0] == '/') names.push_back(fs::path(line).stem().string());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

// One reading of a search text: typed into the browser's field and given to
// the presets tool, each text finds the same presets, a category's name
// alone included (its presets carry its sub-categories' tags); Return
// keeps the search and the text, and a second Return finds the same again.
TEST(PresetBrowser, TheFieldAndThePresetsToolFindTheSamePresets) {
    BrowserRig r({0, 200, 600, 110}, 4, 1000);  // the whole factory bank
    ZT_View_PresetBrowser& b = *r.browser;
    const BrowserFieldTyping field{b.getSearchField()};
    r.views.show("/Local");
    struct Case {
        const char* text;
        size_t found;
    } const cases[] = {
        {"#Bass", 8},              // a category alone: every sub-category
        {"#Bass:any", 8},          // the same, said in full
        {"#Category:Bass", 8},     // named as a category
        {"#Pad", 7},               //
        {"#Pad:\"Warm Pad\"", 3},  // one sub-category
        {"#Soft", 14},             // a character tag
        {"#Character:Soft", 14},   // the same with its group
        {"acid", 1},               // words
        {"pad #Soft", 4},          // words and a tag
    };
    for (const bool searchMode : {false, true}) {
        if (searchMode) r.message(124);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.text) + (searchMode ? " (search mode)" : ""));
            std::string typed;
            for (const char ch : std::string(c.text)) field.type(typed += ch);
            field.pressReturn(c.text);
            ASSERT_TRUE(b.getCurrentSearch());
            std::vector<std::string> shown = r.views.displayedNames();
            std::sort(shown.begin(), shown.end());
            EXPECT_EQ(shown.size(), c.found);
            if (!searchMode) EXPECT_EQ(shown, presetsToolFinds(r.views, c.text));
            EXPECT_EQ(b.getSearchField()->getText(), c.text);
            // Return again, without typing: the same search.
            field.pressReturn(b.getSearchField()->getText());
            std::vector<std::string> again = r.views.displayedNames();
            std::sort(again.begin(), again.end());
            EXPECT_EQ(again, shown);
            r.message(kMessageNavigatedToFolder);
        }
    }
}

namespace {

// The tag filter's button of that text in a row, as a click finds it.
ZT_StateButton::Control* browserFilterButton(ZT_ViewControl* row, const std::string& text) {
    for (ZT_ViewControl* c = row != nullptr ? row->getFirstChildControl() : nullptr; c != nullptr;
         c = c->getNextControl())
        if (auto* b = dynamic_cast<ZT_StateButton::Control*>(c); b != nullptr && b->text == text)
            return b;
    return nullptr;
}

}  // namespace

// A change of the tag filter leaves the field saying what the browser
// searches: Return on the field's text, without typing, finds what shows.
// "#Bass" and Return in search mode puts the category into the filter;
// taken out of the filter again, it must leave the field too (the field
// read "#Bass" while all 48 presets showed). The other ways into a change:
// no search yet (the first tag starts one), and a saved search taken from
// its folder (a tag starts a new search from its text).
TEST(PresetBrowser, AfterATagFilterChangeTheFieldSaysWhatTheBrowserSearches) {
    BrowserRig r({0, 200, 600, 110}, 4, 1000);  // the whole factory bank
    ZT_View_PresetBrowser& b = *r.browser;
    ZT_View_TagFilter& filter = *b.getTagFilter();
    const BrowserFieldTyping field{b.getSearchField()};
    r.views.show("/Local");
    r.message(124);  // search mode
    // The script's end reaches every control: the filter builds its buttons.
    filter.receiveMessage(nullptr, ZT_ViewMessage_ViewInitialized, 0, nullptr);
    filter.layout();
    const auto click = [&](ZT_ViewControl* row, const char* text) {
        ZT_StateButton::Control* button = browserFilterButton(row, text);
        ASSERT_NE(button, nullptr) << text;
        filter.handleItemClicked(button, {0, 0}, 0);
        filter.layout();
    };
    // Return on the field's text, without typing: the presets shown stay.
    const auto fieldSaysWhatShows = [&](const std::string& step) -> size_t {
        SCOPED_TRACE(step);
        EXPECT_TRUE(b.getCurrentSearch());
        const std::string text = b.getSearchField()->getText();
        const std::vector<std::string> shown = r.views.displayedNames();
        field.pressReturn(text);
        EXPECT_EQ(r.views.displayedNames(), shown) << "the field reads \"" << text << "\"";
        return shown.size();
    };

    // The browser's own search: the category typed, then opened and closed
    // in the filter, which leaves it empty.
    std::string typed;
    for (const char ch : std::string("#Bass")) field.type(typed += ch);
    field.pressReturn("#Bass");
    ASSERT_EQ(r.views.displayedNames().size(), 8u);
    click(filter.getSubGroupRow(), "Bass");
    click(filter.getSubGroupRow(), "Bass");
    ASSERT_TRUE(filter.getSelectedSubGroups().empty());
    EXPECT_EQ(fieldSaysWhatShows("#Bass, then the filter emptied"), 48u) << "the whole bank";

    // No search yet: the first tag starts one.
    r.message(kMessageNavigatedToFolder);
    ASSERT_FALSE(b.getCurrentSearch());
    click(filter.getSectionRow("Character"), "Soft");
    EXPECT_EQ(fieldSaysWhatShows("a tag without a search"), 14u);

    // A saved search adopted from its folder: a tag starts a new one from
    // its text.
    r.message(kMessageNavigatedToFolder);
    std::shared_ptr<ZT_Presets::SearchItem> saved = r.selectSavedSearch("#Pad warm", {});
    ASSERT_TRUE(saved);
    ASSERT_EQ(b.getCurrentSearch(), saved);
    click(filter.getSectionRow("Character"), "Soft");
    EXPECT_NE(b.getCurrentSearch(), saved);
    EXPECT_EQ(b.getSearchField()->getText(), "warm");
    fieldSaysWhatShows("a tag after a saved search");
}

namespace {

// What the tag filter shows, read from its controls: every visible
// control's band down the panel (a header's title line, each row or
// separator of a section), and every visible button's rectangle.
struct TagFilterPicture {
    struct Band {
        std::string what;
        float top, bottom;
    };
    struct Button {
        std::string row, text;
        ZT_Rect bounds;
        ZT_View_TagFilter::ItemType type;
        int64_t id;  // "TagID" or "SubGroupID"
    };
    std::vector<Band> bands;
    std::vector<Button> buttons;
    std::vector<std::string> headers;
};

TagFilterPicture tagFilterPicture(const ZT_View_TagFilter& filter) {
    TagFilterPicture p;
    ZT_Layout::Stack* stack = filter.getMainStack();
    for (ZT_ViewControl* c = stack != nullptr ? stack->getFirstChildControl() : nullptr;
         c != nullptr; c = c->getNextControl()) {
        auto* header = dynamic_cast<ZT_View_Header*>(c);
        if (header == nullptr || !header->isVisible(true)) continue;
        const ZT_Rect h = header->getBounds();
        p.headers.push_back(header->getTitle());
        p.bands.push_back({header->getTitle() + " title", h.y, h.y + header->headerHeight});
        ZT_ViewControl* content = header->getFirstChildControl();
        if (content == nullptr || !content->isVisible(true)) continue;
        for (ZT_ViewControl* row = content->getFirstChildControl(); row != nullptr;
             row = row->getNextControl()) {
            if (!row->isVisible(true)) continue;
            // An empty row takes no room; a row of buttons that takes none
            // leaves its buttons outside it.
            const ZT_Rect r = row->getBounds();
            if (r.h > 0.0f) p.bands.push_back({row->getName(), r.y, r.y + r.h});
            for (ZT_ViewControl* b = row->getFirstChildControl(); b != nullptr;
                 b = b->getNextControl())
                if (b->isVisible(true))
                    p.buttons.push_back({row->getName(),
                                         static_cast<ZT_StateButton::Control*>(b)->text,
                                         b->getBounds(), ZT_View_TagFilter::itemTypeOf(b),
                                         ZT_View_TagFilter::itemIdOf(b)});
        }
    }
    return p;
}

// Every band of the filter in a place of its own, each button inside its
// own row, no button over another, and the first header still shown at
// the top of the panel.
::testing::AssertionResult tagFilterRowsApart(const ZT_View_TagFilter& filter) {
    const TagFilterPicture p = tagFilterPicture(filter);
    if (p.headers.empty() || p.headers.front() != "CATEGORIES")
        return ::testing::AssertionFailure() << "the CATEGORIES header is not the first shown";
    if (p.bands.front().top < filter.getContentRect().y)
        return ::testing::AssertionFailure() << "the CATEGORIES header lies above the panel";
    for (size_t i = 0; i < p.bands.size(); ++i)
        for (size_t k = i + 1; k < p.bands.size(); ++k)
            if (p.bands[i].top < p.bands[k].bottom && p.bands[k].top < p.bands[i].bottom)
                return ::testing::AssertionFailure()
                       << p.bands[i].what << " (" << p.bands[i].top << " to " << p.bands[i].bottom
                       << ") overlaps " << p.bands[k].what << " (" << p.bands[k].top << " to "
                       << p.bands[k].bottom << ")";
    for (const TagFilterPicture::Button& button : p.buttons) {
        const ZT_Rect& b = button.bounds;
        const bool inItsRow = std::any_of(p.bands.begin(), p.bands.end(), [&](const auto& band) {
            return band.what == button.row && b.y >= band.top && b.y + b.h <= band.bottom;
        });
        if (!inItsRow)
            return ::testing::AssertionFailure() << "'" << button.text << "' at y " << b.y
                                                 << " lies outside its row " << button.row;
    }
    for (size_t i = 0; i < p.buttons.size(); ++i)
        for (size_t k = i + 1; k < p.buttons.size(); ++k) {
            const ZT_Rect& a = p.buttons[i].bounds;
            const ZT_Rect& b = p.buttons[k].bounds;
            if (a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h)
                return ::testing::AssertionFailure()
                       << "'" << p.buttons[i].text << "' overlaps '" << p.buttons[k].text << "'";
        }
    return ::testing::AssertionSuccess();
}

}  // namespace

// The tag filter's rows after each change of them: clicking the picked
// "Bass" in search mode drew its tags over the category rows and covered
// the CATEGORIES header until the mode changed (a row its section's stack
// moved kept its buttons where it was). After every step, clicked with the
// mouse as a user would and painted as the editor's frame paints, every
// row lies in its own band, and the filter looks as it does after a
// change of mode has laid it out again (the first time search mode showed
// it, the filter also kept the script's width, not its column's). Changes
// made in directory mode (a saved search with a category tag selected in
// the tree) show as well once search mode shows the filter.
TEST(PresetBrowser, TheTagFiltersRowsStayApartAfterEveryChange) {
    ScriptedBrowser s;
    ASSERT_NE(s.browser, nullptr);
    ZT_View_PresetBrowser& b = *s.browser;
    ZT_Test::TestViewMan& vm = *s.views.vm;
    ZT_View_TagFilter& filter = *b.getTagFilter();
    const BrowserFieldTyping field{b.getSearchField()};
    const auto frame = [&] { s.frame(); };
    const auto clickAt = [&](const ZT_ViewControl* c) { s.clickAt(c); };
    const auto clickTag = [&](ZT_ViewControl* row, const char* text) {
        clickAt(browserFilterButton(row, text));
    };
    // The filter's pixels now, and once a change of mode has laid the
    // panel out again.
    const auto filterPixels = [&] {
        ZT_ControlsTest::editorPicture(vm);
        ZT_Context& c = *vm.getGraphicsContext();
        const ZT_Rect r = filter.getBounds();
        std::vector<uint8_t> pixels;
        for (int y = static_cast<int>(r.y); y < static_cast<int>(r.y + r.h); ++y) {
            const uint8_t* row = c.getPixels() + static_cast<size_t>(y) * c.getPixelStride() * 4;
            pixels.insert(pixels.end(), row + static_cast<size_t>(r.x) * 4,
                          row + static_cast<size_t>(r.x + r.w) * 4);
        }
        return pixels;
    };
    const auto picturesAgree = [&]() -> ::testing::AssertionResult {
        const std::vector<uint8_t> now = filterPixels();
        clickAt(s.child<ZT_ViewControl>("_DirectoryButton"));
        clickAt(s.child<ZT_ViewControl>("_SearchButton"));
        if (filterPixels() == now) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the filter looks different after a change of mode";
    };
    const auto rows = [&] { return filter.getSubGroupRow(); };
    const auto openRow = [&] { return filter.getOpenSubGroupRow(); };
    const auto selectedRow = [&] { return filter.getSelectedCategoriesRow(); };
    frame();
    clickAt(s.child<ZT_ViewControl>("_SearchButton"));
    ASSERT_TRUE(filter.isVisible(false));
    ASSERT_NE(rows(), nullptr);
    EXPECT_TRUE(tagFilterRowsApart(filter));

    const auto subBass = [&] {
        for (const ZT_Tags::Tag& t : s.views.database->tagDescription().findGroup("Bass")->tags)
            if (t.name == "Sub Bass") return t.tagID;
        return int64_t{-1};
    }();
    struct Step {
        const char* what;
        std::function<void()> act;
    };
    const Step steps[] = {
        {"Bass picked", [&] { clickTag(rows(), "Bass"); }},
        {"one of its tags picked", [&] { clickTag(openRow(), "Sub Bass"); }},
        {"Pad picked as well", [&] { clickTag(rows(), "Pad"); }},
        {"the picked Bass clicked", [&] { clickTag(rows(), "Bass"); }},
        {"the picked Bass clicked again", [&] { clickTag(rows(), "Bass"); }},
        {"the tag taken out with its remove button",
         [&] {
             ZT_ViewControl* tag = browserFilterButton(selectedRow(), "Bass:Sub Bass");
             clickAt(tag != nullptr ? tag->getNextControl() : nullptr);
         }},
        {"a category typed into the field",
         [&] {
             field.pressReturn("#Pad");
             frame();
         }},
        {"a saved search with a category tag selected in directory mode",
         [&] {
             clickAt(s.child<ZT_ViewControl>("_DirectoryButton"));
             ASSERT_TRUE(s.selectSavedSearch("low", {subBass}, {}));
             ASSERT_EQ(filter.getSelectedTags(), std::vector<int64_t>{subBass});
             clickAt(s.child<ZT_ViewControl>("_SearchButton"));
         }},
        {"the picked Bass clicked after it", [&] { clickTag(rows(), "Bass"); }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        ASSERT_TRUE(filter.isVisible(false));
        EXPECT_TRUE(tagFilterRowsApart(filter));
        EXPECT_TRUE(picturesAgree());
        EXPECT_TRUE(tagFilterRowsApart(filter));
    }
}

namespace {

// How often each tag shows among the filter's visible tag buttons (a
// section's tags, the open sub-group's tags): a group drawn twice shows its
// tags twice. The picked category tags' row repeats a tag on purpose, with
// a remove button, and is not counted.
std::map<int64_t, int> tagFilterShownTagCounts(const ZT_View_TagFilter& filter) {
    std::map<int64_t, int> counts;
    for (const TagFilterPicture::Button& button : tagFilterPicture(filter).buttons)
        if (button.type == ZT_View_TagFilter::ItemType::Tag ||
            button.type == ZT_View_TagFilter::ItemType::SubGroupTag)
            ++counts[button.id];
    return counts;
}

}  // namespace

// A saved search of any tag group, selected in the folder tree, then shown
// in search mode: each group is drawn once. A search of the Features or
// Character group ("Mono with Glide", "Dark Sounds") opened that group as
// if it were a category's sub-group, and its tags showed a second time
// under CATEGORIES. Every group of the tag set, by one of its tags and as
// a whole group; a category's sub-group opens below the categories, no
// other group does.
TEST(PresetBrowser, ASavedSearchOfAnyGroupDrawsEachGroupOnce) {
    ScriptedBrowser s;
    ASSERT_NE(s.browser, nullptr);
    ZT_View_PresetBrowser& b = *s.browser;
    ZT_View_TagFilter& filter = *b.getTagFilter();
    const ZT_Tags::Description& d = s.views.database->tagDescription();
    const ZT_Tags::TagGroup* categories = d.findGroup("Categories");
    ASSERT_NE(categories, nullptr);
    s.frame();
    int rows = 0;
    for (const auto& group : d.groups) {
        if (group->tags.empty()) continue;
        const bool subGroup = group->parentID && *group->parentID == categories->tagGroupID;
        for (const bool wholeGroup : {false, true}) {
            // Only a category's sub-group is searched as a whole group.
            if (wholeGroup && !subGroup) continue;
            SCOPED_TRACE(group->name + (wholeGroup ? " as a whole group" : " by a tag"));
            ++rows;
            s.clickAt(s.child<ZT_ViewControl>("_DirectoryButton"));
            std::shared_ptr<ZT_Presets::SearchItem> saved =
                wholeGroup ? s.selectSavedSearch("", {}, {group->tagGroupID})
                           : s.selectSavedSearch("", {group->tags[0].tagID}, {});
            ASSERT_TRUE(saved);
            s.clickAt(s.child<ZT_ViewControl>("_SearchButton"));
            ASSERT_TRUE(filter.isVisible(false));
            ASSERT_EQ(b.getCurrentSearch(), saved);

            for (const auto& [tag, count] : tagFilterShownTagCounts(filter))
                EXPECT_EQ(count, 1) << "tag " << tag << " of "
                                    << ZT_Tags::Description::getTagName(
                                           d.groups, tag, ZT_Tags::Description::kQualified);
            EXPECT_EQ(filter.getOpenSubGroup(), subGroup ? group->tagGroupID : -1);
            EXPECT_TRUE(tagFilterRowsApart(filter));
            s.views.database->savedSearches()->removeItem(saved->ID);
            s.views.list->handleSearchListChanged(s.views.database.get());
        }
    }
    // The factory tag set's groups: the categories' sub-groups, Features,
    // Character and Favourites.
    EXPECT_GT(rows, 4);
}
