// Filter calibration: after calibrate, the ladder self-oscillates at the
// nominal cutoff (measured by running it); the rules of calibrate, the
// coefficient curve and the tuning table of the uncalibrated variant.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "Instrument/Velmora_FilterCalibration.h"
#include "Instrument/Velmora_Ladder.h"
#include "Instrument/Velmora_OscParams.h"
#include "ObjectLibrary/ZT_FastMath.h"
#include "tests/ZentrixFrame/LogCapture.h"
#include "tools/VelmoraLadderPitch.h"

namespace Cal = Velmora_FilterCalibration;
using ZT_Test::LogCapture;

namespace {

struct Block {
    Velmora_OscParams p;
    Block() { std::memset(&p, 0, sizeof p); }
};

}  // namespace

// The tables were measured at the reference rates; 60 kHz blends the 48 and
// 88.2 kHz tables. Inside the measured range (nominal 42 to 126) the
// sounding pitch lands within 0.05 semitones of the nominal cutoff
// (measured: 0.014 at most at the reference rates, 0.04 at 60 kHz).
TEST(FilterCalibration, SelfOscillationTracksTheNominalCutoff) {
    struct Case {
        float rate;
        int32_t quality;
    };
    const Case cases[] = {{44100, 0}, {48000, 0}, {96000, 0}, {44100, 1}, {96000, 1}, {60000, 0}};
    const float cutoffs[] = {42, 51, 69, 87, 105, 126};
    for (const Case& c : cases) {
        Block b;
        b.p.quality = c.quality;
        ASSERT_TRUE(Cal::calibrate(&b.p, c.rate));
        const double oversampled = double(c.rate) * (c.quality == 0 ? 2 : 4);
        for (float x : cutoffs) {
            SCOPED_TRACE(testing::Message()
                         << "quality " << c.quality << " at " << c.rate << " Hz, cutoff " << x);
            const float g = Cal::curveValue(b.p.curve, x);
            const double pitch = VelmoraLadderPitch::measure(g, oversampled, x);
            EXPECT_NEAR(pitch, x, 0.05);
        }
    }
}

// Without calibration the formula's low end sounds far too high: the
// correction is real (3.5 semitones at cutoff 42 at 96 kHz).
TEST(FilterCalibration, TheFormulaAloneMissesTheLowCutoffs) {
    const double pitch = VelmoraLadderPitch::measureSetting(42.0, 96000.0, 42.0);
    EXPECT_GT(pitch - 42.0, 3.0);
}

TEST(FilterCalibration, RefusalsAndRepeatsChangeNothing) {
    LogCapture log;
    EXPECT_FALSE(Cal::calibrate(nullptr, 44100.0f));
    Block b;
    EXPECT_FALSE(Cal::calibrate(&b.p, 30000.0f));
    EXPECT_TRUE((log.text().find("myParams== NULL") != std::string::npos));
    EXPECT_TRUE((log.text().find("inSampleRate < 36000.f") != std::string::npos));
    EXPECT_EQ(b.p.calibratedRate, 0.0f);

    EXPECT_TRUE(Cal::calibrate(&b.p, 44100.0f));
    EXPECT_TRUE(
        (log.text().find("calibrate( float inSampleRate ) - 44100.00") != std::string::npos));
    EXPECT_FALSE(Cal::calibrate(&b.p, 44100.0f));
    b.p.quality = 1;
    EXPECT_TRUE(Cal::calibrate(&b.p, 44100.0f));
    EXPECT_EQ(b.p.calibratedQuality, 1);

    // A quality without tables records the rate and keeps the curve.
    const float kept = b.p.curve[4 * 10 + 3];
    b.p.quality = 2;
    EXPECT_TRUE(Cal::calibrate(&b.p, 48000.0f));
    EXPECT_EQ(b.p.calibratedRate, 48000.0f);
    EXPECT_EQ(b.p.calibratedQuality, 2);
    EXPECT_EQ(b.p.curve[4 * 10 + 3], kept);
}

TEST(FilterCalibration, RatesBlendTheirNeighbouringTablesAndExtrapolateBeyond) {
    struct Case {
        float rate;
        int low;
        double t;
    };
    const Case cases[] = {{44100, 0, 0.0},
                          {36000, 0, (36000.0 - 44100) / 3900},
                          {60000, 1, 12000.0 / 40200},
                          {192000, 2, (192000.0 - 88200) / 7800}};
    for (const Case& c : cases) {
        Velmora_CalPoint points[Cal::kPoints + 1];
        ASSERT_TRUE(Cal::blendPoints(c.rate, 1, points));
        const Velmora_CalPoint* a = Cal::kTables[1][c.low];
        const Velmora_CalPoint* b = Cal::kTables[1][c.low + 1];
        for (int i = 0; i < Cal::kPoints; ++i) {
            EXPECT_EQ(points[i].x, a[i].x);
            EXPECT_NEAR(points[i].y, a[i].y + (b[i].y - a[i].y) * c.t, 1e-3);
        }
        EXPECT_EQ(points[Cal::kPoints].x, 0.0f);
    }
    Velmora_CalPoint points[Cal::kPoints + 1];
    EXPECT_FALSE(Cal::blendPoints(44100.0f, 2, points));
}

