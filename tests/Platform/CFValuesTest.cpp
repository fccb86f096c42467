/*
 * Pins down how the Core Foundation value types behave: text conversion, number conversion,
 * containers, reference counts and equality. Each test builds its own objects with Create calls
 * and hands them to a Ref, which takes over the reference it is given without adding one. Results
 * are then read back through the C functions. Bad arguments are part of the contract here: they
 * give null, false or an untouched buffer instead of a crash. CFSTR constants survive any release,
 * so they serve as keys and values without an owner.
 */
#include <gtest/gtest.h>

#include "Platform/CoreFoundation/CoreFoundation.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

using ZT_CF::Ref;

TEST(CFString, UnicodeTextRoundTripsAndCountsUtf16Units) {
    struct Case {
        const char* utf8;
        // Counted in UTF-16 units, not bytes or characters: the text with the four-byte sequence
        // is 6 bytes and 3 characters, but 1 + 2 + 1 = 4 units.
        CFIndex utf16Length;
    };
    const Case cases[] = {
        {"", 0},
        {"Bass 1", 6},
        {"caf\xC3\xA9", 4},               // 2-byte sequence
        {"\xE6\x97\xA5\xE6\x9C\xAC", 2},  // 3-byte sequences
        {"a\xF0\x9F\x98\x80z", 4},        // outside the BMP: a surrogate pair
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.utf8);
        Ref<CFStringRef> s(CFStringCreateWithCString(nullptr, c.utf8, kCFStringEncodingUTF8));
        ASSERT_TRUE(s);
        EXPECT_EQ(CFStringGetLength(s.get()), c.utf16Length);
        // Large enough for each case: the longest texts take 6 bytes plus the NUL.
        char back[32];
        ASSERT_TRUE(CFStringGetCString(s.get(), back, sizeof back, kCFStringEncodingUTF8));
        EXPECT_STREQ(back, c.utf8);
        // Through UTF-16 and back gives an equal string.
        std::vector<UniChar> units(size_t(c.utf16Length) + 1);
        // The vector has one element more than the text needs, so data() points at real storage
        // even for the empty string.
        CFStringGetCharacters(s.get(), CFRangeMake(0, c.utf16Length), units.data());
        Ref<CFStringRef> again(CFStringCreateWithCharacters(nullptr, units.data(), c.utf16Length));
        EXPECT_TRUE(CFEqual(s.get(), again.get()));
    }
}

TEST(CFString, InvalidTextMakesNoString) {
    // Each entry breaks one rule of UTF-8. C0 AF would decode to 0x2F, which must be written as
    // one byte; ED A0 80 would give U+D800, half of a surrogate pair; F5 80 80 80 would give
    // 0x140000, above the last code point.
    const char* badUtf8[] = {
        "\x80",              // a lone continuation byte
        "\xC0\xAF",          // an overlong '/'
        "\xED\xA0\x80",      // a surrogate encoded in UTF-8
        "ab\xE6\x97",        // cut inside a sequence
        "\xF5\x80\x80\x80",  // beyond U+10FFFF
    };
    for (const char* text : badUtf8) {
        // PrintToString shows the unprintable bytes as escapes, which keeps the trace readable.
        SCOPED_TRACE(testing::PrintToString(std::string(text)));
        EXPECT_EQ(CFStringCreateWithCString(nullptr, text, kCFStringEncodingUTF8), nullptr);
    }
    // The text is valid UTF-8, but its last two bytes are above 0x7F and so are not ASCII.
    EXPECT_EQ(CFStringCreateWithCString(nullptr, "caf\xC3\xA9", kCFStringEncodingASCII), nullptr);
    EXPECT_EQ(CFStringCreateWithCString(nullptr, "abc", 0x0201 /* Latin-1: not here */), nullptr);
    // 0xD800 opens a surrogate pair and must be followed by a unit from 0xDC00 to 0xDFFF; 'b' is
    // not one.
    const UniChar loneSurrogate[] = {'a', 0xD800, 'b'};
    EXPECT_EQ(CFStringCreateWithCharacters(nullptr, loneSurrogate, 3), nullptr);
    // The text itself is good, so the negative length alone causes the refusal.
    EXPECT_EQ(CFStringCreateWithBytes(nullptr, reinterpret_cast<const UInt8*>("x"), -1,
                                      kCFStringEncodingUTF8, false),
              nullptr);
    // A byte-order mark is dropped only from an external representation.
    const UInt8 withBom[] = {0xEF, 0xBB, 0xBF, 'h', 'i'};
    // The last argument marks the bytes as an external representation, so the first three of the
    // five are dropped and "hi" is left.
    Ref<CFStringRef> external(
        CFStringCreateWithBytes(nullptr, withBom, 5, kCFStringEncodingUTF8, true));
    EXPECT_EQ(ZT_CF::toStdString(external.get()), "hi");
}

