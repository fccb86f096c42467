// The step editor over the product's engine, on the mapper's steps ("MMap1"
// "Stps", "Run", "Num"): a drawn and transformed sequence survives the
// state text byte for byte (a fresh engine and editor show the same block,
// and the second save equals the first).
#include <gtest/gtest.h>

#include "ZT_View/Controls/Curves/ZT_View_GenericStep.h"
#include "ZT_View/ViewMan/ZT_ViewMan.h"
#include "ZentrixFrame/ZT_parameter.h"
#include "tests/ZT_View/Controls/ScriptEngineEditor.h"

#include <cstring>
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
