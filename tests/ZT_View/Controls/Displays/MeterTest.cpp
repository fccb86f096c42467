// The meter on the editor's timer: the running light's lamp, the frame
// strip's redraws, the record back-off, the markers and the surround
// levels it draws, and a range of zero.
#include <gtest/gtest.h>

#include "ZT_View/Controls/Displays/ZT_View_Meter.h"
#include "ZT_View/Graphics/ZT_Context.h"
#include "ZT_View/Graphics/ZT_MultiFrameGraphic.h"
#include "ZT_View/ViewMan/ZT_ViewMan.h"
#include "ZentrixFrame/ZT_parameter.h"
#include "tests/ZT_View/Controls/ControlsRig.h"
#include "tests/support/FrameTicks.h"

#include <chrono>
#include <cmath>
#include <cstring>
#include <vector>

using ZT_ControlsTest::ControlsEditor;
using ZT_Test::TestViewMan;

namespace {

// A frame strip of `frames` frames that records the positions painted.
class MeterTestStrip final : public ZT_MultiFrameGraphic {
public:
    explicit MeterTestStrip(int frames) : ZT_MultiFrameGraphic(nullptr, 0) {
        for (int i = 0; i < frames; ++i) add(new ZT_MultiFrameGraphic(nullptr, 0));
    }
    void paint(ZT_Context*, ZT_Rect*, ZT_Colour*, ZT_Colour*, float value, float, float) override {
        painted.push_back(value);
    }
    std::vector<float> painted;
};

class MeterTestRects final : public ZT_Context {
public:
    bool hasNativeContext() override { return false; }
    void fillRect(ZT_Rect* rect) override { rects.push_back(*rect); }
    void strokeRect(ZT_Rect*, float) override {}
    std::vector<ZT_Rect> rects;
};

// A meter at (10, 10, 103, 16) on the meter value "Out:Lvl" (0..1 unless
// told) and the 12-byte records "Out:Mark" and "Out:VU".
struct MeterEditor {
    ControlsEditor e;
    ZT_View_Meter* meter = nullptr;
    int32_t level = 0, marks = 0, vu = 0;
    explicit MeterEditor(float minimum = 0, float maximum = 1) {
        level = e.door().addParameter("Out", "Lvl", k_meter, minimum, maximum, 0);
        marks = e.door().addParameter("Out", "Mark", k_complexBinary, 0, 12, 0);
        vu = e.door().addParameter("Out", "VU", k_complexBinary, 0, 12, 0);
        e.open([&](TestViewMan& v, ZT_ViewControl* root) {
            meter = ControlsEditor::make<ZT_View_Meter>(v, root, "Meter", {10, 10, 103, 16});
            meter->connectParameterPort(0, e.parameter(level));
        });
    }
    // The value, one timer call a tick (a frame, or `pace`) after the last;
    // true when it asked for a redraw.
    bool tickWith(float v, std::chrono::nanoseconds pace = ZT_Test::kFrameTick) {
        e.vm->paint();
        e.door().setValue(level, v);
        e.vm->heldTickTime() += pace;
        meter->timer();
        return e.vm->countDirtyRects() > 0;
    }
    void record(int32_t index, std::vector<uint8_t> bytes, int32_t divisor) {
        bytes.resize(12);
        std::memcpy(&bytes[8], &divisor, sizeof divisor);
        e.door().view_setParameter(index, bytes.data());
    }
};

}  // namespace

TEST(Meter, ARunningLightRedrawsOnlyWhenItsLampChanges) {
    struct Row {
        bool dimming;
        float from, to;
        bool redraws;
    };
    const Row rows[] = {
        {false, 0.3f, 0.4f, false}, {true, 0.3f, 0.4f, true},  {false, 0.3f, 0.6f, true},
        {false, 0.6f, 0.7f, false}, {false, 0.6f, 0.3f, true},
    };
    for (const Row& row : rows) {
        MeterEditor m;
        m.meter->setProperty("RunningLight", 0, "Yes");
        m.meter->setProperty("runningStep", 0, "0.25");
        m.meter->setProperty("runningRange", 0, "0.25");
        if (row.dimming) m.meter->setProperty("Dimming", 0, "Yes");
        m.tickWith(row.from);
        EXPECT_EQ(m.tickWith(row.to), row.redraws) << row.from << " to " << row.to;
        EXPECT_FLOAT_EQ(m.meter->shownValue(), row.to);
    }
    MeterEditor m;
    m.meter->setProperty("RunningLight", 0, "Yes");
    m.meter->setProperty("runningStep", 0, "0.25");
    m.meter->setProperty("runningRange", 0, "0.25");
    auto* next = ControlsEditor::make<ZT_View_Meter>(*m.e.vm, m.e.vm->getRootControl(), "Meter",
                                                     {10, 30, 103, 16});
    m.meter->cloneSettingsTo(next);
    EXPECT_TRUE(next->isRunningLight());
    EXPECT_FLOAT_EQ(next->getRunningStep(), 0.5f);
    EXPECT_FLOAT_EQ(next->getRunningRange(), 0.25f);
    EXPECT_EQ(next->getParamInfo(0), m.e.parameter(m.level));
}

