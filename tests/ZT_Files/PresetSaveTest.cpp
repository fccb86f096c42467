// Saving presets: each format read back by a reader apart from the C++ code
// (tests/ZT_Files/data/preset_container_oracle.py: struct, plistlib, the
// chunk module, python3-msgpack), a write that fails half way, the
// database row of an overwritten preset, backups, names and targets.
#include <gtest/gtest.h>

#include <boost/filesystem.hpp>
#include <csignal>
#include <nlohmann/json.hpp>
#include <sys/resource.h>

#include "ZT_Files/Database/ZT_PresetDatabase.h"
#include "ZT_Files/PresetFolders/PresetFileFolder.h"
#include "ZT_Files/PresetList/ZT_ModulePresetList.h"
#include "ZT_Files/Presets/ZT_TagDescription.h"
#include "ZentrixFrame/Files/ZT_WholeFile.h"
#include "ZentrixFrame/ZT_parameter.h"
#include "tests/ZentrixFrame/LogCapture.h"
#include "tests/ZT_Files/ArchiveTestSupport.h"
#include "tests/ZT_Files/PresetListFixture.h"
#include "tests/support/NicaPages.h"
#include "tests/support/TestSupport.h"

namespace fs = boost::filesystem;

namespace {

using namespace ZT_Test;

const char* const kPythonPS = "/usr/bin/python3";

bool pythonHasPS(const char* module) {
    return fs::exists(kPythonPS) &&
           runProgram({kPythonPS, "-c", std::string("import ") + module}) == 0;
}

// The oracle's reading of `file`: its JSON line, and the state it carries
// in `state`.
nlohmann::json readBackPS(const fs::path& dir, const std::string& format, const fs::path& file,
                          std::string& state) {
    const fs::path out = dir / ("payload-" + format);
    const ProgramRun run = runProgramWithOutput(
        {kPythonPS, (sourceDir() / "tests/ZT_Files/data/preset_container_oracle.py").string(),
         format, file.string(), out.string()},
        {}, dir / ("oracle-" + format + ".txt"), 30);
    EXPECT_EQ(run.status, 0) << format << ": " << run.output;
    state = readFile(out);
    const size_t brace = run.output.find('{');
    return brace == std::string::npos ? nlohmann::json()
                                      : nlohmann::json::parse(run.output.substr(brace));
}

// A tag of the "Character" group that no factory preset's file names.
int64_t someCharacterTagPS(ZT_Presets::Database& db) {
    for (const auto& g : db.tagDescription().groups) {
        if (g->name == "Character" && !g->tags.empty()) return g->tags.back().tagID;
    }
    return -1;
}

}  // namespace

