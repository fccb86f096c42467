// The in-editor modal message boxes, the engine's messages to "ViewMan",
// the MIDI-learn commands, the editor actions and the named button actions,
// on the headless editor over the fake door.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Platform/ZT_Spawn.h"
#include "ZT_View/View_ButtonAction.h"
#include "ZT_View/ZT_PreferencesView.h"
#include "ZT_View/ControlBase/ZT_ViewControl.h"
#include "ZT_View/ZT_View_BaseModalMessageBox.h"
#include "ZT_View/ControlBase/ZT_View_ControlsRegistrar.h"
#include "ZentrixFrame/ZT_parameter.h"
#include "tests/ZentrixFrame/LogCapture.h"
#include "tests/support/TestSupport.h"
#include "tests/support/TestViewMan.h"
#include "tests/support/ViewTestControl.h"
#include "tests/support/ViewTestLabel.h"

using ZT_Test::TestViewMan;

namespace {

// The action codes of the three answers. The boxes' scripts hold the same values as eight hex
// digits, such as 6D6D4343, which is how actionsCodeOf() reads them.
constexpr uint32_t kActConfirm = 0x6D6D4343, kActAbort = 0x6D6D4143, kActDisagree = 0x6D6D4443;

// The buttons of the boxes' scripts are test controls while it lives.
struct ActionsButtonType {
    // The scripts ask for their buttons by type name, so a factory under that name has to exist
    // before a box is built. The destructor takes it away again, so that later tests do not find
    // it.
    ActionsButtonType() {
        ZT_View_ControlsRegistrar::provideFactory("Button On-Off", &ZT_Test::TestControl::create,
                                                  sizeof(ZT_Test::TestControl));
    }
    ~ActionsButtonType() { ZT_View_ControlsRegistrar::provideFactory("Button On-Off", nullptr, 0); }
};

// An editor of 800 x 600 with a main pane, labels and buttons available.
struct ActionsEditor {
    // The parameter for the MIDI-learn command is added before the editor opens. It is of the
    // complex type because it carries a record of integers, not one number.
    ActionsEditor() {
        midiCommand = rig.door.addParameter("PCore", "MidiC", k_complex, 0, 8, 0);
        vm = &rig.open([](TestViewMan& v, ZT_ViewControl* root) {
            const ZT_Rect bounds = {0, 0, 800, 600};
            ZT_ViewControl* main = v.createControl("Pane", &bounds);
            main->setName("Main");
            root->addControl(main, ZT_ViewControl::kAllLayers, false);
        });
    }
    // The last MIDI-learn record the editor sent.
    std::pair<int32_t, int32_t> lastCommand() {
        // The parameter's value is read as an array of int32_t: first the target, then the
        // command. Setting target 7 gives (7, 1) and adding target 15 gives (15, 3).
        const auto* record = static_cast<const int32_t*>(rig.door.getParameterValue(midiCommand));
        return {record[0], record[1]};
    }
    // Null when no box is current, since dynamic_cast of a null pointer gives null, and also when
    // the current one is of another type.
    ZT_View_BaseModalMessageBox* current() {
        return dynamic_cast<ZT_View_BaseModalMessageBox*>(vm->getCurrentModalBox());
    }
    // The home and the label and button types are declared before the rig. They are therefore set
    // up before the editor opens and last until it is gone, as members are destroyed in reverse
    // order.
    ZT_Test::ScopedHome home;
    ZT_Test::ScopedLabelType labels;
    ActionsButtonType buttons;
    ZT_Test::ViewRig rig;
    int32_t midiCommand = -1;
    TestViewMan* vm = nullptr;
};

// A box that records its answers.
struct ActionsRecordingBox : ZT_View_BaseModalMessageBox {
    // Uses the three-button layout, the one that offers confirm, abort and disagree together.
    explicit ActionsRecordingBox(ZT_ViewMan* vm)
        : ZT_View_BaseModalMessageBox("Q", "Sure?", "Yes", &modalBoxOptionsAbortNoYes, vm) {}
    // The answers are appended, not assigned, so a button that answered twice or reached two
    // handlers would show up in the string.
    void onConfirmButtonClicked() override { answers += "confirm "; }
    void onAbortButtonClicked() override { answers += "abort "; }
    void onDisagreeButtonClicked() override { answers += "disagree "; }
    std::string answers;
};

// The action code the script gives the named button.
std::string actionsCodeOf(const char* script, const std::string& button) {
    // Builds the text that stands before the code in the script, and the eight characters after it
    // are the code. A button that the script does not mention gives an empty string, which
    // compares unequal to any code.
    const std::string key = "PROPERTY control='" + button + "' name='ActionID' id='1' value='";
    const char* at = std::strstr(script, key.c_str());
    return at != nullptr ? std::string(at + key.size(), 8) : std::string();
}

}  // namespace

