// The step editor over the product's engine, on the mapper's steps ("MMap1"
// "Stps", "Run", "Num"): a drawn and transformed sequence survives the
// state text byte for byte (a fresh engine and editor show the same block,
// and the second save equals the first), and steps drawn in the editor are
// heard in a short render (the mapper, by key, sets an oscillator's level).
#include <gtest/gtest.h>

#include "Instrument/Pulsemire_AudioMan.h"
#include "ZT_View/Controls/Curves/ZT_View_GenericStep.h"
#include "ZT_View/Controls/ZT_ControlFactories.h"
#include "ZT_View/Interface/ZT_View_EngineInterface.h"
#include "ZT_View/ViewMan/ZT_ViewMan.h"
#include "ZentrixFrame/ZT_parameter.h"
#include "tests/ZT_View/Controls/ScriptEngineEditor.h"
#include "tests/support/EngineDriver.h"
#include "tests/support/TestSupport.h"
#include "tests/support/TestViewMan.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

const char* const kMapperStepsScript =
    "CONTROL type='Pane' name='Steps Main' bounds='0 0 300 100' parent='root'\n"
    "CONTROL type='GenericStep' name='Mapper Steps' bounds='10 10 266 74' parent='Steps Main'\n"
    "PARAMETER control='Mapper Steps' port='Steps' module='MMap1' parameter='Stps'\n"
    "PARAMETER control='Mapper Steps' port='Meter' module='MMap1' parameter='Run'\n"
    "PARAMETER control='Mapper Steps' port='NumSteps' module='MMap1' parameter='Num'\n";

ZT_View_GenericStep* mapperStepEditor(ZT_ControlsTest::ScriptEngineEditor& e) {
    return dynamic_cast<ZT_View_GenericStep*>(
        ZT_ViewMan::findViewNode(e.vm->getRootControl(), "Mapper Steps"));
}

std::vector<uint8_t> mapperStepBlock(ZT_ControlsTest::ScriptEngineEditor& e) {
    ZT_parameter* p = e.door->findParameter("MMap1", "Stps");
    const auto* bytes = static_cast<const uint8_t*>(e.door->getParameterValue(p->ParamID));
    return std::vector<uint8_t>(bytes, bytes + static_cast<size_t>(p->maxValue));
}

std::string mapperState(ZT_ControlsTest::ScriptEngineEditor& e) {
    int32_t length = 0;
    const char* text = e.engine->getStateInfo(&length, 0, nullptr);
    return text != nullptr ? std::string(text, static_cast<size_t>(length)) : std::string();
}

}  // namespace

TEST(StepEditorProduct, AnEditedSequenceSurvivesTheStateTextByteForByte) {
    std::string state;
    std::vector<uint8_t> edited;
    {
        ZT_ControlsTest::ScriptEngineEditor a(kMapperStepsScript, {}, false);
        a.vm->setEditMode(false);
        ZT_View_GenericStep* view = mapperStepEditor(a);
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(view->usesTable()) << "the mapper's count is the 18-entry list";
        // 16 steps through the menu, a triangle, then a drawn line over it.
        a.vm->answerMenuWith("16");
        vec2 menuAt = {20, 40};
        a.vm->handleMouseDown(&menuAt, 2);
        a.vm->handleMouseUp(&menuAt, 2);
        ASSERT_EQ(view->stepCount(), 16);
        a.vm->answerMenuWith("Triangle");
        a.vm->handleMouseDown(&menuAt, 2);
        a.vm->handleMouseUp(&menuAt, 2);
        vec2 from = {15 + 16 * 3 + 8, 20}, to = {15 + 16 * 9 + 8, 70};
        a.vm->handleMouseDown(&from, 0);
        a.vm->handleMouseDrag(&to, 0);
        a.vm->handleMouseUp(&to, 0);
        edited = mapperStepBlock(a);
        ASSERT_EQ(edited.size(), 512u);
        ASSERT_EQ(std::memcmp(edited.data(), view->steps(), 512), 0);
        const float* f = reinterpret_cast<const float*>(edited.data());
        // The triangle over 16 steps, where the line left it.
        EXPECT_FLOAT_EQ(f[0], -1.0f);
        EXPECT_FLOAT_EQ(f[2], -0.5f);
        EXPECT_FLOAT_EQ(f[12], 0.0f);
        EXPECT_FLOAT_EQ(f[16], -1.0f) << "repeated over the steps beyond the count";
        EXPECT_GT(f[3], 0.5f);
        EXPECT_LT(f[9], -0.5f);
        state = mapperState(a);
        ASSERT_FALSE(state.empty());
    }
    ZT_ControlsTest::ScriptEngineEditor b(kMapperStepsScript, {}, false, false);
    b.engine->setStateInfo(state.data(), static_cast<int32_t>(state.size()), 0);
    b.open();
    EXPECT_EQ(mapperStepBlock(b), edited) << "the engine's block, byte for byte";
    ZT_View_GenericStep* view = mapperStepEditor(b);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(std::memcmp(view->steps(), edited.data(), 512), 0) << "the editor shows it";
    EXPECT_EQ(view->stepCount(), 16);
    EXPECT_EQ(mapperState(b), state) << "the second save equals the first";
}