TEST(PresetSave, EachLibraryFormatReadsBackInAnOutsideReader) {
    if (!fs::exists(kPythonPS)) GTEST_SKIP() << "python3 is not installed";
    PresetListFixture f(1);
    ASSERT_TRUE(f.database);
    const fs::path dir = f.lib.user.parent_path();
    struct Case {
        int32_t format;
        const char* extension;
        const char* oracle;
    };
    const Case cases[] = {{1, ".vpt", "vpt"},
                          {0, ".fxp", "fxp"},
                          {0, ".vstpreset", "vstpreset"},
                          {0, ".aupreset", "aupreset"},
                          {45, ".repatch", "vpt"}};
    for (const Case& c : cases) {
        f.host.presetFormat = c.format;
        f.host.presetExtension = c.extension;
        const std::string name = std::string("Saved ") + c.extension;
        ASSERT_TRUE(f.list->savePreset("  " + name + " ", false, false, nullptr)) << name;
        const std::string written = f.host.lastState;
        const fs::path file = f.lib.user / (name + c.extension);
        ASSERT_TRUE(fs::exists(file)) << file;
        std::string state;
        const nlohmann::json info = readBackPS(dir, c.oracle, file, state);
        EXPECT_EQ(state, written) << name;
        // A preset format is registered in the database and made current
        // (a ".repatch" document is neither).
        EXPECT_EQ(f.database->findPresetID(file.string()).has_value(), c.format != 45) << name;
        EXPECT_EQ(f.list->currentPresetName == name, c.format != 45) << name;
        if (std::string(c.extension) == ".fxp") {
            EXPECT_EQ(info["plugin"], "VrPm");
            EXPECT_EQ(info["programs"], 1);
            EXPECT_EQ(info["program"], "#pgm=" + name);
        } else if (std::string(c.extension) == ".vstpreset") {
            EXPECT_EQ(info["entries"], 1);
        } else if (std::string(c.extension) == ".aupreset") {
            EXPECT_EQ(info["name"], name);
            EXPECT_EQ(info["subtype"], 0x5672506D);  // "VrPm"
        }
    }
    // Our own parser takes the text preset back.
    f.list->loadPresetByPath((f.lib.user / "Saved .vpt.vpt").string());
    EXPECT_EQ(f.host.states.back().bytes, readFile(f.lib.user / "Saved .vpt.vpt"));

    // The native formats carry no meta block, and the meta parameters come
    // back after the document was made.
    f.host.presetFormat = 0;
    f.host.presetExtension = ".fxp";
    ZT_parameter* author = f.host.findParameter("PCore", "MetaA");
    ASSERT_NE(author, nullptr);
    f.host.setComplexParameterText(author, "Somebody");
    ASSERT_TRUE(f.list->savePreset("Meta", false, false, nullptr));
    EXPECT_EQ(f.host.coreText("MetaA"), "Somebody");
    EXPECT_EQ(readFile(f.lib.user / "Meta.fxp").find("Somebody"), std::string::npos);
}

TEST(PresetSave, NKSFileReadsBackWithItsChunksMapsAndTheEnginesPages) {
    if (!pythonHasPS("msgpack")) {
        GTEST_SKIP() << "python3-msgpack is not installed for " << kPythonPS
                     << ": the outside NKS reader cannot run";
    }
    PresetListFixture f(1);
    f.host.presetFormat = 3;
    ZT_parameter* description = f.host.findParameter("PCore", "MetaD");
    ASSERT_NE(description, nullptr);
    f.host.setComplexParameterText(description, "Two\nlines");
    ASSERT_TRUE(f.list->savePreset("Exported", false, false, nullptr));
    const ModulePresetList::SaveTarget target = f.list->getNKSTargetPath("Exported", nullptr, 3);
    EXPECT_EQ(target.extension, ".nksf");
    ASSERT_TRUE(fs::exists(target.path)) << target.path;
    std::string state;
    const nlohmann::json info = readBackPS(f.lib.user.parent_path(), "nksf", target.path, state);
    EXPECT_EQ(info["form"], "NIKS");
    EXPECT_EQ(info["chunks"], nlohmann::json::array({"NISI", "NICA", "PLID", "PCHK"}));
    EXPECT_EQ(info["program"], "#pgm=Exported");
    EXPECT_EQ(state, f.host.lastState);
    EXPECT_EQ(info["NISI"]["name"], "Exported");
    EXPECT_EQ(info["NISI"]["vendor"], "Vorn");
    EXPECT_EQ(info["NISI"]["deviceType"], "INST");
    EXPECT_EQ(info["NISI"]["bankchain"][0], "Pulsemire");
    EXPECT_EQ(info["NISI"]["comment"], "Two\nlines\n\n");
    EXPECT_EQ(info["PLID"]["VST.magic"], 0x5672506D);
    // The engine's controller pages.
    std::vector<ZT_ControllerLayoutPage> layout;
    f.host.getControllerLayout(layout);
    ASSERT_GT(layout.size(), 1u);
    expectNicaPages(info["NICA"], layout);
    // Not in the database, and the folder texts are back.
    EXPECT_FALSE(f.database->findPresetID(target.path).has_value());
    EXPECT_FALSE(f.host.coreText("PFold").empty());

    // An engine that publishes no pages: one page of its first eight
    // published parameters, so the export still has its "NICA" page.
    f.host.engineLayout = false;
    ASSERT_TRUE(f.list->savePreset("Fallback", false, false, nullptr));
    const nlohmann::json fallback =
        readBackPS(f.lib.user.parent_path(), "nksf",
                   f.list->getNKSTargetPath("Fallback", nullptr, 3).path, state);
    ASSERT_EQ(fallback["NICA"]["ni8"].size(), 1u);
    ASSERT_EQ(fallback["NICA"]["ni8"][0].size(), 8u);
    for (int32_t k = 0; k < 8; ++k) {
        const ZT_parameter* r = f.host.getParamInfo(k, true);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(fallback["NICA"]["ni8"][0][size_t(k)]["id"], k);
        EXPECT_EQ(fallback["NICA"]["ni8"][0][size_t(k)]["name"], r->longName);
    }

    // No NKS folder to be had (a file in its place): nothing written, the
    // alert.
    const fs::path folder = fs::path(target.path).parent_path();
    fs::remove_all(folder);
    writeFile(folder, "not a folder");
    ScopedAlerts alerts({"OK"});
    EXPECT_FALSE(f.list->savePreset("Refused", false, false, nullptr));
    EXPECT_EQ(readFile(folder), "not a folder");
    ASSERT_EQ(alerts->asked().size(), 1u);
    EXPECT_NE(alerts->asked()[0].find("Can't access NKS directory"), std::string::npos);
}

