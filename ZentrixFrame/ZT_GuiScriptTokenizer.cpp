// GUI-script tokenizer and attribute reader; the syntax is described in the
// header.
//
// Design rules: one pass over the line, no allocation (tokens point into the
// line record's own buffer, numbers are converted in place), and every read
// of the input is bounded by endPosition: scripts and preference files come
// from users, and a line handed in by a line reader need not be terminated.
#include "ZentrixFrame/ZT_GuiScriptTokenizer.h"

#include "ZentrixFrame/ZT_Format.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>

// clang-format off
const ZT_ScriptAttribute scriptAttributeTable[kScriptAttributeCount] = {
    {"type", 0, kScriptAttrText},         {"name", 1, kScriptAttrText},
    {"bounds", 2, kScriptAttrFloat},      {"inset", 3, kScriptAttrFloat},
    {"parent", 4, kScriptAttrText},       {"layerMask", 5, kScriptAttrHex},
    {"prototype", 6, kScriptAttrText},    {"name", 7, kScriptAttrText},
    {"path", 8, kScriptAttrSigned},       {"type", 9, kScriptAttrText},
    {"filename", 10, kScriptAttrText},    {"control", 11, kScriptAttrText},
    {"name", 12, kScriptAttrText},        {"id", 13, kScriptAttrSigned},
    {"value", 14, kScriptAttrText},       {"graphic", 15, kScriptAttrText},
    {"name", 16, kScriptAttrText},        {"id", 17, kScriptAttrSigned},
    {"value", 18, kScriptAttrText},       {"name", 19, kScriptAttrText},
    {"id", 20, kScriptAttrSigned},        {"value", 21, kScriptAttrText},
    {"name", 22, kScriptAttrText},        {"rgba", 23, kScriptAttrHex},
    {"location", 24, kScriptAttrFloat},   {"name", 25, kScriptAttrText},
    {"parent", 26, kScriptAttrText},      {"rgba", 27, kScriptAttrHex},
    {"location", 28, kScriptAttrFloat},   {"control", 29, kScriptAttrText},
    {"port", 30, kScriptAttrText},        {"listento", 31, kScriptAttrText},
    {"extport", 32, kScriptAttrText},     {"control", 33, kScriptAttrText},
    {"port", 34, kScriptAttrText},        {"module", 35, kScriptAttrText},
    {"parameter", 36, kScriptAttrText},   {"valuestring", 37, kScriptAttrText},
    {"filename", 38, kScriptAttrText},    {"filename", 39, kScriptAttrText},
    {"name", 40, kScriptAttrText},        {"name", 41, kScriptAttrText},
    {"type", 42, kScriptAttrText},        {"property", 43, kScriptAttrText},
    {"id", 44, kScriptAttrSigned},        {"value", 45, kScriptAttrText},
};
// clang-format on

void ZT_ScriptLine::clear() {
    std::memset(floatValues, 0, sizeof floatValues);
    std::memset(intValues, 0, sizeof intValues);
    std::memset(hexValues, 0, sizeof hexValues);
    separatorCount = 0;
    for (char*& token : tokens) token = nullptr;
}

namespace {

// What a byte means to the tokenizer; a byte of none of the classes is
// text wherever it stands, and so is '/' inside a quoted stretch. Runs of
// text are found through this table and stored at once: most of a script
// is names, numbers and values between the few bytes that mean something.
// (A separator inside a quoted stretch is text too, but it goes the single
// byte's way, which also knows what it means at the start of a line.)
enum : uint8_t { kClassLineEnd = 1, kClassSeparator = 2, kClassQuote = 4, kClassSlash = 8 };
constexpr uint8_t kTextStopsQuoted = kClassLineEnd | kClassQuote | kClassSeparator;
constexpr uint8_t kTextStops = kTextStopsQuoted | kClassSeparator | kClassSlash;

constexpr std::array<uint8_t, 256> makeByteClasses() {
    std::array<uint8_t, 256> classes{};
    classes[uint8_t('\n')] = classes[uint8_t('\r')] = classes[uint8_t('\0')] = kClassLineEnd;
    classes[uint8_t(' ')] = classes[uint8_t('\t')] = classes[uint8_t('=')] = kClassSeparator;
    classes[uint8_t('\'')] = kClassQuote;
    classes[uint8_t('/')] = kClassSlash;
    return classes;
}
constexpr std::array<uint8_t, 256> kByteClasses = makeByteClasses();

// The end of the run of text that starts at `pos` (at least one byte long
// when text[pos] is text): the first byte of a class in `stops`, or
// endPosition.
int32_t endOfText(const char* text, int32_t pos, int32_t endPosition, uint8_t stops) {
    while (pos < endPosition && (kByteClasses[uint8_t(text[pos])] & stops) == 0) ++pos;
    return pos;
}

// Builds the token text of one line. Characters that do not fit (the text
// holds 1023 characters with their terminators, and at most 32 tokens) are
// dropped; the line is still read to its end.
class LineBuilder {
public:
    explicit LineBuilder(ZT_ScriptLine& line) : m_line(line) {
        line.clear();
        line.text[0] = '\0';
        line.tokens[0] = line.text;
    }
    bool empty() const { return m_length == 0; }

