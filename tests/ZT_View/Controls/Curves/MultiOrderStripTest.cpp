// The wave order strip attached to a multipoint editor over the "MPT"
// test parameters: clicks and scrubbing select waves, the menu's "Morph"
// (2 to 7 blends waves 3 to 6), "Duplicate" and "Exchange", Command-drag
// ranges, Option-drag moves, Option-Command copies, the animation and the
// thumbnail reading on ticks, the attachment by script line and by the
// GUI-edit submenu, and either side dying first.
#include <gtest/gtest.h>

#include "Platform/ZT_EditorKeys.h"
#include "ZT_View/Controls/Curves/ZT_MultipointBlock.h"
#include "ZT_View/Controls/Curves/ZT_View_MultiOrder.h"
#include "ZT_View/Controls/Curves/ZT_View_Multipoint.h"
#include "ZT_View/Graphics/ZT_Context.h"
#include "ZentrixFrame/ZT_parameter.h"
#include "tests/ZT_View/Controls/ControlLines.h"
#include "tests/ZT_View/Controls/ControlsRig.h"
#include "tests/ZentrixFrame/LogCapture.h"
#include "tests/support/CurveParameters.h"

#include <cstring>
#include <memory>
#include <string>

using ZT_ControlsTest::ControlsEditor;
using ZT_Test::TestViewMan;

namespace {

using Curve = ZT_MultipointCurveBlock;

// The editor at (10, 10) and the strip at (10, 90), 200 x 16: once the
// cells have settled, cell k spans x 13.5 + 12.125 k .. + 10.25 and
// y 90.5 .. 105.5.
struct StripRig {
    ControlsEditor e;
    ZT_View_Multipoint* editor = nullptr;
    ZT_View_MultiOrder* strip = nullptr;
    int32_t curve = 0, select = 0;
    explicit StripRig(bool attach = true) {
        curve = e.door().addParameter("MPT", "Curve", 0x204, 0, 8196, 0);
        e.door().addParameter("MPT", "Waves", 0x404, 0, 8192, 0);
        select = e.door().addParameter("MPT", "Select", k_float, 0, 15, 0);
        e.door().addParameter("MPT", "Mode", k_integer, 0, 3, 0);
        const Curve start = ZT_Test::multipointFixtureCurve();
        e.door().view_setParameter(curve, const_cast<Curve*>(&start));
        e.open([&](TestViewMan& vm, ZT_ViewControl* root) {
            editor =
                ControlsEditor::make<ZT_View_Multipoint>(vm, root, "MultiPoint", {10, 10, 138, 74});
            for (int32_t p = 0; p < 4; ++p) editor->connectParameterPort(p, e.parameter(curve + p));
            editor->setEditFlags(0);
            strip =
                ControlsEditor::make<ZT_View_MultiOrder>(vm, root, "MultiOrder", {10, 90, 200, 16});
            strip->setEditFlags(0);
            if (attach) strip->setProperty("clientmultipoint", 0, editor->getName());
        });
        settle();
    }
    void settle() {
        for (int32_t i = 0; i < 200; ++i) e.tick();
    }
    static vec2 cell(int32_t k) { return {19.0f + 12.125f * float(k), 98.0f}; }
    Curve block() {
        Curve b;
        std::memcpy(&b, e.door().getParameterValue(curve), sizeof b);
        return b;
    }
    void menuOn(int32_t k, const char* entry) {
        e.vm->answerMenuWith(entry);
        e.click(cell(k), ZT_Modifier::Control);
    }
};

float pointValue(const Curve& c, int32_t w, int32_t i) {
    return c.value[w][i];
}

}  // namespace

