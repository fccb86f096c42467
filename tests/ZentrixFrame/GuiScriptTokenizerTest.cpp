// The GUI-script tokenizer and attribute reader: line syntax, comments,
// limits, hostile input (read under AddressSanitizer from buffers without a
// terminator), and the preference lines the engine reads through it.
#include "ZentrixFrame/ZT_GuiScriptTokenizer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Tokenizes one line of `text` from `position`, reading from a heap copy of
// exactly text.size() bytes with no terminator, so that AddressSanitizer
// reports any read at or beyond endPosition.
struct Tokenized {
    std::vector<std::string> tokens;
    int32_t position;
};

Tokenized tokenizeAt(const std::string& text, int32_t position = 0) {
    auto exact = std::make_unique<char[]>(text.size() ? text.size() : 1);
    std::memcpy(exact.get(), text.data(), text.size());
    ZT_ScriptLine line;
    tokenizeScript(position, exact.get(), static_cast<int32_t>(text.size()), line);
    Tokenized result{{}, position};
    for (int k = 0; k <= line.separatorCount; ++k) result.tokens.emplace_back(line.tokens[k]);
    return result;
}

using Tokens = std::vector<std::string>;

TEST(GuiScriptTokenizer, LineSyntax) {
    struct Case {
        const char* why;
        std::string text;
        Tokens tokens;
        int32_t position;  // after the call
    };
    const Case cases[] = {
        {"a preference line",
         "V_PROPERTY name='Author' id='0' value='Jo Doe'\nX",
         {"V_PROPERTY", "name", "Author", "id", "0", "value", "Jo Doe"},
         47},
        {"leading blanks, tabs and '=' are skipped; separator runs are one",
         " \t=CONTROL  type = Knob\t\tname=k1",
         {"CONTROL", "type", "Knob", "name", "k1"},
         32},
        {"a quoted value keeps its '=' and tab", "P value='a=b\tc'", {"P", "value", "a=b\tc"}, 15},
        {"'//' inside quotes is text; after the quote it is a comment",
         "P value='http://x' id='1' // note\nZ",
         {"P", "value", "http://x", "id", "1", ""},
         34},
        {"'/*' inside quotes is text", "P v='a /* b' w='c'", {"P", "v", "a /* b", "w", "c"}, 18},
        {"two apostrophes inside quotes are one",
         "P v='it''s' w=''''",
         {"P", "v", "it's", "w", "'"},
         18},
        {"a block comment between attributes leaves both",
         "P x='1' /* note */ y='2'",
         {"P", "x", "1", "y", "2"},
         24},
        {"a block comment across a line end joins the lines",
         "P x='1' /* a\n b */ y='2'\nNEXT",
         {"P", "x", "1", "y", "2"},
         25},
        {"the '*' of '/*' cannot close it", "A /*/ still */B", {"A", "B"}, 15},
        {"a single '/' is text", "A p=a/b", {"A", "p", "a/b"}, 7},
        {"CR ends the line; the LF of CR LF is the next (empty) line", "A\r\nB", {"A"}, 2},
        {"a NUL ends the line", std::string("A x\0B", 5), {"A", "x"}, 4},
        {"a NUL inside a block comment ends the line",
         std::string("A /* \0 */ B", 11),
         {"A", ""},
         6},
        {"a line ending in a separator has an empty last token", "A x= ", {"A", "x", ""}, 5},
        {"an empty quoted value is no token: the next name moves up",
         "A n='' v='x'",
         {"A", "n", "v", "x"},
         12},
        {"an empty quoted value at the end is an empty token", "A v=''", {"A", "v", ""}, 6},
        {"a quote left open runs to the line end", "A v='abc def\nB", {"A", "v", "abc def"}, 13},
        {"a double quote is an ordinary character", "A v=\"x y\"", {"A", "v", "\"x", "y\""}, 9},
        {"blanks that open a quoted stretch at the start of a line are skipped",
         "' a b' c",
         {"a b", "c"},
         8},
        {"a value of blanks alone is a token of its own",
         "A v=' ' w='1'",
         {"A", "v", " ", "w", "1"},
         13},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const Tokenized got = tokenizeAt(c.text);
        EXPECT_EQ(got.tokens, c.tokens);
        EXPECT_EQ(got.position, c.position);
    }
}

