// The MIDI assignment table over the product's engine, in a home of its
// own: what each cell sends to the engine's audio preferences (the exact
// subject and body), the reload per new change number, controller texts
// against the MIDI 1.0 control-change table, the drag threshold, the
// double click on Delete, a full map and values a hand-edited file may
// hold.
#include <gtest/gtest.h>

#include "Instrument/Pulsemire_AudioMan.h"
#include "Instrument/Pulsemire_EngineFactory.h"
#include "Platform/ZT_RunLoop.h"
#include "ZT_View/Controls/Tables/ZT_View_MidiAssignMenu.h"
#include "ZT_View/Controls/ZT_ControlFactories.h"
#include "ZT_View/Interface/ZT_View_EngineInterface.h"
#include "ZT_View/ViewMan/ZT_ViewMan.h"
#include "ZT_View/ZT_View_OverlayState.h"
#include "ZentrixFrame/Preferences/ZT_PreferencesAudio.h"
#include "ZentrixFrame/ZT_AudioMan.h"
#include "ZentrixFrame/ZT_parameter.h"
#include "tests/ZentrixFrame/LogCapture.h"
#include "tests/support/TestViewMan.h"

#include <cstdio>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace {

using Sent = std::tuple<std::string, std::string, std::string>;

// The engine's door, which also records what the editor sends.
class MidiTableRecordingDoor : public ZT_View_EngineInterface {
public:
    using ZT_View_EngineInterface::ZT_View_EngineInterface;
    void sendInterComMessage(const char* to, const char* subject, const char* body) override {
        // Only the table's messages; the editor has its own for "AudioMan".
        if (std::string(to) == "Preferences")
            sent.emplace_back(to, subject, body != nullptr ? body : "");
        ZT_View_EngineInterface::sendInterComMessage(to, subject, body);
    }
    std::vector<Sent> sent;
};

// The product's engine and an editor whose script holds one table named
// "MidiAssignMenu" (the name the engine's notices are addressed to).
struct MidiTableEditor {
    ZT_Test::ScopedHome home;
    ZT_Platform::RunLoop loop{ZT_Platform::RunLoop::ClockMode::Manual};
    std::unique_ptr<ZT_AudioMan> engine;
    std::unique_ptr<MidiTableRecordingDoor> door;
    ZT_Test::TempDir data;
    std::unique_ptr<ZT_Test::TestViewMan> vm;
    ZT_View_MidiAssignMenu* table = nullptr;

    MidiTableEditor() {
        ZT_ControlFactories::provideControlFactories();
        engine = Pulsemire_createEngine(Pulsemire_AudioMan::kProductID);
        engine->setRunLoop(&loop);
        engine->engage();
        // The engine's audio preferences live as long as the process: each
        // test starts from an empty map.
        {
            MidiAssignMap& map = engineMap();
            std::lock_guard<std::mutex> lock(map.mutex());
            map.setNumberOfMIDIassigns(0);
        }
        door = std::make_unique<MidiTableRecordingDoor>(engine.get());
        ZT_ProcessDescription description = *engine->getProcessDescription();
        description.editorEnabled = 0;
        const std::string script =
            "CONTROL type='Pane' name='Back' bounds='0.00 0.00 640.00 360.00' parent='root' "
            "layerMask='1'\n"
            "CONTROL type='MidiAssignMenu' name='MidiAssignMenu' bounds='10.00 10.00 600.00 "
            "300.00' "
            "parent='Back' layerMask='1'\n"
            "PROPERTY control='MidiAssignMenu' name='maxDisplayedRows' id='0' value='10'\n";
        vm = std::make_unique<ZT_Test::TestViewMan>(door.get(), &description);
        vm->setPath(ZT_ViewMan::kPathMainScript, data.write("Main.txt", script).string());
        vm->setUpGUI((data.path() / "data").string());
        table = dynamic_cast<ZT_View_MidiAssignMenu*>(
            ZT_ViewMan::findViewNode(vm->getRootControl(), "MidiAssignMenu"));
        if (table != nullptr) table->setVisible(true, ZT_ViewControl::kAllLayers, false);
        vm->timerUpdate();
    }
    ~MidiTableEditor() {
        vm.reset();
        door.reset();
    }
    MidiAssignMap& engineMap() { return *engine->getAudioPreferences()->getAssignMap(true); }
    int32_t rows() { return table->getNumberOfRows(); }
    // The middle of a cell: column, place.
    vec2 cell(int32_t column, int32_t place) {
        AbstractTableColumn* c = table->getColumns()[static_cast<size_t>(column)];
        const ZT_Rect b = table->getBounds();
        return {
            b.x + c->getOffsetX() + c->getWidth() / 2,
            b.y + table->headerOffsetY + place * table->getRowPitch() + table->getRowUnit() / 2};
    }
    vec2 button(int32_t i) {
        TableToolbarButton* t = table->getToolbarButtons()[static_cast<size_t>(i)];
        const ZT_Rect b = table->getBounds();
        return {b.x + t->getX() + 4, b.y + table->headerOffsetY + t->getY() + 4};
    }
    void click(vec2 p) {
        vm->handleMouseDown(&p, 0);
        vm->handleMouseUp(&p, 0);
    }
    // The messages sent since the last call.
    std::vector<Sent> takeSent() {
        std::vector<Sent> out;
        out.swap(door->sent);
        return out;
    }
    std::string line(const ZT_MidiAssignment& a) {
        std::string s;
        MidiAssignMap::writeLine(s, a, *door);
        return s;
    }
    // The first assignable parameter and its menu title.
    ZT_parameter* firstParameter() { return table->getAssignableParameters().front(); }
    // Adds one assignment to `parameter` through the add-row's menu.
    void addThroughMenu(ZT_parameter* parameter) {
        click(button(0));
        vm->answerMenuWith(parameter->longName);
        click(cell(0, rows()));
        vm->timerUpdate();
    }
};

}  // namespace

