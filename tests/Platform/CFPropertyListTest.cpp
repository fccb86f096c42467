/*
 * Checks the property-list writer and reader against each other, against a stored golden text and
 * against Python's plistlib. The positive tests mostly send the dictionary from sample() through
 * write() and hand the bytes to the golden comparison, the reader or Python. The negative tests
 * give broken bytes to the reader and unwritable values to the writer, and expect a null result
 * with an error that says why. Created objects and errors returned through an out-parameter belong
 * to the caller, so they are put in a Ref. The tests that need Python skip themselves when it is
 * missing.
 */
#include <gtest/gtest.h>

#include "Platform/CoreFoundation/CoreFoundation.h"
#include "tests/support/PlistOracle.h"
#include "tests/support/TestSupport.h"

#include <string>

using ZT_CF::Ref;

namespace {

// The length comes from the string, not from a search for NUL, so zero bytes and invalid UTF-8
// reach the reader unchanged.
Ref<CFDataRef> bytesOf(const std::string& text) {
    return Ref<CFDataRef>(
        CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(text.data()), CFIndex(text.size())));
}

// Data bytes carry no NUL terminator, so the length has to be passed. The result is a copy and may
// outlive the data object.
std::string textOf(CFDataRef data) {
    return std::string(reinterpret_cast<const char*>(CFDataGetBytePtr(data)),
                       size_t(CFDataGetLength(data)));
}

// CFNumberCreate reads through an untyped pointer, so the type constant must match the type of v.
Ref<CFNumberRef> integer(SInt64 v) {
    return Ref<CFNumberRef>(CFNumberCreate(nullptr, kCFNumberSInt64Type, &v));
}

Ref<CFNumberRef> real(Float64 v) {
    return Ref<CFNumberRef>(CFNumberCreate(nullptr, kCFNumberFloat64Type, &v));
}

