// pulsemire-presets verify: every path's report on standard output, exit 0
// when no path has a problem, 1 when one has, 2 without a path; the values
// of "config.json" that make a soundset the product's, each named when it
// is wrong; names that would steer the terminal written out; and the
// soundset that doc/tools.md builds, built as it says.
#include <gtest/gtest.h>

#include <boost/filesystem.hpp>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/ZT_Files/SoundsetFixture.h"
#include "tests/support/TestSupport.h"
#include "tests/support/TextChecks.h"

namespace fs = boost::filesystem;

namespace {

ZT_Test::ProgramRun verifyToolRun(const ZT_Test::ScopedHome& home, std::vector<std::string> args) {
    args.insert(args.begin(), {ZT_PRESETS_PROGRAM, "verify"});
    return ZT_Test::runProgramWithOutput(args, {}, home.home() / "verify-output.txt", 60);
}

}  // namespace

TEST(SoundsetJobsVerifyTool, ReportsEveryPathAndExitsWithItsCode) {
    ZT_Test::ScopedHome home;
    const fs::path good = home.home() / "Good";
    ZT_Test::writeSoundsetFolder(
        good, {{"config.json",
                R"({"type": "vorn-soundset", "manufacturer": "Vorn", "main_product": "Pulsemire",
                    "sub_product": "Pulsemire", "min_product_version": "2", "title": "Good",
                    "revision": 1})"},
               {"Tunefiles/Just.tun", "just"}});
    const fs::path bad = home.home() / "Bad";
    ZT_Test::writeSoundsetFolder(bad, {{"config.json", "{}"}, {"Tunefiles/Just.tun", "just"}});

    ZT_Test::ProgramRun run = verifyToolRun(home, {good.string()});
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("verify for path " + good.string() + " passed.\n\nmanifest:\n\n"),
              std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("tunefile: 'Tunefiles/Just.tun'\n"), std::string::npos);
    // The logs are the receiver's business; the tool writes none.
    EXPECT_FALSE(fs::exists(home.home() / "Good.vorn-soundset-log.txt"));

    run = verifyToolRun(home, {good.string(), bad.string()});
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find("verify for path " + good.string() + " passed."), std::string::npos);
    EXPECT_NE(run.output.find("verify for path " + bad.string() +
                              " reported 8 problem(s):\n\n"
                              "config: missing key 'type'.\n"),
              std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("A soundset folder holds config.json"), std::string::npos);

    // A path that is not there is said to be missing; the layout of a
    // soundset would not help it.
    const fs::path missing = home.home() / "Missing";
    run = verifyToolRun(home, {missing.string()});
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find("'" + missing.string() + "' does not exist.\n"), std::string::npos)
        << run.output;
    EXPECT_EQ(run.output.find("A soundset folder holds"), std::string::npos) << run.output;

    run = verifyToolRun(home, {});
    EXPECT_EQ(run.status, 2) << run.output;
}

namespace {

// The configuration of a soundset that passes.
nlohmann::json verifyToolConfig() {
    return {{"type", "vorn-soundset"},
            {"manufacturer", "Vorn"},
            {"main_product", "Pulsemire"},
            {"sub_product", "Pulsemire"},
            {"min_product_version", "1.0"},
            {"title", "Mine"},
            {"revision", 1}};
}

// A soundset folder with one factory preset and the configuration `config`.
fs::path verifyToolSoundset(const fs::path& root, const nlohmann::json& config) {
    const fs::path preset =
        fs::path(ZT_STAGED_SHARE) / "Audio/Presets/Vorn/Pulsemire/Factory/Pad/Glass Pad.vpt";
    ZT_Test::writeSoundsetFolder(
        root, {{"config.json", config.dump()},
               {"Presets/Pulsemire/Pads/Glass Pad.vpt", ZT_Test::readFile(preset)}});
    return root;
}

}  // namespace

// Each value that keeps a soundset from being the product's is named as
// what it is, not as a key that would be missing: a "type" other than
// "vorn-soundset" (whose soundset keys are then not read at all), a
// sub-product or a main product that is not Pulsemire.
TEST(SoundsetJobsVerifyTool, NamesTheValuesThatAreWrong) {
    ZT_Test::ScopedHome home;
    const nlohmann::json good = verifyToolConfig();
    struct Case {
        const char* key;
        nlohmann::json value;
        std::string says;  // the problem; empty: it passes
    };
    const Case cases[] = {
        {"type", "vorn-soundset", ""},
        {"type", "soundset",
         "config: key 'type' has value 'soundset', but a soundset's type is 'vorn-soundset'."},
        {"sub_product", "Pulsemire Synth",
         "config: key 'sub_product' names 'Pulsemire Synth', which is no product (the products "
         "are 'Pulsemire')."},
        {"sub_product",
         {"Pulsemire", "Other"},
         "config: key 'sub_product' names 'Other', which is no product (the products are "
         "'Pulsemire')."},
        {"main_product", "Vorn Pulsemire",
         "config: key 'main_product' has value 'Vorn Pulsemire', but Pulsemire installs only "
         "soundsets of 'Pulsemire'."},
    };
    int n = 0;
    for (const Case& c : cases) {
        nlohmann::json config = good;
        config[c.key] = c.value;
        const fs::path set =
            verifyToolSoundset(home.home() / ("Set" + std::to_string(n++)), config);
        const ZT_Test::ProgramRun run = verifyToolRun(home, {set.string()});
        const std::string what = std::string(c.key) + " " + c.value.dump() + "\n" + run.output;
        if (c.says.empty()) {
            EXPECT_EQ(run.status, 0) << what;
            continue;
        }
        EXPECT_EQ(run.status, 1) << what;
        EXPECT_NE(run.output.find("\n" + c.says + "\n"), std::string::npos) << what;
        // Not the symptom the key once stood for.
        EXPECT_EQ(run.output.find("soundset has no key"), std::string::npos) << what;
    }
}

