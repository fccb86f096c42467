// pulsemire-presets over a local domain of our own: a scan of two factory
// folders, a folder's list, searches, names that would steer the terminal,
// the commands' counts of arguments, and the exit codes of a broken tag set,
// of a database that cannot be written and of a scan whose end the full disk
// keeps out of the database (1). The command line's mistakes are in
// ToolsCommandLineTest.cpp.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <boost/filesystem.hpp>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "Instrument/Pulsemire_EngineFactory.h"
#include "Platform/ZT_RunLoop.h"
#include "ZentrixFrame/ZT_AudioMan.h"
#include "ZentrixFrame/ZT_ControllerLayout.h"
#include "ZentrixFrame/ZT_PluginDefinition.h"
#include "ZT_Files/Database/ZT_Sqlite.h"
#include "tests/support/FullDiskVfs.h"
#include "tests/support/NicaPages.h"
#include "tests/support/TestSupport.h"
#include "tests/support/TextChecks.h"
#include "tests/ZT_Files/ArchiveTestSupport.h"
#include "tools/Presets/ZT_PresetsTool.h"

namespace fs = boost::filesystem;

namespace {

struct PresetsToolRun {
    int status;
    std::string output;
};

PresetsToolRun presetsToolRun(const ZT_Test::ScopedHome& home, std::vector<std::string> args) {
    args.insert(args.begin(), ZT_PRESETS_PROGRAM);
    const ZT_Test::ProgramRun run =
        ZT_Test::runProgramWithOutput(args, {}, home.home() / "tool-output.txt", 60);
    return {run.status, run.output};
}

// The local domain of a home: the tag set and the factory folders Bass and
// Keys (12 presets).
fs::path presetsToolStage(const ZT_Test::ScopedHome& home) {
    const fs::path local = home.home() / "local-domain";
    const fs::path scripts = local / "Vorn" / "Pulsemire" / "Scripts";
    const fs::path content = ZT_Test::sourceDir() / "Content";
    fs::create_directories(scripts);
    for (const char* file : {"Pulsemire_Presets.tags", "Pulsemire.nksmap"}) {
        ZT_Test::copyFile(content / "Vorn" / "Pulsemire" / "Scripts" / file, scripts / file);
    }
    for (const char* category : {"Bass", "Keys"}) {
        const fs::path from = content / "Audio/Presets/Vorn/Pulsemire/Factory" / category;
        const fs::path to = local / "Audio/Presets/Vorn/Pulsemire/Factory" / category;
        fs::create_directories(to);
        for (const fs::directory_entry& e : fs::directory_iterator(from)) {
            ZT_Test::copyFile(e.path(), to / e.path().filename());
        }
    }
    return local;
}

TEST(PresetDatabaseTool, ScansListsAndExitsWithItsCodes) {
    ZT_Test::ScopedHome home;
    const fs::path local = presetsToolStage(home);
    const fs::path scripts = local / "Vorn" / "Pulsemire" / "Scripts";

    PresetsToolRun run = presetsToolRun(home, {"scan"});
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("Pulsemire_Presets.presetsdb: 12 presets in 2 folders\n"),
              std::string::npos)
        << run.output;

    run = presetsToolRun(home, {"list", "/Local/Factory/Bass"});
    ASSERT_EQ(run.status, 0) << run.output;
    const std::string bass = (local / "Audio/Presets/Vorn/Pulsemire/Factory/Bass").string();
    for (const char* name :
         {"Acid Line", "Deep Sub", "FM Bass", "Growl Bass", "Pluck Bass", "Round Saw Bass"}) {
        EXPECT_NE(run.output.find(bass + "/" + name + ".vpt\n"), std::string::npos) << name;
    }
    EXPECT_EQ(run.output.find("/Keys/"), std::string::npos);
    // A folder with slashes or "." steps at its end is the same folder (a
    // name ending in '/' once listed the whole library); one that is not
    // there is refused in one line, with or without the slash.
    const std::string listed = run.output;
    for (const char* same :
         {"/Local/Factory/Bass/", "/Local/Factory/Bass//", "/Local/Factory/Bass/."}) {
        run = presetsToolRun(home, {"list", same});
        EXPECT_EQ(run.status, 0) << same << run.output;
        EXPECT_EQ(run.output, listed) << same;
    }
    for (const char* missing : {"/Local/Factory/Nope", "/Local/Factory/Nope/", "/Nope/"}) {
        run = presetsToolRun(home, {"list", missing});
        EXPECT_EQ(run.status, 1) << missing << run.output;
        EXPECT_EQ(std::count(run.output.begin(), run.output.end(), '\n'), 1) << run.output;
        EXPECT_NE(run.output.find("no folder"), std::string::npos) << run.output;
        EXPECT_NE(run.output.find(missing), std::string::npos) << run.output;
    }

