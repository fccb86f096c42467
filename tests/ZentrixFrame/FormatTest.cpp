/*
 * Pins down the framework's printf-like writers and its scanf-like readers, with tables of
 * expected results and, for doubles, with the C library as a second opinion. Writing goes over the
 * format twice: one pass collects the arguments into a record, the next turns that record into
 * text, so sprintArgs can be tested on a record alone. A record that runs dry throws a C string,
 * while a malformed conversion is logged and formatting goes on. The scanning tests check the
 * returned count and the stored values separately, because a conversion can be counted without
 * storing anything.
 */
#include <gtest/gtest.h>

#include "ZentrixFrame/ZT_Format.h"
#include "ZentrixFrame/ZT_String.h"
#include "tests/ZentrixFrame/LogCapture.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

using ZT_STD::sprintv;

namespace {

// Each row holds a callable rather than arguments, since the calls differ in the number and types
// of what they pass and some capture local objects by reference.
struct FormatCase {
    const char* why;
    std::function<int(char*)> format;
    const char* expected;
};

// The string is built from the returned length, so a wrong length shows up as wrong text. 1024
// bytes leave ample room for DBL_MAX, which needs 309 digits plus point and decimals.
std::string formatted(double v, int decimals) {
    char out[1024];
    return std::string(out, size_t(ZT_STD::formatDouble(out, v, decimals)));
}

}  // namespace

TEST(Formatting, OutputsOfTheLanguage) {
    const float vector[4] = {1.0f, -2.0f, 0.25f, 100.0f};
    // Passed by address to %S, which writes UTF-8: U+00FC becomes C3 BC and U+00DF becomes C3 9F.
    // The expected literal is split before its final 'e' because that letter is a hex digit and
    // would be drawn into the \x9F escape.
    const ZT_String wide(u"gr\u00FC\u00DFe");
    const FormatCase cases[] = {
        {"parameter display", [](char* b) { return sprintv(b, "%d%%", 50); }, "50%"},
        {"precision", [](char* b) { return sprintv(b, "%.1f%%", 12.34); }, "12.3%"},
        {"rounds up and carries", [](char* b) { return sprintv(b, "%f", 1.999); }, "2.00"},
        {"exact half goes to even", [](char* b) { return sprintv(b, "%f", 0.125); }, "0.12"},
        {"0.135 lies above the half", [](char* b) { return sprintv(b, "%f", 0.135); }, "0.14"},
        {"carry out of the first digit", [](char* b) { return sprintv(b, "%f", 9.999); }, "10.00"},
        {"sign of a negative fraction", [](char* b) { return sprintv(b, "%f", -0.5); }, "-0.50"},
        {"no decimals truncates", [](char* b) { return sprintv(b, "%.0f", 2.7); }, "2"},
        {"two chunks of fraction digits", [](char* b) { return sprintv(b, "%.10f", 0.5); },
         "0.5000000000"},
        {"float arguments arrive promoted", [](char* b) { return sprintv(b, "%f", 0.75f); },
         "0.75"},
        {"hex zero", [](char* b) { return sprintv(b, "%X", 0); }, "0"},
        {"hex lower", [](char* b) { return sprintv(b, "%x", 255); }, "ff"},
        {"hex upper", [](char* b) { return sprintv(b, "%X", 48879); }, "BEEF"},
        {"hex of a negative is its 32 bits", [](char* b) { return sprintv(b, "%x", -1); },
         "ffffffff"},
        {"all ten digits", [](char* b) { return sprintv(b, "%d", -2147483647); }, "-2147483647"},
        {"the smallest int", [](char* b) { return sprintv(b, "%d", INT_MIN); }, "-2147483648"},
        {"unsigned", [](char* b) { return sprintv(b, "%u", -1); }, "4294967295"},
        {"low byte of %c", [](char* b) { return sprintv(b, "[%c]", 'A' + 256); }, "[A]"},
        {"null text", [](char* b) { return sprintv(b, "%s!", static_cast<char*>(nullptr)); },
         "NULL!"},
        {"notes", [](char* b) { return sprintv(b, "%M %M %m %M", 60, 0, 61, 127); },
         "C5 C0 C#5 G10"},
        {"length modifier is text", [](char* b) { return sprintv(b, "%ld", 5); }, "ld"},
        {"width is text", [](char* b) { return sprintv(b, "%3d", 5); }, "3d"},
        {"a lone % at the end is dropped", [](char* b) { return sprintv(b, "abc%"); }, "abc"},
        {"framework strings", [&](char* b) { return sprintv(b, "<%S>", &wide); },
         "<gr\xC3\xBC\xC3\x9F"
         "e>"},
        {"vectors", [&](char* b) { return sprintv(b, "%v|%d", vector, 7); },
         "1.00 -2.00 0.25 100.00|7"},
        {"MIDI-assign line",
         [](char* b) { return sprintv(b, "Page%d:%s, %d, %d, %d, %d", 2, "Filter", 1, 74, 0, 3); },
         "Page2:Filter, 1, 74, 0, 3"},
    };
    for (const FormatCase& c : cases) {
        char buffer[256];
        const int n = c.format(buffer);
        EXPECT_STREQ(buffer, c.expected) << c.why;
        // The return value counts the characters written without the terminating NUL.
        EXPECT_EQ(n, int(std::strlen(c.expected))) << c.why;
    }
}