TEST(ModalMessageBoxes, ShowOneAtATimeCentredOverTheBlocker) {
    ActionsEditor e;
    ZT_Test::LogCapture log;
    e.vm->showModalMessageBox(new ZT_View_SimpleMessageBox(e.vm, "First", "one"));
    // Showing a box only queues it; the timer tick makes the first one current. After one tick the
    // second is still waiting, so the queue holds 1.
    e.vm->showModalMessageBox(new ZT_View_SimpleMessageBox(e.vm, "Second", "two"));
    e.vm->timerUpdate();
    ZT_View_BaseModalMessageBox* first = e.current();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->getHeadline(), "First");
    EXPECT_EQ(e.vm->countQueuedModalBoxes(), 1u);
    ZT_ViewControl* blocker = first->getBlockerPane();
    ASSERT_NE(blocker, nullptr);
    EXPECT_EQ(blocker->getTopLayerLevel(), 40);
    EXPECT_TRUE(blocker->isVisible(false));
    EXPECT_EQ(blocker->getBounds().w, 800);
    const ZT_Rect& box = first->getBoxPane()->getBounds();
    // The box is 290 x 220 in an 800 x 600 editor, so its corner belongs at (255, 190).
    EXPECT_EQ(box.x, (800 - 290) / 2);
    EXPECT_EQ(box.y, (600 - 220) / 2);
    auto* label = dynamic_cast<ZT_Test::TestLabel*>(
        ZT_ViewMan::findViewNode(e.vm->getRootControl(), "ModalMessageConfirmLabel"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text, "OK");
    EXPECT_EQ(ZT_ViewMan::findViewNode(e.vm->getRootControl(), "ModalMessageAbortButton"), nullptr)
        << "one button only";

    e.vm->performAction(kActConfirm, nullptr);
    // The answer marks the box as done and hides the blocker at once, but the box stays until the
    // next tick. That is why `first` can still be read here and is not used after the tick.
    EXPECT_TRUE(first->isDone());
    EXPECT_FALSE(blocker->isVisible(false));
    EXPECT_NE(log.text().find("onConfirmButtonClicked"), std::string::npos);
    e.vm->timerUpdate();  // the answered box goes, the next one shows in the same tick
    ASSERT_NE(e.current(), nullptr);
    EXPECT_EQ(e.current()->getHeadline(), "Second");
    EXPECT_EQ(e.vm->countQueuedModalBoxes(), 0u);
    EXPECT_EQ(blocker, e.current()->getBlockerPane()) << "one blocker per editor";
}

