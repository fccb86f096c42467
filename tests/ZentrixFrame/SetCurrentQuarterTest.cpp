// The musical position the front ends hand over each block: a new host
// position replaces the engine's, a repeated one keeps the engine's advance,
// a transport start always takes the host's, and a bar start after the
// position is walked back by whole bars (bounded for broken host values).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

#include "ZentrixFrame/ZT_RenderInfo.h"
#include "ZentrixFrame/ZT_SetCurrentQuarter.h"
#include "tests/ZentrixFrame/LogCapture.h"

namespace {

std::unique_ptr<ZT_RenderInfo> quarterRecord(float quartersPerBar = 4.0f) {
    auto r = std::make_unique<ZT_RenderInfo>();
    std::memset(r.get(), 0, sizeof(ZT_RenderInfo));
    r->quartersPerBar = quartersPerBar;
    return r;
}

TEST(SetCurrentQuarter, NewPositionReplacesTheEnginePositionAndWalksTheBarBack) {
    auto r = quarterRecord();
    // Position 10.5, bar start 12: one bar back (8) no longer lies after it.
    setCurrentQuarter(r.get(), true, 10.5, 12.0);
    EXPECT_DOUBLE_EQ(r->currentQuarter, 10.5);
    EXPECT_DOUBLE_EQ(r->lastQuarter, 10.5);
    EXPECT_DOUBLE_EQ(r->barStart, 8.0);
    EXPECT_EQ(r->hostPlaying, 1);

    // A bar start before the position stays as the host gave it.
    setCurrentQuarter(r.get(), true, 13.0, 12.0);
    EXPECT_DOUBLE_EQ(r->barStart, 12.0);
    EXPECT_DOUBLE_EQ(r->currentQuarter, 13.0);
}

TEST(SetCurrentQuarter, RepeatedPositionKeepsTheEngineAdvance) {
    auto r = quarterRecord(3.0f);
    setCurrentQuarter(r.get(), true, 4.0, 3.0);
    // The engine advanced its own position during the block.
    r->currentQuarter = 7.25;
    setCurrentQuarter(r.get(), true, 4.0, 3.0);
    EXPECT_DOUBLE_EQ(r->currentQuarter, 7.25) << "a repeated host position is not taken";
    EXPECT_DOUBLE_EQ(r->lastQuarter, 4.0);
    EXPECT_DOUBLE_EQ(r->barStart, 6.0) << "floor(7.25 / 3) * 3";
}

TEST(SetCurrentQuarter, TransportStartTakesTheHostPositionEvenWhenRepeated) {
    ZT_Test::LogCapture log;
    auto r = quarterRecord();
    setCurrentQuarter(r.get(), false, 2.0, 0.0);
    r->currentQuarter = 5.0;
    setCurrentQuarter(r.get(), true, 2.0, 0.0);
    EXPECT_DOUBLE_EQ(r->currentQuarter, 2.0);
    EXPECT_EQ(r->hostPlaying, 1);
    EXPECT_NE(log.text().find("HostPlaying changed: inQuarter: 2.000000, lastQuarter 2.000000 "
                              "currentQuarter 5.000000"),
              std::string::npos)
        << log.text();
}

TEST(SetCurrentQuarter, QuartersPerBarOfZeroBecomesFourOnlyWhenThePositionChanges) {
    auto r = quarterRecord(0.0f);
    setCurrentQuarter(r.get(), false, 0.0, 0.0);
    EXPECT_EQ(r->quartersPerBar, 0.0f) << "position unchanged (0): the record keeps 0";
    EXPECT_DOUBLE_EQ(r->barStart, 0.0) << "derived with 4 quarters per bar";
    setCurrentQuarter(r.get(), false, 1.0, 0.0);
    EXPECT_EQ(r->quartersPerBar, 4.0f);
}

TEST(SetCurrentQuarter, UnreachableBarStartStopsAfterABoundedWalk) {
    ZT_Test::LogCapture log;
    auto r = quarterRecord();
    setCurrentQuarter(r.get(), true, 0.0, 1e12);
    EXPECT_DOUBLE_EQ(r->barStart, 1e12 - 4.0 * 100000);
    EXPECT_NE(log.text().find("setCurrentQuarter - this must be endless"), std::string::npos);
    EXPECT_NE(log.text().find("QuartersPerBar 4"), std::string::npos);

    // A position that is no number walks nothing.
    auto n = quarterRecord();
    setCurrentQuarter(n.get(), true, std::numeric_limits<double>::quiet_NaN(), 12.0);
    EXPECT_DOUBLE_EQ(n->barStart, 12.0);
}

}  // namespace