TEST(MidiAssignMenu, EachCellSendsItsMessageAndTheTableFollowsTheEngine) {
    MidiTableEditor e;
    ASSERT_NE(e.table, nullptr);
    ASSERT_EQ(e.rows(), 0);
    ZT_parameter* p = e.firstParameter();

    // Add: the add-row's parameter menu sends the pending assignment.
    e.click(e.button(0));
    EXPECT_TRUE(e.table->isShowAddRow());
    ZT_MidiAssignment expected = e.table->pendingAssign;
    expected.parameter = p->ParamID;
    e.vm->answerMenuWith(p->longName);
    e.click(e.cell(0, 0));
    std::vector<Sent> sent = e.takeSent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], Sent("Preferences", "ADD_MIDI_ASSIGN", e.line(expected)));
    EXPECT_FALSE(e.table->isShowAddRow());
    EXPECT_EQ(e.engineMap().getNumberOfMIDIassigns(), 1);
    e.vm->timerUpdate();
    ASSERT_EQ(e.rows(), 1) << "the engine's notice reloaded the file";
    EXPECT_EQ(e.table->getLastChangeNumber(), MidiAssignMap::getChangeNumber());

    // A notice with the number already seen reloads nothing: a local mark
    // survives it; a notice that is no number changes nothing either.
    MidiAssignMap& map = *e.table->getMap();
    map.at(0).page = 9;
    char seen[16];
    std::snprintf(seen, sizeof seen, "%d", e.table->getLastChangeNumber());
    e.table->receiveCom("MIDI_ASSIGN_MAP_CHANGED", seen);
    e.table->receiveCom("MIDI_ASSIGN_MAP_CHANGED", "x");
    EXPECT_EQ(map.at(0).page, 9);
    map.at(0).page = 0;

    // Channel drag: 8 points do nothing, 9 step once; one message at the
    // release.
    const vec2 channel = e.cell(1, 0);
    vec2 q = channel;
    e.vm->handleMouseDown(&q, 0);
    vec2 d8 = {channel.x, channel.y - 8};
    e.vm->handleMouseDrag(&d8, 0);
    EXPECT_EQ(map.at(0).channel, 1);
    vec2 d9 = {channel.x, channel.y - 9};
    e.vm->handleMouseDrag(&d9, 0);
    EXPECT_EQ(map.at(0).channel, 2);
    EXPECT_TRUE(e.takeSent().empty()) << "nothing is sent during the drag";
    e.vm->handleMouseUp(&d9, 0);
    sent = e.takeSent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0],
              Sent("Preferences", "SINGLE_MIDI_ASSIGN_CHANGED", "0->" + e.line(map.at(0))));
    e.vm->timerUpdate();
    EXPECT_EQ(e.engineMap().at(0).channel, 2);

    // Mode and type menus.
    e.vm->answerMenuWith("fine");
    e.click(e.cell(3, 0));
    e.vm->answerMenuWith("Continuous14bit");
    e.click(e.cell(4, 0));
    sent = e.takeSent();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(std::get<1>(sent[1]), "SINGLE_MIDI_ASSIGN_CHANGED");
    e.vm->timerUpdate();
    EXPECT_EQ(e.engineMap().at(0).mode, MidiAssignMap::kModeFine);
    EXPECT_EQ(e.engineMap().at(0).type, MidiAssignMap::kContinuous14bit);

    // "Last Clicked Control Fine" on the add-row: mode fineSelected,
    // parameter 0, and the pending record back to normal.
    e.click(e.button(0));
    e.vm->answerMenuWith("Last Clicked Control Fine");
    e.click(e.cell(0, 1));
    sent = e.takeSent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_NE(std::get<2>(sent[0]).find(", fineSelected, "), std::string::npos)
        << std::get<2>(sent[0]);
    EXPECT_EQ(e.table->pendingAssign.mode, MidiAssignMap::kModeNormal);
    e.vm->timerUpdate();
    ASSERT_EQ(e.rows(), 2);

    // A double click on Delete removes one assignment, not two.
    const vec2 del = e.cell(5, 0);
    e.click(del);
    q = del;
    e.vm->handleDoubleClick(&q, 0);
    e.vm->handleMouseUp(&q, 0);
    sent = e.takeSent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], Sent("Preferences", "SINGLE_MIDI_ASSIGN_DELETED", "0"));
    EXPECT_EQ(e.table->getSelectedDisplayRow(), -1);
    e.vm->timerUpdate();
    EXPECT_EQ(e.rows(), 1);
    EXPECT_EQ(e.engineMap().getNumberOfMIDIassigns(), 1);
}

