// The modulation assigner, the modulation table and the matrix access over
// a real engine with four matrix modules (tests/support/MatrixTestProduct.h):
// the Part's assignment lists, clearing a slot as one undo step, a beam
// dropped on a knob and an input assigned in the table, and the state text
// that carries both into a fresh engine, where the editor shows them again.
#include <gtest/gtest.h>

#include "ZT_View/Controls/Tables/ZT_View_ModulationTable.h"
#include "ZT_View/Controls/ZT_ControlFactories.h"
#include "ZT_View/Controls/Knobs/ZT_View_Knob.h"
#include "ZT_View/Controls/Modulation/ZT_View_ModAssigner.h"
#include "ZT_View/Interface/ZT_View_EngineInterface.h"
#include "ZT_View/Interface/ZT_View_Modulation.h"
#include "ZT_View/ViewMan/ZT_ViewMan.h"
#include "ZentrixFrame/ZT_parameter.h"
#include "tests/support/MatrixTestProduct.h"
#include "tests/support/TestViewMan.h"

#include <memory>
#include <string>
#include <vector>

namespace {

// The engine, engaged, and an editor over it with a knob (20, 20) on
// "Flt1:Cutoff", an assigner (120, 20) for "LFO 1" and a modulation table
// (10, 100) watching "LFO 1".
struct MatrixEditor {
    ZT_Test::ScopedHome home;
    std::unique_ptr<ZT_Test::MatrixTestProduct> engine;
    std::unique_ptr<ZT_View_EngineInterface> door;
    ZT_Test::TempDir data;
    std::unique_ptr<ZT_Test::TestViewMan> vm;
    ZT_View_Knob* knob = nullptr;
    ZT_View_ModAssigner* assigner = nullptr;
    ZT_View_ModulationTable* table = nullptr;

    explicit MatrixEditor(const std::string& state = {}) {
        ZT_ControlFactories::provideControlFactories();
        engine = std::make_unique<ZT_Test::MatrixTestProduct>();
        engine->engage();
        if (!state.empty())
            engine->setStateInfo(state.data(), static_cast<int32_t>(state.size()), 0);
        door = std::make_unique<ZT_View_EngineInterface>(engine.get());
        ZT_ProcessDescription description = *engine->getProcessDescription();
        description.editorEnabled = 0;
        vm = std::make_unique<ZT_Test::TestViewMan>(door.get(), &description);
        vm->script = [this](ZT_Test::TestViewMan& v, ZT_ViewControl* root) {
            auto make = [&](const char* type, const ZT_Rect& r) {
                ZT_ViewControl* c = v.createControl(type, &r);
                root->addControl(c, ZT_ViewControl::kAllLayers, false);
                return c;
            };
            make("Pane", {0, 0, 640, 400});
            knob = dynamic_cast<ZT_View_Knob*>(make("Knob", {20, 20, 48, 48}));
            knob->connectParameterPort(0, door->getParamInfo(cutoff(), false));
            assigner = dynamic_cast<ZT_View_ModAssigner*>(make("ModAssigner", {120, 20, 64, 12}));
            assigner->setProperty("ModSource", 0, "LFO 1");
            table =
                dynamic_cast<ZT_View_ModulationTable*>(make("ModulationTable", {10, 100, 430, 12}));
            table->setProperty("watchedModSource", 1, "LFO 1");
        };
        vm->setUpGUI(data.path().string());
        vm->timerUpdate();
    }
    ~MatrixEditor() {
        vm.reset();
        door.reset();
    }
    int32_t cutoff() { return engine->index("Flt1:Cutoff"); }
    ZT_View_Modulation::Interface& matrix() { return door->getModulationInterface(); }
    std::string state() {
        int32_t length = 0;
        const char* text = engine->getStateInfo(&length, 0, nullptr);
        return std::string(text, static_cast<size_t>(length));
    }
    std::vector<std::string> rows() {
        std::vector<std::string> out;
        for (const auto& r : table->getRows()) out.push_back(table->inputText(r));
        return out;
    }
    // (target long name, slot) of every assignment of `source`.
    std::vector<std::pair<std::string, int32_t>> targetsOf(int32_t source) {
        std::vector<std::pair<std::string, int32_t>> out;
        for (const auto& a : matrix().getAssignmentsOfSource(source))
            out.emplace_back(a.targetParameter->longName, a.slot);
        return out;
    }
    vec2 tableCell(int32_t column, int32_t place) {
        AbstractTableColumn* c = table->getColumns()[static_cast<size_t>(column)];
        const ZT_Rect b = table->getBounds();
        return {
            b.x + c->getOffsetX() + c->getWidth() / 2,
            b.y + table->headerOffsetY + place * table->getRowPitch() + table->getRowUnit() / 2};
    }
    void click(vec2 p) {
        vm->handleMouseDown(&p, 0);
        vm->handleMouseUp(&p, 0);
    }
};

}  // namespace

