#include "fuzz/ZT_FuzzPresets.h"

#include "Platform/ZT_RunLoop.h"
#include "ZT_Files/Database/ZT_PresetDatabase.h"
#include "fuzz/ZT_FuzzSupport.h"

#include <boost/filesystem.hpp>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <thread>

namespace fs = boost::filesystem;

namespace ZT_Fuzz {

namespace {

// By streams: Boost 1.74's copy_file fails across file systems (EXDEV from
// copy_file_range), and the scratch home may lie on another one (/dev/shm).
void copyFileAcross(const fs::path& from, const fs::path& to) {
    std::ifstream in(from.string(), std::ios::binary);
    std::ofstream out(to.string(), std::ios::binary | std::ios::trunc);
    out << in.rdbuf();
    if (!in || !out) {
        std::fprintf(stderr, "fuzz support: cannot copy %s\n", from.c_str());
        std::abort();
    }
}

ZT_Presets::Database* makePresetDatabase() {
    const fs::path home = scratchHome();
    const fs::path source(ZT_FUZZ_SOURCE_DIR);
    const fs::path scripts = home / "presets" / "scripts";
    const fs::path local = home / "presets" / "local";
    const fs::path user = home / "presets" / "user";
    for (const fs::path& folder : {scripts, local / "Bass", user}) fs::create_directories(folder);
    const fs::path content = source / "Content" / "Vorn" / "Pulsemire" / "Scripts";
    for (const char* file :
         {"Pulsemire_Presets.tags", "Pulsemire.nksmap", "Pulsemire_PredefinedSearches.json"})
        copyFileAcross(content / file, scripts / file);
    // A few presets with meta blocks, so that searches and favourite marks
    // find rows.
    const fs::path bank =
        source / "Content" / "Audio" / "Presets" / "Vorn" / "Pulsemire" / "Factory" / "Bass";
    for (const char* preset : {"Acid Line.vpt", "Deep Sub.vpt", "FM Bass.vpt"})
        copyFileAcross(bank / preset, local / "Bass" / preset);

    auto* database =
        new ZT_Presets::Database((home / "presets" / "Pulsemire_Presets.presetsdb").string());
    database->addPresetRoot("/Local", local.string());
    database->addPresetRoot("/User", user.string());
    database->setup((scripts / "Pulsemire_Presets.tags").string(),
                    (scripts / "Pulsemire.nksmap").string(), false, true, false);
    // Set-up and the first scan end with the state "ready" told to the
    // main thread; a minute is a guard, not a wait.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (database->lastToldState() != ZT_Presets::kReady) {
        ZT_Platform::RunLoop::main().runDue();
        database->timerTick();
        if (std::chrono::steady_clock::now() > deadline) {
            std::fprintf(stderr, "fuzz support: the preset database did not become ready\n");
            std::abort();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));  // the scan thread works
    }
    return database;
}

}  // namespace

ZT_Presets::Database& presetDatabase() {
    // Never destroyed (as the engine of ZT_FuzzEngine): the scan thread and
    // timers stay as they are until the process ends.
    static ZT_Presets::Database* database = makePresetDatabase();
    return *database;
}

}  // namespace ZT_Fuzz
