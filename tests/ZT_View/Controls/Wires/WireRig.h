// The patch wires' test editor over a fake door: three source sockets
// ("Wire@LFO", "Wire@Env", "Wire@Velo" for the values 1 to 3 of the
// selectors) above three destination sockets on the selectors "Osc Src1"
// to "Osc Src3"; the first destination socket is the wire boss, bound to
// the two text parameters "WireSequence" and "WireColorMap".
#pragma once

#include "ZT_View/Controls/Wires/ZT_View_WireIn.h"
#include "ZT_View/Controls/Wires/ZT_View_WireOut.h"
#include "ZentrixFrame/ZT_parameter.h"
#include "tests/ZT_View/Controls/ControlsRig.h"

#include <cstring>
#include <string>
#include <vector>

namespace ZT_WireTest {

struct WireRig {
    ZT_ControlsTest::ControlsEditor e;
    int32_t source[3] = {};
    int32_t sequence = -1, colourMap = -1;
    ZT_View_WireOut* outs[3] = {};
    ZT_View_WireIn* ins[3] = {};

    // `sequenceCapacity`: bytes of the sequence text parameter; with
    // `sameParameter` the third socket is bound to the second's selector;
    // `gscale` the engine's GScale value (0: 100 %, 10: 200 %).
    explicit WireRig(float sequenceCapacity = 2048.0f, bool sameParameter = false,
                     float gscale = 0.0f)
        : e(gscale) {
        const char* names[3] = {"Src1", "Src2", "Src3"};
        for (int32_t i = 0; i < 3; ++i) {
            source[i] = e.door().addParameter("Osc", names[i], k_integer, 0, 3, 0);
            e.door().setValueNames(source[i], {"Off", "LFO", "Env", "Velo"});
        }
        sequence = e.door().addParameter("Osc", "WSeq", k_complexText, 0, sequenceCapacity, 0);
        colourMap = e.door().addParameter("Osc", "Cmap", k_complexText, 0, 2048, 0);
        e.open([&](ZT_Test::TestViewMan& v, ZT_ViewControl* root) {
            const char* outNames[3] = {"Wire@LFO", "Wire@Env", "Wire@Velo"};
            for (int32_t i = 0; i < 3; ++i) {
                const float x = 30.0f + 70.0f * static_cast<float>(i);
                outs[i] = ZT_ControlsTest::ControlsEditor::make<ZT_View_WireOut>(
                    v, root, "Wire Out", {x, 20, 24, 24});
                outs[i]->setName(outNames[i]);
                outs[i]->setEditFlags(0);
                ins[i] = ZT_ControlsTest::ControlsEditor::make<ZT_View_WireIn>(v, root, "Wire In",
                                                                               {x, 110, 24, 24});
                ins[i]->setEditFlags(0);
            }
            for (int32_t i = 0; i < 3; ++i)
                ins[i]->connectParameterPort(0,
                                             e.parameter(source[sameParameter && i == 2 ? 1 : i]));
            ins[0]->connectParameterPort(1, e.parameter(sequence));
            ins[0]->connectParameterPort(2, e.parameter(colourMap));
        });
        e.door().calls.clear();
    }

    static vec2 centre(const ZT_ViewControl* c) {
        const ZT_Rect& r = c->getBounds();
        return {r.x + 0.5f * r.w, r.y + 0.5f * r.h};
    }
    // A press on `from`, two drag steps and the release at `to`.
    void dragTo(const ZT_ViewControl* from, vec2 to, uint32_t modifiers = 0) {
        const vec2 a = centre(from);
        e.press(a, modifiers);
        e.drag({(a.x + to.x) * 0.5f, (a.y + to.y) * 0.5f + 10.0f}, modifiers);
        e.drag(to, modifiers);
        e.release(to, modifiers);
    }
    void dragTo(const ZT_ViewControl* from, const ZT_ViewControl* to, uint32_t modifiers = 0) {
        dragTo(from, centre(to), modifiers);
    }
    int32_t value(int32_t i) { return static_cast<int32_t>(e.door().value(source[i])); }
    std::string text(int32_t parameter) {
        return std::string(static_cast<const char*>(e.door().getParameterValue(parameter)));
    }
    // A patch load: the door's stored value, then the value display.
    void load(int32_t parameter, float v) {
        e.door().setValue(parameter, v);
        e.door().extern_setParameter(parameter, e.door().getParameterValue(parameter), false);
    }
    void loadText(int32_t parameter, const std::string& t) {
        char* block = static_cast<char*>(e.door().getParameterValue(parameter));
        const size_t capacity = static_cast<size_t>(e.parameter(parameter)->maxValue);
        std::memset(block, 0, capacity);
        std::memcpy(block, t.data(), std::min(t.size(), capacity));
        e.door().extern_setParameter(parameter, block, false);
    }
};

}  // namespace ZT_WireTest
