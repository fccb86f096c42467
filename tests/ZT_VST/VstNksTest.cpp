// The NKS host extension of the VST 2.4 effect, over the test product: the
// property calls a host makes, and the key state, key colours and
// controller assignments the effect sends to a host that takes them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Instrument/Pulsemire_EngineFactory.h"
#include "Platform/VST2/Host/ZT_Vst2HostedEffect.h"
#include "Platform/VST2/Host/ZT_Vst2HostModule.h"
#include "Platform/VST2/ZT_Vst2Editor.h"
#include "Platform/VST2/ZT_Vst2Entry.h"
#include "ZT_VST/common/ZT_VST_base.h"
#include "ZentrixFrame/ZT_AudioMan.h"
#include "ZentrixFrame/ZT_ControllerLayout.h"
#include "ZT_Files/NKS/ControllerAssignmentChunk.h"
#include "tests/ZT_VST/support/VstTestProduct.h"

using namespace ZT_VST2;
using ZT_Test::VstTestProduct;

namespace {

// Checks the traffic between effect and host in both directions. Host calls go in through
// vendorSpecific and are judged by their answer and the bytes left in the buffer. The other way
// round, a test changes engine state, fires callHostCallback with a number, and reads what the
// effect sent from messages, where the host's handler stores a copy of each call. The effect is
// expected to send only while the host's canDo list names the string below. The last test builds
// its own host around the product's engine instead of using the fixture.
constexpr const char* kCallbacks = "NIMKPIVendorSpecificCallbacks";

// One call the host received. The bytes are copied during the call, so a test can compare them
// after the effect has reused or freed its buffer.
struct Message {
    int32 index;
    intptr value;
    std::vector<std::uint8_t> bytes;
};

class VstNks : public ZT_Test::VstTestProductTest {
protected:
    void SetUp() override {
        HostSettings settings;
        settings.canDo.push_back(kCallbacks);
        // The handler takes value as the byte count behind ptr, so it fits messages that pass
        // their length there. Returning 1 tells the effect that the host took the message.
        settings.vendorSpecific = [this](int32 index, intptr value, void* ptr, float) -> intptr {
            const auto* bytes = static_cast<const std::uint8_t*>(ptr);
            messages.push_back({index, value, std::vector<std::uint8_t>(bytes, bytes + value)});
            return 1;
        };
        start(std::move(settings));
    }

    // Changes the list of the running host. The name is removed first in either case, so switching
    // on twice still leaves a single entry.
    void takeCallbacks(bool on) {
        std::vector<std::string>& list = host->settings().canDo;
        list.erase(std::remove(list.begin(), list.end(), kCallbacks), list.end());
        if (on) list.push_back(kCallbacks);
    }

    std::vector<Message> messages;
};

// Packs the family into the upper 16 bits and the property into the lower: 0x1234 and 12 give
// 0x1234000C. A property above 0xFFFF would spill into the family. The shift is done unsigned so
// that a family with its top bit set does not overflow a signed int.
int32 call(int32 family, int32 property) {
    return int32((uint32_t(family) << 16) | uint32_t(property));
}

}  // namespace

