// Level meters: peaks and RMS per channel, the dB summary, the output peak
// hold, and the blocks that carry no measurement.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ZentrixFrame/ZT_Meters.h"

namespace {

constexpr double kInv = 1.0 / 48000.0;

TEST(Meters, DecibelsOfTheQuadraticFit) {
    EXPECT_FLOAT_EQ(ZT_Meters::toDecibels(1.0f), 0.0f);
    EXPECT_NEAR(ZT_Meters::toDecibels(0.5f), -6.037736f, 1e-5);
    EXPECT_NEAR(ZT_Meters::toDecibels(2.0f), 6.037736f, 1e-5);
    // Between powers of two the fit stays within 0.06 dB of the truth.
    for (float x = 0.001f; x < 4.0f; x *= 1.37f) {
        EXPECT_NEAR(ZT_Meters::toDecibels(x), 6.037736f * std::log2(x), 0.06f) << x;
    }
    EXPECT_EQ(ZT_Meters::toDecibels(0.0f), -120.0f);
    EXPECT_EQ(ZT_Meters::toDecibels(0.0000099f), -120.0f);
    EXPECT_EQ(ZT_Meters::toDecibels(std::nanf("")), -120.0f);
}

TEST(Meters, PeakAndRmsPerChannel) {
    ZT_Meters m;
    std::vector<float> loud(64, 0.0f), silent(64, 0.0f);
    loud[10] = -0.8f;
    float* channels[2] = {loud.data(), silent.data()};
    m.update(ZT_Meters::kOutputs, channels, 2, 64, true, kInv);
    // The peak at frame 10 (group 2) decays by 0.997 over 13 more groups in
    // its own running maximum; the mean takes a quarter of it.
    EXPECT_NEAR(m.outputPeak[0], 0.8 * std::pow(0.997, 13) * 0.25, 1e-6);
    EXPECT_NEAR(m.outputRms[0], std::sqrt(0.64 * 0.03 / 64), 1e-6);
    // A silent channel contributes 0, not a non-number.
    EXPECT_EQ(m.outputPeak[1], 0.0f);
    EXPECT_EQ(m.outputRms[1], 0.0f);
    // Channels past the count read as missing.
    EXPECT_EQ(m.outputPeak[2], 0.0f);
    EXPECT_EQ(m.outputRms[2], -1.0f);
    EXPECT_NEAR(m.outputPeakLevel, ZT_Meters::toDecibels(m.outputPeak[0]), 1e-6);
}

TEST(Meters, SilenceAndMissingChannels) {
    ZT_Meters m;
    std::vector<float> silent(256, 0.0f);
    float* channels[2] = {silent.data(), nullptr};
    m.update(ZT_Meters::kInputs, channels, 2, 256, true, kInv);
    EXPECT_EQ(m.inputRmsLevel, -120.0f);
    EXPECT_EQ(m.inputPeakLevel, -120.0f);
    EXPECT_EQ(m.inputPeak[1], 0.0f);
    EXPECT_EQ(m.inputRms[1], -1.0f);

    // A plug-in without inputs.
    m.update(ZT_Meters::kInputs, channels, 2, 256, false, kInv);
    EXPECT_EQ(m.inputRmsLevel, -100.0f);
    EXPECT_EQ(m.inputPeakLevel, -100.0f);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(m.inputRms[i], 0.0f);
        EXPECT_EQ(m.inputPeak[i], -1.0f);
    }
}

TEST(Meters, ShortBlocksOnlyDecay) {
    for (int frames : {3, 0}) {
        ZT_Meters m;
        std::vector<float> x(4, 1.0f);
        float* channels[1] = {x.data()};
        m.update(ZT_Meters::kOutputs, channels, 1, 4, true, kInv);
        const float peak = m.outputPeak[0], rms = m.outputRms[0];
        m.update(ZT_Meters::kOutputs, channels, 1, frames, true, kInv);
        EXPECT_FLOAT_EQ(m.outputPeak[0], peak * 0.999f) << frames;
        EXPECT_FLOAT_EQ(m.outputRms[0], rms * 0.93f) << frames;
        EXPECT_TRUE(std::isfinite(m.outputRmsLevel)) << frames;
        EXPECT_TRUE(std::isfinite(m.outputPeakLevel)) << frames;
    }
}

TEST(Meters, PeakHoldFallsAfterFourSecondsAndStopsAtTheFloor) {
    ZT_Meters m;
    std::vector<float> x(480, 0.0f);
    x[0] = 1.0f;
    float* channels[1] = {x.data()};
    m.update(ZT_Meters::kOutputs, channels, 1, 480, true, kInv);
    const float held = m.outputPeakHold;
    EXPECT_GT(held, 0.0f);
    x[0] = 0.0f;
    // 4 seconds of 10 ms blocks hold it.
    for (int k = 0; k < 400; ++k) m.update(ZT_Meters::kOutputs, channels, 1, 480, true, kInv);
    EXPECT_EQ(m.outputPeakHold, held);
    // Then 10 % per block.
    m.update(ZT_Meters::kOutputs, channels, 1, 480, true, kInv);
    EXPECT_FLOAT_EQ(m.outputPeakHold, held * 0.9f);
    for (int k = 0; k < 2000; ++k) m.update(ZT_Meters::kOutputs, channels, 1, 480, true, kInv);
    EXPECT_LE(m.outputPeakHold, ZT_Meters::kFloor);
    EXPECT_GT(m.outputPeakHold, ZT_Meters::kFloor * 0.9f);
}

}  // namespace
