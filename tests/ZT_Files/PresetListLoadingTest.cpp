// Loading presets through the list model into a real engine: the current
// preset and its bookkeeping, what reaches the engine's core parameters, the
// messages the views hear, the notices of a missing file and of a preset
// from a newer software version, and the module-preset and tuning lists.
#include <gtest/gtest.h>

#include <boost/filesystem.hpp>
#include <fstream>

#include "ZT_Files/PresetList/ZT_ModulePresetList.h"
#include "tests/ZT_Files/PresetListFixture.h"
#include "tests/support/TestSupport.h"

namespace {

using namespace ZT_Test;
namespace fs = boost::filesystem;

std::string loadingTestFile(const fs::path& p) {
    return readFile(p);
}

TEST(PresetListLoading, SelectingAFactoryPresetLoadsItIntoTheEngine) {
    PresetListFixture rig(3);  // Arpeggio, Bass, Brass
    ASSERT_TRUE(rig.database) << rig.lib.log();
    ModulePresetList& list = *rig.list;
    const PresetListItem* row = rig.row("/Local/Bass", "Deep Sub");
    ASSERT_TRUE(row);
    const std::string path = row->getFullPath();
    EXPECT_EQ(path, (rig.lib.local / "Bass" / "Deep Sub.vpt").string());
    rig.editor.clear();
    rig.host.states.clear();

    list.loadPreset(*row);

    ASSERT_EQ(rig.host.states.size(), 1u);
    EXPECT_EQ(rig.host.states[0].module, "Presets");
    EXPECT_EQ(rig.host.states[0].bytes, loadingTestFile(path));
    EXPECT_EQ(rig.host.undoSteps, std::vector<std::string>{"preset"});
    EXPECT_EQ(rig.host.coreText("PFile"), "Deep Sub.vpt");
    EXPECT_EQ(rig.host.coreText("PFold"), "/Local/Bass");
    // Both travel with the state the host saves, and come back with it.
    const std::vector<uint8_t> saved = rig.host.getStateInfo("Presets");
    rig.host.setComplexParameterText(rig.host.findParameter("PCore", "PFile"), "Other.vpt");
    rig.host.setComplexParameterText(rig.host.findParameter("PCore", "PFold"), "/Elsewhere");
    rig.host.setStateInfo(reinterpret_cast<const char*>(saved.data()), int32_t(saved.size()),
                          "Presets", 0);
    EXPECT_EQ(rig.host.coreText("PFile"), "Deep Sub.vpt");
    EXPECT_EQ(rig.host.coreText("PFold"), "/Local/Bass");
    EXPECT_EQ(list.currentPresetName, "Deep Sub");
    EXPECT_EQ(list.currentPresetExtension, ".vpt");
    EXPECT_EQ(list.currentPresetFolder, "/Local/Bass");
    EXPECT_EQ(list.currentPresetID,
              rig.database->findPresetIDByName("Deep Sub", ".vpt", "/Local/Bass"));
    EXPECT_EQ(list.selectedPaths, std::vector<std::string>{path});
    // The selection, then the list and (main list) the preset's name.
    const std::vector<int32_t> ids = rig.editor.messageIds();
    ASSERT_EQ(ids, (std::vector<int32_t>{126, 70, 63}));
    EXPECT_EQ(rig.editor.messages[1].argument, 1);
    EXPECT_EQ(rig.editor.messages[1].text, "Presets");
    EXPECT_EQ(rig.editor.messages[2].text, "Deep Sub");
    EXPECT_EQ(rig.editor.messages[0].data, &list);
    EXPECT_EQ(rig.host.interCom, std::vector<std::string>{"AudioMan|PRESET_CHANGED_VIA_GUI|"});
    EXPECT_TRUE(rig.editor.messageBoxes.empty());
    EXPECT_EQ(list.ownChangeDepth, 0);

    // The engine's echo of the list's own load is no outside change; a
    // report from outside afterwards is.
    list.ownChangeDepth = 1;
    list.selectPreset("Acid Line", "vpt", 0, false);
    EXPECT_EQ(list.currentPresetName, "Deep Sub");
    list.ownChangeDepth = 0;
    for (const auto& [given, stored] : std::vector<std::pair<std::string, std::string>>{
             {"vpt", ".vpt"}, {".vpt", ".vpt"}, {"", ""}}) {
        list.selectPreset("Acid Line", given, 0, false);
        EXPECT_EQ(list.currentPresetExtension, stored) << given;
    }
    list.selectPreset("Acid Line", "vpt", 0, false);
    EXPECT_EQ(list.currentPresetID,
              rig.database->findPresetIDByName("Acid Line", ".vpt", "/Local/Bass"));
    ASSERT_TRUE(list.loadedPresetState);  // the first report recorded the state once
    EXPECT_FALSE(list.loadedPresetState->state.empty());

    // By path: a displayed row's path loads that row; another path of the
    // library gets its id and folder from the database.
    list.loadPresetByPath((rig.lib.local / "Brass" / "Soft Horns.vpt").string());
    EXPECT_EQ(list.currentPresetFolder, "/Local/Brass");
    EXPECT_EQ(list.selectedFolderPath, "/Local/Brass");
    EXPECT_EQ(list.currentPresetID,
              rig.database->findPresetIDByName("Soft Horns", ".vpt", "/Local/Brass"));
    EXPECT_EQ(rig.host.coreText("PFile"), "Soft Horns.vpt");
    EXPECT_TRUE(list.selectedPaths.empty());

    // A file outside every root: no id, no folder.
    const fs::path outside = rig.lib.home() / "elsewhere" / "Stray.vpt";
    fs::create_directories(outside.parent_path());
    ZT_Test::copyFile(path, outside);
    list.loadPresetByPath(outside.string());
    EXPECT_FALSE(list.currentPresetIDValid());
    EXPECT_EQ(list.currentPresetFolder, "");
    EXPECT_EQ(list.selectedFolderPath, "");
    EXPECT_EQ(rig.host.states.back().bytes, loadingTestFile(outside));
}

TEST(PresetListLoading, AMissingFileOrDanglingLinkLoadsNothing) {
    PresetListFixture rig(2);  // Arpeggio, Bass
    ASSERT_TRUE(rig.database);
    ModulePresetList& list = *rig.list;
    const fs::path gone = rig.lib.local / "Bass" / "Gone.fxp";
    const fs::path link = rig.lib.local / "Bass" / "Dangling.vpt";
    fs::create_symlink(rig.lib.local / "Bass" / "nowhere.vpt", link);
    rig.host.states.clear();

    list.loadPresetByPath(gone.string());
    EXPECT_TRUE(rig.host.states.empty());
    ASSERT_EQ(rig.editor.messageBoxes.size(), 1u);
    EXPECT_EQ(rig.editor.messageBoxes[0], "Files/Folder Changed Error|File at " + gone.string() +
                                              " could not be found. Will refresh now.");
    EXPECT_TRUE(list.refreshRequested);
    // The decoder still names the file in "PFile".
    EXPECT_EQ(rig.host.coreText("PFile"), "Gone.fxp");

    list.refreshRequested = false;
    list.loadPresetByPath(link.string());
    EXPECT_TRUE(rig.host.states.empty());
    EXPECT_EQ(rig.editor.messageBoxes.size(), 1u);  // no notice for a dangling link
    EXPECT_FALSE(list.refreshRequested);
}

TEST(PresetListLoading, APresetOfANewerVersionIsLoadedWithANotice) {
    PresetListFixture rig(1);
    ASSERT_TRUE(rig.database);
    std::string text = readFile(rig.lib.local / "Arpeggio" / "Major Arp Up.vpt");
    const size_t at = text.find("Rev=12001");
    ASSERT_NE(at, std::string::npos);
    text.replace(at, 9, "Rev=12500");
    const fs::path newer = rig.lib.user / "Newer.vpt";
    writeFile(newer, text);
    rig.list->loadPresetByPath(newer.string());
    ASSERT_EQ(rig.editor.messageBoxes.size(), 1u);
    EXPECT_EQ(rig.editor.messageBoxes[0],
              "Plug-In too old for Preset!|This preset was created with a much newer software "
              "version. It may not sound as intended.");
    EXPECT_EQ(rig.host.states.back().bytes, text);  // loaded all the same

    // An extension in another letter case is no preset format: nothing is
    // decoded, "PFile" names it as it stands, and no notice comes.
    const fs::path upper = rig.lib.user / "Shout.VPT";
    ZT_Test::copyFile(newer, upper);
    const size_t before = rig.host.states.size();
    rig.list->loadPresetByPath(upper.string());
    EXPECT_EQ(rig.host.states.size(), before);
    EXPECT_EQ(rig.host.coreText("PFile"), "Shout.VPT");
    EXPECT_EQ(rig.editor.messageBoxes.size(), 1u);
}

TEST(PresetListLoading, ModulePresetAndTuningListsHandTheirOwnState) {
    ScopedHome home;
    EngineHost host;
    RecordingEditor editor(&host);
    const fs::path dir = home.home();
    writeFile(dir / "Saw.vpt", "#cm=Osc1\nWave=2\n");
    ModulePresetList modules(&editor, "Osc 1", "Osc", ModulePresetList::kModulePresets, 32);
    modules.loadPresetFile((dir / "Saw.vpt").string());
    ASSERT_EQ(host.states.size(), 1u);
    EXPECT_EQ(host.states[0].module, "Osc 1");
    EXPECT_EQ(host.states[0].bytes, "#cm=Osc1\nWave=2\n");

    // Tunings: nothing without the bound parameter, then the file's table
    // (the exact section wins, at most 150 semitones).
    ModulePresetList tunings(&editor, "Tuning", "Tuning", ModulePresetList::kTunings, 32);
    writeFile(dir / "Odd.tun",
              "[Exact Tuning]\nnote 69 = 6950.5\n[Tuning]\n; a comment\nnote 69 = 6900\n"
              "note 60=6000\nnote 128 = 1\nnote 61 high\nnote 127 = 20000\n  [End]\nnote 2 = 0\n");
    tunings.loadPresetFile((dir / "Odd.tun").string());
    EXPECT_TRUE(host.tuningTables.empty());
    tunings.tuningParameterIndex = EngineHost::kTuningParameter;
    tunings.loadPresetFile((dir / "Odd.tun").string());
    ASSERT_EQ(host.tuningTables.size(), 1u);
    const std::vector<float>& table = host.tuningTables[0].second;
    EXPECT_FLOAT_EQ(table[69], 69.505f);
    EXPECT_FLOAT_EQ(table[60], 60.0f);
    EXPECT_FLOAT_EQ(table[61], 61.0f);  // no "=": the line is left
    EXPECT_FLOAT_EQ(table[127], 150.0f);
    EXPECT_FLOAT_EQ(table[2], 2.0f);  // after the section's end

    // A list of no loading kind loads nothing.
    ModulePresetList none(&editor, "Nothing", "None", ModulePresetList::kNoPresetFiles, 32);
    none.loadPresetFile((dir / "Saw.vpt").string());
    EXPECT_EQ(host.states.size(), 1u);
}

}  // namespace