TEST(PresetSave, AFailedWriteKeepsTheOldFileAndAnOverwriteKeepsRowMarkAndTags) {
    PresetListFixture f(1);
    ASSERT_TRUE(f.database);
    ASSERT_TRUE(f.list->savePreset("Keep", false, false, nullptr));
    const fs::path file = f.lib.user / "Keep.vpt";
    const std::optional<int64_t> id = f.database->findPresetID(file.string());
    ASSERT_TRUE(id);
    const int64_t tag = someCharacterTagPS(*f.database);
    ASSERT_GT(tag, 0);
    f.database->setFavourite(*id, 3);
    ASSERT_TRUE(f.database->addTag(*id, tag));
    const std::string before = readFile(file);

    // A full disk in the write layer: the file size limit makes write()
    // fail part way through the new text.
    ZT_parameter* author = f.host.findParameter("PCore", "MetaA");
    f.host.setComplexParameterText(author, std::string(4000, 'x').c_str());
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    small.rlim_cur = 64;
    setrlimit(RLIMIT_FSIZE, &small);
    const bool saved = f.list->savePreset("Keep", true, false, nullptr);
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previous);
    EXPECT_FALSE(saved);
    EXPECT_EQ(readFile(file), before);
    std::vector<std::string> left;
    for (const fs::directory_entry& e : fs::directory_iterator(f.lib.user))
        left.push_back(e.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"Keep.vpt"});
    EXPECT_EQ(f.database->findPresetID(file.string()), id);
    EXPECT_EQ(f.database->getFavourite(*id), 3);
    EXPECT_TRUE(f.database->hasTag(*id, tag));

    // An overwrite that works: the same row, mark and tag.
    ASSERT_TRUE(f.list->savePreset("Keep", true, false, nullptr));
    EXPECT_NE(readFile(file), before);
    EXPECT_EQ(f.database->findPresetID(file.string()), id);
    EXPECT_EQ(f.database->getFavourite(*id), 3);
    EXPECT_TRUE(f.database->hasTag(*id, tag));

    // Asked (the recording editor answers 0, cancel): nothing written.
    const std::string second = readFile(file);
    EXPECT_FALSE(f.list->savePreset("Keep", false, false, nullptr));  // the editor answers 0
    EXPECT_EQ(readFile(file), second);
}

