// pulsemire-editor-shot: the fixture script painted at scales 1 and 2
// equals its golden pictures, and the command line's failures are one line
// and an exit code.
#include <gtest/gtest.h>

#include "Platform/ZT_PngDecoder.h"
#include "tests/support/PngWriter.h"
#include "tests/support/TestSupport.h"
#include "tools/EditorShot/ZT_EditorShot.h"

#include <boost/filesystem.hpp>
#include <algorithm>
#include <cctype>
#include <sstream>
#include <string>
#include <vector>

namespace fs = boost::filesystem;

namespace {

const std::string kShotFixture = "tests/tools/editorshot/Shot.txt";

// The last line of a program's output.
std::string shotLastLine(const std::string& output) {
    std::string text = output;
    while (!text.empty() && text.back() == '\n') text.pop_back();
    const size_t at = text.rfind('\n');
    return at == std::string::npos ? text : text.substr(at + 1);
}

// Compares the pixels of two PNG files; with ZT_UPDATE_GOLDENS=1 the
// golden is replaced by the picture.
::testing::AssertionResult shotMatchesGolden(const fs::path& picture, const std::string& golden) {
    const fs::path goldenPath = ZT_Test::sourceDir() / "tests" / golden;
    const char* update = std::getenv("ZT_UPDATE_GOLDENS");
    if (update != nullptr && std::string(update) == "1") {
        fs::create_directories(goldenPath.parent_path());
        ZT_Test::copyFile(picture, goldenPath, true);
        return ::testing::AssertionSuccess();
    }
    ZT_Platform::PngImage a, b;
    if (!ZT_Platform::decodePngFile(picture.string(), a).ok())
        return ::testing::AssertionFailure() << picture << " is no PNG";
    if (!ZT_Platform::decodePngFile(goldenPath.string(), b).ok())
        return ::testing::AssertionFailure()
               << "golden " << goldenPath << " missing; run with ZT_UPDATE_GOLDENS=1";
    if (a.width != b.width || a.height != b.height)
        return ::testing::AssertionFailure()
               << a.width << " x " << a.height << " against " << b.width << " x " << b.height;
    size_t differing = 0;
    for (size_t i = 0; i < a.pixels.size(); i += 4)
        for (int c = 0; c < 4; ++c)
            if (a.pixels[i + c] != b.pixels[i + c]) {
                ++differing;
                break;
            }
    if (differing == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << differing << " pixels differ from " << goldenPath;
}

TEST(EditorShot, TheFixturePaintsItsGoldenAtScalesOneAndTwo) {
    ZT_Test::ScopedHome home;
    ZT_Test::TempDir dir;
    const std::string script = (ZT_Test::sourceDir() / kShotFixture).string();
    for (int scale : {1, 2}) {
        const fs::path picture = dir.path() / ("shot" + std::to_string(scale) + ".png");
        const ZT_Test::ProgramRun r =
            ZT_Test::runProgramWithOutput({ZT_EDITOR_SHOT_PROGRAM, "--script", script, "--scale",
                                           std::to_string(scale), "-o", picture.string()},
                                          {}, dir.path() / "log", 120);
        ASSERT_EQ(r.status, 0) << r.output;
        // The report names the size: the script is 320 x 200 points.
        const std::string pixels =
            std::to_string(320 * scale) + " x " + std::to_string(200 * scale);
        EXPECT_NE(r.output.find("editor 320.00 x 200.00 points, " + pixels + " pixels"),
                  std::string::npos)
            << r.output;
        EXPECT_NE(r.output.find("painted in "), std::string::npos);
        EXPECT_TRUE(
            shotMatchesGolden(picture, "tools/editorshot/shot-" + std::to_string(scale) + ".png"));
    }
}

// Without --data the tool paints the product's own editor from the
// installed data, here the copy the build staged (ZT_LOCAL_DOMAIN_ROOT);
// --scale 2 doubles every side.
TEST(EditorShot, TheProductsEditorWithAPatchAtScaleTwoIsTwiceItsSize) {
    ZT_Test::ScopedHome home;
    ZT_Test::TempDir dir;
    const fs::path picture = dir.path() / "editor.png";
    const std::string patch =
        (ZT_Test::sourceDir() / "Content/Audio/Presets/Vorn/Pulsemire/Factory/Bass/Pluck Bass.vpt")
            .string();
    const ZT_Test::ProgramRun r = ZT_Test::runProgramWithOutput(
        {ZT_EDITOR_SHOT_PROGRAM, "--patch", patch, "--scale", "2", "-o", picture.string()},
        {std::string("ZT_LOCAL_DOMAIN_ROOT=") + ZT_STAGED_SHARE}, dir.path() / "log", 120);
    ASSERT_EQ(r.status, 0) << shotLastLine(r.output);
    EXPECT_NE(r.output.find("editor 1354.00 x 610.00 points, 2708 x 1220 pixels at scale 2.00"),
              std::string::npos)
        << shotLastLine(r.output);
    ZT_Platform::PngImage png;
    ASSERT_TRUE(ZT_Platform::decodePngFile(picture.string(), png).ok());
    EXPECT_EQ(png.width, 2708);
    EXPECT_EQ(png.height, 1220);
}

// The default patch's editor shows the mapper's step editor: the pane
// "Mapper Steps" (its bounds as the shipped script places it on the page
// of the envelopes and effects, which --open turns to) cut from the
// picture at scale 1 equals its golden.
TEST(EditorShot, TheDefaultPatchShowsTheMappersStepEditor) {
    ZT_Test::ScopedHome home;
    ZT_Test::TempDir dir;
    const fs::path picture = dir.path() / "editor.png";
    const ZT_Test::ProgramRun r = ZT_Test::runProgramWithOutput(
        {ZT_EDITOR_SHOT_PROGRAM, "--scale", "1", "--open", "Mapper Steps", "-o", picture.string()},
        {std::string("ZT_LOCAL_DOMAIN_ROOT=") + ZT_STAGED_SHARE}, dir.path() / "log", 120);
    ASSERT_EQ(r.status, 0) << shotLastLine(r.output);
    const std::string script =
        ZT_Test::readFile(ZT_Test::sourceDir() / "Content/Vorn/Pulsemire/Scripts/Pulsemire.txt");
    // The pane's place on its page, the page's place in the editor.
    struct Place {
        float x, y, w, h;
    };
    const auto bounds = [&](const std::string& name) {
        const std::string key = "name='" + name + "' bounds='";
        const size_t at = script.find(key);
        Place r = {0, 0, 0, 0};
        if (at == std::string::npos) return r;
        std::istringstream in(script.substr(at + key.size()));
        in >> r.x >> r.y >> r.w >> r.h;
        return r;
    };
    const Place steps = bounds("Mapper Steps"), page = bounds("Pages");
    ASSERT_GT(steps.w, 0.0f) << "the script places the pane";
    ASSERT_GT(page.w, 0.0f) << "the script places the pages";
    const float x = page.x + steps.x, y = page.y + steps.y, w = steps.w, h = steps.h;
    ASSERT_NE(script.find("CONTROL type='GenericStep' name='Mapper Step Editor'"),
              std::string::npos);
    ZT_Platform::PngImage png;
    ASSERT_TRUE(ZT_Platform::decodePngFile(picture.string(), png).ok());
    const int left = int(x), top = int(y), width = int(w), height = int(h);
    ASSERT_LE(left + width, png.width);
    ASSERT_LE(top + height, png.height);
    std::vector<uint8_t> pane(size_t(width) * size_t(height) * 4);
    for (int row = 0; row < height; ++row)
        std::copy_n(&png.pixels[(size_t(top + row) * size_t(png.width) + size_t(left)) * 4],
                    size_t(width) * 4, &pane[size_t(row) * size_t(width) * 4]);
    const fs::path cut = dir.path() / "mapper-steps.png";
    ZT_Test::writeFile(cut, ZT_Test::encodePngRgba8(width, height, pane));
    EXPECT_TRUE(shotMatchesGolden(cut, "tools/editorshot/mapper-steps-1.png"));
}

// --open shows a pane or a page of the product's editor before the paint,
// each equal to its golden: the MIDI assignment table, the preferences,
// the MIDI-learn overlay over the first page, the page of the envelopes
// and effects, the modulation page's rounded panes and the browser page
// over the factory bank the build stages; without --open the first page
// under the tabs. A name no control or page has exits with 1.
TEST(EditorShot, TheProductsPanesAndPagesOpenByName) {
    ZT_Test::ScopedHome home;
    ZT_Test::TempDir dir;
    for (const std::string name : {"MidiAssignMenu", "PreferencesMenu", "MidiLearnPane", "Env & FX",
                                   "Modulation", "Browser", ""}) {
        SCOPED_TRACE(name);
        // The file's name: the page's or pane's, "-" for each run of other
        // characters ("Env & FX": "Env-FX").
        std::string file = name.empty() ? "editor" : "open-";
        for (const char c : name)
            if (std::isalnum(static_cast<unsigned char>(c)) != 0)
                file += c;
            else if (file.back() != '-')
                file += '-';
        const fs::path picture = dir.path() / (file + ".png");
        std::vector<std::string> args = {ZT_EDITOR_SHOT_PROGRAM, "-o", picture.string()};
        if (!name.empty()) args.insert(args.end(), {"--open", name});
        const ZT_Test::ProgramRun r = ZT_Test::runProgramWithOutput(
            args, {std::string("ZT_LOCAL_DOMAIN_ROOT=") + ZT_STAGED_SHARE}, dir.path() / "log",
            120);
        ASSERT_EQ(r.status, 0) << shotLastLine(r.output);
        EXPECT_TRUE(shotMatchesGolden(picture, "tools/editorshot/" + file + ".png"));
    }
    const ZT_Test::ProgramRun r = ZT_Test::runProgramWithOutput(
        {ZT_EDITOR_SHOT_PROGRAM, "--open", "NoSuchPane", "-o", (dir.path() / "x.png").string()},
        {std::string("ZT_LOCAL_DOMAIN_ROOT=") + ZT_STAGED_SHARE}, dir.path() / "log", 120);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(shotLastLine(r.output), "pulsemire-editor-shot: no control or page named NoSuchPane");
}

// A patch with cables (tests/tools/editorshot/Cables.vpt, the state the
// product's cable round trip saves: a plugged cable, one hanging from it,
// a clone, a recoloured one) shows them over the editor with the keyboard
// and the scope, in each of the five cable weights equal to its golden;
// the shaded "natural" cables wait for their paint thread.
TEST(EditorShot, ThePatchsCablesShowInEveryWireWeight) {
    ZT_Test::ScopedHome home;
    ZT_Test::TempDir dir;
    const std::string patch = (ZT_Test::sourceDir() / "tests/tools/editorshot/Cables.vpt").string();
    for (const std::string weight : {"thick", "slim", "line", "hair", "natural"}) {
        SCOPED_TRACE(weight);
        const fs::path picture = dir.path() / ("cables-" + weight + ".png");
        const ZT_Test::ProgramRun r = ZT_Test::runProgramWithOutput(
            {ZT_EDITOR_SHOT_PROGRAM, "--patch", patch, "--preference",
             "Wire In:WireWeight=" + weight, "-o", picture.string()},
            {std::string("ZT_LOCAL_DOMAIN_ROOT=") + ZT_STAGED_SHARE}, dir.path() / "log", 120);
        ASSERT_EQ(r.status, 0) << shotLastLine(r.output);
        EXPECT_TRUE(shotMatchesGolden(picture, "tools/editorshot/cables-" + weight + ".png"));
    }
}

// With the GUI editor on, its tools opened by name: the inspector (grid,
// alignment, and the sections of the selected control's colours, graphics,
// parameters and properties), the graphics lab (the stack editor beside
// its layer tree, the composite view with its adjustment sliders) and the
// layer tree beside the tree of controls. Equal to its golden.
TEST(EditorShot, TheGuiEditorsToolsOpenByName) {
    ZT_Test::ScopedHome home;
    ZT_Test::TempDir dir;
    const fs::path picture = dir.path() / "gui-editor.png";
    const ZT_Test::ProgramRun r = ZT_Test::runProgramWithOutput(
        {ZT_EDITOR_SHOT_PROGRAM, "--gui-editor", "--open", "*i*Inspector", "--open",
         "*i*GraphicsLab", "--open", "*i*TreeViewPane", "-o", picture.string()},
        {std::string("ZT_LOCAL_DOMAIN_ROOT=") + ZT_STAGED_SHARE}, dir.path() / "log", 120);
    ASSERT_EQ(r.status, 0) << shotLastLine(r.output);
    EXPECT_TRUE(shotMatchesGolden(picture, "tools/editorshot/gui-editor.png"));
}

// --point rests the pointer on a control: on the outlet of the default
// patch's one cable that cable is painted solid (equal to its golden), where
// the picture at rest shows it ghosted; a name no control has exits with 1.
TEST(EditorShot, ThePointerOnAnOutletShowsItsCableSolid) {
    ZT_Test::ScopedHome home;
    ZT_Test::TempDir dir;
    const fs::path picture = dir.path() / "cable-pointed.png";
    const auto shoot = [&](const std::string& point) {
        return ZT_Test::runProgramWithOutput(
            {ZT_EDITOR_SHOT_PROGRAM, "--point", point, "-o", picture.string()},
            {std::string("ZT_LOCAL_DOMAIN_ROOT=") + ZT_STAGED_SHARE}, dir.path() / "log", 120);
    };
    ZT_Test::ProgramRun r = shoot("Wire@Osc1");
    ASSERT_EQ(r.status, 0) << shotLastLine(r.output);
    EXPECT_TRUE(shotMatchesGolden(picture, "tools/editorshot/cable-pointed.png"));
    EXPECT_NE(ZT_Test::readFile(picture),
              ZT_Test::readFile(ZT_Test::sourceDir() / "tests/tools/editorshot/editor.png"))
        << "the cable at rest looks otherwise";
    r = shoot("NoSuchControl");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.output.find("no control named NoSuchControl"), std::string::npos)
        << shotLastLine(r.output);
}

TEST(EditorShot, ABadCommandLineExitsWithTwoAndAMissingFileWithOne) {
    ZT_Test::ScopedHome home;
    ZT_Test::TempDir dir;
    const std::string out = (dir.path() / "x.png").string();
    const std::string missing = (dir.path() / "missing.txt").string();
    // A script with statements, over the 16 MiB the editor reads: the
    // editor would show its "No GUI resources" pane and pass for a picture.
    std::string large = ZT_Test::readFile(ZT_Test::sourceDir() / kShotFixture);
    const std::string padding = "// " + std::string(1021, '-') + "\n";
    while (large.size() <= (size_t(16) << 20)) large += padding;
    const std::string tooLarge = ZT_Test::writeFile(dir.path() / "large.txt", large).string();
    large.clear();
    struct Row {
        std::vector<std::string> args;
        int code;
        const char* says;
    };
    const Row rows[] = {
        {{"--scale", "2"}, 2, "no output file"},
        {{"--bogus", "-o", out}, 2, "unknown option --bogus"},
        {{"--scale", "9", "-o", out}, 2, "--scale takes a GUI scale"},
        {{"--scale", "two", "-o", out}, 2, "--scale takes a GUI scale"},
        {{"--preference", "WireWeight=thick", "-o", out}, 2, "--preference takes GROUP:NAME=VALUE"},
        {{"--preference", "Wire In:=thick", "-o", out}, 2, "--preference takes GROUP:NAME=VALUE"},
        {{"-o"}, 2, "-o needs a value"},
        {{"-o", out, "--point"}, 2, "--point needs a value"},
        {{"--script", missing, "-o", out}, 1, "no such GUI script"},
        {{"--script", tooLarge, "-o", out}, 1, "is larger than a GUI script can be (16 MiB)"},
        {{"--patch", missing, "-o", out}, 1, missing.c_str()},
        {{"--data", missing, "-o", out}, 1, "no such data folder"},
    };
    for (const Row& row : rows) {
        std::ostringstream stdOut, stdErr;
        EXPECT_EQ(ZT_EditorShot::run(row.args, stdOut, stdErr), row.code) << row.says;
        const std::string err = stdErr.str();
        EXPECT_EQ(err.rfind("pulsemire-editor-shot: ", 0), 0u) << err;
        EXPECT_NE(err.find(row.says), std::string::npos) << err;
        EXPECT_EQ(err.find('\n'), err.size() - 1) << "one line: " << err;
        EXPECT_FALSE(fs::exists(out));
    }
    // The program itself: the same codes.
    ZT_Test::ProgramRun r = ZT_Test::runProgramWithOutput({ZT_EDITOR_SHOT_PROGRAM, "--scale", "0"},
                                                          {}, dir.path() / "log", 60);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(shotLastLine(r.output).rfind("pulsemire-editor-shot: --scale", 0), 0u) << r.output;
    r = ZT_Test::runProgramWithOutput({ZT_EDITOR_SHOT_PROGRAM, "--script", missing, "-o", out}, {},
                                      dir.path() / "log", 60);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(shotLastLine(r.output).find("no such GUI script"), std::string::npos) << r.output;
    std::ostringstream help, none;
    EXPECT_EQ(ZT_EditorShot::run({"--help"}, help, none), 0);
    EXPECT_NE(help.str().find("usage: pulsemire-editor-shot"), std::string::npos);
}

}  // namespace

