// A patch cable pulled with real input (xdotool) in an X11 window: from a
// source socket onto a destination socket, the selector takes the source's
// value as one whole host edit (begin, perform, end). The plugged cable
// rests ghosted and shows solid while the pointer is on its source socket
// or on the cable.
#include "ZT_View/Controls/Wires/ZT_View_WireIn.h"
#include "ZT_View/Controls/Wires/ZT_View_WireOut.h"
#include "ZT_View/Controls/Wires/ZT_WirePainting.h"
#include "ZT_View/Controls/ZT_ControlFactories.h"
#include "ZentrixFrame/ZT_parameter.h"
#include "tests/support/TestSupport.h"
#include "tests/support/X11ViewRig.h"
#include "tests/support/XTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using ZT_Test::X11TestViewMan;
using ZT_Test::X11ViewRig;

// "Wire@LFO" at (30, 20) and "Wire@Env" at (100, 20); a destination socket
// at (100, 120) on "Osc" "Src1" (values "Off", "LFO", "Env").
void wiresX11Script(X11TestViewMan& vm, ZT_ViewControl* root) {
    const ZT_Rect area = {0, 0, 200, 170};
    ZT_ViewControl* back = vm.createControl("Pane", &area);
    root->addControl(back, ZT_ViewControl::kAllLayers, false);
    back->setColour(vm.getColour("grey20"), 0);
    const char* names[2] = {"Wire@LFO", "Wire@Env"};
    for (int i = 0; i < 2; ++i) {
        // The second socket lands at x = 30 + 70 = 100, the same x as the destination below, so
        // its centre is (112, 32) and its cable hangs straight down.
        const ZT_Rect r = {30.0f + 70.0f * static_cast<float>(i), 20, 24, 24};
        ZT_ViewControl* out = vm.createControl("Wire Out", &r);
        root->addControl(out, ZT_ViewControl::kAllLayers, false);
        // The source's name selects the value: a pull from "Wire@Env" is expected to set 2, the
        // index of "Env" in the names given to "Src1".
        out->setName(names[i]);
        out->setColour(vm.getColour("grey60"), 0);
    }
    const ZT_Rect r = {100, 120, 24, 24};
    ZT_ViewControl* in = vm.createControl("Wire In", &r);
    root->addControl(in, ZT_ViewControl::kAllLayers, false);
    // The parameter is looked up by its two names, so the test adds "Osc" "Src1" to the fake
    // interface before it opens the rig with this script.
    in->connectParameter("Wire Param", "Osc", "Src1", nullptr);
    in->setColour(vm.getColour("grey60"), 0);
}

}  // namespace

TEST(WiresX11, ASocketDragPlugsTheSelectorAsOneHostEdit) {
    ZT_REQUIRE_XVFB();
    ZT_REQUIRE_TOOL("xdotool", "xdotool");
    ZT_Test::ScopedHome home;
    X11ViewRig rig;
    ZT_ControlFactories::provideControlFactories();
    const int32_t src = rig.base.door.addParameter("Osc", "Src1", k_integer, 0, 2, 0);
    rig.base.door.setValueNames(src, {"Off", "LFO", "Env"});
    rig.open(wiresX11Script);
    // Drops whatever opening the window recorded, so that the edits collected below come from the
    // drag alone.
    rig.base.door.calls.clear();
    const std::string id = rig.windowId();
    auto move = [&](int x, int y) {
        return std::vector<std::string>{"mousemove", "--window", id, std::to_string(x),
                                        std::to_string(y)};
    };
    std::vector<std::string> press = move(112, 32);
    press.insert(press.end(), {"mousedown", "1"});
    // Waits for the press to start tracking before the pointer moves; otherwise the moves might
    // not count as a drag.
    rig.xdotool(press, [&] { return rig.viewMan->isTracking(); });
    rig.xdotool(move(110, 80));
    // The destination covers y 120 to 144, so releasing at (112, 131) drops the cable inside it.
    rig.xdotool(move(112, 131));
    rig.xdotool({"mouseup", "1"}, [&] { return rig.base.door.value(src) == 2.0f; });
    EXPECT_EQ(rig.base.door.value(src), 2.0f);
    std::vector<std::string> edits;
    // rfind with position 0 can match only at the start of the string, which makes this a prefix
    // test; the recorded order is kept.
    for (const std::string& c : rig.base.door.calls)
        if (c.rfind("setParameterGesture " + std::to_string(src), 0) == 0 ||
            c.rfind("view_setParameter " + std::to_string(src), 0) == 0)
            edits.push_back(c);
    const std::string n = std::to_string(src);
    // Must stop the test on failure, because front(), back() and edits[1] need these elements.
    // More than three edits are allowed, but the first value sent must already be 2.
    ASSERT_GE(edits.size(), 3u);
    EXPECT_EQ(edits.front(), "setParameterGesture " + n + " 1");
    EXPECT_EQ(edits[1], "view_setParameter " + n + " 2.00");
    EXPECT_EQ(edits.back(), "setParameterGesture " + n + " 0");

    // The cable runs straight down x = 112 from the source (112, 32).
    std::vector<ZT_ViewControl*> found;
    rig.viewMan->getRootControl()->findControlsOfType(ZT_View_WireIn::kTypeName, found);
    ASSERT_EQ(found.size(), 1u);
    auto* in = dynamic_cast<ZT_View_WireIn*>(found[0]);
    ASSERT_NE(in, nullptr);
    // The returned condition captures by value, so it stays usable after this call has returned.
    const auto shows = [&](int32_t transparency) {
        return [in, transparency] { return in->shownTransparency() == transparency; };
    };
    struct Step {
        int x, y;
        int32_t transparency;
        const char* where;
    };
    // The expected states alternate, so no step can pass on the state left by the one before it.
    // At y = 80 the pointer is between the sockets: x = 112 is on the cable, x = 150 is 38 pixels
    // beside it.
    const Step steps[] = {{180, 90, ZT_Wires::kGhosted, "nowhere"},
                          {112, 32, ZT_Wires::kSolid, "the source socket"},
                          {180, 90, ZT_Wires::kGhosted, "nowhere again"},
                          {112, 80, ZT_Wires::kSolid, "the cable"},
                          {150, 80, ZT_Wires::kGhosted, "beside the cable"}};
    for (const Step& step : steps) {
        rig.xdotool(move(step.x, step.y), shows(step.transparency));
        EXPECT_EQ(in->shownTransparency(), step.transparency) << step.where;
    }
}