TEST(PresetSave, BackupsNamesProbesAndTargets) {
    PresetListFixture f(1);
    const fs::path file = writeFile(f.lib.user / "B.vpt", "one");
    for (const char* next : {"two", "three", "four"}) {
        f.list->backupPresetFile(file.string());
        writeFile(file, next);
    }
    // Two generations, the oldest dropped by the third backup.
    EXPECT_EQ(readFile(f.lib.user / "B.vpt.bak"), "two");
    EXPECT_EQ(readFile(f.lib.user / "B.vpt.bak1"), "three");
    EXPECT_EQ(readFile(file), "four");
    EXPECT_FALSE(fs::exists(f.lib.user / "B.vpt.bak2"));

    // The probe never touches an existing preset.
    EXPECT_TRUE(f.list->testWriteFile(file.string()));
    EXPECT_EQ(readFile(file), "four");
    EXPECT_TRUE(f.list->testWriteFile((f.lib.user / "New.vpt").string()));
    EXPECT_FALSE(fs::exists(f.lib.user / "New.vpt"));
    EXPECT_FALSE(f.list->testWriteFile((f.lib.user / "gone" / "New.vpt").string()));

    // Names: a forbidden character is refused as typed; blanks are trimmed.
    EXPECT_FALSE(f.list->savePreset(" a/b ", false, false, nullptr));
    ASSERT_FALSE(f.editor.messageBoxes.empty());
    EXPECT_EQ(f.editor.messageBoxes.back(), "Saving preset failed|The name ' a/b ' can't be used.");
    EXPECT_FALSE(f.list->keepDisplayRoot);

    // "Always Save Into User Folder": "Local" gives way to "User".
    f.list->setSelectedFolder(f.list->folderAtPath("/Local", false), true);
    EXPECT_EQ(f.list->getSaveTargetFolder()->getPath(), "/User");
    fs::create_directories(f.lib.user / "Mine");
    auto* mine = dynamic_cast<PresetFileFolder*>(
        dynamic_cast<PresetFileFolder*>(f.list->folderAtPath("/User", false))
            ->createSubfolder("Mine"));
    ASSERT_NE(mine, nullptr);
    f.list->setSelectedFolder(mine, true);
    EXPECT_EQ(f.list->getSaveTargetFolder(), mine);

    // Module presets need a selected folder; tunings save nothing.
    ModulePresetList module(&f.editor, "LFO", "LFO", ModulePresetList::kModulePresets, 32);
    EXPECT_FALSE(module.savePreset("X", false, false, nullptr));
    ModulePresetList tunings(&f.editor, "Tuning", "Tuning", ModulePresetList::kTunings, 32);
    EXPECT_FALSE(tunings.savePreset("X", false, false, nullptr));
}

