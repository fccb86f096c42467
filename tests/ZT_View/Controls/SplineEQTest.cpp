// The spline EQ view: its biquads, responses, rational tan and natural
// spline against numpy and scipy (tests/ZT_View/Controls/oracles/), the
// port mappings of frequency and Q, the zero line of a flat EQ, a handle
// drag to 440 Hz, host values that arrive under the pointer, and a draw
// that allocates nothing once the first has sized its buffers.
#include <gtest/gtest.h>

#include "ZT_View/Controls/EQ/ZT_EQMath.h"
#include "ZT_View/Controls/EQ/ZT_SplineEQMath.h"
#include "ZT_View/Controls/EQ/ZT_View_SplineEQ.h"
#include "ZentrixFrame/ZT_parameter.h"
#include "tests/ZT_View/Controls/ControlsRig.h"
#include "tests/support/AllocationCounter.h"  // this program's counting operator new
#include "tests/support/TestSupport.h"

#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

using ZT_ControlsTest::ControlsEditor;
using ZT_Test::TestViewMan;

namespace {

std::string splineNumbers(const std::vector<float>& v) {
    std::string s = "[";
    char n[40];
    for (size_t i = 0; i < v.size(); ++i) {
        std::snprintf(n, sizeof n, "%s%.9g", i ? "," : "", static_cast<double>(v[i]));
        s += n;
    }
    return s + "]";
}

// The number after "key": in the oracle's one-line JSON (NAN when absent).
double splineOracleField(const std::string& json, const std::string& key) {
    const size_t at = json.find("\"" + key + "\":");
    return at == std::string::npos ? NAN : std::atof(json.c_str() + at + key.size() + 3);
}

// A spline EQ view at (0, 0, 400, 200) over "S:" parameters of bands 1..4
// (pitch 0..120, gain -12..12, Q 0..100).
struct SplineEQEditor {
    ControlsEditor e;
    ZT_View_SplineEQ* view = nullptr;
    int32_t port[24] = {};
    SplineEQEditor() {
        for (int32_t b = 0; b < 4; ++b) {
            const std::string n = std::to_string(b + 1);
            port[b] =
                e.door().addParameter("S", ("F" + n).c_str(), k_float, 0, 120, 36.0f + 12 * b);
            port[8 + b] = e.door().addParameter("S", ("G" + n).c_str(), k_float, -12, 12, 0);
            port[16 + b] = e.door().addParameter("S", ("Q" + n).c_str(), k_float, 0, 100, 50);
        }
        e.open([&](TestViewMan& v, ZT_ViewControl* root) {
            view =
                ControlsEditor::make<ZT_View_SplineEQ>(v, root, "SplineEQ_View", {0, 0, 400, 200});
            for (int32_t b = 0; b < 4; ++b)
                for (int32_t k : {b, 8 + b, 16 + b})
                    view->connectParameterPort(k, e.parameter(port[k]));
            view->setEditFlags(0);
        });
    }
    void draw() {
        std::unique_ptr<ZT_Context> c(e.vm->createGraphicsContext(400, 200));
        view->draw(c.get());
    }
    vec2 handle(int32_t b) { return view->handlePoints()[size_t(b)]; }
};

}  // namespace

