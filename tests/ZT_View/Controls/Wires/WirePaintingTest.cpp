// The cable shapes and painters of the patch wires: the curve's point
// counts and shape, the shader of "natural" against a Python
// transcription, the run image of the paint thread against the direct
// paint, and what the direct painter draws for the weights and
// transparencies.
#include <gtest/gtest.h>

#include "ZT_View/Controls/Wires/ZT_WirePaintThread.h"
#include "ZT_View/Controls/Wires/ZT_WirePainting.h"
#include "ZT_View/Graphics/ZT_Colour.h"
#include "ZT_View/Graphics/ZT_Context.h"
#include "tests/ZT_View/Controls/Wires/WireOracle.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace ZT_Wires;

// Records the colours and primitives of the direct painter.
class WirePaintRecorder final : public ZT_Context {
public:
    bool hasNativeContext() override { return false; }
    void setColourRGBA(float r, float g, float b, float a) override {
        colours.push_back({r, g, b, a});
        ZT_Context::setColourRGBA(r, g, b, a);
    }
    void drawLine(vec2* a, vec2* b, float width) override { lines.push_back({*a, *b, width}); }
    void strokeCircle(vec2* c, float radius, float width) override {
        circles.push_back({*c, {radius, 0}, width});
    }
    void strokePath(vec2* points, int count, bool closed, float width) override {
        strokes.push_back(width);
    }
    struct Colour {
        float r, g, b, a;
    };
    struct Line {
        vec2 a, b;
        float width;
    };
    std::vector<Colour> colours;
    std::vector<Line> lines;
    std::vector<Line> circles;
    std::vector<float> strokes;
};

class WireTestCanvas final : public ZT_Context {
public:
    bool hasNativeContext() override { return false; }
};

TEST(WireCurve, PointCountsAndShape) {
    struct Case {
        vec2 a, b;
        int32_t raw;
        const char* why;
    };
    const Case cases[] = {
        {{0, 0}, {100, 0}, 16, "100 units: a tenth is 10, raised to 16"},
        {{0, 0}, {1000, 0}, 64, "1000 units: a tenth is 100, limited to 64"},
        {{0, 0}, {300, 400}, 50, "500 units: 50"},
        {{0, 0}, {0, 0}, 16, "no distance still gives 16"},
    };
    for (const Case& c : cases) EXPECT_EQ(curvePointCount(c.a, c.b), c.raw) << c.why;

    vec2 pts[kMaxCurvePoints];
    // Equal x: a straight line from the upper end to the lower one.
    int32_t n = computeWireCurve(pts, {50, 300}, {50, 20});
    ASSERT_GE(n, 2);
    for (int32_t i = 0; i < n; ++i) EXPECT_FLOAT_EQ(pts[i].x, 50.0f);
    EXPECT_EQ(pts[0], (vec2{50, 20}));
    EXPECT_EQ(pts[n - 1], (vec2{50, 300}));
    // Different x: from the upper end to the lower one, sagging towards the
    // control point 60 below the lower end (midpoint x).
    n = computeWireCurve(pts, {0, 100}, {200, 100});
    ASSERT_GE(n, 3);
    // Equal y: the end point is the upper one, so the curve starts there.
    EXPECT_NEAR(pts[0].x, 200.0f, 1e-3);
    EXPECT_NEAR(pts[n - 1].x, 0.0f, 1e-3);
    EXPECT_NEAR(pts[n - 1].y, 100.0f, 1e-3);
    float lowest = 0.0f;
    for (int32_t i = 0; i < n; ++i) lowest = std::max(lowest, pts[i].y);
    EXPECT_NEAR(lowest, 130.0f, 1.0f);  // half-way to the control point at y 160
    // The control point lies only the distance below a much higher upper end.
    n = computeWireCurve(pts, {0, 0}, {10, 500});
    for (int32_t i = 0; i < n; ++i) EXPECT_LE(pts[i].y, 500.0f + 1e-3f);
}