// A script with two wave order strips naming one multipoint editor opens,
// paints and closes with exit status 0 (the strip the editor replaced once
// called the closed editor).
TEST(EditorShot, TwoOrderStripsOnOneEditorOpenAndClose) {
    ZT_Test::ScopedHome home;
    ZT_Test::TempDir dir;
    const std::string script =
        (ZT_Test::sourceDir() / "tests/tools/editorshot/TwoOrderStrips.txt").string();
    const fs::path picture = dir.path() / "strips.png";
    const ZT_Test::ProgramRun r = ZT_Test::runProgramWithOutput(
        {ZT_EDITOR_SHOT_PROGRAM, "--script", script, "-o", picture.string()}, {},
        dir.path() / "log", 120);
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("editor 320.00 x 180.00 points"), std::string::npos) << r.output;
    EXPECT_TRUE(fs::exists(picture));
}

// The controls' script fixtures at scale 2, in their vector looks and
// colours, text included: every value and text control, every button,
// radio group, state button and info display, every slider, fader bank,
// meter and display.
TEST(EditorShot, TheControlsFixturesPaintTheirGoldensAtScaleTwo) {
    struct Fixture {
        const char* script;
        const char* size;
        const char* golden;
    };
    const Fixture fixtures[] = {
        {"EveryControl.txt", "editor 400.00 x 240.00 points, 800 x 480 pixels", "controls-2.png"},
        {"Buttons.txt", "editor 320.00 x 160.00 points, 640 x 320 pixels", "buttons-2.png"},
        {"Sliders.txt", "editor 320.00 x 200.00 points, 640 x 400 pixels", "sliders-2.png"},
    };
    ZT_Test::ScopedHome home;
    ZT_Test::TempDir dir;
    for (const Fixture& f : fixtures) {
        SCOPED_TRACE(f.script);
        const std::string script =
            (ZT_Test::sourceDir() / "tests/ZT_View/Controls/scripts" / f.script).string();
        const fs::path picture = dir.path() / f.golden;
        const ZT_Test::ProgramRun r = ZT_Test::runProgramWithOutput(
            {ZT_EDITOR_SHOT_PROGRAM, "--script", script, "--scale", "2", "-o", picture.string()},
            {}, dir.path() / "log", 120);
        ASSERT_EQ(r.status, 0) << r.output;
        if (f.size != nullptr) {
            EXPECT_NE(r.output.find(f.size), std::string::npos) << r.output;
        }
        EXPECT_TRUE(shotMatchesGolden(picture, std::string("tools/editorshot/") + f.golden));
    }
}
