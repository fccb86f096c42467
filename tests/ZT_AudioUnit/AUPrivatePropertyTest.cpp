// The private property protocol between the units and their editor, and
// the standard properties the two classes answer themselves.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "ZentrixFrame/ZT_ModuleRecords.h"
#include "tests/ZT_AudioUnit/AUTestProduct.h"
#include "tests/ZentrixFrame/LogCapture.h"

using namespace ZT_Test;

namespace {

AudioUnitPropertyID valueProperty(TestUnit& u, AUTestModule::Local local) {
    return kZTProperty_ParameterValue + AudioUnitPropertyID(u.engine.id(local));
}

// Reads a property into a buffer of `room` bytes filled with 0xAB; answers
// the result, with the bytes written in `out`.
OSStatus readProperty(TestUnit& u, AudioUnitPropertyID id, UInt32 room, std::vector<UInt8>& out,
                      AudioUnitScope scope = kAudioUnitScope_Global) {
    out.assign(room, 0xAB);
    UInt32 size = room;
    OSStatus s = AudioUnitGetProperty(u.unit(), id, scope, 0, out.data(), &size);
    if (s == noErr) out.resize(size);
    return s;
}

OSStatus writeProperty(TestUnit& u, AudioUnitPropertyID id, const void* data, UInt32 size) {
    return AudioUnitSetProperty(u.unit(), id, kAudioUnitScope_Global, 0, data, size);
}

}  // namespace

// Every private property is read and written only with a buffer that holds
// its whole value: a shorter one gets -50 and nothing is written or read.
TEST(AUPrivateProperties, BufferSizesAreCheckedBothWays) {
    for (bool instrument : {false, true}) {
        TestUnit u(instrument);
        const UInt32 all = UInt32(u.engine.getNumParameters(false)),
                     modules = UInt32(u.engine.getNumModules());
        struct Case {
            const char* what;
            AudioUnitPropertyID id;
            UInt32 size;
            bool writable;
        };
        const Case cases[] = {
            {"engine address", kZTProperty_AudioMan, 8, false},
            {"parameter records", kZTProperty_ParameterInfos, 224 * all, false},
            {"module records", kZTProperty_ModuleInfos, 68 * modules, false},
            {"value text", kZTProperty_ValueText, 40, false},
            {"process description", kZTProperty_ProcessDescription, 1240, false},
            {"module state", kZTProperty_ModuleState,
             UInt32(std::strlen("Module\nGain=1\nMode=1\n")), true},
            {"process id", kZTProperty_ProcessID, 8, false},
            {"float value", valueProperty(u, AUTestModule::kDepth), 4, true},
            {"complex value", valueProperty(u, AUTestModule::kBlob), 64, true},
            {"parameter record",
             kZTProperty_ParameterRecord + AudioUnitPropertyID(u.engine.id(AUTestModule::kGain)),
             224, false},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (instrument ? ", instrument" : ", effect"));
            UInt32 size = 0;
            Boolean writable = !c.writable;
            ASSERT_EQ(AudioUnitGetPropertyInfo(u.unit(), c.id, kAudioUnitScope_Global, 0, &size,
                                               &writable),
                      noErr);
            EXPECT_EQ(size, c.size);
            EXPECT_EQ(bool(writable), c.writable);

            std::vector<UInt8> bytes;
            EXPECT_EQ(readProperty(u, c.id, c.size - 1, bytes), paramErr);
            EXPECT_EQ(bytes, std::vector<UInt8>(c.size - 1, 0xAB));
            ASSERT_EQ(readProperty(u, c.id, c.size + 8, bytes), noErr);
            EXPECT_EQ(bytes.size(), c.size);

            // Writes shorter than the value are refused before the unit
            // reads them; read-only properties refuse whole ones too. The
            // module state takes any size (it checks nothing it reads).
            std::vector<UInt8> data(c.size, 0);
            if (c.id != kZTProperty_ModuleState) {
                EXPECT_EQ(writeProperty(u, c.id, data.data(), c.size - 1), paramErr);
            }
            EXPECT_EQ(writeProperty(u, c.id, data.data(), c.size),
                      c.writable ? noErr : kAudioUnitErr_InvalidProperty);
        }
        // Not answered at all: the MIDI-learn controller, and values and
        // records of parameters that do not exist.
        for (AudioUnitPropertyID id : {AudioUnitPropertyID(kZTProperty_MidiLearnController),
                                       AudioUnitPropertyID(kZTProperty_ParameterValue + all),
                                       AudioUnitPropertyID(kZTProperty_ParameterRecord + 99999)}) {
            UInt32 size = 0;
            EXPECT_EQ(
                AudioUnitGetPropertyInfo(u.unit(), id, kAudioUnitScope_Global, 0, &size, nullptr),
                kAudioUnitErr_InvalidProperty)
                << id;
            std::vector<UInt8> bytes;
            EXPECT_EQ(readProperty(u, id, 256, bytes), kAudioUnitErr_InvalidProperty) << id;
            float v = 0;
            EXPECT_EQ(writeProperty(u, id, &v, sizeof v), kAudioUnitErr_InvalidProperty) << id;
        }
    }
}