TEST(Meter, AnElevenFrameStripRedrawsWhenItsFrameChanges) {
    MeterEditor m;
    MeterTestStrip strip(11);
    m.meter->setGraphic(&strip, 1);
    EXPECT_TRUE(m.tickWith(0.11f)) << "frame 0 to 1";
    EXPECT_FALSE(m.tickWith(0.14f)) << "frame 1 either way";
    EXPECT_TRUE(m.tickWith(0.16f)) << "frame 1 to 2";
    // Without the strip: only a change above 0.01.
    m.meter->setGraphic(nullptr, 1);
    EXPECT_FALSE(m.tickWith(0.165f));
    EXPECT_TRUE(m.tickWith(0.18f));
}

// Unchanged records are read again 0.17 s later: the fifth tick at 30 a
// second, the second at the resting timer's 10 (counted in ticks, the
// fifth: 0.5 s).
TEST(Meter, RecordsAreReadEverySixthOfASecondWhileUnchanged) {
    struct Row {
        std::chrono::nanoseconds pace;
        int skipped;  // ticks after the unchanged read that skip the read
    };
    for (const Row& row : {Row{ZT_Test::kFrameTick, 4}, Row{ZT_Test::kRestingTick, 1}}) {
        SCOPED_TRACE(testing::Message() << "a tick every " << row.pace.count() << " ns");
        MeterEditor m;
        m.meter->connectParameterPort(1, m.e.parameter(m.marks));
        m.record(m.marks, {127, 255, 255, 255, 255, 255, 255, 255}, 254);
        EXPECT_TRUE(m.tickWith(0, row.pace)) << "the first read";
        EXPECT_FALSE(m.tickWith(0, row.pace)) << "unchanged: the next ticks skip the read";
        m.record(m.marks, {10, 255, 255, 255, 255, 255, 255, 255}, 254);
        for (int i = 0; i < row.skipped; ++i)
            EXPECT_FALSE(m.tickWith(0, row.pace)) << "skipped tick " << i;
        EXPECT_TRUE(m.tickWith(0, row.pace)) << "the tick that reads the change";
    }
}

TEST(Meter, MarkersAndSurroundLevelsLandWhereTheRecordSays) {
    MeterEditor m;
    m.meter->connectParameterPort(1, m.e.parameter(m.marks));
    m.record(m.marks, {127, 255, 255, 255, 255, 255, 255, 255}, 254);
    m.meter->timer();
    MeterTestRects c;
    m.meter->draw(&c);
    ASSERT_FALSE(c.rects.empty());
    EXPECT_FLOAT_EQ(c.rects.back().x, 10.0f + 51.0f) << "127 / 254 of 102 points";
    EXPECT_FLOAT_EQ(c.rects.back().w, 1.0f);

    MeterEditor vu;
    MeterTestStrip strip(16);
    vu.meter->setGraphic(&strip, 1);
    vu.meter->connectParameterPort(2, vu.e.parameter(vu.vu));
    vu.record(vu.vu, {0xF0, 0, 0, 0, 0, 0, 0, 0}, 0);
    vu.meter->timer();
    strip.painted.clear();
    vu.meter->connectParameterPort(0, nullptr);
    vu.meter->draw(&c);
    ASSERT_EQ(strip.painted.size(), 16u);
    EXPECT_FLOAT_EQ(strip.painted[0], 1.0f) << "upper lamp of byte 0";
    EXPECT_FLOAT_EQ(strip.painted[1], 0.0f) << "lower lamp of byte 0";
    vu.meter->setGraphic(nullptr, 1);
}

TEST(Meter, AZeroRangeDividesByNothing) {
    MeterEditor m(0.5f, 0.5f);
    m.meter->setProperty("colours", 2, "white");
    m.tickWith(0.5f);
    MeterTestRects c;
    m.meter->draw(&c);
    for (const ZT_Rect& r : c.rects) EXPECT_TRUE(std::isfinite(r.x) && std::isfinite(r.w));
}