TEST(PresetSave, BatchOfTenFactoryPresetsToNKSWithReplaceSkipAndStop) {
    PresetListFixture f(0);
    ASSERT_TRUE(f.database);
    // Ten factory presets in one user folder, registered and shown.
    const fs::path ten = f.lib.user / "Ten";
    fs::create_directories(ten);
    std::vector<fs::path> sources;
    for (const fs::directory_entry& category : fs::directory_iterator(PresetLibrary::factoryBank()))
        for (const fs::directory_entry& e : fs::directory_iterator(category.path()))
            sources.push_back(e.path());
    std::sort(sources.begin(), sources.end());
    sources.resize(10);
    for (const fs::path& p : sources) ZT_Test::copyFile(p, ten / p.filename());
    f.database->insertPresetsInDirectory(ten.string());
    auto* user = dynamic_cast<PresetFileFolder*>(f.list->folderAtPath("/User", false));
    PresetFolder* folder = user->createSubfolder("Ten");
    ASSERT_NE(folder, nullptr);
    f.list->setSelectedFolder(folder, true);
    ASSERT_EQ(f.list->displayedPresets.size(), 10u);
    auto rows = [&] {
        std::vector<PresetListItem*> all;
        for (PresetListItem& r : f.list->displayedPresets) all.push_back(&r);
        return all;
    };

    f.host.presetFormat = 3;
    f.host.getStateInfo("Presets");
    const std::string before = f.host.lastState;
    const std::string current = f.list->currentPresetName;
    const fs::path nks = fs::path(f.list->getNKSTargetPath("x", nullptr, 3).path).parent_path();
    auto nksFiles = [&] {
        int n = 0;
        for (const fs::directory_entry& e : fs::directory_iterator(nks))
            n += e.path().extension() == ".nksf";
        return n;
    };

    // Nothing exists yet: no question, ten files, the final message, and
    // the sound and preset of before.
    {
        ScopedAlerts alerts({});
        ASSERT_TRUE(f.list->convertPresetsToNKS(rows()));
        EXPECT_TRUE(alerts->asked().empty());
    }
    EXPECT_EQ(nksFiles(), 10);
    EXPECT_EQ(f.editor.messageBoxes.back(),
              "Preset Conversion|10 presets saved as .nksf. Please go to preferences in your NKS "
              "host and Rescan the Pulsemire preset directory.");
    f.host.getStateInfo("Presets");
    EXPECT_EQ(f.host.lastState, before);
    EXPECT_EQ(f.list->currentPresetName, current);
    EXPECT_EQ(f.list->selectedFolderPath, "/User/Ten");

    // All ten exist: "Replace" or "Stop" only; Stop writes nothing.
    const fs::path first = nks / (sources[0].stem().string() + ".nksf");
    fs::last_write_time(first, fs::last_write_time(first) - 100);
    const std::time_t stamp = fs::last_write_time(first);
    {
        ScopedAlerts alerts({"Stop"});
        EXPECT_FALSE(f.list->convertPresetsToNKS(rows()));
        ASSERT_EQ(alerts->asked().size(), 1u);
        EXPECT_NE(alerts->asked()[0].find("10 of 10 presets already exists."), std::string::npos);
        EXPECT_EQ(alerts->asked()[0].find("Skip"), std::string::npos) << alerts->asked()[0];
    }
    EXPECT_EQ(fs::last_write_time(first), stamp);

    // Three gone: "Skip" writes just those three.
    for (int i = 1; i <= 3; ++i) fs::remove(nks / (sources[size_t(i)].stem().string() + ".nksf"));
    {
        ScopedAlerts alerts({"Skip"});
        ASSERT_TRUE(f.list->convertPresetsToNKS(rows()));
        ASSERT_EQ(alerts->asked().size(), 1u);
        EXPECT_NE(alerts->asked()[0].find("7 of 10 presets already exists."), std::string::npos);
        EXPECT_NE(alerts->asked()[0].find("Skip"), std::string::npos);
    }
    EXPECT_EQ(nksFiles(), 10);
    EXPECT_EQ(fs::last_write_time(first), stamp);
    EXPECT_NE(f.editor.messageBoxes.back().find("|3 presets saved"), std::string::npos);

    // "Replace": every file written again.
    {
        ScopedAlerts alerts({"Replace"});
        ASSERT_TRUE(f.list->convertPresetsToNKS(rows()));
    }
    EXPECT_NE(fs::last_write_time(first), stamp);
    EXPECT_NE(f.editor.messageBoxes.back().find("|10 presets saved"), std::string::npos);
    EXPECT_FALSE(f.list->convertPresetsToNKS({}));
}

