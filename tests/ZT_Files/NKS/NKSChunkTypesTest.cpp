#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "NKSTestSupport.h"
#include "ZT_Files/NKS/MsgPackForms.h"
#include "ZT_Files/NKS/NKS_Data.h"
#include "ZT_Files/NKS/ZT_Exception.h"

#include <msgpack.hpp>

using namespace MsgPackForms;
using NKSTest::hex;
using NKSTest::s;
using NKSTest::unpack;
namespace SI = NKS_Key::SoundInfo;
namespace PA = NKS_Key::ParameterAssignment;

namespace {

// The sound info of a small preset plus `extra` entries (already packed).
std::string soundInfoWith(size_t extraCount, const std::string& extra, bool withBankChain = true) {
    std::string m;
    packMapHeader(m, 3 + (withBankChain ? 1 : 0) + extraCount);
    m += s("name") + s("N") + s("vendor") + s("V") + s("deviceType") + s("INST");
    if (withBankChain) m += s("bankchain") + NKSTest::bytes({0x91}) + s("Bank");
    return m + extra;
}

// {"ni8": pages}, each page a list of slot maps (already packed).
std::string controllerWith(const std::vector<std::vector<std::string>>& pages) {
    std::string m;
    packMapHeader(m, 1);
    m += s("ni8");
    packArrayHeader(m, pages.size());
    for (const auto& page : pages) {
        packArrayHeader(m, page.size());
        for (const std::string& slot : page) m += slot;
    }
    return m;
}

std::string slotMap(const std::string& name) {
    std::string m;
    packMapHeader(m, 1);
    return m + s("name") + s(name);
}

std::string slotValue(const ParameterAssignmetChunk& slot, MsgPackKeyValuePairDefinition& key) {
    const MsgPackProperty* p = slot.findProperty(&key);
    if (p == nullptr) return "-";
    if (key.getType() == MsgPackKeyValuePairDefinition::Int) return std::to_string(p->intValue);
    if (key.getType() == MsgPackKeyValuePairDefinition::Bool) return p->boolValue ? "T" : "F";
    return p->stringValue;
}

// "id name section autoname vflag" of a slot, "-" for an unset key.
std::string slotLine(const ParameterAssignmetChunk& slot) {
    return slotValue(slot, PA::id) + " " + slotValue(slot, PA::name) + " " +
           slotValue(slot, PA::section) + " " + slotValue(slot, PA::autoname) + " " +
           slotValue(slot, PA::vflag);
}

template <typename E>
std::string messageOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const E& e) {
        return e.what();
    }
    return "<no exception>";
}

}  // namespace

TEST(SoundInfoChunk, BankChainNeedsANonEmptyFirstEntryOnReadingAndWriting) {
    const std::string message = "bankChain has to have at least one entry\n";
    const std::string cases[] = {
        soundInfoWith(1, s("bankchain") + NKSTest::bytes({0x91, 0xa0}), false),
        soundInfoWith(0, "", false),
        soundInfoWith(1, s("bankchain") + NKSTest::bytes({0x90}), false),
        soundInfoWith(1, s("bankchain") + s("Bank"), false),  // not an array: dropped
    };
    for (const std::string& data : cases) {
        SoundInfoChunk chunk;
        EXPECT_EQ(messageOf<ValueNotSetException>([&] { unpack(chunk, data); }), message)
            << hex(data);
    }
    NKS_Data data;
    data.setSoundInfoValue(&SI::name, "N");
    data.setSoundInfoValue(&SI::vendor, "V");
    data.setSoundInfoValue(&SI::deviceType, "INST");
    std::string out;
    EXPECT_EQ(messageOf<ValueNotSetException>([&] { data.soundInfo.pack(out); }), message);
    data.addBankChainEntry("");
    EXPECT_EQ(messageOf<ValueNotSetException>([&] { data.soundInfo.pack(out); }), message);
    EXPECT_TRUE(out.empty());
}

TEST(SoundInfoChunk, TypesKeepTypeAndSubTypeOnly) {
    std::string types = s("types");
    packArrayHeader(types, 2);
    packArrayHeader(types, 3);
    types += s("Bass") + s("Sub") + s("extra");
    packArrayHeader(types, 1);
    types += s("Synth Pad");
    SoundInfoChunk chunk;
    unpack(chunk, soundInfoWith(1, types));
    EXPECT_EQ(chunk.types, (std::vector<std::vector<std::string>>{{"Bass", "Sub"}, {"Synth Pad"}}));

    std::string out;
    chunk.pack(out);
    std::string expected;
    packMapHeader(expected, 5);
    expected += s("name") + s("N") + s("vendor") + s("V") + s("deviceType") + s("INST") +
                s("bankchain") + NKSTest::bytes({0x91}) + s("Bank") + s("types") +
                NKSTest::bytes({0x92, 0x92}) + s("Bass") + s("Sub") + NKSTest::bytes({0x91}) +
                s("Synth Pad");
    EXPECT_EQ(hex(out), hex(expected));
}

