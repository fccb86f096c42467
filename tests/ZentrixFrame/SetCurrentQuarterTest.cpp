// The song position every front end hands the engine before a block:
// re-anchoring on a moved position or a start, the bar start of a stopped
// transport, quarters per bar of 0, and a bar start far ahead of the
// position that must not loop for ever.
#include <gtest/gtest.h>

#include <string>

#include "ZentrixFrame/ZT_RenderInfo.h"
#include "ZentrixFrame/ZT_SetCurrentQuarter.h"

namespace {

struct Case {
    const char* what;
    // The record before the call.
    double current, last;
    float quartersPerBar;
    bool wasPlaying;
    // The call.
    bool playing;
    double position, barStart;
    // The record after it.
    double wantCurrent, wantLast, wantBarStart;
    float wantQuartersPerBar;
};

const Case kCases[] = {
    {"a moved position steps the bar start back by whole bars", 3, 3, 4, true, true, 10.5, 12, 10.5,
     10.5, 8, 4},
    {"a bar start at or before the position stays", 3, 3, 4, true, true, 10.5, 8, 10.5, 10.5, 8, 4},
    {"a moved position turns 0 quarters per bar into 4", 3, 3, 0, true, true, 9, 17, 9, 9, 9, 4},
    {"an unchanged position keeps the current quarter; the bar holds it", 6.5, 2, 3, false, false,
     2, 0, 6.5, 2, 6, 3},
    {"an unchanged position counts 0 quarters per bar as 4 and stores nothing", 6.5, 2, 0, false,
     false, 2, 0, 6.5, 2, 4, 0},
    {"a start re-anchors even on the last position", 7, 2, 4, false, true, 2, 0, 2, 2, 0, 4},
    {"a bar start 100,000 bars ahead stops there", 0, 0, 4, true, true, 1, 1e9, 1, 1,
     1e9 - 400000.0, 4},
};

ZT_RenderInfo recordFor(const Case& c) {
    ZT_RenderInfo r{};
    r.currentQuarter = c.current;
    r.lastQuarter = c.last;
    r.quartersPerBar = c.quartersPerBar;
    r.hostPlaying = c.wasPlaying ? 1 : 0;
    return r;
}

}  // namespace

TEST(SetCurrentQuarter, FollowsTheHostPosition) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        ZT_RenderInfo r = recordFor(c);
        setCurrentQuarter(&r, c.playing, c.position, c.barStart);
        EXPECT_EQ(r.currentQuarter, c.wantCurrent);
        EXPECT_EQ(r.lastQuarter, c.wantLast);
        EXPECT_EQ(r.barStart, c.wantBarStart);
        EXPECT_EQ(r.quartersPerBar, c.wantQuartersPerBar);
        EXPECT_EQ(r.hostPlaying, c.playing ? 1 : 0);
    }
}

TEST(SetCurrentQuarter, TellsAStartAndARunawayBarStart) {
    ZT_RenderInfo r{};
    r.quartersPerBar = 4;
    testing::internal::CaptureStdout();
    setCurrentQuarter(&r, true, 4.0, 4.0);
    setCurrentQuarter(&r, true, 5.0, 4.0);  // still playing: no second line
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out,
              "HostPlaying changed: inQuarter: 4.000000, lastQuarter 0.000000 currentQuarter "
              "0.000000 \n");

    testing::internal::CaptureStdout();
    setCurrentQuarter(&r, true, 6.0, 1e9);
    out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("setCurrentQuarter - this must be endless"), std::string::npos) << out;
    EXPECT_NE(out.find("QuartersPerBar 4.0"), std::string::npos) << out;
}
