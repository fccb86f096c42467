// Run-length compressed image data: the runs a context yields, and the
// round trip through expansion.
#include <gtest/gtest.h>

#include "ZT_View/Graphics/ZT_ViewCompressedImageData.h"
#include "tests/ZT_View/RenderTestSupport.h"

#include <random>
#include <string>
#include <vector>

using ZT_Test::TestContext;

namespace {

void setAlpha(TestContext& c, int x, int y, uint8_t a) {
    uint8_t* p = c.getPixels() + (y * c.getStride() + x) * 4;
    p[0] = p[1] = p[2] = a / 2;
    p[3] = a;
}

// The runs as "x,y:length" texts.
std::vector<std::string> runs(TestContext& c) {
    ZT_ViewCompressedImageData data;
    data.compress(&c);
    EXPECT_TRUE(data.isComplete());
    std::vector<std::string> out;
    for (const auto& r : data.getRuns())
        out.push_back(std::to_string(r->x) + "," + std::to_string(r->y) + ":" +
                      std::to_string(r->length));
    return out;
}

}  // namespace

TEST(CompressedImageData, RunsCoverExactlyTheVisiblePixels) {
    TestContext clear(6, 3);
    EXPECT_TRUE(runs(clear).empty());
    TestContext none;  // no pixel buffer
    EXPECT_TRUE(runs(none).empty());

    TestContext c(6, 3);
    for (int x = 0; x < 6; ++x) setAlpha(c, x, 0, 255);  // a whole row
    setAlpha(c, 5, 1, 1);                                // the last column
    setAlpha(c, 4, 1, 9);
    setAlpha(c, 0, 2, 200);  // two spans, one transparent pixel apart
    setAlpha(c, 1, 2, 200);
    setAlpha(c, 3, 2, 7);
    EXPECT_EQ(runs(c), (std::vector<std::string>{"0,0:6", "4,1:2", "0,2:2", "3,2:1"}));
}

TEST(CompressedImageData, ExpansionRestoresTheVisiblePixels) {
    std::mt19937 random(5);
    TestContext source(37, 23);
    uint8_t* p = source.getPixels();
    for (int i = 0; i < 37 * 23; ++i) {
        const uint8_t a = random() % 3 == 0 ? 0 : static_cast<uint8_t>(random() % 256);
        for (int k = 0; k < 3; ++k) p[i * 4 + k] = static_cast<uint8_t>(random() % (a + 1));
        p[i * 4 + 3] = a;
    }
    p[4] = p[6] = p[7] = 0;  // a colour byte under alpha 0 is not kept
    p[5] = 77;
    ZT_ViewCompressedImageData data;
    data.compress(&source);
    TestContext target(37, 23);
    data.expandInto(&target);
    std::vector<uint8_t> expected = source.bytes();
    expected[5] = 0;
    EXPECT_EQ(target.bytes(), expected);

    // A smaller target takes what fits; the rest is skipped.
    TestContext small(10, 5);
    data.expandInto(&small);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 10; ++x) EXPECT_EQ(small.alpha(x, y), source.alpha(x, y));

    // Appending does not empty the list; clear does, with both flags.
    const size_t n = data.getRuns().size();
    data.compress(&source);
    EXPECT_EQ(data.getRuns().size(), 2 * n);
    data.setSecondFlag(true);
    data.clear();
    EXPECT_TRUE(data.getRuns().empty());
    EXPECT_FALSE(data.isComplete());
    EXPECT_FALSE(data.getSecondFlag());
}

TEST(CompressedImageData, RowsLongerThanARunSplitIntoSeveralRuns) {
    TestContext wide(70000, 1);
    for (int x = 0; x < 70000; ++x) setAlpha(wide, x, 0, 255);
    EXPECT_EQ(runs(wide), (std::vector<std::string>{"0,0:65535", "65535,0:4465"}));
    const uint32_t word = 0;
    ZT_ViewPixelRun empty(1, 2, &word, 0);  // logged, keeps nothing
    EXPECT_EQ(empty.pixels, nullptr);
    EXPECT_EQ(empty.length, 0);
}
