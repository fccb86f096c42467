// UTF-16 text and number scanning at the VST3 boundary.
#include <gtest/gtest.h>

#include "Platform/VST3/ZT_Vst3String.h"

// Inside a namespace of its own, so that the using-directive stays in this
// file when several test files are compiled as one unit.
namespace ZT_Vst3TextTest {

using namespace ZT_Vst3;

TEST(Vst3Text, ScanFloatReadsTheLeadingNumberOnly) {
    struct Case {
        const char16_t* text;
        bool ok;
        double value;
    };
    const Case cases[] = {
        {u"0.5", true, 0.5},   {u"  -3.25 dB", true, -3.25},  // white space skipped, unit ignored
        {u"+2", true, 2.0},                                   // a plus sign is a number too
        {u".5", true, 0.5},    {u"1e3Hz", true, 1000.0},
        {u"12,5", true, 12.0},  // a comma ends the number; it is no decimal point
        {u"", false, 0},       {u"dB 3", false, 0},
        {u"-", false, 0},      {u"nan", false, 0},     // no parameter can take these
        {u"inf", false, 0},    {u"\u00bd", false, 0},  // not ASCII
    };
    for (const Case& c : cases) {
        double v = 42.0;
        EXPECT_EQ(scanFloat(c.text, 128, v), c.ok) << toUtf8(c.text, 128);
        EXPECT_DOUBLE_EQ(v, c.ok ? c.value : 42.0) << toUtf8(c.text, 128);
    }
    double v = 0;
    EXPECT_FALSE(scanFloat(nullptr, 128, v));
    const char16_t unterminated[3] = {u'7', u'7', u'7'};
    ASSERT_TRUE(scanFloat(unterminated, 2, v));  // stops at maxUnits
    EXPECT_EQ(v, 77.0);
}

TEST(Vst3Text, ScanIntAndPrinting) {
    int64 n = 0;
    EXPECT_TRUE(scanInt(u" 127 ", 128, n));
    EXPECT_EQ(n, 127);
    EXPECT_TRUE(scanInt(u"-5.9", 128, n));
    EXPECT_EQ(n, -5);
    EXPECT_FALSE(scanInt(u"x1", 128, n));
    EXPECT_EQ(n, -5);

    TChar out[128];
    printFloat(0.5, 2, out, 128);
    EXPECT_EQ(toUtf8(out, 128), "0.50");
    printFloat(-1234.5678, 1, out, 128);
    EXPECT_EQ(toUtf8(out, 128), "-1234.6");
    printFloat(3.0, 0, out, 128);
    EXPECT_EQ(toUtf8(out, 128), "3");
    printInt(-42, out, 128);
    EXPECT_EQ(toUtf8(out, 128), "-42");
    printFloat(1.0 / 3.0, 4, out, 4);  // truncated to the field, terminated
    EXPECT_EQ(toUtf8(out, 128), "0.3");
}

TEST(Vst3Text, Utf16CopiesAreTerminatedAndKeepPairsWhole) {
    TChar field[4];
    EXPECT_EQ(copyUtf16("abcdef", field), 3u);
    EXPECT_EQ(toUtf8(field, 4), "abc");
    // U+1F3B9 takes two units; with room for only one after "ab" it is dropped whole.
    EXPECT_EQ(copyUtf16("ab\xF0\x9F\x8E\xB9", field), 2u);
    EXPECT_EQ(field[2], 0);
    TChar big[8];
    EXPECT_EQ(copyUtf16("ab\xF0\x9F\x8E\xB9", big), 4u);
    EXPECT_EQ(toUtf8(big, 8), "ab\xF0\x9F\x8E\xB9");
    EXPECT_EQ(copyUtf16("x", big, 0), 0u);

    // Broken input turns into U+FFFD instead of failing.
    EXPECT_EQ(toUtf16("a\xFF"
                      "b"),
              u"a\uFFFDb");
    const char16_t lone[] = {u'a', 0xD800, u'b', 0};
    EXPECT_EQ(toUtf8(lone, 128),
              "a\xEF\xBF\xBD"
              "b");
    EXPECT_EQ(toUtf8(nullptr, 128), "");

    const char16_t wide[] = {u'C', 0x0175, u'b', 0};
    EXPECT_EQ(narrowLowByte(wide, 128), "Cub");  // 0x0175 keeps its low byte 0x75
    EXPECT_EQ(length16(wide, 2), 2u);

    char ascii[5];
    copyAscii("Pulsemire", ascii);
    EXPECT_STREQ(ascii, "Puls");
}

}  // namespace ZT_Vst3TextTest