TEST(CFString, ShortBufferIsRefusedWithoutOverrun) {
    Ref<CFStringRef> s(CFStringCreateWithCString(nullptr, "Lead", kCFStringEncodingUTF8));
    char buffer[8];
    // The filler makes any stray write visible.
    std::memset(buffer, '#', sizeof buffer);
    // "Lead" needs 5 bytes with its NUL.
    EXPECT_FALSE(CFStringGetCString(s.get(), buffer, 4, kCFStringEncodingUTF8));
    // A refused copy still leaves an empty C string, so a caller that ignores the result does not
    // read the filler.
    EXPECT_EQ(buffer[0], '\0');
    EXPECT_EQ(buffer[4], '#');  // nothing written past the size given
    // An exact fit: four letters and the NUL.
    EXPECT_TRUE(CFStringGetCString(s.get(), buffer, 5, kCFStringEncodingUTF8));
    EXPECT_STREQ(buffer, "Lead");
    EXPECT_FALSE(CFStringGetCString(nullptr, buffer, 5, kCFStringEncodingUTF8));
    // A range outside the string copies nothing.
    UniChar units[4] = {1, 1, 1, 1};
    // The range asks for units 2 to 4 of a string that ends at unit 3. The call copies nothing at
    // all, not even the two units that exist.
    CFStringGetCharacters(s.get(), CFRangeMake(2, 3), units);
    EXPECT_EQ(units[0], 1);
}

TEST(CFString, ConstantStringsAreInternedAndNeverFreed) {
    CFStringRef a = CFSTR("version");
    // Compares pointers, not text: the same literal must give the same object each time.
    EXPECT_EQ(a, CFSTR("version"));
    // Two releases without a retain would destroy an ordinary object; the constant must still read
    // "version" afterwards.
    CFRelease(a);
    CFRelease(a);
    EXPECT_EQ(ZT_CF::toStdString(CFSTR("version")), "version");
    EXPECT_EQ(CFStringCompare(CFSTR("abc"), CFSTR("abd"), 0), kCFCompareLessThan);
    EXPECT_EQ(CFStringCompare(CFSTR("ABC"), CFSTR("abc"), kCFCompareCaseInsensitive),
              kCFCompareEqualTo);
    // Code-point order: U+00E9 sorts after every ASCII letter.
    EXPECT_EQ(CFStringCompare(CFSTR("\xC3\xA9"), CFSTR("z"), 0), kCFCompareGreaterThan);
}