TEST(Formatting, MalformedPrecisionIsReportedAndTakesNoArgument) {
    char buffer[64];
    ZT_Test::LogCapture log;
    // The precision has no digits, so "%." vanishes and the 'x' after it is copied as text. The 7
    // must still be there for %d: had the broken conversion used it up, the record would be empty
    // at %d.
    const int n = sprintv(buffer, "a%.xb%d", 7);
    const std::string out = log.text();
    EXPECT_STREQ(buffer, "axb7");
    EXPECT_EQ(n, 4);
    // once while collecting, once while formatting
    EXPECT_EQ(out, "format mismatch error\nformat mismatch error\n");
}

TEST(Formatting, NullTargetOrFormatWritesNothing) {
    char buffer[8] = "keep";
    EXPECT_EQ(sprintv(nullptr, "%d", 1), 0);
    EXPECT_EQ(sprintv(buffer, nullptr), 0);
    EXPECT_STREQ(buffer, "keep");
}

// The bounded form: a long text into a short buffer is cut, not overflowed.
// The buffers are heap blocks of exactly the capacity so that AddressSanitizer
// sees any byte written beyond them.
TEST(Formatting, BoundedFormattingCutsLongTexts) {
    struct Case {
        size_t capacity;
        const char* expected;
    };
    // The NUL counts towards the capacity: 8 leaves room for seven characters, 1 for none, and 12
    // ends just before the number. The full text has 16 characters and fits in 32.
    const Case cases[] = {{8, "abcdefg"}, {1, ""}, {12, "abcdefghij-"}, {32, "abcdefghij-12.50"}};
    for (const Case& c : cases) {
        std::vector<char> buffer(c.capacity);
        const int n = ZT_STD::snprintv(buffer.data(), c.capacity, "%s-%.2f", "abcdefghij", 12.5);
        EXPECT_STREQ(buffer.data(), c.expected) << c.capacity;
        // Unlike std::snprintf, the result is the length actually stored, not the length the whole
        // text would have needed.
        EXPECT_EQ(n, int(std::strlen(c.expected))) << c.capacity;
    }
    char untouched = 'Q';
    // With capacity 0 there is no room even for the NUL, so the byte must stay as it was.
    EXPECT_EQ(ZT_STD::snprintv(&untouched, 0, "%s", "abc"), 0);
    EXPECT_EQ(untouched, 'Q');
}

TEST(Formatting, RecordThatRunsOutOfArgumentsThrows) {
    struct Case {
        const char* format;
        const char* error;
    };
    const Case cases[] = {{"%d", "Error in getNextInt"},
                          {"%.3f", "Error in getNextDouble"},
                          {"%s", "Error in getNextPtr"},
                          {"%v", "Error in getNextPtr"}};
    for (const Case& c : cases) {
        // A fresh, empty record makes the first conversion of each format fail. The message names
        // the kind of argument that was wanted, which is why %s and %v, both taking pointers,
        // share one.
        ZT_FormatArgs empty;
        char buffer[32];
        try {
            ZT_STD::sprintArgs(buffer, c.format, empty);
            ADD_FAILURE() << c.format << " did not throw";
        } catch (const char* error) {
            EXPECT_STREQ(error, c.error) << c.format;
        }
    }
}

