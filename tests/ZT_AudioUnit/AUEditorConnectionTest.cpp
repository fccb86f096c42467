// The Audio Unit editor's door to the engine, over the test engine in the
// in-process host: the tables it reads through the private properties,
// edits the host's listeners hear (and the editor's own listener does not),
// host automation and engine changes reaching the editor, gestures, value
// texts and the ".aupreset" file as Python's plistlib reads it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ZT_AudioUnit/ZT_AUProperties.h"
#include "ZT_AudioUnit/ZT_AU_View_Interface.h"
#include "tests/ZT_AudioUnit/AUTestProduct.h"
#include "tests/ZentrixFrame/LogCapture.h"
#include "tests/support/PlistOracle.h"
#include "tests/support/TestSupport.h"

using namespace ZT_Test;

namespace {

// The door with every value that reaches the editor recorded.
struct AUEditorDoor : ZT_AU_View_Interface {
    using ZT_AU_View_Interface::ZT_AU_View_Interface;
    struct Change {
        int32_t index;
        float value;
        bool published;
    };
    void extern_setParameter(int32_t index, void* value, bool published) override {
        float v = 0.0f;
        if (value != nullptr) std::memcpy(&v, value, sizeof v);
        changes.push_back({index, v, published});
        ZT_AU_View_Interface::extern_setParameter(index, value, published);
    }
    std::vector<Change> changes;
};

// A unit of the instrument class with its editor's door initialised and
// connected.
struct AUEditorRig {
    AUEditorRig() : unit(true), door(unit.unit()) {
        door.initialize(nullptr);
        door.buildNativeConnections();
    }
    ~AUEditorRig() { door.removeNativeConnections(); }
    int32_t index(AUTestModule::Local local) { return unit.engine.id(local); }
    LogCapture log;
    TestUnit unit;
    AUEditorDoor door;
};

}  // namespace

TEST(AUEditorConnection, ReadsTheTablesThroughTheProperties) {
    AUEditorRig r;
    ASSERT_TRUE(r.door.isInitialized());
    ASSERT_TRUE(r.door.isConnected());
    EXPECT_EQ(r.door.getNumParameters(), r.unit.engine.getNumParameters(false));
    EXPECT_EQ(r.door.getNumParameters(true), r.unit.engine.getNumParameters(true));
    EXPECT_NE(r.door.audioManAddress(), 0u) << "editor and unit share this process";
    const ZT_parameter* gain = r.door.getParamInfo(r.index(AUTestModule::kGain), false);
    ASSERT_NE(gain, nullptr);
    EXPECT_STREQ(gain->shortName, "Gain");
    EXPECT_EQ(r.door.getParamInfo(gain->publishedIndex, true), gain);
    const ZT_AUParameterCache* cache = r.door.parameterCache(r.index(AUTestModule::kGain));
    ASSERT_NE(cache, nullptr);
    EXPECT_EQ(cache->unitName, "Gain");
    const ZT_AUParameterCache* mode = r.door.parameterCache(r.index(AUTestModule::kMode));
    ASSERT_NE(mode, nullptr);
    EXPECT_EQ(mode->indexedCount, 3) << "Low, Mid, High";
    EXPECT_EQ(r.door.parameterCache(r.index(AUTestModule::kDepth)), nullptr) << "not published";
    EXPECT_EQ(r.door.parameterCache(r.index(AUTestModule::kBlob)), nullptr) << "complex";
}

TEST(AUEditorConnection, AnEditReachesTheHostsListenersButNotTheEditorsOwn) {
    AUEditorRig r;
    ListenerLog host;
    const AudioUnitParameterID published = r.unit.published(AUTestModule::kGain);
    ASSERT_EQ(host.watchParameter(r.unit.unit(), published), noErr);
    ASSERT_EQ(host.watchGestures(r.unit.unit(), published), noErr);
    const int32_t gain = r.index(AUTestModule::kGain);
    float value = 1.5f;
    r.door.setParameterGesture(gain, true);
    r.door.view_setParameter(gain, &value);
    r.door.setParameterGesture(gain, false);
    host.pump();
    EXPECT_FLOAT_EQ(r.unit.value(AUTestModule::kGain), 1.5f);
    ASSERT_EQ(host.entries.size(), 3u);
    EXPECT_EQ(host.entries[0].type, kAudioUnitEvent_BeginParameterChangeGesture);
    EXPECT_EQ(host.entries[1].type, kAudioUnitEvent_ParameterValueChange);
    EXPECT_FLOAT_EQ(host.entries[1].value, 1.5f);
    EXPECT_EQ(host.entries[2].type, kAudioUnitEvent_EndParameterChangeGesture);
    for (const auto& c : r.door.changes)
        EXPECT_FALSE(c.published && c.index == int32_t(published))
            << "the editor's own listener is skipped";

    // An unpublished parameter goes through its private property.
    const int32_t depth = r.index(AUTestModule::kDepth);
    value = -0.5f;
    r.door.view_setParameter(depth, &value);
    EXPECT_FLOAT_EQ(r.unit.value(AUTestModule::kDepth), -0.5f);
}

TEST(AUEditorConnection, HostAutomationReachesTheEditor) {
    AUEditorRig r;
    ASSERT_EQ(r.unit.host.setParameter(r.unit.published(AUTestModule::kGain), 0.25f), noErr);
    AUListenerDispatchPending();
    ASSERT_EQ(r.door.changes.size(), 1u);
    EXPECT_EQ(r.door.changes[0].index, r.unit.engine.published(AUTestModule::kGain));
    EXPECT_TRUE(r.door.changes[0].published);
    EXPECT_FLOAT_EQ(r.door.changes[0].value, 0.25f);

    // After the connections are gone a late notification finds no door.
    r.door.removeNativeConnections();
    EXPECT_EQ(r.door.interfaceTag(), 0u);
    float v = 0.5f;
    r.door.view_setParameter(r.index(AUTestModule::kGain), &v);
    EXPECT_FLOAT_EQ(r.unit.value(AUTestModule::kGain), 0.25f) << "disconnected: nothing sent";
    r.door.buildNativeConnections();
}

TEST(AUEditorConnection, ValueTextsByType) {
    AUEditorRig r;
    char text[32];
    float mid = 2.0f, count = 7.0f, meter = 3.7f;
    r.door.getParameterValue(r.index(AUTestModule::kMode), &mid, text, sizeof text);
    EXPECT_STREQ(text, "Mid");
    r.door.getParameterValue(r.index(AUTestModule::kCount), &count, text, sizeof text);
    EXPECT_STREQ(text, "7");
    r.door.getParameterValue(r.index(AUTestModule::kLevel), &meter, text, sizeof text);
    EXPECT_STREQ(text, "3.70");
}

TEST(AUEditorConnection, TheAupresetIsAPropertyListNamedAfterThePreset) {
    if (pythonForPlists().empty()) GTEST_SKIP() << "python3 with plistlib missing";
    AUEditorRig r;
    const std::vector<uint8_t> bytes = r.door.createNativePreset("My Sound");
    ASSERT_FALSE(bytes.empty());
    TempDir dir;
    const auto file = dir.path() / "My Sound.aupreset";
    writeFile(file, std::string(bytes.begin(), bytes.end()));
    std::string error;
    const auto plist = readPlistWithPython(file, &error);
    ASSERT_TRUE(plist) << error;
    EXPECT_EQ((*plist)["name"], nlohmann::json({{"string", "My Sound"}}));
    EXPECT_TRUE(plist->contains("ZT_STATE")) << plist->dump();
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 5), "<?xml");
}