// A backup that cannot be made (here its third name is a folder that cannot
// be removed) ends the save with a log line and a message: the preset
// stays as it was and nothing escapes to the editor. A save also removes
// the temporary file a save killed half way left in its folder.
TEST(PresetSave, AFailedBackupStopsTheSaveAndASaveClearsKilledSavesLeftovers) {
    PresetListFixture f(1);
    ASSERT_TRUE(f.list->savePreset("Keep", false, false, nullptr));
    const fs::path file = f.lib.user / "Keep.vpt";
    const std::string before = readFile(file);
    writeFile(f.lib.user / "Keep.vpt.bak2" / "inside", "x");
    f.editor.overwriteAnswer = 1;  // back up and save
    ZT_Test::LogCapture log;
    bool saved = true;
    EXPECT_NO_THROW(saved = f.list->savePreset("Keep", false, false, nullptr));
    EXPECT_FALSE(saved);
    EXPECT_EQ(readFile(file), before);
    ASSERT_FALSE(f.editor.messageBoxes.empty());
    EXPECT_EQ(f.editor.messageBoxes.back().rfind(
                  "Saving file failed|The preset could not be backed up, so it was not saved:", 0),
              0u)
        << f.editor.messageBoxes.back();
    EXPECT_NE(log.text().find("ERROR: could not back up '" + file.string() + "'"),
              std::string::npos)
        << log.text();

    fs::remove_all(f.lib.user / "Keep.vpt.bak2");
    const fs::path left =
        f.lib.user / ZT_STD::temporaryNameFor("Keep.vpt", ZT_Test::endedProcessId(), 7);
    writeFile(left, "half a preset");
    ASSERT_TRUE(f.list->savePreset("Keep", false, false, nullptr));
    EXPECT_EQ(readFile(f.lib.user / "Keep.vpt.bak"), before);
    EXPECT_FALSE(fs::exists(left));
}

namespace {

// The files in `folder` whose names begin with a dot: hidden from the
// browser, from file managers and from the soundset packer.
std::vector<std::string> hiddenFilesPS(const fs::path& folder) {
    std::vector<std::string> hidden;
    for (const fs::directory_entry& e : fs::directory_iterator(folder))
        if (e.path().filename().string().front() == '.')
            hidden.push_back(e.path().filename().string());
    return hidden;
}

}  // namespace

// No name a save is given makes a hidden file, and the name the saver
// offers is never the stand-in of the initial sound ("...", "initialize").
// The save box refuses those stand-ins itself (TextBoxes); the list saves
// "initialize" when asked (a converted preset may carry the name).
TEST(PresetSave, NoNameMakesAHiddenFileAndNoPlaceholderIsOffered) {
    PresetListFixture f(PresetListFixture::UserInstall{1});
    ASSERT_TRUE(f.database);
    ModulePresetList& list = *f.list;
    ASSERT_EQ(list.currentPresetName, "...");
    EXPECT_EQ(list.suggestPresetName(true, list.currentPresetName), "Presets");
    EXPECT_EQ(list.suggestPresetName(true, "initialize"), "Presets");

    struct Row {
        const char* name;
        const char* saved;  // the file's stem in "User", or none: refused
    };
    const Row rows[] = {
        {"...", nullptr},
        {"...My First", nullptr},
        {" .hidden", nullptr},
        {"", nullptr},
        {"   ", nullptr},
        {"initialize", "initialize"},
        {"  My First  ", "My First"},
        {"My First...", "My First..."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string("'") + row.name + "'");
        const size_t boxes = f.editor.messageBoxes.size();
        EXPECT_EQ(list.savePreset(row.name, false, false, nullptr), row.saved != nullptr);
        if (row.saved) {
            EXPECT_TRUE(fs::exists(f.lib.user / (std::string(row.saved) + ".vpt")));
            EXPECT_EQ(f.host.coreText("PFile"), std::string(row.saved) + ".vpt");
        } else {
            ASSERT_EQ(f.editor.messageBoxes.size(), boxes + 1);
            EXPECT_EQ(f.editor.messageBoxes.back(), std::string("Saving preset failed|The name '") +
                                                        row.name + "' can't be used.");
        }
        EXPECT_TRUE(hiddenFilesPS(f.lib.user).empty());
    }
    // Once a preset of the offered name is there, the next one is numbered.
    list.currentPresetName = "...";
    ASSERT_TRUE(list.savePreset("Presets", false, false, nullptr));
    list.currentPresetName = "...";
    EXPECT_EQ(list.suggestPresetName(true, list.currentPresetName), "Presets 2");
}

