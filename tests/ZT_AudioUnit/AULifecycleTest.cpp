// The two Audio Unit classes through their life: opening through entry
// point and factory, what the engine is told, buses and channel
// configurations, format negotiation and Initialize, latency, tail and the
// view component, the engine's callback, and closing.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Instrument/Pulsemire_AudioMan.h"
#include "Platform/ZT_ProcessName.h"
#include "ZentrixFrame/ZT_PluginDefinition.h"
#include "tests/ZT_AudioUnit/AUTestProduct.h"
#include "tests/ZentrixFrame/LogCapture.h"

using namespace ZT_Test;

namespace {

std::vector<std::pair<int, int>> channelPairs(AUTestHost& host) {
    UInt32 size = 0;
    std::vector<std::pair<int, int>> pairs;
    if (AudioUnitGetProperty(host.unit(), kAudioUnitProperty_SupportedNumChannels,
                             kAudioUnitScope_Global, 0, nullptr, &size) != noErr)
        return pairs;
    std::vector<AUChannelInfo> info(size / sizeof(AUChannelInfo));
    if (AudioUnitGetProperty(host.unit(), kAudioUnitProperty_SupportedNumChannels,
                             kAudioUnitScope_Global, 0, info.data(), &size) != noErr)
        return pairs;
    for (const AUChannelInfo& i : info) pairs.emplace_back(i.inChannels, i.outChannels);
    return pairs;
}

UInt32 busCount(AUTestHost& host, AudioUnitScope scope) {
    UInt32 count = 0;
    host.get(kAudioUnitProperty_ElementCount, scope, 0, count);
    return count;
}

}  // namespace

TEST(AULifecycle, OpensBothClassesAndConfiguresTheirEngines) {
    struct Case {
        const char* why;
        AudioComponent component;
        const char* api;
        bool instrument;
    };
    const Case cases[] = {
        {"effect, entry point", effectComponent(), "AU MIDIEffect", false},
        {"instrument, factory", instrumentComponent(), "AU MusicDevice", true},
        {"instrument, entry point", instrumentEntryComponent(), "AU MusicDevice", true},
    };
    for (const Case& c : cases) {
        TestUnit o(c.component);
        ASSERT_EQ(o.host.openStatus(), noErr) << c.why;
        AUTestEngine& e = engineOf(o.unit());
        EXPECT_STREQ(e.getPluginAPI(), c.api) << c.why;
        EXPECT_EQ(std::string(e.getHostName()), ZT_Platform::processName()) << c.why;
        EXPECT_EQ(e.getPluginID(), ZT_PluginDefinitions::kProductCode) << c.why;
        EXPECT_EQ(e.getEngageState(), ZT_AudioMan::kEngaged) << c.why;

        SInt32 number = -5;
        EXPECT_EQ(o.presentPreset(&number), "initialize") << c.why;
        EXPECT_EQ(number, 0) << c.why;

        // The platform's store was seeded with the engine's published values.
        const int32_t published = e.getNumParameters(true);
        ASSERT_GT(published, 3);
        UInt32 size = 0;
        ASSERT_EQ(AudioUnitGetProperty(o.unit(), kAudioUnitProperty_ParameterList,
                                       kAudioUnitScope_Global, 0, nullptr, &size),
                  noErr);
        EXPECT_EQ(size, published * sizeof(AudioUnitParameterID)) << c.why;
        auto* element = unitOf(o.unit()).Globals();
        for (int32_t i = 0; i < published; ++i)
            EXPECT_EQ(element->GetParameter(AudioUnitParameterID(i)), e.getParameterValue(i, true))
                << c.why << " " << i;

        EXPECT_EQ(AudioComponentInstanceCanDo(o.unit(), kMusicDeviceStartNoteSelect), c.instrument)
            << c.why;
    }
}