// Input that ends in the middle of something: the buffer has no terminator,
// so any read past the end is an AddressSanitizer report.
TEST(GuiScriptTokenizer, EndsCleanlyAtEndPosition) {
    struct Case {
        std::string text;
        Tokens tokens;
    };
    const Case cases[] = {
        {"A v='open quote", {"A", "v", "open quote"}},
        {"A b/", {"A", "b/"}},
        {"A /", {"A", "/"}},
        {"A /* never closed", {"A", ""}},
        {"A /* ends in a star *", {"A", ""}},
        {"A // comment to the end", {"A", ""}},
        {"A =  ", {"A", ""}},
        {"   ", {""}},
        {"", {""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const Tokenized got = tokenizeAt(c.text);
        EXPECT_EQ(got.tokens, c.tokens);
        EXPECT_EQ(got.position, static_cast<int32_t>(c.text.size()));
    }
    // A position at or past the end reads nothing and stays.
    EXPECT_EQ(tokenizeAt("AB", 2).position, 2);
    EXPECT_EQ(tokenizeAt("AB", 7).position, 7);
}

TEST(GuiScriptTokenizer, SeveralLinesAreReadOneAfterTheOther) {
    const std::string text = "A x='1'\r\n// only a comment\n\nB y='2' /* two\nlines */ z='3'";
    std::vector<Tokens> lines;
    int32_t position = 0;
    while (position < static_cast<int32_t>(text.size())) {
        ZT_ScriptLine line;
        tokenizeScript(position, text.data(), static_cast<int32_t>(text.size()), line);
        Tokens tokens;
        for (int k = 0; k <= line.separatorCount; ++k) tokens.emplace_back(line.tokens[k]);
        lines.push_back(tokens);
    }
    const std::vector<Tokens> want = {{"A", "x", "1"}, {""}, {""}, {""}, {"B", "y", "2", "z", "3"}};
    EXPECT_EQ(lines, want);
}

TEST(GuiScriptTokenizer, OverlongLinesAreCutInsideTheRecord) {
    // 2,000 characters in one token: the text keeps 1,022 and its NUL.
    {
        const std::string text = "A v='" + std::string(2000, 'x') + "' w='1'\nB";
        const Tokenized got = tokenizeAt(text);
        // "A", "v" and the first 1,019 x fill it; w and its value become
        // empty tokens at the end of the text.
        EXPECT_EQ(got.tokens, (Tokens{"A", "v", std::string(1019, 'x'), "", ""}));
        EXPECT_EQ(got.position, static_cast<int32_t>(text.size()) - 1);
    }
    // 600 one-letter tokens: 1,200 characters with terminators.
    {
        std::string text;
        for (int i = 0; i < 600; ++i) text += "a ";
        ZT_ScriptLine line;
        int32_t position = 0;
        tokenizeScript(position, text.data(), static_cast<int32_t>(text.size()), line);
        EXPECT_EQ(line.separatorCount, 31);
        EXPECT_STREQ(line.tokens[31], "a");
    }
    // 40 tokens: the first 32 are kept, the rest of the line is dropped.
    {
        std::string text = "K";
        for (int i = 1; i < 40; ++i) text += " t" + std::to_string(i);
        const Tokenized got = tokenizeAt(text + "\nNEXT");
        ASSERT_EQ(got.tokens.size(), 32u);
        EXPECT_EQ(got.tokens[31], "t31");
        EXPECT_EQ(got.position, static_cast<int32_t>(text.size()) + 1);
    }
}

// Tokenizes `text` and reads one attribute.
struct Attribute {
    const char* value;
    int32_t count;
};

Attribute readAttribute(ZT_ScriptLine& line, const std::string& text, int32_t row) {
    int32_t position = 0;
    tokenizeScript(position, text.data(), static_cast<int32_t>(text.size()), line);
    Attribute a{};
    a.value = getScriptAttribute(line, row, &a.count);
    return a;
}

TEST(GuiScriptAttribute, TextAttributesAndLookup) {
    ZT_ScriptLine line;
    const std::string pref = "V_PROPERTY name='Preference' id='12' value='AudioPrefs:Smooth:ON'";
    Attribute a = readAttribute(line, pref, kScriptRow_V_PROPERTY_name);
    EXPECT_STREQ(a.value, "Preference");
    EXPECT_EQ(a.count, 1);
    a.value = getScriptAttribute(line, kScriptRow_V_PROPERTY_id, &a.count);
    EXPECT_STREQ(a.value, "12");
    EXPECT_EQ(a.count, 1);
    EXPECT_EQ(line.intValues[0], 12);
    EXPECT_STREQ(getScriptAttribute(line, kScriptRow_V_PROPERTY_value), "AudioPrefs:Smooth:ON");

    // Absent, unknown rows, and attributes the table does not know.
    EXPECT_EQ(getScriptAttribute(line, kScriptRow_CONTROL_bounds, &a.count), nullptr);
    EXPECT_EQ(a.count, 0);
    EXPECT_EQ(getScriptAttribute(line, -1, &a.count), nullptr);
    EXPECT_EQ(getScriptAttribute(line, kScriptAttributeCount, &a.count), nullptr);
    EXPECT_EQ(readAttribute(line, "V_PROPERTY colour='red'", kScriptRow_V_PROPERTY_value).value,
              nullptr);

    // The first match wins, and a value equal to an attribute name shadows
    // the later attribute of that name.
    EXPECT_STREQ(readAttribute(line, "P name='a' name='b'", kScriptRow_PROPERTY_name).value, "a");
    EXPECT_STREQ(
        readAttribute(line, "PROPERTY control='name' name='x'", kScriptRow_PROPERTY_name).value,
        "name");
    // The name is the last token: no value follows it.
    EXPECT_EQ(readAttribute(line, "P x='1' name", kScriptRow_PROPERTY_name).value, nullptr);
}

TEST(GuiScriptAttribute, NumericLists) {
    ZT_ScriptLine line;
    Attribute a = readAttribute(line, "CONTROL bounds='10 20 48 4'", kScriptRow_CONTROL_bounds);
    EXPECT_EQ(a.count, 4);
    EXPECT_STREQ(a.value, "10 20 48 4");
    EXPECT_EQ(std::vector<float>(line.floatValues, line.floatValues + 4),
              (std::vector<float>{10, 20, 48, 4}));

    a = readAttribute(line, "CONTROL bounds=' 1.5  -2,25\t3 '", kScriptRow_CONTROL_bounds);
    EXPECT_EQ(a.count, 3);
    EXPECT_EQ(std::vector<float>(line.floatValues, line.floatValues + 3),
              (std::vector<float>{1.5f, -2.25f, 3.0f}));

    a = readAttribute(line, "COLOUR rgba='c0c0c0FF'", kScriptRow_COLOUR_rgba);
    EXPECT_EQ(a.count, 1);
    EXPECT_EQ(line.hexValues[0], 0xc0c0c0ffu);

    // Items that do not convert count and leave 0; integers stop at the
    // first non-digit; '-' alone is 0.
    a = readAttribute(line, "GRAPHIC path='abc -12 7x - 4'", kScriptRow_GRAPHIC_path);
    EXPECT_EQ(a.count, 5);
    EXPECT_EQ(std::vector<int32_t>(line.intValues, line.intValues + 5),
              (std::vector<int32_t>{0, -12, 7, 0, 4}));
    a = readAttribute(line, "COLOUR rgba='xyz'", kScriptRow_COLOUR_rgba);
    EXPECT_EQ(a.count, 1);
    EXPECT_EQ(line.hexValues[0], 0u);

    // Limits: at most 16 numbers, from the value's first 127 characters.
    std::string many;
    for (int i = 1; i <= 20; ++i) many += std::to_string(i) + " ";
    a = readAttribute(line, "GRAPHIC path='" + many + "'", kScriptRow_GRAPHIC_path);
    EXPECT_EQ(a.count, 16);
    EXPECT_EQ(line.intValues[15], 16);
    const std::string longValue = std::string(125, '0') + "12345";
    a = readAttribute(line, "GRAPHIC path='" + longValue + "'", kScriptRow_GRAPHIC_path);
    EXPECT_EQ(a.count, 1);
    EXPECT_EQ(line.intValues[0], 12);
    EXPECT_EQ(std::string(a.value), longValue);  // the text itself is whole
}

// The engine's preference reader: lines in the format the preference writer
// produces, several per buffer, read through rows 16 to 18.
TEST(GuiScriptAttribute, PreferenceFileLines) {
    const std::string file =
        "V_PROPERTY name='Author' id='0' value=''\n"
        "V_PROPERTY name='Preference' id='3' value='AudioPrefs:SmoothMidiCtrls:SMOOTH'\n"
        "V_PROPERTY name='Preference' id='-7' value='View:Path:a\\:b c'\n";
    struct Row {
        std::string name;
        int32_t id;
        std::string value;
    };
    std::vector<Row> rows;
    int32_t position = 0;
    ZT_ScriptLine line;
    while (position < static_cast<int32_t>(file.size())) {
        tokenizeScript(position, file.data(), static_cast<int32_t>(file.size()), line);
        if (std::strcmp(line.tokens[0], "V_PROPERTY") != 0) continue;
        const char* name = getScriptAttribute(line, kScriptRow_V_PROPERTY_name);
        const char* value = getScriptAttribute(line, kScriptRow_V_PROPERTY_value);
        int32_t idCount = 0;
        getScriptAttribute(line, kScriptRow_V_PROPERTY_id, &idCount);
        ASSERT_TRUE(name && value);
        rows.push_back({name, idCount ? line.intValues[0] : 0, value});
    }
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].name, "Author");
    EXPECT_EQ(rows[0].value, "");
    EXPECT_EQ(rows[1].id, 3);
    EXPECT_EQ(rows[1].value, "AudioPrefs:SmoothMidiCtrls:SMOOTH");
    EXPECT_EQ(rows[2].id, -7);
    EXPECT_EQ(rows[2].value, "View:Path:a\\:b c");
}

}  // namespace

