// State of the two Audio Unit classes: the engine's state text in the
// class-info dictionary ("ZT_STATE", "ZT_IMPORT_ID"), session restores,
// refused dictionaries, and the ".aupreset" file read by an independent
// reader.
#include <gtest/gtest.h>

#include <string>

#include "Platform/CoreFoundation/CoreFoundation.h"
#include "tests/ZT_AudioUnit/AUTestProduct.h"
#include "tests/ZentrixFrame/LogCapture.h"
#include "tests/support/PlistOracle.h"
#include "tests/support/TestSupport.h"

using namespace ZT_Test;
using ZT_CF::Ref;

namespace {

void setParameter(TestUnit& u, AUTestModule::Local local, float value) {
    ASSERT_EQ(u.host.setParameter(u.published(local), value), noErr);
}

// A copy of a class info with one entry replaced (NULL value: removed).
Ref<CFPropertyListRef> edited(CFPropertyListRef info, const char* key, CFTypeRef value) {
    Ref<CFMutableDictionaryRef> copy(
        CFDictionaryCreateMutableCopy(nullptr, 0, ZT_CF::cast<CFDictionaryRef>(info)));
    if (value)
        CFDictionarySetValue(copy.get(), ZT_CF::makeString(key).get(), value);
    else
        CFDictionaryRemoveValue(copy.get(), ZT_CF::makeString(key).get());
    return Ref<CFPropertyListRef>(copy.release());
}

Ref<CFNumberRef> number(SInt32 v) {
    return Ref<CFNumberRef>(CFNumberCreate(nullptr, kCFNumberSInt32Type, &v));
}

}  // namespace

// Saved by one instance and restored into a new one right after it opened
// (a session being loaded), then into one that has been open for a while
// (a preset): the engine gets the same text with the matching mode.
TEST(AUState, RoundTripThroughTheClassInfo) {
    for (bool instrument : {false, true}) {
        SCOPED_TRACE(instrument ? "instrument" : "effect");
        TestUnit a(instrument);
        setParameter(a, AUTestModule::kGain, 0.5f);
        setParameter(a, AUTestModule::kMode, 3.0f);
        OSStatus status = -1;
        Ref<CFPropertyListRef> info = a.host.classInfo(&status);
        ASSERT_EQ(status, noErr);
        auto dict = ZT_CF::cast<CFDictionaryRef>(info.get());
        ASSERT_TRUE(dict);
        auto text = ZT_CF::cast<CFDataRef>(CFDictionaryGetValue(dict, CFSTR("ZT_STATE")));
        ASSERT_TRUE(text);
        const std::string state(reinterpret_cast<const char*>(CFDataGetBytePtr(text)),
                                size_t(CFDataGetLength(text)));
        EXPECT_EQ(state, "Gain=0.5\nMode=3\n");

        TestUnit session(instrument);
        ASSERT_EQ(session.host.restoreClassInfo(info.get(), true), noErr);
        ASSERT_EQ(session.engine.statesSet.size(), 1u);
        EXPECT_EQ(session.engine.statesSet[0].text, state);
        EXPECT_EQ(session.engine.statesSet[0].mode, 1);
        EXPECT_EQ(session.engine.getProcessDescription()->stored, 1);
        EXPECT_EQ(session.value(AUTestModule::kGain), 0.5f);
        EXPECT_EQ(session.value(AUTestModule::kMode), 3.0f);
        SInt32 number = 0;
        EXPECT_EQ(session.presentPreset(&number), "initialize");
        EXPECT_EQ(number, -1);

        TestUnit later(instrument);
        if (instrument)
            unitOf<ZentrixMD>(later.unit()).ageForTesting(2.0);
        else
            unitOf<ZentrixAU>(later.unit()).ageForTesting(2.0);
        ASSERT_EQ(later.host.restoreClassInfo(info.get(), false), noErr);
        ASSERT_EQ(later.engine.statesSet.size(), 1u);
        EXPECT_EQ(later.engine.statesSet[0].mode, 0);
        EXPECT_EQ(later.engine.getProcessDescription()->stored, 0);
    }
}