    void store(char c) {
        if (m_full) return;
        if (m_length <= ZT_ScriptLine::kTextSize - 2) m_line.text[m_length++] = c;
    }
    // store() for each of `count` characters.
    void store(const char* characters, int32_t count) {
        if (m_full) return;
        const int32_t room = ZT_ScriptLine::kTextSize - 1 - m_length;
        const int32_t stored = count < room ? count : room;
        if (stored <= 0) return;
        std::memcpy(m_line.text + m_length, characters, size_t(stored));
        m_length += stored;
    }
    void endToken() {
        if (m_full) return;
        if (m_length <= ZT_ScriptLine::kTextSize - 2) m_line.text[m_length++] = '\0';
        if (m_line.separatorCount == ZT_ScriptLine::kMaxTokens - 1) {
            // The 32nd token is complete; the rest of the line is dropped.
            m_full = true;
            return;
        }
        ++m_line.separatorCount;
        m_line.tokens[m_line.separatorCount] = m_line.text + m_length;
    }
    void finish() { m_line.text[m_length] = '\0'; }

private:
    ZT_ScriptLine& m_line;
    int m_length = 0;
    bool m_full = false;
};

}  // namespace

void tokenizeScript(int32_t& position, const char* text, int32_t endPosition, ZT_ScriptLine& line) {
    LineBuilder out(line);
    int32_t pos = position < 0 ? 0 : position;
    if (text == nullptr || pos >= endPosition) {
        out.finish();
        return;
    }
    bool quoted = false;
    bool afterSeparator = false;
    while (pos < endPosition) {
        const char c = text[pos];
        const uint8_t byteClass = kByteClasses[uint8_t(c)];
        const uint8_t stops = quoted ? kTextStopsQuoted : kTextStops;
        if ((byteClass & stops) == 0) {
            const int32_t end = endOfText(text, pos + 1, endPosition, stops);
            out.store(text + pos, end - pos);
            afterSeparator = false;
            pos = end;
            continue;
        }
        // One branch per class rather than a test for each byte that means
        // something: a fuzz build traces every comparison, and these bytes
        // are a good part of a script.
        bool lineEnded = false;
        switch (byteClass) {
            case kClassSlash: {
                // Outside quoted stretches only (inside, '/' is text).
                const char next = pos + 1 < endPosition ? text[pos + 1] : ' ';
                if (next == '*') {
                    // Block comment: it ends after the first "*/" whose '*' is
                    // not the opening one. A NUL inside it ends the line as well.
                    int32_t q = pos + 2;
                    for (;;) {
                        if (q >= endPosition) break;
                        if (text[q] == '\0') {
                            ++q;
                            lineEnded = true;
                            break;
                        }
                        if (text[q] == '*' && q + 1 < endPosition && text[q + 1] == '/') {
                            q += 2;
                            break;
                        }
                        ++q;
                    }
                    pos = q;
                } else if (next == '/') {
                    // the line end (or the text end) follows
                    pos = endOfText(text, pos, endPosition, kClassLineEnd);
                } else {
                    // A single '/' is text.
                    ++pos;
                    out.store(c);
                    afterSeparator = false;
                }
                break;
            }
            case kClassLineEnd:
                ++pos;
                lineEnded = true;
                break;
            case kClassSeparator:
                ++pos;
                if (out.empty()) break;
                if (quoted) {
                    // A quoted value keeps its blanks, tabs and '=': text like any
                    // other, so a separator after the quote ends the value (a
                    // value of blanks alone ran into the next attribute's name).
                    out.store(c);
                    afterSeparator = false;
                } else if (!afterSeparator) {
                    out.endToken();
                    afterSeparator = true;
                }
                break;
            default:  // kClassQuote
                ++pos;
                if (quoted && pos < endPosition && text[pos] == '\'') {
                    // Two apostrophes inside a quoted value stand for one.
                    out.store('\'');
                    afterSeparator = false;
                    ++pos;
                } else {
                    quoted = !quoted;
                }
                break;
        }
        if (lineEnded) break;
    }
    out.finish();
    position = pos;
}

