// The four-point scale editor over an engine of its own ("SCL": a 16-byte
// scale block): one table of golden blocks after scripted drags (points
// swap to keep their inputs in order, keys 21..109, outputs 0..127 from
// the bottom edge to the top), the info texts, the hidden curve kept while
// the other is edited, one undo step per drag, and blocks cut to 16 bytes
// with every byte masked to 7 bits.
#include <gtest/gtest.h>

#include "ZT_View/Controls/Curves/ZT_View_Scale4.h"
#include "ZentrixFrame/ZT_parameter.h"
#include "tests/ZT_View/Controls/ControlsRig.h"

#include <cstring>
#include <functional>
#include <string>
#include <vector>

using ZT_ControlsTest::ControlsEditor;
using ZT_Test::TestViewMan;

namespace {

// A curve area of 180 x 64 at (15, 15): key k at x = 15 + 2 (k - 20),
// velocity v at x = 15 + 180 v / 127, amount a at y = 15 + 64 (1 - a / 127).
struct ScaleEditorRig {
    ControlsEditor e;
    ZT_View_Scale4* view = nullptr;
    int32_t scale = 0;
    explicit ScaleEditorRig(float blockBytes = 16) {
        scale = e.door().addParameter("SCL", "Scale", 0x304, 0, blockBytes, 0);
        const ZT_ScaleBlock initial;
        if (blockBytes == 16)
            e.door().view_setParameter(scale, const_cast<ZT_ScaleBlock*>(&initial));
        e.open([&](TestViewMan& vm, ZT_ViewControl* root) {
            view = ControlsEditor::make<ZT_View_Scale4>(vm, root, "Scale4", {10, 10, 190, 74});
            view->connectParameterPort(ZT_View_Scale4::kScale, e.parameter(scale));
            view->setEditFlags(0);
        });
    }
    ZT_ScaleBlock block() {
        ZT_ScaleBlock b;
        std::memcpy(&b, e.door().getParameterValue(scale), 16);
        return b;
    }
    void setBlock(ZT_ScaleBlock b) { e.door().view_setParameter(scale, &b); }
    static vec2 key(int32_t k, int32_t amount) {
        return {15.0f + 2.0f * float(k - 20), 15.0f + 64.0f * (1.0f - float(amount) / 127.0f)};
    }
    void gesture(const std::vector<vec2>& path) {
        e.press(path.front());
        for (size_t k = 1; k < path.size(); ++k) e.drag(path[k]);
        e.release(path.back());
    }
    std::string info() {
        const ZT_displayInfo* i = e.vm->getDisplayInfo(0);
        return std::string(i->name) + ": " + i->value;
    }
};

}  // namespace

TEST(ScaleEditor, DragsGiveTheirGoldenBlocksAndInfoTexts) {
    struct Case {
        const char* name;
        std::function<void(ScaleEditorRig&)> act;
        uint32_t keyInputs, keyOutputs;
        const char* info;
    };
    using R = ScaleEditorRig;
    const Case cases[] = {
        // Point 1 dragged left past point 0 swaps with it.
        {"swap left",
         [](R& t) {
             t.gesture({R::key(64, 127), {60, 15}});
         },
         0x2B305060, 0x7F7F7F7F, "Key Scale: G0 -> 127"},
        {"leftmost key 21",
         [](R& t) {
             t.gesture({R::key(48, 127), {-40, 15}});
         },
         0x15405060, 0x7F7F7F7F, "Key Scale: A-2 -> 127"},
        {"rightmost key 109",
         [](R& t) {
             t.gesture({R::key(96, 127), {400, 15}});
         },
         0x3040506D, 0x7F7F7F7F, "Key Scale: C#6 -> 127"},
        // Point 0 dragged right past the others moves to the end.
        {"swap right twice",
         [](R& t) {
             t.gesture({R::key(48, 127), {148, 79}});
         },
         0x40505660, 0x7F7F007F, "Key Scale: D4 -> 0"},
        // The drawing maps keys 20..110 across the width, a drag 21..109:
        // the point drawn at key 80 drags to 79.
        {"bottom edge 0",
         [](R& t) {
             t.gesture({R::key(80, 127), R::key(80, 0)});
         },
         0x30404F60, 0x7F7F007F, "Key Scale: G3 -> 0"},
        {"past the top 127",
         [](R& t) {
             t.gesture({R::key(80, 127), R::key(80, 0), {135, -30}});
         },
         0x30404F60, 0x7F7F7F7F, "Key Scale: G3 -> 127"},
    };
    for (const Case& c : cases) {
        ScaleEditorRig t;
        c.act(t);
        const ZT_ScaleBlock b = t.block();
        EXPECT_EQ(b.keyInputs, c.keyInputs) << c.name << std::hex << " " << b.keyInputs;
        EXPECT_EQ(b.keyOutputs, c.keyOutputs) << c.name << std::hex << " " << b.keyOutputs;
        EXPECT_EQ(b.velocityInputs, ZT_ScaleBlock::kInitialInputs)
            << c.name << ": the hidden curve";
        EXPECT_EQ(b.velocityOutputs, ZT_ScaleBlock::kInitialOutputs) << c.name;
        EXPECT_EQ(t.info(), c.info) << c.name;
        for (int32_t n = 1; n < 4; ++n)
            EXPECT_LE(ZT_ScaleBlock::point(b.keyInputs, n - 1),
                      ZT_ScaleBlock::point(b.keyInputs, n))
                << c.name;
    }
}