// After a user install the factory bank lies in the user's own folder, and
// the browser opens on it. With "Always Save Into User Folder" a new sound
// still goes next to the user's own ones ("User", or the user's folder the
// browser shows), never among the factory's; the same for a copy of a
// factory preset ("Copy to User Folder"). Without the preference it goes
// where the browser is.
TEST(PresetSave, ANewSoundGoesToTheUsersFolderNotIntoTheInstalledFactoryBank) {
    struct Row {
        const char* shown;  // the browser's folder
        bool alwaysUser;    // "Always Save Into User Folder"
        const char* target;
    };
    const Row rows[] = {
        {nullptr, true, "/User"},  // as the editor opened: the bank's first folder
        {"/User/Factory", true, "/User"},
        {"/User", true, "/User"},
        {"/User/Mine", true, "/User/Mine"},
        {"/User/Mine/Pads", true, "/User/Mine/Pads"},
        {nullptr, false, "/User/Factory/Arpeggio"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.shown ? row.shown : "(as opened)") +
                     (row.alwaysUser ? " always user" : ""));
        PresetListFixture f(PresetListFixture::UserInstall{1});
        ASSERT_TRUE(f.database);
        ModulePresetList& list = *f.list;
        ASSERT_EQ(list.selectedFolderPath, "/User/Factory/Arpeggio");
        fs::create_directories(f.lib.user / "Mine" / "Pads");
        list.refresh();
        ASSERT_TRUE(f.tickUntil([&] { return f.folder("/User/Mine/Pads") != nullptr; }));
        if (!row.alwaysUser)
            f.editor.setPreference("PresetBrowser", "Always Save Into User Folder", "NO", 0, true);
        if (row.shown) list.setSelectedFolder(f.folder(row.shown), true);

        ASSERT_TRUE(list.savePreset("My First", false, false, nullptr));
        const fs::path folder = f.lib.user / fs::path(row.target).lexically_relative("/User");
        EXPECT_TRUE(fs::exists(folder / "My First.vpt")) << folder;
        EXPECT_EQ(f.host.coreText("PFile"), "My First.vpt");
        EXPECT_EQ(list.currentPresetFolder, row.target);
    }

    // Copies: a factory preset is not the user's ("Copy to User Folder")
    // and its copy goes to "User"; a preset of the user's stays where it is.
    PresetListFixture f(PresetListFixture::UserInstall{1});
    ASSERT_TRUE(f.database);
    ModulePresetList& list = *f.list;
    ASSERT_FALSE(list.displayedPresets.empty());
    PresetListItem* factory = &list.displayedPresets.front();
    const std::string name = factory->record->name;
    EXPECT_FALSE(list.areAllInUserFolder({factory}));
    ASSERT_TRUE(list.duplicatePresets({factory}));
    // Numbered as in its own folder, then placed in "User".
    EXPECT_TRUE(fs::exists(f.lib.user / (name + " 2.vpt")));
    EXPECT_EQ(std::distance(fs::directory_iterator(f.lib.user / "Factory" / "Arpeggio"),
                            fs::directory_iterator()),
              std::distance(fs::directory_iterator(PresetLibrary::factoryBank() / "Arpeggio"),
                            fs::directory_iterator()));
    list.setSelectedFolder(f.folder("/User"), true);
    std::vector<PresetListItem*> own;
    for (PresetListItem& row : list.displayedPresets) own.push_back(&row);
    ASSERT_EQ(own.size(), 1u);
    EXPECT_TRUE(list.areAllInUserFolder(own));
}
