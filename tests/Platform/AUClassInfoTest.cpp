#include <gtest/gtest.h>

#include "tests/Platform/AUTestUnits.h"
#include "tests/support/AUTestHost.h"
#include "tests/support/PlistOracle.h"
#include "tests/support/TestSupport.h"

#include <bit>
#include <cmath>
#include <functional>

using namespace ZT_TestUnits;
using ZT_CF::Ref;
using ZT_Test::AUTestHost;

namespace {

Ref<CFMutableDictionaryRef> mutableCopy(CFPropertyListRef plist) {
    return Ref<CFMutableDictionaryRef>(
        CFDictionaryCreateMutableCopy(nullptr, 0, ZT_CF::cast<CFDictionaryRef>(plist)));
}

Ref<CFNumberRef> sint32Number(SInt32 v) {
    return Ref<CFNumberRef>(CFNumberCreate(nullptr, kCFNumberSInt32Type, &v));
}

// A "data" entry: per record scope, element, count, then id and value bits,
// all big-endian.
Ref<CFDataRef> parameterData(std::vector<UInt32> words) {
    std::vector<UInt8> bytes;
    for (UInt32 w : words)
        for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(UInt8(w >> shift));
    return Ref<CFDataRef>(CFDataCreate(nullptr, bytes.data(), CFIndex(bytes.size())));
}

UInt32 bits(float v) {
    return std::bit_cast<UInt32>(v);
}

std::string cfDataText(CFDataRef data) {
    return std::string(reinterpret_cast<const char*>(CFDataGetBytePtr(data)),
                       size_t(CFDataGetLength(data)));
}

}  // namespace

// The class info a unit saves, written as XML and read back, restores the
// unit's parameters, present preset, element names and its own state into a
// new instance (opened the other way in, to show both carry the same state).
TEST(AUClassInfo, RoundTripsThroughXml) {
    AUTestHost first(sineComponent(false));
    ASSERT_EQ(first.setParameter(TestSine::kGain, 0.25f), noErr);
    ASSERT_EQ(first.setParameter(TestSine::kWave, 1), noErr);
    ASSERT_EQ(first.set(kAudioUnitProperty_PresentPreset, kAudioUnitScope_Global, 0,
                        AUPreset{-1, CFSTR("Lead \xE2\x99\xAA")}),
              noErr);
    ASSERT_EQ(
        first.set(kAudioUnitProperty_ElementName, kAudioUnitScope_Output, 0, CFSTR("Main Out")),
        noErr);
    unitObject<TestSine>(first.unit()).customState = "engine state\n\x01\x02";

    OSStatus status = -1;
    Ref<CFPropertyListRef> saved = first.classInfo(&status);
    ASSERT_EQ(status, noErr);
    Ref<CFDataRef> xml(
        CFPropertyListCreateData(nullptr, saved.get(), kCFPropertyListXMLFormat_v1_0, 0, nullptr));
    ASSERT_TRUE(xml);
    Ref<CFPropertyListRef> read(
        CFPropertyListCreateWithData(nullptr, xml.get(), 0, nullptr, nullptr));
    ASSERT_TRUE(CFEqual(saved.get(), read.get()));

    for (bool fromDocument : {false, true}) {
        SCOPED_TRACE(fromDocument ? "from a document" : "from a preset");
        AUTestHost second(sineComponent(true));
        ASSERT_EQ(second.restoreClassInfo(read.get(), fromDocument), noErr);
        EXPECT_EQ(second.parameter(TestSine::kGain), 0.25f);
        EXPECT_EQ(second.parameter(TestSine::kWave), 1.0f);
        AUPreset preset{};
        ASSERT_EQ(second.get(kAudioUnitProperty_PresentPreset, kAudioUnitScope_Global, 0, preset),
                  noErr);
        EXPECT_EQ(preset.presetNumber, -1);
        EXPECT_EQ(ZT_CF::toStdString(preset.presetName), "Lead \xE2\x99\xAA");
        CFRelease(preset.presetName);
        CFStringRef name = nullptr;
        ASSERT_EQ(second.get(kAudioUnitProperty_ElementName, kAudioUnitScope_Output, 0, name),
                  noErr);
        EXPECT_EQ(ZT_CF::toStdString(name), "Main Out");
        CFRelease(name);
        auto& unit = unitObject<TestSine>(second.unit());
        EXPECT_EQ(unit.customState, "engine state\n\x01\x02");
        EXPECT_EQ(unit.lastRestoreFromDocument, fromDocument);
    }
}