TEST(ScaleEditor, TheVelocityCurveIsEditedWhileTheKeyCurveIsKept) {
    ScaleEditorRig t;
    t.e.vm->answerMenuWith("secondary");
    t.view->createMenu({50, 40}, true);
    ASSERT_TRUE(t.view->showsVelocity());
    const int32_t groups = t.e.vm->countUndoGroups();
    // Velocity 64 at x = 15 + 180 * 64 / 127 = 105.71; dragged to velocity 127.
    t.gesture({{106, 15}, {196, 47}});
    EXPECT_EQ(t.e.vm->countUndoGroups(), groups + 1) << "one undo step";
    ZT_ScaleBlock b = t.block();
    EXPECT_EQ(b.keyInputs, ZT_ScaleBlock::kInitialInputs);
    EXPECT_EQ(b.velocityInputs, 0x3050607Fu);
    EXPECT_EQ(ZT_ScaleBlock::point(b.velocityOutputs, 3), 64);
    EXPECT_EQ(t.info(), "Velocity Scale: Vel127 -> 64");
    t.e.vm->undo();
    b = t.block();
    EXPECT_EQ(b.velocityInputs, ZT_ScaleBlock::kInitialInputs);
    EXPECT_EQ(b.velocityOutputs, ZT_ScaleBlock::kInitialOutputs);
}

TEST(ScaleEditor, HoverShowsTheNoteOctaveAndAmount) {
    ScaleEditorRig t;
    ZT_ScaleBlock b;
    b.keyInputs = 0x303C5060;   // 48, 60, 80, 96
    b.keyOutputs = 0x7F647F7F;  // 127, 100, 127, 127
    t.setBlock(b);
    t.view->mouseOver({0, 0}, ScaleEditorRig::key(60, 100));
    EXPECT_EQ(t.view->hoverPoint(), 1);
    EXPECT_EQ(t.info(), "Key Scale: C2 -> 100");
    t.view->mouseOver({0, 0}, {150, 70});
    EXPECT_EQ(t.view->hoverPoint(), -1) << "more than 7 units from every point";
}

// A block from a broken patch: bytes above 127 are masked, a block larger
// than 16 bytes is cut to 16.
TEST(ScaleEditor, BlocksAreMaskedAndCutToSixteenBytes) {
    ScaleEditorRig t(20);
    uint8_t bytes[20];
    std::memset(bytes, 0xFF, sizeof bytes);
    t.e.door().view_setParameter(t.scale, bytes);
    EXPECT_EQ(t.view->block().keyInputs, 0x7F7F7F7Fu);
    EXPECT_EQ(t.view->block().velocityOutputs, 0x7F7F7F7Fu);
}
