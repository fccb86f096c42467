// The radio group's rows (one per set bit of each bound parameter's
// maximum, at most 31 in all) and their clicks, and the state button's
// delegates, progress bar and icon style, painted into an offscreen
// context of the headless editor.
#include <gtest/gtest.h>

#include "ZT_View/Controls/Buttons/ZT_StateButton.h"
#include "ZT_View/Controls/Buttons/ZT_View_ControlDelegates.h"
#include "ZT_View/Controls/Buttons/ZT_View_Radio.h"
#include "ZT_View/Graphics/ZT_Context.h"
#include "ZT_View/ViewMan/ZT_ViewMan.h"
#include "ZentrixFrame/ZT_parameter.h"
#include "tests/ZT_View/Controls/ControlsRig.h"
#include "tests/ZentrixFrame/LogCapture.h"

#include <memory>
#include <string>
#include <vector>

using ZT_ControlsTest::ControlsEditor;
using ZT_Test::TestViewMan;

namespace {

// A radio group at (20, 20, 30, 120) on integers "Bits:P1", "Bits:P2", ...
// with the given maxima and values.
struct RadioTestEditor {
    ControlsEditor e;
    ZT_View_Radio* radio = nullptr;
    // Holds the parameter ids in port order: ids[i] is bound to port i, which lets the tests
    // compare each parameter with the expected value at the same index.
    std::vector<int32_t> ids;
    RadioTestEditor(std::vector<float> maxima, std::vector<float> values) {
        // The parameters are added before the editor opens, because the callback below looks each
        // one up by its id. Both vectors need the same length, as values[i] is read for every
        // maximum; two empty vectors give a group with nothing bound.
        for (size_t i = 0; i < maxima.size(); ++i)
            ids.push_back(e.door().addParameter("Bits", ("P" + std::to_string(i + 1)).c_str(),
                                                k_integer, 0, maxima[i], values[i]));
        e.open([&](TestViewMan& v, ZT_ViewControl* root) {
            radio = ControlsEditor::make<ZT_View_Radio>(v, root, "Radio/Buttongroup",
                                                        {20, 20, 30, 120});
            for (size_t i = 0; i < ids.size(); ++i)
                radio->connectParameterPort(static_cast<int32_t>(i), e.parameter(ids[i]));
        });
    }
    // A click in the middle of row `row` of `rows`.
    void clickRow(int32_t row, int32_t rows) {
        // The group's 120 units are shared evenly by the rows, so `rows` has to match the group's
        // own count and must not be zero. With 3 rows a row is 40 high, and row 2 is hit at y = 20
        // + 40 * 2.5 = 120; x = 35 is the middle of the 30 units of width.
        const float h = 120.0f / static_cast<float>(rows);
        e.press({35, 20 + h * (static_cast<float>(row) + 0.5f)});
        e.release({35, 20 + h * (static_cast<float>(row) + 0.5f)});
    }
};

}  // namespace

TEST(RadioGroup, EachRowFlipsTheSetBitOfTheMaximumItStandsFor) {
    struct Row {
        std::vector<float> maxima, values;
        int32_t rows, clicked;
        std::vector<float> after;
        const char* why;
    };
    // Each click flips one bit and leaves the others. 5 is binary 101, so flipping bit 0 gives 4
    // and flipping bit 2 gives 1. A maximum of 10 is binary 1010, which has two rows, not four.
    // With maxima (3, 1), rows 0 and 1 belong to the first parameter and row 2 is bit 0 of the
    // second, which goes from 1 to 0.
    const Row rows[] = {
        {{7}, {5}, 3, 0, {4}, "maximum 7: the first row is bit 0"},
        {{7}, {5}, 3, 2, {1}, "maximum 7: the third row is bit 2"},
        {{10}, {0}, 2, 0, {2}, "maximum 10 (bits 1 and 3): the first row is bit 1"},
        {{10}, {0}, 2, 1, {8}, "maximum 10: the second row is bit 3"},
        {{3, 1}, {2, 1}, 3, 2, {2, 0}, "(3, 1): row 2 belongs to the second parameter"},
        {{3, 1}, {2, 1}, 3, 0, {3, 1}, "(3, 1): row 0 is bit 0 of the first"},
    };
    for (const Row& row : rows) {
        RadioTestEditor r(row.maxima, row.values);
        // The count is asserted before the click, since the click's position is worked out from
        // the expected number of rows and would land on another row if the two differed.
        ASSERT_EQ(r.radio->countRows(), row.rows) << row.why;
        r.clickRow(row.clicked, row.rows);
        // Every bound parameter is compared, not just the clicked one, so a click that also
        // changed its neighbour would fail here.
        for (size_t i = 0; i < r.ids.size(); ++i)
            EXPECT_FLOAT_EQ(r.e.door().value(r.ids[i]), row.after[i]) << row.why;
    }
}

