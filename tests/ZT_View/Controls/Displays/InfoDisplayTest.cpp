// The info display through the headless view manager over a fake preset
// list model: fitting the preset name, the hold after a new name, the mode
// watermark, a finished soundset job's linger on the steady clock, drops
// (one file loads, two are refused, Option copies into the selected file
// folder), the click menu, and the init preset: the exact patch texts and
// sizes, the author who cannot end the quote or the comment, the folder
// selection put back and one undo step that brings the old sound back.
#include <gtest/gtest.h>

#include "ZT_Files/Archive/ZT_ArchiveProgress.h"
#include "ZT_View/Controls/Buttons/ZT_View_Button.h"
#include "ZT_View/Controls/Displays/ZT_View_InfoDisplay.h"
#include "ZT_View/ViewMan/ZT_ViewMan.h"
#include "ZT_View/ViewMan/ZT_ViewMessages.h"
#include "ZT_View/Presets/ZT_View_PresetListModel.h"
#include "ZentrixFrame/ZT_parameter.h"
#include "tests/ZT_View/Controls/ControlsRig.h"
#include "tests/support/FrameTicks.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using ZT_ControlsTest::ControlsEditor;
using ZT_Test::TestViewMan;

namespace {

// A preset list of three presets in "/presets/Bass", a file folder.
class InfoTestPresetList : public ZT_View_PresetListModel {
public:
    // What a PresetFolder handle of this fake really points at. file marks a folder that can take
    // copied presets, and exists says whether its directory is still there.
    struct Folder {
        std::string path;
        bool file = false;
        bool exists = true;
    };
    // The root is not a file folder while Bass is, so only Bass is offered as the place a dropped
    // preset is copied to.
    Folder root{"/presets", false, true};
    Folder bass{"/presets/Bass", true, true};
    // Only read by the fake: setSelectedFolder and setDisplayRootFolder record their call and
    // leave both paths as they were.
    std::string selectedPath = "/presets/Bass";
    std::string displayRoot = "/presets";
    bool ready = true;
    // Calls in the order they came, with their arguments. Tests compare the whole list or its last
    // entry, so a new line recorded here can break an exact comparison. copyIntoFolder records
    // nothing.
    std::vector<std::string> calls;

    // The two casts are a pair: a handle is a Folder pointer in disguise and may only be used
    // after folder() has turned it back. A real PresetFolder must not be passed to the methods
    // below.
    static PresetFolder* handle(Folder* f) { return reinterpret_cast<PresetFolder*>(f); }
    static Folder* folder(PresetFolder* f) { return reinterpret_cast<Folder*>(f); }

    // Only a non-null token. The object is no ModulePresetList, so nothing may be read through
    // this pointer.
    ModulePresetList* getList() override { return reinterpret_cast<ModulePresetList*>(this); }
    // The same id closes the "setStateInfo 25 Presets" lines that the init tests look for.
    std::string getListId() override { return "Presets"; }
    bool isDatabaseReady() override { return ready; }
    std::vector<Entry> getDisplayedPresets() override {
        return {{"Deep", "/presets/Bass/Deep.vpt"},
                {"Wide", "/presets/Bass/Wide.vpt"},
                {"Thin", "/presets/Bass/Thin.vpt"}};
    }
    // Stays at "Wide" whatever was loaded, so a test that picks "Thin" chooses a preset other than
    // the selected one.
    int32_t findSelectedPreset() override { return 1; }
    bool loadDisplayedPreset(const std::string& path) override {
        calls.push_back("loadDisplayed " + path);
        return true;
    }
    // Recorded as "load", apart from the "loadDisplayed" above, so a test can tell a load by path
    // from a pick among the displayed presets.
    bool loadPresetByPath(const std::string& path) override {
        calls.push_back("load " + path);
        return true;
    }
    // Accepts every list of paths, so when two files are refused the refusal comes from the
    // display and not from the model.
    bool validateDrop(const std::vector<std::string>&) override { return true; }
    std::string getSelectedFolderPath() override { return selectedPath; }
    std::string getDisplayRootPath() override { return displayRoot; }
    PresetFolder* getRootFolder() override { return handle(&root); }
    // Knows just the two folders, by their exact path; any other path gives null. The second
    // argument is ignored.
    PresetFolder* findFolder(const std::string& path, bool) override {
        return path == bass.path ? handle(&bass) : path == root.path ? handle(&root) : nullptr;
    }
    std::string getFolderPath(PresetFolder* f) override { return folder(f)->path; }
    bool isFileFolder(PresetFolder* f) override { return folder(f)->file; }
    bool fileFolderExists(PresetFolder* f) override { return folder(f)->exists; }
    // Copies nothing on disk and only reports the paths the copies would have: "/in/A.vpt" into
    // Bass keeps "/A.vpt", from the last slash on, and gives "/presets/Bass/A.vpt". Each path
    // needs a slash, because substr throws when rfind finds none.
    bool copyIntoFolder(PresetFolder* f, const std::vector<std::string>& paths,
                        std::vector<std::string>& created) override {
        for (const std::string& p : paths)
            created.push_back(folder(f)->path + p.substr(p.rfind('/')));
        return true;
    }
    // A null folder means that nothing is selected and is recorded as "none".
    void setSelectedFolder(PresetFolder* f) override {
        calls.push_back("select " + (f != nullptr ? folder(f)->path : std::string("none")));
    }
    void sendSelectedFolderToAudioMan() override { calls.push_back("sendFolder"); }
    void setDisplayRootFolder(PresetFolder* f) override {
        calls.push_back("displayRoot " + (f != nullptr ? folder(f)->path : std::string("none")));
    }
    void clearSelectedPresetPaths() override { calls.push_back("clearSelection"); }
};

// An open editor with one info display at (10, 10, 200, 24), whose door has the fake preset list
// and the parameters the display works with. Tests drive it through messages, ticks and presses
// and then read the display, the door or the recorded calls.
struct InfoTestEditor {
    ControlsEditor e;
    InfoTestPresetList presets;
    ZT_View_InfoDisplay* display = nullptr;
    int32_t file = 0, fold = 0, dfold = 0, mode = 0;