// Every property call: its answer and the bytes it writes into a buffer
// the host prefilled with 0xEE.
TEST_F(VstNks, PropertyCalls) {
    struct Case {
        const char* what;
        int32 family, property;
        intptr value;
        bool pointer;
        std::vector<std::uint8_t> in;  // what the host passes
        intptr answer;
        std::vector<std::uint8_t> out;  // the buffer's first bytes afterwards
    };
    const int32 get = ZT_VST_Edit::kNksGet, set = ZT_VST_Edit::kNksSet;
    const int32 describe = ZT_VST_Edit::kNksDescribe;
    // Nine bytes, as many as the longest answer in the table writes, so a refused call is checked
    // over that whole span.
    const std::vector<std::uint8_t> untouched(9, 0xEE);
    // Numbers are little-endian. A trailing 0xEE shows that the answer stopped there: get 12
    // writes four bytes and leaves the fifth. Describe gives the size that get writes, then a byte
    // that is 1 for 13 and 32, which accept a set, and 0 for 12 and 28. Describe without a buffer
    // still answers 1, whereas get without one answers 0.
    const std::vector<Case> kCases = {
        {"get 12", get, 12, 0, true, {}, 1, {3, 0, 0, 0, 0xEE}},
        {"get 12 without a buffer", get, 12, 0, false, {}, 0, {}},
        {"get 13", get, 13, 0, true, {}, 1, {0, 0, 0, 0, 0xEE}},
        {"get 28", get, 28, 0, true, {}, 1, {1, 0xEE}},
        {"get 28 without a buffer", get, 28, 0, false, {}, 0, {}},
        {"get 32", get, 32, 0, true, {}, 1, {1, 0, 0, 0, 0, 0, 0, 0, 0xEE}},
        {"get 99", get, 99, 0, true, {}, 0, untouched},
        {"describe 12", describe, 12, 0, true, {}, 1, {4, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"describe 13", describe, 13, 0, true, {}, 1, {4, 0, 0, 0, 0, 0, 0, 0, 1}},
        {"describe 28", describe, 28, 0, true, {}, 1, {1, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"describe 32", describe, 32, 0, true, {}, 1, {8, 0, 0, 0, 0, 0, 0, 0, 1}},
        {"describe 13 without a buffer", describe, 13, 0, false, {}, 1, {}},
        {"describe 99", describe, 99, 0, true, {}, 0, untouched},
        {"set the view mode", set, 13, 4, true, {1, 0, 0, 0}, 1, {}},
        {"set the view mode with a wrong size", set, 13, 2, true, {1, 0, 0, 0}, 0, {}},
        {"set the view mode without a buffer", set, 13, 4, false, {}, 0, {}},
        {"set the host's NKS version", set, 32, 8, true, {2, 0, 0, 0, 0, 0, 0, 0}, 1, {}},
        {"set assignments changed", set, 34, 1, false, {}, 1, {}},
        {"set 12 (read only)", set, 12, 4, true, {1, 0, 0, 0}, 0, {}},
        {"set 99", set, 99, 0, true, {}, 0, {}},
        {"another family", 0x1234, 12, 0, true, {}, 0, untouched},
    };
    // The cases share one effect and run in table order, so the gets see the values from before
    // the sets.
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        std::vector<std::uint8_t> buffer(16, 0xEE);
        std::copy(c.in.begin(), c.in.end(), buffer.begin());
        EXPECT_EQ(host->vendorSpecific(call(c.family, c.property), c.value,
                                       c.pointer ? buffer.data() : nullptr, 0.0f),
                  c.answer);
        // Compares just as many bytes as the case lists; an empty list leaves the buffer
        // unchecked.
        EXPECT_EQ(std::vector<std::uint8_t>(buffer.begin(), buffer.begin() + c.out.size()), c.out);
    }
}

TEST_F(VstNks, KeyStateSendsTheKeysThatChanged) {
    std::uint8_t* keys = engine->keys();
    ASSERT_NE(keys, nullptr);
    // One bit per key: 60 / 8 is byte 7 and 60 % 8 is bit 4. Callback 7 makes the effect look for
    // changed bits and send a key number with 127 for down or 0 for up.
    keys[60 / 8] |= 1 << (60 % 8);
    engine->callHostCallback(7, 0);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].index, ZT_VST_Edit::kNksKeyState);
    EXPECT_EQ(messages[0].bytes, (std::vector<std::uint8_t>{60, 127}));

    // Key 60 released, key 64 pressed; nothing for the others.
    messages.clear();
    // Both keys change before a single callback, which must yield two messages in ascending key
    // order. The callback after that finds no difference and sends nothing.
    keys[60 / 8] &= ~(1 << (60 % 8));
    keys[64 / 8] |= 1 << (64 % 8);
    engine->callHostCallback(7, 0);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].bytes, (std::vector<std::uint8_t>{60, 0}));
    EXPECT_EQ(messages[1].bytes, (std::vector<std::uint8_t>{64, 127}));
    messages.clear();
    engine->callHostCallback(7, 0);
    EXPECT_TRUE(messages.empty());
}

TEST_F(VstNks, KeyColoursGoToEveryKey) {
    engine->callHostCallback(4, 100);
    ASSERT_EQ(messages.size(), 128u);
    // Unlike the key state, the colours go out for all 128 keys without any change. The cast is
    // needed because a braced list refuses to narrow an int.
    for (int key = 0; key < 128; ++key) {
        EXPECT_EQ(messages[key].index, ZT_VST_Edit::kNksKeyColour);
        EXPECT_EQ(messages[key].bytes, (std::vector<std::uint8_t>{std::uint8_t(key), 15}));
    }
}