TEST(AUPrivateProperties, TablesAndDescriptionAsTheEngineHasThem) {
    for (bool instrument : {false, true}) {
        TestUnit u(instrument);
        AUTestEngine& e = u.engine;
        std::vector<UInt8> bytes;
        ASSERT_EQ(readProperty(u, kZTProperty_AudioMan, 8, bytes), noErr);
        EXPECT_EQ(ZT_AU::ReadPropertyValue<void*>(bytes.data()), static_cast<void*>(&e));
        ASSERT_EQ(readProperty(u, kZTProperty_ProcessID, 8, bytes), noErr);
        EXPECT_EQ(ZT_AU::ReadPropertyValue<SInt64>(bytes.data()), SInt64(getpid()));

        const int32_t all = e.getNumParameters(false);
        ASSERT_EQ(readProperty(u, kZTProperty_ParameterInfos, UInt32(all) * 224, bytes), noErr);
        for (int32_t i = 0; i < all; ++i)
            EXPECT_EQ(std::memcmp(bytes.data() + 224 * i, e.getParamInfo(i, false), 224), 0) << i;
        ASSERT_EQ(readProperty(u, kZTProperty_ModuleInfos, UInt32(e.getNumModules()) * 68, bytes),
                  noErr);
        EXPECT_EQ(std::memcmp(bytes.data(), e.getModuleInfo(0), bytes.size()), 0);
        ASSERT_EQ(readProperty(u, kZTProperty_ProcessDescription, 1240, bytes), noErr);
        EXPECT_EQ(std::memcmp(bytes.data(), e.getProcessDescription(), 1240), 0);
        const int32_t gain = e.id(AUTestModule::kGain);
        ASSERT_EQ(
            readProperty(u, kZTProperty_ParameterRecord + AudioUnitPropertyID(gain), 224, bytes),
            noErr);
        EXPECT_EQ(std::memcmp(bytes.data(), e.getParamInfo(gain, false), 224), 0);

        // The effect answers the private reads in the global scope only.
        EXPECT_EQ(readProperty(u, kZTProperty_ProcessID, 8, bytes, kAudioUnitScope_Output),
                  instrument ? noErr : kAudioUnitErr_InvalidProperty);
    }
}

// Value texts: the name of an integer value when the parameter has one,
// else the number; other parameters and unknown indexes leave the request
// as it came.
TEST(AUPrivateProperties, ValueTextsOfIntegerParameters) {
    TestUnit u(true);
    const int32_t mode = u.engine.id(AUTestModule::kMode),
                  count = u.engine.id(AUTestModule::kCount),
                  gain = u.engine.id(AUTestModule::kGain);
    struct Case {
        const char* why;
        int32_t index;
        float value;
        const char* text;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {"named value (minimum 1)", mode, 3.0f, "High"},
        {"first name", mode, 1.0f, "Low"},
        {"below the list", mode, 0.0f, "0"},
        {"beyond the list", mode, 5.7f, "5"},
        {"no names", count, 3.9f, "3"},
        {"not a number", mode, nan, "untouched"},
        {"too large for a number", count, 1e30f, "untouched"},
        {"not an integer parameter", gain, 1.0f, "untouched"},
        {"no such parameter", 99999, 1.0f, "untouched"},
        {"negative index", -1, 1.0f, "untouched"},
    };
    for (const Case& c : cases) {
        ZT_AUValueTextRequest request{c.index, c.value, "untouched"};
        ASSERT_EQ(u.host.get(kZTProperty_ValueText, kAudioUnitScope_Global, 0, request), noErr)
            << c.why;
        EXPECT_STREQ(request.text, c.text) << c.why;
        EXPECT_EQ(request.index, c.index) << c.why;
    }
}

