// Next and previous across (collapsed) folders and at both ends of the
// library, the folder recount's time slice, finding rows, name suggestions,
// revert and the consolidation of meta headers.
#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include "ZT_Files/PresetFolders/PresetFileFolder.h"
#include "ZT_Files/PresetFolders/PresetMetaDataFolder.h"
#include "ZT_Files/PresetList/ZT_ModulePresetList.h"
#include "ZentrixFrame/ZT_parameter.h"
#include "tests/ZT_Files/PresetListFixture.h"

namespace fs = boost::filesystem;

namespace {

using namespace ZT_Test;

// "<folder>/<name>" of the current preset.
std::string currentPN(ModulePresetList& list) {
    return list.currentPresetFolder + "/" + list.currentPresetName;
}

std::vector<std::string> namesInPN(const fs::path& folder) {
    std::vector<std::string> names;
    for (const fs::directory_entry& e : fs::directory_iterator(folder))
        names.push_back(e.path().stem().string());
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return compareNamesLocalized(a, b) < 0;
    });
    return names;
}

}  // namespace

TEST(PresetNavigation, NextAndPreviousCrossCollapsedFoldersAndWrapAround) {
    PresetListFixture f(3);  // Arpeggio (3), Bass (6), Brass (2) below "Local"
    ASSERT_TRUE(f.database);
    ModulePresetList& list = *f.list;
    PresetFolder::forEachFolder(list.rootFolder.get(),
                                [](PresetFolder* x) { x->setExpanded(false); });
    const std::vector<std::string> arp = namesInPN(f.lib.local / "Arpeggio");
    const std::vector<std::string> bass = namesInPN(f.lib.local / "Bass");
    const std::vector<std::string> brass = namesInPN(f.lib.local / "Brass");

    // No current preset: the first of "Local".
    EXPECT_EQ(list.selectNextPreset(), -1);
    EXPECT_EQ(currentPN(list), "/Local/Arpeggio/" + arp[0]);
    EXPECT_EQ(list.selectNextPreset(), 1);
    EXPECT_EQ(list.selectNextPreset(), 2);
    // Into the next folder, collapsed as it is.
    EXPECT_EQ(list.selectNextPreset(), 0);
    EXPECT_EQ(currentPN(list), "/Local/Bass/" + bass[0]);
    EXPECT_EQ(f.host.states.back().bytes, readFile(f.lib.local / "Bass" / (bass[0] + ".vpt")));
    // Back over the folder boundary: the last of the folder before.
    EXPECT_EQ(list.selectPreviousPreset(), 2);
    EXPECT_EQ(currentPN(list), "/Local/Arpeggio/" + arp[2]);
    // Before the first preset of the library: the last of the whole tree.
    EXPECT_EQ(list.selectPreviousPreset(), 1);
    EXPECT_EQ(list.selectPreviousPreset(), 0);
    EXPECT_EQ(list.selectPreviousPreset(), -1);
    EXPECT_EQ(currentPN(list), "/Local/Brass/" + brass[1]);
    // After the last: the first of "Local" again.
    EXPECT_EQ(list.selectNextPreset(), -1);
    EXPECT_EQ(currentPN(list), "/Local/Arpeggio/" + arp[0]);

    // A row of the same name and extension, whatever the folder.
    list.setSelectedFolder(list.folderAtPath("/Local/Bass", false), true);
    const ModulePresetList::PresetIndex found =
        list.findPresetIndex("/elsewhere/" + bass[2] + ".vpt");
    EXPECT_EQ(found.index, 2);
    EXPECT_EQ(list.findPresetIndex("/x/" + bass[2] + ".fxp").index, -1);
}

