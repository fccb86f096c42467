// The graphics plotter over a scene value of the fake door: one redraw per
// raised flag however often it was raised, nothing without one; a count
// above 16 and slots outside 0..19 bounded; items placed at their centres
// at their scaled size; the background alone for a count of 0.
#include <gtest/gtest.h>

#include "ZT_View/Controls/Displays/ZT_View_GraphicsPlotter.h"
#include "ZT_View/Graphics/ZT_Colour.h"
#include "ZT_View/Graphics/ZT_Context.h"
#include "ZT_View/Graphics/ZT_MultiFrameGraphic.h"
#include "ZentrixFrame/ZT_parameter.h"
#include "tests/ZT_View/Controls/ControlsRig.h"

#include <cstring>
#include <vector>

using ZT_ControlsTest::ControlsEditor;
using ZT_Test::TestViewMan;

namespace {

// A 10 x 6 image that records where it was painted and how.
class PlotterProbeImage final : public ZT_MultiFrameGraphic {
public:
    PlotterProbeImage() : ZT_MultiFrameGraphic(nullptr, 0) {
        setWidth(10);
        setHeight(6);
    }
    void paint(ZT_Context*, ZT_Rect* r, ZT_Colour*, ZT_Colour*, float value, float angle,
               float alpha) override {
        rects.push_back(*r);
        values.push_back(value);
        angles.push_back(angle);
        alphas.push_back(alpha);
    }
    std::vector<ZT_Rect> rects;
    std::vector<float> values, angles, alphas;
};

// A context without pixels that counts filled rectangles.
class PlotterContext : public ZT_Context {
public:
    bool hasNativeContext() override { return true; }
    void fillRect(ZT_Rect* r) override { fills.push_back(*r); }
    std::vector<ZT_Rect> fills;
};

// A plotter at (20, 10, 100, 103) on the 329-byte "Eng:Scene" with the
// probe image in "Graphic 1" and "Graphic 20".
struct PlotterEditor {
    ControlsEditor e;
    ZT_View_GraphicsPlotter* plotter = nullptr;
    PlotterProbeImage image;
    int32_t scene = 0;
    PlotterEditor() {
        scene = e.door().addParameter("Eng", "Scene", k_complex, 0,
                                      float(ZT_View_GraphicsPlotter::kSceneBytes), 0);
        e.open([&](TestViewMan& v, ZT_ViewControl* root) {
            plotter = ControlsEditor::make<ZT_View_GraphicsPlotter>(v, root, "GraphicsScene",
                                                                    {20, 10, 100, 103});
            plotter->connectParameterPort(0, e.parameter(scene));
            plotter->setGraphic(&image, 0);
            plotter->setGraphic(&image, 19);
        });
    }
    ~PlotterEditor() {
        if (plotter != nullptr) {
            plotter->setGraphic(nullptr, 0);
            plotter->setGraphic(nullptr, 19);
        }
    }
    // The engine side's view of the value.
    ZT_SceneValue& value() {
        return *static_cast<ZT_SceneValue*>(e.door().getParameterValue(scene));
    }
    // One tick; true when it asked for a redraw.
    bool tick() {
        e.vm->paint();
        plotter->timer();
        return e.vm->countDirtyRects() > 0;
    }
};

}  // namespace

TEST(GraphicsPlotter, OneRedrawPerRaisedFlag) {
    PlotterEditor p;
    ASSERT_NE(p.plotter, nullptr);
    EXPECT_STREQ(p.plotter->getGraphicName(19), "Graphic 20");
    EXPECT_FALSE(p.tick());  // nothing raised
    p.value().items[0] = {0.5f, 0.5f, 0, 1, 1};
    p.value().count = 1;
    p.value().changed = 1;
    p.value().changed = 1;  // raised twice before one tick
    EXPECT_TRUE(p.tick());
    EXPECT_EQ(p.value().changed, 0);
    EXPECT_EQ(p.plotter->getScene().count, 1u);
    EXPECT_FALSE(p.tick());
    p.value().changed = 7;
    EXPECT_TRUE(p.tick());
    // Unbound: nothing happens, the flag stays up.
    p.plotter->connectParameterPort(0, nullptr);
    p.value().changed = 1;
    EXPECT_FALSE(p.tick());
    EXPECT_EQ(p.value().changed, 1);
}

TEST(GraphicsPlotter, DrawsItemsAtTheirCentresBounded) {
    PlotterEditor p;
    ASSERT_NE(p.plotter, nullptr);
    ZT_Colour background;
    background.setRGBA32(0x102030FF);
    p.plotter->setColour(&background, 0);
    PlotterContext c;
    // A count of 0: the background only.
    p.plotter->draw(&c);
    ASSERT_EQ(c.fills.size(), 1u);
    EXPECT_EQ(c.fills[0].w, 100);
    EXPECT_TRUE(p.image.rects.empty());

    ZT_SceneValue& v = p.value();
    for (auto& item : v.items) item = {0.0f, 1.0f, 19, 0.25f, 2};
    v.items[0] = {0.5f, 0.5f, 0, 0.75f, 1};  // centred at its own size
    v.items[1] = {0.5f, 0.5f, 20, 1, 1};     // no slot 21: skipped
    v.items[2] = {0.5f, 0.5f, -1, 1, 1};     // skipped
    v.items[3] = {0.5f, 0.5f, 5, 1, 1};      // an empty slot: skipped
    v.count = 1000;                          // bounded to the 16 records
    v.changed = 1;
    p.tick();
    EXPECT_EQ(p.plotter->getScene().count, 16u);
    p.plotter->draw(&c);
    ASSERT_EQ(p.image.rects.size(), 13u);
    const ZT_Rect& r = p.image.rects[0];
    EXPECT_FLOAT_EQ(r.x, 20 + 50 - 5);
    EXPECT_FLOAT_EQ(r.y, 10 + 51.5f - 3);
    EXPECT_FLOAT_EQ(r.w, 10);
    EXPECT_FLOAT_EQ(r.h, 6);
    EXPECT_FLOAT_EQ(p.image.alphas[0], 0.75f);
    EXPECT_FLOAT_EQ(p.image.values[0], 1);
    EXPECT_FLOAT_EQ(p.image.angles[0], 0);
    const ZT_Rect& last = p.image.rects.back();  // scale 2 at the bottom left
    EXPECT_FLOAT_EQ(last.x, 20 - 10);
    EXPECT_FLOAT_EQ(last.y, 10 + 103 - 6);
    EXPECT_FLOAT_EQ(last.w, 20);
    p.plotter->setColour(nullptr, 0);
}
