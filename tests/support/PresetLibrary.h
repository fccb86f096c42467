// A preset library in a temporary home for the preset database's tests: the
// two preset roots (/User, /Local), a copy of the product's tag set and NKS
// mapping, the database path ("Pulsemire_Presets.presetsdb", so that the
// product name the database derives from it is "Pulsemire"), patches made
// from a factory preset with meta blocks of the test's own, and the sqlite3
// shell as an outside reader. The debug log is captured.
#pragma once

#include <algorithm>
#include <boost/filesystem.hpp>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/ZT_RunLoop.h"
#include "ZT_Files/Database/ZT_PresetDatabase.h"
#include "tests/ZentrixFrame/LogCapture.h"
#include "tests/support/TestSupport.h"

namespace ZT_Test {

class PresetLibrary {
public:
    PresetLibrary() {
        namespace fs = boost::filesystem;
        const fs::path root = m_log.home().home();
        user = root / "presets-user";
        local = root / "presets-local";
        scripts = root / "scripts";
        databaseFile = root / "db" / "Pulsemire_Presets.presetsdb";
        for (const fs::path& p : {user, local, scripts, databaseFile.parent_path()}) {
            fs::create_directories(p);
        }
        const fs::path content = sourceDir() / "Content" / "Vorn" / "Pulsemire" / "Scripts";
        ZT_Test::copyFile(content / "Pulsemire_Presets.tags", tagDefinition());
        ZT_Test::copyFile(content / "Pulsemire.nksmap", nksMap());
    }

    static boost::filesystem::path factoryBank() {
        return sourceDir() / "Content" / "Audio" / "Presets" / "Vorn" / "Pulsemire" / "Factory";
    }

    boost::filesystem::path tagDefinition() const { return scripts / "Pulsemire_Presets.tags"; }
    boost::filesystem::path nksMap() const { return scripts / "Pulsemire.nksmap"; }
    boost::filesystem::path predefinedSearches() const {
        return scripts / "Pulsemire_PredefinedSearches.json";
    }

    // The patch text below the meta block of a factory preset.
    static const std::string& patchBody() {
        static const std::string body = [] {
            const std::string text = readFile(factoryBank() / "Bass" / "Acid Line.vpt");
            return text.substr(text.find("*/") + 3);
        }();
        return body;
    }

    // Writes a patch below `root` with a meta block of `meta` (keys and
    // quoted values, e.g. "Author:\n'Me'\n"); none when `meta` is empty.
    boost::filesystem::path writePreset(const boost::filesystem::path& root,
                                        const std::string& relative,
                                        const std::string& meta = "") const {
        const boost::filesystem::path file = root / relative;
        boost::filesystem::create_directories(file.parent_path());
        std::ofstream(file.string(), std::ios::binary)
            << (meta.empty() ? "" : "/*@Meta\n\n" + meta + "\n*/\n") << patchBody();
        return file;
    }

    // Copies the factory bank below `root` (its category folders, or the
    // first `categories` of them in name order).
    void copyFactoryBank(const boost::filesystem::path& root, int categories = 1000) const {
        namespace fs = boost::filesystem;
        std::vector<fs::path> folders;
        for (const fs::directory_entry& e : fs::directory_iterator(factoryBank())) {
            folders.push_back(e.path());
        }
        std::sort(folders.begin(), folders.end());
        if (int(folders.size()) > categories) folders.resize(size_t(categories));
        for (const fs::path& folder : folders) {
            fs::create_directories(root / folder.filename());
            for (const fs::directory_entry& e : fs::directory_iterator(folder)) {
                ZT_Test::copyFile(e.path(), root / folder.filename() / e.path().filename());
            }
        }
    }

    // A database on the library's file with both roots.
    std::unique_ptr<ZT_Presets::Database> open() const {
        auto db = std::make_unique<ZT_Presets::Database>(databaseFile.string());
        db->addPresetRoot("/Local", local.string());
        db->addPresetRoot("/User", user.string());
        return db;
    }

    void setUp(ZT_Presets::Database& db, bool scanOnStartup = false) const {
        db.setup(tagDefinition().string(), nksMap().string(), false, scanOnStartup, false);
    }

    // open, setUp and ticks until the first state 6 is told; null when it
    // is not within 20 s.
    std::unique_ptr<ZT_Presets::Database> openReady() const {
        std::unique_ptr<ZT_Presets::Database> db = open();
        setUp(*db);
        if (!tickUntilReady(*db)) db.reset();
        return db;
    }

    // Ticks the database (and runs the main loop, which delivers file
    // events) until `done` holds.
    static bool tickUntil(ZT_Presets::Database& db, const std::function<bool()>& done,
                          double seconds = 20.0) {
        return waitUntil(
            [&] {
                ZT_Platform::RunLoop::main().runDue();
                db.timerTick();
                return done();
            },
            seconds);
    }
    // Until the state 6 has been delivered (a scan of this process ended).
    static bool tickUntilReady(ZT_Presets::Database& db, double seconds = 20.0) {
        return tickUntil(
            db, [&] { return db.lastToldState() == ZT_Presets::kReady; }, seconds);
    }

    // The sqlite3 shell's output for a command on a database; none when the
    // shell is not installed (package sqlite3).
    std::optional<std::string> shell(const boost::filesystem::path& database,
                                     const std::string& command) const {
        if (!boost::filesystem::exists("/usr/bin/sqlite3")) return std::nullopt;
        const ProgramRun run =
            runProgramWithOutput({"/usr/bin/sqlite3", database.string(), command}, {},
                                 m_log.home().home() / "shell.txt", 30);
        EXPECT_EQ(run.status, 0) << command << "\n" << run.output;
        return run.output;
    }
    std::optional<std::string> shell(const std::string& command) const {
        return shell(databaseFile, command);
    }

    std::string log() const { return m_log.text(); }
    const boost::filesystem::path& home() const { return m_log.home().home(); }

    boost::filesystem::path user, local, scripts, databaseFile;

private:
    LogCapture m_log;
};

}  // namespace ZT_Test
