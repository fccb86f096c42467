// Fitting text into a width and word-wrapped blocks, on a context that
// measures every byte as one unit wide (scaled) and records what it draws;
// UTF-8 texts are cut on character boundaries and stay in their buffers.
#include <gtest/gtest.h>

#include "tests/ZT_View/RenderTestSupport.h"
#include "tests/ZentrixFrame/LogCapture.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

class TextFittingContext : public ZT_Test::TestContext {
public:
    float unit = 1.0f;  // pixels per byte
    struct Drawn {
        std::string text;
        ZT_Rect rect;
        int hAlign, vAlign;
    };
    std::vector<Drawn> drawn;
    float getTextWidth(const char* text) override {
        return static_cast<float>(std::strlen(text)) * unit * getScaleFactor();
    }
    void drawTextNative(const char* text, ZT_Rect* rect, int hAlign, int vAlign) override {
        drawn.push_back({text, *rect, hAlign, vAlign});
    }
};

bool textFittingValidUtf8(const std::string& s) {
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        const size_t n = c < 0x80         ? 1
                         : (c >> 5) == 6  ? 2
                         : (c >> 4) == 14 ? 3
                         : (c >> 3) == 30 ? 4
                                          : 0;
        if (n == 0 || i + n > s.size()) return false;
        for (size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        i += n;
    }
    return true;
}

std::string textFittingRepeated(const std::string& piece, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += piece;
    return s;
}

TEST(TextFitting, FontSizeIsFloorOfScaleTimesSize) {
    TextFittingContext c;
    c.setFontSize(9);
    c.setScaleFactor(2.0f);
    EXPECT_EQ(c.getFontSize(), 18.0f);
    c.setScaleFactor(1.5f);
    EXPECT_EQ(c.getFontSize(), 13.0f);
    EXPECT_EQ(c.getTextWidthUnscaled("abcd"), 4.0f);
}

TEST(TextFitting, ShortenTextMiddle) {
    TextFittingContext c;
    const std::string twenty = "abcdefghijklmnopqrst";
    // Width 20, minus the slack 12: twice 6, so 10 characters fit.
    EXPECT_STREQ(c.shortenTextMiddle(twenty.c_str(), 6.0f), "abcde...st");
    EXPECT_STREQ(c.shortenTextMiddle(twenty.c_str(), 6.65f), "abcde...rst");  // 11: odd
    EXPECT_STREQ(c.shortenTextMiddle(twenty.c_str(), 3.0f), "abcde");         // 5: no dots
    EXPECT_STREQ(c.shortenTextMiddle(twenty.c_str(), 12.0f), twenty.c_str());
    EXPECT_STREQ(c.shortenTextMiddle(twenty.c_str(), 0.0f), "");
    EXPECT_STREQ(c.shortenTextMiddle("", 0.0f), "");

    // Two-byte characters: every cut moves to a character boundary.
    const std::string umlauts = textFittingRepeated("\xC3\xA4", 10);  // 20 bytes
    const std::string half = c.shortenTextMiddle(umlauts.c_str(), 6.0f);
    EXPECT_TRUE(textFittingValidUtf8(half)) << half;
    EXPECT_EQ(half, "\xC3\xA4\xC3\xA4...\xC3\xA4");
    const std::string start = c.shortenTextMiddle(umlauts.c_str(), 3.0f);
    EXPECT_EQ(start, "\xC3\xA4\xC3\xA4");

    // A text longer than the buffer: at most 255 bytes, whole characters.
    const std::string longText = textFittingRepeated("\xE2\x82\xAC", 120);  // 360 bytes
    const std::string fitted = c.shortenTextMiddle(longText.c_str(), 1000.0f);
    EXPECT_LE(fitted.size(), 255u);
    EXPECT_TRUE(textFittingValidUtf8(fitted));
    EXPECT_EQ(fitted.size(), 255u);  // 85 whole euro signs
}

