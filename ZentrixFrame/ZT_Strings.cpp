#include "ZentrixFrame/ZT_Strings.h"

#include "ZentrixFrame/ZT_Log.h"

#include <utf8.h>
#include <utf8proc.h>

#include <cstdlib>
#include <cstring>
#include <iterator>
// GCC 12.2 with -fsanitize=address,undefined (at -O1 and -O2; not at -O0,
// not without the sanitizers, never clang) reports the std::function of a
// <regex> automaton state as maybe uninitialised where _State's move
// constructor tests it: the member exists only for matcher states, and the
// constructor moves it only for them (regex_automaton.h), so the read never
// happens. A known false alarm of GCC 12 and later (GCC bug 105616), in the
// library's code only; so it is silenced for this include, for GCC alone.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <regex>
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

namespace ZT_STD {

void copyName(char* target, const char* source) {
    if (!source) source = "";
    // One bounded length and one copy rather than a test of each byte: names
    // are copied for every control and preference made, and a fuzz build
    // traces each comparison.
    const size_t length = strnlen(source, 31);
    std::memmove(target, source, length);
    target[length] = 0;
}

// ---------------------------------------------------------------------------
// Line reader

int readLine(ZT_TextCursor& cursor, char* out, int capacity) {
    if (capacity < 0) capacity = 0;
    out[0] = 0;
    const char* t = cursor.text;
    if (!t) return 0;
    int32_t pos = cursor.position;
    if (cursor.skipComments)
        while (t[pos] == ' ' || t[pos] == '\t') ++pos;
    if (t[pos] == 0) {
        cursor.position = pos;
        return 0;
    }
    int n = 0;
    for (;;) {
        const char c = t[pos];
        if (c == 0 || c == '\n' || c == '\r') break;
        if (cursor.skipComments && c == '/' && t[pos + 1] == '/') {
            pos += 2;
            while (t[pos] && t[pos] != '\n' && t[pos] != '\r') ++pos;
            break;
        }
        if (cursor.skipComments && c == '/' && t[pos + 1] == '*') {
            // The closing "*/" may start no earlier than the second character
            // after the opening star, so "/**/" does not close itself; every
            // newline inside counts as a line.
            const int32_t open = pos;
            for (pos += 2; t[pos]; ++pos) {
                if (pos >= open + 3 && t[pos] == '*' && t[pos + 1] == '/') {
                    pos += 2;
                    break;
                }
                if (t[pos] == '\n') ++cursor.line;
            }
            break;
        }
        if (n < capacity) out[n++] = c;
        ++pos;
    }
    ++cursor.line;
    if (t[pos] == '\r' || t[pos] == '\n') ++pos;
    out[n] = 0;
    cursor.position = pos;
    return n + 1;
}

// ---------------------------------------------------------------------------
// Escaping

std::string escape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
            case '\t':
                out += "\\t";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '"':
            case '\'':
            case '\\':
                out += '\\';
                out += c;
                break;
            default:
                out += c;
        }
    }
    return out;
}

namespace {

constexpr char kShownHex[] = "0123456789abcdef";

// One byte as "\xHH".
void appendHexByte(std::string& out, unsigned char c) {
    out += "\\x";
    out += kShownHex[c >> 4];
    out += kShownHex[c & 15];
}

// `text` onto `out` with its control characters written out (quotedFileName
// has the forms); with `quoteEscapes`, a single quote or a backslash gets a
// backslash as well.
void appendShownText(std::string& out, std::string_view text, bool quoteEscapes) {
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (quoteEscapes && (c == '\'' || c == '\\')) {
            out += '\\';
            out += char(c);
        } else if (c < 0x20 || c == 0x7f) {
            appendHexByte(out, c);
        } else if (c < 0x80) {
            out += char(c);
        } else {
            // A byte of no valid UTF-8 sequence (a lone continuation byte,
            // an overlong form, a surrogate, a Latin-1 name's byte) is no
            // text a terminal can be trusted with: a lone 0x9B is CSI to a
            // terminal that reads 8-bit controls. Written out as a control
            // byte is; the next byte is judged on its own.
            utf8proc_int32_t code = -1;
            const utf8proc_ssize_t length =
                utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(text.data() + i),
                                 utf8proc_ssize_t(text.size() - i), &code);
            if (length <= 0) {
                appendHexByte(out, c);
                continue;
            }
            if (code <= 0x9f) {
                // U+0080 to U+009F: CSI (U+009B) starts an escape sequence too.
                out += "\\u00";
                out += kShownHex[code >> 4];
                out += kShownHex[code & 15];
            } else {
                out.append(text.data() + i, size_t(length));
            }
            i += size_t(length) - 1;
        }
    }
}

}  // namespace