// Mend: the three-button layout gives Abort the abort action and No the
// disagree action (its stored script had them swapped), and each action
// reaches the matching answer.
TEST(ModalMessageBoxes, EachButtonOfTheThreeButtonBoxAnswersAsItsLabelSays) {
    // Reads the codes straight from the scripts, as a swapped pair would still give buttons that
    // work but answer wrongly.
    EXPECT_EQ(actionsCodeOf(modalBoxOptionsAbortNoYes.script, "ModalMessageAbortButton"),
              "6D6D4143");
    EXPECT_EQ(actionsCodeOf(modalBoxOptionsAbortNoYes.script, "ModalMessageDisagreeButton"),
              "6D6D4443");
    EXPECT_EQ(actionsCodeOf(modalBoxOptionsCancelOk.script, "ModalMessageAbortButton"), "6D6D4143");
    for (const ZT_ModalMessageBoxOptions* o :
         {&modalBoxOptionsOk, &modalBoxOptionsCancelOk, &modalBoxOptionsAbortNoYes})
        EXPECT_EQ(actionsCodeOf(o->script, "ModalMessageConfirmButton"), "6D6D4343");

    const struct {
        uint32_t code;
        const char* answer;
    } cases[] = {{kActConfirm, "confirm "}, {kActAbort, "abort "}, {kActDisagree, "disagree "}};
    // An answer closes its box, so each code gets an editor and a box of its own.
    for (const auto& c : cases) {
        ActionsEditor e;
        auto* box = new ActionsRecordingBox(e.vm);
        e.vm->showModalMessageBox(box);
        e.vm->timerUpdate();
        ASSERT_EQ(e.vm->getCurrentModalBox(), box);
        auto* no = dynamic_cast<ZT_Test::TestLabel*>(
            ZT_ViewMan::findViewNode(e.vm->getRootControl(), "ModalMessageDisagreeLabel"));
        ASSERT_NE(no, nullptr);
        EXPECT_EQ(no->text, "No");
        e.vm->performAction(c.code, nullptr);
        // Compares the whole string, so exactly one handler must have run, and run once. This
        // comes before the next tick, while the box is still held.
        EXPECT_EQ(box->answers, c.answer);
        EXPECT_TRUE(box->isDone()) << "closed after the answer";
    }
}

TEST(EngineMessages, QueueTheirBoxesAndStoreTheAudioPreferences) {
    ActionsEditor e;
    ZT_Test::LogCapture log;
    ZT_PreferencesView* store = e.vm->getPreferencesStore();
    ASSERT_NE(store, nullptr);
    // Writes out whatever opening the editor left to be saved, so that the write count below
    // starts from a settled state.
    e.vm->savePreferencesIfDue();
    const int32_t writes = store->getWriteCount();

    // Mend: a burst of reports is saved once, at the next tick.
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(e.vm->receiveEngineMessage("COM_AUDIO_PREF_STATE_REPORT",
                                               ("Pref" + std::to_string(i) + ":a:b").c_str()));
    // The body is split at its first colon: "Pref3:a:b" is stored as key "Pref3" with the value
    // "a:b". The value can be read at once, although the file is written only at the tick.
    EXPECT_STREQ(e.vm->getPreference("AudioPrefs", "Pref3"), "a:b");
    EXPECT_EQ(store->getWriteCount(), writes);
    e.vm->timerUpdate();
    EXPECT_EQ(store->getWriteCount(), writes + 1);

    // The result says that the subject is known, not that the body was usable. A body without a
    // colon still gives true, but it stores nothing and leaves a line in the log.
    EXPECT_TRUE(e.vm->receiveEngineMessage("COM_AUDIO_PREF_STATE_REPORT", "nodelimiter"));
    EXPECT_EQ(e.vm->getPreference("AudioPrefs", "nodelimiter"), nullptr);
    EXPECT_NE(log.text().find("ZT_ViewMan::receiveCom failed to parse COM_AUDIO_PREF_STATE_REPORT "
                              "nodelimiter"),
              std::string::npos);

    // Mend: a file name of any length gives a message within 1024 bytes.
    const std::string longName(5000, 'w');
    // The table below keeps a pointer into this string, so it has to outlive both loops.
    const struct {
        const char* subject;
        const char* body;
        const char* headline;
    } boxes[] = {{"COM_LATENCY_EMERGENCY", "", "Base Latency Reset"},
                 {"COM_WAVETABLE_MISSING", longName.c_str(), "File Missing"},
                 {"COM_WARNING_DIALOG", "Careful", "Warning"}};
    // All three are sent before a tick, so they wait in the queue and must appear in the order in
    // which they were sent.
    for (const auto& b : boxes) EXPECT_TRUE(e.vm->receiveEngineMessage(b.subject, b.body));
    // The latency message does more than queue a box: it also stores a preference, before the box
    // is shown or answered.
    EXPECT_STREQ(e.vm->getPreference("AudioPrefs", "BaseLatencyBuffer16"), "YES");
    for (const auto& b : boxes) {
        // From the second round on, this tick both removes the box answered in the round before
        // and shows the next one.
        e.vm->timerUpdate();
        ASSERT_NE(e.current(), nullptr) << b.subject;
        EXPECT_EQ(e.current()->getHeadline(), b.headline);
        EXPECT_EQ(e.current()->getConfirmLabel(), "OK");
        EXPECT_LT(e.current()->getMessage().size(), 1024u);
        e.vm->performAction(kActConfirm, nullptr);
    }
    // A subject that is not known gives false, so the caller can tell that nobody handled the
    // message.
    EXPECT_FALSE(e.vm->receiveEngineMessage("SOMETHING_ELSE", "x"));
}

