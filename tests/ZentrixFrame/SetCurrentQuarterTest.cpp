// setCurrentQuarter: the host position into the render record. One table
// of blocks, each starting from a record state, with what the record holds
// afterwards; plus the log line at the start of playback and the bound on
// the bar stepping.
#include <gtest/gtest.h>

#include <string>

#include "ZentrixFrame/ZT_Format.h"
#include "ZentrixFrame/ZT_RenderInfo.h"
#include "ZentrixFrame/ZT_SetCurrentQuarter.h"
#include "tests/ZentrixFrame/LogCapture.h"

namespace {

struct Record {
    bool playing;
    double lastQuarter, currentQuarter;
    float quartersPerBar;
};

struct Case {
    const char* why;
    Record before;
    bool playing;
    double position, barStart;
    // Afterwards.
    double current, last, bar;
    float quartersPerBar;
};

}  // namespace

TEST(SetCurrentQuarter, FollowsTheHostAndDerivesTheBarStart) {
    const Case cases[] = {
        // A moving position is taken over; the bar start is stepped back by
        // whole bars until it lies at or before the position.
        {"moved, bar start after it", {true, 8, 8, 4}, true, 10.5, 12, 10.5, 10.5, 8, 4},
        {"moved, bar start before it", {true, 8, 8, 4}, true, 10.5, 8, 10.5, 10.5, 8, 4},
        {"moved, 6/8", {true, 0, 0, 3}, true, 7, 9, 7, 7, 6, 3},
        // 0/4 from the host: 4 quarters per bar once the position moves.
        {"moved, no bar length", {true, 0, 0, 0}, true, 5, 8, 5, 5, 4, 4},
        // Standing still: the engine's own position counts and the bar
        // start comes from it; a bar length of 0 counts as 4 but stays 0.
        {"unchanged", {true, 6, 9.5, 4}, true, 6, 0, 9.5, 6, 8, 4},
        {"unchanged, no bar length", {true, 6, 9.5, 0}, true, 6, 0, 9.5, 6, 8, 0},
        // Playback that starts jumps even when the position is the old one.
        {"started in place", {false, 6, 9.5, 4}, true, 6, 7, 6, 6, 3, 4},
        {"stopped in place", {true, 6, 9.5, 4}, false, 6, 7, 9.5, 6, 8, 4},
    };
    for (const Case& c : cases) {
        ZT_RenderInfo info{};
        info.hostPlaying = c.before.playing;
        info.lastQuarter = c.before.lastQuarter;
        info.currentQuarter = c.before.currentQuarter;
        info.quartersPerBar = c.before.quartersPerBar;
        setCurrentQuarter(&info, c.playing, c.position, c.barStart);
        EXPECT_EQ(info.currentQuarter, c.current) << c.why;
        EXPECT_EQ(info.lastQuarter, c.last) << c.why;
        EXPECT_EQ(info.barStart, c.bar) << c.why;
        EXPECT_EQ(info.quartersPerBar, c.quartersPerBar) << c.why;
        EXPECT_EQ(info.hostPlaying, c.playing ? 1 : 0) << c.why;
    }
}

TEST(SetCurrentQuarter, LogsTheStartAndStopsEndlessStepping) {
    ZT_Test::LogCapture log;
    ZT_RenderInfo info{};
    info.quartersPerBar = 4;
    info.lastQuarter = 2;
    info.currentQuarter = 3;
    setCurrentQuarter(&info, true, 2, 0);
    EXPECT_NE(log.text().find("HostPlaying changed: inQuarter: 2.000000, lastQuarter 2.000000 "
                              "currentQuarter 3.000000"),
              std::string::npos);

    // A bar start a billion quarters after the position: 100,000 bars are
    // stepped, then the search gives up with its diagnosis.
    setCurrentQuarter(&info, true, -1.0, 1.0e9);
    EXPECT_EQ(info.barStart, 1.0e9 - 4.0 * 100000);
    const std::string text = log.text();
    EXPECT_NE(text.find("setCurrentQuarter - this must be endless"), std::string::npos);
    // The rest of the diagnosis as the log's own "%f" writes the numbers.
    char line[64];
    ZT_STD::snprintv(line, sizeof line, "inQuarter %f", -1.0);
    EXPECT_NE(text.find(line), std::string::npos) << line;
    ZT_STD::snprintv(line, sizeof line, "QuartersPerBar %f", 4.0);
    EXPECT_NE(text.find(line), std::string::npos) << line;
}