// A soundset and members whose names hold ESC (a terminal title, a
// cleared screen) or a line feed: verify's report and pack's refusal name
// each in one line, written out as the error lines write a name, and no
// control character reaches the terminal.
TEST(SoundsetJobsVerifyTool, NamesWithControlCharactersAreWrittenOut) {
    ZT_Test::ScopedHome home;
    const fs::path set =
        verifyToolSoundset(home.home() / "My\x1b]0;owned\aSounds", verifyToolConfig());
    const std::string preset = ZT_Test::readFile(set / "Presets/Pulsemire/Pads/Glass Pad.vpt");
    ZT_Test::writeSoundsetFolder(set,
                                 {{"Presets/Pulsemire/Pads/Glass\x1b]0;owned\aPad.vpt", preset},
                                  {"Presets/Pulsemire/Pads/Glass\nPad.vpt", preset},
                                  {"Read\x1b[2Jme.rtf", "read me"}});
    const std::string shownSet = "'" + home.home().string() + "/My\\x1b]0;owned\\x07Sounds'";

    ZT_Test::ProgramRun run = verifyToolRun(home, {set.string()});
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_EQ(ZT_Test::terminalControlBytes(run.output), 0u) << run.output;
    for (const std::string& line :
         {"verify for path " + shownSet + " reported 1 problem(s):",
          std::string("preset 'Presets/Pulsemire/Pads/Glass\\x1b]0;owned\\x07Pad.vpt' (verified)"),
          std::string("preset 'Presets/Pulsemire/Pads/Glass\\nPad.vpt' (verified)")})
        EXPECT_NE(("\n" + run.output).find("\n" + line + "\n"), std::string::npos) << line << "\n"
                                                                                   << run.output;
    EXPECT_NE(run.output.find("\n'Read\\x1b[2Jme.rtf' "), std::string::npos) << run.output;

    // pack names the source as an error line does, and lists the problem.
    run = ZT_Test::runProgramWithOutput({ZT_PRESETS_PROGRAM, "pack", set.string()}, {},
                                        home.home() / "pack-output.txt", 60);
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_EQ(ZT_Test::terminalControlBytes(run.output), 0u) << run.output;
    EXPECT_NE(run.output.find("pulsemire-presets: " + shownSet + ": not packed"), std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("\n  'Read\\x1b[2Jme.rtf' "), std::string::npos) << run.output;
}

// doc/tools.md's soundset, built by its own commands (a shell runs them)
// in a home where the factory presets lie where a user install puts them,
// passes the verify.
TEST(SoundsetJobsVerifyTool, TheSoundsetOfTheDocsPasses) {
    ZT_Test::ScopedHome home;
    const std::string doc = ZT_Test::readFile(ZT_Test::sourceDir() / "doc/tools.md");
    const size_t intro = doc.find("A whole soundset of one factory preset, which passes:");
    ASSERT_NE(intro, std::string::npos);
    const size_t begin = doc.find("```sh\n", intro);
    ASSERT_NE(begin, std::string::npos);
    const size_t end = doc.find("\n```\n", begin);
    ASSERT_NE(end, std::string::npos);
    const std::string commands = doc.substr(begin + 6, end + 1 - (begin + 6));
    ASSERT_NE(commands.find("pulsemire-presets verify MySounds"), std::string::npos) << commands;

    ZT_Test::copyTree(fs::path(ZT_STAGED_SHARE) / "Audio/Presets/Vorn/Pulsemire/Factory/Pad",
                      home.home() / ".local/share/Audio/Presets/Vorn/Pulsemire/Factory/Pad");
    const fs::path work = home.home() / "work";
    fs::create_directories(work);
    const std::string path = fs::path(ZT_PRESETS_PROGRAM).parent_path().string() + ":" +
                             (std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin");
    const ZT_Test::ProgramRun run = ZT_Test::runProgramWithOutput(
        {"/bin/bash", "-e", "-c", "cd '" + work.string() + "'\n" + commands},
        {"PATH=" + path, "HOME=" + home.home().string()}, home.home() / "doc-output.txt", 60);
    EXPECT_EQ(run.status, 0) << commands << "\n" << run.output;
    EXPECT_NE(run.output.find("verify for path MySounds passed."), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("preset 'Presets/Pulsemire/Pads/Glass Pad.vpt' (verified)"),
              std::string::npos)
        << run.output;
}