TEST(RadioGroup, ThePackedWordShowsEachRowsOwnBit) {
    RadioTestEditor packed({3, 1}, {2, 1});
    // The first parameter's 2 has bit 1 set, which is row 1; the second's 1 is row 2. The word is
    // therefore 2 + 4 = 6, with row 0 off.
    EXPECT_EQ(packed.radio->packedValue(), 6u) << "rows 1 and 2 on";
    // With gaps in the maximum a row shows the bit its click flips.
    RadioTestEditor gaps({10}, {8});
    // Bits of the word count rows, not parameter bits: the value 8 is bit 3 of the parameter but
    // row 1 of the group, hence 2.
    EXPECT_EQ(gaps.radio->packedValue(), 2u) << "bit 3 is the second row";
}

TEST(RadioGroup, NoBoundParameterMeansNoRowsAndClicksDoNothing) {
    RadioTestEditor r({}, {});
    EXPECT_EQ(r.radio->countRows(), 0);
    const int32_t before = r.e.door().count("view_setParameter");
    // One row is passed although the group has none, which keeps the division in clickRow valid
    // and puts the click at the centre of the group, y = 80.
    r.clickRow(0, 1);
    EXPECT_EQ(r.e.door().count("view_setParameter"), before);
}

TEST(RadioGroup, MoreThanThirtyOneRowsAreLeftOutInsteadOfShiftedOut) {
    // Two parameters of 16 rows each: the 32nd row (bit 15 of the second)
    // would be bit 31 of the word, and a third parameter's rows beyond.
    RadioTestEditor r({65535, 65535, 7}, {0, 32768, 7});
    ZT_Test::LogCapture log;  // after the editor: its home is the log's
    // Port 2 was already bound while the editor was built, before the log was being captured.
    // Binding the same parameter again makes the group report its 16 + 16 + 3 = 35 rows while the
    // capture is running.
    r.radio->connectParameterPort(2, r.e.parameter(r.ids[2]));
    EXPECT_EQ(r.radio->countRows(), 31);
    // The second parameter's 32768 is its bit 15, row 31, and the third's 7 would light rows 32 to
    // 34. All the set bits lie past the limit, so the word stays empty.
    EXPECT_EQ(r.radio->packedValue(), 0u) << "the rows past the 31st are not read";
    int32_t port = -1, bit = -1;
    // Row 30 is the last one kept: the first parameter takes rows 0 to 15, which leaves bit 30 -
    // 16 = 14 of port 1.
    EXPECT_TRUE(r.radio->rowBit(30, &port, &bit));
    EXPECT_EQ(port, 1);
    EXPECT_EQ(bit, 14);
    EXPECT_FALSE(r.radio->rowBit(31, &port, &bit));
    EXPECT_NE(log.text().find("more than 31 rows"), std::string::npos);
}