namespace {

// Every value a writer may hand over, escaped and quoted as the writers do,
// reads back as it was: quotes, comment markers, '=', tabs, blanks.
TEST(GuiScriptValueQuoting, EscapedValuesReadBackAsWritten) {
    const std::string values[] = {
        "plain",      "two words", "it's",       "''",        "'",         "a//b",
        "/* x */",    "*/",        "k=v",        "tab\there", "  edges  ", "http://x/'y'",
        "x = 'y' //", "",          "\"double\"", "ünïcödé",   " ",         "=",
        " \t ",
    };
    for (const std::string& value : values) {
        SCOPED_TRACE(value);
        const std::string text =
            "PROPERTY control='c' name='n' value='" + escapeScriptValue(value) + "'\nNEXT";
        ZT_ScriptLine line;
        int32_t position = 0;
        tokenizeScript(position, text.data(), static_cast<int32_t>(text.size()), line);
        const char* read = getScriptAttribute(line, kScriptRow_PROPERTY_value);
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(std::string(read), value);
        EXPECT_STREQ(getScriptAttribute(line, kScriptRow_PROPERTY_control), "c");
        // Before another attribute too (an empty value is no token there:
        // the next name moves up).
        if (value.empty()) continue;
        const std::string first =
            "PROPERTY value='" + escapeScriptValue(value) + "' control='c'\nNEXT";
        position = 0;
        tokenizeScript(position, first.data(), static_cast<int32_t>(first.size()), line);
        read = getScriptAttribute(line, kScriptRow_PROPERTY_value);
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(std::string(read), value);
        EXPECT_STREQ(getScriptAttribute(line, kScriptRow_PROPERTY_control), "c");
    }
}

}  // namespace