// A fresh editor after a user install: one preset root, "User", holding the
// factory bank, the browser opened on its first folder, the initial sound
// (no preset loaded). Next and previous load the first and last row the
// browser shows; with a browser that shows none, the first and last preset
// of the library.
TEST(PresetNavigation, TheInitialSoundStepsToTheEndsOfTheShownListAfterAUserInstall) {
    struct Row {
        bool forward;
        const char* shown;   // the browser's folder
        const char* folder;  // where the loaded preset lies (below "User")
        bool first;          // its first row, else its last
    };
    const Row rows[] = {
        {true, nullptr, "Factory/Arpeggio", true},  // as the editor opened
        {false, nullptr, "Factory/Arpeggio", false},
        {true, "/User/Factory/Brass", "Factory/Brass", true},
        {false, "/User/Factory/Brass", "Factory/Brass", false},
        // "User" itself holds no presets: the library's ends.
        {true, "/User", "Factory/Arpeggio", true},
        {false, "/User", "Factory/Brass", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.forward ? "next" : "previous") + " shown " +
                     (row.shown ? row.shown : "(as opened)"));
        PresetListFixture f(PresetListFixture::UserInstall{3});  // Arpeggio, Bass, Brass
        ASSERT_TRUE(f.database);
        ModulePresetList& list = *f.list;
        ASSERT_EQ(f.list->folderAtPath("/Local", false), nullptr);
        ASSERT_EQ(list.currentPresetName, "...");
        ASSERT_EQ(list.selectedFolderPath, "/User/Factory/Arpeggio");
        if (row.shown) list.setSelectedFolder(f.folder(row.shown), true);
        if (row.forward)
            list.selectNextPreset();
        else
            list.selectPreviousPreset();
        const std::vector<std::string> names = namesInPN(f.lib.user / row.folder);
        const std::string expected = row.first ? names.front() : names.back();
        EXPECT_EQ(currentPN(list), "/User/" + std::string(row.folder) + "/" + expected);
        ASSERT_FALSE(f.host.states.empty());
        EXPECT_EQ(f.host.states.back().bytes,
                  readFile(f.lib.user / row.folder / (expected + ".vpt")));
        // And on from there.
        list.selectNextPreset();
        EXPECT_NE(currentPN(list), "/User/" + std::string(row.folder) + "/" + expected);
    }
}

TEST(PresetNavigation, FolderCountsStopAfterTheFirstCountPastTenMilliseconds) {
    PresetListFixture f(6);
    ModulePresetList& list = *f.list;
    std::vector<PresetFolder*> folders;
    PresetFolder::forEachFolder(list.rootFolder.get(), [&](PresetFolder* x) {
        x->shown = true;
        x->countStale = true;
    });
    // Each reading of the clock moves it on by 4 ms: the first recount ends
    // at 4 ms, the second at 8, the third at 12, past the slice.
    auto now = std::chrono::steady_clock::now();
    list.folderCountClock = [&] { return now += std::chrono::milliseconds(4); };
    list.folderCountState = 1;
    EXPECT_TRUE(list.updateFolderCounts(true));
    const std::vector<ModulePresetList::VisibleFolder> visible = list.getVisibleFolders(true);
    int counted = 0;
    for (const ModulePresetList::VisibleFolder& v : visible) counted += !v.folder->countStale;
    EXPECT_EQ(counted, 3);
    EXPECT_EQ(list.folderCountState, 2);
    // Later ticks go on where the slice ended, until nothing is stale.
    while (list.updateFolderCounts(true)) {
    }
    for (const ModulePresetList::VisibleFolder& v : visible) EXPECT_FALSE(v.folder->countStale);
    EXPECT_EQ(list.folderCountState, 0);
    EXPECT_FALSE(list.updateFolderCounts(true));
}

TEST(PresetNavigation, NamesRevertAndConsolidation) {
    PresetListFixture f(1);
    ModulePresetList& list = *f.list;
    // Generational names in the save folder ("User").
    writeFile(f.lib.user / "Pad.vpt", PresetLibrary::patchBody());
    list.currentPresetExtension = ".vpt";
    f.editor.setPreference("PresetBrowser", "Generational Save", "NO", 0, true);
    EXPECT_EQ(list.suggestPresetName(true, "Pad"), "Pad");
    f.editor.setPreference("PresetBrowser", "Generational Save", "YES", 0, true);
    EXPECT_EQ(list.suggestPresetName(true, "Pad"), "Pad 2");
    writeFile(f.lib.user / "Pad 2.vpt", PresetLibrary::patchBody());
    EXPECT_EQ(list.suggestPresetName(true, "Pad 2"), "Pad 3");
    EXPECT_EQ(list.suggestPresetName(true, "Lead"), "Lead");
    EXPECT_EQ(list.suggestPresetName(false, ""), "Presets");

    // Revert: the preset as it was loaded comes back.
    const PresetListItem* row = f.row("/Local/Arpeggio", namesInPN(f.lib.local / "Arpeggio")[0]);
    ASSERT_NE(row, nullptr);
    list.loadPreset(*row);
    list.storeLoadedPresetState();
    const std::vector<uint8_t> loaded = list.loadedPresetState->state;
    ZT_parameter* cutoff = f.host.findParameter("Filt1", "Cutoff");
    ASSERT_NE(cutoff, nullptr);
    f.host.setParameterValue(cutoff->ParamID, false, 12.0f);
    list.revertToLoadedPreset();
    EXPECT_EQ(f.host.states.back().bytes, std::string(loaded.begin(), loaded.end()));
    EXPECT_NE(f.host.getParameterValue(cutoff->ParamID, false), 12.0f);

    // Consolidation: the database's author written into each text preset
    // below the folders once, on a worker.
    const std::string name = namesInPN(f.lib.local / "Arpeggio")[1];
    const fs::path file = f.lib.local / "Arpeggio" / (name + ".vpt");
    const std::optional<int64_t> id = f.database->findPresetID(file.string());
    ASSERT_TRUE(id);
    f.database->setPresetField(*id, kPresetMetaAuthor, "Someone Else");
    list.consolidatePresets(
        {list.folderAtPath("/Local", false), list.folderAtPath("/Local/Arpeggio", false)});
    ASSERT_TRUE(waitUntil([&] { return !list.consolidationRunning(); }));
    EXPECT_NE(readFile(file).find("Someone Else"), std::string::npos);
}

