#include <gtest/gtest.h>

#include "NKSTestSupport.h"
#include "ZT_Files/NKS/MsgPackForms.h"

#include <msgpack.hpp>

#include <cstring>
#include <functional>

using NKSTest::bytes;
using NKSTest::hex;

namespace {

std::string packed(const std::function<void(std::string&)>& pack) {
    std::string out;
    pack(out);
    return out;
}

// The first bytes of a packed form (headers of long strings, maps, arrays).
std::string head(const std::string& data, size_t n) {
    return data.substr(0, n);
}

}  // namespace

TEST(MsgPackForms, IntegersTakeTheSmallestForm) {
    struct Case {
        int32_t value;
        std::string expected;
    } cases[] = {
        {0, bytes({0x00})},
        {127, bytes({0x7f})},
        {128, bytes({0xcc, 0x80})},
        {200, bytes({0xcc, 0xc8})},
        {255, bytes({0xcc, 0xff})},
        {256, bytes({0xcd, 0x01, 0x00})},
        {65535, bytes({0xcd, 0xff, 0xff})},
        {65536, bytes({0xce, 0x00, 0x01, 0x00, 0x00})},
        {2147483647, bytes({0xce, 0x7f, 0xff, 0xff, 0xff})},
        {-1, bytes({0xff})},
        {-32, bytes({0xe0})},
        {-33, bytes({0xd0, 0xdf})},
        {-128, bytes({0xd0, 0x80})},
        {-129, bytes({0xd1, 0xff, 0x7f})},
        {-200, bytes({0xd1, 0xff, 0x38})},
        {-32768, bytes({0xd1, 0x80, 0x00})},
        {-32769, bytes({0xd2, 0xff, 0xff, 0x7f, 0xff})},
        {-2147483647 - 1, bytes({0xd2, 0x80, 0x00, 0x00, 0x00})},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(hex(packed([&](std::string& o) { MsgPackForms::packInt(o, c.value); })),
                  hex(c.expected))
            << c.value;
    }
}

TEST(MsgPackForms, StringsNeverUseTheEightBitLengthForm) {
    struct Case {
        size_t length;
        std::string header;
    } cases[] = {
        {0, bytes({0xa0})},
        {31, bytes({0xbf})},
        {32, bytes({0xda, 0x00, 0x20})},  // msgpack-c itself would write 0xd9 0x20
        {40, bytes({0xda, 0x00, 0x28})},
        {255, bytes({0xda, 0x00, 0xff})},
        {65535, bytes({0xda, 0xff, 0xff})},
        {65536, bytes({0xdb, 0x00, 0x01, 0x00, 0x00})},
    };
    for (const Case& c : cases) {
        const std::string text(c.length, 's');
        const std::string out = packed([&](std::string& o) { MsgPackForms::packString(o, text); });
        EXPECT_EQ(hex(head(out, c.header.size())), hex(c.header)) << c.length;
        EXPECT_EQ(out.size(), c.header.size() + c.length) << c.length;
        EXPECT_EQ(out.substr(c.header.size()), text);
    }
}

TEST(MsgPackForms, HeadersBoolsAndFloats) {
    using namespace MsgPackForms;
    EXPECT_EQ(hex(packed([](std::string& o) { packMapHeader(o, 15); })), "8f");
    EXPECT_EQ(hex(packed([](std::string& o) { packMapHeader(o, 16); })), "de 00 10");
    EXPECT_EQ(hex(packed([](std::string& o) { packMapHeader(o, 65536); })), "df 00 01 00 00");
    EXPECT_EQ(hex(packed([](std::string& o) { packArrayHeader(o, 8); })), "98");
    EXPECT_EQ(hex(packed([](std::string& o) { packArrayHeader(o, 16); })), "dc 00 10");
    EXPECT_EQ(hex(packed([](std::string& o) { packArrayHeader(o, 65536); })), "dd 00 01 00 00");
    EXPECT_EQ(hex(packed([](std::string& o) { packBool(o, true); })), "c3");
    EXPECT_EQ(hex(packed([](std::string& o) { packBool(o, false); })), "c2");
    // An integral float stays a float (msgpack-c would write the integer 2).
    EXPECT_EQ(hex(packed([](std::string& o) { packFloat(o, 2.0f); })), "ca 40 00 00 00");
    EXPECT_EQ(hex(packed([](std::string& o) { packFloat(o, -0.5f); })), "ca bf 00 00 00");
}

TEST(MsgPackForms, AcceptedFormsAreMeasuredWithoutBuildingThem) {
    struct Case {
        const char* what;
        std::string data;
        size_t length;  // 0: the bytes end inside the object
    } cases[] = {
        {"fixint then ignored bytes", bytes({0x05, 0xc1, 0xc1}), 1},
        {"nil", bytes({0xc0}), 1},
        {"map of two pairs",
         bytes({0x82, 0xa1, 'a', 0xc3, 0xa1, 'b', 0xcb, 0, 0, 0, 0, 0, 0, 0, 0}), 15},
        {"16-bit string", bytes({0xda, 0x00, 0x02, 'h', 'i'}), 5},
        {"32-bit array of ints",
         bytes({0xdd, 0, 0, 0, 2, 0xd3, 0, 0, 0, 0, 0, 0, 0, 1, 0xcf, 0, 0, 0, 0, 0, 0, 0, 2}), 23},
        {"empty input", "", 0},
        {"map missing its last value", bytes({0x81, 0xa1, 'a'}), 0},
        {"string cut short", bytes({0xa5, 'h', 'e'}), 0},
        {"length field cut short", bytes({0xdb, 0x00, 0x00}), 0},
        {"a 4 GB map in 9 bytes", bytes({0xdf, 0xff, 0xff, 0xff, 0xff, 0xa0, 0xa0, 0xa0, 0xa0}), 0},
        {"float64 cut short", bytes({0xcb, 0, 0, 0}), 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MsgPackForms::acceptedObjectLength(
                      reinterpret_cast<const uint8_t*>(c.data.data()), c.data.size()),
                  c.length)
            << c.what;
    }
}

TEST(MsgPackForms, EveryOtherHeaderIsAParseError) {
    // 0xc1 (never used), bin 8/16/32, ext 8/16/32, fixext 1 to 16, str 8.
    const int refused[] = {0xc1, 0xc4, 0xc5, 0xc6, 0xc7, 0xc8, 0xc9,
                           0xd4, 0xd5, 0xd6, 0xd7, 0xd8, 0xd9};
    for (int header : refused) {
        // Alone, and nested as the value of a map that is otherwise fine.
        for (const std::string& data : {bytes({header, 0x01, 0x41, 0x41}),
                                        bytes({0x81, 0xa1, 'k', header, 0x01, 0x41, 0x41})}) {
            try {
                MsgPackForms::acceptedObjectLength(reinterpret_cast<const uint8_t*>(data.data()),
                                                   data.size());
                ADD_FAILURE() << "accepted " << hex(data);
            } catch (const msgpack::parse_error& e) {
                EXPECT_STREQ(e.what(), "parse error") << hex(data);
            }
        }
    }
}
