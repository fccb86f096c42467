// Meta assignments and ranges set through the pads over the product's
// engine with one meta XY pad's axes (setXYLayout): saved in the state
// text, read into a fresh engine, and shown again by a fresh editor.
#include <gtest/gtest.h>

#include "ZT_View/Controls/XY/ZT_View_MetaRange.h"
#include "ZT_View/ViewMan/ZT_ViewMan.h"
#include "ZentrixFrame/ZT_parameter.h"
#include "tests/ZT_View/Controls/ScriptEngineEditor.h"

#include <string>

namespace {

const char* const kMetaStateScript =
    "CONTROL type='Pane' name='Meta Main' bounds='0 0 300 120' parent='root'\n"
    "CONTROL type='MetaRange' name='Range' bounds='10 10 167 40' parent='Meta Main'\n"
    "PARAMETER control='Range' port='Upper' module='PCore' parameter='ML11'\n"
    "PARAMETER control='Range' port='Lower' module='PCore' parameter='MR11'\n"
    "PARAMETER control='Range' port='Param' module='PCore' parameter='MT11'\n"
    "CONTROL type='MetaXY' name='Meta' bounds='200 10 28 28' parent='Meta Main'\n"
    "PARAMETER control='Meta' port='MetaX Value1' module='PCore' parameter='X_1'\n";

void metaStateAxes(ZT_AudioMan& engine) {
    engine.setXYLayout(2, 1);
}

ZT_View_MetaRange* metaStateRange(ZT_ControlsTest::ScriptEngineEditor& e) {
    return dynamic_cast<ZT_View_MetaRange*>(
        ZT_ViewMan::findViewNode(e.vm->getRootControl(), "Range"));
}

}  // namespace

TEST(MetaStateRoundTrip, RangesAndTargetsSetThroughThePadsComeBackInAFreshEngine) {
    std::string state;
    float upper = 0, lower = 0, axis = 0;
    int32_t target = -1;
    {
        ZT_ControlsTest::ScriptEngineEditor a(kMetaStateScript, {}, false, true, metaStateAxes);
        ZT_View_MetaRange* range = metaStateRange(a);
        ASSERT_NE(range, nullptr);
        a.vm->setEditMode(false);
        // The assignment: meta 1 targets the filter's cutoff.
        ZT_parameter* cutoff = a.door->findParameter("Filt1", "Cutoff");
        ASSERT_NE(cutoff, nullptr);
        target = cutoff->ParamID;
        float t = static_cast<float>(target);
        ZT_parameter* mt = a.door->findParameter("PCore", "MT11");
        ASSERT_NE(mt, nullptr);
        a.door->view_setParameter(mt->ParamID, &t);
        a.door->extern_setParameter(mt->ParamID, &t, false);
        ASSERT_EQ(range->target(), cutoff);
        // The ranges through the editor: two double clicks (defaults, then
        // the full range down from the cutoff's value).
        ZT_View_MetaRange::presetStep() = 0;
        range->mouseDoubleClick({90, 30}, 0);
        range->mouseDoubleClick({90, 30}, 0);
        upper = range->upper().value;
        lower = range->lower().value;
        EXPECT_NE(upper, 0.0f);
        // The axis through the meta pad: 10 points right.
        vec2 press = {214, 24}, to = {224, 24};
        a.vm->handleMouseDown(&press, 0);
        a.vm->handleMouseDrag(&to, 0);
        a.vm->handleMouseUp(&to, 0);
        ZT_parameter* x1 = a.door->findParameter("PCore", "X_1");
        axis = *static_cast<const float*>(a.door->getParameterValue(x1->ParamID));
        EXPECT_NE(axis, 0.0f);
        int32_t length = 0;
        const char* text = a.engine->getStateInfo(&length, 0, nullptr);
        ASSERT_NE(text, nullptr);
        state.assign(text, static_cast<size_t>(length));
    }
    ZT_ControlsTest::ScriptEngineEditor b(kMetaStateScript, {}, false, false, metaStateAxes);
    b.engine->setStateInfo(state.data(), static_cast<int32_t>(state.size()), 0);
    b.open();
    ZT_View_MetaRange* range = metaStateRange(b);
    ASSERT_NE(range, nullptr);
    ASSERT_NE(range->target(), nullptr);
    EXPECT_EQ(range->target()->ParamID, target);
    EXPECT_FLOAT_EQ(range->upper().value, upper);
    EXPECT_FLOAT_EQ(range->lower().value, lower);
    ZT_parameter* x1 = b.door->findParameter("PCore", "X_1");
    EXPECT_FLOAT_EQ(*static_cast<const float*>(b.door->getParameterValue(x1->ParamID)), axis);
}