namespace {

// One object plays all three delegate roles and counts the calls it gets. A test steers it through
// handleMenu, which is returned as the first field of the menu result, and through progress, which
// is handed back as it stands.
struct StateButtonTestDelegates : ZT_View_MenuDelegate,
                                  ZT_View_MouseDelegate,
                                  ZT_View_ProgressDelegate {
    bool handleMenu = false;
    int32_t menus = 0, presses = 0, doubleClicks = 0;
    float progress = 0.0f;
    Result performMenu(ZT_ViewControl*, const vec2&, uint32_t) override {
        ++menus;
        return {handleMenu, true};
    }
    bool mouseDown(ZT_ViewControl*, const vec2&, uint32_t) override {
        ++presses;
        return false;
    }
    void mouseDoubleClick(ZT_ViewControl*, const vec2&, uint32_t) override { ++doubleClicks; }
    float getProgress(ZT_ViewControl*) override { return progress; }
};

struct StateButtonTestEditor {
    ControlsEditor e;
    ZT_StateButton::Control* button = nullptr;
    StateButtonTestDelegates delegates;
    StateButtonTestEditor() {
        e.open([&](TestViewMan& v, ZT_ViewControl* root) {
            button = ControlsEditor::make<ZT_StateButton::Control>(v, root, "StateButton",
                                                                   {0, 0, 100, 20});
        });
        // The button is given the address of this struct's own member, so a copy of the struct
        // would leave the button calling the original's delegates.
        button->menuDelegate = &delegates;
        button->mouseDelegate = &delegates;
        button->progressDelegate = &delegates;
    }
    // The button painted alone into a 100 x 20 context; the pixel's RGBA.
    uint32_t pixelAfterPaint(int x, int y) {
        std::unique_ptr<ZT_Context> c(e.vm->createGraphicsContext(100, 20));
        c->clear();
        button->draw(c.get());
        // The stride counts pixels, not bytes: x is added to it first and the sum is then
        // multiplied by the 4 bytes of a pixel.
        const uint8_t* p = c->getPixels() + (static_cast<size_t>(y) * c->getPixelStride() + x) * 4;
        // Red goes into the highest byte and alpha into the lowest, so opaque red reads
        // 0xff0000ff. The first byte is widened to unsigned before its shift, because a value of
        // 128 or more shifted by 24 would not fit a signed int.
        return static_cast<uint32_t>(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3];
    }
};

}  // namespace

TEST(StateButton, AContextPressTheMenuDelegateLeavesReachesTheMouseDelegate) {
    StateButtonTestEditor s;
    s.e.press({50, 10}, 2);
    EXPECT_EQ(s.delegates.menus, 1);
    EXPECT_EQ(s.delegates.presses, 1) << "not handled: an ordinary press";
    s.delegates.handleMenu = true;
    s.e.press({50, 10}, 2);
    // The count stays at the 1 left by the first press, which shows that the handled press was not
    // passed on.
    EXPECT_EQ(s.delegates.presses, 1) << "handled by the menu delegate";
    s.e.press({50, 10}, 0);
    EXPECT_EQ(s.delegates.menus, 2) << "a plain press does not ask the menu delegate";
    EXPECT_EQ(s.delegates.presses, 2);
}

TEST(StateButton, TheProgressBarSplitsTheBackgroundAtTheProgress) {
    struct Row {
        float progress;
        int x;
        uint32_t rgba;
        const char* why;
    };
    // Pixels 24 and 25 lie on either side of the edge at 0.25 * 100 = 25, so an error of a single
    // pixel in the bar's width fails one of the two rows. Pixel 99 is the last column of the
    // button.
    const Row rows[] = {
        {0.25f, 24, 0xff0000ff, "0.25 of 100: the left 25 units in the progress colour"},
        {0.25f, 25, 0x0000ffff, "the rest in the background colour"},
        {1.0f, 99, 0xff0000ff, "1 fills the whole button"},
    };
    for (const Row& row : rows) {
        StateButtonTestEditor s;
        s.button->states[0].colours[ZT_StateButton::Control::kBackground] =
            s.e.vm->getColour("blue");
        s.button->states[0].colours[ZT_StateButton::Control::kProgress] = s.e.vm->getColour("red");
        s.delegates.progress = row.progress;
        EXPECT_EQ(s.pixelAfterPaint(row.x, 10), row.rgba) << row.why;
    }
}

TEST(StateButton, AStateIndexOutsideTheStatesDrawsTheFirstState) {
    StateButtonTestEditor s;
    s.button->states[0].colours[ZT_StateButton::Control::kBackground] = s.e.vm->getColour("green");
    // Only the colour of state 0 was set above, so opaque green in the middle shows that index 3
    // fell back to that state.
    s.button->state = 3;
    EXPECT_EQ(s.pixelAfterPaint(50, 10), 0x00ff00ffu);
}
