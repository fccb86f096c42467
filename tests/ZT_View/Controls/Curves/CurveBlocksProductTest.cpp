// The envelope, multipoint and scale editors over a real engine
// (tests/support/CurveTestProduct.h): an edit through the editor reaches
// the engine's parameter manager as a whole block; the engine's state text
// carries it into a fresh engine (which starts with zeroed blocks), where
// every block is byte-identical, a fresh editor shows the same picture,
// and a second save equals the first byte for byte.
#include <gtest/gtest.h>

#include "ZT_View/ControlBase/ZT_ViewControl.h"
#include "ZT_View/Controls/Curves/ZT_View_Scale4.h"
#include "ZT_View/Controls/ZT_ControlFactories.h"
#include "ZT_View/Interface/ZT_View_EngineInterface.h"
#include "tests/ZT_View/Controls/EditorPicture.h"
#include "tests/support/CurveTestProduct.h"
#include "tests/support/TestSupport.h"
#include "tests/support/TestViewMan.h"

#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

const char* const kCurveBlocks[] = {"STP:Steps", "MSG:Env1",  "MSG:Env2", "SEG:Envelope",
                                    "MPT:Curve", "MPT:Waves", "SCL:Scale"};

struct CurveEditorCase {
    const char* name;
    const char* type;
    ZT_Rect bounds;
    std::vector<std::pair<int32_t, const char*>> ports;  // port, "<module>:<parameter>"
    std::function<void(ZT_ViewControl*)> setUp;
    std::vector<std::vector<vec2>> gestures;
    const char* edited;  // the block the gestures change
};

// The engine, engaged (with the fixtures' blocks unless it is to load a
// state), and an editor over it with one control of the case.
struct CurveBlocksEditor {
    ZT_Test::ScopedHome home;
    std::unique_ptr<ZT_Test::CurveTestProduct> engine;
    std::unique_ptr<ZT_View_EngineInterface> door;
    ZT_Test::TempDir data;
    std::unique_ptr<ZT_Test::TestViewMan> vm;

    CurveBlocksEditor(const CurveEditorCase& c, const std::string& state) {
        ZT_ControlFactories::provideControlFactories();
        engine = std::make_unique<ZT_Test::CurveTestProduct>();
        engine->engage();
        if (state.empty())
            engine->fillFixture();
        else
            engine->setStateInfo(state.data(), int32_t(state.size()), 0);
        door = std::make_unique<ZT_View_EngineInterface>(engine.get());
        ZT_ProcessDescription description = *engine->getProcessDescription();
        description.editorEnabled = 0;
        vm = std::make_unique<ZT_Test::TestViewMan>(door.get(), &description);
        vm->script = [this, &c](ZT_Test::TestViewMan& v, ZT_ViewControl* root) {
            const ZT_Rect area = {0, 0, 280, 130};
            root->addControl(v.createControl("Pane", &area), ZT_ViewControl::kAllLayers, false);
            ZT_ViewControl* control = v.createControl(c.type, &c.bounds);
            ASSERT_NE(control, nullptr);
            root->addControl(control, ZT_ViewControl::kAllLayers, false);
            if (c.setUp) c.setUp(control);
            for (const auto& [port, name] : c.ports)
                control->connectParameterPort(port,
                                              engine->getParamInfo(engine->index(name), false));
            control->setEditFlags(0);
        };
        vm->setUpGUI(data.path().string());
        vm->timerUpdate();
    }
    ~CurveBlocksEditor() {
        vm.reset();
        door.reset();
    }
    std::string state() {
        int32_t length = 0;
        const char* text = engine->getStateInfo(&length, 0, nullptr);
        return text != nullptr ? std::string(text, size_t(length)) : std::string();
    }
};

}  // namespace

TEST(CurveBlocksProduct, AnEditReachesTheEngineAndSurvivesTheStateTextByteForByte) {
    const CurveEditorCase cases[] = {
        // Point 1 of the fixture envelope (1, 1) dragged to (2, 0.5).
        {"multi-stage",
         "MultiStage",
         {10, 10, 218, 100},
         {{0, "MSG:Env1"}},
         {},
         {{{28, 22}, {41, 58}}},
         "MSG:Env1"},
        // The first segment's end handle dragged down.
        {"segment envelope",
         "SegmentEnvelope",
         {0, 0, 256, 64},
         {{0, "SEG:Envelope"}},
         [](ZT_ViewControl* c) { c->setProperty("usage profile", 0, "mouse all"); },
         {{{30, 55}, {30, 23}}},
         "SEG:Envelope"},
        // Wave 0's point at x 0.5 dragged up and right.
        {"multipoint",
         "MultiPoint",
         {10, 10, 138, 74},
         {{0, "MPT:Curve"}, {1, "MPT:Waves"}},
         {},
         {{{79, 46}, {100, 30}}},
         "MPT:Curve"},
        // The key curve's point at key 60 (amount 100) dragged left and down.
        {"scale",
         "Scale4",
         {10, 10, 190, 74},
         {{ZT_View_Scale4::kScale, "SCL:Scale"}},
         {},
         {{{95, 29}, {60, 40}}},
         "SCL:Scale"},
    };
    for (const CurveEditorCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string state, picture;
        std::vector<std::vector<uint8_t>> blocks;
        {
            CurveBlocksEditor a(c, {});
            const std::vector<uint8_t> before = a.engine->block(c.edited);
            for (const std::vector<vec2>& path : c.gestures) {
                vec2 p = path.front();
                a.vm->handleMouseDown(&p, 0);
                for (size_t k = 1; k < path.size(); ++k) {
                    p = path[k];
                    a.vm->handleMouseDrag(&p, 0);
                }
                a.vm->handleMouseUp(&p, 0);
            }
            a.vm->timerUpdate();
            EXPECT_NE(a.engine->block(c.edited), before) << "the edit reached the engine";
            for (const char* name : kCurveBlocks) blocks.push_back(a.engine->block(name));
            state = a.state();
            ASSERT_FALSE(state.empty());
            picture = ZT_ControlsTest::editorPicture(*a.vm);
        }
        CurveBlocksEditor b(c, state);
        for (size_t k = 0; k < std::size(kCurveBlocks); ++k)
            EXPECT_EQ(b.engine->block(kCurveBlocks[k]), blocks[k])
                << kCurveBlocks[k] << ", byte for byte";
        EXPECT_EQ(ZT_ControlsTest::editorPicture(*b.vm), picture)
            << "the fresh editor shows the same";
        EXPECT_EQ(b.state(), state) << "the second save equals the first";
    }
}