// More than 100 conversions is outside the contract; the record must still
// not overflow: it keeps 100 arguments and the 101st conversion throws.
TEST(Formatting, RecordHoldsAtMost100Arguments) {
    // Builds a call with as many %d conversions as indices and passes 0, 1, 2 and so on. The cast
    // to int matches what %d reads. Even 101 numbers need just 192 bytes with the NUL, so the
    // limit reached is the record's and not the buffer's.
    const auto call = []<size_t... I>(std::index_sequence<I...>) {
        std::string format;
        for (size_t i = 0; i < sizeof...(I); ++i) format += "%d";
        char buffer[1024];
        return sprintv(buffer, format.c_str(), int(I)...);
    };
    EXPECT_EQ(call(std::make_index_sequence<100>{}), 190);  // 10 one-digit + 90 two-digit
    try {
        call(std::make_index_sequence<101>{});
        ADD_FAILURE() << "101 arguments did not throw";
    } catch (const char* error) {
        EXPECT_STREQ(error, "Error in getNextInt");
    }
}

// Beyond 32 bits the integer part used to be converted to int, which is
// undefined; now it prints the exact digits. The C library is the oracle
// (values chosen with exact binary fractions, so rounding cannot differ).
TEST(Formatting, FormatDoubleBeyondInt32MatchesTheCLibrary) {
    const double values[] = {2147483648.0, 4294967296.25, -4294967296.5,
                             3e9,          1e20,          -9007199254740993.0,
                             1e300,        DBL_MAX,       123456789012.75};
    for (const double v : values) {
        for (const int decimals : {0, 2}) {
            char expected[400];
            // With no decimals the formatter truncates where printf rounds, so the oracle gets the
            // truncated value: 123456789012.75 must give 123456789012, not 123456789013.
            if (decimals == 0)
                std::snprintf(expected, sizeof expected, "%.0f", std::trunc(v));
            else
                std::snprintf(expected, sizeof expected, "%.2f", v);
            EXPECT_EQ(formatted(v, decimals), expected) << v;
        }
    }
    // Spelled out by hand because the results differ from the C library's, which prints "nan" for
    // a NaN and keeps the sign of -0.0.
    EXPECT_EQ(formatted(std::numeric_limits<double>::quiet_NaN(), 2), "NaN");
    EXPECT_EQ(formatted(std::numeric_limits<double>::infinity(), 2), "inf");
    EXPECT_EQ(formatted(-std::numeric_limits<double>::infinity(), 2), "-inf");
    EXPECT_EQ(formatted(-0.0, 2), "0.00");
    EXPECT_EQ(formatted(99.995, 2), "100.00");  // 99.99500000000000454...
}

// Within the usual range the chunked fraction agrees with the C library's
// exact rounding for values well away from a decimal half.
TEST(Formatting, FormatDoubleAgreesWithTheCLibraryOnOrdinaryValues) {
    // A fixed seed and unsigned wrap-around give the same sequence on each run, so a failure can
    // be repeated.
    uint32_t seed = 12345;
    for (int i = 0; i < 2000; ++i) {
        seed = seed * 1664525u + 1013904223u;
        // Maps the 32-bit seed to the range from -1e6 up to, but not including, 1e6.
        const double v = (double(seed) / 4294967296.0 - 0.5) * 2e6;
        for (const int decimals : {1, 2, 3, 6}) {
            char expected[64];
            std::snprintf(expected, sizeof expected, "%.*f", decimals, v);
            // Shifts the last printed digit to the units place, so a fraction near 0.5 marks a
            // tie. For example, 1.125 with two decimals gives 112.5 and is skipped.
            const double scaled = std::fabs(v) * std::pow(10.0, decimals);
            if (std::fabs(scaled - std::floor(scaled) - 0.5) < 1e-6) continue;  // near a half
            EXPECT_EQ(formatted(v, decimals), expected) << v << " " << decimals;
        }
    }
}