TEST(FilterCalibration, TheTablesKeepTheirReferenceRowsAndMarkTheMeasuredRange) {
    EXPECT_EQ(Cal::kTables[1][0][7].y, 37.54f);
    EXPECT_EQ(Cal::kTables[1][0][21].y, 125.704f);
    EXPECT_EQ(Cal::kTables[0][0][7].z, 0.00127169f);
    EXPECT_EQ(Cal::kTables[0][3][9].y, 52.4f);
    EXPECT_EQ(Cal::kTables[0][3][9].z, 0.0f);
    for (int q = 0; q < 2; ++q) {
        for (int r = 0; r < Cal::kRates; ++r) {
            for (int i = 0; i < Cal::kPoints; ++i) {
                const Velmora_CalPoint& p = Cal::kTables[q][r][i];
                EXPECT_EQ(p.x, 6.0f * float(i));
                if (p.x < 42 || p.x > 126) {
                    EXPECT_EQ(p.y, p.x);
                    EXPECT_EQ(p.z, 0.0f);
                }
            }
        }
    }
}

TEST(FilterCalibration, TheCurveExtendsTheMeasuredOffsetsAndPassesThroughEveryPoint) {
    // Offsets y - x of -3 at x = 42 and -2 at x = 48 (measured), none else.
    Velmora_CalPoint points[Cal::kPoints + 1] = {};
    for (int i = 0; i < Cal::kPoints; ++i) points[i] = {6.0f * i, 6.0f * i, 0.0f};
    points[7] = {42, 39, 1};
    points[8] = {48, 46, 1};
    float curve[4 * Cal::kSegments] = {};
    const float rate = 96000.0f;
    Cal::buildCoefficientCurve(points, curve, rate);
    const float scale = Velmora_Ladder::angleScale(rate);
    // The offset runs on linearly both ways: -4 at x = 36, 0 at x = 60.
    EXPECT_NEAR(curve[4 * 6 + 3], Velmora_Ladder::coefficient(32.0f, scale), 1e-7f);
    EXPECT_NEAR(curve[4 * 10 + 3], Velmora_Ladder::coefficient(60.0f, scale), 1e-6f);
    // Each segment starts at its point and ends at the next one's.
    for (int n = 0; n + 1 < Cal::kPoints; ++n) {
        const float* s = curve + 4 * n;
        EXPECT_NEAR(s[0] - s[1] + s[2] + s[3], curve[4 * (n + 1) + 3], 1e-6f) << n;
        EXPECT_NEAR(Cal::curveValue(curve, 6.0f * n), s[3], 1e-7f);
    }
    // Cutoffs beyond 150 read point 25 (x = 150) at fraction 0.
    EXPECT_EQ(Cal::curveValue(curve, 150.0f), curve[4 * 25 + 3]);
    EXPECT_EQ(Cal::curveValue(curve, 400.0f), curve[4 * 25 + 3]);
    EXPECT_EQ(Cal::curveValue(curve, -5.0f), curve[3]);
}

TEST(FilterCalibration, TheTuningTableIsTheIdentityUntilTheHookRecordsAPoint) {
    Cal::resetTuningTable();
    for (float c : {3.0f, 7.0f, 69.0f, 100.5f, 167.9f}) EXPECT_NEAR(Cal::tuneCutoff(c), c, 1e-4f);
    EXPECT_NEAR(Cal::tuneCutoff(200.0f), 168.0f, 1e-4f);

    // Oscillator 1 plays pitch 72, filter 1 ran at cutoff 70.5 with g 0.01.
    Cal::recordPitch(72.0f);
    Cal::recordCutoff(70.5f);
    Cal::recordCoefficient(0.01f);
    Cal::applyTuningHook();
    const Velmora_CalPoint p = Cal::tuningPoint(12);
    EXPECT_EQ(p.y, 70.5f);
    EXPECT_EQ(p.z, 0.01f);
    EXPECT_EQ(Cal::tuningPoint(11).y, 66.0f);
    EXPECT_NEAR(Cal::tuneCutoff(72.0f), 70.5f, 1e-4f);
    Cal::resetTuningTable();
    EXPECT_EQ(Cal::tuningPoint(12).y, 72.0f);
}

// The shared power of two: within 1.6e-4 relative (0.0027 semitones) of the
// exact one, exact at the integers the rounding meets, and the rounding
// sends ties to even.
TEST(FastMath, TheCubicPowerOfTwoStaysWithinItsBound) {
    double worst = 0.0;
    for (float x = -20.0f; x <= 20.0f; x += 0.00137f) {
        const double exact = std::exp2(double(x));
        worst = std::max(worst, std::fabs(ZT_FastMath::fastExp2(x) / exact - 1.0));
    }
    EXPECT_LT(worst, 1.6e-4);
    EXPECT_EQ(ZT_FastMath::fastExp2(0.0f), 1.0f);
    EXPECT_NEAR(ZT_FastMath::fastExp2(3.0f), 8.0f, 1e-5f);
    EXPECT_EQ(ZT_FastMath::roundedFloor(2.0f), 2.0f);  // 1.5 -> 2
    EXPECT_EQ(ZT_FastMath::roundedFloor(3.0f), 2.0f);  // 2.5 -> 2
    EXPECT_EQ(ZT_FastMath::roundedFloor(-0.3f), -1.0f);
    EXPECT_TRUE(std::isnan(ZT_FastMath::fastExp2(std::nanf(""))));
    EXPECT_GT(ZT_FastMath::fastExp2(1000.0f), 1e37f);
}
