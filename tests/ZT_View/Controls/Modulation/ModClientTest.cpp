// The modulation display of a knob: message 29 attaches, detaches or only
// announces; the spot is hit outside the knob's rectangle; a drag or the
// wheel on the spot changes the slot's depth; and the client table of its
// assigner never keeps a client twice or a client that is gone, nor the
// client an assigner that is gone.
#include <gtest/gtest.h>

#include "ZT_View/Controls/Knobs/ZT_View_Knob.h"
#include "ZT_View/ZT_UndoObject.h"
#include "ZT_View/ViewMan/ZT_ViewMan.h"
#include "ZT_View/ViewMan/ZT_ViewMessages.h"
#include "ZentrixFrame/ZT_parameter.h"
#include "tests/ZT_View/Controls/ControlsRig.h"
#include "tests/ZT_View/Controls/ControlsTestAssigner.h"
#include "tests/ZentrixFrame/LogCapture.h"

#include <algorithm>
#include <string>
#include <vector>

using ZT_ControlsTest::ControlsEditor;
using ZT_Test::TestViewMan;

namespace {

// A knob at (20, 20, 48, 48) on "Mod:Cut", the depth parameter
// "MM1:Depth1" (-100..100 at 20), and an assigner.
struct ModEditor {
    ControlsEditor e;
    ZT_View_Knob* knob = nullptr;
    ZT_ControlsTest::ControlsTestAssigner* assigner = nullptr;
    // "cut" is the knob's own parameter and "depth" the slot's amount. No control is bound to
    // "other", so its id is one the knob must ignore.
    int32_t cut = 0, other = 0, depth = 0;
    // The parameters are added before the editor opens, because the callback looks their records
    // up by id to connect the knob.
    ModEditor() {
        cut = e.door().addParameter("Mod", "Cut", k_float, 0, 100, 50);
        other = e.door().addParameter("Mod", "Res", k_float, 0, 100, 50);
        depth = e.door().addParameter("MM1", "Depth1", k_float, -100, 100, 20);
        e.open([&](TestViewMan& v, ZT_ViewControl* root) {
            knob = ControlsEditor::make<ZT_View_Knob>(v, root, "Knob", {20, 20, 48, 48});
            knob->connectParameterPort(0, e.parameter(cut));
            assigner = new ZT_ControlsTest::ControlsTestAssigner(&v);
            root->addControl(assigner, ZT_ViewControl::kAllLayers, false);
        });
    }
    ZT_parameter* depthRecord() { return e.parameter(depth); }
};

}  // namespace

// Each row builds a fresh editor and sends up to two messages: the first brings the knob into its
// earlier state, the second is the one under test.
TEST(ModClient, MessageTwentyNineAttachesDetachesOrOnlyAnnounces) {
    struct Row {
        bool attachedBefore;
        int32_t argument;
        bool withData;
        bool attachedAfter;
        const char* logged;
        const char* why;
    };
    const Row rows[] = {
        {false, -2, true, false, nullptr, "another parameter's id leaves it alone"},
        {false, 0, true, true, "will now show", "its own parameter attaches"},
        {true, -1, false, false, "will not show", "-1 without data detaches"},
        {false, -1, false, false, nullptr, "-1 on a detached knob changes nothing"},
        {true, 5, false, true, nullptr, "a source announcement neither attaches nor detaches"},
    };
    for (const Row& row : rows) {
        ModEditor m;
        // This runs before the log capture starts, so a "will now show" found later can only come
        // from the second message.
        if (row.attachedBefore) m.assigner->show(m.cut, m.depthRecord());
        ZT_Test::LogCapture log;  // after the editor: its home is the log's
        // The ids exist only once the editor has added its parameters, so the table uses
        // placeholders: 0 becomes the knob's own parameter and -2 the other one. The arguments -1
        // and 5 go through unchanged.
        const int32_t argument =
            row.argument == 0 ? m.cut : (row.argument == -2 ? m.other : row.argument);
        m.assigner->show(argument, row.withData ? m.depthRecord() : nullptr);
        EXPECT_EQ(m.knob->isAttached(), row.attachedAfter) << row.why;
        // A row without expected text leaves the log unchecked; it does not demand silence.
        if (row.logged != nullptr)
            EXPECT_NE(log.text().find(row.logged), std::string::npos) << row.why;
        // The client table has to follow the attached state: one entry while attached, none
        // otherwise.
        EXPECT_EQ(m.assigner->getNumClients(), row.attachedAfter ? 1 : 0) << row.why;
    }
}

