#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "NKSTestSupport.h"
#include "ZT_Files/NKS/MsgPackForms.h"
#include "ZT_Files/NKS/SoundInfoChunk.h"
#include "ZT_Files/NKS/ZT_Exception.h"

#include <msgpack.hpp>

using namespace MsgPackForms;
using NKSTest::hex;
using NKSTest::s;
using NKSTest::unpack;
namespace SI = NKS_Key::SoundInfo;

namespace {

// No NKS key is a float; this key set has one, to exercise that path.
class TestProperty : public MsgPackKeyValuePairDefinition {
public:
    using MsgPackKeyValuePairDefinition::MsgPackKeyValuePairDefinition;
    void populate() override;
};
TestProperty gain(MsgPackKeyValuePairDefinition::Float, "gain", false);
TestProperty count(MsgPackKeyValuePairDefinition::Int, "count", true);
TestProperty nested(MsgPackKeyValuePairDefinition::Int, "nested", false);
void TestProperty::populate() {
    registerValue(&gain);
    registerValue(&count);
    registerValue(&nested);
}

// A chunk that reads a nested map under "nested" into itself.
class TestChunk : public MsgPackChunk {
public:
    TestChunk() : MsgPackChunk(&gain) {}
    size_t pack(std::string& out) override { return packPropertyMap(out); }
    bool validate() override { return true; }
    MsgPackKeyValuePairDefinition* getSubChunkDefinition(const std::string& key) override {
        return key == "nested" ? &nested : nullptr;
    }
    bool unpackArray(const std::string&, const msgpack::object&) override { return false; }
};

std::string str(const MsgPackChunk& chunk, MsgPackKeyValuePairDefinition& key) {
    const MsgPackProperty* p = chunk.findProperty(&key);
    return p ? p->stringValue : "<unset>";
}

// A sound-info map: the given entries first, then whatever of the required
// keys they leave out, so that only the entries under test matter.
std::string soundInfo(const std::vector<std::pair<std::string, std::string>>& entries) {
    std::vector<std::pair<std::string, std::string>> all = entries;
    const std::pair<std::string, std::string> required[] = {
        {"name", ""}, {"vendor", ""}, {"deviceType", ""}, {"bankchain", ""}};
    for (const auto& [key, unused] : required) {
        bool present = false;
        for (const auto& e : entries) present = present || e.first == key;
        if (present) continue;
        std::string value;
        if (key == "bankchain") {
            packArrayHeader(value, 1);
            packString(value, "Bank");
        } else {
            packString(value, "x");
        }
        all.push_back({key, value});
    }
    std::string out;
    packMapHeader(out, all.size());
    for (const auto& [key, value] : all) {
        packString(out, key);
        out += value;
    }
    return out;
}

std::string i(int32_t value) {
    std::string out;
    packInt(out, value);
    return out;
}

}  // namespace

TEST(MsgPackChunk, ValueOfTheWrongTypeIsDroppedAndRequiredKeyThenMissing) {
    SoundInfoChunk chunk;
    try {
        unpack(chunk, soundInfo({{"name", i(5)}}));
        FAIL() << "no exception";
    } catch (const ValueNotSetException& e) {
        EXPECT_STREQ(e.what(), "Error! doValidateState missing required property \"name\"\n\n");
    }
    EXPECT_EQ(chunk.findProperty(&SI::name), nullptr);
    EXPECT_EQ(str(chunk, SI::vendor), "x");  // read before the check threw
}

TEST(MsgPackChunk, KeysAreWrittenInRegistrationOrderWhateverTheStoredOrder) {
    SoundInfoChunk chunk;
    unpack(chunk, soundInfo({{"vendor", s("V")}, {"author", s("A")}}));
    EXPECT_EQ(str(chunk, SI::vendor), "V");
    EXPECT_EQ(str(chunk, SI::author), "A");
    std::string out;
    chunk.packProperties(out);
    EXPECT_EQ(hex(out), hex(s("author") + s("A") + s("name") + s("x") + s("vendor") + s("V") +
                            s("deviceType") + s("x")));
}