TEST(MultiOrderStrip, CellsSettleAndClicksAndScrubsSelectWaves) {
    StripRig t;
    for (int32_t k = 0; k < 16; ++k) {
        EXPECT_FLOAT_EQ(t.strip->cellPosition(k), float(k) / 16.0f) << k;
        EXPECT_NEAR(t.strip->cellRect(k).x, 13.5f + 12.125f * float(k), 1e-4f);
    }
    EXPECT_FLOAT_EQ(t.strip->cellRect(3).w, 10.25f);
    t.e.click(StripRig::cell(5));
    EXPECT_EQ(t.strip->selectedCell(), 5);
    EXPECT_EQ(t.editor->getCurrentWave(), 5);
    EXPECT_EQ(t.e.door().value(t.select), 5.0f);
    // A drag looks at x only: scrubbing across the strip selects each wave.
    t.e.press(StripRig::cell(5));
    t.e.drag({StripRig::cell(7).x, 300});
    EXPECT_EQ(t.editor->getCurrentWave(), 7);
    t.e.drag(StripRig::cell(9));
    t.e.release(StripRig::cell(9));
    EXPECT_EQ(t.strip->selectedCell(), 9);
    EXPECT_EQ(t.strip->sourceCell(), 9);
    EXPECT_EQ(t.e.door().value(t.select), 9.0f);
    // The editor's "Select" parameter moves the strip's selection.
    float v = 12.0f;
    t.editor->setParameterValue(ZT_View_Multipoint::kSelect, &v);
    EXPECT_EQ(t.strip->selectedCell(), 12);
    // A right press on the selected cell opens no menu: a plain press.
    const size_t menus = t.e.vm->getShownMenus().size();
    t.e.click(StripRig::cell(12), ZT_Modifier::Control);
    EXPECT_EQ(t.e.vm->getShownMenus().size(), menus);
    EXPECT_EQ(t.strip->selectedCell(), 12);
}

TEST(MultiOrderStrip, MorphBlendsTheInnerWavesAndTheRangeShrinksBack) {
    const Curve start = ZT_Test::multipointFixtureCurve();
    const auto expectBlends = [&](const Curve& c) {
        for (int32_t k = 3; k <= 6; ++k)
            for (int32_t i = 0; i < 6; ++i)
                EXPECT_NEAR(pointValue(c, k, i),
                            start.value[2][i] +
                                (start.value[7][i] - start.value[2][i]) * float(k - 2) / 5.0f,
                            1e-6f)
                    << "wave " << k << " point " << i;
        EXPECT_EQ(std::memcmp(c.value[8], start.value[8], sizeof c.value[8]), 0);
        EXPECT_EQ(std::memcmp(c.value[2], start.value[2], sizeof c.value[2]), 0);
    };
    {
        StripRig t;
        t.e.click(StripRig::cell(2));
        t.menuOn(7, "Morph");
        expectBlends(t.block());
        EXPECT_EQ(t.strip->sourceCell(), 7);
        for (int32_t k = 3; k <= 6; ++k) EXPECT_TRUE(t.strip->thumbnailMarked(k)) << k;
        EXPECT_FALSE(t.strip->thumbnailMarked(7));
        // The range shrinks back onto the selected cell over the ticks.
        int32_t ticks = 0;
        while (t.strip->sourceCell() != 2 && ticks < 100) {
            t.e.tick();
            ++ticks;
        }
        EXPECT_EQ(t.strip->sourceCell(), 2);
        EXPECT_GT(ticks, 4);
    }
    {
        // Command-drag: the range from the selected cell to the release.
        StripRig t;
        t.e.click(StripRig::cell(2));
        t.e.press(StripRig::cell(4), ZT_Modifier::Command);
        t.e.drag(StripRig::cell(7), ZT_Modifier::Command);
        EXPECT_EQ(t.strip->sourceCell(), 2);
        EXPECT_EQ(t.editor->getCurrentWave(), 7);
        t.e.release(StripRig::cell(7), ZT_Modifier::Command);
        expectBlends(t.block());
    }
}

