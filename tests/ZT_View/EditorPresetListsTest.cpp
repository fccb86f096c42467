// The editor's preset lists are the preset manager's: the main list an
// editor over the product's engine asks for at its set-up is backed by the
// product's preset database in the (isolated) home, a second editor shares
// it, presets load, save and export through the editor's door, the tuning
// list hands a ".tun" table to the engine's tuning parameter itself, and an
// editor that goes first lets its lists go.
#include <gtest/gtest.h>

#include <boost/filesystem.hpp>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Instrument/Pulsemire_AudioMan.h"
#include "Instrument/Pulsemire_EngineFactory.h"
#include "Platform/ZT_RunLoop.h"
#include "ZT_Files/Database/ZT_PresetDatabase.h"
#include "ZT_Files/PresetList/ZT_ModulePresetList.h"
#include "ZT_Files/PresetList/ZT_PresetHost.h"
#include "ZT_View/Interface/ZT_View_EngineInterface.h"
#include "ZT_View/Presets/ZT_View_PresetLists.h"
#include "ZentrixFrame/ZT_AudioMan.h"
#include "ZentrixFrame/ZT_ControllerLayout.h"
#include "ZentrixFrame/ZT_parameter.h"
#include "tests/ZentrixFrame/LogCapture.h"
#include "tests/support/TestSupport.h"
#include "tests/support/TestViewMan.h"

namespace fs = boost::filesystem;

namespace {

// An engaged product engine with its door and a headless editor over a
// data folder whose "Scripts" hold the product's tag set, in a home of its
// own.
struct PresetEditorEPL {
    ZT_Test::LogCapture log;
    ZT_Platform::RunLoop loop{ZT_Platform::RunLoop::ClockMode::Manual};
    std::unique_ptr<ZT_AudioMan> engine;
    std::unique_ptr<ZT_View_EngineInterface> door;
    std::unique_ptr<ZT_Test::TestViewMan> vm;

    PresetEditorEPL() {
        const fs::path content =
            ZT_Test::sourceDir() / "Content" / "Vorn" / "Pulsemire" / "Scripts";
        fs::create_directories(scripts());
        for (const char* file : {"Pulsemire_Presets.tags", "Pulsemire.nksmap"})
            ZT_Test::copyFile(content / file, scripts() / file);
        engine = Pulsemire_createEngine(Pulsemire_AudioMan::kProductID);
        engine->setRunLoop(&loop);
        engine->engage();
        open();
    }
    ~PresetEditorEPL() {
        vm.reset();  // the editor goes before its door and engine
        door.reset();
        engine->stopTimer();
    }
    void open() {
        door = std::make_unique<ZT_View_EngineInterface>(engine.get());
        vm = std::make_unique<ZT_Test::TestViewMan>(door.get(), engine->getProcessDescription());
        vm->script = [](ZT_Test::TestViewMan&, ZT_ViewControl*) {};
        vm->setUpGUI(data().string());
    }
    fs::path home() const { return log.home().home(); }
    fs::path data() const { return home() / "data"; }
    fs::path scripts() const { return data() / "Scripts"; }
    fs::path localPresets() const {
        return home() / "local-domain" / "Audio" / "Presets" / "Vorn" / "Pulsemire";
    }
    ModulePresetList* mainList() { return door->findModulePresetList("Presets"); }
    bool ready(ModulePresetList& list) {
        return ZT_Test::waitUntil([&] {
            ZT_Platform::RunLoop::main().runDue();
            vm->timerUpdate();
            return list.database && list.database->lastToldState() == ZT_Presets::kReady;
        });
    }
    std::string coreText(const char* name) {
        const ZT_parameter* p = engine->findParameter("PCore", name);
        const auto* text =
            p ? static_cast<const char*>(engine->getParameterValueComplex(p->ParamID)) : nullptr;
        return text ? std::string(text, strnlen(text, size_t(p->maxValue))) : std::string();
    }
};

}  // namespace

