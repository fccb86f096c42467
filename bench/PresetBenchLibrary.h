// A scanned preset library for the preset list benchmarks: the tag set of
// the product's content, presets written below "/Local" by the benchmark
// (copies of a factory preset), the database scanned and ready, and a main
// list over it with "/Local/Large" selected. Everything lives in a
// temporary folder that goes with the object.
#pragma once

#include <boost/filesystem.hpp>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "ZT_Files/Database/ZT_PresetDatabase.h"
#include "ZT_Files/PresetList/ZT_ModulePresetList.h"
#include "ZentrixFrame/Files/ZT_WholeFile.h"
#include "tests/support/PresetListRig.h"

class PresetBenchLibrary {
public:
    // `fill` (local folder, the factory preset's text) writes the presets.
    PresetBenchLibrary(
        const char* name, ZT_Test::RecordingEditor& editor,
        const std::function<void(const boost::filesystem::path&, const std::string&)>& fill)
        : m_root(boost::filesystem::temp_directory_path() /
                 boost::filesystem::unique_path(std::string(name) + "-%%%%-%%%%")) {
        namespace fs = boost::filesystem;
        const fs::path content(ZT_CONTENT_DIR);
        fs::create_directories(m_root / "scripts");
        for (const char* file : {"Pulsemire_Presets.tags", "Pulsemire.nksmap"})
            fs::copy_file(content / "Vorn/Pulsemire/Scripts" / file, m_root / "scripts" / file);
        ZT_STD::readWholeFile(content / "Audio/Presets/Vorn/Pulsemire/Factory/Bass/Acid Line.vpt",
                              text);
        const fs::path local = m_root / "local";
        fill(local, text);
        fs::create_directories(m_root / "user");
        database = std::make_shared<ZT_Presets::Database>(
            (m_root / "Pulsemire_Presets.presetsdb").string());
        database->addPresetRoot("/Local", local.string());
        database->addPresetRoot("/User", (m_root / "user").string());
        database->setup((m_root / "scripts/Pulsemire_Presets.tags").string(),
                        (m_root / "scripts/Pulsemire.nksmap").string(), false, false, false);
        while (database->lastToldState() != ZT_Presets::kReady) {
            database->timerTick();
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        list = std::make_unique<ModulePresetList>(&editor, "Presets", "main",
                                                  ModulePresetList::kMainPatches, 64);
        ZT_Test::makeDatabaseTree(*list, local.string(), (m_root / "user").string());
        ZT_Test::attachDatabase(*list, editor, database);
        list->setSelectedFolder(list->folderAtPath("/Local/Large", false), false);
    }
    ~PresetBenchLibrary() {
        list.reset();
        database.reset();
        boost::system::error_code ec;
        boost::filesystem::remove_all(m_root, ec);
    }
    PresetBenchLibrary(const PresetBenchLibrary&) = delete;
    PresetBenchLibrary& operator=(const PresetBenchLibrary&) = delete;

    std::shared_ptr<ZT_Presets::Database> database;
    std::unique_ptr<ModulePresetList> list;
    std::string text;

private:
    boost::filesystem::path m_root;
};
