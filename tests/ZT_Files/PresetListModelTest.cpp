// The list model's state around loading: a new list, the preference mirrors,
// the database's states and the ready procedure, folder selection and the
// selected rows, the display root from the core parameters and from the
// views, the list's file-system batches, and lists sharing one database.
#include <gtest/gtest.h>

#include <algorithm>
#include <boost/filesystem.hpp>

#include "ZT_Files/PresetFolders/PresetDBFolder.h"
#include "ZT_Files/PresetFolders/PresetRootFolder.h"
#include "ZT_Files/PresetList/ZT_ModulePresetList.h"
#include "ZentrixFrame/ZT_AudioMan.h"
#include "ZentrixFrame/ZT_parameter.h"
#include "tests/ZT_Files/PresetListFixture.h"
#include "tests/support/TestSupport.h"

namespace {

using namespace ZT_Test;
namespace fs = boost::filesystem;
using ZT_FilesystemObserver::ItemKind;

void modelTestSetCore(EngineHost& host, const char* parameter, const std::string& text) {
    host.setComplexParameterText(host.findParameter("PCore", parameter), text.c_str());
}

std::vector<std::string> modelTestExpanded(ModulePresetList& list) {
    std::vector<std::string> paths;
    PresetFolder::forEachFolder(list.rootFolder.get(), [&](PresetFolder* f) {
        if (f->isExpanded() && !f->isRoot()) paths.push_back(f->getPath());
    });
    std::sort(paths.begin(), paths.end());
    return paths;
}

TEST(PresetListModel, ANewListMirrorsThePreferences) {
    ScopedHome home;
    RecordingEditor editor;
    editor.preferences[{"PresetBrowser", "ShowTagInspector", 0}] = "yes";  // only "YES" is true
    editor.preferences[{"PresetBrowser", "ShowJunk", 0}] = "YES";
    auto list = std::make_unique<ModulePresetList>(&editor, "Presets", "main",
                                                   ModulePresetList::kMainPatches, 64);
    EXPECT_EQ(list->currentPresetName, "...");
    EXPECT_EQ(list->currentPresetExtension, "host");
    EXPECT_EQ(list->folderModuleShortName, "main");
    EXPECT_EQ(editor.timerClients, std::vector<ZT_TimerClient*>{list.get()});
    ModulePresetList::Preferences& p = *list->preferences;
    EXPECT_FALSE(p[PresetBrowserPreference::kShowTagInspector].value());
    EXPECT_TRUE(p[PresetBrowserPreference::kShowJunk].value());
    EXPECT_TRUE(p[PresetBrowserPreference::kGenerationalSave].value());       // default YES
    EXPECT_FALSE(p[PresetBrowserPreference::kDuplicateNamesFolder].value());  // default NO

    // The store tells the mirrors; "ShowJunk" refreshes the list, once per
    // change (the message 126 of the refresh tells).
    new PresetRootFolder(*list);
    editor.setPreference("PresetBrowser", "ShowJunk", "YES", 0, true);
    EXPECT_FALSE(editor.sent(kMessageSelectionChanged));
    editor.setPreference("PresetBrowser", "ShowJunk", "NO", 0, true);
    EXPECT_FALSE(list->showJunk());
    EXPECT_TRUE(editor.sent(kMessageSelectionChanged));
    editor.setPreference("PresetBrowser", "Slow Preset Scan", "YES", 0, true);
    EXPECT_TRUE(p[PresetBrowserPreference::kSlowPresetScan].value());

    list.reset();
    EXPECT_TRUE(editor.timerClients.empty());
    editor.setPreference("PresetBrowser", "ShowJunk", "YES", 0, true);  // no listener left

    // A store without preferences: every mirror keeps its default for good.
    RecordingEditor empty;
    empty.preferencesLoaded = false;
    ModulePresetList unloaded(&empty, "Presets", "main", ModulePresetList::kMainPatches, 64);
    empty.setPreference("PresetBrowser", "ShowJunk", "YES", 0, true);
    EXPECT_FALSE(unloaded.showJunk());
}

TEST(PresetListModel, TheReadyProcedureRebuildsExpandsAndSelects) {
    PresetListFixture rig(3);  // Arpeggio, Bass, Brass
    ASSERT_TRUE(rig.database);
    ModulePresetList& list = *rig.list;
    // Ready at once: the tree mirrors the library, the views heard it.
    ASSERT_TRUE(rig.folder("/Local/Bass"));
    EXPECT_TRUE(rig.editor.sent(kMessageDatabaseReady));
    EXPECT_TRUE(rig.editor.imagesMayLoad);
    EXPECT_FALSE(list.databaseReadyPending);
    // The default expansion level 1: the roots' folders open, nothing deeper.
    EXPECT_EQ(modelTestExpanded(list), (std::vector<std::string>{"/Local", "/User"}));

    fs::create_directories(rig.lib.local / "Bass" / "Deep" / "Deeper");
    rig.database->updateFolderCache();
    struct Level {
        const char* text;
        std::vector<std::string> expanded;
    };
    const std::vector<std::string> all = {"/Local",
                                          "/Local/Arpeggio",
                                          "/Local/Bass",
                                          "/Local/Bass/Deep",
                                          "/Local/Bass/Deep/Deeper",
                                          "/Local/Brass",
                                          "/User"};
    const Level levels[] = {
        {"none", {}},
        {"two down",
         {"/Local", "/Local/Arpeggio", "/Local/Bass", "/Local/Bass/Deep", "/Local/Brass", "/User"}},
        {"12", all},
        {"all levels", all},
        {"sideways", {}},
    };
    for (const Level& l : levels) {
        SCOPED_TRACE(l.text);
        rig.editor.preferences[{"PresetManager", "Folder Expansion Level", 1}] = l.text;
        rig.editor.clear();
        list.handleDatabaseStateChanged(rig.database.get(), ZT_Presets::kScanning);
        EXPECT_EQ(rig.editor.messages.at(0).id, kMessageDatabaseBusy);
        EXPECT_EQ(rig.editor.messages.at(0).argument, 0);
        list.handleDatabaseStateChanged(rig.database.get(), ZT_Presets::kReady);
        EXPECT_EQ(modelTestExpanded(list), l.expanded);
    }
    // A second "ready" without a busy state between changes nothing but the
    // count state.
    PresetFolder* bass = rig.folder("/Local/Bass");
    list.folderCountState = 0;
    rig.editor.clear();
    list.handleDatabaseStateChanged(rig.database.get(), ZT_Presets::kReady);
    EXPECT_EQ(rig.folder("/Local/Bass"), bass);
    EXPECT_EQ(list.folderCountState, 1);
    EXPECT_FALSE(rig.editor.sent(kMessageDatabaseReady));
    const std::pair<int32_t, std::pair<int32_t, int32_t>> busy[] = {
        {ZT_Presets::kReadingPresets, {kMessageDatabaseBusy, 1}},
        {ZT_Presets::kForeignScan, {kMessageDatabaseBusy, 2}},
        {ZT_Presets::kRebuilding, {kMessageDatabasePublishing, 0}},
    };
    for (const auto& [state, message] : busy) {
        rig.editor.clear();
        list.handleDatabaseStateChanged(rig.database.get(), state);
        ASSERT_EQ(rig.editor.messages.size(), 1u);
        EXPECT_EQ(rig.editor.messages[0].id, message.first);
        EXPECT_EQ(rig.editor.messages[0].argument, message.second);
        EXPECT_TRUE(list.databaseReadyPending);
    }

    // The selected folder survives the ready procedure by its path.
    list.setSelectedFolder(rig.folder("/Local/Brass"), true);
    list.handleDatabaseStateChanged(rig.database.get(), ZT_Presets::kReady);
    EXPECT_EQ(list.selectedFolderPath, "/Local/Brass");
    EXPECT_EQ(list.displayedPresets.size(), 2u);
}

TEST(PresetListModel, SelectedRowsFollowTheDisplayedFolder) {
    PresetListFixture rig(3);
    ASSERT_TRUE(rig.database);
    ModulePresetList& list = *rig.list;
    const PresetListItem* growl = rig.row("/Local/Bass", "Growl Bass");
    ASSERT_TRUE(growl);
    list.loadPreset(*growl);
    const std::string growlPath = growl->getFullPath();
    list.selectAll();
    EXPECT_EQ(list.selectedPaths.size(), list.displayedPresets.size());
    EXPECT_EQ(list.getSelection().size(), list.displayedPresets.size());

    // The same folder again keeps the selection, minus the rows gone.
    fs::remove(rig.lib.local / "Bass" / "FM Bass.vpt");
    rig.database->deletePreset(*rig.database->findPresetIDByName("FM Bass", ".vpt", "/Local/Bass"),
                               false);
    list.setSelectedFolder(rig.folder("/Local/Bass"), false);
    EXPECT_EQ(list.selectedPaths.size(), 5u);
    EXPECT_EQ(std::count(list.selectedPaths.begin(), list.selectedPaths.end(),
                         (rig.lib.local / "Bass" / "FM Bass.vpt").string()),
              0);

    // Another folder selects only the current preset's row, if it is there.
    rig.editor.clear();
    list.setSelectedFolder(rig.folder("/Local/Brass"), true);
    EXPECT_TRUE(list.selectedPaths.empty());
    EXPECT_TRUE(rig.editor.sent(kMessageSelectedFolderChanged));
    EXPECT_TRUE(rig.editor.sent(kMessagePresetsChanged));
    EXPECT_EQ(list.getSelection().size(), 0u);
    list.setSelectedFolder(rig.folder("/Local/Bass"), true);
    EXPECT_EQ(list.selectedPaths, std::vector<std::string>{growlPath});

    // Rows by path: name, extension and folder together.
    EXPECT_TRUE(list.findPresetByPath(growlPath));
    EXPECT_FALSE(list.findPresetByPath((rig.lib.local / "Brass" / "Growl Bass.vpt").string()));
    EXPECT_FALSE(list.findPresetByPath((rig.lib.local / "Bass" / "Growl Bass.fxp").string()));
    PresetListItem* deep =
        list.findPresetByPath((rig.lib.local / "Bass" / "Deep Sub.vpt").string());
    ASSERT_TRUE(deep);
    rig.editor.clear();
    list.removeFromSelection(deep);  // not selected: the views still hear of it
    EXPECT_EQ(rig.editor.messageIds(), std::vector<int32_t>{kMessageSelectionChanged});
    list.removeFromSelection(list.findPresetByPath(growlPath));
    EXPECT_TRUE(list.selectedPaths.empty());
}

// Where the list opens: while "PFold" names no folder, the first ready
// procedure leaves "/Local", which holds only the product's folder
// "Factory", for the factory bank's first category; a folder that "PFold"
// names is kept, and so is a folder selected after the first ready.
TEST(PresetListModel, TheListOpensOnTheFactoryBankUnlessAFolderWasChosen) {
    struct Case {
        const char* pfold;
        bool firstReady;
        const char* selected;  // null: the factory bank's first category
    };
    const Case cases[] = {
        {"", true, nullptr},
        {"/Nowhere", true, nullptr},
        {"/Local/Factory/Bass", true, "/Local/Factory/Bass"},
        {"", false, "/Local"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.pfold) + (c.firstReady ? " first ready" : " later ready"));
        PresetListFixture rig(1000, "Factory");
        ASSERT_TRUE(rig.database);
        ModulePresetList& list = *rig.list;
        PresetFolder* factory = rig.folder("/Local/Factory");
        ASSERT_NE(factory, nullptr);
        ASSERT_NE(factory->getFirstChild(), nullptr);
        const std::string first = factory->getFirstChild()->getPath();
        EXPECT_EQ(list.selectedFolderPath, first) << "the fixture's own ready procedure";

        // The ready procedure again, as an editor opening would run it.
        modelTestSetCore(rig.host, "PFold", c.pfold);
        list.setSelectedFolder(rig.folder("/Local"), true);
        ASSERT_TRUE(list.displayedPresets.empty());
        list.startFolderSettled = !c.firstReady;
        list.handleDatabaseReady(rig.database.get());
        EXPECT_EQ(list.selectedFolderPath, c.selected ? std::string(c.selected) : first);
        if (list.selectedFolderPath != "/Local") {
            EXPECT_FALSE(list.displayedPresets.empty());
        }
    }
}

