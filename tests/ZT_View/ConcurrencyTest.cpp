// The cable painter fills on its own thread while the main thread paints:
// the renderer's scratch storage must not be shared between them.
#include <gtest/gtest.h>

#include "tests/ZT_View/RenderTestSupport.h"

#include <cmath>
#include <thread>
#include <vector>

using ZT_Test::TestContext;

namespace {

// Strokes (outline buffer), circles and arcs (shape polygon) and a large
// polygon (edge table): every piece of scratch storage in use.
void paintScene(TestContext& c, int variant) {
    c.clear();
    c.setColourRGBA(0.9f, 0.5f, 0.2f, 0.8f);
    std::vector<vec2> wave;
    for (int i = 0; i < 300; ++i)
        wave.push_back({static_cast<float>(i) * 0.4f,
                        40.0f + 30.0f * std::sin(static_cast<float>(i + variant) * 0.05f)});
    c.strokePath(wave.data(), static_cast<int>(wave.size()), false, 2.5f);
    vec2 centre = {60.0f + static_cast<float>(variant), 40.0f};
    c.fillCircle(&centre, 25.0f);
    c.fillArc(&centre, 28.0f, 33.0f, -135.0f, 100.0f + static_cast<float>(variant));
    std::vector<vec2> star;
    for (int i = 0; i < 400; ++i) {
        float a = static_cast<float>(i) * 0.0157f;
        float r = (i % 2) ? 10.0f : 38.0f;
        star.push_back({60 + r * std::sin(a), 40 - r * std::cos(a)});
    }
    c.fillPath(star.data(), static_cast<int>(star.size()));
}

}  // namespace

TEST(Concurrency, TwoThreadsPaintTheSamePixelsAsOneAlone) {
    std::vector<uint8_t> expected[2];
    for (int v = 0; v < 2; ++v) {
        TestContext c(120, 80);
        paintScene(c, v);
        expected[v] = c.bytes();
    }
    bool same[2] = {true, true};
    auto worker = [&](int v) {
        TestContext c(120, 80);
        for (int round = 0; round < 40 && same[v]; ++round) {
            paintScene(c, v);
            same[v] = c.bytes() == expected[v];
        }
    };
    std::thread cablePainter(worker, 1);
    worker(0);
    cablePainter.join();
    EXPECT_TRUE(same[0]);
    EXPECT_TRUE(same[1]);
}
