// The six- and four-band EQ views: the band layouts of each EQ Mode, the
// output-gain handle's stop, a handle drag, Paste before any Copy (the
// stored start values), the Command-click that takes the reported values
// over, and the four-band menu's "Panned BPs" entry, present only when the
// EQ Mode reaches 4.
#include <gtest/gtest.h>

#include "Platform/ZT_EditorKeys.h"
#include "ZT_View/Controls/EQ/ZT_EQBandShapes.h"
#include "ZT_View/Controls/EQ/ZT_View_EQ6_View.h"
#include "ZT_View/Controls/EQ/ZT_View_EQView.h"
#include "ZT_View/Graphics/ZT_MultiFrameGraphic.h"
#include "ZentrixFrame/ZT_parameter.h"
#include "tests/ZT_View/Controls/ControlsRig.h"

#include <algorithm>
#include <string>
#include <vector>

using ZT_ControlsTest::ControlsEditor;
using ZT_Test::TestViewMan;

namespace {

// A 10 x 10 image that paints nothing (the handles' hit boxes).
class FixedEQHandleImage final : public ZT_MultiFrameGraphic {
public:
    FixedEQHandleImage() : ZT_MultiFrameGraphic(nullptr, 0) {
        setWidth(10);
        setHeight(10);
    }
    void paint(ZT_Context*, ZT_Rect*, ZT_Colour*, ZT_Colour*, float, float, float) override {}
};

// A fixed view of `type` at (0, 0, 221, 117) with its set-value ports
// bound to "F:" parameters (frequencies 30, the rest 0), handle images, and an EQ Mode
// 0..modeMax.
struct FixedEQEditor {
    ControlsEditor e;
    ZT_View_FixedEQ* view = nullptr;
    std::vector<int32_t> ports;
    int32_t mode = 0;
    FixedEQHandleImage image;
    FixedEQEditor(const char* type, int32_t bands, float modeMax = 4) {
        bandCount = bands;
        for (int32_t p = 0; p <= 3 * bands; ++p)
            ports.push_back(e.door().addParameter("F", ("P" + std::to_string(p)).c_str(), k_float,
                                                  p < bands ? 0 : -36, 100, p < bands ? 30 : 0));
        mode = e.door().addParameter("F", "Mode", k_integer, 0, modeMax, 0);
        e.open([&](TestViewMan& v, ZT_ViewControl* root) {
            view = ControlsEditor::make<ZT_View_FixedEQ>(v, root, type, {0, 0, 221, 117});
            for (int32_t p = 0; p <= 3 * bands; ++p)
                view->connectParameterPort(p, e.parameter(ports[size_t(p)]));
            view->connectParameterPort(6 * bands + 2, e.parameter(mode));
            for (int32_t g = 1; g <= bands + 1; ++g) view->setGraphic(&image, g);
            view->setEditFlags(0);
        });
    }
    // The images are the editor's members: the view lets go of them first.
    ~FixedEQEditor() {
        for (int32_t g = 1; view != nullptr && g <= bandCount + 1; ++g)
            view->setGraphic(nullptr, g);
    }
    int32_t bandCount = 0;
    float value(int32_t p) { return e.door().value(ports[size_t(p)]); }
};

}  // namespace

TEST(FixedEQView, EachModeGivesItsBandLayout) {
    using namespace ZT_EQBandShapes;
    struct Row {
        const char* type;
        int32_t mode;
        std::vector<int32_t> codes;
    };
    const Row rows[] = {
        {"EQ6_View", 0, {kLowShelf, kPeak, kPeak, kPeak, kPeak, kHighShelf}},
        {"EQ6_View", 1, {kPeak, kPeak, kPeak, kPeak, -1, -1}},  // bands 5 and 6 not drawn
        {"EQ6_View", 2, {kLowPass, kBandPass, kBandPass, kHighPass, -1, -1}},
        {"EQ6_View", 5, {kLowShelf, kPeak, kPeak, kHighShelf, -1, -1}},
        {"EQ6_View", -1, {kLowShelf, kPeak, kPeak, kHighShelf, -1, -1}},
        {"EQView", 0, {kLowShelf, kPeak, kPeak, kHighShelf, -1, -1}},
        {"EQView", 4, {kBandPass, kBandPass, kBandPass, kBandPass, -1, -1}},
    };
    for (const Row& row : rows) {
        FixedEQEditor f(row.type, std::string(row.type) == "EQ6_View" ? 6 : 4);
        int32_t codes[ZT_View_FixedEQ::kMaxBands];
        f.view->layoutForMode(row.mode, codes);
        EXPECT_EQ(std::vector<int32_t>(codes, codes + 6), row.codes) << row.type << " " << row.mode;
    }
}