TEST(AULifecycle, InstrumentStartsInRealTimeWithTheDefinitionsBuses) {
    TestUnit o(instrumentComponent(), {1, 3, 2});
    ASSERT_EQ(o.host.openStatus(), noErr);
    EXPECT_EQ(engineOf(o.unit()).renderModes, std::vector<int32_t>{0});
    EXPECT_EQ(busCount(o.host, kAudioUnitScope_Output), 3u);
    EXPECT_EQ(busCount(o.host, kAudioUnitScope_Input), 1u);

    // A mono definition gives every bus one channel.
    TestUnit mono(instrumentComponent(), {1, 2, 1});
    ASSERT_EQ(mono.host.openStatus(), noErr);
    for (AudioUnitElement bus : {0u, 1u})
        EXPECT_EQ(mono.host.format(kAudioUnitScope_Output, bus).mChannelsPerFrame, 1u) << bus;
    EXPECT_EQ(mono.host.format(kAudioUnitScope_Input, 0).mChannelsPerFrame, 1u);
}

TEST(AULifecycle, EffectWithSideChainNamesItsSecondInput) {
    TestUnit o(effectComponent(), {2, 1, 2});
    ASSERT_EQ(o.host.openStatus(), noErr);
    EXPECT_EQ(busCount(o.host, kAudioUnitScope_Input), 2u);
    ASSERT_EQ(o.host.configure(48000, 2, 2, 512), noErr);
    ASSERT_EQ(o.host.initialize(), noErr);
    CFStringRef name = nullptr;
    ASSERT_EQ(o.host.get(kAudioUnitProperty_ElementName, kAudioUnitScope_Input, 1, name), noErr);
    EXPECT_EQ(ZT_CF::toStdString(name), "External Sidechain");
    CFRelease(name);
}

TEST(AULifecycle, ChannelConfigurationsFollowTheDefinition) {
    using Pairs = std::vector<std::pair<int, int>>;
    struct Case {
        const char* why;
        bool instrument;
        AUTestLayout layout;
        Pairs pairs;
    };
    const Case cases[] = {
        {"effect, stereo", false, {1, 1, 2}, {{1, 1}, {1, 2}, {2, 2}}},
        {"effect, mono", false, {1, 1, 1}, {{1, 1}, {1, 2}}},
        {"effect, side chain", false, {2, 1, 2}, {{1, 0}, {1, 1}, {1, 2}, {2, 0}, {2, 2}}},
        {"effect, 4 channels", false, {1, 1, 4}, {{1, 1}, {1, 2}, {2, 2}, {3, 3}, {4, 4}}},
        {"instrument, stereo with input", true, {1, 1, 2}, {{2, 2}, {0, 2}}},
        {"instrument, stereo", true, {0, 1, 2}, {{0, 2}}},
        {"instrument, mono with input", true, {1, 1, 1}, {{0, 1}, {1, 1}}},
        {"instrument, mono", true, {0, 2, 1}, {{0, 1}}},
    };
    for (const Case& c : cases) {
        TestUnit o(c.instrument, c.layout);
        ASSERT_EQ(o.host.openStatus(), noErr) << c.why;
        EXPECT_EQ(channelPairs(o.host), c.pairs) << c.why;
    }
}