TEST(SplineEQ, BiquadsResponsesTanAndSplineMatchNumpyAndScipy) {
    namespace M = ZT_SplineEQMath;
    struct Band {
        int32_t type;
        float frequency, gain, q;
    };
    // A peak of each sharpness, both shelves boosting and cutting, and
    // bands at the ends of the axis, where the rational tan is least exact.
    const Band bands[] = {{M::kPeak, 1000, 6, 1},       {M::kPeak, 100, -12, 12},
                          {M::kPeak, 15000, 9, 0.1f},   {M::kLowShelf, 200, 9, 2},
                          {M::kLowShelf, 30, -6, 0.5f}, {M::kHighShelf, 8000, -9, 0.7f},
                          {M::kHighShelf, 18000, 12, 4}};
    std::vector<float> frequencies;
    for (float f = 20; f <= 20000; f *= 1.035f) frequencies.push_back(f);
    std::string json = "{\"bands\":[";
    for (const Band& b : bands) {
        const M::Biquad s = M::bandBiquad(b.type, b.frequency, b.gain, b.q);
        std::vector<float> db;
        for (float f : frequencies) db.push_back(M::responseDb(s, f));
        char head[200];
        std::snprintf(
            head, sizeof head, "%s{\"type\":%d,\"frequency\":%.9g,\"gain\":%.9g,\"q\":%.9g,",
            &b == bands ? "" : ",", b.type, double(b.frequency), double(b.gain), double(b.q));
        char coefficients[300];
        std::snprintf(coefficients, sizeof coefficients,
                      "\"coefficients\":[%.17g,%.17g,%.17g,%.17g,%.17g,%.17g],", s.b0, s.b1, s.b2,
                      s.a0, s.a1, s.a2);
        json += head;
        json += coefficients;
        json +=
            "\"frequencies\":" + splineNumbers(frequencies) + ",\"db\":" + splineNumbers(db) + "}";
    }
    std::vector<float> u, tans;
    for (float f : frequencies) {
        u.push_back(std::numbers::pi_v<float> * f / 48000.0f);
        tans.push_back(ZT_EQMath::rationalTan(u.back()));
    }
    json += "],\"tan\":{\"u\":" + splineNumbers(u) + ",\"values\":" + splineNumbers(tans) + "},";
    // 202 knots of a peak's response, as the view samples it; then the
    // same with two pairs of equal x (a handle's column on a grid column).
    json += "\"splines\":[";
    for (int32_t variant = 0; variant < 2; ++variant) {
        std::vector<vec2> knots;
        const M::Biquad s = M::bandBiquad(M::kPeak, 1000, 9, 3);
        for (int32_t i = 0; i < 202; ++i) {
            float x = 2.0f * i;
            if (variant == 1 && (i == 50 || i == 120)) x = 2.0f * (i - 1);
            knots.push_back({x, M::responseDb(s, M::xToFrequency(x, 402))});
        }
        M::Spline spline;
        spline.build(knots);
        std::vector<float> xs, ys, kx, ky;
        for (float X = 0; X < 402; X += 1.0f) {
            xs.push_back(X);
            ys.push_back(spline.evaluate(X));
        }
        std::string knotText = "[";
        for (size_t i = 0; i < knots.size(); ++i) {
            char k[64];
            std::snprintf(k, sizeof k, "%s[%.9g,%.9g]", i ? "," : "", double(knots[i].x),
                          double(knots[i].y));
            knotText += k;
        }
        json += std::string(variant ? "," : "") + "{\"knots\":" + knotText +
                "],\"x\":" + splineNumbers(xs) + ",\"y\":" + splineNumbers(ys) + "}";
    }
    json += "]}";
    ZT_Test::TempDir dir;
    const std::string casePath = (dir.path() / "spline-eq-case.json").string();
    std::ofstream(casePath) << json;
    const std::string script =
        (ZT_Test::sourceDir() / "tests/ZT_View/Controls/oracles/spline_eq_oracle.py").string();
    // Debian's interpreter, where python3-numpy and python3-scipy live.
    FILE* pipe = popen(("/usr/bin/python3 '" + script + "' '" + casePath + "'").c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string answer;
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) answer += buffer;
    const int status = pclose(pipe);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 77)
        GTEST_SKIP() << "numpy or scipy missing: " << answer;
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << answer;
    RecordProperty("oracle", answer);
    // Measured: the rational tan within 4.3e-7 of numpy's over 20 Hz to
    // 20 kHz, the responses within 3e-5 dB of freqz over the same formulas.
    // A relative error e of tan moves a band's frequency by about e, and
    // the steepest flank in the table (Q 12, 12 dB) changes by under 0.5 dB
    // per 1 % of frequency: 1e-6 of tan allows 5e-5 dB; 1e-3 dB leaves room
    // for the float rounding of the sampled frequencies.
    EXPECT_LT(splineOracleField(answer, "tan_relative"), 1e-6) << answer;
    EXPECT_LT(splineOracleField(answer, "db"), 1e-3) << answer;
    EXPECT_LT(splineOracleField(answer, "coefficients"), 1e-5) << answer;
    // Distinct knots: scipy's natural spline to float rounding. Equal
    // knots: scipy takes each x once; ours keeps both with a flat interval
    // between, which bends the curve next to them by a few hundredths of
    // a point at most.
    EXPECT_LT(splineOracleField(answer, "spline0"), 1e-3) << answer;
    EXPECT_LT(splineOracleField(answer, "spline1"), 0.1) << answer;
}