std::string quotedFileName(std::string_view name) {
    std::string out = "'";
    out.reserve(name.size() + 2);
    appendShownText(out, name, true);
    out += '\'';
    return out;
}

std::string shownFileName(std::string_view name) {
    std::string quoted = quotedFileName(name);
    if (quoted.size() == name.size() + 2 && quoted.compare(1, name.size(), name) == 0)
        return std::string(name);
    return quoted;
}

std::string oneLine(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    appendShownText(out, text, false);
    return out;
}

std::string unescape(const char* text, size_t length) {
    std::string out;
    if (!text) return out;
    char previousEscape = 0;  // 'r' or 'n' when the last thing read was that escape
    for (size_t i = 0; i < length && text[i]; ++i) {
        if (text[i] != '\\') {
            out += text[i];
            previousEscape = 0;
            continue;
        }
        if (i + 1 >= length || text[i + 1] == 0) {  // a backslash at the end is copied
            out += '\\';
            break;
        }
        const char e = text[++i];
        char escaped = 0;
        switch (e) {
            case '"':
            case '\'':
            case '/':  // "*\/": how a meta block writes "*/" inside a value
                out += e;
                break;
            case 't':
                out += '\t';
                break;
            case 'n':
            case 'r':
                if (previousEscape && previousEscape != e) break;  // second half of a pair
                out += '\r';
                escaped = e;
                break;
            default:  // "\\" gives one backslash; any other letter is dropped
                out += '\\';
        }
        previousEscape = escaped;
    }
    return out;
}

// ---------------------------------------------------------------------------
// Trimming and splitting

static bool isTrimmed(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string trim(std::string_view text) {
    size_t begin = 0, end = text.size();
    while (begin < end && isTrimmed(text[begin])) ++begin;
    while (end > begin && isTrimmed(text[end - 1])) --end;
    return std::string(text.substr(begin, end - begin));
}

std::vector<std::string> trimAll(const std::vector<std::string>& texts, bool dropEmpty) {
    std::vector<std::string> out;
    out.reserve(texts.size());
    for (const std::string& t : texts) {
        std::string trimmed = trim(t);
        if (dropEmpty && trimmed.empty()) continue;
        out.push_back(std::move(trimmed));
    }
    return out;
}

std::vector<std::string> splitChar(std::string_view text, char separator) {
    std::vector<std::string> pieces;
    std::string piece;
    size_t backslashes = 0;
    for (const char c : text) {
        if (c == separator && backslashes % 2 == 0) {
            if (!piece.empty()) pieces.push_back(std::move(piece));
            piece.clear();
        } else {
            piece += c;
        }
        backslashes = c == '\\' ? backslashes + 1 : 0;
    }
    if (!piece.empty()) pieces.push_back(std::move(piece));
    return pieces;
}

namespace {

// The one character an expression matches when it is a plain character or
// a bracket of one ("," or "[.]"), else 0.
char zt_splitRegexLiteral(const std::string& expression) {
    // Outside a bracket these characters mean more than themselves; inside
    // one, fewer do (a "." is a dot there).
    const auto plainIn = [](char c, const char* special) {
        return c != '\0' && std::strchr(special, c) == nullptr;
    };
    if (expression.size() == 1 && plainIn(expression[0], "\\^$.|?*+()[]{}")) return expression[0];
    if (expression.size() == 3 && expression[0] == '[' && expression[2] == ']' &&
        plainIn(expression[1], "\\^[]-"))
        return expression[1];
    return 0;
}

}  // namespace

std::vector<std::string> splitRegex(const std::string& text, const std::string& expression) {
    std::vector<std::string> pieces;
    if (text.empty()) return pieces;
    // Every caller splits at one character: without compiling a regular
    // expression for it, which was about a quarter of the time of a search
    // text's reading and of a tag description's load under the sanitizers.
    // The pieces are the token iterator's: each before a separator, the
    // rest when not empty.
    if (const char separator = zt_splitRegexLiteral(expression)) {
        size_t start = 0;
        for (size_t at = text.find(separator); at != std::string::npos;
             at = text.find(separator, start)) {
            pieces.push_back(text.substr(start, at - start));
            start = at + 1;
        }
        if (start < text.size()) pieces.push_back(text.substr(start));
        return pieces;
    }
    try {
        const std::regex re(expression);
        for (std::sregex_token_iterator it(text.begin(), text.end(), re, -1), end; it != end; ++it)
            pieces.push_back(*it);
    } catch (const std::regex_error& e) {
        printv("ERROR: splitRegex '%s' - %s", expression.c_str(), e.what());
        pieces.clear();
    }
    return pieces;
}

// ---------------------------------------------------------------------------
// Grapheme-safe truncation

namespace {

// The bytes of the whole grapheme clusters at the start of [begin, end)
// whose length stays below `byteLimit`.
size_t wholeClusterBytes(const char* begin, const char* end, size_t byteLimit) {
    size_t kept = 0;
    utf8proc_int32_t state = 0;
    utf8proc_int32_t previous = -1;
    for (const char* p = begin; p < end;) {
        const char* const start = p;
        const auto cp = utf8proc_int32_t(utf8::unchecked::next(p));
        if (previous >= 0 && utf8proc_grapheme_break_stateful(previous, cp, &state)) {
            // A cluster ends at `start`.
            if (size_t(start - begin) >= byteLimit) break;
            kept = size_t(start - begin);
        }
        previous = cp;
        if (p == end && size_t(end - begin) < byteLimit) kept = size_t(end - begin);
    }
    return kept;
}

// The text mapped by utf8proc with `options` (NUL-terminated input), or
// its negative error code.
utf8proc_ssize_t graphemeMapText(const std::string& input, utf8proc_option_t options,
                                 utf8proc_uint8_t** mapped) {
    return utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(input.c_str()), 0, mapped,
                        utf8proc_option_t(UTF8PROC_NULLTERM | UTF8PROC_STABLE | options));
}

}  // namespace