TEST(MultiOrderStrip, DuplicateExchangeAndOptionCommandCopy) {
    const Curve start = ZT_Test::multipointFixtureCurve();
    StripRig t;
    t.e.click(StripRig::cell(1));
    t.menuOn(4, "Duplicate");
    EXPECT_EQ(std::memcmp(t.block().value[4], start.value[1], sizeof start.value[1]), 0);
    t.menuOn(2, "Exchange");
    EXPECT_EQ(std::memcmp(t.block().value[2], start.value[1], sizeof start.value[1]), 0);
    EXPECT_EQ(std::memcmp(t.block().value[1], start.value[2], sizeof start.value[2]), 0);
    EXPECT_TRUE(t.strip->thumbnailMarked(1) && t.strip->thumbnailMarked(2));
    // Option-Command copies the selected wave (now wave 2 of the data: the
    // selection stays on cell 1) without changing the selection.
    t.e.click(StripRig::cell(9), ZT_Modifier::Option | ZT_Modifier::Command);
    EXPECT_EQ(t.strip->selectedCell(), 1);
    EXPECT_EQ(std::memcmp(t.block().value[9], start.value[2], sizeof start.value[2]), 0);
}

TEST(MultiOrderStrip, OptionDragMovesAWaveAndTheCellsMakeRoom) {
    const Curve start = ZT_Test::multipointFixtureCurve();
    StripRig t;
    t.e.press(StripRig::cell(0), ZT_Modifier::Option);
    EXPECT_EQ(t.strip->dragKind(), ZT_View_MultiOrder::kMoveDrag);
    t.e.drag({110, 98}, ZT_Modifier::Option);
    // The cell's middle at 109.6: slot 7 is left free.
    EXPECT_EQ(t.strip->dragSlot(), 7);
    EXPECT_FLOAT_EQ(t.strip->cellTarget(7), 6.0f / 16.0f);
    EXPECT_FLOAT_EQ(t.strip->cellTarget(8), 8.0f / 16.0f);
    t.e.release({110, 98}, ZT_Modifier::Option);
    const Curve c = t.block();
    EXPECT_EQ(std::memcmp(c.value[7], start.value[0], sizeof start.value[0]), 0);
    for (int32_t k = 0; k < 7; ++k)
        EXPECT_EQ(std::memcmp(c.value[k], start.value[k + 1], sizeof c.value[k]), 0) << k;
    EXPECT_EQ(std::memcmp(c.value[8], start.value[8], sizeof c.value[8]), 0);
    EXPECT_EQ(t.strip->selectedCell(), 7);
    EXPECT_EQ(t.editor->getCurrentWave(), 7);
    // The moved cell glides into its slot.
    t.settle();
    EXPECT_FLOAT_EQ(t.strip->cellPosition(7), 7.0f / 16.0f);
}

TEST(MultiOrderStrip, ThumbnailsAreReadOnePerTickAndShowingAgainRestarts) {
    StripRig t;
    EXPECT_EQ(t.strip->pendingThumbnails(), 0);
    const float* summary = t.editor->getWaveSummary(5, 20);
    float want[20];
    for (int32_t j = 0; j < 20; ++j) want[j] = 0.5f - 0.4f * summary[j];
    for (int32_t j = 0; j < 20; ++j) EXPECT_FLOAT_EQ(t.strip->thumbnail(5)[j], want[j]) << j;
    t.strip->setVisible(true, 1, false);
    EXPECT_EQ(t.strip->pendingThumbnails(), 16);
    EXPECT_FLOAT_EQ(t.strip->cellPosition(9), 8.0f / 17.0f);
    t.e.tick();
    EXPECT_EQ(t.strip->pendingThumbnails(), 15);
    EXPECT_FALSE(t.strip->thumbnailMarked(0));
    EXPECT_TRUE(t.strip->thumbnailMarked(1));
    // A drawn point marks the current wave on the release.
    t.settle();
    t.e.press({79, 47});
    t.e.drag({79, 30});
    EXPECT_EQ(t.strip->pendingThumbnails(), 0);
    t.e.release({79, 30});
    EXPECT_TRUE(t.strip->thumbnailMarked(0));
    std::unique_ptr<ZT_Context> c(t.e.vm->createGraphicsContext(240, 120));
    t.strip->draw(c.get());
}