TEST(CFNumber, ConversionsReportLoss) {
    struct Case {
        const char* what;
        // Owning the number here keeps it alive for as long as the table.
        Ref<CFNumberRef> number;
        CFNumberType asType;
        // A double can hold every expected result, so one table serves the integer and the float
        // types.
        double expected;  // the value written, as a double
        bool exact;
    };
    auto integer = [](SInt64 v) {
        return Ref<CFNumberRef>(CFNumberCreate(nullptr, kCFNumberSInt64Type, &v));
    };
    auto real = [](Float64 v) {
        return Ref<CFNumberRef>(CFNumberCreate(nullptr, kCFNumberFloat64Type, &v));
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    std::vector<Case> cases;
    cases.push_back({"int in range", integer(-5), kCFNumberSInt32Type, -5, true});
    // Out-of-range integers stop at the nearest limit. Wrapping would turn 300 into 300 - 256 = 44
    // instead of 127.
    cases.push_back({"int clamped to SInt8", integer(300), kCFNumberSInt8Type, 127, false});
    // The fraction is dropped and reported as loss, while the whole -2.0 in the next case converts
    // exactly.
    cases.push_back({"real truncated", real(2.5), kCFNumberSInt32Type, 2, false});
    cases.push_back({"real whole", real(-2.0), kCFNumberSInt16Type, -2, true});
    // NaN has no integer value, so 0 is stored and the loss is reported.
    cases.push_back({"NaN as int", real(nan), kCFNumberSInt32Type, 0, false});
    cases.push_back(
        {"real beyond SInt64", real(1e19), kCFNumberSInt64Type, 9223372036854775807.0, false});
    cases.push_back({"int to double", integer(1 << 20), kCFNumberFloat64Type, 1 << 20, true});
    // 2^53 + 1 is the first whole number a double cannot hold; it becomes 9007199254740992, one
    // less, and must be reported as inexact.
    cases.push_back({"2^53+1 to double", integer((SInt64(1) << 53) + 1), kCFNumberFloat64Type,
                     9007199254740992.0, false});
    // The float nearest to 0.1 differs from the double 0.1, so the expected value is written as
    // the float widened back. 0.5 is a power of two and survives.
    cases.push_back({"0.1 to float", real(0.1), kCFNumberFloat32Type, double(0.1f), false});
    cases.push_back({"0.5 to float", real(0.5), kCFNumberFloat32Type, 0.5, true});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The argument serves only to carry a type. CFNumberGetValue writes through an untyped
        // pointer, so v must have exactly the size that asType stands for.
        auto read = [&](auto typed) {
            decltype(typed) v = 0;
            bool exact = CFNumberGetValue(c.number.get(), c.asType, &v);
            return std::pair<double, bool>(double(v), exact);
        };
        // Picks the C type that fits asType. A type missing from this chain would be read as
        // Float64, so a new kind of case needs its own branch.
        auto [got, exact] = c.asType == kCFNumberSInt8Type     ? read(SInt8())
                            : c.asType == kCFNumberSInt16Type  ? read(SInt16())
                            : c.asType == kCFNumberSInt32Type  ? read(SInt32())
                            : c.asType == kCFNumberSInt64Type  ? read(SInt64())
                            : c.asType == kCFNumberFloat32Type ? read(Float32())
                                                               : read(Float64());
        // Compared without tolerance, since the rounded results are themselves exactly known.
        EXPECT_EQ(got, c.expected);
        EXPECT_EQ(exact, c.exact);
    }
    SInt32 v = 7;
    // 99 is not a number type: creating gives null, and reading below returns false.
    EXPECT_EQ(CFNumberCreate(nullptr, 99, &v), nullptr);
    EXPECT_FALSE(CFNumberGetValue(integer(1).get(), 99, &v));
}

TEST(CFNumber, EqualityIsByValue) {
    SInt32 one = 1;
    Float64 oneReal = 1.0, big = 9007199254740992.0;
    SInt64 bigPlusOne = (SInt64(1) << 53) + 1;
    Ref<CFNumberRef> a(CFNumberCreate(nullptr, kCFNumberSInt32Type, &one));
    Ref<CFNumberRef> b(CFNumberCreate(nullptr, kCFNumberFloat64Type, &oneReal));
    Ref<CFNumberRef> c(CFNumberCreate(nullptr, kCFNumberFloat64Type, &big));
    Ref<CFNumberRef> d(CFNumberCreate(nullptr, kCFNumberSInt64Type, &bigPlusOne));
    // An integer 1 and a real 1.0 are equal although they are stored differently.
    EXPECT_TRUE(CFEqual(a.get(), b.get()));
    // c is 2^53 as a real and d is 2^53 + 1 as an integer. Turning d into a double would round it
    // to c and make them look equal.
    EXPECT_FALSE(CFEqual(c.get(), d.get()));  // no rounding through double
    // A boolean is a type of its own and does not equal the number 1.
    EXPECT_FALSE(CFEqual(a.get(), kCFBooleanTrue));
    EXPECT_EQ(CFNumberGetType(a.get()), kCFNumberSInt32Type);
    EXPECT_TRUE(CFNumberIsFloatType(b.get()));
}