int truncateGraphemes(std::string& out, std::string_view utf8, size_t byteLimit) {
    out.clear();
    const std::string input(utf8);  // utf8proc reads up to a NUL
    utf8proc_uint8_t* nfd = nullptr;
    const utf8proc_ssize_t length = graphemeMapText(input, UTF8PROC_DECOMPOSE, &nfd);
    if (length < 0) return int(length);
    const char* const begin = reinterpret_cast<const char*>(nfd);
    out.assign(begin, wholeClusterBytes(begin, begin + length, byteLimit));
    std::free(nfd);
    return 1;
}

std::string cutToGraphemes(std::string_view utf8, size_t maxBytes) {
    const std::string input(utf8.substr(0, utf8.find('\0')));
    utf8proc_uint8_t* nfc = nullptr;
    const utf8proc_ssize_t length = graphemeMapText(input, UTF8PROC_COMPOSE, &nfc);
    if (length < 0) return {};
    const char* const begin = reinterpret_cast<const char*>(nfc);
    std::string out(begin, wholeClusterBytes(begin, begin + length, maxBytes + 1));
    std::free(nfc);
    return out;
}

int64_t nfdByteLength(std::string_view utf8) {
    if (utf8.find('\0') != std::string_view::npos) return -1;
    const std::string input(utf8);
    utf8proc_uint8_t* nfd = nullptr;
    const utf8proc_ssize_t length =
        utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(input.c_str()), 0, &nfd,
                     utf8proc_option_t(UTF8PROC_NULLTERM | UTF8PROC_STABLE | UTF8PROC_DECOMPOSE));
    if (length < 0) return -1;
    std::free(nfd);
    return length;
}

bool mapCodePoints(std::string_view utf8, int options, std::u32string& out) {
    out.clear();
    utf8proc_uint8_t* mapped = nullptr;
    const utf8proc_ssize_t n = utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(utf8.data()),
                                            static_cast<utf8proc_ssize_t>(utf8.size()), &mapped,
                                            static_cast<utf8proc_option_t>(options));
    if (n < 0) return false;
    const utf8proc_uint8_t* p = mapped;
    utf8proc_ssize_t left = n;
    while (left > 0) {
        utf8proc_int32_t cp = 0;
        const utf8proc_ssize_t used = utf8proc_iterate(p, left, &cp);
        if (used <= 0) break;
        out.push_back(static_cast<char32_t>(cp));
        p += used;
        left -= used;
    }
    std::free(mapped);
    return true;
}

std::u32string caseFoldedCodePoints(std::string_view utf8) {
    std::u32string out;
    if (utf8.find('\0') != std::string_view::npos) return out;
    mapCodePoints(utf8, UTF8PROC_STABLE | UTF8PROC_COMPOSE | UTF8PROC_CASEFOLD, out);
    return out;
}

// ---------------------------------------------------------------------------
// Code pages