TEST(MatrixProduct, TheAssignmentListsFollowTheMatrixModules) {
    MatrixEditor e;
    ASSERT_EQ(e.matrix().matrices.size(), 4u);
    EXPECT_EQ(e.matrix().matrices[0].numDestinations, ZT_Test::MatrixTestProduct::kSlots);
    EXPECT_EQ(e.matrix().getSourceName(0), "none");
    EXPECT_EQ(e.matrix().getSourceName(3), "Env 1");
    const float pitch = static_cast<float>(e.engine->index("Osc1:Pitch"));
    // MM1 routes source 3 to nothing (slot 1: 0) and Pitch (slot 2); MM2
    // routes source 3 to -1 and Pitch; MM3 routes source 2 to Pitch.
    e.engine->set("MM1:Source", 3);
    e.engine->set("MM1:Dest2", pitch);
    e.engine->set("MM2:Source", 3);
    e.engine->set("MM2:Dest1", -1);
    e.engine->set("MM2:Dest2", pitch);
    e.engine->set("MM3:Source", 2);
    e.engine->set("MM3:Dest1", pitch);
    using Targets = std::vector<std::pair<std::string, int32_t>>;
    EXPECT_EQ(e.targetsOf(3), (Targets{{"Pitch", 1}, {"Pitch", 1}}));
    const auto ofPitch = e.matrix().getAssignmentsOfTarget(static_cast<int32_t>(pitch));
    ASSERT_EQ(ofPitch.size(), 3u);
    EXPECT_EQ(ofPitch[0].source, 3);
    EXPECT_EQ(ofPitch[2].source, 2) << "each with its own matrix's source";
    EXPECT_TRUE(e.matrix().getAssignmentsOfTarget(0).empty());

    // clearSlot: seven parameters back to their defaults, seven undo
    // objects in the caller's group, one undo restores them.
    const char* stems[] = {"Dest", "Depth", "Qntze", "Curve", "Rect", "SH", "Slew"};
    const float set[] = {pitch, 40, 3, 2, 1, 1, 0.5f};
    for (int32_t k = 0; k < 7; ++k) e.engine->set(std::string("MM3:") + stems[k] + "2", set[k]);
    const int32_t groups = e.vm->countUndoGroups();
    e.matrix().matrices[2].clearSlot(1);
    e.vm->closeUndoGroup();
    for (const char* stem : stems)
        EXPECT_EQ(e.engine->value(std::string("MM3:") + stem + "2"), 0) << stem;
    EXPECT_EQ(e.engine->value("MM3:Dest1"), pitch) << "the first slot stays";
    EXPECT_EQ(e.vm->countUndoGroups(), groups + 1);
    e.vm->undo();
    for (int32_t k = 0; k < 7; ++k)
        EXPECT_FLOAT_EQ(e.engine->value(std::string("MM3:") + stems[k] + "2"), set[k]) << stems[k];
}

TEST(MatrixProduct, ABeamAndATableAssignmentSurviveTheStateTextIntoAFreshEngine) {
    std::string saved;
    {
        MatrixEditor e;
        ASSERT_NE(e.table, nullptr);
        // A beam from the assigner onto the knob: MM1 takes LFO 1 -> Cutoff.
        vec2 p = {150, 26};
        ASSERT_TRUE(e.vm->handleMouseDown(&p, 0));
        vec2 q = {44, 44};
        e.vm->handleMouseDrag(&q, 0);
        e.vm->handleMouseUp(&q, 0);
        EXPECT_EQ(e.engine->value("MM1:Source"), 1);
        EXPECT_EQ(e.engine->value("MM1:Dest1"), e.cutoff());
        EXPECT_EQ(e.targetsOf(1), (std::vector<std::pair<std::string, int32_t>>{{"Cutoff", 0}}));

        // The table: Add, the Pitch Source input from the menu, a depth of
        // 0.5 (the drag's arithmetic is the table's own test).
        TableToolbarButton* add = e.table->getToolbarButtons()[0];
        const ZT_Rect b = e.table->getBounds();
        e.click({b.x + add->getX() + 4, b.y + e.table->headerOffsetY + add->getY() + 4});
        e.vm->answerMenuWith("Pitch Source");
        e.click(e.tableCell(0, 0));
        EXPECT_EQ(e.engine->value("Osc1:PSrc"), 1);
        ASSERT_EQ(e.rows(), std::vector<std::string>{"Oscillator:Pitch Source"});
        const int32_t depth = e.engine->index("Osc1:PDep");
        float half = 0.5f;
        e.door->view_setParameter(depth, &half);
        saved = e.state();
    }
    MatrixEditor fresh(saved);
    EXPECT_EQ(fresh.engine->value("MM1:Dest1"), fresh.cutoff());
    EXPECT_EQ(fresh.targetsOf(1), (std::vector<std::pair<std::string, int32_t>>{{"Cutoff", 0}}));
    EXPECT_EQ(fresh.rows(), std::vector<std::string>{"Oscillator:Pitch Source"});
    EXPECT_FLOAT_EQ(fresh.engine->value("Osc1:PDep"), 0.5f);
    EXPECT_EQ(fresh.state(), saved) << "the second save equals the first";
}