TEST(FixedEQView, TheOutputGainHandleStopsAtTwentyEight) {
    FixedEQEditor f("EQ6_View", 6);
    const float mid = (117 - 1) / 2.0f - 5;
    struct Row {
        float gain, top;
    };
    for (const Row& row : {Row{30, mid - 56}, Row{-30, mid + 56}, Row{10, mid - 20}}) {
        float g = row.gain;
        f.view->setParameterValue(f.view->outputGainPort(), &g);
        EXPECT_FLOAT_EQ(f.view->gainHandleRect().y, row.top) << row.gain;
    }
}

TEST(FixedEQView, AHandleDragSetsFrequencyAndGainFromThePointer) {
    // Every band sits at frequency 30: the first handle in band order takes
    // the press. The drag maps the pointer itself (no grab offset): x 90 is
    // frequency 40, y 48 gain 24 - 38 / 2.
    FixedEQEditor f("EQView", 4);
    const ZT_Rect h = f.view->handleRect(0, true);
    ASSERT_FLOAT_EQ(h.y, 53.5f);
    const vec2 at = {70, 58};
    f.e.press(at);
    f.e.drag({at.x + 20, at.y - 10});
    f.e.release({at.x + 20, at.y - 10});
    EXPECT_FLOAT_EQ(f.value(0), 40);
    EXPECT_FLOAT_EQ(f.value(4), 5);
    EXPECT_FLOAT_EQ(f.value(1), 30) << "only the pressed band";
}

TEST(FixedEQView, PasteBeforeCopySendsTheStoredStartValuesInPortOrder) {
    FixedEQEditor f("EQ6_View", 6);
    f.e.vm->answerMenuWith("Paste");
    f.view->mouseDown({150, 3}, ZT_Modifier::Control);
    const float start[] = {20, 0, 50, 40, 0, 25};
    for (int32_t p = 0; p < 6; ++p) EXPECT_FLOAT_EQ(f.value(p), start[p]) << p;
}

TEST(FixedEQView, CommandClickTakesOverTheReportedValuesOrTheirStartValues) {
    FixedEQEditor f("EQView", 4);
    EXPECT_FALSE(f.view->mouseDown({150, 3}, ZT_Modifier::Command));
    // The meter ports are unbound: their start values (20, 40, 60, 80).
    EXPECT_FLOAT_EQ(f.value(0), 20);
    EXPECT_FLOAT_EQ(f.value(3), 80);
    EXPECT_FLOAT_EQ(f.value(4), 0);
}

TEST(FixedEQView, PannedBandpassesIsOfferedOnlyWhenTheModeReachesFour) {
    for (float modeMax : {3.0f, 4.0f}) {
        FixedEQEditor f("EQView", 4, modeMax);
        f.e.vm->answerMenuWithNothing();
        f.view->mouseDown({150, 3}, ZT_Modifier::Control);
        ASSERT_FALSE(f.e.vm->getShownMenus().empty());
        const std::vector<std::string>& menu = f.e.vm->getShownMenus().back();
        const bool panned = std::find(menu.begin(), menu.end(), "Panned BPs") != menu.end();
        EXPECT_EQ(panned, modeMax >= 4) << modeMax;
        EXPECT_NE(std::find(menu.begin(), menu.end(), "Bandpasses"), menu.end());
    }
}