// The same through the engine's own patch writer and reader: what one
// instance saves, another plays.
TEST(AUState, RoundTripOfTheEnginesPatchText) {
    for (bool instrument : {false, true}) {
        SCOPED_TRACE(instrument ? "instrument" : "effect");
        TestUnit a(instrument), b(instrument);
        a.engine.engineState = b.engine.engineState = true;
        setParameter(a, AUTestModule::kGain, 0.75f);
        setParameter(a, AUTestModule::kMode, 2.0f);
        ASSERT_EQ(a.host.setParameter(a.internal(AUTestModule::kDepth), -0.5f), noErr);
        Ref<CFPropertyListRef> info = a.host.classInfo();
        auto text = ZT_CF::cast<CFDataRef>(
            CFDictionaryGetValue(ZT_CF::cast<CFDictionaryRef>(info.get()), CFSTR("ZT_STATE")));
        ASSERT_TRUE(text);
        EXPECT_GT(CFDataGetLength(text), 0);
        ASSERT_EQ(b.host.restoreClassInfo(info.get()), noErr);
        EXPECT_EQ(b.value(AUTestModule::kGain), 0.75f);
        EXPECT_EQ(b.value(AUTestModule::kMode), 2.0f);
        EXPECT_EQ(b.value(AUTestModule::kDepth), -0.5f);
        EXPECT_EQ(b.host.parameter(b.published(AUTestModule::kGain)), 0.75f);
    }
}

// Dictionaries from files and documents that are not this unit's, or whose
// entries have the wrong types, are refused before anything changes.
TEST(AUState, ForeignOrBrokenClassInfoIsRefused) {
    for (bool instrument : {false, true}) {
        SCOPED_TRACE(instrument ? "instrument" : "effect");
        TestUnit a(instrument);
        Ref<CFPropertyListRef> info = a.host.classInfo();
        ASSERT_TRUE(info);
        Ref<CFStringRef> text = ZT_CF::makeString("Gain=1");
        struct Case {
            const char* why;
            Ref<CFPropertyListRef> plist;
        };
        const Case cases[] = {
            {"another product's subtype", edited(info.get(), "subtype", number(0x41424344).get())},
            {"another type", edited(info.get(), "type", number(0x61756678).get())},
            {"no manufacturer", edited(info.get(), "manufacturer", nullptr)},
            {"a part", edited(info.get(), "part", number(1).get())},
            {"state as a string", edited(info.get(), "ZT_STATE", text.get())},
            {"name as a number", edited(info.get(), "name", number(3).get())},
            {"import id as a string", edited(info.get(), "ZT_IMPORT_ID", text.get())},
            {"not a dictionary", Ref<CFPropertyListRef>::retain(text.get())},
        };
        TestUnit b(instrument);
        for (const Case& c : cases) {
            EXPECT_EQ(b.host.restoreClassInfo(c.plist.get()), kAudioUnitErr_InvalidPropertyValue)
                << c.why;
        }
        EXPECT_TRUE(b.engine.statesSet.empty());
        EXPECT_EQ(b.engine.imports, 0);
        SInt32 number = -5;
        EXPECT_EQ(b.presentPreset(&number), "initialize");
        EXPECT_EQ(number, 0);
    }
}