namespace {

int32_t convertNumbers(ZT_ScriptLine& line, const char* value, int32_t type) {
    // Work on a bounded copy: the value's first 127 characters.
    size_t length = 0;
    while (length < ZT_ScriptLine::kScratchSize - 1 && value[length] != '\0') ++length;
    std::memcpy(line.scratch, value, length);
    line.scratch[length] = '\0';

    int32_t count = 0;
    char* p = line.scratch;
    // Items are separated by blanks and tabs (a quoted value keeps its tabs).
    auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (count < ZT_ScriptLine::kMaxNumbers) {
        while (blank(*p)) ++p;
        if (*p == '\0') break;
        char* item = p;
        while (*p != '\0' && !blank(*p)) ++p;
        const bool more = *p != '\0';
        *p = '\0';
        // Each item through the framework's scanner; an item it takes
        // nothing from reads as 0 (a float item always stores, "-" as -0).
        switch (type) {
            case kScriptAttrSigned:
                line.intValues[count] = 0;
                SScanf(item, "%d", &line.intValues[count]);
                break;
            case kScriptAttrUnsigned:
                line.intValues[count] = 0;
                SScanf(item, "%u", &line.intValues[count]);
                break;
            case kScriptAttrFloat:
                line.floatValues[count] = 0.0f;
                SScanf(item, "%f", &line.floatValues[count]);
                break;
            case kScriptAttrHex: {
                int32_t hex = 0;
                SScanf(item, "%x", &hex);
                line.hexValues[count] = uint32_t(hex);
                break;
            }
        }
        ++count;
        if (!more) break;
        ++p;
    }
    return count;
}

}  // namespace

const char* getScriptAttribute(ZT_ScriptLine& line, int32_t row, int32_t* count) {
    if (count) *count = 0;
    if (row < 0 || row >= kScriptAttributeCount) return nullptr;
    const ZT_ScriptAttribute& attribute = scriptAttributeTable[row];
    int32_t separators = line.separatorCount;
    if (separators < 0) separators = 0;
    if (separators > ZT_ScriptLine::kMaxTokens - 1) separators = ZT_ScriptLine::kMaxTokens - 1;

    const char* value = nullptr;
    for (int32_t k = 0; k < separators; ++k) {
        if (line.tokens[k] && std::strcmp(line.tokens[k], attribute.name) == 0) {
            value = line.tokens[k + 1];
            break;
        }
    }
    if (value == nullptr) return nullptr;
    const int32_t n =
        attribute.type == kScriptAttrText ? 1 : convertNumbers(line, value, attribute.type);
    if (count) *count = n;
    return value;
}

std::string escapeScriptValue(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        out += c;
        if (c == '\'') out += '\'';
    }
    return out;
}

bool hasGuiScriptStatement(std::string_view text) {
    // The tokenizer reads at most INT32_MAX bytes; a script is far smaller.
    const int32_t length = int32_t(std::min<size_t>(text.size(), size_t(INT32_MAX)));
    ZT_ScriptLine line;
    for (int32_t position = 0; position < length;) {
        tokenizeScript(position, text.data(), length, line);
        const std::string_view keyword = line.tokens[0];
        for (const std::string_view k : kGuiScriptKeywords)
            if (keyword == k) return true;
    }
    return false;
}
