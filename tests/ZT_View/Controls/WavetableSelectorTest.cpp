// The wavetable selector over a real engine with a wavetable record and a
// status parameter (tests/support/WavetableTestProduct.h) and a wavetable
// folder in a temporary home: the menu and a choice, records the selector
// refuses, stepping with wrap-around, "Unload Current", the rescan after an
// install, the reveal in the file manager, the engine's progress, and the
// state text that carries the choice into a fresh engine.
#include <gtest/gtest.h>

#include "ZT_Files/PresetList/ZT_ModulePresetList.h"
#include "ZT_View/Controls/Wavetables/WaveTableTree.h"
#include "ZT_View/Controls/Wavetables/ZT_View_WavetableSelector.h"
#include "ZT_View/Controls/ZT_ControlFactories.h"
#include "ZT_View/Controls/ZT_ControlMenus.h"
#include "ZT_View/ZT_MenuItem.h"
#include "ZT_View/Graphics/ZT_Context.h"
#include "ZT_View/Interface/ZT_View_EngineInterface.h"
#include "ZT_View/Presets/ZT_View_PresetLists.h"
#include "ZT_Files/PresetList/ZT_PresetEditor.h"
#include "ZentrixFrame/Files/ZT_FolderLocator.h"
#include "tests/ZentrixFrame/LogCapture.h"
#include "tests/support/RevealStandIns.h"
#include "tests/support/TestViewMan.h"
#include "tests/support/WavetableTestProduct.h"

#include <boost/filesystem.hpp>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace fs = boost::filesystem;

namespace {

// The engine, engaged (with `state` when given), its wavetable folder
// filled by `files` (relative paths) and scanned, and an editor with a
// selector at (20, 20, 120, 24) on WFile and WStat.
struct WavetableEditor {
    ZT_Test::LogCapture log;
    std::unique_ptr<ZT_Test::WavetableTestProduct> engine;
    std::unique_ptr<ZT_View_EngineInterface> door;
    ZT_Test::TempDir data;
    std::unique_ptr<ZT_Test::TestViewMan> vm;
    ZT_View_WavetableSelector* selector = nullptr;
    fs::path folder;