// An ".aupreset" file as the layer writes it is the class info with the
// preset's name, readable by a reader that shares no code with ours.
TEST(AUClassInfo, PresetFileIsReadByAnIndependentReader) {
    if (ZT_Test::pythonForPlists().empty())
        GTEST_SKIP() << "/usr/bin/python3 with plistlib is missing: no independent plist reader";
    AUTestHost sine(sineComponent());
    ASSERT_EQ(sine.setParameter(TestSine::kGain, 0.125f), noErr);
    unitObject<TestSine>(sine.unit()).customState = "patch text";
    const std::string file = sine.presetFile("My Sound");
    ASSERT_FALSE(file.empty());
    ZT_Test::TempDir dir;
    auto path = dir.write("My Sound.aupreset", file);
    std::string error;
    auto read = ZT_Test::readPlistWithPython(path, &error);
    ASSERT_TRUE(read) << error;

    using nlohmann::json;
    EXPECT_EQ((*read)["name"], (json{{"string", "My Sound"}}));
    EXPECT_EQ((*read)["version"], (json{{"integer", 0}}));
    EXPECT_EQ((*read)["type"], (json{{"integer", SInt32(kAudioUnitType_MusicDevice)}}));
    EXPECT_EQ((*read)["subtype"], (json{{"integer", SInt32(FourCC("tSin"))}}));
    EXPECT_EQ((*read)["manufacturer"], (json{{"integer", SInt32(FourCC("ZtTs"))}}));
    EXPECT_EQ((*read)["test-state"], (json{{"data", "70617463682074657874"}}));  // "patch text"
    // Global scope, element 0, two parameters: 0 = 0.125 (0x3E000000), 1 = 0.
    EXPECT_EQ((*read)["data"],
              (json{{"data", "000000000000000000000002000000003e0000000000000100000000"}}));
    // And the whole of it as our reader reads it.
    Ref<CFDataRef> bytes(
        CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(file.data()), CFIndex(file.size())));
    Ref<CFPropertyListRef> ours(
        CFPropertyListCreateWithData(nullptr, bytes.get(), 0, nullptr, nullptr));
    EXPECT_EQ(*read, ZT_Test::cfToJson(ours.get()));
}

