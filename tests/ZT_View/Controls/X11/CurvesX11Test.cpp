// The multi-stage envelope editor in an X11 window with real input
// (xdotool): a Command-click (the Super key) on empty space adds a point,
// a Command-click on that point deletes it again, each reaching the fake
// view interface as the whole block; and the window, with a multipoint
// editor beside it, shows what the same editor paints offscreen (xwd as
// the outside reader, ImageMagick's compare as the judge).
#include "ZT_View/Controls/Curves/ZT_MSEGBlock.h"
#include "ZT_View/Controls/ZT_ControlFactories.h"
#include "ZT_View/Graphics/ZT_Cairo_Context.h"
#include "tests/support/CurveParameters.h"
#include "tests/support/PngWriter.h"
#include "tests/support/TestSupport.h"
#include "tests/support/X11ViewRig.h"
#include "tests/support/XTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using ZT_Test::X11TestViewMan;
using ZT_Test::X11ViewRig;

// The multi-stage editor at (10, 10, 218, 100) on "MSG" Env1: its envelope
// area 208 x 72 at (15, 22), 16 units of 13 points; a multipoint editor
// at (240, 10, 160, 80) on "MPT".
void curvesX11Script(X11TestViewMan& vm, ZT_ViewControl* root) {
    const ZT_Rect area = {0, 0, 410, 120}, env = {10, 10, 218, 100}, waves = {240, 10, 160, 80};
    ZT_ViewControl* back = vm.createControl("Pane", &area);
    root->addControl(back, ZT_ViewControl::kAllLayers, false);
    back->setColour(vm.getColour("grey20"), 0);
    ZT_ViewControl* envelope = vm.createControl("MultiStage", &env);
    root->addControl(envelope, ZT_ViewControl::kAllLayers, false);
    envelope->connectParameter("MSEG1", "MSG", "Env1", nullptr);
    envelope->connectParameter("Phase1", "MSG", "Phase1", nullptr);
    const char* looks[] = {"grey30", "grey60", "white", "orange", "white", "blue", "grey40"};
    for (int i = 0; i < 7; ++i) envelope->setColour(vm.getColour(looks[i]), i);
    ZT_ViewControl* editor = vm.createControl("MultiPoint", &waves);
    root->addControl(editor, ZT_ViewControl::kAllLayers, false);
    for (const char* port : {"Curve", "Select", "Mode"})
        editor->connectParameter(port, "MPT", port, nullptr);
    editor->connectParameter("Wavetables", "MPT", "Waves", nullptr);
    for (int i = 0; i < 7; ++i) editor->setColour(vm.getColour(looks[i]), i);
}

int32_t curvesX11Segments(X11ViewRig& rig, int32_t env1) {
    ZT_MSEGEnvelope e;
    std::memcpy(&e, rig.base.door.getParameterValue(env1), sizeof e);
    return e.numSegments;
}

}  // namespace

TEST(CurvesX11, CommandClicksAddAndDeleteAMultiStagePoint) {
    ZT_REQUIRE_XVFB();
    ZT_REQUIRE_TOOL("xdotool", "xdotool");
    ZT_Test::ScopedHome home;
    X11ViewRig rig;
    ZT_ControlFactories::provideControlFactories();
    ZT_Test::addCurveParameters(rig.base.door);
    rig.open(curvesX11Script);
    const int32_t env1 = rig.base.door.findParameter("MSG", "Env1")->ParamID;
    ASSERT_EQ(curvesX11Segments(rig, env1), 6);
    const std::string id = rig.windowId();
    // Time 8 (between the points at 7 and 9), level 0.5: x 15 + 13 x 8,
    // y 94 - 72 x 0.5. The Super key is the editor's Command.
    const auto superClick = [&](int x, int y, int32_t segments) {
        rig.xdotool({"mousemove", "--window", id, std::to_string(x), std::to_string(y), "keydown",
                     "Super_L", "click", "1", "keyup", "Super_L"},
                    [&] { return curvesX11Segments(rig, env1) == segments; });
    };
    superClick(15 + 13 * 8, 58, 7);
    ZT_MSEGEnvelope e;
    std::memcpy(&e, rig.base.door.getParameterValue(env1), sizeof e);
    EXPECT_FLOAT_EQ(e.points[6].time, 8.0f) << "added between 7 and 9";
    EXPECT_FLOAT_EQ(e.points[6].level, 0.5f);
    // 5 points to the right: on the point (within its reach of 7.7), but
    // far enough from the first click not to make a double click of the two.
    superClick(15 + 13 * 8 + 5, 58, 6);
    std::memcpy(&e, rig.base.door.getParameterValue(env1), sizeof e);
    const ZT_MSEGEnvelope start = ZT_Test::multiStageFixtureBlock();
    // The points in use as they were (the slot after the last keeps what
    // was shifted out of it, as a deletion leaves it).
    EXPECT_EQ(e.numSegments, start.numSegments);
    EXPECT_EQ(e.loopStart, start.loopStart);
    EXPECT_EQ(e.loopEnd, start.loopEnd);
    EXPECT_EQ(std::memcmp(e.points, start.points, sizeof(ZT_MSEGPoint) * 7), 0)
        << "the point is gone again";
}

TEST(CurvesX11, TheWindowShowsWhatTheOffscreenRenderPaints) {
    ZT_REQUIRE_XVFB();
    ZT_REQUIRE_TOOL("xwd", "x11-apps");
    ZT_REQUIRE_TOOL("compare", "imagemagick");
    ZT_Test::ScopedHome home;
    ZT_ControlFactories::provideControlFactories();
    X11ViewRig shown;
    ZT_Test::addCurveParameters(shown.base.door);
    shown.open(curvesX11Script, true);
    ZT_Test::TempDir dir;
    const std::string dump = (dir.path() / "window.xwd").string();
    ASSERT_EQ(ZT_Test::runTool({"xwd", "-silent", "-id", shown.windowId(), "-out", dump}), 0);

    X11ViewRig offscreen;
    ZT_Test::addCurveParameters(offscreen.base.door);
    offscreen.open(curvesX11Script, false);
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