// A host that does not take the callbacks hears nothing, and the key
// state it missed is sent once it does.
TEST_F(VstNks, NothingGoesToAHostWithoutTheCallbacks) {
    takeCallbacks(false);
    engine->keys()[0] = 0x01;
    engine->callHostCallback(7, 0);
    // The colours lost here are not sent later: once the host takes callbacks, callback 7 brings a
    // single message, for key 0.
    engine->callHostCallback(4, 50);
    EXPECT_TRUE(messages.empty());
    takeCallbacks(true);
    engine->callHostCallback(7, 0);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].bytes, (std::vector<std::uint8_t>{0, 127}));
}

// The assignments go to the host only with an editor; an engine without
// controller pages has no chunk to send.
TEST_F(VstNks, ControllerAssignmentsAreSentWithAnEditor) {
    ZT_ControllerLayoutPage page;
    page.name = "Main";
    page.sections.emplace_back(
        "Osc", std::vector<ZT_ControllerLayoutParameter>{{"Steps", 3}, {"Level", 4}});
    engine->layout = {page};
    effect->setEditor(nullptr);
    engine->callHostCallback(5, 0);
    EXPECT_TRUE(messages.empty());  // no editor

    // The editor merely has to exist; the test does not open it.
    effect->setEditor(std::make_unique<AEffEditor>(effect));
    engine->callHostCallback(5, 0);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].index, ZT_VST_Edit::kNksControllerAssignments);
    ControllerAssignmentChunk chunk;
    chunk.buildFromLayout(engine->layout);
    std::string packed;
    chunk.pack(packed);
    EXPECT_EQ(messages[0].bytes, std::vector<std::uint8_t>(packed.begin(), packed.end()));
    // The effect keeps the chunk it sent. The size is asserted first so that memcmp cannot read
    // past a shorter one.
    ASSERT_EQ(effect->getAssignmentChunkSize(), packed.size());
    EXPECT_EQ(std::memcmp(effect->getAssignmentChunk(), packed.data(), packed.size()), 0);

    messages.clear();
    engine->layout.clear();
    engine->callHostCallback(5, 0);
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(effect->getAssignmentChunkSize(), packed.size());  // the last one sent stays
}

// The product's engine publishes its controller pages, and the effect sends
// them to an NKS host: the chunk of the engine's layout, a page per group.
TEST(VstNksProduct, TheProductSendsItsControllerPages) {
    // Declared before the host, so it is destroyed after it and the handler's reference stays
    // valid for calls made while the host closes.
    std::vector<Message> messages;
    HostSettings settings;
    settings.canDo.push_back(kCallbacks);
    settings.vendorSpecific = [&messages](int32 index, intptr value, void* ptr, float) -> intptr {
        const auto* bytes = static_cast<const std::uint8_t*>(ptr);
        messages.push_back({index, value, std::vector<std::uint8_t>(bytes, bytes + value)});
        return 1;
    };
    // Runs the effect in this process without loading a module, which lets the test reach the
    // effect object and its engine.
    const auto entry = [](audioMasterCallback h) {
        return pluginMain(h, [](audioMasterCallback c) { return ZT_VST_base::createPlugin(c); });
    };
    std::string error;
    auto host = HostedEffect::create(HostModule::inProcess(entry, "Pulsemire"), std::move(settings),
                                     &error);
    ASSERT_TRUE(host) << error;
    ZT_Test::openAt48k(*host);
    ZT_VST_Edit* effect = ZT_Test::effectOf(*host);
    ASSERT_NE(effect, nullptr);
    ZT_AudioMan* engine = effect->getAudioMan();
    ASSERT_NE(engine, nullptr);
    std::vector<ZT_ControllerLayoutPage> layout;
    engine->getControllerLayout(5, 8, layout);
    // With more than one page, the page count compared at the end can tell a full chunk from one
    // that holds just the first page.
    ASSERT_GT(layout.size(), 1u);

    effect->setEditor(std::make_unique<AEffEditor>(effect));
    engine->callHostCallback(ZT_AudioMan::kHostControllerAssignmentsChanged, 0);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].index, ZT_VST_Edit::kNksControllerAssignments);
    ControllerAssignmentChunk expected;
    expected.buildFromLayout(layout);
    std::string packed;
    expected.pack(packed);
    EXPECT_EQ(messages[0].bytes, std::vector<std::uint8_t>(packed.begin(), packed.end()));
    // Unpacking the received bytes also checks that they read back as one page per layout page,
    // beyond matching the expected packing.
    ControllerAssignmentChunk sent;
    sent.unpack(messages[0].bytes.data(), messages[0].bytes.size());
    EXPECT_EQ(sent.pages.size(), layout.size());
}