// Class info comes from files and documents: foreign or broken dictionaries
// are refused with -10851 and change nothing.
TEST(AUClassInfo, ForeignOrBrokenClassInfoIsRefused) {
    AUTestHost sine(sineComponent());
    Ref<CFPropertyListRef> good = sine.classInfo();
    ASSERT_TRUE(good);
    const struct {
        const char* what;
        std::function<void(CFMutableDictionaryRef)> spoil;
        // Put a valid record in front, to show that nothing is applied early.
        bool validRecordFirst = false;
    } cases[] = {
        {"a part key",
         [](auto d) { CFDictionarySetValue(d, CFSTR("part"), sint32Number(1).get()); }},
        {"another subtype",
         [](auto d) {
             CFDictionarySetValue(d, CFSTR("subtype"), sint32Number(SInt32(FourCC("tGan"))).get());
         }},
        {"no manufacturer", [](auto d) { CFDictionaryRemoveValue(d, CFSTR("manufacturer")); }},
        {"type as text", [](auto d) { CFDictionarySetValue(d, CFSTR("type"), CFSTR("aumu")); }},
        {"version 1",
         [](auto d) { CFDictionarySetValue(d, CFSTR("version"), sint32Number(1).get()); }},
        {"name as number",
         [](auto d) { CFDictionarySetValue(d, CFSTR("name"), sint32Number(3).get()); }},
        {"data as text", [](auto d) { CFDictionarySetValue(d, CFSTR("data"), CFSTR("x")); }},
        {"element names as text",
         [](auto d) { CFDictionarySetValue(d, CFSTR("element-name"), CFSTR("x")); }},
        {"data cut inside a header",
         [](auto d) {
             CFDictionarySetValue(d, CFSTR("data"), parameterData({0, 0}).get());
         },
         true},
        {"data with more parameters than bytes",
         [](auto d) {
             CFDictionarySetValue(d, CFSTR("data"), parameterData({0, 0, 3, 0, bits(0.9f)}).get());
         },
         true},
        {"data with a NaN value",
         [](auto d) {
             CFDictionarySetValue(d, CFSTR("data"), parameterData({0, 0, 1, 0, 0x7FC00000}).get());
         },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto spoiled = mutableCopy(good.get());
        c.spoil(spoiled.get());
        if (c.validRecordFirst) {
            auto broken =
                ZT_CF::cast<CFDataRef>(CFDictionaryGetValue(spoiled.get(), CFSTR("data")));
            std::string joined =
                cfDataText(parameterData({0, 0, 1, 0, bits(0.9f)}).get()) + cfDataText(broken);
            Ref<CFDataRef> data(CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(joined.data()),
                                             CFIndex(joined.size())));
            CFDictionarySetValue(spoiled.get(), CFSTR("data"), data.get());
        }
        EXPECT_EQ(sine.restoreClassInfo(spoiled.get()), kAudioUnitErr_InvalidPropertyValue);
        EXPECT_EQ(sine.parameter(TestSine::kGain), 0.5f);
        AUPreset preset{};
        ASSERT_EQ(sine.get(kAudioUnitProperty_CurrentPreset, kAudioUnitScope_Global, 0, preset),
                  noErr);
        EXPECT_EQ(ZT_CF::toStdString(preset.presetName), "Untitled");
    }
    CFTypeRef notADictionary = CFSTR("state");
    EXPECT_EQ(sine.restoreClassInfo(notADictionary), kAudioUnitErr_InvalidPropertyValue);
    CFPropertyListRef nothing = nullptr;
    EXPECT_EQ(sine.restoreClassInfo(nothing), kAudioUnitErr_InvalidPropertyValue);
    EXPECT_EQ(sine.set(kAudioUnitProperty_ClassInfo, kAudioUnitScope_Output, 0, good.get()),
              kAudioUnitErr_InvalidScope);
}

TEST(AUClassInfo, EntriesForPartsTheUnitLacksArePassedOver) {
    AUTestHost sine(sineComponent());
    auto state = mutableCopy(sine.classInfo().get());
    CFDictionaryRemoveValue(state.get(), CFSTR("version"));  // absent is fine
    // Parameter 0 = 0.75 and unknown parameter 99; then an output bus the unit lacks.
    CFDictionarySetValue(
        state.get(), CFSTR("data"),
        parameterData({0, 0, 2, 0, bits(0.75f), 99, bits(1), 2, 5, 1, 0, bits(1)}).get());
    Ref<CFMutableDictionaryRef> names(CFDictionaryCreateMutable(
        nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
    Ref<CFMutableDictionaryRef> output(CFDictionaryCreateMutable(
        nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
    CFDictionarySetValue(output.get(), CFSTR("0"), CFSTR("Out"));
    CFDictionarySetValue(output.get(), CFSTR("7"), CFSTR("No such bus"));
    CFDictionarySetValue(output.get(), CFSTR("x1"), CFSTR("Not a number"));
    CFDictionarySetValue(names.get(), CFSTR("2"), output.get());
    CFDictionarySetValue(state.get(), CFSTR("element-name"), names.get());
    // Without a name the present preset stays.
    CFDictionaryRemoveValue(state.get(), CFSTR("name"));

    ASSERT_EQ(sine.restoreClassInfo(state.get()), noErr);
    EXPECT_EQ(sine.parameter(TestSine::kGain), 0.75f);
    OSStatus status = noErr;
    sine.parameter(99, &status);
    EXPECT_EQ(status, kAudioUnitErr_InvalidParameter);
    CFStringRef name = nullptr;
    ASSERT_EQ(sine.get(kAudioUnitProperty_ElementName, kAudioUnitScope_Output, 0, name), noErr);
    EXPECT_EQ(ZT_CF::toStdString(name), "Out");
    CFRelease(name);
    AUPreset preset{};
    ASSERT_EQ(sine.get(kAudioUnitProperty_CurrentPreset, kAudioUnitScope_Global, 0, preset), noErr);
    EXPECT_EQ(ZT_CF::toStdString(preset.presetName), "Untitled");
}