TEST(MidiLearnCommands, SendTheRecordAndKeepTheLocalTargets) {
    ActionsEditor e;
    e.vm->setMidiLearnTarget(7);
    EXPECT_EQ(e.lastCommand(), std::make_pair(7, 1));
    // Target 7 is already held, so adding 8 to 14 fills the eight places and 15 is the ninth.
    for (int32_t i = 8; i < 16; ++i) e.vm->addMidiLearnTarget(i);
    EXPECT_EQ(e.lastCommand(), std::make_pair(15, 3)) << "a ninth add is still sent";
    // The result is the place in the list, not a yes or no: 7 came first at 0, so 14 is at 7.
    // Since 0 is a valid place, a caller must compare with -1.
    EXPECT_EQ(e.vm->isMidiLearnTarget(14), 7);
    EXPECT_EQ(e.vm->isMidiLearnTarget(15), -1) << "but kept only while fewer than 8";
    // Clearing sends the same command as setting, with -1 as the target.
    e.vm->clearMidiLearnTarget();
    EXPECT_EQ(e.lastCommand(), std::make_pair(-1, 1));
    EXPECT_EQ(e.vm->isMidiLearnTarget(7), -1);
    e.vm->setOnlyMidiLearnTarget(3);
    // This is still the record of the clear above. Had the call sent anything, it would read (3,
    // 1).
    EXPECT_EQ(e.lastCommand(), std::make_pair(-1, 1)) << "the engine is not told";
    EXPECT_EQ(e.vm->isMidiLearnTarget(3), 0);
    e.vm->performAction(0x726D614D, nullptr);  // 'rmaM'
    EXPECT_EQ(e.lastCommand(), std::make_pair(0, 4));
    // The action drops the local targets as well as sending its command, so the editor and the
    // engine do not disagree about what is being learned.
    EXPECT_EQ(e.vm->isMidiLearnTarget(3), -1);
}