TEST(PresetListModel, TheDisplayRootComesFromTheViewsAndTheCoreParameters) {
    PresetListFixture rig(3);
    ASSERT_TRUE(rig.database);
    ModulePresetList& list = *rig.list;
    PresetFolder* local = rig.folder("/Local");
    rig.editor.clear();
    list.folderCountState = 0;
    list.setDisplayRootFolder(local, false);
    EXPECT_EQ(list.displayRootPath, "/Local");
    EXPECT_EQ(rig.host.coreText("DFold"), "/Local");
    EXPECT_FALSE(rig.editor.sent(kMessageFoldersChanged));
    EXPECT_EQ(list.folderCountState, 1);
    list.folderCountState = 0;
    rig.editor.clear();
    list.setDisplayRootFolder(local, true);  // already the display root
    EXPECT_TRUE(rig.editor.messages.empty());
    EXPECT_EQ(list.folderCountState, 0);
    list.setDisplayRootFolder(list.rootFolder.get(), true);
    EXPECT_TRUE(rig.editor.sent(kMessageFoldersChanged));

    // "PFold" selects a folder (also without its leading "/", or by its last
    // name alone) while a file folder is selected; "DFold" makes the display
    // root.
    list.setSelectedFolder(rig.folder("/Local/Arpeggio"), true);
    struct Case {
        const char* pfold;
        const char* dfold;
        const char* selected;
        const char* displayRoot;
    };
    const Case cases[] = {
        {"Local/Bass", "", "/Local/Bass", "/"},
        {"/Elsewhere/Brass", "/Local", "/Local/Brass", "/Local"},
        {"/Nowhere", "/Local", "/Local/Brass", "/Local"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pfold);
        modelTestSetCore(rig.host, "PFold", c.pfold);
        modelTestSetCore(rig.host, "DFold", c.dfold);
        rig.editor.clear();
        list.setDisplayRootFolderFromAudioMan();
        EXPECT_EQ(list.selectedFolderPath, c.selected);
        EXPECT_EQ(list.displayRootPath, c.displayRoot);
        EXPECT_TRUE(list.selectedPaths.empty());
        EXPECT_TRUE(rig.editor.sent(kMessageSelectionChanged));
    }
    // The visible folders below the display root, the root itself left out.
    const std::vector<ModulePresetList::VisibleFolder> visible = list.getVisibleFolders(false);
    ASSERT_EQ(visible.size(), 3u);
    EXPECT_EQ(visible[0].folder->getPath(), "/Local/Arpeggio");
    EXPECT_EQ(visible[0].depth, 1);

    // The two switches of the browser.
    const bool before = (*list.preferences)[PresetBrowserPreference::kShowTagInspector].value();
    list.toggleTagInspector();  // the product's tag set has many groups: a plain flip
    EXPECT_NE((*list.preferences)[PresetBrowserPreference::kShowTagInspector].value(), before);
    EXPECT_STREQ(rig.editor.getPreference("PresetBrowser", "ShowTagInspector", 0),
                 before ? "NO" : "YES");
    EXPECT_TRUE(rig.editor.sent(kMessageTagInspectorToggled));
    rig.editor.clear();
    list.setShowEmptyFolders();
    EXPECT_STREQ(rig.editor.getPreference("PresetBrowser", "ShowEmptyFolders", 0), "NO");
    EXPECT_TRUE(rig.editor.sent(kMessageFoldersChanged));
}