TEST(ModClient, TheSpotIsHitOutsideTheKnobButNotInEditMode) {
    ModEditor m;
    // 100 across and 0 down put the centre at 20 + 48 = 68 and 20 + 0 = 20, the top right corner
    // of the knob.
    m.knob->setProperty("MatrixSpot X", 0, "100");
    m.knob->setProperty("MatrixSpot Y", 0, "0");
    m.assigner->show(m.cut, m.depthRecord());
    // The spot's centre is the corner (68, 20); (72, 16) lies outside the
    // knob, 5.7 from it.
    ZT_ViewControl* root = m.e.vm->getRootControl();
    EXPECT_EQ(root->getControlInPoint({72, 16}, false, nullptr), m.knob);
    m.knob->setEditMode(true);
    // Only the knob is ruled out here; what the point hits instead in edit mode is left open.
    EXPECT_NE(root->getControlInPoint({72, 16}, false, nullptr), m.knob);
}

TEST(ModClient, ADragOnTheSpotChangesTheDepth) {
    struct Row {
        uint32_t modifiers;
        float depth;
    };
    // Ten points up from a depth of 20: without a modifier each point adds 1, giving 30; with
    // modifier 1 each adds 0.01, giving 20.1.
    const Row rows[] = {{0, 30}, {1, 20.1f}};
    for (const Row& row : rows) {
        ModEditor m;
        m.assigner->show(m.cut, m.depthRecord());
        // The centre is asked from the knob, so the test does not depend on where the spot sits by
        // default.
        const vec2 spot = m.knob->getSpotCentre();
        EXPECT_TRUE(m.e.press(spot, row.modifiers));
        // Screen y grows downwards, so subtracting 10 is a drag upwards, which raises the depth.
        m.e.drag({spot.x, spot.y - 10}, row.modifiers);
        m.e.release({spot.x, spot.y - 10}, row.modifiers);
        EXPECT_NEAR(m.e.door().value(m.depth), row.depth, 1e-4);
        EXPECT_FLOAT_EQ(m.e.door().value(m.cut), 50) << "the knob's own value stays";
        // A single undo must take back the whole gesture from press to release, for instance from
        // 30 to 20.
        m.e.vm->undo();
        EXPECT_FLOAT_EQ(m.e.door().value(m.depth), 20) << "one undo step";
    }
}

TEST(ModClient, TheWheelOnTheSpotChangesTheDepth) {
    ModEditor m;
    m.assigner->show(m.cut, m.depthRecord());
    // Three wheel steps add 1 each, so 20 becomes 23; the knob's own value must not take the wheel
    // while the pointer is on the spot.
    m.e.wheel(m.knob->getSpotCentre(), 3);
    EXPECT_FLOAT_EQ(m.e.door().value(m.depth), 23);
    EXPECT_FLOAT_EQ(m.e.door().value(m.cut), 50);
}

TEST(ModClient, AClientIsListedOnceAndLeavesOnDetachAndDestruction) {
    ModEditor m;
    m.assigner->show(m.cut, m.depthRecord());
    m.assigner->show(m.cut, m.depthRecord());
    EXPECT_EQ(m.assigner->getNumClients(), 1) << "a second slot of the same assigner";
    m.assigner->show(-1, nullptr);
    EXPECT_EQ(m.assigner->getNumClients(), 0);
    // Attached again so that the destruction below has an entry to remove.
    m.assigner->show(m.cut, m.depthRecord());
    ASSERT_EQ(m.assigner->getNumClients(), 1);
    // The count is read after both unlink and delete, so the test does not tell which of the two
    // drops the entry. The pointer in the fixture dangles from here on and must not be used.
    m.knob->unlink();
    delete m.knob;
    EXPECT_EQ(m.assigner->getNumClients(), 0) << "the assigner's timer would visit it";
    // This walks the table once more; an entry left behind would lead it to the freed knob.
    m.assigner->refreshClients();
}

// The same knob is announced to by two assigners in turn. The later one wins, and the knob must
// leave the first table as it enters the second, so it is never listed in both.
TEST(ModClient, AnotherAssignerTakesTheClientOver) {
    ModEditor m;
    auto* second = new ZT_ControlsTest::ControlsTestAssigner(m.e.vm);
    m.e.vm->getRootControl()->addControl(second, ZT_ViewControl::kAllLayers, false);
    m.assigner->show(m.cut, m.depthRecord());
    second->show(m.cut, m.depthRecord());
    EXPECT_EQ(m.knob->getAssigner(), second);
    EXPECT_EQ(m.assigner->getNumClients(), 0);
    EXPECT_EQ(second->getNumClients(), 1);
}