TEST(Scanning, ExamplesOfTheLanguage) {
    // One integer conversion each; the target starts at -99, which a
    // conversion that finds nothing leaves alone (it is counted all the same).
    struct IntCase {
        const char* text;
        const char* format;
        int count;
        int32_t value;
    };
    // A lone '-' stores 0, whereas "abc" stores nothing; empty text is the one case not counted.
    // DeadBeef fills all 32 bits and so reads back negative as int32_t.
    const IntCase ints[] = {
        {"note 12", "note %d", 1, 12},
        {"abc", "%d", 1, -99},
        {"", "%d", 0, -99},
        {"-", "%d", 1, 0},
        {"ff", "%x", 1, 255},
        {"DeadBeef", "%X", 1, -559038737},
        {"42", "%u", 1, 42},
        {"  -17", "%d", 1, -17},
    };
    for (const IntCase& c : ints) {
        int32_t v = -99;
        EXPECT_EQ(SScanf(c.text, c.format, &v), c.count) << c.text;
        EXPECT_EQ(v, c.value) << c.text;
    }

    struct FloatCase {
        const char* text;
        const char* format;
        float value;
    };
    // Both ',' and '.' serve as the decimal separator, and a precision in the format is accepted
    // when reading.
    const FloatCase floats[] = {{"3,25", "%f", 3.25f},
                                {"-0.5", "%f", -0.5f},
                                {"  7.125", "%.3f", 7.125f},
                                {"12", "%f", 12.0f}};
    for (const FloatCase& c : floats) {
        float f = 0;
        EXPECT_EQ(SScanf(c.text, c.format, &f), 1) << c.text;
        EXPECT_FLOAT_EQ(f, c.value) << c.text;
    }

    int32_t i = 0;
    char name[32] = {};
    // %s reads up to the character that follows it in the format, here the quote, so name gets
    // "name" and the remaining x" is left unread.
    EXPECT_EQ(SScanf("7:name\"x\"", "%d:%s\"", &i, name), 2);
    EXPECT_EQ(i, 7);
    EXPECT_STREQ(name, "name");

    char c = 0;
    EXPECT_EQ(SScanf("Q", "%c", &c), 1);
    EXPECT_EQ(c, 'Q');
}

TEST(Scanning, OrdinaryCharactersSkipWithoutComparingAndNullTargetsAreNotCounted) {
    int32_t a = 0, b = 0;
    // The 'a' of the format passes over 'X', and ";b=" passes over ";Y=", one character for one,
    // which brings each %d to its digit.
    EXPECT_EQ(SScanf("X=4;Y=5", "a=%d;b=%d", &a, &b), 2);
    EXPECT_EQ(a, 4);
    EXPECT_EQ(b, 5);

    b = 0;
    // The 5 is still read although it has nowhere to go; otherwise b would receive it instead of
    // 6.
    EXPECT_EQ(SScanf("5 6", "%d %d", static_cast<int32_t*>(nullptr), &b), 1);
    EXPECT_EQ(b, 6);
}

TEST(Scanning, PercentCapitalSIsNotSupported) {
    int32_t a = 0;
    int dummy;
    // %S does use up its argument: if it did not, %d would write to dummy and a would stay 0.
    EXPECT_EQ(SScanf("text,3", "%S,%d", &dummy, &a), 1);  // skipped up to ',' and not counted
    EXPECT_EQ(a, 3);
}

// A %s field longer than its target is cut to the target and the rest of
// the field is passed over, so later conversions still line up. The target
// is a heap block of exactly its capacity for AddressSanitizer.
TEST(Scanning, BoundedStringConversionCutsLongFields) {
    std::vector<char> name(8);
    int32_t page = 0, cc = 0;
    const char* line = "Page3:a name far longer than eight bytes, 74";
    // Blanks do not end the field; the ',' after %s does. Seven characters and the NUL fill the 8
    // bytes, then reading resumes at the comma and finds 74.
    EXPECT_EQ(SScanfN(line, name.size(), "Page%d:%s, %d", &page, name.data(), &cc), 3);
    EXPECT_EQ(page, 3);
    EXPECT_STREQ(name.data(), "a name ");
    EXPECT_EQ(cc, 74);

    // The same buffer again with a shorter field: the NUL must follow "short" directly, or the end
    // of the earlier text would show.
    EXPECT_EQ(SScanfN("short,1", name.size(), "%s,%d", name.data(), &cc), 2);
    EXPECT_STREQ(name.data(), "short");
    EXPECT_EQ(cc, 1);
}