TEST(AUState, WhatTheTwoClassesDoDifferently) {
    ZT_Test::LogCapture log;
    for (bool instrument : {false, true}) {
        SCOPED_TRACE(instrument ? "instrument" : "effect");
        TestUnit a(instrument);
        Ref<CFPropertyListRef> info = a.host.classInfo();
        ASSERT_TRUE(info);
        // Without "name" the instrument takes the engine's preset name; the
        // effect keeps its present preset.
        TestUnit b(instrument);
        b.engine.presetName = "Engine Name";
        ASSERT_EQ(b.host.restoreClassInfo(edited(info.get(), "name", nullptr).get()), noErr);
        EXPECT_EQ(b.presentPreset(), instrument ? "Engine Name" : "initialize");
        // An import id: the instrument tells the engine, and both read the
        // state (it is not lost for being marked as imported).
        ASSERT_EQ(
            b.host.restoreClassInfo(edited(info.get(), "ZT_IMPORT_ID", number(42).get()).get()),
            noErr);
        EXPECT_EQ(b.engine.imports, instrument ? 1 : 0);
        ASSERT_EQ(b.engine.statesSet.size(), 2u);
        EXPECT_EQ(b.engine.statesSet[1].text, b.engine.statesSet[0].text);
        // Without "ZT_STATE" the engine keeps its state; the rest applies.
        TestUnit c(instrument);
        ASSERT_EQ(c.host.restoreClassInfo(edited(info.get(), "ZT_STATE", nullptr).get(), true),
                  noErr);
        EXPECT_TRUE(c.engine.statesSet.empty());
    }
    const std::string text = log.text();
    EXPECT_NE(text.find("Zentrix::RestoreState from Preset"), std::string::npos);
    EXPECT_NE(text.find("ZentrixMD::RestoreState from Preset"), std::string::npos);
    EXPECT_NE(text.find("ZentrixMD::RestoreState from Document"), std::string::npos);
}

TEST(AUState, NoStateTextNoEntry) {
    TestUnit u(false);
    u.engine.stateAvailable = false;
    Ref<CFPropertyListRef> info = u.host.classInfo();
    auto dict = ZT_CF::cast<CFDictionaryRef>(info.get());
    ASSERT_TRUE(dict);
    EXPECT_FALSE(CFDictionaryContainsKey(dict, CFSTR("ZT_STATE")));
    EXPECT_TRUE(CFDictionaryContainsKey(dict, CFSTR("subtype")));
}

// The ".aupreset" file is the class info with the preset's name, written as
// an XML property list; a reader that shares no code with ours reads it.
TEST(AUState, PresetFileIsReadByAnIndependentReader) {
    if (ZT_Test::pythonForPlists().empty())
        GTEST_SKIP() << "/usr/bin/python3 with plistlib is missing: no independent plist reader";
    TestUnit u(true);
    setParameter(u, AUTestModule::kGain, 0.25f);
    const std::string file = u.host.presetFile("My Sound");
    ASSERT_FALSE(file.empty());
    ZT_Test::TempDir dir;
    std::string error;
    auto read = ZT_Test::readPlistWithPython(dir.write("My Sound.aupreset", file), &error);
    ASSERT_TRUE(read) << error;

    using nlohmann::json;
    EXPECT_EQ((*read)["name"], (json{{"string", "My Sound"}}));
    EXPECT_EQ((*read)["type"], (json{{"integer", SInt32(kAudioUnitType_MusicDevice)}}));
    EXPECT_EQ((*read)["subtype"], (json{{"integer", SInt32(FourCC("VrPm"))}}));
    EXPECT_EQ((*read)["manufacturer"], (json{{"integer", SInt32(FourCC("VAvO"))}}));
    // "Gain=0.25\nMode=1\n"
    EXPECT_EQ((*read)["ZT_STATE"], (json{{"data", "4761696e3d302e32350a4d6f64653d310a"}}));
    // And the whole of it as our reader reads it.
    Ref<CFDataRef> bytes(
        CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(file.data()), CFIndex(file.size())));
    Ref<CFPropertyListRef> ours(
        CFPropertyListCreateWithData(nullptr, bytes.get(), 0, nullptr, nullptr));
    EXPECT_EQ(*read, ZT_Test::cfToJson(ours.get()));

    // The file restores into a new instance like the class info it is.
    TestUnit other(true);
    ASSERT_EQ(other.host.restoreClassInfo(ours.get()), noErr);
    EXPECT_EQ(other.value(AUTestModule::kGain), 0.25f);
    EXPECT_EQ(other.presentPreset(), "My Sound");
}
