/*
 * Reads and writes unit properties and parameters as a host does and checks sizes, result codes,
 * ownership and announcements. Tables of cases cover the rules shared by many properties, such as
 * buffer sizes and accepted formats, while separate tests follow one property through set,
 * announcement and read. Reads that return Core Foundation objects usually hand a reference to the
 * caller, which the tests release. Initialising a unit is a turning point: afterwards its format
 * is fixed and new parameter ids are refused, so the order of calls within a test matters.
 */
#include <gtest/gtest.h>

#include "Platform/AudioUnit/AUEffectBase.h"
#include "tests/Platform/AUTestUnits.h"
#include "tests/support/AUTestHost.h"

#include <cmath>
#include <atomic>
#include <functional>
#include <thread>
#include <string>
#include <vector>

using namespace ZT_TestUnits;
using ZT_Test::AUTestHost;
using ZT_Test::PropertyLog;

namespace {

// Releases what a successful read handed to the caller.
void releaseRead(AudioUnitPropertyID id, const std::vector<UInt8>& bytes) {
    // Call this only after a successful read, because the bytes are taken as real object
    // references. A new row in the read table whose value carries a reference needs a case here,
    // or each read leaks it.
    switch (id) {
        case kAudioUnitProperty_ClassInfo:
        case kAudioUnitProperty_ParameterValueStrings:
            CFRelease(ZT_AU::ReadPropertyValue<CFTypeRef>(bytes.data()));
            break;
        case kAudioUnitProperty_PresentPreset:
            CFRelease(ZT_AU::ReadPropertyValue<AUPreset>(bytes.data()).presetName);
            break;
        case kAudioUnitProperty_ParameterInfo:
            // The record is plain data except for this name, which the unit retains for the
            // caller.
            CFRelease(ZT_AU::ReadPropertyValue<AudioUnitParameterInfo>(bytes.data()).cfNameString);
            break;
        default:
            break;
    }
}

}  // namespace

