#include <gtest/gtest.h>

#include "ZentrixFrame/ZT_Strings.h"
#include "tests/ZentrixFrame/LogCapture.h"

#include <iconv.h>

#include <cstring>
#include <regex>
#include <string>
#include <vector>

using ZT_STD::readLine;
using ZT_STD::ZT_TextCursor;

TEST(CopyName, KeepsAtMost31CharactersAndTerminates) {
    char name[32];
    std::memset(name, 'Q', sizeof name);
    ZT_STD::copyName(name, "0123456789012345678901234567890123456789");
    EXPECT_STREQ(name, "0123456789012345678901234567890");

    std::memset(name, 'Q', sizeof name);
    ZT_STD::copyName(name, "abc");
    EXPECT_STREQ(name, "abc");
    EXPECT_EQ(name[4], 'Q');  // the rest is left as it was
}

namespace {

struct ReadResult {
    std::vector<std::string> lines;
    std::vector<int> results;
    int32_t lineCounter;
};

ReadResult readAll(const char* text, bool skipComments, int capacity = 255) {
    ZT_TextCursor cursor;
    cursor.text = text;
    cursor.skipComments = skipComments;
    ReadResult r;
    std::vector<char> out(size_t(capacity) + 1);
    for (int n; (n = readLine(cursor, out.data(), capacity)) != 0;) {
        r.results.push_back(n);
        r.lines.emplace_back(out.data());
    }
    r.lineCounter = cursor.line;
    return r;
}

}  // namespace

TEST(ReadLine, EachLineEndEndsALine) {
    const ReadResult r = readAll("a\r\nb", false);
    EXPECT_EQ(r.lines, (std::vector<std::string>{"a", "", "b"}));
    EXPECT_EQ(r.results, (std::vector<int>{2, 1, 2}));
    EXPECT_EQ(r.lineCounter, 3);
}

TEST(ReadLine, SkipsBlanksAndComments) {
    struct Case {
        const char* text;
        std::vector<std::string> lines;
        int32_t lineCounter;
    };
    const Case cases[] = {
        {"x = 1 // note\ny", {"x = 1 ", "y"}, 2},
        {"// only a comment\n", {""}, 1},
        {"   \tindented", {"indented"}, 1},
        // two newlines inside the comment, then the comment's line and the
        // rest of its last line each count once
        {"a /* one\ntwo\nthree */ b\nc", {"a ", "b", "c"}, 5},
        {"/**/x */y", {"", "y"}, 2},  // "/**/" does not close itself
        {"a /* never closed\n", {"a "}, 2},
    };
    for (const Case& c : cases) {
        const ReadResult r = readAll(c.text, true);
        EXPECT_EQ(r.lines, c.lines) << c.text;
        EXPECT_EQ(r.lineCounter, c.lineCounter) << c.text;
    }
}

TEST(ReadLine, LongLinesAreCutToTheCapacity) {
    const ReadResult r = readAll("abcdefgh\nxy", false, 3);
    EXPECT_EQ(r.lines, (std::vector<std::string>{"abc", "xy"}));
    EXPECT_EQ(r.results, (std::vector<int>{4, 3}));
}

