/*
 * Converts between UTF-8 and the UTF-16 text of the interface, and reads and prints numbers in
 * that text. Malformed input is repaired with replacement characters before utfcpp converts it,
 * since its checked conversions throw on invalid sequences. Writers into fixed buffers cut the
 * text to fit and always terminate it when there is a buffer. Numbers pass through a small char
 * buffer, because from_chars and to_chars work on char only and do not depend on the locale.
 */
#include "Platform/VST3/ZT_Vst3String.h"

#include <utf8cpp/utf8.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iterator>

namespace ZT_Vst3 {

namespace {

bool isHigh(char16_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}
bool isLow(char16_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

// Replaces every unpaired surrogate by U+FFFD, which utfcpp would refuse.
std::u16string pairedOnly(std::u16string_view s) {
    std::u16string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char16_t c = s[i];
        // A high surrogate in the last position fails the bounds test and falls through to the
        // replacement branch.
        if (isHigh(c) && i + 1 < s.size() && isLow(s[i + 1])) {
            out += c;
            out += s[++i];
        } else if (isHigh(c) || isLow(c)) {
            out += u'\uFFFD';
        } else {
            out += c;
        }
    }
    return out;
}

// Reads up to 63 ASCII characters of a number text, white space skipped,
// into `buf`; stops at the first unit that cannot belong to a number.
std::size_t numberText(const TChar* text, std::size_t maxUnits, char (&buf)[64]) {
    std::size_t n = 0;
    if (text == nullptr) return 0;
    std::size_t i = 0;
    while (i < maxUnits &&
           (text[i] == u' ' || text[i] == u'\t' || text[i] == u'\r' || text[i] == u'\n'))
        ++i;
    if (i < maxUnits && text[i] == u'+') ++i;  // from_chars takes no plus sign
    // The limit keeps one byte free for the terminator. Letters are copied too: "440 Hz" arrives
    // whole, and from_chars ends the number at the space.
    for (; i < maxUnits && n < sizeof(buf) - 1; ++i) {
        const TChar c = text[i];
        if (c == 0 || c > 0x7F) break;
        buf[n++] = static_cast<char>(c);
    }
    buf[n] = 0;
    return n;
}

}  // namespace

// A buffer filled to the end without a terminator gives maxUnits; nothing past that is read.
std::size_t length16(const TChar* s, std::size_t maxUnits) {
    if (s == nullptr) return 0;
    std::size_t n = 0;
    while (n < maxUnits && s[n] != 0) ++n;
    return n;
}

std::u16string toUtf16(std::string_view utf8) {
    std::string valid;
    utf8::replace_invalid(utf8.begin(), utf8.end(), std::back_inserter(valid));
    std::u16string out;
    utf8::utf8to16(valid.begin(), valid.end(), std::back_inserter(out));
    return out;
}

std::size_t copyUtf16(std::u16string_view text, TChar* dst, std::size_t capacity) {
    if (dst == nullptr || capacity == 0) return 0;
    std::size_t n = std::min(text.size(), capacity - 1);
    // When the cut falls between the halves of a pair, the high half is dropped as well. With
    // capacity 4 and a high surrogate as third of four units, n goes from 3 to 2.
    if (n > 0 && n < text.size() && isHigh(text[n - 1])) --n;  // keep pairs whole
    for (std::size_t i = 0; i < n; ++i) dst[i] = text[i];
    dst[n] = 0;
    return n;
}

std::size_t copyUtf16(std::string_view utf8, TChar* dst, std::size_t capacity) {
    return copyUtf16(std::u16string_view(toUtf16(utf8)), dst, capacity);
}

std::string toUtf8(std::u16string_view s) {
    const std::u16string valid = pairedOnly(s);
    std::string out;
    utf8::utf16to8(valid.begin(), valid.end(), std::back_inserter(out));
    return out;
}

std::string toUtf8(const TChar* s, std::size_t maxUnits) {
    return toUtf8(std::u16string_view(s == nullptr ? u"" : s, length16(s, maxUnits)));
}

std::string narrowLowByte(const TChar* s, std::size_t maxUnits) {
    const std::size_t n = length16(s, maxUnits);
    std::string out(n, '\0');
    // Keeps only the low byte, so this is lossless up to U+00FF only: U+0141 becomes 0x41, the
    // letter A.
    for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<char>(s[i] & 0xFF);
    return out;
}

void copyAscii(std::string_view src, char8* dst, std::size_t capacity) {
    if (dst == nullptr || capacity == 0) return;
    const std::size_t n = std::min(src.size(), capacity - 1);
    std::memcpy(dst, src.data(), n);
    // Clears the whole rest of the field, which also supplies the terminator; at least one byte is
    // left because n is at most capacity - 1.
    std::memset(dst + n, 0, capacity - n);
}

bool scanFloat(const TChar* text, std::size_t maxUnits, double& out) {
    char buf[64];
    const std::size_t n = numberText(text, maxUnits, buf);
    double v = 0;
    const auto r = std::from_chars(buf, buf + n, v, std::chars_format::general);
    // from_chars also accepts "inf" and "nan", which the isfinite test turns away. On failure out
    // keeps its value.
    if (r.ec != std::errc() || !std::isfinite(v)) return false;
    out = v;
    return true;
}

bool scanInt(const TChar* text, std::size_t maxUnits, int64& out) {
    char buf[64];
    const std::size_t n = numberText(text, maxUnits, buf);
    int64 v = 0;
    // Parsing stops at the first character that is no digit, so "2.7" reads as 2. A number too
    // large for int64 sets an error and is refused.
    const auto r = std::from_chars(buf, buf + n, v, 10);
    if (r.ec != std::errc()) return false;
    out = v;
    return true;
}

void printFloat(double value, int32 precision, TChar* dst, std::size_t capacity) {
    // Large enough for the longest fixed output of a double: a sign, 309 digits before the point,
    // the point and the 16 decimals allowed by the clamp.
    char buf[400];
    precision = std::clamp<int32>(precision, 0, 16);
    const auto r =
        std::to_chars(buf, buf + sizeof(buf), value, std::chars_format::fixed, precision);
    const std::size_t n = r.ec == std::errc() ? static_cast<std::size_t>(r.ptr - buf) : 0;
    copyUtf16(std::string_view(buf, n), dst, capacity);
}

void printInt(int64 value, TChar* dst, std::size_t capacity) {
    // The longest int64 text, the minimum with its sign, takes 20 characters, so to_chars cannot
    // run out of room and its error code is not tested.
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof(buf), value);
    copyUtf16(std::string_view(buf, static_cast<std::size_t>(r.ptr - buf)), dst, capacity);
}

}  // namespace ZT_Vst3