TEST(MultiOrderStrip, AttachmentByScriptLineMenuAndEitherSideDying) {
    StripRig t(false);
    EXPECT_EQ(t.strip->editor(), nullptr);
    ZT_Test::LogCapture log;
    t.strip->setProperty("clientmultipoint", 0, "Nobody");
    EXPECT_NE(log.text().find("WOOOPS... " + std::string(t.strip->getName()) +
                              " wants clientpane Nobody, but it doesn't exist..."),
              std::string::npos);
    EXPECT_EQ(t.strip->editor(), nullptr);
    // Without an editor presses still select cells.
    t.e.click(StripRig::cell(3));
    EXPECT_EQ(t.strip->selectedCell(), 3);
    // The GUI-edit submenu lists the editors and attaches the chosen one.
    t.e.vm->answerMenuWith(t.editor->getName());
    t.strip->createMenu({20, 98}, true);
    ASSERT_EQ(t.strip->editor(), t.editor);
    EXPECT_EQ(t.editor->orderStrip(), t.strip);
    EXPECT_EQ(t.strip->selectedCell(), 0) << "the editor's current wave";
    const std::string lines = ZT_ControlsTest::controlLines(t.strip, true);
    EXPECT_NE(lines.find("name='clientmultipoint' id='1' value='" +
                         std::string(t.editor->getName()) + "'"),
              std::string::npos)
        << lines;
    // The editor dies first: the strip forgets it.
    t.editor->unlink();
    delete t.editor;
    t.editor = nullptr;
    EXPECT_EQ(t.strip->editor(), nullptr);
    t.e.click(StripRig::cell(6));
    t.e.tick();
    // The strip dies first: the editor forgets it.
    StripRig u;
    ASSERT_EQ(u.editor->orderStrip(), u.strip);
    u.strip->unlink();
    delete u.strip;
    u.strip = nullptr;
    EXPECT_EQ(u.editor->orderStrip(), nullptr);
    u.e.press({79, 47});
    u.e.drag({79, 30});
    u.e.release({79, 30});
}

// An editor keeps one strip: a second strip that attaches takes it, and the
// first is told and stays unattached (it writes no "clientmultipoint"); the
// first taken back by its menu tells the second in turn. A strip that was
// told may die without touching the editor.
TEST(MultiOrderStrip, ASecondStripTakesTheEditorAndTheReplacedOneIsTold) {
    StripRig t;
    auto* second = ControlsEditor::make<ZT_View_MultiOrder>(*t.e.vm, t.strip->getParentControl(),
                                                            "MultiOrder", {10, 110, 200, 16});
    ASSERT_NE(second, nullptr);
    second->setEditFlags(0);
    second->setProperty("clientmultipoint", 0, t.editor->getName());
    EXPECT_EQ(second->editor(), t.editor);
    EXPECT_EQ(t.editor->orderStrip(), second);
    EXPECT_EQ(t.strip->editor(), nullptr);
    EXPECT_EQ(ZT_ControlsTest::controlLines(t.strip, true).find("clientmultipoint"),
              std::string::npos);
    t.e.vm->answerMenuWith(t.editor->getName());
    t.strip->createMenu({20, 98}, true);
    EXPECT_EQ(t.strip->editor(), t.editor);
    EXPECT_EQ(second->editor(), nullptr);
    EXPECT_EQ(t.editor->orderStrip(), t.strip);
    second->unlink();
    delete second;
    EXPECT_EQ(t.editor->orderStrip(), t.strip);
    t.e.click(StripRig::cell(4));
    EXPECT_EQ(t.editor->getCurrentWave(), 4);
}

// Two strips naming one editor, then the editor closed: the strip that was
// replaced must not call the editor, whichever dies first.
TEST(MultiOrderStrip, TwoStripsNamingOneEditorCloseCleanly) {
    for (const bool editorFirst : {true, false}) {
        SCOPED_TRACE(editorFirst ? "the editor freed first" : "the editor closed with the strips");
        StripRig t;
        auto* second = ControlsEditor::make<ZT_View_MultiOrder>(
            *t.e.vm, t.strip->getParentControl(), "MultiOrder", {10, 110, 200, 16});
        second->setProperty("clientmultipoint", 0, t.editor->getName());
        if (editorFirst) {
            t.editor->unlink();
            delete t.editor;
            t.editor = nullptr;
            EXPECT_EQ(second->editor(), nullptr);
            EXPECT_EQ(t.strip->editor(), nullptr);
        }
        t.e.tick();
        t.e.vm->redrawAll();
    }
}
