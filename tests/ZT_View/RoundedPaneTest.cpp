// "RoundedPane": a pane whose first graphic is the rounded-rectangle shape
// "defaultRoundRect" that all rounded panes of an editor share. A skin
// that defines the shape lends it; one that does not gets it made once
// (border and radius 0.1, the colours "defaultBackground" and
// "defaultBorder"), written with the script and read back as the same one
// shape.
#include <gtest/gtest.h>

#include "ZT_View/ControlBase/ZT_ViewControl.h"
#include "ZT_View/Graphics/ZT_Colour.h"
#include "ZT_View/Graphics/ZT_Context.h"
#include "ZT_View/Graphics/ZT_Graphic.h"
#include "ZT_View/Shapes/ZT_RoundRect.h"
#include "ZT_View/ViewMan/ZT_ViewMan.h"
#include "ZT_View/ZT_View_Pane.h"
#include "tests/support/TestSupport.h"
#include "tests/support/TestViewMan.h"

#include <cstring>
#include <string>
#include <vector>

using ZT_Test::TestViewMan;
using ZT_Test::ViewRig;

namespace {

const char kRoundedColours[] =
    "COLOUR name='defaultBackground' rgba='3080c0ff'\n"
    "COLOUR name='defaultBorder' rgba='102030ff'\n";
const char kRoundedPanes[] =
    "CONTROL type='RoundedPane' name='A' bounds='20 20 100 80' parent='root' layerMask='1'\n"
    "CONTROL type='RoundedPane' name='B' bounds='140 20 60 60' parent='root' layerMask='1'\n";

// An editor with the GUI editor on whose main script is `script`.
struct RoundedEditor {
    ZT_Test::ScopedHome home;
    ViewRig rig{"TestProduct", 0.0f, true};
    TestViewMan* vm = nullptr;
    explicit RoundedEditor(const std::string& script) {
        rig.writeScript("EditorSetup.txt", "// panes\n");
        rig.writeScript("TestProduct.txt", script);
        vm = &rig.openReadingScripts();
    }
    ZT_View_Pane* pane(const char* name) {
        return dynamic_cast<ZT_View_Pane*>(ZT_ViewMan::findViewNode(vm->getRootControl(), name));
    }
    int graphicsNamed(const char* name) {
        int n = 0;
        for (ZT_Graphic* g = vm->getGraphicsList(); g != nullptr; g = g->getNextGraphic())
            n += std::strcmp(g->getName(), name) == 0 ? 1 : 0;
        return n;
    }
    std::vector<uint8_t> pixel(int x, int y) {
        ZT_Context* c = vm->getGraphicsContext();
        const uint8_t* p = c->getPixels() + (static_cast<size_t>(y) * c->getPixelStride() + x) * 4;
        return {p[0], p[1], p[2], p[3]};
    }
};

}  // namespace

// A skin without the shape: the first rounded pane makes it, the second
// shares it; the pane paints it (fill inside, outline at the edge, the
// corner left out); the saved script carries it and a reopened editor
// reads it back as one shape that both panes show.
TEST(RoundedPane, MakesTheSharedShapeOnceAndWritesIt) {
    std::string saved;
    {
        RoundedEditor e(std::string(kRoundedColours) + kRoundedPanes);
        ZT_View_Pane* a = e.pane("A");
        ZT_View_Pane* b = e.pane("B");
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(e.graphicsNamed(ZT_View_Pane::kRoundRectName), 1);
        auto* shape = dynamic_cast<ZT_RoundRect*>(e.vm->getGraphic(ZT_View_Pane::kRoundRectName));
        ASSERT_NE(shape, nullptr);
        EXPECT_EQ(a->getGraphic(0), shape);
        EXPECT_EQ(b->getGraphic(0), shape);
        EXPECT_FLOAT_EQ(shape->border, 0.1f);
        EXPECT_FLOAT_EQ(shape->radius, 0.1f);
        EXPECT_EQ(shape->getShapeColour(0), e.vm->getColour("defaultBackground"));
        EXPECT_EQ(shape->getShapeColour(1), e.vm->getColour("defaultBorder"));
        EXPECT_STREQ(a->getTypeName(), "Pane");

        e.vm->getGraphicsContext()->clear();
        e.vm->redrawAll();
        EXPECT_EQ(e.pixel(70, 60), (std::vector<uint8_t>{0x30, 0x80, 0xC0, 0xFF}));  // fill
        EXPECT_EQ(e.pixel(70, 21), (std::vector<uint8_t>{0x10, 0x20, 0x30, 0xFF}));  // outline
        // Inside the pane's corner square but outside the rounded corner
        // (the corner pixel itself carries the GUI editor's mark).
        EXPECT_EQ(e.pixel(22, 22), e.pixel(10, 10)) << "the rounded corner is left out";
        EXPECT_EQ(e.pixel(21, 60), (std::vector<uint8_t>{0x10, 0x20, 0x30, 0xFF}));

        e.vm->saveSetup();
        saved = ZT_Test::readFile(e.rig.data.path() / "Scripts" / "TestProduct.txt");
    }
    EXPECT_NE(saved.find("GRAPHIC name='defaultRoundRect'"), std::string::npos) << saved;
    EXPECT_NE(saved.find("type='rounded rect'"), std::string::npos) << saved;
    EXPECT_NE(saved.find("name='graphics' id='0' value='defaultRoundRect'"), std::string::npos)
        << saved;

    RoundedEditor again(saved);
    EXPECT_EQ(again.graphicsNamed(ZT_View_Pane::kRoundRectName), 1);
    ZT_Graphic* shape = again.vm->getGraphic(ZT_View_Pane::kRoundRectName);
    ASSERT_NE(again.pane("A"), nullptr);
    EXPECT_EQ(again.pane("A")->getGraphic(0), shape);
    EXPECT_EQ(again.pane("B")->getGraphic(0), shape);
}

// A skin's own "defaultRoundRect" is the one the panes take; without the
// default colours the made shape has empty colour slots and the pane
// paints nothing of it.
TEST(RoundedPane, TakesTheSkinsShapeAndToleratesMissingColours) {
    {
        RoundedEditor e(
            std::string(kRoundedColours) +
            "GRAPHIC name='defaultRoundRect' path='0' type='rounded rect'\n"
            "GR_PROPERTY graphic='defaultRoundRect' name='radius' id='0' value='0.30'\n" +
            kRoundedPanes);
        EXPECT_EQ(e.graphicsNamed(ZT_View_Pane::kRoundRectName), 1);
        auto* shape = dynamic_cast<ZT_RoundRect*>(e.vm->getGraphic(ZT_View_Pane::kRoundRectName));
        ASSERT_NE(shape, nullptr);
        EXPECT_FLOAT_EQ(shape->radius, 0.3f);
        EXPECT_EQ(e.pane("A")->getGraphic(0), shape);
    }
    RoundedEditor e(kRoundedPanes);
    auto* shape = dynamic_cast<ZT_RoundRect*>(e.vm->getGraphic(ZT_View_Pane::kRoundRectName));
    ASSERT_NE(shape, nullptr);
    EXPECT_EQ(shape->getShapeColour(0), nullptr);
    EXPECT_EQ(shape->getShapeColour(1), nullptr);
    e.vm->getGraphicsContext()->clear();
    e.vm->redrawAll();
    EXPECT_EQ(e.pixel(70, 60), e.pixel(10, 10));
}