    // Searches as the browser makes them: a word, a '#' tag, a category;
    // hostile texts print nothing but staged presets (or are refused when
    // their parentheses do not pair up), and the database stays whole.
    const auto found = [&](const char* text, int status = 0) {
        run = presetsToolRun(home, {"search", text});
        EXPECT_EQ(run.status, status) << text << run.output;
        std::vector<std::string> paths;
        std::istringstream lines(run.output);
        for (std::string line; std::getline(lines, line);)
            if (!line.empty() && line[0] == '/') paths.push_back(line);
        return paths;
    };
    EXPECT_EQ(found("acid"), std::vector<std::string>{bass + "/Acid Line.vpt"});
    const std::vector<std::string> glide = found("#Glide");
    EXPECT_NE(std::find(glide.begin(), glide.end(), bass + "/Acid Line.vpt"), glide.end());
    // "#Bass" is the category: every preset of it, whatever its
    // sub-category (the presets carry those tags, not the category's own).
    EXPECT_EQ(found("#Bass").size(), 6u);
    const std::string staged = (local / "Audio/Presets/Vorn/Pulsemire/Factory").string() + "/";
    for (const char* hostile : {"a ) OR ( b", ")", "(("})
        EXPECT_TRUE(found(hostile, 2).empty()) << hostile;
    for (const std::string& path : found("x'; DROP TABLE presets; --"))
        EXPECT_EQ(path.rfind(staged, 0), 0u) << path;
    // Every preset is still there.
    EXPECT_EQ(found("").size(), 12u);

    // A tag set that cannot be built (a tag twice in one group), newer than
    // the tags database.
    std::ofstream((scripts / "Pulsemire_Presets.tags").string(), std::ios::app)
        << "\nMood:\n'Calm, Calm'\n";
    fs::last_write_time(scripts / "Pulsemire_Presets.tags",
                        fs::last_write_time(scripts / "Pulsemire_Presets.tagsdb") + 5);
    run = presetsToolRun(home, {"scan"});
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find("pulsemire-presets: tag already registered: Calm"), std::string::npos)
        << run.output;
}