// Every kind of value, with text that XML must escape, a negative number,
// bytes that are not text and a nested container: what a class-info
// dictionary holds, and a little more.
Ref<CFDictionaryRef> sample() {
    // With these call-backs the dictionary retains its keys and values, so a temporary such as
    // integer(0) may drop its own reference at the end of its statement.
    Ref<CFMutableDictionaryRef> d(CFDictionaryCreateMutable(
        nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
    // Besides the characters XML must escape, the text holds a two-byte UTF-8 sequence and a
    // four-byte one, which lies outside the BMP.
    CFDictionarySetValue(d.get(), CFSTR("name"),
                         CFSTR("Bass <1> & \"Lead\" caf\xC3\xA9 \xF0\x9F\x8E\xB9"));
    CFDictionarySetValue(d.get(), CFSTR("version"), integer(0).get());
    CFDictionarySetValue(d.get(), CFSTR("manufacturer"), integer(-1234567890).get());
    // 0.1 has no exact binary form, so the written digits must be enough to read back the very
    // same double.
    CFDictionarySetValue(d.get(), CFSTR("cpu-load"), real(0.1).get());
    // 2^40 needs more than 32 bits. The cast comes before the shift because shifting a 32-bit int
    // by 40 is undefined.
    CFDictionarySetValue(d.get(), CFSTR("big"), integer(SInt64(1) << 40).get());
    CFDictionarySetValue(d.get(), CFSTR("flag"), kCFBooleanTrue);
    // Raw, these bytes would break the XML: 0xFE and 0xFF never occur in UTF-8. Seven bytes also
    // leave one over after two groups of three, so the base64 text needs padding.
    const UInt8 bytes[] = {0, 1, 2, 0xFE, 0xFF, '\n', '<'};
    Ref<CFDataRef> data(CFDataCreate(nullptr, bytes, sizeof bytes));
    CFDictionarySetValue(d.get(), CFSTR("data"), data.get());
    Ref<CFMutableDictionaryRef> inner(CFDictionaryCreateMutable(
        nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
    CFDictionarySetValue(inner.get(), CFSTR("0"), CFSTR("Main Out"));
    // The C array only borrows its pointers; the CFArray made from it retains them, which keeps
    // the inner dictionary alive after this function returns.
    CFTypeRef items[] = {inner.get(), kCFBooleanFalse, CFSTR("")};
    Ref<CFArrayRef> list(CFArrayCreate(nullptr, items, 3, &kCFTypeArrayCallBacks));
    CFDictionarySetValue(d.get(), CFSTR("element-name"), list.get());
    // Passes the one reference on to the immutable Ref without a retain, so the count stays
    // balanced.
    return Ref<CFDictionaryRef>(d.release());
}

// A failed write is recorded as a test failure and returns an empty Ref, so callers that go on to
// use the bytes check it first.
Ref<CFDataRef> write(CFPropertyListRef plist, CFPropertyListFormat format) {
    CFErrorRef error = nullptr;
    Ref<CFDataRef> data(CFPropertyListCreateData(nullptr, plist, format, 0, &error));
    EXPECT_EQ(error, nullptr);
    // Null on success, which this CFRelease accepts; after a failure it frees the error.
    CFRelease(error);
    return data;
}

// A macro rather than a function, because GTEST_SKIP returns from the function it stands in;
// inside a helper it would leave only the helper and the test would run on.
#define SKIP_WITHOUT_PYTHON()                                                          \
    if (ZT_Test::pythonForPlists().empty())                                            \
    GTEST_SKIP() << "/usr/bin/python3 with plistlib is missing: no independent plist " \
                    "reader to check against"

}  // namespace

// The XML form is fixed, so that preset files written today read the same
// anywhere: sorted keys, escapes, base64 data, 17-digit reals.
TEST(CFPropertyList, XmlOfAClassInfoLikeDictionaryMatchesGolden) {
    // sample() adds name, version and manufacturer in that order, so a writer that kept insertion
    // order would not match the sorted golden text.
    Ref<CFDataRef> xml = write(sample().get(), kCFPropertyListXMLFormat_v1_0);
    ASSERT_TRUE(xml);
    EXPECT_TRUE(ZT_Test::matchesGolden("Platform/golden/sample-plist.xml", textOf(xml.get())));
}

TEST(CFPropertyList, XmlRoundTrips) {
    Ref<CFDictionaryRef> original = sample();
    Ref<CFDataRef> data = write(original.get(), kCFPropertyListXMLFormat_v1_0);
    ASSERT_TRUE(data);
    // Starts as a value that is not the XML format, so the check below shows that the reader
    // filled it in.
    CFPropertyListFormat found = 0;
    CFErrorRef error = nullptr;
    Ref<CFPropertyListRef> back(
        CFPropertyListCreateWithData(nullptr, data.get(), 0, &found, &error));
    // The message is evaluated only when the assertion fails, so the description is not asked of a
    // null error on success.
    ASSERT_TRUE(back) << ZT_CF::toStdString(Ref<CFStringRef>(CFErrorCopyDescription(error)).get());
    EXPECT_EQ(found, kCFPropertyListXMLFormat_v1_0);
    EXPECT_TRUE(CFEqual(original.get(), back.get()));
}

TEST(CFPropertyList, IndependentReaderReadsWhatWeWrite) {
    SKIP_WITHOUT_PYTHON();
    ZT_Test::TempDir dir;
    Ref<CFDictionaryRef> original = sample();
    // The reader refuses binary lists, so Python is the only check here on the contents of the
    // binary form.
    for (CFPropertyListFormat format :
         {kCFPropertyListXMLFormat_v1_0, kCFPropertyListBinaryFormat_v1_0}) {
        SCOPED_TRACE(format);
        auto file = dir.write("sample.plist", textOf(write(original.get(), format).get()));
        std::string error;
        auto read = ZT_Test::readPlistWithPython(file, &error);
        ASSERT_TRUE(read) << error;
        // Both sides become JSON first, which makes a CF dictionary comparable with what another
        // program read.
        EXPECT_EQ(*read, ZT_Test::cfToJson(original.get()));
    }
}

TEST(CFPropertyList, WeReadWhatTheIndependentWriterWrites) {
    SKIP_WITHOUT_PYTHON();
    ZT_Test::TempDir dir;
    const std::string value =
        "{'name': 'Pad \\u00e9 <&>', 'type': 1635085685, 'neg': -7, 'real': 2.5, "
        "'on': True, 'data': bytes([0, 255, 10]), 'list': [1, 'two', {'three': 3.0}]}";
    auto file = dir.path() / "python.plist";
    std::string error;
    // The third argument picks the form: false writes XML here, true writes binary further down.
    ASSERT_TRUE(ZT_Test::writePlistWithPython(file, value, false, &error)) << error;
    Ref<CFDataRef> data = bytesOf(ZT_Test::readFile(file));
    Ref<CFPropertyListRef> read(
        CFPropertyListCreateWithData(nullptr, data.get(), 0, nullptr, nullptr));
    ASSERT_TRUE(read);
    // Python reads back its own file, so the expected JSON is made by the same route as in the
    // test above instead of being typed by hand.
    auto expected = ZT_Test::readPlistWithPython(file, &error);
    ASSERT_TRUE(expected) << error;
    EXPECT_EQ(ZT_Test::cfToJson(read.get()), *expected);

    // Binary lists are refused (see CFPropertyList.h), also well-formed ones.
    ASSERT_TRUE(ZT_Test::writePlistWithPython(file, value, true, &error)) << error;
    CFErrorRef refusal = nullptr;
    EXPECT_EQ(CFPropertyListCreateWithData(nullptr, bytesOf(ZT_Test::readFile(file)).get(), 0,
                                           nullptr, &refusal),
              nullptr);
    Ref<CFErrorRef> owner(refusal);
    EXPECT_EQ(CFErrorGetCode(refusal), kCFPropertyListReadCorruptError);
}

// Property lists come from files anyone can edit: every broken one is a
// NULL result with a reason, never a crash.
TEST(CFPropertyList, BrokenInputIsRefusedWithAReason) {
    const std::string head = "<?xml version=\"1.0\"?><plist version=\"1.0\">";
    // Puts `inside` at the start of every level: nested(2) gives the head, two opening tags, two
    // closing tags and the plist end.
    auto nested = [&](int depth, const std::string& inside = "") {
        std::string s = head;
        for (int i = 0; i < depth; ++i) s += "<array>" + inside;
        for (int i = 0; i < depth; ++i) s += "</array>";
        return s + "</plist>";
    };
    // The children alone pass the limit of 1000000 by one, whether or not the enclosing array is
    // counted.
    std::string manyElements = head + "<array>";
    for (int i = 0; i < 1000001; ++i) manyElements += "<true/>";
    manyElements += "</array></plist>";
    struct Case {
        const char* what;
        std::string bytes;
        const char* reason;  // a part of the error description
    };
    // The reason shows which check refused the input. 513 arrays are well-formed XML, so only the
    // depth limit can object. In the hidden-tags case a plain text count would see one opening and
    // two closings per level and never get deeper than 1.
    const Case cases[] = {
        {"empty", "", "no property-list bytes"},
        {"not a property list", "hello, world", "not a readable XML"},
        {"cut short", head + "<dict><key>name</key><string>Ba", "not a readable XML"},
        {"unknown entity", head + "<string>&bogus;</string></plist>", "not a readable XML"},
        {"invalid UTF-8", head + "<string>\xFF\xFE</string></plist>", "not valid UTF-8"},
        {"invalid UTF-8 key", head + "<dict><key>\xC0\xAF</key><true/></dict></plist>",
         "key is not valid UTF-8"},
        {"a date", head + "<date>2020-01-01T00:00:00Z</date></plist>", "date"},
        {"nested too deep", nested(513), "nested deeper than 512"},
        // Deep enough to overflow the stack in libplist's recursive free.
        {"nested very deep", nested(300000), "nested deeper than 512"},
        // Closing tags in comments and CDATA do not end a container.
        {"closing tags hidden",
         nested(513, "<!-- </array> --><string><![CDATA[</array>]]></string>"),
         "nested deeper than 512"},
        {"too many elements", manyElements, "more than 1000000 elements"},
        {"entity definitions",
         "<!DOCTYPE plist [<!ENTITY a \"aaaa\">]>" + head + "<string>&a;</string></plist>",
         "not a readable XML"},
        {"binary", std::string("bplist00") + std::string(40, '\xFF'), "binary property lists"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Ref<CFDataRef> data = bytesOf(c.bytes);
        CFErrorRef error = nullptr;
        Ref<CFPropertyListRef> read(
            CFPropertyListCreateWithData(nullptr, data.get(), 0, nullptr, &error));
        Ref<CFErrorRef> owner(error);
        EXPECT_FALSE(read);
        ASSERT_TRUE(error);
        // The code is the same for every cause, so only the description tells the cases apart.
        EXPECT_EQ(CFErrorGetCode(error), kCFPropertyListReadCorruptError);
        std::string reason =
            ZT_CF::toStdString(Ref<CFStringRef>(CFErrorCopyDescription(error)).get());
        EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
    }
    // The deepest nesting allowed still reads.
    Ref<CFPropertyListRef> deepest(
        CFPropertyListCreateWithData(nullptr, bytesOf(nested(512)).get(), 0, nullptr, nullptr));
    // Together with the refused depth of 513 above, this fixes the limit from both sides.
    EXPECT_TRUE(deepest);
}

TEST(CFPropertyList, OversizedInputIsRefusedBeforeParsing) {
    Ref<CFMutableDataRef> data(CFDataCreateMutable(nullptr, 0));
    // One byte over the limit, and the added bytes are zeros. A parser would complain about the
    // content, so the words "larger than" show that the size was checked first.
    CFDataSetLength(data.get(), kMaxPropertyListBytes + 1);
    CFErrorRef error = nullptr;
    EXPECT_EQ(CFPropertyListCreateWithData(nullptr, data.get(), 0, nullptr, &error), nullptr);
    Ref<CFErrorRef> owner(error);
    std::string reason = ZT_CF::toStdString(Ref<CFStringRef>(CFErrorCopyDescription(error)).get());
    EXPECT_NE(reason.find("larger than"), std::string::npos) << reason;
}

TEST(CFPropertyList, ValuesNoPropertyListCanHoldAreNotWritten) {
    Ref<CFMutableDictionaryRef> numberKey(CFDictionaryCreateMutable(
        nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
    // The dictionary itself takes a number as key, so the refusal has to come from the
    // property-list writer.
    CFDictionarySetValue(numberKey.get(), integer(1).get(), CFSTR("x"));
    // The explicit length of 3 keeps the NUL inside the string; a C-string call would stop after
    // "a".
    const UInt8 withNul[] = {'a', 0, 'b'};
    Ref<CFStringRef> nulString(
        CFStringCreateWithBytes(nullptr, withNul, 3, kCFStringEncodingUTF8, false));
    Ref<CFMutableArrayRef> selfHolding(CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks));
    // Following this array without a guard would never end, so both the writer and the validity
    // check must notice the cycle.
    CFArrayAppendValue(selfHolding.get(), selfHolding.get());
    Ref<CFErrorRef> anError(new ZT_CF::ErrorObject(kCFErrorDomainCocoa, 1, "x"));
    struct Case {
        const char* what;
        // A borrowed pointer: the Refs above must stay alive until the loop is done.
        CFPropertyListRef value;
        CFPropertyListFormat format;
    };
    // In the last case the string is fine and only the format is refused; in the others the value
    // is at fault.
    const Case cases[] = {
        {"a number as key", numberKey.get(), kCFPropertyListXMLFormat_v1_0},
        {"a NUL in a string", nulString.get(), kCFPropertyListXMLFormat_v1_0},
        {"an array that holds itself", selfHolding.get(), kCFPropertyListBinaryFormat_v1_0},
        {"an error value", anError.get(), kCFPropertyListXMLFormat_v1_0},
        {"nothing", nullptr, kCFPropertyListXMLFormat_v1_0},
        {"the OpenStep format", CFSTR("x"), kCFPropertyListOpenStepFormat},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CFErrorRef error = nullptr;
        EXPECT_EQ(CFPropertyListCreateData(nullptr, c.value, c.format, 0, &error), nullptr);
        Ref<CFErrorRef> owner(error);
        ASSERT_TRUE(error);
        EXPECT_EQ(CFErrorGetCode(error), kCFPropertyListWriteStreamError);
        // The validity check must agree with the writer for the same value and format.
        EXPECT_FALSE(CFPropertyListIsValid(c.value, c.format));
    }
    // Break the cycle, or the array would keep itself alive.
    CFArrayRemoveAllValues(selfHolding.get());
}