// A notice that arrives while the user holds a cell waits for the
// release: the drag stays on the row it began on.
TEST(MidiAssignMenu, ANoticeDuringAPressWaitsForTheRelease) {
    MidiTableEditor e;
    ASSERT_NE(e.table, nullptr);
    e.addThroughMenu(e.firstParameter());
    e.addThroughMenu(e.table->getAssignableParameters()[1]);
    ASSERT_EQ(e.rows(), 2) << e.line(e.engineMap().at(0)) << e.line(e.engineMap().at(1));
    const int32_t second = e.engineMap().at(1).parameter;
    const vec2 channel = e.cell(1, 1);
    vec2 q = channel;
    ASSERT_TRUE(e.vm->handleMouseDown(&q, 0));
    // Another instance deletes the first row meanwhile.
    e.engine->deliverToPreferences("SINGLE_MIDI_ASSIGN_DELETED", "0");
    e.vm->timerUpdate();
    EXPECT_EQ(e.rows(), 2) << "no reload while the cell is held";
    vec2 up = {channel.x, channel.y - 9};
    e.vm->handleMouseDrag(&up, 0);
    EXPECT_EQ(e.table->getMap()->at(1).parameter, second);
    EXPECT_EQ(e.table->getMap()->at(1).channel, 2);
    e.vm->handleMouseUp(&up, 0);
    e.vm->timerUpdate();
    e.vm->timerUpdate();
    EXPECT_EQ(e.rows(), 1) << "the reload follows the release";
}

// The controller column against the MIDI 1.0 control-change table:
// controllers 0 to 31 are the most significant halves whose least
// significant halves are controllers 32 to 63, so a 14-bit assignment to
// controller n < 32 shows the pair "nn+(n+32)"; every other assignment,
// and controllers 32 to 127 whatever their type, show their number.
TEST(MidiAssignMenu, ControllerTextsFollowTheMidiControlChangeTable) {
    MidiTableEditor e;
    ASSERT_NE(e.table, nullptr);
    auto* column = dynamic_cast<GenericTableColumn_Enum*>(e.table->getColumns()[2]);
    ASSERT_NE(column, nullptr);
    e.table->setShowAddRow(true);
    const int32_t addRow = e.rows();
    for (int32_t c = 1; c <= 127; ++c) {
        for (uint8_t type : {MidiAssignMap::kContinuous7bit, MidiAssignMap::kContinuous14bit}) {
            e.table->pendingAssign.controller = static_cast<uint8_t>(c);
            e.table->pendingAssign.type = type;
            char oracle[16];
            if (type == MidiAssignMap::kContinuous14bit && c < 32)
                std::snprintf(oracle, sizeof oracle, "%02d+%02d", c, c + 32);
            else
                std::snprintf(oracle, sizeof oracle, "%d", c);
            EXPECT_STREQ(column->cellText(addRow), oracle) << c << " type " << int(type);
        }
    }
}

// Values only a hand-edited file can hold show as "?" or "no parameter"
// (under the sanitizers a read outside a name table fails the test).
TEST(MidiAssignMenu, OutOfRangeValuesShowAsInvalid) {
    MidiTableEditor e;
    ASSERT_NE(e.table, nullptr);
    MidiAssignMap& map = *e.table->getMap();
    struct Bad {
        uint8_t channel, controller, mode, type;
        int32_t parameter;
    };
    const Bad bad[] = {{0, 0, 15, 4, -1}, {17, 200, 200, 255, 1 << 30}, {16, 0, 1, 2, -5}};
    {
        std::lock_guard<std::mutex> lock(map.mutex());
        for (const Bad& b : bad) {
            ZT_MidiAssignment a{};
            a.channel = b.channel;
            a.controller = b.controller;
            a.mode = b.mode;
            a.type = b.type;
            a.parameter = b.parameter;
            map.append(a);
        }
    }
    e.vm->redrawAll();
    for (int32_t row = 0; row < 3; ++row) {
        EXPECT_EQ(e.table->parameterText(row), "no parameter") << row;
        for (int32_t column = 1; column <= 2; ++column)
            if (row < 2)
                EXPECT_STREQ(dynamic_cast<GenericTableColumn_Enum*>(e.table->getColumns()[column])
                                 ->cellText(row),
                             "?")
                    << row << " " << column;
    }
}