// Search texts as the README and the help write them: a tag anywhere in the
// text, a tag with blanks in double quotes; texts over the bounds refused
// with their reason (exit 2), never read as a search of everything.
TEST(PresetDatabaseTool, SearchesTagsAnywhereAndRefusesTextsOverTheBounds) {
    ZT_Test::ScopedHome home;
    const fs::path local = presetsToolStage(home);
    ASSERT_EQ(presetsToolRun(home, {"scan"}).status, 0);
    const std::string bass = (local / "Audio/Presets/Vorn/Pulsemire/Factory/Bass").string() + "/";
    const auto nested = [](int depth, const std::string& inside) {
        return std::string(size_t(depth), '(') + inside + std::string(size_t(depth), ')');
    };
    std::string terms;
    for (int k = 0; k < 257; ++k) terms += "w" + std::to_string(k) + " ";
    struct Case {
        std::string text;
        int status;
        std::vector<std::string> found;  // file names in the Bass folder
        std::string message;             // on standard error, for a refusal
    } const cases[] = {
        {"#Bass round", 0, {"FM Bass", "Round Saw Bass"}, ""},  // the README's example
        {"#Bass saw", 0, {"Growl Bass", "Pluck Bass", "Round Saw Bass"}, ""},
        {"saw #Bass", 0, {"Growl Bass", "Pluck Bass", "Round Saw Bass"}, ""},
        {"two #Bass saws", 0, {"Growl Bass", "Pluck Bass"}, ""},
        {"#Bass:\"Acid Bass\"", 0, {"Acid Line"}, ""},
        {"#\"Acid Bass\" square", 0, {"Acid Line"}, ""},
        {"square #\"Acid Bass\"", 0, {"Acid Line"}, ""},
        {"#Bass:Acid Bass", 2, {}, "unknown tag '#Bass:Acid'"},
        // A '#' that starts no tag; the character itself is a field's
        // value or a phrase.
        {"#", 2, {}, "the search text '#' cannot be read: a '#' alone names no tag"},
        {"#Bass #", 2, {}, "a '#' alone names no tag"},
        {"name:#", 0, {}, ""},
        {"#Bass \"#\"", 0, {}, ""},
        {"#Bass " + nested(32, "saw"), 0, {"Growl Bass", "Pluck Bass", "Round Saw Bass"}, ""},
        {"#Bass " + nested(33, "saw"),
         2,
         {},
         "the search text is too complex: parentheses nested deeper than 32"},
        {terms, 2, {}, "the search text is too complex: more than 256 terms"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 60));
        const PresetsToolRun run = presetsToolRun(home, {"search", c.text});
        EXPECT_EQ(run.status, c.status) << run.output;
        std::vector<std::string> found;
        std::istringstream lines(run.output);
        for (std::string line; std::getline(lines, line);) {
            if (line.rfind(bass, 0) == 0) {
                found.push_back(fs::path(line).stem().string());
            } else if (!line.empty() && line[0] == '/') {
                ADD_FAILURE() << "not a bass: " << line;
            }
        }
        std::sort(found.begin(), found.end());
        EXPECT_EQ(found, c.found) << run.output;
        if (!c.message.empty())
            EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
    }
}

// Preset files whose names hold ESC (a terminal title, a cleared screen)
// or a line feed are listed and found one line each, written out as an
// error line shows a name (ToolsCommandLineTest.cpp), with no control
// character reaching the terminal; a plain name stays as it is.
TEST(PresetDatabaseTool, NamesWithControlCharactersAreOneLineEach) {
    ZT_Test::ScopedHome home;
    const fs::path local = presetsToolStage(home);
    const fs::path odd = local / "Audio/Presets/Vorn/Pulsemire/Factory/Odd";
    const fs::path acid = odd.parent_path() / "Bass/Acid Line.vpt";
    fs::create_directories(odd);
    const struct {
        std::string file;
        bool quoted;
        std::string shown;  // after the folder
    } names[] = {
        {"Acid Line.vpt", false, "Acid Line.vpt"},
        {"Acid\x1b]0;owned\aLine.vpt", true, "Acid\\x1b]0;owned\\x07Line.vpt"},
        {"Acid\x1b[2JLine.vpt", true, "Acid\\x1b[2JLine.vpt"},
        {"Acid\nLine.vpt", true, "Acid\\nLine.vpt"},
    };
    std::vector<std::string> listed;
    for (const auto& n : names) {
        ZT_Test::copyFile(acid, odd / n.file);
        const std::string line = odd.string() + "/" + n.shown;
        listed.push_back(n.quoted ? "'" + line + "'" : line);
    }
    std::sort(listed.begin(), listed.end());
    ASSERT_EQ(presetsToolRun(home, {"scan"}).status, 0);

    const auto lines = [](const std::string& output) {
        std::vector<std::string> all;
        std::istringstream in(output);
        for (std::string line; std::getline(in, line);) all.push_back(line);
        std::sort(all.begin(), all.end());
        return all;
    };
    PresetsToolRun run = presetsToolRun(home, {"list", "/Local/Factory/Odd"});
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(ZT_Test::terminalControlBytes(run.output), 0u) << run.output;
    EXPECT_EQ(lines(run.output), listed) << run.output;

    run = presetsToolRun(home, {"search", "acid"});
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(ZT_Test::terminalControlBytes(run.output), 0u) << run.output;
    std::vector<std::string> found = listed;
    found.push_back((local / "Audio/Presets/Vorn/Pulsemire/Factory/Bass/Acid Line.vpt").string());
    std::sort(found.begin(), found.end());
    EXPECT_EQ(lines(run.output), found) << run.output;
}