TEST(WireShader, MatchesThePythonTranscription) {
    const std::vector<vec2> cable = {{20, 20}, {60, 45}, {100, 50}, {140, 40}, {180, 18}};
    const Shading shading{0.05f, 0.35f, 0.35f, 0.18f};
    const float radius = 0.94f * 9.0f;
    std::vector<vec2> probes;
    for (float y = 10; y <= 60; y += 2.5f)
        for (float x = 5; x <= 195; x += 7.5f) probes.push_back({x, y});
    probes.push_back({20, 20});  // on a cable point: the offset falls back to the light
    std::ostringstream command;
    command.precision(9);
    command << "shade " << radius << " " << shading.ambientLightOffset << " " << shading.roundness
            << " " << shading.lightNShadow << " " << shading.highLight << " 0.9 0.3 0.1";
    for (vec2 p : cable) command << " " << p.x << " " << p.y;
    command << " ;";
    for (vec2 p : probes) command << " " << p.x << " " << p.y;
    const std::vector<std::string> answer = ZT_WireTest::askWireOracle({command.str()});
    ASSERT_EQ(answer.size(), 1u) << "python3 did not answer";
    std::istringstream values(answer[0]);
    const ZT_WireShader shader(cable.data(), static_cast<uint32_t>(cable.size()), radius, shading);
    int32_t differing = 0;
    for (vec2 p : probes) {
        const vec2 probe = p;
        ZT_Colour c;
        c.setRGBA(0.9f, 0.3f, 0.1f, 0.5f);
        shader.shade(&p, &c);
        double r = 0, g = 0, b = 0;
        values >> r >> g >> b;
        if (std::fabs(c.getRed() - r) > 2e-4 || std::fabs(c.getGreen() - g) > 2e-4 ||
            std::fabs(c.getBlue() - b) > 2e-4)
            ++differing, ADD_FAILURE() << "at " << probe.x << ", " << probe.y << ": " << c.getRed()
                                       << " " << c.getGreen() << " " << c.getBlue() << " against "
                                       << r << " " << g << " " << b;
        EXPECT_FLOAT_EQ(c.getAlpha(), 0.5f);
    }
    EXPECT_EQ(differing, 0);
    // The comparison can fail: a shader with another highlight weight differs.
    const ZT_WireShader other(cable.data(), static_cast<uint32_t>(cable.size()), radius,
                              Shading{0.05f, 0.35f, 0.35f, 0.9f});
    ZT_Colour a, b;
    vec2 onTop = {60, 44};
    a.setRGBA(0.9f, 0.3f, 0.1f, 1);
    b.setRGBA(0.9f, 0.3f, 0.1f, 1);
    shader.shade(&onTop, &a);
    other.shade(&onTop, &b);
    EXPECT_NE(a.getBlue(), b.getBlue());
}

TEST(WireShader, SurvivesACableWithoutPoints) {
    const ZT_WireShader empty(nullptr, 0, 3.0f, Shading{});
    ZT_Colour c;
    c.setRGBA(1, 1, 1, 1);
    vec2 p = {5, 5};
    empty.shade(&p, &c);  // logged; the offset falls back to the light direction
    // e = 0, h = 1, k = 1: lum = 0.35 x 0.95 + 0.05, spec = 0.4 x 0.18.
    EXPECT_NEAR(c.getRed(), 0.35f * 0.95f + 0.05f + 0.4f * 0.18f, 1e-6);
}

TEST(WirePainting, ACachedRunImageEqualsTheDirectPaint) {
    vec2 pts[kMaxCurvePoints];
    const int32_t n = computeWireCurve(pts, {30, 20}, {170, 90});
    ZT_WireImage image;
    ZT_WirePaintJob job;
    job.owner = &image;
    job.image = &image;
    job.count = n;
    std::copy(pts, pts + n, job.points);
    job.red = 0.2f, job.green = 0.7f, job.blue = 0.3f, job.alpha = 0.5f;
    job.rect = wireBounds(pts, n, kWireMargin);
    job.width = weightWidth(kNatural);
    image.pending = true;
    ZT_WirePaintThread::paintJob(job);
    EXPECT_FALSE(image.pending);
    ASSERT_TRUE(image.image.isComplete());
    EXPECT_FALSE(image.image.getRuns().empty());

    const int32_t w = static_cast<int32_t>(job.rect.w), h = static_cast<int32_t>(job.rect.h);
    WireTestCanvas direct, expanded;
    direct.setSize(w, h);
    direct.setOrigin(-job.rect.x, -job.rect.y);
    paintWireUsingFillPath(&direct, pts, n, job.red, job.green, job.blue, job.alpha, true,
                           job.width, Shading{});
    expanded.setSize(w, h);
    image.image.expandInto(&expanded);
    ASSERT_EQ(
        0, std::memcmp(direct.getPixels(), expanded.getPixels(), static_cast<size_t>(w * h * 4)));
    int32_t covered = 0;
    for (int32_t i = 0; i < w * h; ++i) covered += direct.getPixels()[i * 4 + 3] != 0;
    EXPECT_GT(covered, 100);

    // A context that cannot be made leaves no image and clears the flag.
    ZT_WireImage failing;
    job.image = &failing;
    job.makeContext = [](int32_t, int32_t) -> ZT_Context* { return nullptr; };
    failing.pending = true;
    ZT_WirePaintThread::paintJob(job);
    EXPECT_FALSE(failing.pending);
    EXPECT_FALSE(failing.image.isComplete());
}

