// Immutable Unicode strings (see CFBase.h for ownership and threads).
//
// A string holds valid Unicode only: text that is not valid in the encoding
// it is given in (stray UTF-8 bytes, lone UTF-16 surrogates, non-ASCII bytes
// given as ASCII) makes no string, and the Create call answers NULL. Stored
// as UTF-8; lengths and ranges count UTF-16 code units, as the platform's
// do. Encodings: UTF-8 and ASCII for byte text, UTF-16 (host order) for
// UniChar text; other encodings answer NULL or false.
#pragma once

#include "Platform/CoreFoundation/CFBase.h"

#include <string>
#include <string_view>

typedef UInt32 CFStringEncoding;
enum : CFStringEncoding {
    kCFStringEncodingASCII = 0x0600,
    kCFStringEncodingUTF8 = 0x08000100,
};

typedef CFOptionFlags CFStringCompareFlags;
enum : CFStringCompareFlags {
    // ASCII letters compare without case; other characters exactly.
    kCFCompareCaseInsensitive = 1,
};

namespace ZT_CF {

class StringObject final : public Object {
public:
    static constexpr CFTypeID kTypeID = kStringTypeID;

    // NULL unless `utf8` is valid UTF-8.
    static const StringObject* create(std::string_view utf8);

    const std::string& utf8() const { return m_utf8; }
    CFIndex utf16Length() const { return m_utf16Length; }
    bool equals(const Object& other) const override;

private:
    StringObject(std::string utf8, CFIndex utf16Length);
    std::string m_utf8;
    CFIndex m_utf16Length;
};

}  // namespace ZT_CF

typedef const ZT_CF::StringObject* CFStringRef;

CFTypeID CFStringGetTypeID();

CFStringRef CFStringCreateWithCString(CFAllocatorRef, const char* cString,
                                      CFStringEncoding encoding);
// A UTF-8 byte-order mark at the start is dropped when isExternalRepresentation is set.
CFStringRef CFStringCreateWithBytes(CFAllocatorRef, const UInt8* bytes, CFIndex numBytes,
                                    CFStringEncoding encoding, Boolean isExternalRepresentation);
CFStringRef CFStringCreateWithCharacters(CFAllocatorRef, const UniChar* chars, CFIndex numChars);
// Strings are immutable: the copy is the same object with one more reference.
CFStringRef CFStringCreateCopy(CFAllocatorRef, CFStringRef string);

// UTF-16 code units.
CFIndex CFStringGetLength(CFStringRef string);
// Copies UTF-16 code units of `range`; does nothing when the range does not
// lie inside the string.
void CFStringGetCharacters(CFStringRef string, CFRange range, UniChar* buffer);
// Writes the string and a NUL into buffer. False, with buffer[0] = NUL when
// bufferSize > 0, when the buffer is too small or the text cannot be written
// in the encoding; never writes more than bufferSize bytes.
Boolean CFStringGetCString(CFStringRef string, char* buffer, CFIndex bufferSize,
                           CFStringEncoding encoding);
// The string's own NUL-terminated text in the encoding when it has one
// (UTF-8 always; ASCII when the text is ASCII), else NULL.
const char* CFStringGetCStringPtr(CFStringRef string, CFStringEncoding encoding);
// Bytes (without the NUL) that `length` UTF-16 units can take; kCFNotFound
// for an unknown encoding or a negative length.
CFIndex CFStringGetMaximumSizeForEncoding(CFIndex length, CFStringEncoding encoding);
// Orders by Unicode code point.
CFComparisonResult CFStringCompare(CFStringRef a, CFStringRef b, CFStringCompareFlags options);

// A constant string for a literal: made once per distinct text and never
// freed, so it needs no release (releasing it does nothing). Takes a lock
// and may allocate on first use of a text: not for the audio thread. NULL
// for text that is not valid UTF-8.
#define CFSTR(text) (ZT_CF::constantString("" text ""))

namespace ZT_CF {

CFStringRef constantString(const char* utf8);

// Conveniences for C++ callers.
Ref<CFStringRef> makeString(std::string_view utf8);
// The UTF-8 text; empty for NULL.
std::string toStdString(CFStringRef string);

}  // namespace ZT_CF