// A command's least and most arguments: none, optional ones, a fixed
// number and any number from one; each wrong count named as the command
// line shows it (exit 2).
TEST(PresetDatabaseTool, CommandsTakeTheirCountsOfArguments) {
    using ZT_PresetsTool::Command;
    const Command none{"scan", 0, 0, ""};
    const Command optional{"show", 0, 1, "at most one folder"};
    const Command two{"unpack", 2, 2, "a package and a folder"};
    const Command many{"verify", 1, ZT_PresetsTool::kAnyNumber, "one or more sources"};
    const struct {
        const Command& command;
        std::vector<std::string> given;
        std::string problem;  // empty: taken
    } cases[] = {
        {none, {}, ""},
        {none, {"more"}, "scan takes no arguments, not 'more'"},
        {optional, {}, ""},
        {optional, {"/User"}, ""},
        {optional, {"/User", "/Local"}, "show takes at most one folder"},
        {two, {"a"}, "unpack needs a package and a folder"},
        {two, {"a", "b"}, ""},
        {two, {"a", "b", "c"}, "unpack takes a package and a folder"},
        {many, {}, "verify needs one or more sources"},
        {many, std::vector<std::string>(40, "s"), ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ZT_PresetsTool::argumentCountProblem(c.command, c.given), c.problem)
            << c.command.name << " with " << c.given.size();
}

// scan on a database file this process may not write: nothing can be
// scanned into it, and the tool says so and fails instead of reporting the
// presets as scanned by another process. (As root, which may write any
// file, the tool runs as "nobody"; the file stays root's.)
TEST(PresetDatabaseTool, ScanOfADatabaseThatCannotBeWrittenFails) {
    ZT_Test::ScopedHome home;
    const fs::path local = home.home() / "local-domain";
    const fs::path scripts = local / "Vorn" / "Pulsemire" / "Scripts";
    fs::create_directories(scripts);
    for (const char* file : {"Pulsemire_Presets.tags", "Pulsemire.nksmap"}) {
        ZT_Test::copyFile(ZT_Test::sourceDir() / "Content/Vorn/Pulsemire/Scripts" / file,
                          scripts / file);
    }
    ZT_Test::writeFile(local / "Audio/Presets/Vorn/Pulsemire/Factory/Bass/One.vpt", "");
    PresetsToolRun run = presetsToolRun(home, {"scan"});
    ASSERT_EQ(run.status, 0) << run.output;
    const size_t at = run.output.find(".presetsdb: ");
    ASSERT_NE(at, std::string::npos) << run.output;
    const size_t from = run.output.rfind('\n', at) + 1;
    const fs::path database = run.output.substr(from, at + 10 - from);

    fs::permissions(database, fs::owner_read | fs::group_read | fs::others_read);
    std::vector<std::string> command = {"scan"};
    if (::geteuid() == 0) {
        for (fs::path p = database.parent_path(); !p.empty() && p != "/tmp" && p != "/";
             p = p.parent_path()) {
            fs::permissions(p, fs::add_perms | fs::others_read | fs::others_exe);
        }
        // The folder stays writable for SQLite's shared-memory index.
        fs::permissions(database.parent_path(), fs::all_all);
        for (fs::recursive_directory_iterator it(local), end; it != end; ++it) {
            fs::permissions(it->path(), fs::add_perms | fs::others_read | fs::others_exe);
        }
        if (!fs::exists("/usr/bin/setpriv"))
            GTEST_SKIP() << "setpriv (util-linux) is not installed";
        command = {"/usr/bin/setpriv", "--reuid=65534",    "--regid=65534",
                   "--clear-groups",   ZT_PRESETS_PROGRAM, "scan"};
        const ZT_Test::ProgramRun asNobody =
            ZT_Test::runProgramWithOutput(command, {}, home.home() / "tool-output.txt", 60);
        run = {asNobody.status, asNobody.output};
    } else {
        run = presetsToolRun(home, command);
    }
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find("pulsemire-presets: '" + database.string() +
                              "': the database cannot be written; nothing was scanned"),
              std::string::npos)
        << run.output;
    EXPECT_EQ(run.output.find("scanned by another process"), std::string::npos) << run.output;
}