    // more adds further controls to the same root once the display exists. It runs inside this
    // constructor, so variables it captures by reference must be declared before the editor. Left
    // out, it is an empty function and is skipped.
    explicit InfoTestEditor(ControlsEditor::Build more = {}) {
        e.withFont();
        ZT_Test::FakeViewInterface& d = e.door();
        d.presetListModel = &presets;
        d.keepsState = true;
        file = d.addParameter("PCore", "PFile", k_complexText, 0, 256, 0);
        fold = d.addParameter("PCore", "PFold", k_complexText, 0, 512, 0);
        dfold = d.addParameter("PCore", "DFold", k_complexText, 0, 256, 0);
        // The mode starts at 2, "Current", which is also its maximum; the watermark test relies on
        // that start.
        mode = d.addParameter("Compat", "Mode", k_integer, 0, 2, 2);
        d.setValueNames(mode, {"Classic", "Modern", "Current"});
        e.open([&](TestViewMan& v, ZT_ViewControl* root) {
            display = ControlsEditor::make<ZT_View_InfoDisplay>(v, root, "InfoDisplay",
                                                                {10, 10, 200, 24});
            display->setProperty("font", 0, ControlsEditor::kFontName);
            if (more) more(v, root);
        });
        display->setEditMode(false);
    }
    // Hands the display a preset name as its idle text, which also starts the hold on record 0.
    // The const_cast only fits the message's untyped argument.
    void idleText(const char* text) {
        display->receiveMessage(nullptr, ZT_View_InfoDisplay::kIdleText, 0,
                                const_cast<char*>(text));
    }
    // The state's bytes as they are, including a closing zero byte if one was stored. Comparisons
    // must therefore count that byte too.
    std::string state() {
        const std::vector<uint8_t>& s = e.door().state;
        return std::string(s.begin(), s.end());
    }
};

// The time the soundset test moves by hand. It is a global because the display takes its clock as
// a plain function, which cannot capture anything.
ZT_View_InfoDisplay::Clock::time_point g_infoTestNow;
ZT_View_InfoDisplay::Clock::time_point infoTestClock() {
    return g_infoTestNow;
}

}  // namespace