TEST(SoundInfoChunk, WithoutTypesAndModesTheMapCountsOnlyWhatIsWritten) {
    SoundInfoChunk chunk;
    unpack(chunk, soundInfoWith(0, ""));
    std::string out;
    const size_t appended = chunk.pack(out);
    EXPECT_EQ(appended, out.size());
    EXPECT_EQ(hex(out), hex(soundInfoWith(0, "")));
}

TEST(NKSData, BankChainSetters) {
    NKS_Data data;
    data.setBankChainEntry("first", 2);  // beyond the count: appended
    EXPECT_EQ(data.soundInfo.bankChain, std::vector<std::string>{"first"});
    EXPECT_EQ(messageOf<IndexOutOfBoundsException>([&] { data.setBankChainEntry("x", 3); }),
              "max index is 2");
    data.setBankChainEntry("second", -1);  // negative: appended, not written before the start
    data.setBankChainEntry("FIRST", 0);
    EXPECT_EQ(data.soundInfo.bankChain, (std::vector<std::string>{"FIRST", "second"}));

    NKS_Data four;
    for (const char* name : {"a", "b", "c", "d"}) four.addBankChainEntry(name);
    EXPECT_EQ(four.soundInfo.bankChain, (std::vector<std::string>{"a", "b", "c"}));
}

TEST(NKSData, PluginStateIsACopyThatMayComeFromItself) {
    NKS_Data data;
    const std::string state = "#pgm=Init\npatch";
    data.setPluginState(state.data(), state.size());
    ASSERT_EQ(data.pluginStateSize, state.size());
    data.setPluginState(data.pluginState.get() + 5, data.pluginStateSize - 5);
    EXPECT_EQ(
        std::string(reinterpret_cast<const char*>(data.pluginState.get()), data.pluginStateSize),
        "Init\npatch");
    uint8_t* buffer = data.allocatePluginState(3);
    std::memcpy(buffer, "abc", 3);
    EXPECT_EQ(data.pluginStateSize, 3u);
    data.setPluginState(nullptr, 0);
    EXPECT_EQ(data.pluginStateSize, 0u);
}

TEST(ControllerAssignmentChunk, BuildsSlotsFromTheLayout) {
    const std::vector<ZT_ControllerLayoutPage> layout = {
        {"Main",
         {ZT_ControllerLayoutPageSection("Osc", {{"A", 10}, {"B", 11}}),
          ZT_ControllerLayoutPageSection(
              "Filter", {{"", ZT_ControllerLayoutParameter::emptyPlace}, {"C", 300}})}},
        {"Empty", {}},
    };
    ControllerAssignmentChunk chunk;
    chunk.buildFromLayout(layout);
    ASSERT_EQ(chunk.pages.size(), 2u);
    const std::vector<std::string> expected = {
        "10 A Osc F F",       "11 B - F F",         "- unset - F F",      "300 C Filter F F",
        "- unassigned - - -", "- unassigned - - -", "- unassigned - - -", "- unassigned - - -"};
    ASSERT_EQ(chunk.pages[0].size(), 8u);
    for (size_t j = 0; j < 8; ++j) EXPECT_EQ(slotLine(chunk.pages[0][j]), expected[j]) << j;
    for (const ParameterAssignmetChunk& slot : chunk.pages[1]) {
        EXPECT_EQ(slotLine(slot), "- unassigned - - -");
    }
    std::string out;
    EXPECT_NO_THROW(chunk.pack(out));
}

