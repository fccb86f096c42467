// ZT_String: the framework's UTF-16 string, for texts that cross into the
// host's and the native editor's world. Converted to and from the system's
// 8-bit encoding, which on Linux is UTF-8.
//
// The string owns one heap buffer of UTF-16 code units ending in a zero
// unit. It can be left without a buffer only when appending failed to grow
// it, or by being moved from; such a string is "not valid" and every read
// of its text is an assertion failure ("string not valid").
//
// Thread contract: one string is used by one thread at a time; className()
// writes a per-thread buffer.
#pragma once

#include <cstddef>
#include <string>

class ZT_String {
public:
    // An empty text.
    ZT_String();
    // Converts `text` (NUL-terminated, UTF-8) to UTF-16. Bytes that are not
    // valid UTF-8 give a string of one '?' per byte. Null gives an empty text.
    explicit ZT_String(const char* text);
    // Copies a zero-terminated UTF-16 text; null gives an empty text.
    explicit ZT_String(const char16_t* text);
    ZT_String(const ZT_String& other);
    ZT_String(ZT_String&& other) noexcept;
    ZT_String& operator=(const ZT_String& other);
    ZT_String& operator=(ZT_String&& other) noexcept;
    virtual ~ZT_String();

    // Converts the text into a shared (per-thread) 32-byte buffer and
    // returns "ZT_String:".
    virtual const char* className() const;

    bool isValid() const { return m_units != nullptr; }
    // Number of UTF-16 units. Asserts "string not valid" without a buffer.
    size_t length() const;
    // The zero-terminated units. Asserts "string not valid" without a buffer.
    const char16_t* units() const;

    // Writes the text as UTF-8: at most `capacity` bytes of whole characters
    // and then a terminator, so `out` holds capacity + 1 bytes. Characters
    // UTF-8 cannot carry (unpaired surrogates) become '?'. Returns the number
    // of bytes written before the terminator. Asserts "string not valid"
    // without a buffer.
    size_t toCString(char* out, size_t capacity) const;
    // The whole text as UTF-8 (same conversion).
    std::string toUTF8() const;

    // Appends a zero-terminated UTF-16 text. A null argument is an assertion
    // failure ("parameter error"). If the buffer cannot grow, the old buffer
    // is released and the string is left without one.
    void appendWide(const char16_t* text);

private:
    void assertValid() const;
    char16_t* m_units = nullptr;
    size_t m_length = 0;
};