// The font size is 9, so the first row expects 21.6 points and the second 10.35.
TEST(InfoDisplay, APresetNameIsFittedByItsLengthAndWidth) {
    struct Row {
        const char* name;
        float size;
        int32_t vAlignment;
        const char* why;
    };
    const Row rows[] = {
        {"iiiiiiiiiiiiiii", 9 * 2.4f, 0, "15 characters that fit at 2.4 x the font size"},
        {"WWWWWWWWWWWWWWWWWWWW", 9 * 1.15f, 1, "20 that do not fit at 2/3 of it: 1.15 x"},
    };
    for (const Row& row : rows) {
        // A new editor for each row, so that no fit from the row before can be mistaken for this
        // one.
        InfoTestEditor t;
        t.idleText(row.name);
        // The fitted size and alignment are read only after a full redraw with the new name.
        t.e.vm->redrawAll();
        EXPECT_FLOAT_EQ(t.display->getFittedSize(), row.size) << row.why;
        EXPECT_EQ(t.display->getFittedVAlignment(), row.vAlignment) << row.why;
        // Text 2 is the preset name; texts 0 and 1 are the line and the percentage of a soundset
        // job, as the job test below shows.
        EXPECT_EQ(t.display->shownTexts()[2], row.name);
    }
}

TEST(InfoDisplay, AParameterReadoutWaitsTenTicksAfterANewPresetNameTheEditorsDoesNot) {
    InfoTestEditor t;
    t.idleText("Deep");
    t.e.vm->displayInfoChanged(0, true);
    EXPECT_FALSE(t.display->showsRecord()) << "record 0 within the hold";
    t.e.vm->displayInfoChanged(1, true);
    EXPECT_TRUE(t.display->showsRecord()) << "record 1 at once";
    EXPECT_EQ(t.display->getRecord(), 1);
    // The same name sent again holds record 0 back again. Record 1 was the last one shown, so
    // reading 0 after the ten ticks proves that the switch took place.
    t.idleText("Deep");
    for (int32_t i = 0; i < 10; ++i) t.e.tick();
    t.e.vm->displayInfoChanged(0, true);
    EXPECT_EQ(t.display->getRecord(), 0) << "after 10 ticks";
    // "parameter info" unchecked: record 0 no longer takes over.
    t.idleText("Deep");
    // The hold has to run out first, or it alone would keep record 0 away and the property would
    // not be tested. FFFE has just the lowest bit clear, the one for record 0.
    for (int32_t i = 0; i < 10; ++i) t.e.tick();
    t.display->setProperty("infodisplaytype", 0, "FFFE");
    t.e.vm->displayInfoChanged(0, true);
    EXPECT_FALSE(t.display->showsRecord());
}

// The readout's spans and the mode's poll keep their seconds whether the
// frame timer comes 30 times a second or rests at 10 (they were counted in
// ticks: at rest the readout stayed 10 s instead of 3.3 s): the readout
// shows 3.3 s, a new preset name holds record 0 back 0.33 s, and the mode
// is read every 1.7 s.
TEST(InfoDisplay, TheReadoutAndTheModePollKeepTheirSecondsAtEveryPaceOfTheTimer) {
    using std::chrono::duration;
    for (const std::chrono::nanoseconds pace : {ZT_Test::kFrameTick, ZT_Test::kRestingTick}) {
        SCOPED_TRACE(testing::Message() << "a tick every " << pace.count() << " ns");
        InfoTestEditor t;
        TestViewMan& vm = *t.e.vm;
        const double step = duration<double>(pace).count();
        // Seconds of ticks at the pace until `done` holds (at most 30 s).
        const auto secondsUntil = [&](const std::function<bool()>& done) {
            // Time is the view manager's tick time, not the wall clock. The condition is checked
            // before each tick, so the result is a whole number of steps and can overshoot the
            // true span by up to one; the upper bounds below add a step for that. The limit of 30
            // s turns a condition that is never met into a failed bound instead of an endless
            // loop.
            const auto start = vm.tickTime();
            while (!done() && vm.tickTime() - start < std::chrono::seconds(30)) vm.tickAfter(pace);
            return duration<double>(vm.tickTime() - start).count();
        };
        vm.tickAfter(pace);

        vm.displayInfoChanged(1, true);
        const double shown = secondsUntil([&] { return !t.display->showsRecord(); });
        EXPECT_GE(shown, 3.33);
        EXPECT_LT(shown, 3.34 + step) << "the readout's span";

        t.idleText("Deep");
        // The condition itself asks for record 0 before each tick, so the measured time ends at
        // the first request the display accepts.
        const double held = secondsUntil([&] {
            vm.displayInfoChanged(0, true);
            return t.display->showsRecord();
        });
        EXPECT_GE(held, 0.33);
        EXPECT_LT(held, 0.34 + step) << "record 0 held back";

        // Each poll finds the other mode, and the next one is asked for.
        t.display->connectParameterPort(0, t.e.parameter(t.mode));
        vm.tickAfter(pace);  // the first poll comes at once
        int polls = 0;
        const auto start = vm.tickTime();
        while (vm.tickTime() - start < std::chrono::seconds(17)) {
            // A poll can only be seen when it changes the mode, so the parameter is set to
            // whichever of 1 and 2 the display does not hold, and the ticks run until the display
            // has picked it up.
            const int32_t before = t.display->getMode();
            float other = before == 1 ? 2.0f : 1.0f;
            t.e.door().setValue(t.mode, other);
            const auto until = [&] { return t.display->getMode() != before; };
            secondsUntil(until);
            // Checked again because the wait may also have ended at its 30 s limit, which is no
            // poll.
            if (until()) ++polls;
        }
        // 17 s at one read every 1.7 s makes 10. The tolerance of 1 covers reads that come up to a
        // tick late and a last wait that runs past the 17 s.
        EXPECT_NEAR(polls, 10, 1) << "reads of the mode in 17 s";
    }
}