TEST(MsgPackChunk, ReadingRules) {
    // A key stored twice keeps its later value.
    {
        SoundInfoChunk chunk;
        unpack(chunk, soundInfo({{"author", s("first")}, {"author", s("second")}}));
        EXPECT_EQ(str(chunk, SI::author), "second");
    }
    // Unknown keys, nil values and arrays under scalar keys are skipped; the
    // rest is read. An unknown key is skipped before its value is looked at,
    // so even an out-of-range integer there does no harm.
    {
        SoundInfoChunk chunk;
        testing::internal::CaptureStderr();
        unpack(chunk, soundInfo({{"tempo", i(120)},
                                 {"huge", NKSTest::bytes({0xcf, 1, 0, 0, 0, 0, 0, 0, 0})},
                                 {"comment", NKSTest::bytes({0xc0})},
                                 {"author", NKSTest::bytes({0x91, 0xa1, 'a'})},
                                 {"uuid", s("u")}}));
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_THAT(
            log, testing::HasSubstr(
                     "Error! MsgPackChunk::parseMap couldn't find definition for key \"tempo\""));
        EXPECT_THAT(log,
                    testing::HasSubstr("can't find property with matching type for name comment"));
        EXPECT_THAT(log, testing::HasSubstr("Error: unexpected array, key author"));
        EXPECT_EQ(chunk.findProperty(&SI::comment), nullptr);
        EXPECT_EQ(chunk.findProperty(&SI::author), nullptr);
        EXPECT_EQ(str(chunk, SI::uuid), "u");
    }
}

TEST(MsgPackChunk, NestedMapEndsTheMapInKeyOrder) {
    // Keys sort as UUID, author, bankchain, comment, deviceType, modes, name,
    // types, uuid, vendor: only those before "comment" are read.
    SoundInfoChunk chunk;
    testing::internal::CaptureStderr();
    try {
        unpack(chunk, soundInfo({{"comment", NKSTest::bytes({0x80})},
                                 {"author", s("A")},
                                 {"UUID", s("U")},
                                 {"uuid", s("u")}}));
        ADD_FAILURE() << "no exception";
    } catch (const ValueNotSetException& e) {
        EXPECT_STREQ(e.what(), "Error! doValidateState missing required property \"name\"\n\n");
    }
    EXPECT_THAT(testing::internal::GetCapturedStderr(),
                testing::HasSubstr("Error! no subchunk defined for key comment"));
    EXPECT_EQ(str(chunk, SI::author), "A");
    EXPECT_EQ(str(chunk, SI::UUID), "U");
    EXPECT_EQ(chunk.bankChain, std::vector<std::string>{"Bank"});
    EXPECT_EQ(chunk.findProperty(&SI::uuid), nullptr);
    EXPECT_EQ(chunk.findProperty(&SI::vendor), nullptr);
}

TEST(MsgPackChunk, MalformedMapsThrowMsgpackErrors) {
    struct Case {
        const char* what;
        std::string data;
        bool parseError;  // else type_error
    } cases[] = {
        {"8-bit-length string value", soundInfo({{"author", NKSTest::bytes({0xd9, 0x01, 'a'})}}),
         true},
        {"byte array value", soundInfo({{"author", NKSTest::bytes({0xc4, 0x01, 'a'})}}), true},
        {"extension in an unknown key", soundInfo({{"zz", NKSTest::bytes({0xd4, 0x01, 0x00})}}),
         true},
        {"root is an array", NKSTest::bytes({0x90}), false},
        {"root is a string", s("name"), false},
        {"no bytes at all", "", false},
        {"key is an integer", NKSTest::bytes({0x81, 0x01, 0x02}), false},
        {"int above 32 bits", soundInfo({{"author", NKSTest::bytes({0xce, 0x80, 0, 0, 0})}}),
         false},
        {"int below 32 bits",
         soundInfo(
             {{"author", NKSTest::bytes({0xd3, 0xff, 0xff, 0xff, 0xff, 0x7f, 0xff, 0xff, 0xff})}}),
         false},
        {"bank chain element not a string",
         soundInfo({{"bankchain", NKSTest::bytes({0x91, 0x01})}}), false},
        {"types element not an array", soundInfo({{"types", NKSTest::bytes({0x91, 0xa1, 'a'})}}),
         false},
        {"types entry empty", soundInfo({{"types", NKSTest::bytes({0x91, 0x90})}}), false},
        {"types sub-type not a string",
         soundInfo({{"types", NKSTest::bytes({0x91, 0x92, 0xa1, 'a', 0x05})}}), false},
    };
    for (const Case& c : cases) {
        SoundInfoChunk chunk;
        try {
            unpack(chunk, c.data);
            ADD_FAILURE() << c.what << ": no exception";
        } catch (const msgpack::parse_error& e) {
            EXPECT_TRUE(c.parseError) << c.what;
            EXPECT_STREQ(e.what(), "parse error") << c.what;
        } catch (const msgpack::type_error&) {
            EXPECT_FALSE(c.parseError) << c.what;
        }
    }
    // A body cut inside the map reads as nil, which is not a map.
    const std::string whole = soundInfo({});
    for (size_t cut : {size_t(1), whole.size() / 2, whole.size() - 1}) {
        SoundInfoChunk chunk;
        EXPECT_THROW(unpack(chunk, whole.substr(0, cut)), msgpack::type_error) << cut;
    }
}