TEST(PresetNavigation, ChangesByAnotherConnectionReloadTheTree) {
    PresetListFixture f(1);
    ModulePresetList& list = *f.list;
    list.checkExternalChanges();  // nothing changed: nothing happens
    EXPECT_FALSE(f.editor.sent(kMessageSearchListsChanged));
    // Another connection to the file (as another process has it) adds a
    // folder with a preset.
    writeFile(f.lib.user / "Theirs" / "Tune.vpt", PresetLibrary::patchBody());
    {
        ZT_Presets::Database other(f.lib.databaseFile.string());
        other.addPresetRoot("/Local", f.lib.local.string());
        other.addPresetRoot("/User", f.lib.user.string());
        ASSERT_TRUE(
            other.insertPresetFile((f.lib.user / "Theirs" / "Tune.vpt").string(), 0, false));
    }
    f.editor.clear();
    list.checkExternalChanges();
    EXPECT_TRUE(f.editor.sent(kMessageSearchListsChanged));
    EXPECT_TRUE(f.database->findPresetID((f.lib.user / "Theirs" / "Tune.vpt").string()));
}

// A sound saved in the user root shows twice in the tree: in "User", the
// first folder, and as the one preset of "[no Bank]", the last. Each press
// loads another sound, across that preset and the wrap around it, both
// ways.
TEST(PresetNavigation, EachStepLoadsAnotherSoundAcrossAPresetShownTwice) {
    PresetListFixture f(PresetListFixture::UserInstall{2});  // Arpeggio (3), Bass (6)
    ASSERT_TRUE(f.database);
    ModulePresetList& list = *f.list;
    auto banks = std::make_unique<PresetBankParentFolder>();
    banks->setParent(list.rootFolder.get(), true);
    auto* bank =
        static_cast<PresetBankParentFolder*>(list.rootFolder->appendChild(std::move(banks)));
    ASSERT_TRUE(list.savePreset("My First", false, false, f.folder("/User")));
    bank->rebuildChildren();
    PresetFolder* noBank = bank->find("[no Bank]", false);
    ASSERT_NE(noBank, nullptr);
    const std::vector<PresetListItem> unbanked = noBank->getPresets();
    ASSERT_EQ(unbanked.size(), 1u);
    ASSERT_EQ(unbanked.front().record->name, "My First");
    const std::string first = "/User/My First";
    ASSERT_EQ(currentPN(list), first);

    for (const bool forward : {true, false}) {
        SCOPED_TRACE(forward ? "next" : "previous");
        std::string before = currentPN(list);
        int passes = 0;
        // Twice round the tree: My First, 9 factory presets in their
        // folders, the same 9 in "Bank/Factory", My First in "[no Bank]".
        for (int press = 0; press < 40; ++press) {
            const size_t loads = f.host.states.size();
            if (forward)
                list.selectNextPreset();
            else
                list.selectPreviousPreset();
            EXPECT_EQ(f.host.states.size(), loads + 1) << press;
            EXPECT_NE(currentPN(list), before) << "press " << press << " stayed on " << before;
            before = currentPN(list);
            passes += before == first;
        }
        EXPECT_GE(passes, 2);
    }
}