TEST(InfoDisplay, TheModeWatermarkIsTheFirstWordOfTheModeBelowTheMaximum) {
    InfoTestEditor t;
    t.display->connectParameterPort(0, t.e.parameter(t.mode));
    // Reads the mode directly, so the test need not wait for the poll.
    t.display->updateModeValue();
    EXPECT_EQ(t.display->modeWatermark(), "") << "at the maximum (native)";
    float modern = 1;
    t.e.door().view_setParameter(t.mode, &modern);
    t.display->updateModeValue();
    EXPECT_EQ(t.display->modeWatermark(), "Modern");
}

TEST(InfoDisplay, AFinishedSoundsetJobStaysSixSecondsOnTheSteadyClock) {
    InfoTestEditor t;
    ZT_View_InfoDisplay::setClockForTesting(&infoTestClock);
    auto job = std::make_shared<ZT_FileArchive::SharedProgress>();
    // The message carries the address of a shared_ptr to Progress. The address of job would point
    // to a shared_ptr of another type, hence this second pointer to the same job.
    std::shared_ptr<ZT_FileArchive::Progress> shared = job;
    t.display->receiveMessage(nullptr, ZT_View_InfoDisplay::kSoundsetJob, 0, &shared);
    job->addMessage("Installing Bass");
    job->setTotal(12);
    job->setCurrent(3);
    job->setProgress(24.6f);
    t.e.tick();
    // The total comes before the current count, and 24.6 percent is rounded to 25.
    EXPECT_EQ(t.display->shownTexts()[0], "12/3:Installing Bass");
    EXPECT_EQ(t.display->shownTexts()[1], " 25%");
    job->finish();
    // The six seconds run from the tick that notices the end, not from finish(). Noted at 100 s,
    // the job is still there at 105.999 s and gone at exactly 106 s.
    g_infoTestNow = ZT_View_InfoDisplay::Clock::time_point{} + std::chrono::seconds(100);
    t.e.tick();  // the end noted
    g_infoTestNow += std::chrono::milliseconds(5999);
    t.e.tick();
    EXPECT_TRUE(t.display->hasSoundsetJob());
    g_infoTestNow += std::chrono::milliseconds(1);
    t.e.tick();
    EXPECT_FALSE(t.display->hasSoundsetJob());
    // The clock is shared by all info displays, so it is put back for the tests that follow.
    ZT_View_InfoDisplay::setClockForTesting(nullptr);
}

TEST(InfoDisplay, OneDroppedPresetLoadsTwoAreRefusedOptionCopiesIntoTheFolder) {
    struct Row {
        std::vector<std::string> paths;
        uint32_t modifiers;
        int32_t operation;
        const char* message;
        const char* call;
    };
    const Row rows[] = {
        {{"/in/A.vpt"}, 0, 1, "Load Preset", "load /in/A.vpt"},
        {{"/in/A.vpt", "/in/B.vpt"}, 0, 0, "Not Allowed", ""},
        {{"/in/A.vpt"}, 4, 4, "Load & Copy to %1", "load /presets/Bass/A.vpt"},
    };
    for (const Row& row : rows) {
        InfoTestEditor t;
        ZT_DragDrop::Session session;
        session.mClipboard.addItem(ZT_Clipboard::Item::withPaths(ZT_Clipboard::kPatch, row.paths));
        // The source allows both operations, so the outcome of a row depends on its paths and
        // modifier alone.
        session.mClipboard.operations =
            ZT_Clipboard::kOperationUnpack | ZT_Clipboard::kOperationCopy;
        session.mModifierKeys = row.modifiers;
        const ZT_DragDrop::Info info = t.display->getDropInfo(session);
        EXPECT_EQ(info.mOperation, row.operation) << row.message;
        EXPECT_EQ(info.mMessage, row.message);
        // A refused drop ends here: its info is checked, but drop() is not called for it.
        if (row.operation == 0) continue;
        if (row.operation == 4) EXPECT_EQ(info.mMessageArg, "/presets/Bass");
        // drop() receives nothing but the session, so the info from getDropInfo has to be stored
        // there first.
        session.setInfo(info);
        EXPECT_TRUE(t.display->drop(session));
        ASSERT_FALSE(t.presets.calls.empty());
        // With Option the loaded path is that of the copy in Bass, as reported by copyIntoFolder,
        // and not the dropped file's.
        EXPECT_EQ(t.presets.calls.back(), row.call);
    }
}