TEST(AULifecycle, FormatsAndInitializeFollowTheChannelRules) {
    struct Step {
        AudioUnitScope scope;
        AudioUnitElement bus;
        UInt32 channels;
        OSStatus result;
    };
    struct Case {
        const char* why;
        bool instrument;
        AUTestLayout layout;
        std::vector<Step> formats;
        bool feedInput;
        OSStatus initialize;
    };
    constexpr AudioUnitScope In = kAudioUnitScope_Input, Out = kAudioUnitScope_Output;
    const Case cases[] = {
        {"effect: 3 outputs refused, 2 kept",
         false,
         {1, 1, 2},
         {{Out, 0, 3, kAudioUnitErr_InvalidParameter}, {Out, 0, 2, noErr}, {In, 0, 1, noErr}},
         true,
         noErr},
        {"effect: more inputs than outputs",
         false,
         {1, 1, 2},
         {{Out, 0, 1, noErr}, {In, 0, 2, noErr}},
         true,
         kAudioUnitErr_FailedInitialization},
        {"instrument: outputs are stereo",
         true,
         {1, 1, 2},
         {{Out, 0, 1, kAudioUnitErr_InvalidParameter},
          {In, 0, 1, kAudioUnitErr_InvalidParameter},
          {In, 0, 2, noErr}},
         false,
         noErr},
        {"instrument: a connected mono input",
         true,
         {1, 1, 1},
         {{In, 0, 1, noErr}, {Out, 0, 2, kAudioUnitErr_InvalidParameter}},
         true,
         noErr},
        {"instrument: a connected input wider than the output",
         true,
         {2, 1, 1},
         {},
         true,
         kAudioUnitErr_FormatNotSupported},
        {"instrument: no inputs at all",
         true,
         {0, 1, 2},
         {{In, 0, 1, kAudioUnitErr_InvalidParameter}},
         false,
         noErr},
    };
    for (const Case& c : cases) {
        TestUnit o(c.instrument, c.layout);
        ASSERT_EQ(o.host.openStatus(), noErr) << c.why;
        for (const Step& s : c.formats)
            EXPECT_EQ(o.host.setFormat(s.scope, s.bus, 48000, s.channels), s.result)
                << c.why << ": " << s.channels << " channels on bus " << s.bus;
        if (c.feedInput) {
            ASSERT_EQ(o.host.feedInput(0, {{0.0f}}), noErr) << c.why;
        }
        EXPECT_EQ(o.host.initialize(), c.initialize) << c.why;
    }

    // A connected input must match the output on the instrument.
    TestUnit instrument(instrumentComponent(), {1, 1, 2});
    ASSERT_EQ(instrument.host.setFormat(In, 0, 48000, 2), noErr);
    ASSERT_EQ(instrument.host.feedInput(0, {{0.0f}}), noErr);
    EXPECT_EQ(instrument.host.initialize(), noErr);

    // The effect refuses format changes once initialised; asking for the
    // format it has is no change at all.
    TestUnit effect(effectComponent());
    ASSERT_EQ(effect.host.configure(48000, 2, 2, 512), noErr);
    ASSERT_EQ(effect.host.initialize(), noErr);
    EXPECT_EQ(effect.host.setFormat(Out, 0, 48000, 1), kAudioUnitErr_Initialized);
    EXPECT_EQ(effect.host.setFormat(Out, 0, 48000, 2), noErr);
}

TEST(AULifecycle, LatencyTailAndViewComponent) {
    ZT_Test::LogCapture log;
    for (bool instrument : {false, true}) {
        TestUnit o(instrument);
        ASSERT_EQ(o.host.configure(48000, instrument ? 0 : 2, 2, 512), noErr);
        AUTestEngine& e = engineOf(o.unit());
        e.getProcessDescription()->latencySamples = 96;
        Float64 latency = 0, tail = 0;
        ASSERT_EQ(o.host.get(kAudioUnitProperty_Latency, kAudioUnitScope_Global, 0, latency),
                  noErr);
        EXPECT_DOUBLE_EQ(latency, 96.0 / 48000.0);
        ASSERT_EQ(o.host.get(kAudioUnitProperty_TailTime, kAudioUnitScope_Global, 0, tail), noErr);
        EXPECT_EQ(tail, 4.0);
        AudioComponentDescription view{};
        ASSERT_EQ(
            o.host.get(kAudioUnitProperty_GetUIComponentList, kAudioUnitScope_Global, 0, view),
            noErr);
        EXPECT_EQ(view.componentType, kAudioUnitCarbonViewComponentType);
        EXPECT_EQ(view.componentSubType, FourCC("VrPm"));
        EXPECT_EQ(view.componentManufacturer, FourCC("VAvO"));
    }
    // Only the effect tells the log.
    const std::string text = log.text(), line = "AU telling " + ZT_Platform::processName() +
                                                " about 96 samples latency";
    const size_t at = text.find(line);
    EXPECT_NE(at, std::string::npos);
    EXPECT_EQ(text.find(line, at + 1), std::string::npos);
}