TEST(WirePainting, DirectPainterWeightsAndTransparencies) {
    vec2 pts[kMaxCurvePoints];
    const int32_t n = computeWireCurve(pts, {0, 0}, {300, 0});
    const ZT_Rect all = {-50, -50, 400, 200};
    ZT_Colour cable;
    cable.setRGBA(1.0f, 0.5f, 0.0f, 0.8f);
    {
        // "ghosted": edge and cable colours at alpha 0.2, lines of width 1.
        WirePaintRecorder r;
        paintWireDirect(all, &r, pts, n, &cable, kSlim, kGhosted, Shading{});
        ASSERT_FALSE(r.colours.empty());
        for (const auto& c : r.colours) EXPECT_NEAR(c.a, 0.2f, 1e-6);
        ASSERT_FALSE(r.lines.empty());
        for (const auto& l : r.lines) EXPECT_EQ(l.width, 1.0f);
        EXPECT_EQ(r.colours.size(), 7u);                             // seven strands
        EXPECT_EQ(r.lines.size(), 7u * static_cast<size_t>(n - 1));  // one line per segment
        EXPECT_EQ(r.circles.size(), 14u);                            // both end caps
    }
    {
        // "solid": the cable keeps its own alpha in the middle strand, the
        // edge is opaque, lines of width 2.
        WirePaintRecorder r;
        paintWireDirect(all, &r, pts, n, &cable, kThick, kSolid, Shading{});
        ASSERT_EQ(r.colours.size(), 9u);
        EXPECT_NEAR(r.colours[4].a, 0.8f, 1e-5);
        EXPECT_NEAR(r.colours[0].a, 0.8f + 0.2f * (8.0f / 9.0f), 1e-5);
        EXPECT_EQ(r.lines.front().width, 2.0f);
    }
    {
        // "hair": stroked with the square root of the transparency's alpha.
        WirePaintRecorder r;
        paintWireDirect(all, &r, pts, n, &cable, kHair, kSeeThru, Shading{});
        ASSERT_EQ(r.colours.size(), 1u);
        EXPECT_NEAR(r.colours[0].a, std::sqrt(0.5f), 1e-6);
        EXPECT_EQ(r.strokes, std::vector<float>{1.0f});
    }
    {
        // A repaint at one end of a long cable (it runs from its upper end,
        // here the end point at x 1000): only the segments near it, one more
        // at each side, and only the first point's caps.
        vec2 longCable[kMaxCurvePoints];
        const int32_t m = computeWireCurve(longCable, {0, 0}, {1000, 0});
        int32_t first = 0, last = 0;
        const ZT_Rect end = {960, -20, 60, 40};
        ASSERT_TRUE(findVisibleWireRange(end, longCable, m, &first, &last));
        EXPECT_EQ(first, 0);
        EXPECT_LT(last, m - 1);
        WirePaintRecorder r;
        paintWireDirect(end, &r, longCable, m, &cable, kSlim, kSeeThru, Shading{});
        if (last - first >= 5) {
            EXPECT_EQ(r.lines.size(), 7u * static_cast<size_t>(last - first));
            EXPECT_EQ(r.circles.size(), 7u);
            for (const auto& c : r.circles) EXPECT_EQ(c.a, longCable[0]);
        }
        EXPECT_FALSE(findVisibleWireRange({400, 500, 10, 10}, longCable, m, &first, &last));
    }
}

}  // namespace