namespace {

// The product's engine driven as a front end drives it (EngineDriver.h),
// with the mapper-steps editor over it.
struct RenderedMapperEditor {
    ZT_Test::EngineDriver<Pulsemire_AudioMan> driver{Pulsemire_AudioMan::kProductID};
    std::unique_ptr<ZT_View_EngineInterface> door;
    ZT_Test::TempDir data;
    std::unique_ptr<ZT_Test::TestViewMan> vm;
    ZT_View_GenericStep* view = nullptr;

    RenderedMapperEditor() {
        ZT_ControlFactories::provideControlFactories();
        driver.engage();
        door = std::make_unique<ZT_View_EngineInterface>(&driver.audioMan);
        ZT_ProcessDescription description = *driver.audioMan.getProcessDescription();
        description.editorEnabled = 0;
        vm = std::make_unique<ZT_Test::TestViewMan>(door.get(), &description);
        vm->setPath(ZT_ViewMan::kPathMainScript,
                    data.write("Main.txt", kMapperStepsScript).string());
        vm->setUpGUI((data.path() / "data").string());
        view = dynamic_cast<ZT_View_GenericStep*>(
            ZT_ViewMan::findViewNode(vm->getRootControl(), "Mapper Steps"));
    }
    ~RenderedMapperEditor() {
        vm.reset();
        door.reset();
    }
    void set(const char* module, const char* parameter, float value) {
        ZT_parameter* p = driver.audioMan.findParameter(module, parameter);
        ASSERT_NE(p, nullptr) << module << " " << parameter;
        driver.audioMan.setParameterValue(p->ParamID, false, value);
    }
    void click(vec2 p, uint32_t modifiers = 0) {
        vm->handleMouseDown(&p, modifiers);
        vm->handleMouseUp(&p, modifiers);
    }
    // The middle of step k of 12 at a height (the steps area, 256 points
    // wide from x 15, has +1 at its top and -1 at its foot).
    static vec2 step(int32_t k, float y) { return {15.0f + 256.0f / 12.0f * (float(k) + 0.5f), y}; }
    // The RMS of 0.2 s of `key` after 20 ms, the note released afterwards.
    double play(int32_t key) {
        driver.note(0, float(key), 100);
        std::vector<float> out;
        for (int32_t block = 0; block < 160; ++block) {
            driver.render(64);
            if (block >= 15) out.insert(out.end(), driver.left.begin(), driver.left.end());
        }
        driver.note(0, float(key), 0);
        driver.render(64, 200);
        double sum = 0;
        for (float x : out) sum += double(x) * x;
        return std::sqrt(sum / double(out.size()));
    }
};

}  // namespace

TEST(StepEditorProduct, StepsDrawnInTheEditorAreHeard) {
    RenderedMapperEditor e;
    ASSERT_NE(e.view, nullptr);
    // The mapper by key over 12 steps (key 60 reads step 0, key 66 step 6,
    // whatever octaves the voice circuit transposes by) as the first
    // oscillator's level: 0.5 + 0.5 x the step, at least 0.
    e.set("MMap1", "Mode", 0);
    e.set("Osc1", "VMSc", 66);  // the mapper's lane
    e.set("Osc1", "VMDpt", 50);
    e.set("Osc1", "Vol", 50);
    e.vm->answerMenuWith("12");
    e.click({20, 40}, 2);
    ASSERT_EQ(e.view->stepCount(), 12);
    const auto steps = [&] {
        const ZT_parameter* p = e.driver.audioMan.findParameter("MMap1", "Stps");
        return static_cast<const float*>(e.driver.audioMan.getParameterValueComplex(p->ParamID));
    };
    struct Case {
        float step0, step6;  // pointer heights drawn into steps 0 and 6
        bool keyLouder;      // key 60 louder than key 66
    } cases[] = {{12, 82, true}, {82, 12, false}};
    for (const Case& c : cases) {
        e.click(RenderedMapperEditor::step(0, c.step0));
        e.click(RenderedMapperEditor::step(6, c.step6));
        e.vm->timerUpdate();
        // The drawn steps are the engine's, at the area's edges.
        EXPECT_FLOAT_EQ(steps()[0], c.keyLouder ? 1.0f : -1.0f);
        EXPECT_FLOAT_EQ(steps()[6], c.keyLouder ? -1.0f : 1.0f);
        const double at60 = e.play(60), at66 = e.play(66);
        const double louder = c.keyLouder ? at60 : at66, quieter = c.keyLouder ? at66 : at60;
        EXPECT_GT(louder, 0.01) << "the raised step sounds";
        EXPECT_GT(louder, 4.0 * quieter)
            << "12 dB or more above the lowered step: " << at60 << " " << at66;
    }
}
