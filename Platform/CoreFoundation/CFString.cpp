/*
 * Keeps text as UTF-8 and answers in UTF-16 units where the C interface counts characters. The
 * Create functions that take bytes or units check their arguments, bring the text to UTF-8 and end
 * in StringObject::create, which validates it and counts its UTF-16 length once. The rest relies
 * on that: converting back needs no checks, and lengths are read from the object. constantString
 * puts a process-wide table, guarded by a mutex, over the same path.
 */
#include "Platform/CoreFoundation/CFString.h"

#include <utf8.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <map>
#include <mutex>

namespace ZT_CF {

namespace {

// UTF-16 length of valid UTF-8: one unit per code point, two for those
// above the Basic Multilingual Plane (4-byte sequences).
CFIndex utf16LengthOf(std::string_view utf8) {
    // For example "a", a 3-byte character and a 4-byte one give 1 + 1 + 2 = 4 units from 8 bytes;
    // continuation bytes (10xxxxxx) add nothing.
    CFIndex length = 0;
    for (unsigned char c : utf8) {
        if ((c & 0xC0) != 0x80) length += 1;  // a lead byte or ASCII
        if (c >= 0xF0) length += 1;           // a 4-byte lead: a surrogate pair
    }
    return length;
}

bool isAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return (unsigned char)c < 0x80; });
}

std::u16string toUtf16(const std::string& utf8) {
    std::u16string out;
    // The byte count is enough room, since no UTF-8 sequence yields more units than it has bytes.
    // The unchecked conversion below relies on text that create has validated.
    out.reserve(utf8.size());
    utf8::unchecked::utf8to16(utf8.begin(), utf8.end(), std::back_inserter(out));
    return out;
}

int asciiLower(int c) {
    return (c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c;
}

}  // namespace

StringObject::StringObject(std::string utf8, CFIndex utf16Length)
    : Object(kTypeID), m_utf8(std::move(utf8)), m_utf16Length(utf16Length) {}

const StringObject* StringObject::create(std::string_view utf8) {
    if (!utf8::is_valid(utf8.begin(), utf8.end())) return nullptr;
    return new StringObject(std::string(utf8), utf16LengthOf(utf8));
}

bool StringObject::equals(const Object& other) const {
    // Compares bytes, so a precomposed accented letter differs from the same letter with a
    // combining accent. The cast is unchecked: the caller must already know that other is a
    // string.
    return m_utf8 == static_cast<const StringObject&>(other).m_utf8;
}

CFStringRef constantString(const char* utf8) {
    if (!utf8) return nullptr;
    // Interned for the life of the process, like the platform's constant
    // strings: one immortal object per distinct text. The table is never
    // destroyed, so that constants stay valid in static destructors too.
    static std::mutex mutex;
    static auto* table = new std::map<std::string, const StringObject*, std::less<>>();
    std::lock_guard<std::mutex> lock(mutex);
    // The lock covers both lookup and insertion, or two threads could each make an object for the
    // same text. The transparent comparator lets the lookup go without building a std::string.
    auto found = table->find(std::string_view(utf8));
    if (found != table->end()) return found->second;
    const StringObject* made = StringObject::create(utf8);
    if (!made) return nullptr;
    // Made immortal before it enters the table, so a caller's release cannot free an object the
    // table still points to.
    const_cast<StringObject*>(made)->makeImmortal();
    table->emplace(utf8, made);
    return made;
}

Ref<CFStringRef> makeString(std::string_view utf8) {
    return Ref<CFStringRef>(StringObject::create(utf8));
}

std::string toStdString(CFStringRef string) {
    return string ? string->utf8() : std::string();
}

}  // namespace ZT_CF

using ZT_CF::StringObject;

CFTypeID CFStringGetTypeID() {
    return StringObject::kTypeID;
}

CFStringRef CFStringCreateWithCString(CFAllocatorRef, const char* cString,
                                      CFStringEncoding encoding) {
    if (!cString) return nullptr;
    return CFStringCreateWithBytes(nullptr, reinterpret_cast<const UInt8*>(cString),
                                   CFIndex(std::strlen(cString)), encoding, false);
}