TEST(EditorActions, TheTableAndWhatTheActionsDo) {
    // The entries are checked by position, so a new action put in the middle of the table would
    // shift them and fail here.
    const ZT_ViewMan::ActionRecord* table = ZT_ViewMan::actionTable();
    EXPECT_EQ(table[0].code, 0x6E657072u);
    EXPECT_STREQ(table[0].label, "next preset");
    EXPECT_EQ(table[13].code, kActDisagree);
    EXPECT_STREQ(table[13].label, "message box abort");
    EXPECT_EQ(table[23].code, 0x5F707374u);

    ActionsEditor e;
    e.vm->performAction(0x6E657072, nullptr);  // 'nepr' without Command
    EXPECT_EQ(e.vm->pendingPresetSteps(), 0);
    // 8 is the bit for the Command key. The modifiers are those remembered from the last input, so
    // the test sets them by hand.
    e.vm->lastModifiers() = 8;
    e.vm->performAction(0x6E657072, nullptr);
    EXPECT_EQ(e.vm->pendingPresetSteps(), 100);
    e.vm->performAction(0x70767072, nullptr);  // 'pvpr'
    // The request is not added to the one still pending: 100 followed by a step back gives -100,
    // not 0.
    EXPECT_EQ(e.vm->pendingPresetSteps(), -100);

    // Links: web links only (mend); folders as one argument.
    const struct {
        uint32_t code;
        const char* argument;
        const char* opened;  // null: nothing opened
    } links[] = {
        {0x5F776562, nullptr, "https://www.vorn.audio/"},
        {0x5F6C6E6B, "https://example.org/manual", "https://example.org/manual"},
        {0x5F6C6E6B, "http://example.org", "http://example.org"},
        {0x5F6C6E6B, "file:///etc/passwd", nullptr},
        {0x5F6C6E6B, "javascript:alert(1)", nullptr},
        {0x5F776562, "/usr/bin/xterm", nullptr},
        {0x5F646972, "/tmp/a folder; rm -rf ~", "/tmp/a folder; rm -rf ~"},
        {0x5F646972, nullptr, nullptr},
        {0x5F707374, "https://example.org", nullptr},  // '_pst': nothing
        {0x12345678, "https://example.org", nullptr},
    };
    for (const auto& l : links) {
        // TestViewMan notes what would be opened here, so no browser or file manager starts, and
        // the list is emptied for each row.
        e.vm->opened.clear();
        e.vm->performAction(l.code, l.argument);
        if (l.opened == nullptr)
            EXPECT_TRUE(e.vm->opened.empty()) << (l.argument != nullptr ? l.argument : "");
        else
            EXPECT_EQ(e.vm->opened, std::vector<std::string>{l.opened});
    }
    // Layout tools need two selected controls: nothing happens with none.
    const int32_t groups = e.vm->countUndoGroups();
    e.vm->performAction(0x616C6E6C, nullptr);  // 'alnl'
    // A layout tool that changed anything would open an undo group, so an unchanged count shows
    // that nothing was edited.
    EXPECT_EQ(e.vm->countUndoGroups(), groups);
    // Without a current box the box answers do nothing.
    e.vm->performAction(kActConfirm, nullptr);
}

// Mend: a folder opens through the desktop's opener with an argument
// vector; a name that a shell would split or run stays one argument.
TEST(EditorActions, AFolderIsOpenedWithoutAShell) {
    ZT_Test::TempDir dir;
    const auto record = dir.path() / "args.txt";
    ZT_Test::writeFile(dir.path() / "xdg-open",
                       "#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > '" + record.string() + "'\n");
    // The file needs the execute permission, or it could not be started as a program.
    boost::filesystem::permissions(dir.path() / "xdg-open", boost::filesystem::owner_all);
    const char* oldPath = std::getenv("PATH");
    // Copied, because the pointer from getenv() may no longer be valid once setenv() has changed
    // the variable.
    const std::string saved = oldPath != nullptr ? oldPath : "";
    // The temporary folder comes first, so the script there is found before an opener installed on
    // the machine.
    setenv("PATH", (dir.path().string() + ":/usr/bin:/bin").c_str(), 1);
    ActionsEditor e;
    // A shell would split this name at the space and run the part after the semicolon, which would
    // create the file "pwned". The last check looks for that file.
    const std::string folder = "/tmp/a b; touch " + (dir.path() / "pwned").string();
    // The qualified name calls the view manager's own function and not the recording one of
    // TestViewMan, so a process really starts.
    EXPECT_TRUE(e.vm->ZT_ViewMan::openWithDesktop(folder));
    // The shell creates the file before printf fills it: wait for the text.
    EXPECT_TRUE(ZT_Test::waitUntil(
        [&] { return boost::filesystem::exists(record) && !ZT_Test::readFile(record).empty(); },
        30.0));
    // Collects the finished child, which would otherwise stay in the process table as a zombie.
    ZT_Platform::reapSpawnedChildren();
    setenv("PATH", saved.c_str(), 1);
    EXPECT_EQ(ZT_Test::readFile(record), "1|" + folder);
    EXPECT_FALSE(boost::filesystem::exists(dir.path() / "pwned"));
}

