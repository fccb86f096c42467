// Transport, tempo and swing: the per-chunk advance of the render record,
// the swing warp, the bar-end limit and the engine's own block advance.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "ZentrixFrame/ZT_AudioMan.h"
#include "ZentrixFrame/ZT_RenderInfo.h"
#include "ZentrixFrame/ZT_ThreadContract.h"
#include "ZentrixFrame/ZT_Transport.h"
#include "tests/ZentrixFrame/LogCapture.h"

namespace {

// A record at 48 kHz and 120 bpm, positions 0, 4 quarters per bar.
std::unique_ptr<ZT_RenderInfo> transportRecord() {
    auto r = std::make_unique<ZT_RenderInfo>();
    // Every field not set below starts at 0, and the tests rely on it: barStart, unitsLeft,
    // hostPlaying and a swingAmount of 0, which means no swing.
    std::memset(r.get(), 0, sizeof(ZT_RenderInfo));
    // With these values a quarter is 24000 frames, so a chunk of 480 frames is 0.02 quarters. The
    // inverse has to change together with the rate.
    r->sampleRateD = 48000.0;
    r->invSampleRateD = 1.0 / 48000.0;
    r->tempo = 120.0;
    r->quartersPerBar = 4.0f;
    return r;
}

TEST(Transport, ClockDivisionTable) {
    const double expected[24] = {16,       8,        4,        2,        1,        0.5,
                                 0.25,     16.0 / 3, 8.0 / 3,  4.0 / 3,  2.0 / 3,  1.0 / 3,
                                 6,        3,        1.5,      0.75,     0.375,    1.0 / 8,
                                 1.0 / 12, 1.0 / 16, 1.0 / 20, 1.0 / 24, 1.0 / 28, 1.0 / 32};
    for (int i = 0; i < 24; ++i) EXPECT_DOUBLE_EQ(ZT_Transport::kClockDivisions[i], expected[i]);
    // The result is half the table's entry: entry 3 is 2, which gives 1 cycle per quarter. The
    // ends checked below are likewise 16 / 2 = 8 and (1/32) / 2 = 1/64.
    EXPECT_DOUBLE_EQ(ZT_Transport::swingCyclesPerQuarter(3), 1.0);
    // Out-of-table indices take the nearest end.
    EXPECT_DOUBLE_EQ(ZT_Transport::swingCyclesPerQuarter(-3), 8.0);
    EXPECT_DOUBLE_EQ(ZT_Transport::swingCyclesPerQuarter(99), 1.0 / 64);
}

TEST(Transport, AChunkAdvancesThePositionAndTheCounters) {
    auto r = transportRecord();
    r->unitsLeft = 40;
    r->firstChunk = 1;
    r->advance(480);
    EXPECT_NEAR(r->nextQuarter, 0.02, 1e-12);
    EXPECT_NEAR(r->chunkQuarters, 0.02, 1e-12);
    // 480 frames count as 30 units, 16 frames each at 48 kHz, which leaves 40 - 30 = 10.
    EXPECT_EQ(r->chunkUnits, 30);
    EXPECT_EQ(r->unitsLeft, 10);
    EXPECT_EQ(r->currentQuarter, 0.0) << "the chunk is rendered at its start position";
    r->commitChunk();
    EXPECT_NEAR(r->currentQuarter, 0.02, 1e-12);
    EXPECT_EQ(r->unitCounter, 30);
    EXPECT_EQ(r->firstChunk, 0);
    // This takes another 30 units with only 10 left; a plain subtraction would leave -20.
    r->advance(480);
    EXPECT_EQ(r->unitsLeft, 0) << "units left stop at 0";
}

TEST(Transport, WithoutSwingTheLightStaysOnAndSwingFollowsTheSong) {
    auto r = transportRecord();
    for (int k = 0; k < 100; ++k) {
        // The commit that ends each round moves currentQuarter on, so the checks run at 100
        // positions, from 0 to 0.264 quarters, and not at 0 alone.
        r->advance(64);
        EXPECT_EQ(r->swingLight, 1.0f);
        EXPECT_EQ(r->swingPosition, r->currentQuarter);
        EXPECT_EQ(r->swingTempo, 120.0);
        EXPECT_EQ(r->swingPhase, 0.5);
        EXPECT_EQ(r->shapedSwingPhase, 0.5);
        r->commitChunk();
    }
}

TEST(Transport, SwingWarpsThePhase) {
    // 50 % at 1/8: one cycle per quarter; phase 0.5 gives 0.375 (light
    // off), phase 0.8 gives 0.72 (light on).
    struct Case {
        double position, phase, shaped;
        float light;
    };
    // Each shaped value is half the phase plus half its square: 0.25 + 0.125 = 0.375 and 0.4 +
    // 0.32 = 0.72. At one cycle per quarter the phase is the fraction of the position.
    const Case cases[] = {{10.5, 0.5, 0.375, 0.0f}, {10.8, 0.8, 0.72, 1.0f}, {3.0, 0.0, 0.0, 0.0f}};
    for (const Case& c : cases) {
        auto r = transportRecord();
        r->swingAmount = 50.0f;
        r->swingDivision = 3;
        r->swingTrigger = 0;
        r->currentQuarter = c.position;
        // A chunk of 0 frames adds no time, so the phase is that of the position just set.
        r->advance(0);
        EXPECT_NEAR(r->swingPhase, c.phase, 1e-9) << c.position;
        EXPECT_NEAR(r->shapedSwingPhase, c.shaped, 1e-9) << c.position;
        EXPECT_EQ(r->swingLight, c.light) << c.position;
    }
}

TEST(Transport, SwungClockCountsCyclesAndPullsItsReferenceBack) {
    auto r = transportRecord();
    r->swingAmount = 50.0f;
    r->swingDivision = 4;  // 1/4: half a cycle per quarter
    r->swingTrigger = 1;
    r->currentQuarter = 0.0;
    // Eight quarters in chunks of 0.02: the swung position ends at 4 cycles.
    for (int k = 0; k < 400; ++k) {
        r->advance(480);
        EXPECT_GE(r->swingTempo, 1.0);
        r->commitChunk();
    }
    EXPECT_NEAR(r->currentQuarter, 8.0, 1e-9);
    EXPECT_NEAR(r->swingPosition, 4.0, 1e-6);

    // The host moves the song back: the reference follows in whole cycles.
    r->swingReference = 9.0;
    r->currentQuarter = 2.5;
    r->advance(480);
    // A cycle is 2 quarters here, so the reference goes 9, 7, 5, 3, 1 and stops at the first value
    // not past 2.5.
    EXPECT_DOUBLE_EQ(r->swingReference, 1.0);
    EXPECT_DOUBLE_EQ(r->swingPosition, 2.5);

    // A reference absurdly far ahead (a host reporting garbage) still comes
    // back in one advance instead of walking there cycle by cycle.
    r->swingReference = 1e17;
    // Neighbouring doubles near 1e17 are 16 apart, so taking off 2 quarters at a time would round
    // back to the same value and never end.
    r->currentQuarter = 0.0;
    r->advance(480);
    EXPECT_LE(r->swingReference, 0.0);
    // At that size the whole cycles are no longer exact, so only a range is asked of the
    // reference, not a value.
    EXPECT_GT(r->swingReference, -1e3);
}

TEST(Transport, BarEndLimit) {
    struct Case {
        const char* why;
        double current, barStart;
        int32_t frames, reached;
    };
    // 3.99 + 0.02 = 4.01 passes the bar end at 4.0, although hostPlaying is 0: the record's own
    // advance does not ask for the play state. From 5.0, 48000 frames lead to 7.0 and eight times
    // as many to 21.0, which is 16 quarters on.
    const Case cases[] = {
        {"inside the bar", 1.0, 0.0, 480, 0},
        {"the chunk reaches the bar end", 3.99, 0.0, 480, 1},
        {"bar start not yet moved on: the limit is 16 quarters ahead", 5.0, 0.0, 48000, 0},
        {"... and only that far", 5.0, 0.0, 48000 * 8, 1},
    };
    for (const Case& c : cases) {
        auto r = transportRecord();
        r->currentQuarter = c.current;
        r->barStart = c.barStart;
        r->advance(c.frames);
        EXPECT_EQ(r->barEndReached, c.reached) << c.why;
    }
}

struct TransportEngine : ZT_AudioMan {
    TransportEngine() : ZT_AudioMan(nullptr, 10), info(transportRecord()) {
        // The engine gets a bare pointer while info keeps ownership. It is set here because the
        // base is constructed before info exists.
        m_renderInfo = info.get();
    }
    std::unique_ptr<ZT_RenderInfo> info;
};

TEST(Transport, EngineAdvanceTakesTheLimitFromThePlayState) {
    ZT_Test::LogCapture log;
    TransportEngine e;
    ZT_AudioThreadScope audioThread;  // the engine advance runs inside render
    e.info->currentQuarter = 3.99;
    e.info->hostPlaying = 1;
    e.advanceTransport(480);
    EXPECT_EQ(e.info->barEndReached, 1);
    EXPECT_NEAR(e.info->nextQuarter, 4.01, 1e-12);
    // Only the play state changes, so the flag has to be written anew by each advance: the 1 from
    // the call before must not stay.
    e.info->hostPlaying = 0;
    e.advanceTransport(480);
    EXPECT_EQ(e.info->barEndReached, 0) << "stopped: 16 quarters ahead";
    EXPECT_EQ(e.info->unitCounter, 0) << "the engine advance leaves the unit counters alone";
    // This has to come before the tempo is lowered: it shows that 120 bpm logs nothing, so the
    // lines found later stem from the 5 bpm calls.
    EXPECT_EQ(log.text().find("bpm"), std::string::npos);

    e.info->tempo = 5.0;
    e.advanceTransport(64);
    e.advanceTransport(64);
    const std::string text = log.text();
    const size_t first = text.find("bpm < 10.0 - 5.00\n");
    // This must stop the test: npos + 1 wraps to 0, and the next search would then start at the
    // beginning of the log.
    ASSERT_NE(first, std::string::npos);
    EXPECT_NE(text.find("bpm < 10.0 - 5.00\n", first + 1), std::string::npos) << "every block";
}

}  // namespace