TEST(EditorPresetLists, TheMainListIsTheProductDatabaseInTheHomeAndPresetsLoadAndSave) {
    PresetEditorEPL e;
    const fs::path acid =
        ZT_Test::sourceDir() / "Content/Audio/Presets/Vorn/Pulsemire/Factory/Bass/Acid Line.vpt";
    fs::create_directories(e.localPresets() / "Factory");
    ZT_Test::copyFile(acid, e.localPresets() / "Factory" / "Acid Line.vpt");
    e.vm.reset();
    e.open();

    ModulePresetList* list = e.mainList();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->listKind, ModulePresetList::kMainPatches);
    ASSERT_TRUE(list->database);
    EXPECT_EQ(fs::path(list->database->path()).parent_path().parent_path(),
              e.home() / ".local" / "share" / "Vorn" / "Pulsemire");
    ASSERT_TRUE(e.ready(*list));

    // A host's report of its preset, with the file's extension, is the
    // list's at the next tick while it shows none of its own.
    ASSERT_EQ(list->currentPresetName, "...");
    ZT_PresetLists::setPendingSelection(list, "Programs/Acid Line", ".fxp");
    e.vm->timerUpdate();
    EXPECT_EQ(list->currentPresetName, "Acid Line");
    EXPECT_EQ(list->currentPresetExtension, ".fxp");

    // A preset of the database loads into the engine through the door.
    list->loadPresetByPath((e.localPresets() / "Factory" / "Acid Line.vpt").string());
    EXPECT_EQ(e.coreText("PFile"), "Acid Line.vpt");
    EXPECT_EQ(list->currentPresetName, "Acid Line");

    // Saved through the editor's seam into the user folder, as patch text.
    ASSERT_TRUE(ZT_PresetLists::savePreset(list, "Mine"));
    const std::vector<std::string> saved = [&] {
        std::vector<std::string> found;
        for (const auto& entry : fs::recursive_directory_iterator(e.home()))
            if (entry.path().filename() == "Mine.vpt") found.push_back(entry.path().string());
        return found;
    }();
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_NE(ZT_Test::readFile(saved[0]).find("#cm=VCC"), std::string::npos);

    // The engine's controller pages reach the NKS export through the door.
    std::vector<ZT_ControllerLayoutPage> pages, expected;
    e.engine->getControllerLayout(5, 8, expected);
    ASSERT_NE(list->viewManager->presetHost(), nullptr);
    list->viewManager->presetHost()->getControllerLayout(pages);
    ASSERT_EQ(pages.size(), expected.size());
    EXPECT_EQ(pages[0].name, expected[0].name);

    // A second editor of the same product shares the database.
    ZT_View_EngineInterface door2(e.engine.get());
    auto vm2 = std::make_unique<ZT_Test::TestViewMan>(&door2, e.engine->getProcessDescription());
    vm2->script = [](ZT_Test::TestViewMan&, ZT_ViewControl*) {};
    vm2->setUpGUI(e.data().string());
    ModulePresetList* other = door2.findModulePresetList("Presets");
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->database, list->database);
    vm2.reset();  // the editor goes first: its lists leave it before it goes
    EXPECT_EQ(door2.getNumModulePresetLists(), 0);
}

// The tuning list hands the table to the very parameter the door bound it
// to: a ".tun" note of 6950 cents puts note 69 half a semitone up in the
// voice circuit's tuning table, and the parameter after it keeps its value.
TEST(EditorPresetLists, ATuningReachesTheParameterTheDoorBoundItTo) {
    PresetEditorEPL e;
    ZT_parameter* table = e.engine->findParameter("VCC", "MTunT");
    ASSERT_NE(table, nullptr);
    const ZT_parameter* next = e.engine->getParamInfo(table->ParamID + 1, false);
    ASSERT_NE(next, nullptr);
    const float nextBefore = e.engine->getParameterValue(next->ParamID, false);

    EXPECT_STREQ(e.door->getTuningPresetListName(table), "Tuning");
    ModulePresetList* list = e.door->findModulePresetList("Tuning");
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(list->tuningParameterIndex.has_value());
    EXPECT_EQ(*list->tuningParameterIndex, table->ParamID);

    const fs::path tun = e.home() / "half.tun";
    ZT_Test::writeFile(tun, "[Exact Tuning]\nnote 69 = 6950\n");
    list->loadPresetByPath(tun.string());
    const auto* values =
        static_cast<const float*>(e.engine->getParameterValueComplex(table->ParamID));
    ASSERT_NE(values, nullptr);
    EXPECT_FLOAT_EQ(values[69], 69.5f);
    EXPECT_FLOAT_EQ(values[68], 68.0f);
    EXPECT_EQ(e.engine->getParameterValue(next->ParamID, false), nextBefore);
}