    explicit WavetableEditor(const std::vector<std::string>& files, const std::string& state = {}) {
        ZT_ControlFactories::provideControlFactories();
        engine = std::make_unique<ZT_Test::WavetableTestProduct>();
        engine->engage();
        if (!state.empty())
            engine->setStateInfo(state.data(), static_cast<int32_t>(state.size()), 0);
        folder = *SFindDirectoryForProduct(ZT_FolderType::Wavetables, ZT_FolderDomain::Local,
                                           engine->getProcessDescription(),
                                           ZT_FolderCreateMode::CreateIfMissing);
        for (const std::string& f : files) ZT_Test::writeFile(folder / f, "RIFF");
        // The tree is the process's: an earlier test's must go.
        ZT_WavetableLibrary::rebuildWaveTableTree(*engine->getProcessDescription(), true);
        data.write("Fonts/DejaVuSans.ttf",
                   ZT_Test::readFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
        door = std::make_unique<ZT_View_EngineInterface>(engine.get());
        ZT_ProcessDescription description = *engine->getProcessDescription();
        description.editorEnabled = 0;
        vm = std::make_unique<ZT_Test::TestViewMan>(door.get(), &description);
        vm->script = [this](ZT_Test::TestViewMan& v, ZT_ViewControl* root) {
            const ZT_Rect pane = {0, 0, 240, 160}, bounds = {20, 20, 120, 24};
            root->addControl(v.createControl("Pane", &pane), ZT_ViewControl::kAllLayers, false);
            selector = dynamic_cast<ZT_View_WavetableSelector*>(
                v.createControl(ZT_View_WavetableSelector::kTypeName, &bounds));
            root->addControl(selector, ZT_ViewControl::kAllLayers, false);
            selector->connectParameterPort(0, door->getParamInfo(engine->fileIndex(), false));
            selector->connectParameterPort(1, door->getParamInfo(engine->statusIndex(), false));
        };
        vm->setUpGUI(data.path().string());
        // The editor's preset list comes up on its database's thread; the
        // tick that hears it is ready asks the editor to read every value
        // from the engine again, at the next tick. That refresh must not
        // come between a test's steps (at a load of 70 to 100 on 8 cores it
        // came after the first tick in 4 of 120 runs of the suite, and in
        // most runs of the progress test alone): ticked, as the frame timer
        // would, until the list has settled and no refresh waits.
        ModulePresetList* presets = door->findModulePresetList("Presets");
        const auto start = std::chrono::steady_clock::now();
        do {
            vm->timerUpdate();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        } while ((!ZT_PresetLists::settled(presets) || vm->isParameterRefreshRequested()) &&
                 std::chrono::steady_clock::now() - start < std::chrono::seconds(60));
    }
    ~WavetableEditor() {
        vm.reset();
        door.reset();
    }

    const ZT_WavetableFileRecord& engineRecord() { return engine->state().record; }
    std::string state() {
        int32_t length = 0;
        const char* text = engine->getStateInfo(&length, 0, nullptr);
        return std::string(text, static_cast<size_t>(length));
    }
    // Opens the menu with a click (upper or lower half) and chooses `title`
    // (nothing when empty); the entries shown.
    std::vector<std::string> choose(const std::string& title, bool upperHalf = false) {
        if (title.empty())
            vm->answerMenuWithNothing();
        else
            vm->answerMenuWith(title);
        const size_t shown = vm->getShownMenus().size();
        vec2 p = {60, upperHalf ? 25.0f : 40.0f};
        vm->handleMouseDown(&p, 0);
        vm->handleMouseUp(&p, 0);
        if (vm->getShownMenus().size() == shown) return {};
        return vm->getShownMenus().back();
    }
    void step(int32_t listener) {
        float one = 1.0f;
        selector->listenerValueChanged(listener, &one);
    }
    std::string current() { return std::string(engineRecord().pathText()); }
    // A record as the engine would hand it to the editor.
    void receive(const ZT_WavetableFileRecord& r) {
        engine->state().record = r;
        selector->setParameterValue(0, &engine->state().record);
    }
};

const std::vector<std::string> kLibrary = {"b.wav",   "A.wav",   "c/x.WAV",    "c/y.vrm",
                                           "d/z.VRM", "d/q.Wav", "c/notes.txt"};

}  // namespace

TEST(WavetableSelector, MenuListsTheTreeAndAChoiceReachesTheEngine) {
    WavetableEditor e(kLibrary);
    // Files first, then the folders as submenus; the commands after them.
    const std::vector<std::string> menu = e.choose("y.vrm");
    EXPECT_EQ(menu,
              (std::vector<std::string>{"A.wav", "b.wav", "c", "x.WAV", "y.vrm", "d", "z.VRM", "-",
                                        "Refresh Wavetables", "Show in Finder", "Unload Current"}));
    EXPECT_EQ(e.current(), "c/y.vrm");
    EXPECT_EQ(std::string(e.engineRecord().tag, 4), "rDFS");
    EXPECT_EQ(e.engineRecord().source, ZT_WavetableFileRecord::kWavetableFolder);
    EXPECT_EQ(e.engineRecord().kind, ZT_WavetableFileRecord::kFile);
    EXPECT_EQ(e.selector->currentPath(), (e.folder / "c/y.vrm").string());
    e.selector->updateDisplayTexts();
    EXPECT_EQ(e.selector->upperLine(), "c");
    EXPECT_EQ(e.selector->lowerLine(), "y.vrm");
    // The next menu checks the current file.
    e.choose("");
    const std::vector<uint32_t>& flags = e.vm->shownFlags.back();
    ASSERT_GE(flags.size(), 5u);
    EXPECT_NE(flags[4] & ZT_MenuItem::kChecked, 0u) << "y.vrm";
    EXPECT_EQ(flags[0] & ZT_MenuItem::kChecked, 0u);

    // Only the four extensions are taken, case as written.
    const std::string before = e.state();
    e.selector->pathChanged("d/q.Wav");
    e.selector->pathChanged("d/z.vrM");
    EXPECT_EQ(e.state(), before);
}

TEST(WavetableSelector, LinesAreShortenedFromTheirEndToFitTheControl) {
    const std::string name = "A wavetable whose name is far too long for the selector.wav";
    WavetableEditor e({"short.wav", "Folder of rather many words/" + name});
    e.selector->setProperty("font", 0, "DejaVuSans");
    e.selector->setProperty("colours", 2, "white");
    e.choose(name);
    ASSERT_EQ(e.current(), "Folder of rather many words/" + name);
    e.vm->redrawAll();
    const std::string lower = e.selector->lowerLine(), upper = e.selector->upperLine();
    EXPECT_FALSE(lower.empty());
    EXPECT_LT(lower.size(), name.size());
    EXPECT_EQ(name.compare(0, lower.size(), lower), 0) << lower << ": cut at its end";
    EXPECT_EQ(std::string("Folder of rather many words").compare(0, upper.size(), upper), 0);
    ZT_Context* context = e.vm->getGraphicsContext();
    EXPECT_LE(context->getTextWidth(lower.c_str()), 120 * context->getScaleFactor());
    EXPECT_GT(context->getTextWidth((lower + "r").c_str()), 120 * context->getScaleFactor() - 12)
        << "no more than a character shorter than the room";
    e.choose("short.wav");
    e.vm->redrawAll();
    EXPECT_EQ(e.selector->lowerLine(), "short.wav") << "a line that fits stays whole";
}

TEST(WavetableSelector, RecordsThatLeaveTheFolderOrOverflowThePathAreRefused) {
    const std::string longName = std::string(200, 'l');
    // A file whose path below the folder passes 511 bytes with the folder.
    const std::string deep = longName + "/" + longName + "/" + longName + "/t.wav";
    WavetableEditor e({"a.wav", deep});
    e.choose("a.wav");
    ASSERT_EQ(e.current(), "a.wav");

    // Chosen from the menu, the long file changes nothing.
    const std::string before = e.state();
    e.choose("t.wav");
    EXPECT_EQ(e.state(), before);
    EXPECT_EQ(e.selector->currentPath(), (e.folder / "a.wav").string());
    EXPECT_NE(e.log.text().find("wavetable not chosen (longer than 511 bytes"), std::string::npos);

    // From the engine (a preset's record): kept, but it names no file here.
    for (const char* path : {"../outside.wav", "c/../../outside.wav", "/etc/passwd.wav", ".."}) {
        e.receive(ZT_WavetableFileRecord::make(path, 2, 0));
        EXPECT_EQ(e.selector->currentPath(), "") << path;
        EXPECT_EQ(e.selector->record().pathText(), path) << "the engine's value stays";
    }
    EXPECT_NE(e.log.text().find("wavetable record refused (a \"..\" level): ../outside.wav"),
              std::string::npos);
    EXPECT_NE(e.log.text().find("(an absolute path)"), std::string::npos);
    ZT_WavetableFileRecord unterminated;
    std::memset(unterminated.path, 'a', sizeof unterminated.path);
    e.receive(unterminated);
    EXPECT_EQ(e.selector->currentPath(), "");
    e.receive(ZT_WavetableFileRecord::make(std::string(511 - e.folder.string().size(), 'x'), 2, 0));
    EXPECT_EQ(e.selector->currentPath(), "");
    e.receive(ZT_WavetableFileRecord::make("..b.wav", 2, 0));
    EXPECT_EQ(e.selector->currentPath(), (e.folder / "..b.wav").string()) << "a name, not a level";
}

TEST(WavetableSelector, StepsWrapAtTheEndsOfTheTree) {
    WavetableEditor e(kLibrary);  // A.wav b.wav | c: x.WAV y.vrm | d: z.VRM
    using S = ZT_View_WavetableSelector;
    e.choose("z.VRM");
    e.step(S::kNextTable);
    EXPECT_EQ(e.current(), "A.wav") << "forwards from the last file: the first";
    e.step(S::kPrevTable);
    EXPECT_EQ(e.current(), "d/z.VRM") << "backwards from the first: the last";
    e.step(S::kPrevTable);
    EXPECT_EQ(e.current(), "c/y.vrm");
    e.step(S::kPrevFolder);
    EXPECT_EQ(e.current(), "b.wav") << "the last file of the folder before";
    e.step(S::kNextFolder);
    EXPECT_EQ(e.current(), "c/x.WAV");
    e.step(S::kNextFolder);
    EXPECT_EQ(e.current(), "d/z.VRM");
    e.step(S::kNextFolder);
    EXPECT_EQ(e.current(), "A.wav") << "wraps";
    // A value of zero (a button's release) does nothing; each step is one
    // undo step.
    float zero = 0.0f;
    e.selector->listenerValueChanged(S::kNextTable, &zero);
    EXPECT_EQ(e.current(), "A.wav");
    e.vm->closeUndoGroup();
    e.vm->undo();
    EXPECT_EQ(e.current(), "d/z.VRM");
}

TEST(WavetableSelector, UnloadCurrentSendsNothingLoaded) {
    WavetableEditor e(kLibrary);
    e.choose("b.wav");
    e.choose("Unload Current");
    EXPECT_EQ(e.engineRecord().kind, ZT_WavetableFileRecord::kNothingLoaded);
    EXPECT_EQ(e.engineRecord().source, ZT_WavetableFileRecord::kNotFound);
    EXPECT_EQ(e.current(), "");
    EXPECT_EQ(std::string(e.engineRecord().tag, 4), "rDFS");
    e.selector->updateDisplayTexts();
    EXPECT_EQ(e.selector->upperLine(), "Click here to");
    EXPECT_EQ(e.selector->lowerLine(), "Browse Wavetables");
    const std::vector<std::string> menu = e.choose("");
    EXPECT_EQ(menu.back(), "Show in Finder") << "nothing to unload now";

    // A formula: its first 20 characters, always followed by "...".
    ZT_WavetableFileRecord formula = ZT_WavetableFileRecord::make("sin(x)*cos(3*x)", 0, 3);
    e.receive(formula);
    e.selector->updateDisplayTexts();
    EXPECT_EQ(e.selector->upperLine(), "<formula>");
    EXPECT_EQ(e.selector->lowerLine(), "sin(x)*cos(3*x)...");
    e.receive(
        ZT_WavetableFileRecord::make("sin(x)*cos(3*x)+\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"
                                     "zzzz",
                                     0, 3));
    e.selector->updateDisplayTexts();
    EXPECT_EQ(e.selector->lowerLine(), "sin(x)*cos(3*x)+\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9...");
    ZT_WavetableFileRecord embedded = ZT_WavetableFileRecord::make("c/x.WAV", 6, 0);
    e.receive(embedded);
    e.selector->updateDisplayTexts();
    EXPECT_EQ(e.selector->upperLine(), "Embedded in Preset");
    EXPECT_EQ(e.selector->lowerLine(), "x.WAV");
}

TEST(WavetableSelector, AnInstallRescansTheFolder) {
    WavetableEditor e({"a.wav"});
    ZT_Test::writeFile(e.folder / "new/fresh.wav", "RIFF");
    EXPECT_EQ(e.choose(""), (std::vector<std::string>{"a.wav", "-", "Refresh Wavetables",
                                                      "Show in Finder", "Unload Current"}))
        << "scanned once, kept";
    // What the preset list sends after an install reaches the selector.
    e.vm->getPresetEditor()->sendViewManagerMessage(kMessageContentInstalled, 0, nullptr);
    EXPECT_EQ(e.choose("fresh.wav"),
              (std::vector<std::string>{"a.wav", "new", "fresh.wav", "-", "Refresh Wavetables",
                                        "Show in Finder", "Unload Current"}));
    EXPECT_EQ(e.current(), "new/fresh.wav");
    // A menu served by the host's loop can be answered after a rescan
    // freed its nodes: such a choice is dropped, its node never touched.
    WaveTableTree* stale =
        ZT_WavetableLibrary::currentTree()->findByFullPath((e.folder / "a.wav").string());
    ASSERT_NE(stale, nullptr);
    e.choose("");  // the selector's menu, built from this tree
    e.vm->getPresetEditor()->sendViewManagerMessage(kMessageContentInstalled, 0, nullptr);
    ZT_MenuItem late;
    late.id = ZT_ControlMenus::itemId(ZT_MenuCommand::Action, 0);
    late.data = stale;
    EXPECT_TRUE(e.selector->menuCommand({60, 40}, 0, 1, &late));
    EXPECT_EQ(e.current(), "new/fresh.wav");

    ZT_Test::writeFile(e.folder / "later.wav", "RIFF");
    e.choose("Refresh Wavetables");
    EXPECT_EQ(e.choose("").front(), "a.wav");
    EXPECT_EQ(e.vm->getShownMenus().back()[1], "later.wav");
}

TEST(WavetableSelector, ShowInFinderRevealsTheFileWithoutAShell) {
    ZT_Test::RevealStandIns standIns;
    const std::string odd = "a b \"q\" 'r'; touch pwned";
    WavetableEditor e({odd + "/t.wav"});
    e.choose("t.wav");
    e.choose("Show in Finder");
    const fs::path folder = e.folder / odd;
    EXPECT_EQ(standIns.sortedCalls(1), std::vector<std::string>{"xdg-open|1|" + folder.string()})
        << "the folder as one argument";
    fs::remove(folder / "t.wav");
    e.choose("Show in Finder");
    EXPECT_EQ(standIns.sortedCalls(1), std::vector<std::string>{"xdg-open|1|" + folder.string()})
        << "a file that is gone: its folder";
    EXPECT_FALSE(fs::exists(e.folder / "pwned"));
    EXPECT_FALSE(fs::exists(fs::current_path() / "pwned"));
}

TEST(WavetableSelector, ProgressAtOneShowsWhatTheEngineLoaded) {
    WavetableEditor e(kLibrary);
    e.choose("x.WAV");
    // The engine found the table beside the preset instead, and finished.
    e.engine->state().record.source = ZT_WavetableFileRecord::kPresetFolder;
    e.engine->setStatus(0.5f);
    e.vm->timerUpdate();
    EXPECT_EQ(e.selector->record().source, ZT_WavetableFileRecord::kWavetableFolder);
    e.engine->setStatus(1.0f);
    e.vm->timerUpdate();
    EXPECT_EQ(e.selector->record().source, ZT_WavetableFileRecord::kPresetFolder);
    e.selector->updateDisplayTexts();
    EXPECT_EQ(e.selector->upperLine(), "Preset Diretcory");
}

TEST(WavetableSelector, TheChoiceTravelsInTheStateTextToAFreshEngine) {
    std::string saved;
    {
        WavetableEditor e(kLibrary);
        e.choose("y.vrm");
        saved = e.state();
    }
    WavetableEditor again(kLibrary, saved);
    EXPECT_EQ(again.current(), "c/y.vrm");
    EXPECT_EQ(again.selector->currentPath(), (again.folder / "c/y.vrm").string());
    const std::vector<std::string> menu = again.choose("");
    ASSERT_GE(again.vm->shownFlags.back().size(), 5u);
    EXPECT_EQ(menu[4], "y.vrm");
    EXPECT_NE(again.vm->shownFlags.back()[4] & ZT_MenuItem::kChecked, 0u) << "shown again";
    EXPECT_EQ(again.state(), saved) << "the second save equals the first";
}

// After the selector's other tests: large-library mode lasts as long as
// the process.
TEST(WavetableSelectorLargeLibrary, ManyFoldersListFoldersAboveAndOneFolderBelow) {
    std::vector<std::string> files = {"top.wav"};
    for (int i = 0; i < 121; ++i)
        files.push_back("f" + std::to_string(1000 + i) + "/t" + std::to_string(i) + ".wav");
    files.push_back("f1000/u.wav");
    WavetableEditor e(files);
    ASSERT_TRUE(ZT_WavetableLibrary::isLargeLibrary());
    e.choose("t0.wav");  // the lower half: the start folder's files
    EXPECT_TRUE(e.current().empty()) << "the root holds top.wav only";
    EXPECT_EQ(e.vm->getShownMenus().back()[0], "top.wav");

    const std::vector<std::string> folders = e.choose("f1000", true);
    ASSERT_GE(folders.size(), 3u);
    EXPECT_EQ(folders[0], "Wavetables");
    EXPECT_EQ(folders[1], "f1000");
    EXPECT_EQ(folders.size(), 1u + 121u + 4u) << "the root, 121 folders, the commands";
    EXPECT_TRUE(e.selector->isBrowsing());
    EXPECT_EQ(e.selector->browsedFolderName(), "f1000");
    EXPECT_EQ(e.choose("u.wav"),
              (std::vector<std::string>{"t0.wav", "u.wav", "-", "Refresh Wavetables",
                                        "Show in Finder", "Unload Current"}));
    EXPECT_EQ(e.current(), "f1000/u.wav");
    EXPECT_FALSE(e.selector->isBrowsing());

    // A smaller library later keeps the mode.
    WavetableEditor small({"one.wav"});
    EXPECT_TRUE(ZT_WavetableLibrary::isLargeLibrary());
}