TEST(CFContainers, RetainWhatTheyHoldAndReleaseIt) {
    Ref<CFStringRef> value(CFStringCreateWithCString(nullptr, "v", kCFStringEncodingUTF8));
    Ref<CFStringRef> key(CFStringCreateWithCString(nullptr, "k", kCFStringEncodingUTF8));
    {
        Ref<CFMutableArrayRef> array(CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks));
        CFArrayAppendValue(array.get(), value.get());
        Ref<CFMutableDictionaryRef> dict(CFDictionaryCreateMutable(
            nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
        CFDictionarySetValue(dict.get(), key.get(), value.get());
        // One reference each for the Ref, the array and the dictionary makes 3; the key is held by
        // its Ref and the dictionary only, which makes 2.
        EXPECT_EQ(CFGetRetainCount(value.get()), 3);
        EXPECT_EQ(CFGetRetainCount(key.get()), 2);
        CFArrayRemoveValueAtIndex(array.get(), 0);
        EXPECT_EQ(CFGetRetainCount(value.get()), 2);
        // Replacing a value releases the old one.
        CFDictionarySetValue(dict.get(), key.get(), kCFBooleanTrue);
        // The array and the dictionary have both let go, so only the Ref is left.
        EXPECT_EQ(CFGetRetainCount(value.get()), 1);
        // Stored once more so that the end of the block has something to release: the count goes
        // to 2 and must fall back when the dictionary is destroyed.
        CFDictionarySetValue(dict.get(), key.get(), value.get());
    }
    EXPECT_EQ(CFGetRetainCount(value.get()), 1);
    EXPECT_EQ(CFGetRetainCount(key.get()), 1);
}

TEST(CFContainers, DictionaryKeysCompareByValue) {
    Ref<CFMutableDictionaryRef> dict(CFDictionaryCreateMutable(
        nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
    // The key is a temporary string object that the dictionary retains, and it is not the interned
    // constant used for the lookups below.
    CFDictionarySetValue(dict.get(), ZT_CF::makeString("name").get(), CFSTR("first"));
    // Another string object with the same text is the same key.
    EXPECT_EQ(CFDictionaryGetValue(dict.get(), CFSTR("name")), CFSTR("first"));
    CFDictionaryAddValue(dict.get(), CFSTR("name"), CFSTR("second"));  // present: not added
    // Unlike CFDictionarySetValue, adding leaves the value of a present key alone.
    EXPECT_EQ(CFDictionaryGetValue(dict.get(), CFSTR("name")), CFSTR("first"));
    CFDictionaryReplaceValue(dict.get(), CFSTR("absent"), CFSTR("x"));  // absent: not added
    EXPECT_EQ(CFDictionaryGetCount(dict.get()), 1);
    SInt32 one = 1;
    Float64 oneReal = 1;
    Ref<CFNumberRef> k1(CFNumberCreate(nullptr, kCFNumberSInt32Type, &one));
    Ref<CFNumberRef> k2(CFNumberCreate(nullptr, kCFNumberFloat64Type, &oneReal));
    CFDictionarySetValue(dict.get(), k1.get(), CFSTR("one"));
    CFDictionarySetValue(dict.get(), k2.get(), CFSTR("one again"));
    // The real 1.0 equals the integer 1, so the second call replaced the first value: "name" and
    // one number key make 2.
    EXPECT_EQ(CFDictionaryGetCount(dict.get()), 2);
    CFDictionaryRemoveValue(dict.get(), CFSTR("name"));
    CFTypeRef found = nullptr;
    EXPECT_FALSE(CFDictionaryGetValueIfPresent(dict.get(), CFSTR("name"), &found));
    // Looking up with the integer key finds the value that was set through the real one.
    EXPECT_TRUE(CFDictionaryGetValueIfPresent(dict.get(), k1.get(), &found));
    EXPECT_EQ(found, CFSTR("one again"));
}

TEST(CFContainers, MisuseIsHarmless) {
    // The null entry spoils an array of two, while a length of 1 further down uses just the valid
    // first entry.
    CFTypeRef values[] = {CFSTR("a"), nullptr};
    EXPECT_EQ(CFArrayCreate(nullptr, values, 2, &kCFTypeArrayCallBacks), nullptr);
    EXPECT_EQ(CFArrayCreate(nullptr, nullptr, -1, &kCFTypeArrayCallBacks), nullptr);
    Ref<CFArrayRef> array(CFArrayCreate(nullptr, values, 1, &kCFTypeArrayCallBacks));
    // Index 1 is the first one past the end of a single-element array, and -1 lies before its
    // start; both give null.
    EXPECT_EQ(CFArrayGetValueAtIndex(array.get(), 1), nullptr);
    EXPECT_EQ(CFArrayGetValueAtIndex(array.get(), -1), nullptr);
    // An immutable array stays as it is even through a mutable reference.
    CFArrayAppendValue(const_cast<CFMutableArrayRef>(array.get()), CFSTR("b"));
    EXPECT_EQ(CFArrayGetCount(array.get()), 1);
    CFRelease(nullptr);
    EXPECT_EQ(CFRetain(nullptr), nullptr);
    EXPECT_EQ(CFDictionaryGetValue(nullptr, CFSTR("x")), nullptr);
    // The cast checks the object's real type: an array is not a string, so it gives null, while
    // the matching type gives the same pointer back.
    EXPECT_EQ(ZT_CF::cast<CFStringRef>(array.get()), nullptr);
    EXPECT_EQ(ZT_CF::cast<CFArrayRef>(array.get()), array.get());

    Ref<CFMutableDataRef> data(CFDataCreateMutable(nullptr, 0));
    const UInt8 bytes[] = {1, 2, 3};
    CFDataAppendBytes(data.get(), bytes, 3);
    // Growing from 3 to 5 bytes must fill the new ones with zeros.
    CFDataSetLength(data.get(), 5);
    // Preset to 9 so that the two zeros expected at the end can only come from the data.
    UInt8 out[5] = {9, 9, 9, 9, 9};
    CFDataGetBytes(data.get(), CFRangeMake(0, 5), out);
    EXPECT_EQ(std::vector<UInt8>(out, out + 5), (std::vector<UInt8>{1, 2, 3, 0, 0}));
    UInt8 untouched[2] = {9, 9};
    // Byte 4 exists but byte 5 does not, so the whole range is refused and the buffer keeps its
    // 9s.
    CFDataGetBytes(data.get(), CFRangeMake(4, 2), untouched);  // past the end
    EXPECT_EQ(untouched[0], 9);
    EXPECT_EQ(CFDataCreate(nullptr, nullptr, 4), nullptr);
}

TEST(CFContainers, EqualComparesContents) {
    // Builds {"list": ["x", last]} with a new dictionary and a new array on every call, so two
    // results can be equal only by their contents.
    auto make = [](const char* last) {
        // release() leaves a raw pointer whose reference this lambda now owns and has to give
        // back.
        CFTypeRef inner[] = {CFSTR("x"), ZT_CF::makeString(last).release()};
        Ref<CFArrayRef> array(CFArrayCreate(nullptr, inner, 2, &kCFTypeArrayCallBacks));
        // Must come after the array is made: by then the array holds its own reference to the
        // string.
        CFRelease(inner[1]);
        CFTypeRef keys[] = {CFSTR("list")};
        CFTypeRef values[] = {array.get()};
        // The dictionary retains the array, which therefore outlives the local Ref.
        return Ref<CFDictionaryRef>(CFDictionaryCreate(nullptr, keys, values, 1,
                                                       &kCFTypeDictionaryKeyCallBacks,
                                                       &kCFTypeDictionaryValueCallBacks));
    };
    EXPECT_TRUE(CFEqual(make("y").get(), make("y").get()));
    // The difference sits two levels down, so the comparison has to go through the dictionary into
    // the array.
    EXPECT_FALSE(CFEqual(make("y").get(), make("z").get()));
    // Null equals null but no object, and neither call may read through the null pointer.
    EXPECT_TRUE(CFEqual(nullptr, nullptr));
    EXPECT_FALSE(CFEqual(CFSTR("x"), nullptr));
}