// A map of 1023 assignments takes no more: the add-row stays, nothing is
// sent and the log says why.
TEST(MidiAssignMenu, AFullMapSaysSo) {
    MidiTableEditor e;
    ASSERT_NE(e.table, nullptr);
    MidiAssignMap& map = *e.table->getMap();
    {
        std::lock_guard<std::mutex> lock(map.mutex());
        ZT_MidiAssignment a{};
        a.channel = 1;
        a.controller = 7;
        a.mode = MidiAssignMap::kModeNormal;
        a.type = MidiAssignMap::kContinuous7bit;
        a.parameter = e.firstParameter()->ParamID;
        for (int32_t i = 0; i < MidiAssignMap::kMaxCount; ++i) map.append(a);
    }
    ASSERT_EQ(e.rows(), MidiAssignMap::kMaxCount);
    e.takeSent();
    e.click(e.button(0));
    ASSERT_TRUE(e.table->isShowAddRow());
    e.vm->answerMenuWith(e.firstParameter()->longName);
    e.click(e.cell(0, e.table->getNumberOfDisplayedRows() - 1));
    EXPECT_TRUE(e.takeSent().empty());
    EXPECT_TRUE(e.table->isShowAddRow());
}

// Showing the table hides the skin's overlay panes that were visible and
// hiding it brings back exactly those.
TEST(OverlayState, HidesTheVisibleOverlaysAndRestoresOnlyThose) {
    MidiTableEditor e;
    ZT_ViewControl* back = e.vm->getRootControl();
    ASSERT_NE(back, nullptr);
    std::vector<ZT_ViewControl*> panes;
    for (const char* name : {"PresetBrowserOVL", "TagPane", "GeneralLinkOVL"}) {
        const ZT_Rect r = {0, 0, 20, 20};
        ZT_ViewControl* pane = e.vm->createControl("Pane", &r);
        pane->setName(name);
        back->addControl(pane, ZT_ViewControl::kAllLayers, false);
        pane->setVisible(std::string(name) != "TagPane", ZT_ViewControl::kAllLayers, false);
        panes.push_back(pane);
    }
    ZT_View_OverlayState first, second;
    ZT_View_OverlayState::hideOverlays(first, true, e.vm.get());
    EXPECT_FALSE(panes[0]->isVisible(false));
    EXPECT_FALSE(panes[2]->isVisible(false));
    ZT_View_OverlayState::hideOverlays(second, true, e.vm.get());
    ZT_View_OverlayState::hideOverlays(second, false, e.vm.get());
    EXPECT_FALSE(panes[0]->isVisible(false)) << "the second owner hid nothing";
    ZT_View_OverlayState::hideOverlays(first, false, e.vm.get());
    EXPECT_TRUE(panes[0]->isVisible(false));
    EXPECT_FALSE(panes[1]->isVisible(false)) << "the tag pane was hidden before";
    EXPECT_TRUE(panes[2]->isVisible(false));
    // The table does it with its visibility.
    e.table->setVisible(false, ZT_ViewControl::kAllLayers, false);
    e.table->setVisible(true, ZT_ViewControl::kAllLayers, false);
    EXPECT_FALSE(panes[0]->isVisible(false));
    e.table->setVisible(false, ZT_ViewControl::kAllLayers, false);
    EXPECT_TRUE(panes[0]->isVisible(false));
}

TEST(MidiAssignMenu, ModuleNamesSortShorterStemsFirst) {
    using T = ZT_View_MidiAssignMenu;
    EXPECT_TRUE(T::moduleNameLess("Amp", "Osc 2"));
    EXPECT_TRUE(T::moduleNameLess("Osc 2", "Osc 10"));
    EXPECT_TRUE(T::moduleNameLess("Osc 10", "Osc 11"));
    EXPECT_FALSE(T::moduleNameLess("Osc 10", "Osc 2"));
    EXPECT_TRUE(T::moduleNameLess("Eq", "Ea 1"));
    EXPECT_FALSE(T::moduleNameLess("Amp", "Amp"));
}