TEST(SplineEQ, PortMappingsOfPitchAndQ) {
    namespace M = ZT_SplineEQMath;
    EXPECT_FLOAT_EQ(M::frequencyFromPitch(36), 440);
    EXPECT_FLOAT_EQ(M::pitchFromFrequency(440), 36);
    EXPECT_FLOAT_EQ(M::qFromPortValue(50), 4);
    EXPECT_FLOAT_EQ(M::qFromPortValue(0), 0.1f);
    EXPECT_FLOAT_EQ(M::qFromPortValue(100), 12);
    EXPECT_NEAR(M::portValueFromQ(4), 50, 1e-3);
    EXPECT_NEAR(M::xToFrequency(384, 384), 19866, 1);
    EXPECT_NEAR(M::frequencyToX(20, 384), 0, 1e-4);
}

TEST(SplineEQ, AFlatEQLiesOnTheZeroLineAndADragTo440HzSends36) {
    SplineEQEditor s;
    s.draw();
    const ZT_Rect in = s.view->innerRect();
    const float zero = in.h / 2;
    ASSERT_FALSE(s.view->mixedCurve().empty());
    for (const vec2& p : s.view->mixedCurve()) ASSERT_NEAR(p.y, zero, 1e-3) << p.x;
    // Band 2 (pitch 60) dragged to the column of 440 Hz.
    const vec2 h = s.handle(2);
    // The column that the drag's mapping (an exact 2^x over the fastLog2
    // ends) reads as 440 Hz.
    const float lo = ZT_EQMath::fastLog2(20), hi = ZT_EQMath::fastLog2(20000);
    const float target = in.x + (std::log2(440.0f) - lo) / (hi - lo) * in.w;
    // Straight to the view: the view manager rounds the pointer to whole
    // points, a third of a semitone here.
    ASSERT_TRUE(s.view->mouseDown(h, 0));
    s.view->mouseDrag({target, h.y}, 0);
    s.view->mouseUp({target, h.y}, 0);
    EXPECT_NEAR(s.e.door().value(s.port[2]), 36, 1e-3);
}

TEST(SplineEQ, HostValuesUnderThePointerAreKeptUntilItLeaves) {
    SplineEQEditor s;
    s.draw();
    const vec2 h = s.handle(1);
    s.view->mouseOver(h, h);
    ASSERT_TRUE(s.view->isHovering());
    float gain = 7;
    s.view->setParameterValue(9, &gain);
    EXPECT_FLOAT_EQ(s.view->band(1).gain, 0) << "not moved under the pointer";
    s.view->mouseExit();
    EXPECT_FLOAT_EQ(s.view->band(1).gain, 7) << "applied once the pointer left";
}

TEST(SplineEQ, ADrawAfterTheFirstAllocatesNothing) {
    SplineEQEditor s;
    // Fills, curves and handles in colours, so that every path is drawn.
    for (int32_t slot = 0; slot < 15; ++slot)
        s.view->setProperty("colours", slot, slot % 2 ? "orange" : "white");
    for (int32_t b = 0; b < 4; ++b) {
        float gain = b % 2 ? -6.0f : 9.0f;
        s.view->setParameterValue(8 + b, &gain);
    }
    std::unique_ptr<ZT_Context> c(s.e.vm->createGraphicsContext(400, 200));
    s.view->draw(c.get());
    ZT_Test::AllocationCount count(true);
    s.view->draw(c.get());
    EXPECT_EQ(count.news(), 0);
    EXPECT_EQ(count.mallocs(), 0);
    EXPECT_EQ(count.trackedAllocations(), 0);
}
