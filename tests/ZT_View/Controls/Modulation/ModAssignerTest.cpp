// The modulation assigner over four matrix modules (MM1 to MM4): a beam
// dropped on a knob fills the first free module as one undo step that an
// undo takes back whole; a module already carrying the source with Via 0
// takes the destination first; with no free module nothing is written;
// the display attaches the knobs the source modulates; and a drop target
// freed during the drag is forgotten.
#include <gtest/gtest.h>

#include "ZT_View/Controls/Knobs/ZT_View_Knob.h"
#include "ZT_View/Controls/Modulation/ZT_View_ModAssigner.h"
#include "ZT_View/ViewMan/ZT_ViewMan.h"
#include "ZentrixFrame/ZT_parameter.h"
#include "tests/ZT_View/Controls/ControlsRig.h"
#include "tests/ZentrixFrame/LogCapture.h"

#include <map>
#include <string>

using ZT_ControlsTest::ControlsEditor;
using ZT_Test::TestViewMan;

namespace {

// Sources "none", "LFO", "Env" (a selector's names); modules MM1..MM4 with
// Source, Via, Dest1, Depth1, Dest2, Depth2; a knob (20, 20) on the
// modulatable "Flt:Cut"; an assigner (120, 20) for "LFO".
struct AssignerEditor {
    ControlsEditor e;
    ZT_View_Knob* knob = nullptr;
    ZT_View_ModAssigner* assigner = nullptr;
    int32_t cut = 0;
    std::map<std::string, int32_t> ids;
    AssignerEditor() {
        const int32_t selector =
            e.door().addParameter("Mod", "Src", k_integer, 0, 2, 0, ZT_ParamFlag_ModSource);
        e.door().setValueNames(selector, {"none", "LFO", "Env"});
        for (const char* m : {"MM1", "MM2", "MM3", "MM4"})
            for (const char* p : {"Source", "Via", "Dest1", "Depth1", "Dest2", "Depth2"})
                ids[std::string(m) + ":" + p] = e.door().addParameter(
                    m, p,
                    std::string(p) == "Source" || std::string(p) == "Via" ? k_integer : k_float, -1,
                    1000, 0);
        cut = e.door().addParameter("Flt", "Cut", k_float, 0, 100, 50, ZT_ParamFlag_Modulatable);
        e.open([&](TestViewMan& v, ZT_ViewControl* root) {
            v.getViewInterface()->createModulatorList(e.parameter(selector));
            knob = ControlsEditor::make<ZT_View_Knob>(v, root, "Knob", {20, 20, 48, 48});
            knob->connectParameterPort(0, e.parameter(cut));
            assigner = ControlsEditor::make<ZT_View_ModAssigner>(v, root, "ModAssigner",
                                                                 {120, 20, 64, 12});
            assigner->setProperty("ModSource", 0, "LFO");
        });
    }
    float value(const std::string& name) { return e.door().value(ids[name]); }
    void set(const std::string& name, float v) { e.door().setValue(ids[name], v); }
    void dropOnKnob() {
        EXPECT_TRUE(e.press({150, 26}));
        e.drag({44, 44});
        EXPECT_EQ(assigner->getDropTarget(), knob);
        e.release({44, 44});
    }
};

}  // namespace

TEST(ModAssigner, ADropFillsTheFirstFreeModuleAsOneUndoStep) {
    AssignerEditor a;
    ASSERT_EQ(a.assigner->resolveSourceIndex(), 1);
    a.set("MM1:Source", 2);  // busy with "Env"
    a.set("MM1:Dest1", 7);
    a.set("MM2:Via", 3);
    a.set("MM2:Depth2", 40);
    const int32_t groups = a.e.vm->countUndoGroups();
    a.dropOnKnob();
    const std::map<std::string, float> written = {
        {"MM2:Source", 1}, {"MM2:Via", 0},    {"MM2:Dest1", static_cast<float>(a.cut)},
        {"MM2:Depth1", 0}, {"MM2:Dest2", -1}, {"MM2:Depth2", 0}};
    for (const auto& [name, v] : written) EXPECT_FLOAT_EQ(a.value(name), v) << name;
    EXPECT_FLOAT_EQ(a.value("MM1:Dest1"), 7) << "the busy module is left alone";
    EXPECT_EQ(a.e.vm->countUndoGroups(), groups + 1);
    EXPECT_TRUE(a.knob->isAttached()) << "the display shows the new modulation";
    a.e.vm->undo();
    const std::map<std::string, float> before = {{"MM2:Source", 0}, {"MM2:Via", 3},
                                                 {"MM2:Dest1", 0},  {"MM2:Depth1", 0},
                                                 {"MM2:Dest2", 0},  {"MM2:Depth2", 40}};
    for (const auto& [name, v] : before) EXPECT_FLOAT_EQ(a.value(name), v) << "undone: " << name;
}

TEST(ModAssigner, AModuleCarryingTheSourceTakesTheDestinationFirst) {
    struct Row {
        float dest1;
        const char* slot;
        const char* depth;
    };
    const Row rows[] = {{0, "MM3:Dest1", "MM3:Depth1"}, {12, "MM3:Dest2", "MM3:Depth2"}};
    for (const Row& row : rows) {
        AssignerEditor a;
        a.set("MM3:Source", 1);
        a.set("MM3:Dest1", row.dest1);
        a.set("MM3:Depth1", 30);
        a.set("MM3:Dest2", -1);
        a.set("MM3:Depth2", 30);
        ASSERT_TRUE(a.assigner->connectAMatrix(a.e.parameter(a.cut)));
        EXPECT_FLOAT_EQ(a.value(row.slot), static_cast<float>(a.cut)) << row.slot;
        EXPECT_FLOAT_EQ(a.value(row.depth), 0) << row.depth;
        EXPECT_FLOAT_EQ(a.value("MM1:Source"), 0) << "no free module was taken";
    }
}

TEST(ModAssigner, WithoutAFreeModuleNothingIsWritten) {
    AssignerEditor a;
    for (const char* m : {"MM1", "MM2", "MM3", "MM4"}) {
        a.set(std::string(m) + ":Source", 2);
        a.set(std::string(m) + ":Dest1", 5);
        a.set(std::string(m) + ":Dest2", 6);
    }
    ZT_Test::LogCapture log;
    EXPECT_FALSE(a.assigner->connectAMatrix(a.e.parameter(a.cut)));
    EXPECT_NE(log.text().find("MatrixTarget is nullptr :-("), std::string::npos);
    for (const char* m : {"MM1", "MM2", "MM3", "MM4"})
        EXPECT_FLOAT_EQ(a.value(std::string(m) + ":Source"), 2);
}

// A knob freed during the drag (by an owner rebuilding its children on a
// tick) is neither painted as the target nor given the source.
TEST(ModAssigner, ADropTargetFreedDuringTheDragIsForgotten) {
    AssignerEditor a;
    EXPECT_TRUE(a.e.press({150, 26}));
    a.e.drag({44, 44});
    ASSERT_EQ(a.assigner->getDropTarget(), a.knob);
    a.knob->unlink();
    delete a.knob;
    a.knob = nullptr;
    EXPECT_EQ(a.assigner->getDropTarget(), nullptr);
    a.e.vm->redrawAll();
    a.e.release({44, 44});
    EXPECT_FLOAT_EQ(a.value("MM1:Source"), 0) << "no module was written";
}