TEST(ControllerAssignmentChunk, RepeatedSectionNamesInARowBreakPacking) {
    const ZT_ControllerLayoutPageSection env("Env", {{"Attack", 1}});
    ControllerAssignmentChunk chunk;
    chunk.buildFromLayout({{"P1", {env, env}}});
    std::string out;
    EXPECT_EQ(messageOf<NotStandardConformException>([&] { chunk.pack(out); }),
              "Two controllers with same section name \"Env\" next to each other, on the same "
              "page. NI really doesn't like that.. Death by snu snu!!");
    // Slots without a section between them do not help; other pages do.
    chunk.buildFromLayout({{"P1", {env, ZT_ControllerLayoutPageSection("", {{"x", -1}}), env}}});
    EXPECT_THROW(chunk.pack(out), NotStandardConformException);
    chunk.buildFromLayout({{"P1", {env}}, {"P2", {env}}});
    EXPECT_NO_THROW(chunk.pack(out));
}

TEST(ControllerAssignmentChunk, NinthPlaceOnAPageIsOutOfBounds) {
    std::vector<ZT_ControllerLayoutParameter> nine;
    for (int k = 0; k < 9; ++k) nine.emplace_back("P" + std::to_string(k), k);
    ControllerAssignmentChunk chunk;
    testing::internal::CaptureStderr();
    const std::string message = messageOf<IndexOutOfBoundsException>([&] {
        chunk.buildFromLayout({{"Page", {ZT_ControllerLayoutPageSection("S", nine)}}});
    });
    EXPECT_THAT(testing::internal::GetCapturedStderr(),
                testing::HasSubstr("Too many param on page 0, param 8"));
    EXPECT_EQ(message, "Error: index 8 out of bounds, only 8 params exist");
    ASSERT_EQ(chunk.pages.size(), 1u);  // what was built stays
    EXPECT_EQ(slotLine(chunk.pages[0][7]), "7 P7 - F F");
}

TEST(ControllerAssignmentChunk, ReadingPagesAndTheirRules) {
    // A page of 10 slot maps reads as its first 8.
    std::vector<std::string> ten;
    for (int k = 0; k < 10; ++k) ten.push_back(slotMap("S" + std::to_string(k)));
    ControllerAssignmentChunk chunk;
    unpack(chunk, controllerWith({ten}));
    ASSERT_EQ(chunk.pages.size(), 1u);
    ASSERT_EQ(chunk.pages[0].size(), 8u);
    EXPECT_EQ(slotLine(chunk.pages[0][7]), "- S7 - - -");

    // No pages, by an empty "ni8" or none at all.
    for (const std::string& data : {controllerWith({}), NKSTest::bytes({0x80}),
                                    NKSTest::bytes({0x81}) + s("ni8") + s("not an array")}) {
        ControllerAssignmentChunk empty;
        EXPECT_EQ(messageOf<ValueNotSetException>([&] { unpack(empty, data); }), "no pages!");
    }
    // A page that is not an array, a slot that is not a map.
    for (const std::string& data :
         {NKSTest::bytes({0x81}) + s("ni8") + NKSTest::bytes({0x91}) + s("page"),
          controllerWith({{s("slot")}})}) {
        ControllerAssignmentChunk broken;
        EXPECT_THROW(unpack(broken, data), msgpack::type_error) << hex(data);
    }
    // A slot map without "name" is read as "unassigned".
    ControllerAssignmentChunk unnamed;
    unpack(unnamed, controllerWith({{NKSTest::bytes({0x80})}}));
    EXPECT_EQ(slotLine(unnamed.pages[0][0]), "- unassigned - - -");
}

TEST(ControllerAssignmentChunk, ShortPagesAreWrittenPaddedToEight) {
    ControllerAssignmentChunk chunk;
    unpack(chunk, controllerWith({{slotMap("Cutoff")}}));
    std::string out;
    chunk.pack(out);
    std::string expected =
        NKSTest::bytes({0x81}) + s("ni8") + NKSTest::bytes({0x91, 0x98}) + slotMap("Cutoff");
    for (int k = 0; k < 7; ++k) expected += slotMap("unassigned");
    EXPECT_EQ(hex(out), hex(expected));

    chunk.pages[0].resize(9);
    EXPECT_EQ(messageOf<IndexOutOfBoundsException>([&] { chunk.pack(out); }),
              "Error: index 8 out of bounds, only 8 params exist");
}

TEST(PluginInfoChunk, VSTMagicIsOptionalOnReading) {
    PluginInfoChunk chunk;
    EXPECT_NO_THROW(unpack(chunk, NKSTest::bytes({0x80})));
    EXPECT_FALSE(chunk.validate());
    unpack(chunk, NKSTest::pluginInfoMap());
    EXPECT_TRUE(chunk.validate());
    EXPECT_EQ(chunk.findProperty(&NKS_Key::PluginInfo::vstMagic)->intValue, 0x506d6972);
}