TEST(TextFitting, ShortenTextFront) {
    TextFittingContext c;
    EXPECT_EQ(c.shortenTextFront("fits", 10.0f), "fits");
    EXPECT_EQ(c.shortenTextFront("abcdefghij", 0.0f), "...fghij");
    const std::string cut = c.shortenTextFront("abcdefghijklmnop", 2.0f);
    EXPECT_EQ(cut, "...jklmnop");  // the first that fits: width 10 - 8 <= 2
    // Nothing fits: the loop ends with nothing left to drop.
    EXPECT_EQ(c.shortenTextFront("abc", -100.0f), "...");
    const std::string umlauts =
        c.shortenTextFront(textFittingRepeated("\xC3\xA4", 8).c_str(), 1.0f);
    EXPECT_TRUE(textFittingValidUtf8(umlauts)) << umlauts;
    EXPECT_EQ(umlauts.substr(0, 3), "...");
}

TEST(TextFitting, BlocksWrapAtSpacesAndLineEnds) {
    TextFittingContext c;
    c.setSize(100, 100);
    ZT_Rect r = {0, 0, 5, 40};
    // "aa bb" is 5 wide, "aa bb cc" 8: two lines.
    EXPECT_EQ(c.drawTextBlock("aa bb cc", &r, 1, 10.0f), 20.0f);
    ASSERT_EQ(c.drawn.size(), 2u);
    EXPECT_EQ(c.drawn[0].text, "aa bb");
    EXPECT_EQ(c.drawn[1].text, "cc");
    EXPECT_EQ(c.drawn[1].rect.y, 10.0f);
    EXPECT_EQ(c.drawn[0].hAlign, 1);
    EXPECT_EQ(c.drawn[0].vAlign, 0);

    c.drawn.clear();
    ZT_Rect wide = {0, 0, 50, 40};
    EXPECT_EQ(c.drawTextBlock("one\n\rtwo\r\nthree", &wide, 0, 10.0f), 30.0f);
    ASSERT_EQ(c.drawn.size(), 3u);
    EXPECT_EQ(c.drawn[1].text, "two");

    c.drawn.clear();
    EXPECT_EQ(c.drawTextBlock("", &wide, 0, 10.0f), 0.0f);
    EXPECT_TRUE(c.drawn.empty());

    // A word wider than the block is a line of its own, drawn as far as the
    // clip lets it.
    EXPECT_EQ(c.drawTextBlock("enormousword x", &r, 0, 10.0f), 20.0f);
    EXPECT_EQ(c.drawn[0].text, "enormousword");
    // The clip is the block's rectangle while it draws, and restored.
    EXPECT_EQ(c.getClipRect().w, 100.0f);
}

TEST(TextFitting, LongLinesEndOnCharacterBoundariesAndBlocksStopAt2000Lines) {
    TextFittingContext c;
    c.setSize(10, 10);
    ZT_Rect wide = {0, 0, 10000, 100};
    const std::string umlauts = textFittingRepeated("\xC3\xA4", 100);  // 200 bytes, no space
    c.drawTextBlock(umlauts.c_str(), &wide, 0, 10.0f);
    ASSERT_EQ(c.drawn.size(), 2u);
    EXPECT_EQ(c.drawn[0].text.size(), 126u);  // 127 would cut a character
    EXPECT_TRUE(textFittingValidUtf8(c.drawn[0].text));
    EXPECT_EQ(c.drawn[0].text.size() + c.drawn[1].text.size(), 200u);

    ZT_Test::LogCapture log;
    c.drawn.clear();
    ZT_Rect tall = {0, 0, 10, 100000};
    c.drawTextBlock(textFittingRepeated("a\n", 2500).c_str(), &tall, 0, 1.0f);
    EXPECT_EQ(c.drawn.size(), 2000u);
    EXPECT_NE(log.text().find("lots of iterations..."), std::string::npos);
}

}  // namespace