TEST(AULifecycle, EngineCallbacksReachTheHost) {
    for (bool instrument : {false, true}) {
        TestUnit o(instrument);
        AUTestEngine& e = engineOf(o.unit());
        const int32_t gain = e.id(AUTestModule::kGain), depth = e.id(AUTestModule::kDepth);
        ListenerLog listener;
        ASSERT_EQ(listener.watchParameter(o.unit(),
                                          AudioUnitParameterID(e.published(AUTestModule::kGain))),
                  noErr);
        for (AudioUnitPropertyID id : {AudioUnitPropertyID(kZTProperty_ParameterValue + depth),
                                       AudioUnitPropertyID(kAudioUnitProperty_PresentPreset),
                                       AudioUnitPropertyID(kAudioUnitProperty_CurrentPreset),
                                       AudioUnitPropertyID(kAudioUnitProperty_Latency)})
            ASSERT_EQ(listener.watchProperty(o.unit(), id), noErr);

        // 1: a published parameter is set for host and listeners; an
        // unpublished one announces its private property.
        e.setParameterValue(gain, false, 1.5f);
        e.callHostCallback(1, gain);
        e.callHostCallback(1, depth);
        // 2: the engine's preset name becomes the present preset.
        e.presetName = "Warm Pad";
        e.callHostCallback(2, 0);
        // 3: latency.
        e.callHostCallback(3, 64);
        // Others are ignored, as is an index without a record.
        e.callHostCallback(8, 0);
        e.callHostCallback(1, 100000);
        listener.pump();

        std::vector<std::pair<AudioUnitEventType, UInt32>> heard;
        for (const auto& entry : listener.entries) heard.emplace_back(entry.type, entry.id);
        const std::vector<std::pair<AudioUnitEventType, UInt32>> expected = {
            {kAudioUnitEvent_ParameterValueChange, UInt32(e.published(AUTestModule::kGain))},
            {kAudioUnitEvent_PropertyChange, UInt32(kZTProperty_ParameterValue + depth)},
            {kAudioUnitEvent_PropertyChange, kAudioUnitProperty_PresentPreset},
            {kAudioUnitEvent_PropertyChange, kAudioUnitProperty_CurrentPreset},
            {kAudioUnitEvent_PropertyChange, kAudioUnitProperty_Latency},
        };
        EXPECT_EQ(heard, expected) << instrument;
        EXPECT_EQ(listener.entries[0].value, 1.5f);
        EXPECT_EQ(o.host.parameter(o.published(AUTestModule::kGain)), 1.5f);
        SInt32 number = 0;
        EXPECT_EQ(o.presentPreset(&number), "Warm Pad");
        EXPECT_EQ(number, -1);
    }
}

TEST(AULifecycle, ClosingTheLastInstanceSavesThePreferences) {
    ZT_Test::LogCapture log;
    const int32_t before = AUTestEngine::preferencesSaved;
    {
        TestUnit first(effectComponent());
        { TestUnit second(instrumentComponent()); }
        EXPECT_EQ(AUTestEngine::preferencesSaved, before);  // another instance is open
    }
    EXPECT_EQ(AUTestEngine::preferencesSaved, before + 1);
    const std::string text = log.text();
    const size_t deleting = text.find("deleting AU MusicDevice");
    EXPECT_NE(deleting, std::string::npos);
    EXPECT_NE(text.find("deleted AU MusicDevice", deleting), std::string::npos);
    EXPECT_NE(text.find("deleted AU MIDIEffect", deleting), std::string::npos);
}

// The shipped factory and entry point make their engines with the product's
// one factory (Pulsemire_createEngine): both classes open, initialise and
// render a note with the product's own audio manager.
TEST(AULifecycle, ShippedClassesPlayTheProductsEngine) {
    for (bool instrument : {false, true}) {
        SCOPED_TRACE(instrument ? "instrument" : "effect");
        AUTestHost host(instrument ? productInstrumentComponent() : productEffectComponent());
        ASSERT_EQ(host.openStatus(), noErr);
        ZT_AudioMan* engine = instrument ? unitOf<ZentrixMD>(host.unit()).engine()
                                         : unitOf<ZentrixAU>(host.unit()).engine();
        auto* product = dynamic_cast<Pulsemire_AudioMan*>(engine);
        ASSERT_NE(product, nullptr);
        EXPECT_TRUE(product->isProduct());
        EXPECT_EQ(product->getEngageState(), ZT_AudioMan::kEngaged);

        ASSERT_EQ(host.configure(48000, instrument ? 0 : 2, 2, 1024), noErr);
        if (!instrument) {
            ASSERT_EQ(host.feedInput(0, {std::vector<float>(8192, 0.0f)}), noErr);
        }
        ASSERT_EQ(host.initialize(), noErr);
        ASSERT_EQ(host.midi(0x90, 60, 100), noErr);
        for (int block = 0; block < 4; ++block) ASSERT_EQ(host.render(256), noErr);
        for (UInt32 channel : {0u, 1u})
            for (float v : host.output(channel)) ASSERT_TRUE(std::isfinite(v));
    }
}