// The disk fills at the write that records the end of the scan (its
// catalogue committed): the tool answers as soon as the scan is over, with
// 1 and the reason, instead of waiting for the mark that cannot come. With
// room again, the next scan redoes it and records it. The tool runs in this
// process, whose SQLite the full disk stands in for.
TEST(PresetDatabaseTool, AScanWhoseEndCannotBeRecordedFailsAtOnce) {
    ZT_Test::FullDiskVfs disk;
    ZT_Test::ScopedHome home;
    const fs::path local = home.home() / "local-domain";
    const fs::path scripts = local / "Vorn" / "Pulsemire" / "Scripts";
    fs::create_directories(scripts);
    for (const char* file : {"Pulsemire_Presets.tags", "Pulsemire.nksmap"}) {
        ZT_Test::copyFile(ZT_Test::sourceDir() / "Content/Vorn/Pulsemire/Scripts" / file,
                          scripts / file);
    }
    const fs::path bank = ZT_Test::sourceDir() / "Content/Audio/Presets/Vorn/Pulsemire/Factory";
    ZT_Test::copyTree(bank / "Bass", local / "Audio/Presets/Vorn/Pulsemire/Factory/Bass");
    const fs::path database =
        home.home() / ".local/share/Vorn/Pulsemire/PresetDatabase/Pulsemire_Presets.presetsdb";

    disk.armAt("UPDATE main.globals SET scan=0");
    std::ostringstream out, err;
    EXPECT_EQ(ZT_PresetsTool::run({"scan"}, out, err), 1) << out.str();
    EXPECT_TRUE(disk.armed());
    EXPECT_EQ(err.str(), "pulsemire-presets: '" + database.string() +
                             "': the scan's end could not be written into the database (database "
                             "or disk is full); the next start scans again\n");
    EXPECT_EQ(out.str(), "");

    disk.disarm();
    std::ostringstream again, againErr;
    ASSERT_EQ(ZT_PresetsTool::run({"scan"}, again, againErr), 0) << againErr.str();
    EXPECT_EQ(again.str(), database.string() + ": 6 presets in 1 folders\n");
    const ZT_Sqlite::Database check(database.string());
    EXPECT_EQ(check.queryInt64("SELECT scan FROM globals;"), 0);
}