// Bytes 0x80 to 0xFF. Mac OS Roman as Apple maps it today (0xDB the euro
// sign, 0xF0 the Apple logo in the private use area).
static constexpr uint16_t kMacRomanHighHalf[128] = {
    0x00C4, 0x00C5, 0x00C7, 0x00C9, 0x00D1, 0x00D6, 0x00DC, 0x00E1, 0x00E0, 0x00E2, 0x00E4, 0x00E3,
    0x00E5, 0x00E7, 0x00E9, 0x00E8, 0x00EA, 0x00EB, 0x00ED, 0x00EC, 0x00EE, 0x00EF, 0x00F1, 0x00F3,
    0x00F2, 0x00F4, 0x00F6, 0x00F5, 0x00FA, 0x00F9, 0x00FB, 0x00FC, 0x2020, 0x00B0, 0x00A2, 0x00A3,
    0x00A7, 0x2022, 0x00B6, 0x00DF, 0x00AE, 0x00A9, 0x2122, 0x00B4, 0x00A8, 0x2260, 0x00C6, 0x00D8,
    0x221E, 0x00B1, 0x2264, 0x2265, 0x00A5, 0x00B5, 0x2202, 0x2211, 0x220F, 0x03C0, 0x222B, 0x00AA,
    0x00BA, 0x03A9, 0x00E6, 0x00F8, 0x00BF, 0x00A1, 0x00AC, 0x221A, 0x0192, 0x2248, 0x0394, 0x00AB,
    0x00BB, 0x2026, 0x00A0, 0x00C0, 0x00C3, 0x00D5, 0x0152, 0x0153, 0x2013, 0x2014, 0x201C, 0x201D,
    0x2018, 0x2019, 0x00F7, 0x25CA, 0x00FF, 0x0178, 0x2044, 0x20AC, 0x2039, 0x203A, 0xFB01, 0xFB02,
    0x2021, 0x00B7, 0x201A, 0x201E, 0x2030, 0x00C2, 0x00CA, 0x00C1, 0x00CB, 0x00C8, 0x00CD, 0x00CE,
    0x00CF, 0x00CC, 0x00D3, 0x00D4, 0xF8FF, 0x00D2, 0x00DA, 0x00DB, 0x00D9, 0x0131, 0x02C6, 0x02DC,
    0x00AF, 0x02D8, 0x02D9, 0x02DA, 0x00B8, 0x02DD, 0x02DB, 0x02C7,
};

// Windows-1252; its five undefined bytes: 0x81, 0x8F, 0x90, 0x9D a blank,
// 0x8D code point 0 (no output).
static constexpr uint16_t kWindows1252[128] = {
    0x20AC, 0x0020, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039,
    0x0152, 0x0000, 0x017D, 0x0020, 0x0020, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x0020, 0x017E, 0x0178, 0x00A0, 0x00A1, 0x00A2, 0x00A3,
    0x00A4, 0x00A5, 0x00A6, 0x00A7, 0x00A8, 0x00A9, 0x00AA, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x00AF,
    0x00B0, 0x00B1, 0x00B2, 0x00B3, 0x00B4, 0x00B5, 0x00B6, 0x00B7, 0x00B8, 0x00B9, 0x00BA, 0x00BB,
    0x00BC, 0x00BD, 0x00BE, 0x00BF, 0x00C0, 0x00C1, 0x00C2, 0x00C3, 0x00C4, 0x00C5, 0x00C6, 0x00C7,
    0x00C8, 0x00C9, 0x00CA, 0x00CB, 0x00CC, 0x00CD, 0x00CE, 0x00CF, 0x00D0, 0x00D1, 0x00D2, 0x00D3,
    0x00D4, 0x00D5, 0x00D6, 0x00D7, 0x00D8, 0x00D9, 0x00DA, 0x00DB, 0x00DC, 0x00DD, 0x00DE, 0x00DF,
    0x00E0, 0x00E1, 0x00E2, 0x00E3, 0x00E4, 0x00E5, 0x00E6, 0x00E7, 0x00E8, 0x00E9, 0x00EA, 0x00EB,
    0x00EC, 0x00ED, 0x00EE, 0x00EF, 0x00F0, 0x00F1, 0x00F2, 0x00F3, 0x00F4, 0x00F5, 0x00F6, 0x00F7,
    0x00F8, 0x00F9, 0x00FA, 0x00FB, 0x00FC, 0x00FD, 0x00FE, 0x00FF,
};

void toUTF8(std::string& out, const char* bytes, size_t length, int encoding) {
    out.clear();
    if (!bytes) return;
    const uint16_t* table = encoding == 1   ? kMacRomanHighHalf
                            : encoding == 2 ? kWindows1252
                                            : nullptr;
    if (!table) {
        out.assign(bytes, length);
        return;
    }
    out.reserve(length);
    auto sink = std::back_inserter(out);
    for (size_t i = 0; i < length; ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (b < 0x80) {
            out += char(b);
        } else if (const uint16_t cp = table[b - 0x80]) {
            utf8::append(char32_t(cp), sink);
        }
    }
}

}  // namespace ZT_STD