TEST(ButtonActions, IdsNameTheProviderOrItsType) {
    struct Provider : View_AbstractButtonActionProvider {
        std::string getButtonActionProviderName() override { return "Table 1"; }
        std::string getButtonActionProviderTypeName() override { return "Table"; }
    } provider;
    struct Action : View_ButtonAction {
        using View_ButtonAction::View_ButtonAction;
        void perform() override {}
    };
    provider.addButtonAction(std::make_unique<Action>(&provider, "next page", false));
    // The last argument chooses the prefix of the id: false takes the provider's name, "Table 1",
    // and true its type name, "Table". An id by type does not depend on which table it came from.
    provider.addButtonAction(std::make_unique<Action>(&provider, "previous page", true));
    std::vector<View_ButtonAction*> actions;
    // The provider keeps ownership through its unique_ptrs. The vector gets plain pointers, which
    // are valid only as long as the provider holds the actions.
    provider.getButtonActions(actions);
    ASSERT_EQ(actions.size(), 2u);
    EXPECT_EQ(actions[0]->getId(), "Table 1:next page");
    EXPECT_EQ(actions[1]->getId(), "Table:previous page");
    actions[1]->setActionName("first page");
    // The new name shows up in the id, so a caller that stored the earlier id would no longer find
    // a match.
    EXPECT_EQ(actions[1]->getId(), "Table:first page");
}

TEST(ViewManServices, AlternativeScriptsMatchByPathOrByFileName) {
    ActionsEditor e;
    // The number decides how a script is matched. With 2 the whole path must be equal; with 0 the
    // file name is enough, so "Light.txt" is found in any folder.
    e.vm->addAlternativeScript("Themes/Dark/Pulsemire.txt", "Dark", 2, false);
    e.vm->addAlternativeScript("Light.txt", "Light", 0, false);
    e.vm->currentScriptPath() = "/somewhere/else/Light.txt";
    ASSERT_NE(e.vm->getCurrentAlternativeScript(), nullptr);
    EXPECT_EQ(e.vm->getCurrentAlternativeScript()->name, "Light");
    e.vm->currentScriptPath() = "/other/Pulsemire.txt";
    // The file name is the same as that of the "Dark" entry, but the folder differs. The result is
    // null, which callers have to expect.
    EXPECT_EQ(e.vm->getCurrentAlternativeScript(), nullptr) << "a numbered one needs its full path";
    e.vm->currentScriptPath() = "Themes/Dark/Pulsemire.txt";
    ASSERT_NE(e.vm->getCurrentAlternativeScript(), nullptr);
    EXPECT_EQ(e.vm->getCurrentAlternativeScript()->name, "Dark");
}

TEST(ViewManServices, AnInspectorSectionSizesItsRiderAndPane) {
    ActionsEditor e;
    const struct {
        const char* layer;
        float riderHeight;
    } cases[] = {{"-", 20}, {"Content", 120}};
    for (const auto& c : cases) {
        const ZT_Rect riderBounds = {0, 40, 200, 20}, paneBounds = {0, 0, 200, 30};
        ZT_ViewControl* rider = e.vm->createControl("Pane", &riderBounds);
        ZT_ViewControl* pane = e.vm->createControl("Pane", &paneBounds);
        // The root's first child is the "Main" pane that ActionsEditor created.
        ZT_ViewControl* main = e.vm->getRootControl()->getFirstChildControl();
        main->addControl(rider, ZT_ViewControl::kAllLayers, false);
        main->addControl(pane, ZT_ViewControl::kAllLayers, false);
        pane->setProperty("layer", 0, c.layer);
        // A count of 5 makes the pane 100 high, 20 for each, whatever its height of 30 was before.
        // With a named layer the rider grows to hold it, 20 + 100 = 120; with "-" it keeps its 20.
        sizeInspectorPane(rider, pane, 5);
        EXPECT_EQ(rider->getBounds().h, c.riderHeight) << c.layer;
        EXPECT_EQ(pane->getBounds().h, 100) << c.layer;
        // The pane starts 20 below the rider's top, just under the rider's original height, in
        // both cases.
        EXPECT_EQ(pane->getBounds().y, rider->getBounds().y + 20) << c.layer;
    }
}
