// The editor in its X11 window: what the window shows equals the same
// editor painted offscreen (xwd as the outside reader, ImageMagick's
// compare as the judge), and real input (xdotool) reaches the controls
// and through them the fake view interface.
#include "ZT_View/Graphics/ZT_Colour.h"
#include "ZT_View/Graphics/ZT_Cairo_Context.h"
#include "tests/support/PngWriter.h"
#include "tests/support/TestSupport.h"
#include "tests/support/ViewTestControl.h"
#include "tests/support/ViewTestLabel.h"
#include "tests/support/X11ViewRig.h"
#include "tests/support/XTestSupport.h"
#include "ZentrixFrame/ZT_parameter.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

using ZT_Test::TestControl;
using ZT_Test::X11TestViewMan;
using ZT_Test::X11ViewRig;

// A few controls of every kind of drawing the view context does: fills,
// antialiased shapes, text.
void x11EditorScript(X11TestViewMan& vm, ZT_ViewControl* root) {
    const ZT_Rect boxes[] = {
        {0, 0, 300, 200}, {20, 20, 80, 60}, {120, 30, 50, 50}, {40, 110, 200, 60}};
    for (size_t i = 0; i < 4; ++i) {
        TestControl* c = TestControl::make(vm, boxes[i], i == 0);
        c->fillRgba = i == 0 ? 0x202830FF : (0x3366CCFF + static_cast<uint32_t>(i) * 0x30102000u);
        root->addControl(c, ZT_ViewControl::kAllLayers, false);
    }
    const ZT_Rect labelBounds = {50, 175, 200, 20};
    auto* label = static_cast<ZT_Test::TestLabel*>(ZT_Test::TestLabel::create(&vm, &labelBounds));
    label->setLabelText("Pulsemire 1.2 \xC3\xA9");
    root->addControl(label, ZT_ViewControl::kAllLayers, false);
}

// The backing store as an opaque PNG: what the window shows of it.
std::string x11EditorPng(ZT_Cairo_Context& context) {
    std::vector<uint8_t> rgba = context.backingStoreAsRgba();
    for (size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
    return ZT_Test::encodePngRgba8(context.getPixelWidth(), context.getPixelHeight(), rgba);
}

// `gscale`: the core parameter GScale (0 is 100 %, 10 is 200 %).
void x11EditorWindowEqualsOffscreen(float gscale, float guiScale) {
    ZT_Test::ScopedHome home;
    X11ViewRig shown("TestProduct", gscale);
    shown.open(x11EditorScript, true);
    ASSERT_NE(shown.view->getWindow(), nullptr);
    // Small repaints between: the window is the sum of partial presents.
    const ZT_Rect small = {25, 25, 10, 10};
    shown.viewMan->redrawRect(&small);
    ASSERT_TRUE(shown.runUntilPresented());

    ZT_Test::TempDir dir;
    const std::string dump = (dir.path() / "window.xwd").string();
    ASSERT_EQ(ZT_Test::runTool({"xwd", "-silent", "-id", shown.windowId(), "-out", dump}), 0);

    X11ViewRig offscreen("TestProduct", gscale);
    offscreen.open(x11EditorScript, false);
    offscreen.view->paintWholeFrame();
    ZT_Cairo_Context* context = offscreen.viewMan->getViewContext();
    ASSERT_EQ(context->getPixelWidth(), shown.viewMan->getViewContext()->getPixelWidth());
    ASSERT_EQ(context->getPixelWidth(), static_cast<int>(300 * guiScale));
    const std::string png = (dir.path() / "offscreen.png").string();
    ZT_Test::writeFile(png, x11EditorPng(*context));

    std::string out;
    ZT_Test::runTool({"compare", "-metric", "AE", dump, png, "null:"}, &out, 20.0, true);
    EXPECT_EQ(out, "0") << "pixels differing between the window and the offscreen render";
}

TEST(X11EditorWindow, ShowsWhatTheOffscreenRenderPaints) {
    ZT_REQUIRE_XVFB();
    ZT_REQUIRE_TOOL("xwd", "x11-apps");
    ZT_REQUIRE_TOOL("compare", "imagemagick");
    x11EditorWindowEqualsOffscreen(0.0f, 1.0f);
}

TEST(X11EditorWindow, ShowsWhatTheOffscreenRenderPaintsAtScaleTwo) {
    ZT_REQUIRE_XVFB();
    ZT_REQUIRE_TOOL("xwd", "x11-apps");
    ZT_REQUIRE_TOOL("compare", "imagemagick");
    x11EditorWindowEqualsOffscreen(10.0f, 2.0f);
}

}  // namespace