TEST(InfoDisplay, TheClickMenuListsTheFoldersPresetsAndLoadsTheChosenOne) {
    InfoTestEditor t;
    // The answer is set before the press because the menu opens, and is answered, within it.
    t.e.vm->answerMenuWith("Thin");
    t.e.press({50, 20});
    ASSERT_EQ(t.e.vm->getShownMenus().size(), 1u);
    const std::vector<std::string>& shown = t.e.vm->getShownMenus()[0];
    // Only the first three entries and the last are fixed; what stands between them is left open.
    EXPECT_EQ(std::vector<std::string>(shown.begin(), shown.begin() + 3),
              (std::vector<std::string>{"Deep", "Wide", "Thin"}));
    EXPECT_EQ(shown.back(), "init");
    ASSERT_FALSE(t.presets.calls.empty());
    EXPECT_EQ(t.presets.calls.back(), "loadDisplayed /presets/Bass/Thin.vpt");
}

TEST(InitPreset, TheEngineGetsTheExactInitPatch) {
    struct Row {
        const char* author;
        std::string text;
        const char* why;
    };
    const Row rows[] = {
        {"", std::string("\n#cm=main\nCcOp=100.00\n \n", 24), "no author: 24 characters"},
        {"Ann", "\n/*@meta\nAuthor:\n'Ann'\n*/\n#cm=main\nCcOp=100.00\n \n", "three: 49"},
        {"O'Hara */ x", "\n/*@meta\nAuthor:\n'OHara * x'\n*/\n#cm=main\nCcOp=100.00\n \n",
         "a quote and a comment end are left out"},
    };
    for (const Row& row : rows) {
        InfoTestEditor t;
        t.e.vm->setAuthorName(row.author);
        t.display->initPluginState();
        // The engine gets the text with its closing zero byte, so the size reported below is one
        // more than the text: 25 without an author, 50 for "Ann".
        EXPECT_EQ(t.state(), row.text + std::string(1, '\0')) << row.why;
        const std::string line = "setStateInfo " + std::to_string(row.text.size() + 1) + " Presets";
        EXPECT_EQ(t.e.door().count(line), 1) << line;
        EXPECT_EQ(t.e.door().count("sendInterComMessage AudioMan SET_PLUGIN_INIT_STATE"), 1);
        // The message to AudioMan carries the author as entered; only the patch text has
        // characters left out.
        EXPECT_EQ(t.e.door().lastInterComBody, row.author);
    }
    EXPECT_EQ(ZT_View_InfoDisplay::initPatchText("").size() + 1, 25u);
    EXPECT_EQ(ZT_View_InfoDisplay::initPatchText("Ann").size() + 1, 50u);
}

TEST(InitPreset, OneUndoStepBringsTheOldSoundBackAndTheFoldersAreRestored) {
    InfoTestEditor t;
    t.e.door().state = {'o', 'l', 'd'};
    t.presets.bass.exists = false;  // the selected folder's directory was deleted
    const int32_t before = t.e.vm->countUndoGroups();
    t.display->initPluginState();
    EXPECT_EQ(t.e.vm->countUndoGroups(), before + 1);
    // The order counts: the selection is settled and sent on, then the display root is set, and
    // the selected presets are cleared last. Bass no longer exists, so nothing is selected in its
    // place, while the root still exists and is kept.
    EXPECT_EQ(t.presets.calls,
              (std::vector<std::string>{"select none", "sendFolder", "displayRoot /presets",
                                        "clearSelection"}));
    EXPECT_EQ(std::string(static_cast<const char*>(t.e.door().getParameterValue(t.file))),
              "....vpt");
    EXPECT_EQ(std::string(static_cast<const char*>(t.e.door().getParameterValue(t.fold))), "/");
    EXPECT_EQ(std::string(static_cast<const char*>(t.e.door().getParameterValue(t.dfold))),
              "/presets");
    // One undo is enough, as the whole initialisation added a single group. The three old bytes
    // come back without a closing zero, just as they were set.
    t.e.vm->undo();
    EXPECT_EQ(t.state(), "old");
}