TEST(MsgPackChunk, SettersCheckDefinitionAndType) {
    SoundInfoChunk chunk;
    chunk.setStringValue(&SI::name, "Init");
    struct Case {
        std::function<void()> set;
        const char* message;
    } cases[] = {
        {[&] { chunk.setIntValue(&SI::name, 1); },
         "Error: setIntValue \"name\" is not a int property "},
        {[&] { chunk.setBoolValue(&SI::author, true); },
         "Error: setBoolValue \"author\" is not a bool property "},
        {[&] { chunk.setFloatValue(&SI::vendor, 1.0f); },
         "Error: setFloatValue \"vendor\" is not a float property "},
        {[&] { chunk.setStringValue(&SI::bankchain, "x"); },
         "Error: setStringValue \"bankchain\" is not a string property "},
        {[&] { chunk.setIntValue(nullptr, 1); }, "def = NULL"},
        {[&] { chunk.setIntValue(&NKS_Key::ParameterAssignment::id, 1); },
         "def key \"id\" not known"},
        {[&] { chunk.setStringValue(&NKS_Key::ParameterAssignment::name, "x"); },
         "def key \"name\" not known"},
    };
    for (const Case& c : cases) {
        try {
            c.set();
            ADD_FAILURE() << "no exception for " << c.message;
        } catch (const ValueTypeException& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
    // Failed type checks appended nothing; the old value stands.
    ASSERT_EQ(chunk.getProperties().size(), 1u);
    EXPECT_EQ(str(chunk, SI::name), "Init");
}

TEST(MsgPackChunk, FloatKeysAndNestedMapsOfAChunkThatAllowsThem) {
    TestChunk chunk;
    chunk.setFloatValue(&gain, 2.0f);
    chunk.setIntValue(&count, 3);
    std::string out = "prefix";
    const size_t appended = chunk.pack(out);
    EXPECT_EQ(appended, out.size() - 6);
    out.erase(0, 6);
    EXPECT_EQ(hex(out), hex(NKSTest::bytes({0x82}) + s("gain") +
                            NKSTest::bytes({0xca, 0x40, 0, 0, 0}) + s("count") + i(3)));

    // 64-bit floats arrive as 32-bit ones; an integer under a float key is
    // dropped; a nested map under "nested" is read into the same chunk.
    TestChunk read;
    std::string map = NKSTest::bytes({0x82}) + s("gain") +
                      NKSTest::bytes({0xcb, 0x3f, 0xf8, 0, 0, 0, 0, 0, 0}) + s("nested") +
                      NKSTest::bytes({0x81}) + s("count") + i(-7);
    unpack(read, map);
    ASSERT_NE(read.findProperty(&gain), nullptr);
    EXPECT_EQ(read.findProperty(&gain)->floatValue, 1.5f);
    EXPECT_EQ(read.findProperty(&count)->intValue, -7);

    TestChunk dropped;
    unpack(dropped, NKSTest::bytes({0x82}) + s("gain") + i(2) + s("count") + i(1));
    EXPECT_EQ(dropped.findProperty(&gain), nullptr);
    EXPECT_EQ(dropped.findProperty(&count)->intValue, 1);
}