TEST(AUPrivateProperties, ParameterValuesFloatAndComplex) {
    for (bool instrument : {false, true}) {
        TestUnit u(instrument);
        ListenerLog listener;
        const AudioUnitPropertyID depth = valueProperty(u, AUTestModule::kDepth);
        float v = 5.0f;  // clamped to the maximum
        ASSERT_EQ(writeProperty(u, depth, &v, sizeof v), noErr);
        EXPECT_EQ(u.engine.getParameterValue(u.engine.id(AUTestModule::kDepth), false), 1.0f);
        v = 0;
        ASSERT_EQ(u.host.get(depth, kAudioUnitScope_Global, 0, v), noErr);
        EXPECT_EQ(v, 1.0f);

        const AudioUnitPropertyID blob = valueProperty(u, AUTestModule::kBlob);
        std::vector<UInt8> block(64);
        for (size_t i = 0; i < block.size(); ++i) block[i] = UInt8(i * 3 + 1);
        ASSERT_EQ(writeProperty(u, blob, block.data(), 64), noErr);
        std::vector<UInt8> bytes;
        ASSERT_EQ(readProperty(u, blob, 64, bytes), noErr);
        EXPECT_EQ(bytes, block);
        EXPECT_EQ(std::memcmp(u.engine.module->getParameterAddress(AUTestModule::kBlob),
                              block.data(), 64),
                  0);
        // A write of more than the block takes the block.
        std::vector<UInt8> longer(100, 0x5A);
        ASSERT_EQ(writeProperty(u, blob, longer.data(), 100), noErr);
        ASSERT_EQ(readProperty(u, blob, 64, bytes), noErr);
        EXPECT_EQ(bytes, std::vector<UInt8>(64, 0x5A));
    }
}

// The module state is produced by the information request and read as it
// was produced, however many state calls come in between (the engine's own
// buffer would have changed by then).
TEST(AUPrivateProperties, ModuleStateIsProducedOnceAndKept) {
    TestUnit u(true);
    AUTestEngine& e = u.engine;
    UInt32 size = 0, again = 0;
    ASSERT_EQ(AudioUnitGetPropertyInfo(u.unit(), kZTProperty_ModuleState, kAudioUnitScope_Global, 0,
                                       &size, nullptr),
              noErr);
    ASSERT_EQ(AudioUnitGetPropertyInfo(u.unit(), kZTProperty_ModuleState, kAudioUnitScope_Global, 0,
                                       &again, nullptr),
              noErr);
    EXPECT_EQ(again, size);
    EXPECT_EQ(e.stateProductions, 1);
    // The host saves the whole state in between.
    ZT_CF::Ref<CFPropertyListRef> info = u.host.classInfo();
    ASSERT_TRUE(info);
    EXPECT_EQ(e.stateProductions, 2);
    std::vector<UInt8> bytes;
    ASSERT_EQ(readProperty(u, kZTProperty_ModuleState, size, bytes), noErr);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "Module\nGain=1\nMode=1\n");
    EXPECT_EQ(e.stateProductions, 2);

    // Writing applies a state, never as a session being loaded.
    const std::string state = "Gain=0.5\n";
    ASSERT_EQ(writeProperty(u, kZTProperty_ModuleState, state.data(), UInt32(state.size())), noErr);
    ASSERT_EQ(e.statesSet.size(), 1u);
    EXPECT_EQ(e.statesSet[0].text, state);
    EXPECT_EQ(e.statesSet[0].mode, 0);

    // An engine without a state answers an empty one.
    e.stateAvailable = false;
    ASSERT_EQ(AudioUnitGetPropertyInfo(u.unit(), kZTProperty_ModuleState, kAudioUnitScope_Global, 0,
                                       &size, nullptr),
              noErr);
    EXPECT_EQ(size, 0u);
}

