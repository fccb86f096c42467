/*
 * Checks the UTF-16 string class from construction to output. Texts enter as UTF-8 or as UTF-16
 * units, grow by appending, and leave through toUTF8, the bounded toCString or the %S format. The
 * edge cases are malformed input, buffers too small for a whole character, overlong texts, and
 * misuse that must end the process.
 */
#include <gtest/gtest.h>

#include "ZentrixFrame/ZT_Format.h"
#include "ZentrixFrame/ZT_String.h"

#include <string>
#include <utility>
#include <vector>

TEST(ZTString, ConvertsUtf8ToUtf16AndBack) {
    // The literal is split because "e" is a hex digit and would otherwise extend the escape before
    // it.
    const char* text =
        "Gr\xC3\xBC\xC3\x9F"
        "e \xF0\x9F\x8E\xB9";  // "Grüße " and a keyboard emoji
    const ZT_String s(text);
    EXPECT_EQ(std::u16string(s.units()), u"Gr\u00FC\u00DFe \U0001F3B9");
    EXPECT_EQ(s.length(), 8u);  // the emoji is a surrogate pair
    EXPECT_EQ(s.toUTF8(), text);
}

TEST(ZTString, InvalidBytesBecomeOneQuestionMarkEach) {
    // One malformed byte spoils the whole text: even the valid "a" and "b" become question marks,
    // four bytes giving four marks.
    const ZT_String s("ab\xFF\xC3");
    EXPECT_EQ(s.toUTF8(), "????");
}

// toCString writes at most `capacity` bytes of whole characters, then a
// terminator; unpaired surrogates become '?'.
TEST(ZTString, ToCStringStopsAtWholeCharacters) {
    const ZT_String s(u"a\u00FC\u20AC");  // 1 + 2 + 3 bytes in UTF-8
    struct Case {
        size_t capacity;
        const char* expected;
    };
    const Case cases[] = {{0, ""},          {1, "a"},         {2, "a"},
                          {3, "a\xC3\xBC"}, {5, "a\xC3\xBC"}, {6, "a\xC3\xBC\xE2\x82\xAC"}};
    for (const Case& c : cases) {
        // The extra byte is for the terminator, and the 'Z' fill exposes one that was not written.
        // At capacity 5, "a" and the two-byte letter use 3 bytes; the next character needs 3 more,
        // so it is left out.
        std::vector<char> out(c.capacity + 1, 'Z');
        EXPECT_EQ(s.toCString(out.data(), c.capacity), std::string(c.expected).size());
        EXPECT_STREQ(out.data(), c.expected) << c.capacity;
    }
    const char16_t lone[] = {u'x', 0xD800, u'y', 0};
    EXPECT_EQ(ZT_String(lone).toUTF8(), "x?y");
}

TEST(ZTString, AppendWideAndCopies) {
    ZT_String s("Lead");
    s.appendWide(u" \u00C4");
    // The copy is taken between two appends to show that later changes to the source do not reach
    // it.
    ZT_String copy = s;
    s.appendWide(u"!");
    EXPECT_EQ(copy.toUTF8(), "Lead \xC3\x84");
    EXPECT_EQ(s.toUTF8(), "Lead \xC3\x84!");
    EXPECT_STREQ(s.className(), "ZT_String:");
    EXPECT_EQ(ZT_String().length(), 0u);
}

TEST(ZTString, PercentCapitalSPrintsNothingForEmptyOrOverlongTexts) {
    char out[64];
    const ZT_String empty("");
    EXPECT_EQ(ZT_STD::sprintv(out, "[%S]", &empty), 2);
    EXPECT_STREQ(out, "[]");
    // One unit over the longest text %S prints; the 10000 units below still come out, plus two
    // brackets.
    const std::u16string longText(10001, u'x');
    const ZT_String overlong(longText.c_str());
    EXPECT_EQ(ZT_STD::sprintv(out, "[%S]", &overlong), 2);
    const std::u16string limit(10000, u'x');
    const ZT_String atLimit(limit.c_str());
    std::vector<char> big(10010);
    EXPECT_EQ(ZT_STD::sprintv(big.data(), "[%S]", &atLimit), 10002);
}

TEST(ZTString, AssertionsStopTheProcess) {
    EXPECT_DEATH(ZT_String("x").appendWide(nullptr),
                 "Assert failed at .*ZT_String.cpp line [0-9]+: \"parameter error\"");
    // A string left without a buffer (here: moved from) is not valid to read.
    EXPECT_DEATH(
        {
            ZT_String a("x");
            ZT_String b(std::move(a));
            char out[8];
            ZT_STD::sprintv(out, "%S", &a);
        },
        "Assert failed at .*ZT_String.cpp line [0-9]+: \"string not valid\"");
}