// export-nks: the file the editor's NKS export writes, read back by python3's
// chunk module and python3-msgpack (the outside reader of the preset tests),
// with the engine's controller pages.
TEST(PresetDatabaseTool, ExportsOneFactoryPresetAsAnNKSFile) {
    ZT_Test::ScopedHome home;
    const fs::path content = ZT_Test::sourceDir() / "Content";
    const fs::path scripts = home.home() / "local-domain" / "Vorn" / "Pulsemire" / "Scripts";
    fs::create_directories(scripts);
    for (const char* file : {"Pulsemire_Presets.tags", "Pulsemire.nksmap"}) {
        ZT_Test::copyFile(content / "Vorn" / "Pulsemire" / "Scripts" / file, scripts / file);
    }
    // The tags database the export reads its NKS mapping from.
    ASSERT_EQ(presetsToolRun(home, {"scan"}).status, 0);
    const fs::path preset = content / "Audio/Presets/Vorn/Pulsemire/Factory/Bass/Acid Line.vpt";
    const fs::path out = home.home() / "out.nksf";
    PresetsToolRun run = presetsToolRun(home, {"export-nks", preset.string(), out.string()});
    ASSERT_EQ(run.status, 0) << run.output;
    ASSERT_TRUE(fs::exists(out));
    run =
        presetsToolRun(home, {"export-nks", (home.home() / "missing.vpt").string(), out.string()});
    EXPECT_EQ(run.status, 1) << run.output;

    if (ZT_Test::runProgram({"/usr/bin/python3", "-c", "import msgpack"}) != 0) {
        GTEST_SKIP() << "python3-msgpack is not installed: the outside NKS reader cannot run";
    }
    const ZT_Test::ProgramRun read = ZT_Test::runProgramWithOutput(
        {"/usr/bin/python3",
         (ZT_Test::sourceDir() / "tests/ZT_Files/data/preset_container_oracle.py").string(), "nksf",
         out.string(), (home.home() / "state.txt").string()},
        {}, home.home() / "oracle.txt", 30);
    ASSERT_EQ(read.status, 0) << read.output;
    for (const char* expected :
         {R"("chunks": ["NISI", "NICA", "PLID", "PCHK"])", R"("form": "NIKS")",
          R"("name": "Acid Line")", R"("bankchain": ["Pulsemire", "Factory"])",
          R"("types": [["Bass", "Line"]])", R"("program": "#pgm=Acid Line")"}) {
        EXPECT_NE(read.output.find(expected), std::string::npos) << expected << "\n" << read.output;
    }
    // The controller pages the product's engine publishes, made in this
    // process as the tool makes its engine.
    const size_t brace = read.output.find('{');
    ASSERT_NE(brace, std::string::npos) << read.output;
    const nlohmann::json info = nlohmann::json::parse(read.output.substr(brace));
    ZT_Platform::RunLoop loop(ZT_Platform::RunLoop::ClockMode::Manual);
    const std::unique_ptr<ZT_AudioMan> engine =
        Pulsemire_createEngine(ZT_PluginDefinitions::kProductCode);
    engine->setRunLoop(&loop);
    engine->engage();
    std::vector<ZT_ControllerLayoutPage> layout;
    engine->getControllerLayout(5, 8, layout);
    engine->stopTimer();
    ASSERT_GT(layout.size(), 1u);
    ZT_Test::expectNicaPages(info["NICA"], layout);
}

}  // namespace

// unpack: a clean package gives its folder; a zip-slip package exits with 1,
// names the member and leaves its folder's parent as it was.
TEST(PresetDatabaseTool, UnpacksAllOrNothing) {
    ZT_REQUIRE_PROGRAM("python3");
    ZT_Test::ScopedHome home;
    const fs::path dir = home.home() / "pk";
    fs::create_directories(dir);
    const nlohmann::json clean = {{{"name", "config.json"}, {"data", "{}"}},
                                  {{"name", "Presets/S/A.vpt"}, {"data", "a"}}};
    ASSERT_TRUE(ZT_Test::makeZip(dir / "ok.vorn-soundset", clean.dump()));
    PresetsToolRun run = presetsToolRun(
        home, {"unpack", (dir / "ok.vorn-soundset").string(), (dir / "ok").string()});
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(ZT_Test::treeOf(dir / "ok"),
              "Presets/\nPresets/S/\nPresets/S/A.vpt=a\nconfig.json={}\n");

    nlohmann::json slip = clean;
    slip.push_back({{"name", "Presets/../../../x"}, {"data", "x"}});
    ASSERT_TRUE(ZT_Test::makeZip(dir / "slip.zip", slip.dump()));
    const std::string before = ZT_Test::treeOf(home.home(), {"tool-output.txt"});
    run = presetsToolRun(home, {"unpack", (dir / "slip.zip").string(), (dir / "slip").string()});
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find("'Presets/../../../x', which would lead outside"), std::string::npos)
        << run.output;
    EXPECT_EQ(ZT_Test::treeOf(home.home(), {"tool-output.txt"}), before);
}