// The reverse order of destruction: here the knob outlives its assigner, so it has to lose both
// the attachment and the pointer.
TEST(ModClient, AnAssignerThatGoesFirstLeavesNoPointerBehind) {
    ModEditor m;
    m.assigner->show(m.cut, m.depthRecord());
    m.assigner->unlink();
    delete m.assigner;
    EXPECT_FALSE(m.knob->isAttached());
    EXPECT_EQ(m.knob->getAssigner(), nullptr);
    m.e.vm->redrawAll();  // paints the knob without its modulation
}

TEST(ModClient, WithoutADepthParameterNothingChanges) {
    ModEditor m;
    ZT_Test::LogCapture log;
    // Opening the editor may already have set parameters, so the count is compared with this
    // starting value instead of 0.
    const int32_t calls = m.e.door().count("view_setParameter");
    // No message has attached the knob, so both calls meet a missing depth parameter; each must
    // log its own line and write nothing.
    m.knob->MC_adjustMatrixParameter(5);
    m.knob->checkMC_ModValueUpdate();
    EXPECT_EQ(m.e.door().count("view_setParameter"), calls);
    EXPECT_NE(log.text().find("MC_adjustMatrixParameter /w nullptr"), std::string::npos);
    EXPECT_NE(log.text().find("checkMC_ModValueUpdate /w nullptr"), std::string::npos);
}

// No assigner takes part here: the menu finds the slot from the MM1 parameters alone, so the test
// builds its own editor with two knobs.
TEST(ModClient, RemoveModulationClearsTheChosenSlotInOneUndoStep) {
    ControlsEditor e;
    const int32_t cut = e.door().addParameter("Mod", "Cut", k_float, 0, 100, 50);
    const int32_t res = e.door().addParameter("Mod", "Res", k_float, 0, 100, 50);
    e.door().addParameter("MM1", "Source", k_integer, 0, 30, 3);
    e.door().addParameter("MM1", "Via", k_integer, 0, 30, 0);
    const int32_t dest = e.door().addParameter("MM1", "Dest1", k_target, -1, 500, 0);
    const int32_t depth = e.door().addParameter("MM1", "Depth1", k_float, -100, 100, 0);
    e.door().addParameter("MM1", "Dest2", k_target, -1, 500, 0);
    // A destination holds the id of the parameter it modulates, so this points slot 1 of MM1 at
    // the first knob.
    e.door().setValue(dest, static_cast<float>(cut));
    e.door().setValue(depth, 40);
    ZT_View_Knob* knob = nullptr;
    ZT_View_Knob* other = nullptr;
    e.open([&](TestViewMan& v, ZT_ViewControl* root) {
        knob = ControlsEditor::make<ZT_View_Knob>(v, root, "Knob", {20, 20, 48, 48});
        knob->connectParameterPort(0, e.parameter(cut));
        other = ControlsEditor::make<ZT_View_Knob>(v, root, "Knob", {100, 20, 48, 48});
        other->connectParameterPort(0, e.parameter(res));
    });
    // The entry joins the name of source 3, the default of "Source" above, with the module and
    // slot number.
    const std::string entry = e.door().getModulationInterface().getSourceName(3) + " (MM1:1)";
    e.vm->answerMenuWithNothing();
    // (124, 44) is the middle of the second knob, whose parameter no slot targets; modifier 2
    // makes the press open the menu.
    e.press({124, 44}, 2);
    ASSERT_FALSE(e.vm->getShownMenus().empty());
    for (const std::string& title : e.vm->getShownMenus().back())
        EXPECT_NE(title, "remove modulation") << "a parameter without slots has no section";
    // The answer has to be set before the press, which opens the menu.
    e.vm->answerMenuWith(entry);
    e.press({44, 44}, 2);
    const std::vector<std::string>& shown = e.vm->getShownMenus().back();
    EXPECT_NE(std::find(shown.begin(), shown.end(), "remove modulation"), shown.end());
    EXPECT_FLOAT_EQ(e.door().value(dest), 0) << "the slot is cleared";
    EXPECT_FLOAT_EQ(e.door().value(depth), 0);
    EXPECT_FLOAT_EQ(e.door().value(cut), 50) << "the knob's own value stays";
    // One undo must restore destination and depth together, since clearing the slot wrote both.
    e.vm->undo();
    EXPECT_FLOAT_EQ(e.door().value(dest), static_cast<float>(cut));
    EXPECT_FLOAT_EQ(e.door().value(depth), 40);
}