CFStringRef CFStringCreateWithBytes(CFAllocatorRef, const UInt8* bytes, CFIndex numBytes,
                                    CFStringEncoding encoding, Boolean isExternalRepresentation) {
    // A null pointer with a count of zero is accepted and gives an empty string.
    if (numBytes < 0 || (!bytes && numBytes > 0)) return nullptr;
    std::string_view text(reinterpret_cast<const char*>(bytes), size_t(numBytes));
    switch (encoding) {
        case kCFStringEncodingUTF8:
            if (isExternalRepresentation && utf8::starts_with_bom(text.begin(), text.end()))
                text.remove_prefix(3);
            return StringObject::create(text);
        case kCFStringEncodingASCII:
            return ZT_CF::isAscii(text) ? StringObject::create(text) : nullptr;
        default:
            return nullptr;
    }
}

CFStringRef CFStringCreateWithCharacters(CFAllocatorRef, const UniChar* chars, CFIndex numChars) {
    if (numChars < 0 || (!chars && numChars > 0)) return nullptr;
    std::string utf8;
    // utf16to8 throws on malformed units; the valid pair D83D DE00 becomes the four bytes F0 9F 98
    // 80.
    try {
        utf8::utf16to8(chars, chars + numChars, std::back_inserter(utf8));
    } catch (const utf8::exception&) {
        return nullptr;  // a lone surrogate
    }
    return StringObject::create(utf8);
}

CFStringRef CFStringCreateCopy(CFAllocatorRef, CFStringRef string) {
    return static_cast<CFStringRef>(CFRetain(string));
}

CFIndex CFStringGetLength(CFStringRef string) {
    return string ? string->utf16Length() : 0;
}

void CFStringGetCharacters(CFStringRef string, CFRange range, UniChar* buffer) {
    // Subtracting avoids the overflow that location + length could cause. In a string of 5 units,
    // location 3 with length 2 passes (3 > 3 is false) and with length 3 does not (3 > 2).
    if (!string || !buffer || range.location < 0 || range.length < 0 ||
        range.location > string->utf16Length() - range.length)
        return;
    std::u16string units = ZT_CF::toUtf16(string->utf8());
    std::copy_n(units.begin() + range.location, range.length, buffer);
}

Boolean CFStringGetCString(CFStringRef string, char* buffer, CFIndex bufferSize,
                           CFStringEncoding encoding) {
    if (!buffer || bufferSize <= 0) return false;
    // Set first, so that each failure below leaves an empty text.
    buffer[0] = '\0';
    if (!string) return false;
    const std::string& text = string->utf8();
    if (encoding == kCFStringEncodingASCII && !ZT_CF::isAscii(text)) return false;
    if (encoding != kCFStringEncodingASCII && encoding != kCFStringEncodingUTF8) return false;
    // Text of 3 bytes needs a buffer of at least 4, for the NUL.
    if (CFIndex(text.size()) >= bufferSize) return false;
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return true;
}

const char* CFStringGetCStringPtr(CFStringRef string, CFStringEncoding encoding) {
    if (!string) return nullptr;
    if (encoding == kCFStringEncodingUTF8) return string->utf8().c_str();
    if (encoding == kCFStringEncodingASCII && ZT_CF::isAscii(string->utf8()))
        return string->utf8().c_str();
    return nullptr;
}

CFIndex CFStringGetMaximumSizeForEncoding(CFIndex length, CFStringEncoding encoding) {
    if (length < 0) return kCFNotFound;
    // A UTF-16 unit takes at most 3 UTF-8 bytes (a surrogate pair, 2 units, takes 4).
    if (encoding == kCFStringEncodingUTF8) return length * 3;
    if (encoding == kCFStringEncodingASCII) return length;
    return kCFNotFound;
}

CFComparisonResult CFStringCompare(CFStringRef a, CFStringRef b, CFStringCompareFlags options) {
    std::string_view x = a ? std::string_view(a->utf8()) : std::string_view();
    std::string_view y = b ? std::string_view(b->utf8()) : std::string_view();
    // UTF-8 byte order is code-point order.
    auto key = [&](char c) {
        int u = (unsigned char)c;
        return (options & kCFCompareCaseInsensitive) ? ZT_CF::asciiLower(u) : u;
    };
    size_t n = std::min(x.size(), y.size());
    // The first differing byte decides. With case, "B" (66) comes before "a" (97); without case it
    // is 98 against 97 and comes after.
    for (size_t i = 0; i < n; ++i) {
        int p = key(x[i]), q = key(y[i]);
        if (p != q) return p < q ? kCFCompareLessThan : kCFCompareGreaterThan;
    }
    if (x.size() == y.size()) return kCFCompareEqualTo;
    return x.size() < y.size() ? kCFCompareLessThan : kCFCompareGreaterThan;
}