TEST(Escaping, EscapeAndUnescape) {
    EXPECT_EQ(ZT_STD::escape("say \"hi\"\tnow\\"), "say \\\"hi\\\"\\tnow\\\\");
    EXPECT_EQ(ZT_STD::escape("a\nb\rc'"), "a\\nb\\rc\\'");

    struct Case {
        const char* escaped;
        const char* expected;
    };
    // The framework's text fields end lines with a carriage return.
    const Case cases[] = {
        {"\\r\\n", "\r"},
        {"\\n\\r", "\r"},
        {"\\n\\n", "\r\r"},
        {"\\r\\n\\r\\n", "\r\r"},
        {"\\t\\\"\\'", "\t\"'"},
        {"a\\\\b", "a\\b"},
        {"a\\xb", "a\\b"},
        {"end\\", "end\\"},
        // A meta block keeps "*/" inside a value apart as "*\/".
        {"1 *\\/ 2", "1 */ 2"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ZT_STD::unescape(c.escaped, std::strlen(c.escaped)), c.expected) << c.escaped;
    EXPECT_EQ(ZT_STD::unescape("abc\0def", 7), "abc");
    EXPECT_EQ(ZT_STD::unescape("abcdef", 3), "abc");
}

TEST(TrimAndSplit, PiecesAsDocumented) {
    EXPECT_EQ(ZT_STD::trim(" \t a b \r\n"), "a b");
    EXPECT_EQ(ZT_STD::trim(" \n "), "");
    EXPECT_EQ(ZT_STD::trimAll({" a ", "  ", "b"}, true), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(ZT_STD::trimAll({" a ", "  "}, false), (std::vector<std::string>{"a", ""}));

    EXPECT_EQ(ZT_STD::splitChar("a,,b\\,c", ','), (std::vector<std::string>{"a", "b\\,c"}));
    EXPECT_EQ(ZT_STD::splitChar("a\\\\,b", ','), (std::vector<std::string>{"a\\\\", "b"}));

    EXPECT_EQ(ZT_STD::splitRegex("a1b22c", "[0-9]+"), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(ZT_STD::splitRegex(",a", ","), (std::vector<std::string>{"", "a"}));
    EXPECT_TRUE(ZT_STD::splitRegex("", ",").empty());

    // A separator of one character is split without a regular expression:
    // the same pieces as the token iterator over the compiled expression
    // (leading and inner empty pieces kept, a trailing one not).
    const auto reference = [](const std::string& text, const std::string& expression) {
        std::vector<std::string> pieces;
        if (text.empty()) return pieces;
        const std::regex re(expression);
        for (std::sregex_token_iterator it(text.begin(), text.end(), re, -1), end; it != end; ++it)
            pieces.push_back(*it);
        return pieces;
    };
    for (const char* expression : {",", "[=]", "[.]", "[:]", "x", ".", "[0-9]"}) {
        for (const char* text : {"a", ",", "a,", ",a", "a,,b", ",,", "a=b=c", "=x=", "tagsDB.tags",
                                 "a:b:", "1.2.3", "x.x", "main.", ".main"}) {
            EXPECT_EQ(ZT_STD::splitRegex(text, expression), reference(text, expression))
                << "'" << text << "' split at '" << expression << "'";
        }
    }
    // The comparison can fail: "." is the expression's any character.
    EXPECT_NE(ZT_STD::splitRegex("a.b", "."), (std::vector<std::string>{"a", "b"}));

    ZT_Test::LogCapture log;
    EXPECT_TRUE(ZT_STD::splitRegex("abc", "(").empty());
    EXPECT_EQ(log.text().rfind("ERROR: splitRegex '(' - ", 0), 0u) << log.text();
}

TEST(TruncateGraphemes, KeepsWholeClustersBelowTheLimit) {
    struct Case {
        const char* text;
        size_t limit;
        const char* expected;
    };
    const Case cases[] = {
        // "e" and a combining acute, twice: 3 bytes each
        {"e\xCC\x81"
         "e\xCC\x81",
         4, "e\xCC\x81"},
        {"e\xCC\x81"
         "e\xCC\x81",
         7,
         "e\xCC\x81"
         "e\xCC\x81"},
        {"e\xCC\x81"
         "e\xCC\x81",
         6, "e\xCC\x81"},  // the result stays below the limit
        // a precomposed letter comes out decomposed
        {"\xC3\xA9", 32, "e\xCC\x81"},
        // a family emoji (three people joined by zero-width joiners) is one cluster
        {"ab\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7", 10, "ab"},
        {"0123456789012345678901234567890123456789", 32, "0123456789012345678901234567890"},
        {"", 32, ""},
    };
    for (const Case& c : cases) {
        std::string out = "junk";
        EXPECT_EQ(ZT_STD::truncateGraphemes(out, c.text, c.limit), 1) << c.text;
        EXPECT_EQ(out, c.expected) << c.text << " " << c.limit;
    }
    std::string out = "junk";
    EXPECT_LT(ZT_STD::truncateGraphemes(out, "ok\xFF", 32), 0);
    EXPECT_EQ(out, "");
}

TEST(CodePages, ExamplesAndTheUndefinedBytes) {
    std::string out;
    ZT_STD::toUTF8(out, "A\xA5", 2, 1);
    EXPECT_EQ(out, "A\xE2\x80\xA2");  // bullet
    ZT_STD::toUTF8(out, "\x80", 1, 2);
    EXPECT_EQ(out, "\xE2\x82\xAC");  // euro sign
    ZT_STD::toUTF8(out,
                   "a\x8D"
                   "b\x81"
                   "c",
                   5, 2);
    EXPECT_EQ(out, "ab c");
    ZT_STD::toUTF8(out, "\xC3\xA4", 2, 0);
    EXPECT_EQ(out, "\xC3\xA4");  // taken as UTF-8 already
}

// The C library's converters are the outside reference for both tables.
// Known differences: glibc maps Mac OS Roman 0xF0 (the Apple logo) to
// U+E01E where Apple's own table has U+F8FF, and has no mapping for the five
// bytes Windows-1252 leaves undefined.
TEST(CodePages, TablesAgreeWithIconv) {
    struct Table {
        int encoding;
        const char* iconvName;
        std::string skipped;
    };
    const Table tables[] = {{1, "MACINTOSH", "\xF0"}, {2, "CP1252", "\x81\x8D\x8F\x90\x9D"}};
    for (const Table& t : tables) {
        iconv_t cd = iconv_open("UTF-8", t.iconvName);
        ASSERT_NE(cd, iconv_t(-1)) << t.iconvName;
        for (int b = 0x80; b <= 0xFF; ++b) {
            char in[1] = {char(b)};
            if (t.skipped.find(in[0]) != std::string::npos) continue;
            char expected[8] = {};
            char* inPtr = in;
            size_t inLeft = 1;
            char* outPtr = expected;
            size_t outLeft = sizeof expected - 1;
            ASSERT_NE(iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft), size_t(-1)) << b;
            std::string out;
            ZT_STD::toUTF8(out, in, 1, t.encoding);
            EXPECT_EQ(out, expected) << t.iconvName << " byte " << b;
        }
        iconv_close(cd);
    }
    std::string apple;
    ZT_STD::toUTF8(apple, "\xF0", 1, 1);
    EXPECT_EQ(apple, "\xEF\xA3\xBF");  // U+F8FF
}