TEST(PresetListModel, NotificationsReachTheViewsAndEveryListOfTheDatabase) {
    PresetListFixture rig(2);
    ASSERT_TRUE(rig.database);
    ModulePresetList& list = *rig.list;
    RecordingEditor otherEditor(&rig.host);
    auto other = std::make_unique<ModulePresetList>(&otherEditor, "Presets", "main",
                                                    ModulePresetList::kMainPatches, 64);
    makeDatabaseTree(*other, rig.lib.local.string(), rig.lib.user.string());
    attachDatabase(*other, otherEditor, rig.database);
    ASSERT_EQ(rig.database->delegates().size(), 2u);
    EXPECT_TRUE(other->folderAtPath("/Local/Bass", false));

    struct Step {
        const char* what;
        std::function<void()> call;
        std::vector<int32_t> heard;  // by this list's views
    };
    const Step steps[] = {
        {"list",
         [&] { list.handlePresetListChanged(rig.database.get()); },
         {126, kMessagePresetsChanged}},
        {"counts",
         [&] { list.handlePresetCountsChanged(rig.database.get()); },
         {kMessageListChanged}},
        {"searches",
         [&] { list.handleSearchListChanged(rig.database.get()); },
         {kMessageSearchListsChanged}},
        {"modified file",
         [&] {
             list.beginEvents();
             list.fileModified((rig.lib.local / "Bass" / "Deep Sub.vpt").string(), ItemKind::File);
             list.endEvents(false);
         },
         {kMessageListChanged}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        rig.editor.clear();
        s.call();
        std::vector<int32_t> ids = rig.editor.messageIds();
        ids.erase(std::remove(ids.begin(), ids.end(), int32_t(kMessageSelectionChanged)),
                  ids.end());
        std::vector<int32_t> expected = s.heard;
        expected.erase(std::remove(expected.begin(), expected.end(), 126), expected.end());
        EXPECT_EQ(ids, expected);
    }
    EXPECT_EQ(rig.editor.messages.empty() ? std::string() : rig.editor.messages[0].text, "Presets");

    // A new folder in a batch of the list's own: both lists' trees follow.
    fs::create_directories(rig.lib.local / "Bass" / "Sub");
    otherEditor.clear();
    list.beginEvents();
    list.fileCreated((rig.lib.local / "Bass" / "Sub").string(), ItemKind::Directory);
    list.endEvents(false);
    EXPECT_TRUE(rig.folder("/Local/Bass/Sub"));
    EXPECT_TRUE(other->folderAtPath("/Local/Bass/Sub", false));
    EXPECT_TRUE(otherEditor.sent(kMessageFoldersChanged));

    list.handleContentInstalled(rig.database.get());
    ASSERT_EQ(rig.editor.viewManagerMessages.size(), 1u);
    EXPECT_EQ(rig.editor.viewManagerMessages[0].id, kMessageContentInstalled);

    // The first list going leaves the other's notifications working.
    rig.list.reset();
    ASSERT_EQ(rig.database->delegates().size(), 1u);
    otherEditor.clear();
    other->handlePresetFoldersChanged(rig.database.get(), true);
    EXPECT_TRUE(otherEditor.sent(kMessageFoldersChanged));
    other.reset();
    EXPECT_TRUE(rig.database->delegates().empty());
}

}  // namespace