TEST(AUPrivateProperties, StandardPropertiesTheClassesAnswer) {
    ZT_Test::LogCapture log;
    for (bool instrument : {false, true}) {
        SCOPED_TRACE(instrument ? "instrument" : "effect");
        TestUnit u(instrument);
        // The editor's view is not there until the editor is.
        UInt32 size = 0;
        Boolean writable = true;
        ASSERT_EQ(AudioUnitGetPropertyInfo(u.unit(), kAudioUnitProperty_CocoaUI,
                                           kAudioUnitScope_Global, 0, &size, &writable),
                  noErr);
        EXPECT_EQ(size, 16u);
        EXPECT_FALSE(writable);
        std::vector<UInt8> bytes;
        EXPECT_EQ(readProperty(u, kAudioUnitProperty_CocoaUI, 16, bytes), fnfErr);

        // Offline render switches the engine's render mode.
        const std::vector<int32_t> before = u.engine.renderModes;
        UInt32 offline = 1;
        ASSERT_EQ(u.host.set(kAudioUnitProperty_OfflineRender, kAudioUnitScope_Global, 0, offline),
                  noErr);
        offline = 0;
        ASSERT_EQ(u.host.set(kAudioUnitProperty_OfflineRender, kAudioUnitScope_Global, 0, offline),
                  noErr);
        UInt16 tooShort = 1;
        EXPECT_EQ(u.host.set(kAudioUnitProperty_OfflineRender, kAudioUnitScope_Global, 0, tooShort),
                  paramErr);
        std::vector<int32_t> modes = before;
        modes.push_back(1);
        modes.push_back(0);
        EXPECT_EQ(u.engine.renderModes, modes);

        // Bypass and in-place processing belong to the effect.
        UInt32 on = 1;
        EXPECT_EQ(u.host.set(kAudioUnitProperty_BypassEffect, kAudioUnitScope_Global, 0, on),
                  instrument ? kAudioUnitErr_InvalidProperty : noErr);
        EXPECT_EQ(u.host.get(kAudioUnitProperty_InPlaceProcessing, kAudioUnitScope_Global, 0, on),
                  instrument ? kAudioUnitErr_InvalidProperty : noErr);

        // Instrument count: 0 for element 0.
        UInt32 count = 7;
        EXPECT_EQ(
            u.host.get(kMusicDeviceProperty_InstrumentCount, kAudioUnitScope_Global, 0, count),
            noErr);
        EXPECT_EQ(count, 0u);

        // Fast dispatch asked outside the global scope: the MIDI calls only.
        void* proc = nullptr;
        EXPECT_EQ(u.host.get(kAudioUnitProperty_FastDispatch, kAudioUnitScope_Output,
                             kMusicDeviceMIDIEventSelect, proc),
                  noErr);
        EXPECT_NE(proc, nullptr);
        EXPECT_EQ(u.host.get(kAudioUnitProperty_FastDispatch, kAudioUnitScope_Output,
                             kMusicDeviceStartNoteSelect, proc),
                  instrument ? noErr : kAudioUnitErr_InvalidElement);
        EXPECT_EQ(u.host.get(kAudioUnitProperty_FastDispatch, kAudioUnitScope_Output,
                             kAudioUnitRenderSelect, proc),
                  kAudioUnitErr_InvalidElement);
        // In the global scope the platform answers all of its own.
        EXPECT_EQ(u.host.get(kAudioUnitProperty_FastDispatch, kAudioUnitScope_Global,
                             kAudioUnitRenderSelect, proc),
                  noErr);
    }
    const std::string text = log.text();
    EXPECT_NE(text.find("AU OFFLINE"), std::string::npos);
    EXPECT_NE(text.find("is 1"), std::string::npos);
    EXPECT_NE(text.find("SetProperty kAudioUnitProperty_BypassEffect -> -10879"),
              std::string::npos);
}
