// The generic EQ view and the XY pad in an X11 window with real input
// (xdotool): a handle drag sets a band's frequency, a Control-drag its
// width, a pad drag both of the pad's parameters, each through the fake
// view interface; and the window shows what the same editor paints
// offscreen (xwd as the outside reader, ImageMagick's compare as the judge).
#include "ZT_View/Controls/EQ/ZT_View_GenericEQ_View.h"
#include "ZT_View/Controls/ZT_ControlFactories.h"
#include "ZT_View/Graphics/ZT_Cairo_Context.h"
#include "ZentrixFrame/ZT_parameter.h"
#include "tests/support/EQAndXYParameters.h"
#include "tests/support/PngWriter.h"
#include "tests/support/TestSupport.h"
#include "tests/support/X11ViewRig.h"
#include "tests/support/XTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using ZT_Test::X11TestViewMan;
using ZT_Test::X11ViewRig;

// A generic EQ view at (10, 10, 221, 117) on "EQG" (band 1 at frequency 10,
// gain -6, width 40) and an XY pad at (250, 10, 100, 100) on "XYP".
void eqAndXYX11Script(X11TestViewMan& vm, ZT_ViewControl* root) {
    const ZT_Rect area = {0, 0, 360, 140}, eq = {10, 10, 221, 117}, pad = {250, 10, 100, 100};
    ZT_ViewControl* back = vm.createControl("Pane", &area);
    root->addControl(back, ZT_ViewControl::kAllLayers, false);
    back->setColour(vm.getColour("grey20"), 0);
    ZT_ViewControl* view = vm.createControl("GenericEQ_View", &eq);
    root->addControl(view, ZT_ViewControl::kAllLayers, false);
    const char* words[3] = {"Freq band", "Gain band", "Q band"};
    const char* names[3] = {"F", "G", "Q"};
    for (int w = 0; w < 3; ++w)
        for (int b = 1; b <= 8; ++b)
            view->connectParameter((words[w] + std::to_string(b)).c_str(), "EQG",
                                   (names[w] + std::to_string(b)).c_str(), nullptr);
    view->connectParameter("EQ Mode", "EQG", "Mode", nullptr);
    const char* colours[] = {"grey30", "grey60", "white", "green", "orange", "yellow"};
    for (int i = 0; i < 6; ++i) view->setColour(vm.getColour(colours[i]), i);
    ZT_ViewControl* xy = vm.createControl("XY", &pad);
    root->addControl(xy, ZT_ViewControl::kAllLayers, false);
    xy->connectParameter("X Value", "XYP", "X", nullptr);
    xy->connectParameter("Y Value", "XYP", "Y", nullptr);
    for (int i = 0; i < 3; ++i) xy->setColour(vm.getColour(colours[i]), i);
}

int32_t eqX11Parameter(X11ViewRig& rig, const char* module, const char* name) {
    return rig.base.door.findParameter(module, name)->ParamID;
}

}  // namespace

TEST(EQAndXYX11, HandleWidthAndPadDragsReachTheEngine) {
    ZT_REQUIRE_XVFB();
    ZT_REQUIRE_TOOL("xdotool", "xdotool");
    ZT_Test::ScopedHome home;
    X11ViewRig rig;
    ZT_ControlFactories::provideControlFactories();
    ZT_Test::addEQAndXYParameters(rig.base.door);
    rig.open(eqAndXYX11Script);
    const int32_t f1 = eqX11Parameter(rig, "EQG", "F1"), q1 = eqX11Parameter(rig, "EQG", "Q1");
    const int32_t x = eqX11Parameter(rig, "XYP", "X"), y = eqX11Parameter(rig, "XYP", "Y");
    // Band 1's handle: x = 10 + 10 + 2 x 10, y = 10 + 117 / 2 + 2 x 6. 20
    // points right is 10 more frequency.
    rig.dragParameter(f1, {{40, 80}, {50, 80}, {60, 80}});
    EXPECT_NEAR(rig.base.door.value(f1), 20, 0.6);
    // Control-drag of the moved handle 10 points up: the width from 40 to 50.
    rig.dragParameter(q1, {{60, 80}, {60, 75}, {60, 70}}, "ctrl");
    EXPECT_FLOAT_EQ(rig.base.door.value(q1), 50);
    EXPECT_NEAR(rig.base.door.value(f1), 20, 0.6) << "a width drag leaves the frequency";
    // The pad, from its middle past its top left corner: X at its minimum,
    // Y at its maximum.
    rig.dragParameter(x, {{300, 60}, {270, 30}, {240, 5}});
    EXPECT_FLOAT_EQ(rig.base.door.value(x), -1);
    EXPECT_FLOAT_EQ(rig.base.door.value(y), 10);
}

TEST(EQAndXYX11, TheWindowShowsWhatTheOffscreenRenderPaints) {
    ZT_REQUIRE_XVFB();
    ZT_REQUIRE_TOOL("xwd", "x11-apps");
    ZT_REQUIRE_TOOL("compare", "imagemagick");
    ZT_Test::ScopedHome home;
    ZT_ControlFactories::provideControlFactories();
    X11ViewRig shown;
    ZT_Test::addEQAndXYParameters(shown.base.door);
    shown.open(eqAndXYX11Script, true);
    ZT_Test::TempDir dir;
    const std::string dump = (dir.path() / "window.xwd").string();
    ASSERT_EQ(ZT_Test::runTool({"xwd", "-silent", "-id", shown.windowId(), "-out", dump}), 0);

    X11ViewRig offscreen;
    ZT_Test::addEQAndXYParameters(offscreen.base.door);
    offscreen.open(eqAndXYX11Script, false);
    offscreen.view->paintWholeFrame();
    ZT_Cairo_Context* context = offscreen.viewMan->getViewContext();
    ASSERT_EQ(context->getPixelWidth(), shown.viewMan->getViewContext()->getPixelWidth());
    std::vector<uint8_t> rgba = context->backingStoreAsRgba();
    for (size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;  // the window is opaque
    const std::string png = (dir.path() / "offscreen.png").string();
    ZT_Test::writeFile(
        png, ZT_Test::encodePngRgba8(context->getPixelWidth(), context->getPixelHeight(), rgba));
    std::string out;
    ZT_Test::runTool({"compare", "-metric", "AE", dump, png, "null:"}, &out, 20.0, true);
    EXPECT_EQ(out, "0") << "pixels differing between the window and the offscreen render";
}
