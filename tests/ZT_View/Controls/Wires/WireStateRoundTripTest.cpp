// Patch cables over the product's engine: plugged, hung, cloned and
// recoloured with the mouse, saved in the state text, read into a fresh
// engine and shown by a fresh editor with the same selectors, cables,
// hanging wires and colours; that editor's engine saves the same text.
#include <gtest/gtest.h>

#include "ZT_View/Controls/Wires/ZT_View_WireIn.h"
#include "ZT_View/Controls/Wires/ZT_View_WireOut.h"
#include "ZT_View/ViewMan/ZT_ViewMan.h"
#include "ZentrixFrame/ZT_parameter.h"
#include "tests/ZT_View/Controls/ScriptEngineEditor.h"
#include "tests/support/TestSupport.h"

#include <string>
#include <vector>

namespace {

// The routing's selectors the sockets sit on, and the values they plug.
const char* const kWireRoundTripSelectors[3] = {"InvSrc1", "InvSrc2", "RecSrc1"};

// Three source sockets named after values 1 to 3 of the routing's source
// selectors (as the engine names them), three destination sockets on the
// selectors, the first of them the boss.
std::string wireRoundTripScript(ZT_ControlsTest::ScriptEngineEditor& e) {
    ZT_parameter* p = e.door->findParameter("PhsIV", kWireRoundTripSelectors[0]);
    std::string s = "CONTROL type='Pane' name='Wires Main' bounds='0 0 320 200' parent='root'\n";
    for (int32_t v = 1; v <= 3; ++v) {
        float value = static_cast<float>(v);
        char text[32] = {};
        e.door->getParameterValue(p->ParamID, &value, text, sizeof text);
        s += "CONTROL type='Wire Out' name='Wire@" + std::string(text) + "' bounds='" +
             std::to_string(30 + 70 * (v - 1)) + " 20 24 24' parent='Wires Main'\n";
    }
    for (int32_t i = 0; i < 3; ++i) {
        const std::string name = "In" + std::to_string(i + 1);
        s += "CONTROL type='Wire In' name='" + name + "' bounds='" + std::to_string(30 + 70 * i) +
             " 120 24 24' parent='Wires Main'\n";
        s += "PARAMETER control='" + name + "' port='Wire Param' module='PhsIV' parameter='" +
             kWireRoundTripSelectors[i] + "'\n";
    }
    s += "PARAMETER control='In1' port='WireSeqText' module='PhsIV' parameter='WSeq'\n";
    s += "PARAMETER control='In1' port='WireColourText' module='PhsIV' parameter='Cmap'\n";
    return s;
}

struct WireRoundTripEditor {
    ZT_ControlsTest::ScriptEngineEditor e{"", {}, false, false};
    ZT_View_WireIn* ins[3] = {};
    std::vector<ZT_View_WireOut*> outs;

    explicit WireRoundTripEditor(const std::string* state = nullptr) {
        ZT_Test::writeFile(e.scriptPath, wireRoundTripScript(e));
        if (state != nullptr)
            e.engine->setStateInfo(state->data(), static_cast<int32_t>(state->size()), 0);
        e.open();
        e.vm->setEditMode(false);
        ZT_ViewControl* root = e.vm->getRootControl();
        for (int32_t i = 0; i < 3; ++i)
            ins[i] = dynamic_cast<ZT_View_WireIn*>(
                ZT_ViewMan::findViewNode(root, ("In" + std::to_string(i + 1)).c_str()));
        std::vector<ZT_ViewControl*> found;
        root->findControlsOfType("Wire Out", found);
        for (ZT_ViewControl* c : found) outs.push_back(dynamic_cast<ZT_View_WireOut*>(c));
        e.vm->timerUpdate();
    }
    static vec2 middle(const ZT_ViewControl* c) {
        const ZT_Rect& r = c->getBounds();
        return {r.x + 0.5f * r.w, r.y + 0.5f * r.h};
    }
    void drag(const ZT_ViewControl* from, const ZT_ViewControl* to, uint32_t modifiers = 0) {
        vec2 a = middle(from), b = middle(to), mid = {(a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f};
        e.vm->handleMouseDown(&a, modifiers);
        e.vm->handleMouseDrag(&mid, modifiers);
        e.vm->handleMouseDrag(&b, modifiers);
        e.vm->handleMouseUp(&b, modifiers);
        e.vm->timerUpdate();
    }
    float value(int32_t i) {
        ZT_parameter* p = e.door->findParameter("PhsIV", kWireRoundTripSelectors[i]);
        return *static_cast<const float*>(e.door->getParameterValue(p->ParamID));
    }
    std::string state() {
        int32_t length = 0;
        const char* text = e.engine->getStateInfo(&length, 0, nullptr);
        return text != nullptr ? std::string(text, static_cast<size_t>(length)) : std::string();
    }
};

TEST(WireStateRoundTrip, CablesHangersAndColoursComeBackInAFreshEngine) {
    std::string saved;
    int32_t colours[3] = {};
    {
        WireRoundTripEditor a;
        ASSERT_NE(a.ins[0], nullptr);
        ASSERT_EQ(a.outs.size(), 3u);
        ASSERT_EQ(a.ins[0]->registry().size(), 3u);
        a.drag(a.outs[1], a.ins[0]);                 // plug In1 from value 2
        a.drag(a.ins[1], a.ins[0]);                  // In2 hangs from In1
        a.drag(a.ins[0], a.ins[2], 1);               // Shift: a clone into In3
        a.ins[2]->setProperty("WireColor", 0, "5");  // recoloured
        EXPECT_EQ(a.value(0), 2.0f);
        EXPECT_EQ(a.value(1), 2.0f);
        EXPECT_EQ(a.value(2), 2.0f);
        ASSERT_EQ(a.ins[1]->proxyWire(), a.ins[0]);
        for (int32_t i = 0; i < 3; ++i) colours[i] = a.ins[i]->colourIndex();
        EXPECT_EQ(colours[2], 5);
        saved = a.state();
    }
    ASSERT_FALSE(saved.empty());
    WireRoundTripEditor b(&saved);
    b.e.vm->timerUpdate();  // the boss replays the texts on its timer
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(b.value(i), 2.0f);
        EXPECT_EQ(b.ins[i]->sourceSocket(), b.outs[1]);
        EXPECT_EQ(b.ins[i]->colourIndex(), colours[i]) << "In" << i + 1;
    }
    EXPECT_EQ(b.ins[1]->proxyWire(), b.ins[0]);
    EXPECT_EQ(b.ins[2]->proxyWire(), nullptr);
    EXPECT_EQ(b.state(), saved);
}

}  // namespace