// A read into a buffer smaller than the property gets -50 and writes
// nothing: the platform's base class copied a truncated value, and units
// that write the whole value themselves overran the caller's buffer.
TEST(AUProperties, ShortReadBuffersAreRefusedWithoutOverrun) {
    AUTestHost sine(sineComponent());
    AUTestHost gain(gainComponent());
    // The element is not always a bus number: for parameter info and value strings it carries the
    // parameter id, and for fast dispatch the selector.
    struct Case {
        const char* what;
        AudioUnit unit;
        AudioUnitPropertyID id;
        AudioUnitScope scope;
        AudioUnitElement element;
        UInt32 size;
    };
    // Sizes are for 64-bit pointers. The preset takes 16 bytes: a 4-byte number, 4 bytes of
    // padding and an 8-byte name pointer. The parameter list is two 4-byte ids, and the channel
    // list is three pairs of 16-bit counts, 12 bytes in all.
    const Case cases[] = {
        {"stream format", sine.unit(), kAudioUnitProperty_StreamFormat, kAudioUnitScope_Output, 0,
         40},
        {"sample rate", sine.unit(), kAudioUnitProperty_SampleRate, kAudioUnitScope_Output, 0, 8},
        {"class info", sine.unit(), kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0, 8},
        {"parameter list", sine.unit(), kAudioUnitProperty_ParameterList, kAudioUnitScope_Global, 0,
         8},
        {"parameter info", sine.unit(), kAudioUnitProperty_ParameterInfo, kAudioUnitScope_Global, 1,
         104},
        {"value strings", sine.unit(), kAudioUnitProperty_ParameterValueStrings,
         kAudioUnitScope_Global, 1, 8},
        {"present preset", sine.unit(), kAudioUnitProperty_PresentPreset, kAudioUnitScope_Global, 0,
         16},
        {"element count", sine.unit(), kAudioUnitProperty_ElementCount, kAudioUnitScope_Output, 0,
         4},
        {"latency", sine.unit(), kAudioUnitProperty_Latency, kAudioUnitScope_Global, 0, 8},
        {"host call-backs", sine.unit(), kAudioUnitProperty_HostCallbacks, kAudioUnitScope_Global,
         0, 40},
        {"view list", sine.unit(), kAudioUnitProperty_GetUIComponentList, kAudioUnitScope_Global, 0,
         20},
        {"instrument count", sine.unit(), kMusicDeviceProperty_InstrumentCount,
         kAudioUnitScope_Global, 0, 4},
        {"fast MIDI", sine.unit(), kAudioUnitProperty_FastDispatch, kAudioUnitScope_Global, 257, 8},
        {"channel list", gain.unit(), kAudioUnitProperty_SupportedNumChannels,
         kAudioUnitScope_Global, 0, 12},
        {"bypass", gain.unit(), kAudioUnitProperty_BypassEffect, kAudioUnitScope_Global, 0, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UInt32 size = 0;
        Boolean writable = false;
        // Fatal on failure, since the rest of the round builds its buffers from the table's size
        // for a property that must exist.
        ASSERT_EQ(AudioUnitGetPropertyInfo(c.unit, c.id, c.scope, c.element, &size, &writable),
                  noErr);
        EXPECT_EQ(size, c.size);
        // NULL data: the size only.
        UInt32 asked = 0;
        // The zero passed in is not treated as a short buffer, because without data nothing is to
        // be copied.
        EXPECT_EQ(AudioUnitGetProperty(c.unit, c.id, c.scope, c.element, nullptr, &asked), noErr);
        EXPECT_EQ(asked, c.size);

        // The 16 extra bytes act as a guard zone, and the 0xAB pattern makes any stray write
        // visible.
        std::vector<UInt8> buffer(c.size + 16, 0xAB);
        // One byte short is the tightest case: for the stream format, 39 instead of 40.
        UInt32 shortSize = c.size - 1;
        EXPECT_EQ(AudioUnitGetProperty(c.unit, c.id, c.scope, c.element, buffer.data(), &shortSize),
                  paramErr);
        EXPECT_EQ(buffer, std::vector<UInt8>(c.size + 16, 0xAB));
        // A refused read leaves the caller's size alone as well.
        EXPECT_EQ(shortSize, c.size - 1);

        // A buffer that is too large is fine, but the size must come back as the bytes really
        // written: for the stream format 56 goes in and 40 comes out.
        UInt32 roomy = c.size + 16;
        ASSERT_EQ(AudioUnitGetProperty(c.unit, c.id, c.scope, c.element, buffer.data(), &roomy),
                  noErr);
        EXPECT_EQ(roomy, c.size);
        // Only the guard zone is compared; the bytes before it now hold the value.
        EXPECT_EQ(std::vector<UInt8>(buffer.begin() + c.size, buffer.end()),
                  std::vector<UInt8>(16, 0xAB));
        releaseRead(c.id, buffer);
    }
    // The size pointer is required even when no data is asked for.
    EXPECT_EQ(AudioUnitGetProperty(sine.unit(), kAudioUnitProperty_Latency, kAudioUnitScope_Global,
                                   0, nullptr, nullptr),
              paramErr);
}

TEST(AUProperties, ShortWritesAreRefused) {
    AUTestHost sine(sineComponent());
    AUTestHost gain(gainComponent());
    // Larger than any size in the table, so a refusal never depends on reading past the end. The
    // zeros would also make an invalid stream format, so paramErr there shows that the size is
    // judged before the content.
    std::vector<UInt8> bytes(64, 0);
    struct Case {
        const char* what;
        AudioUnit unit;
        AudioUnitPropertyID id;
        AudioUnitScope scope;
        UInt32 size;
        OSStatus expected;
    };
    // The call-back record marks the boundary: 40 bytes are five pointers, 32 are the accepted
    // four, and 31 cuts into the fourth.
    const Case cases[] = {
        {"stream format", sine.unit(), kAudioUnitProperty_StreamFormat, kAudioUnitScope_Output, 39,
         paramErr},
        {"block size", sine.unit(), kAudioUnitProperty_MaximumFramesPerSlice,
         kAudioUnitScope_Global, 2, paramErr},
        {"present preset", sine.unit(), kAudioUnitProperty_PresentPreset, kAudioUnitScope_Global, 8,
         paramErr},
        {"class info", sine.unit(), kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 4,
         paramErr},
        {"host call-backs", sine.unit(), kAudioUnitProperty_HostCallbacks, kAudioUnitScope_Global,
         31, paramErr},
        // Hosts of older releases pass the call-back record without its last member.
        {"older host call-backs", sine.unit(), kAudioUnitProperty_HostCallbacks,
         kAudioUnitScope_Global, 32, noErr},
        // The effect checks the bypass size itself, with its own code.
        {"bypass", gain.unit(), kAudioUnitProperty_BypassEffect, kAudioUnitScope_Global, 2,
         kAudioUnitErr_InvalidPropertyValue},
        {"nothing", sine.unit(), kAudioUnitProperty_MaximumFramesPerSlice, kAudioUnitScope_Global,
         0, paramErr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(AudioUnitSetProperty(c.unit, c.id, c.scope, 0, bytes.data(), c.size), c.expected);
    }
    // The size is right this time, so the missing data alone causes the refusal.
    EXPECT_EQ(AudioUnitSetProperty(sine.unit(), kAudioUnitProperty_MaximumFramesPerSlice,
                                   kAudioUnitScope_Global, 0, nullptr, 4),
              paramErr);
}

TEST(AUProperties, StreamFormatsAreNegotiated) {
    AUTestHost sine(sineComponent());
    PropertyLog log(sine.unit(), {kAudioUnitProperty_StreamFormat});
    // The defaults before any host has set a format.
    AudioStreamBasicDescription f = sine.format(kAudioUnitScope_Output, 0);
    EXPECT_EQ(f.mSampleRate, 44100.0);
    EXPECT_EQ(f.mChannelsPerFrame, 2u);
    EXPECT_EQ(f.mFormatFlags, UInt32(kAudioFormatFlagsAudioUnitCanonical));

    ASSERT_EQ(sine.setFormat(kAudioUnitScope_Output, 0, 48000, 1), noErr);
    ASSERT_EQ(log.entries.size(), 1u);  // announced at once on the main thread
    EXPECT_EQ(log.entries[0].scope, kAudioUnitScope_Output);
    EXPECT_EQ(sine.setFormat(kAudioUnitScope_Output, 0, 48000, 1), noErr);
    EXPECT_EQ(log.entries.size(), 1u);  // no change, no announcement
    // Setting the rate alone rewrites the rate inside the stream format, as the next check shows.
    EXPECT_EQ(sine.set(kAudioUnitProperty_SampleRate, kAudioUnitScope_Output, 0, Float64(96000)),
              noErr);
    EXPECT_EQ(sine.format(kAudioUnitScope_Output, 0).mSampleRate, 96000.0);

    // Each entry breaks the valid 48 kHz stereo format in one respect. NaN needs its own entry
    // because it compares false with every number, so a test such as "rate <= 0" would let it
    // through.
    const struct {
        const char* what;
        std::function<void(AudioStreamBasicDescription&)> change;
    } invalid[] = {
        {"16-bit integers",
         [](auto& g) {
             g.mFormatFlags = kAudioFormatFlagIsSignedInteger | kAudioFormatFlagIsPacked |
                              kAudioFormatFlagIsNonInterleaved;
             // Channels are not interleaved, so a frame in one buffer is a single sample: 2 bytes
             // for 16 bits. The sizes stay consistent and only the sample type is wrong.
             g.mBitsPerChannel = 16;
             g.mBytesPerFrame = g.mBytesPerPacket = 2;
         }},
        {"interleaved",
         [](auto& g) {
             g.mFormatFlags = kAudioFormatFlagsNativeFloatPacked;
             // Two channels of 4-byte floats share a frame, hence 8 bytes.
             g.mBytesPerFrame = g.mBytesPerPacket = 8;
         }},
        {"big-endian", [](auto& g) { g.mFormatFlags |= kAudioFormatFlagIsBigEndian; }},
        {"no channels", [](auto& g) { g.mChannelsPerFrame = 0; }},
        {"1,025 channels", [](auto& g) { g.mChannelsPerFrame = 1025; }},
        {"rate 0", [](auto& g) { g.mSampleRate = 0; }},
        {"rate NaN", [](auto& g) { g.mSampleRate = std::nan(""); }},
    };
    for (const auto& c : invalid) {
        SCOPED_TRACE(c.what);
        // Built afresh in every round, so that one change does not carry over into the next case.
        AudioStreamBasicDescription g = ZT_AU::CanonicalFormat(48000, 2);
        c.change(g);
        EXPECT_EQ(sine.set(kAudioUnitProperty_StreamFormat, kAudioUnitScope_Output, 0, g),
                  kAudioUnitErr_FormatNotSupported);
    }
    const auto good = ZT_AU::CanonicalFormat(48000, 2);
    // A sound format from here on, so the errors can only come from where it is set.
    EXPECT_EQ(sine.set(kAudioUnitProperty_StreamFormat, kAudioUnitScope_Global, 0, good),
              kAudioUnitErr_InvalidScope);
    EXPECT_EQ(sine.set(kAudioUnitProperty_StreamFormat, kAudioUnitScope_Output, 1, good),
              kAudioUnitErr_InvalidElement);
    // The input scope itself is valid, but an instrument without inputs has no element 0 there, so
    // the element is at fault and not the scope.
    EXPECT_EQ(sine.set(kAudioUnitProperty_StreamFormat, kAudioUnitScope_Input, 0, good),
              kAudioUnitErr_InvalidElement);

    // Once initialised, the format stays (the default rule for units).
    ASSERT_EQ(sine.setFormat(kAudioUnitScope_Output, 0, 48000, 2), noErr);
    ASSERT_EQ(sine.initialize(), noErr);
    EXPECT_EQ(sine.setFormat(kAudioUnitScope_Output, 0, 44100, 2),
              kAudioUnitErr_PropertyNotWritable);
    // Setting the format already in force succeeds even now: a call that changes nothing is not
    // treated as a forbidden write.
    EXPECT_EQ(sine.setFormat(kAudioUnitScope_Output, 0, 48000, 2), noErr);
}

TEST(AUProperties, EffectInitializeChecksChannelConfigurations) {
    // The accepted pairs are 1 to 1, 1 to 2 and 2 to 2, matching the 12-byte channel list read
    // above.
    const struct {
        UInt32 in, out;
        OSStatus expected;
    } cases[] = {
        {1, 1, noErr},
        {1, 2, noErr},
        {2, 2, noErr},
        {2, 1, kAudioUnitErr_FormatNotSupported},
        {3, 3, kAudioUnitErr_FormatNotSupported},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.in << " in, " << c.out << " out");
        // A new unit for every pair, since a successful initialize would lock the formats.
        AUTestHost gain(gainComponent());
        // Formats are accepted for each side on its own, even 3 in and 3 out; whether the pair
        // fits is decided only by initialize.
        ASSERT_EQ(gain.configure(44100, c.in, c.out, 512), noErr);
        EXPECT_EQ(gain.initialize(), c.expected);
    }
}

TEST(AUProperties, ChannelListWildCards) {
    using ZT_AU::ChannelConfigurationAllowed;
    // -1 on both sides means any count as long as the two are equal: 3 and 3 pass, 2 and 3 do not.
    const AUChannelInfo same[] = {{-1, -1}};
    // -1 paired with -2 lets the two sides differ freely.
    const AUChannelInfo any[] = {{-1, -2}};
    // A single -1 beside a fixed number leaves only its own side open, so the output must still be
    // 2.
    const AUChannelInfo toStereo[] = {{-1, 2}};
    // Below -2 the number is an upper limit: -4 admits up to four inputs, so 3 pass and 5 fail.
    const AUChannelInfo upTo4[] = {{-4, 2}};
    EXPECT_TRUE(ChannelConfigurationAllowed(same, 1, 3, 3));
    EXPECT_FALSE(ChannelConfigurationAllowed(same, 1, 2, 3));
    EXPECT_TRUE(ChannelConfigurationAllowed(any, 1, 3, 5));
    EXPECT_TRUE(ChannelConfigurationAllowed(toStereo, 1, 7, 2));
    EXPECT_FALSE(ChannelConfigurationAllowed(toStereo, 1, 7, 3));
    EXPECT_TRUE(ChannelConfigurationAllowed(upTo4, 1, 3, 2));
    EXPECT_FALSE(ChannelConfigurationAllowed(upTo4, 1, 5, 2));
    // No list: equal counts, not 0.
    EXPECT_TRUE(ChannelConfigurationAllowed(nullptr, 0, 2, 2));
    EXPECT_FALSE(ChannelConfigurationAllowed(nullptr, 0, 1, 2));
    EXPECT_FALSE(ChannelConfigurationAllowed(nullptr, 0, 0, 0));
}

TEST(AUProperties, ParametersAreListedDescribedAndStored) {
    AUTestHost sine(sineComponent());
    // 99 is no listed id, so an entry that the read fails to fill shows up in the checks below.
    AudioUnitParameterID ids[2] = {99, 99};
    UInt32 size = sizeof ids;
    ASSERT_EQ(AudioUnitGetProperty(sine.unit(), kAudioUnitProperty_ParameterList,
                                   kAudioUnitScope_Global, 0, ids, &size),
              noErr);
    EXPECT_EQ(ids[0], 0u);
    EXPECT_EQ(ids[1], 1u);

    AudioUnitParameterInfo info{};
    ASSERT_EQ(
        sine.get(kAudioUnitProperty_ParameterInfo, kAudioUnitScope_Global, TestSine::kWave, info),
        noErr);
    EXPECT_STREQ(info.name, "Wave");
    EXPECT_EQ(ZT_CF::toStdString(info.cfNameString), "Wave");
    EXPECT_EQ(info.unit, UInt32(kAudioUnitParameterUnit_Indexed));
    // This flag tells the caller that the name comes with a reference to release, as the next line
    // does.
    EXPECT_TRUE(info.flags & kAudioUnitParameterFlag_CFNameRelease);
    CFRelease(info.cfNameString);
    EXPECT_EQ(sine.get(kAudioUnitProperty_ParameterInfo, kAudioUnitScope_Global, 7, info),
              kAudioUnitErr_InvalidParameter);

    CFArrayRef strings = nullptr;
    ASSERT_EQ(sine.get(kAudioUnitProperty_ParameterValueStrings, kAudioUnitScope_Global,
                       TestSine::kWave, strings),
              noErr);
    // Takes over the reference that the read handed out and releases it at the end of the test.
    ZT_CF::Ref<CFArrayRef> owner(strings);
    // Fatal on failure, because index 1 is read next.
    ASSERT_EQ(CFArrayGetCount(strings), 2);
    EXPECT_EQ(ZT_CF::toStdString(ZT_CF::cast<CFStringRef>(CFArrayGetValueAtIndex(strings, 1))),
              "Square");
    // Only the indexed parameter has names for its values; for the gain the property does not
    // exist.
    EXPECT_EQ(sine.get(kAudioUnitProperty_ParameterValueStrings, kAudioUnitScope_Global,
                       TestSine::kGain, strings),
              kAudioUnitErr_InvalidProperty);

    // The default store: values per element, new ids only before Initialize.
    EXPECT_EQ(sine.parameter(TestSine::kGain), 0.5f);
    EXPECT_EQ(
        AudioUnitSetParameter(sine.unit(), TestSine::kGain, kAudioUnitScope_Global, 0, 0.75f, 0),
        noErr);
    EXPECT_EQ(sine.parameter(TestSine::kGain), 0.75f);
    // The id is not in the published list, yet the store creates it because the unit is not
    // initialised.
    EXPECT_EQ(AudioUnitSetParameter(sine.unit(), 9, kAudioUnitScope_Global, 0, 1, 0), noErr);
    ASSERT_EQ(sine.initialize(), noErr);
    // Same kind of call, opposite answer: after initialize the set of ids is closed, for reading
    // as well as for writing.
    EXPECT_EQ(AudioUnitSetParameter(sine.unit(), 10, kAudioUnitScope_Global, 0, 1, 0),
              kAudioUnitErr_InvalidParameter);
    OSStatus status = noErr;
    sine.parameter(10, &status);
    EXPECT_EQ(status, kAudioUnitErr_InvalidParameter);
    // The id is known here, so the error names the missing element.
    EXPECT_EQ(AudioUnitSetParameter(sine.unit(), 0, kAudioUnitScope_Output, 3, 1, 0),
              kAudioUnitErr_InvalidElement);
    EXPECT_EQ(AudioUnitSetParameter(sine.unit(), 0, 9, 0, 1, 0), kAudioUnitErr_InvalidScope);
}

TEST(AUProperties, PresetsAreKeptAndAnnounced) {
    AUTestHost sine(sineComponent());
    AUPreset preset{};
    ASSERT_EQ(sine.get(kAudioUnitProperty_PresentPreset, kAudioUnitScope_Global, 0, preset), noErr);
    // -1 marks a user preset, as opposed to a factory preset with a number from 0 up.
    EXPECT_EQ(preset.presetNumber, -1);
    EXPECT_EQ(ZT_CF::toStdString(preset.presetName), "Untitled");
    CFRelease(preset.presetName);

    // One change of preset is announced under both the newer and the older property, so hosts that
    // watch either one hear it.
    PropertyLog log(sine.unit(),
                    {kAudioUnitProperty_PresentPreset, kAudioUnitProperty_CurrentPreset});
    ZT_CF::Ref<CFStringRef> bass = ZT_CF::makeString("Bass");
    ASSERT_EQ(sine.set(kAudioUnitProperty_PresentPreset, kAudioUnitScope_Global, 0,
                       AUPreset{-1, bass.get()}),
              noErr);
    EXPECT_EQ(log.count(kAudioUnitProperty_PresentPreset), 1u);
    EXPECT_EQ(log.count(kAudioUnitProperty_CurrentPreset), 1u);

    // The present preset hands a reference over; the older property lends one.
    const CFIndex before = CFGetRetainCount(bass.get());
    ASSERT_EQ(sine.get(kAudioUnitProperty_PresentPreset, kAudioUnitScope_Global, 0, preset), noErr);
    // The very same string object comes back, not a copy, which is what makes the retain counts
    // below meaningful.
    EXPECT_EQ(preset.presetName, bass.get());
    EXPECT_EQ(CFGetRetainCount(bass.get()), before + 1);
    CFRelease(preset.presetName);
    ASSERT_EQ(sine.get(kAudioUnitProperty_CurrentPreset, kAudioUnitScope_Global, 0, preset), noErr);
    // The count is unchanged, so a caller that released this name would free a reference it does
    // not own.
    EXPECT_EQ(CFGetRetainCount(bass.get()), before);

    // Factory presets are the unit's to offer; the base offers none.
    EXPECT_EQ(sine.set(kAudioUnitProperty_PresentPreset, kAudioUnitScope_Global, 0,
                       AUPreset{3, bass.get()}),
              kAudioUnitErr_InvalidProperty);
    // A preset without a name is refused as a bad value, whereas the unknown factory number above
    // is refused as an unsupported property.
    EXPECT_EQ(sine.set(kAudioUnitProperty_PresentPreset, kAudioUnitScope_Global, 0,
                       AUPreset{-1, nullptr}),
              kAudioUnitErr_InvalidPropertyValue);
    CFArrayRef presets = nullptr;
    EXPECT_EQ(sine.get(kAudioUnitProperty_FactoryPresets, kAudioUnitScope_Global, 0, presets),
              kAudioUnitErr_InvalidProperty);
    // Still one entry for each property: refused sets announce nothing.
    EXPECT_EQ(log.entries.size(), 2u);
}

// A MIDI program change may set the present preset on another thread
// while the host reads it; the reader must never get a released name.
TEST(AUProperties, PresetsChangedOnAnotherThreadReadSafely) {
    AUTestHost sine(sineComponent());
    auto& unit = unitObject<TestSine>(sine.unit());
    // Atomic because the loop on the other thread reads it while this thread writes it.
    std::atomic<bool> done{false};
    std::thread midi([&] {
        for (int i = 0; !done; ++i) {
            // The local reference ends with each round, so only the unit keeps the name alive
            // until the next round replaces it. That leaves a very short window for the reader to
            // obtain a valid reference.
            auto name = ZT_CF::makeString("Program " + std::to_string(i));
            unit.NewCustomPresetSet(AUPreset{-1, name.get()});
        }
    });
    // Without the preset's lock, AddressSanitizer reports a use after free
    // or a double free here within the first few ten thousand reads.
    for (int i = 0; i < 50000; ++i) {
        AUPreset preset{};
        ASSERT_EQ(sine.get(kAudioUnitProperty_PresentPreset, kAudioUnitScope_Global, 0, preset),
                  noErr);
        std::string name = ZT_CF::toStdString(preset.presetName);
        // "Untitled" is allowed because the first reads may come before the other thread has set
        // anything.
        EXPECT_TRUE(name.rfind("Program ", 0) == 0 || name == "Untitled") << name;
        CFRelease(preset.presetName);
    }
    // Must come before the join, which would otherwise wait for a loop that never ends.
    done = true;
    midi.join();
}

TEST(AUProperties, ElementNames) {
    AUTestHost sine(sineComponent());
    PropertyLog log(sine.unit(), {kAudioUnitProperty_ElementName});
    CFStringRef name = nullptr;
    // The element exists but has no name yet, so the answer is "not in use" and neither an invalid
    // property nor an empty string.
    EXPECT_EQ(sine.get(kAudioUnitProperty_ElementName, kAudioUnitScope_Output, 0, name),
              kAudioUnitErr_PropertyNotInUse);
    ASSERT_EQ(
        sine.set(kAudioUnitProperty_ElementName, kAudioUnitScope_Output, 0, CFSTR("Main Out")),
        noErr);
    EXPECT_EQ(log.count(kAudioUnitProperty_ElementName), 1u);
    ASSERT_EQ(sine.get(kAudioUnitProperty_ElementName, kAudioUnitScope_Output, 0, name), noErr);
    EXPECT_EQ(ZT_CF::toStdString(name), "Main Out");
    CFRelease(name);
    EXPECT_EQ(sine.set(kAudioUnitProperty_ElementName, kAudioUnitScope_Output, 4, CFSTR("x")),
              kAudioUnitErr_InvalidElement);
    // The pointer has the right size, so a size check cannot catch it; the type of the object
    // itself has to be tested.
    CFTypeRef notAString = kCFBooleanTrue;
    EXPECT_EQ(sine.set(kAudioUnitProperty_ElementName, kAudioUnitScope_Output, 0, notAString),
              kAudioUnitErr_InvalidPropertyValue);
}

TEST(AUProperties, StandardAnswers) {
    AUTestHost sine(sineComponent());
    AUTestHost gain(gainComponent());
    Float64 seconds = 0;
    EXPECT_EQ(sine.get(kAudioUnitProperty_Latency, kAudioUnitScope_Global, 0, seconds), noErr);
    EXPECT_EQ(seconds, 0.001);
    EXPECT_EQ(sine.get(kAudioUnitProperty_TailTime, kAudioUnitScope_Global, 0, seconds), noErr);
    EXPECT_EQ(seconds, 0.25);
    // A unit that declares no tail time answers that the property does not exist, rather than
    // reporting 0 seconds.
    EXPECT_EQ(gain.get(kAudioUnitProperty_TailTime, kAudioUnitScope_Global, 0, seconds),
              kAudioUnitErr_InvalidProperty);
    // Latency belongs to the unit as a whole, so only the global scope is valid.
    EXPECT_EQ(sine.get(kAudioUnitProperty_Latency, kAudioUnitScope_Output, 0, seconds),
              kAudioUnitErr_InvalidScope);

    AudioComponentDescription view{};
    ASSERT_EQ(sine.get(kAudioUnitProperty_GetUIComponentList, kAudioUnitScope_Global, 0, view),
              noErr);
    EXPECT_EQ(view.componentType, UInt32(kAudioUnitCarbonViewComponentType));
    EXPECT_EQ(gain.get(kAudioUnitProperty_GetUIComponentList, kAudioUnitScope_Global, 0, view),
              kAudioUnitErr_InvalidProperty);

    // Starts at a value no answer below uses, so a reported count must have been written by the
    // call.
    UInt32 count = 9;
    EXPECT_EQ(sine.get(kAudioUnitProperty_ElementCount, kAudioUnitScope_Output, 0, count), noErr);
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(sine.get(kAudioUnitProperty_ElementCount, kAudioUnitScope_Input, 0, count), noErr);
    EXPECT_EQ(count, 0u);
    // The number of elements can be read but is fixed by the unit.
    EXPECT_EQ(sine.set(kAudioUnitProperty_ElementCount, kAudioUnitScope_Output, 0, UInt32(2)),
              kAudioUnitErr_PropertyNotWritable);
    EXPECT_EQ(sine.get(kMusicDeviceProperty_InstrumentCount, kAudioUnitScope_Global, 0, count),
              noErr);
    // Zero is a proper answer from an instrument; the effect, checked next, does not know the
    // property at all.
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(gain.get(kMusicDeviceProperty_InstrumentCount, kAudioUnitScope_Global, 0, count),
              kAudioUnitErr_InvalidProperty);

    CFTypeRef names = nullptr;
    // Three reasons for having no names, each with its own code: the unit offers none, the scope
    // is wrong, or the element is wrong.
    EXPECT_EQ(sine.get(kMusicDeviceProperty_MIDIXMLNames, kAudioUnitScope_Global, 0, names),
              kAudioUnitErr_InvalidProperty);
    EXPECT_EQ(sine.get(kMusicDeviceProperty_MIDIXMLNames, kAudioUnitScope_Output, 0, names),
              kAudioUnitErr_InvalidScope);
    EXPECT_EQ(gain.get(kMusicDeviceProperty_MIDIXMLNames, kAudioUnitScope_Global, 1, names),
              kAudioUnitErr_InvalidElement);

    UInt32 frames = 0;
    // Both ends are refused: zero frames, and one more than the limit.
    EXPECT_EQ(sine.setMaxFrames(0), kAudioUnitErr_InvalidPropertyValue);
    EXPECT_EQ(sine.setMaxFrames(ZT_AU::kAUMaxFramesPerSliceLimit + 1),
              kAudioUnitErr_InvalidPropertyValue);
    EXPECT_EQ(sine.get(kAudioUnitProperty_MaximumFramesPerSlice, kAudioUnitScope_Global, 0, frames),
              noErr);
    // Neither refused value was stored, so the default is still in force.
    EXPECT_EQ(frames, ZT_AU::kAUDefaultMaxFramesPerSlice);
    EXPECT_EQ(sine.get(kAudioUnitProperty_OfflineRender, kAudioUnitScope_Global, 0, frames),
              kAudioUnitErr_InvalidProperty);

    // The effect's own properties.
    UInt32 flag = 7;
    EXPECT_EQ(gain.get(kAudioUnitProperty_InPlaceProcessing, kAudioUnitScope_Global, 0, flag),
              noErr);
    // In-place processing is on by default, and the 7 set above shows that the call really wrote
    // the 1.
    EXPECT_EQ(flag, 1u);
    EXPECT_EQ(gain.set(kAudioUnitProperty_InPlaceProcessing, kAudioUnitScope_Global, 0, UInt32(0)),
              noErr);
    // Asks the object directly, to confirm that the property write reached the effect's own state.
    EXPECT_FALSE(unitObject<TestGain>(gain.unit()).ProcessesInPlace());
    // Bypass belongs to effects, so the instrument does not know it.
    EXPECT_EQ(sine.get(kAudioUnitProperty_BypassEffect, kAudioUnitScope_Global, 0, flag),
              kAudioUnitErr_InvalidProperty);
}
