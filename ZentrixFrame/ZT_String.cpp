/*
 * Holds UTF-16 text in a zero-terminated heap buffer that each string owns, with the length kept
 * beside it. UTF-8 comes in through the char constructor and goes out through toCString, on which
 * toUTF8 builds. A null buffer marks a string that was moved from or whose append failed: reading
 * or appending asserts on it, while assigning to it and destroying it still work.
 */
#include "ZentrixFrame/ZT_String.h"

#include "ZentrixFrame/ZT_Log.h"

#include <utf8.h>

#include <cstdlib>
#include <cstring>
#include <iterator>
#include <new>
#include <string_view>

// The buffer is managed with malloc/realloc rather than new[] so that a
// failed growth is a null result that appendWide can answer as the class
// promises (release, leave the string without a buffer), not an exception.

static char16_t* allocUnits(size_t length) {
    // The length leaves out the terminator, so even an empty string gets a one-unit buffer and
    // stays distinct from one without a buffer.
    auto* units = static_cast<char16_t*>(std::malloc((length + 1) * sizeof(char16_t)));
    if (!units) throw std::bad_alloc();
    units[length] = 0;
    return units;
}

static size_t unitLength(const char16_t* text) {
    size_t n = 0;
    while (text[n]) ++n;
    return n;
}

ZT_String::ZT_String() : m_units(allocUnits(0)) {}

ZT_String::ZT_String(const char* text) {
    const std::string_view bytes = text ? std::string_view(text) : std::string_view();
    // The bytes are checked first because utf8to16 throws on malformed input. Text that fails
    // becomes one question mark per byte, valid characters included.
    if (utf8::is_valid(bytes.begin(), bytes.end())) {
        std::u16string wide;
        utf8::utf8to16(bytes.begin(), bytes.end(), std::back_inserter(wide));
        m_length = wide.size();
        m_units = allocUnits(m_length);
        std::memcpy(m_units, wide.data(), m_length * sizeof(char16_t));
    } else {
        m_length = bytes.size();
        m_units = allocUnits(m_length);
        for (size_t i = 0; i < m_length; ++i) m_units[i] = u'?';
    }
}

ZT_String::ZT_String(const char16_t* text) {
    m_length = text ? unitLength(text) : 0;
    m_units = allocUnits(m_length);
    if (m_length) std::memcpy(m_units, text, m_length * sizeof(char16_t));
}

ZT_String::ZT_String(const ZT_String& other) {
    if (!other.m_units) return;
    m_length = other.m_length;
    m_units = allocUnits(m_length);
    std::memcpy(m_units, other.m_units, m_length * sizeof(char16_t));
}

ZT_String::ZT_String(ZT_String&& other) noexcept
    : m_units(other.m_units), m_length(other.m_length) {
    other.m_units = nullptr;  // moved-from: destructible and assignable only
    other.m_length = 0;
}

ZT_String& ZT_String::operator=(const ZT_String& other) {
    if (this != &other) {
        // The copy is made before this string is touched, so a failed allocation leaves the old
        // text in place. The move then swaps buffers, and the copy's destructor frees the old one.
        ZT_String copy(other);
        *this = std::move(copy);
    }
    return *this;
}

ZT_String& ZT_String::operator=(ZT_String&& other) noexcept {
    if (this != &other) {
        std::swap(m_units, other.m_units);
        std::swap(m_length, other.m_length);
    }
    return *this;
}

ZT_String::~ZT_String() {
    std::free(m_units);
}

const char* ZT_String::className() const {
    thread_local char name[32];
    toCString(name, sizeof(name) - 1);
    return "ZT_String:";
}

void ZT_String::assertValid() const {
    if (!m_units) ZT_STD::assertFailed(__FILE__, __LINE__, "string not valid");
}

size_t ZT_String::length() const {
    assertValid();
    return m_length;
}

const char16_t* ZT_String::units() const {
    assertValid();
    return m_units;
}

// The capacity leaves out the terminator, so the caller's buffer must hold capacity + 1 bytes.
size_t ZT_String::toCString(char* out, size_t capacity) const {
    assertValid();
    size_t written = 0;
    for (size_t i = 0; i < m_length; ++i) {
        uint32_t cp = m_units[i];
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < m_length && m_units[i + 1] >= 0xDC00 &&
            m_units[i + 1] <= 0xDFFF) {
            // The units D83D and DE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600; the extra step of i
            // skips the second unit.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (m_units[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = '?';
        }
        char encoded[4];
        const size_t n = size_t(utf8::unchecked::append(cp, encoded) - encoded);
        // Stopping before a character that does not fit keeps a cut text from ending in half a
        // UTF-8 sequence.
        if (written + n > capacity) break;
        std::memcpy(out + written, encoded, n);
        written += n;
    }
    out[written] = 0;
    return written;
}

std::string ZT_String::toUTF8() const {
    // One unit needs at most three bytes and a surrogate pair four for its two units, so nothing
    // is cut off.
    const size_t capacity = length() * 3;
    std::string text(capacity + 1, '\0');
    text.resize(toCString(text.data(), capacity));
    return text;
}

void ZT_String::appendWide(const char16_t* text) {
    if (!text) ZT_STD::assertFailed(__FILE__, __LINE__, "parameter error");
    assertValid();
    const size_t extra = unitLength(text);
    // The text must lie outside this string's buffer, because realloc may move that buffer before
    // the copy.
    auto* grown =
        static_cast<char16_t*>(std::realloc(m_units, (m_length + extra + 1) * sizeof(char16_t)));
    if (!grown) {
        // A failed realloc leaves the old block allocated, so it has to be freed here before the
        // pointer is cleared.
        std::free(m_units);
        m_units = nullptr;
        m_length = 0;
        return;
    }
    m_units = grown;
    std::memcpy(m_units + m_length, text, extra * sizeof(char16_t));
    m_length += extra;
    m_units[m_length] = 0;
}