TEST(InitPreset, AButtonBindsTheInfoDisplaysInitActionByItsTypeName) {
    ZT_View_Button* button = nullptr;
    InfoTestEditor t([&](TestViewMan& v, ZT_ViewControl* root) {
        button = ControlsEditor::make<ZT_View_Button>(v, root, "Button On-Off", {10, 60, 40, 16});
    });
    std::vector<View_ButtonAction*> actions;
    t.display->getButtonActions(actions);
    ASSERT_EQ(actions.size(), 2u);
    EXPECT_EQ(actions[0]->getId(), "InfoDisplay:init plugin state");
    EXPECT_EQ(actions[1]->getId(), "InfoDisplay:init plugin state confirm");
    // The fixture takes only its own display out of edit mode, so the button needs it done here.
    button->setEditMode(false);
    // The binding is the display's own name, "->" and the action's text, whereas the ids above
    // start with the type name.
    button->setProperty("buttonAction", 0,
                        (std::string(t.display->getName()) + "->init plugin state").c_str());
    // The point lies in the button, which spans 10 to 50 across and 60 to 76 down.
    t.e.press({20, 68});
    t.e.release({20, 68});
    EXPECT_EQ(t.e.door().count("setStateInfo 25 Presets"), 1);
}

TEST(InitPreset, TheConfirmBoxsCancelChangesNothingAndItsOkInitialises) {
    constexpr uint32_t kConfirm = 0x6D6D4343, kAbort = 0x6D6D4143;  // 'mmCC', 'mmAC'
    // Each answer gets its own editor, so the state and the undo history start afresh.
    for (const uint32_t answer : {kAbort, kConfirm}) {
        ZT_View_Button* button = nullptr;
        InfoTestEditor t([&](TestViewMan& v, ZT_ViewControl* root) {
            button =
                ControlsEditor::make<ZT_View_Button>(v, root, "Button On-Off", {10, 60, 40, 16});
        });
        t.e.door().state = {'o', 'l', 'd'};
        button->setEditMode(false);
        button->setProperty(
            "buttonAction", 0,
            (std::string(t.display->getName()) + "->init plugin state confirm").c_str());
        const int32_t groups = t.e.vm->countUndoGroups();
        t.e.press({20, 68});
        t.e.release({20, 68});
        t.e.tick();  // the box shows
        ASSERT_NE(t.e.vm->getCurrentModalBox(), nullptr);
        EXPECT_EQ(t.state(), "old") << "nothing before the answer";
        // Stands for a click on one of the box's buttons. The box is checked for only after the
        // next tick.
        t.e.vm->performAction(answer, nullptr);
        t.e.tick();
        EXPECT_EQ(t.e.vm->getCurrentModalBox(), nullptr);
        if (answer == kAbort) {
            EXPECT_EQ(t.state(), "old");
            EXPECT_EQ(t.e.door().count("setStateInfo"), 0);
            EXPECT_EQ(t.e.vm->countUndoGroups(), groups) << "Cancel leaves the history";
        } else {
            EXPECT_EQ(t.e.door().count("setStateInfo 25 Presets"), 1);
            EXPECT_EQ(t.e.vm->countUndoGroups(), groups + 1);
        }
    }
}

// Mend: the box kept a pointer to the display; a display removed while
// the box waited was initialised through it after OK.
TEST(InitPreset, OkAfterTheDisplayWasRemovedDoesNothing) {
    InfoTestEditor t;
    std::vector<View_ButtonAction*> actions;
    t.display->getButtonActions(actions);
    // Performed directly, without a button, so the box is all that still refers to the display.
    actions[1]->perform();  // "init plugin state confirm"
    t.e.tick();
    ASSERT_NE(t.e.vm->getCurrentModalBox(), nullptr);
    // Taken out of its parent before it is deleted, so that the editor keeps no child that is
    // gone. From here on t.display must not be used.
    t.display->unlink();
    delete t.display;
    t.e.vm->performAction(0x6D6D4343, nullptr);  // 'mmCC'
    EXPECT_EQ(t.e.door().count("setStateInfo"), 0);
}
