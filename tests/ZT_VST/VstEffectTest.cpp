// The VST 2.4 effect as a host sees it, over the test product: creation
// from the plug-in definition, the two parameter index spaces and their
// texts, the program name, chunks saved and restored into a second
// instance, the chunks it refuses, the engine's callbacks, buses and
// speaker arrangements, and the can-do answers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Platform/VST2/ZT_Vst2SpeakerArrangement.h"
#include "ZentrixFrame/ZT_PluginDefinition.h"
#include "ZentrixFrame/ZT_RenderInfo.h"
#include "tests/ZT_VST/support/VstTestProduct.h"

using namespace ZT_VST2;
using ZT_Test::VstTestProduct;

namespace {

class VstEffect : public ZT_Test::VstTestProductTest {
protected:
    // Host indices of a "Synth" parameter: its published number and
    // 10000 + its internal index.
    int32 published(const char* name) { return engine->getPublishedIndex(internal(name)); }
    int32 internal(const char* name) { return engine->synthParameter(name); }
    float value(const char* name) { return engine->getParameterValue(internal(name), false); }

    static std::string text(const std::vector<std::uint8_t>& bytes) {
        return std::string(bytes.begin(), bytes.end());
    }
};

}  // namespace

TEST_F(VstEffect, IsTheInstrumentOfThePluginDefinition) {
    EXPECT_EQ(host->uniqueID(), ZT_PluginDefinitions::kProductCode);
    EXPECT_EQ(host->numInputs(), 0);
    EXPECT_EQ(host->numOutputs(), 2);
    EXPECT_EQ(host->numPrograms(), 1);
    EXPECT_GT(engine->getNumParameters(true), 0);
    EXPECT_EQ(host->numParams(), engine->getNumParameters(true));
    EXPECT_EQ(host->flags(),
              effFlagsHasEditor | effFlagsIsSynth | effFlagsCanReplacing | effFlagsProgramChunks);
    EXPECT_EQ(host->plugCategory(), kPlugCategSynth);
    EXPECT_EQ(host->initialDelay(), int32(engine->getProcessDescription()->latencySamples));
    EXPECT_STREQ(engine->getHostName(), "ZT VST2 Host");
    EXPECT_STREQ(engine->getPluginAPI(), "VST2");
    EXPECT_EQ(engine->getEngageState(), ZT_AudioMan::kEngaged);
    EXPECT_EQ(host->programName(), "initialize");
    EXPECT_EQ(host->effectName(), "ZT_Plugin");  // the description's names
    EXPECT_EQ(host->productString(), "ZT_Plugin");
    EXPECT_EQ(host->vendorString(), "Vorn");
    EXPECT_EQ(host->vendorVersion(), int32(engine->getProcessDescription()->Version));
    // The host's sample rate reached the render record.
    EXPECT_EQ(engine->getRenderInfo()->intSampleRate, 48000);
    EXPECT_DOUBLE_EQ(engine->getRenderInfo()->invSampleRateD, 1.0 / 48000.0);
}

TEST_F(VstEffect, CanDoAnswers) {
    const std::pair<const char*, intptr> kAnswers[] = {
        {"receiveVstEvents", 1},
        {"receiveVstMidiEvent", 1},
        {"receiveVstTimeInfo", 1},
        {"2in2out", 1},
        {"plugAsChannelInsert", 1},
        {"plugAsSend", 1},
        {"NKSCallbacks", 1},
        {"sendVstMidiEvent", 0},
        {"bypass", 0},
        {"", 0},
    };
    for (const auto& [query, answer] : kAnswers) EXPECT_EQ(host->canDo(query), answer) << query;
}

// Set, get, display, label and name through both index spaces. Integers
// round (0.26 of 0..10 is 3); enumerations show their value name; a
// parameter without range answers its minimum; a long title falls back to
// the short name.
TEST_F(VstEffect, ParametersInBothIndexSpaces) {
    struct Case {
        const char* name;
        bool internalSpace;
        float set;
        float plain, get;
        const char *display, *label, *title;
    };
    const Case kCases[] = {
        {"Steps", false, 0.26f, 3, 0.3f, "3.00", "", "Synth: Steps"},
        {"Steps", true, 0.84f, 8, 0.8f, "8.00", "", "Synth: Steps"},
        {"Level", false, 0.5f, 50, 0.5f, "50.00", "%", "Synth: Level"},
        {"Pan", true, 0.75f, 50, 0.75f, "50.00", "%", "Synth: Pan Position"},
        {"Cutoff", false, 0.0f, 20, 0.0f, "20.00", "Hz", "Synth: Cutoff"},
        {"Wave", false, 0.7f, 2, 2.0f / 3.0f, "Square", "", "Synth: Waveform"},
        {"Hidden", true, 0.5f, 0.5f, 0.5f, "0.50", "", "Synth: Hidden Depth"},
        {"LongNm", false, 0.25f, 0.25f, 0.25f, "0.25", "", "Synth: LongNm"},
        {"Fixed", false, 0.5f, 5, 5.0f, "5.00", "", "Synth: Fixed"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.name) + (c.internalSpace ? " by internal index" : ""));
        const int32 index = c.internalSpace ? 10000 + internal(c.name) : published(c.name);
        ASSERT_GE(index, 0);
        host->setParameter(index, c.set);
        EXPECT_FLOAT_EQ(value(c.name), c.plain);
        EXPECT_FLOAT_EQ(host->getParameter(index), c.get);
        EXPECT_EQ(host->parameterDisplay(index), c.display);
        EXPECT_EQ(host->parameterLabel(index), c.label);
        EXPECT_EQ(host->parameterName(index), c.title);
    }
    // The internal-only parameter has no published number.
    EXPECT_LT(published("Hidden"), 0);
    // Indices in neither space reach nothing and answer neutral texts.
    for (const int32 index :
         {host->numParams(), 9999, 10000 + engine->getNumParameters(false), -1}) {
        host->setParameter(index, 1.0f);
        EXPECT_EQ(host->getParameter(index), 0.0f) << index;
        EXPECT_EQ(host->parameterLabel(index), "unit") << index;
        EXPECT_EQ(host->parameterName(index), "") << index;
    }
}

// Automation that is not a number, or infinite, stops in the binary
// interface's layer before the effect, in both index spaces: the value set
// before stays. (The engine's own NaN guard comes after this check.)
TEST_F(VstEffect, NonFiniteAutomationLeavesTheValue) {
    for (const int32 index : {published("Level"), 10000 + internal("Level")}) {
        host->setParameter(index, 0.5f);
        for (const float bad : {std::nanf(""), INFINITY, -INFINITY}) {
            host->setParameter(index, bad);
            EXPECT_FLOAT_EQ(value("Level"), 50.0f) << index << " set to " << bad;
        }
    }
}

TEST_F(VstEffect, ProgramNamesAreShortenedForTheHost) {
    const int displays = host->record().updateDisplay;
    host->setProgramName("Bass");
    EXPECT_EQ(host->programName(), "Bass");
    EXPECT_EQ(host->programNameIndexed(0), "Bass");
    EXPECT_EQ(host->record().updateDisplay, displays + 1);
    host->setProgramName("Bass");  // unchanged: no display refresh
    EXPECT_EQ(host->record().updateDisplay, displays + 1);

    host->setProgramName("A Thirty Character Program Nam");
    EXPECT_EQ(host->programName(), "A Thirty Character P...");
}

TEST(VstEffectHost, TraktionSeesNoGuillemets) {
    HostSettings settings;
    settings.productString = "Traktion";
    auto host = ZT_Test::hostTestProduct(settings);
    ASSERT_TRUE(host);
    host->setProgramName(
        "Lead \xAB"
        "1\xAB");
    EXPECT_EQ(host->programName(), "Lead _1_");
}

TEST_F(VstEffect, ChunksRestoreIntoASecondInstance) {
    host->setParameter(published("Steps"), 0.3f);
    host->setParameter(10000 + internal("Hidden"), 0.75f);
    host->setProgramName("A Program Name Longer Than Hosts Show");
    const std::vector<std::uint8_t> bank = host->getChunk(false);
    const std::vector<std::uint8_t> program = host->getChunk(true);
    ASSERT_FALSE(bank.empty());
    // The bank chunk carries the whole program name in its first line; the
    // program chunk is the state text alone.
    EXPECT_EQ(text(bank).rfind("#pgm=A Program Name Longer Than Hosts Show\n", 0), 0u)
        << text(bank);
    EXPECT_EQ(text(program).rfind("#pgm=", 0), std::string::npos);

    auto second = ZT_Test::hostTestProduct();
    ASSERT_TRUE(second);
    VstTestProduct* secondEngine = VstTestProduct::last();
    ASSERT_NE(secondEngine, engine);
    EXPECT_EQ(second->setChunk(bank.data(), bank.size(), false), 1);
    EXPECT_EQ(secondEngine->getParameterValue(secondEngine->synthParameter("Steps"), false), 3.0f);
    EXPECT_EQ(secondEngine->getParameterValue(secondEngine->synthParameter("Hidden"), false),
              0.75f);
    // The engine gets the whole chunk, header included, as a project load
    // (it arrived right after creation).
    ASSERT_EQ(secondEngine->stateLoads.size(), 1u);
    EXPECT_EQ(secondEngine->stateLoads[0].text, text(bank));
    EXPECT_EQ(secondEngine->stateLoads[0].mode, 1);
    EXPECT_TRUE(secondEngine->getProcessDescription()->stored);
    ZT_VST_Edit* secondEffect = ZT_Test::effectOf(*second);
    char name[ZT_VST_base::kProgramNameCapacity] = {};
    second->dispatch(effGetProgramName, 0, 0, name);
    EXPECT_STREQ(name, "A Program Name Longe...");
    EXPECT_EQ(secondEffect->getAudioMan(), secondEngine);

    // A program chunk changes the state and leaves the name.
    second->setParameter(published("Steps"), 1.0f);
    EXPECT_EQ(secondEngine->getParameterValue(secondEngine->synthParameter("Steps"), false), 10.0f);
    EXPECT_EQ(second->setChunk(program.data(), program.size(), true), 1);
    EXPECT_EQ(secondEngine->getParameterValue(secondEngine->synthParameter("Steps"), false), 3.0f);
    EXPECT_EQ(second->programName(), "A Program Name Longe...");
}

// Everything a chunk may be refused for leaves program, state and display
// as they were; the boundary cases are taken.
TEST_F(VstEffect, MalformedChunksChangeNothing) {
    const std::string longLine(256, 'n');
    struct Case {
        const char* what;
        std::string bytes;
        bool null;
        int32 answer;
        const char* name;  // the program name afterwards
    };
    const std::vector<Case> kCases = {
        {"null data", std::string(64, 'x'), true, 0, "initialize"},
        {"shorter than 9 bytes", "Steps=3\n", false, 0, "initialize"},
        {"a header without its line break", "#pgm=Bass Steps=3", false, 0, "initialize"},
        {"a header line of 256 characters", "#pgm=" + longLine + "\nSteps=3\n", false, 0,
         "initialize"},
        {"a header line of 255 characters", "#pgm=" + longLine.substr(1) + "\nSteps=4\n", false, 1,
         "nnnnnnnnnnnnnnnnnnnn..."},
        {"a state without header", "Steps=5\nLevel=10\n", false, 1, "initialize"},
        {"a header ended by CR LF", "#pgm=Pad\r\nSteps=6\n", false, 1, "Pad"},
        {"an empty name", "#pgm=\nSteps=7\n", false, 1, ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        start(HostSettings());
        const int displays = host->record().updateDisplay;
        const float steps = value("Steps");
        EXPECT_EQ(host->setChunk(c.null ? nullptr : c.bytes.data(), c.bytes.size(), false),
                  c.answer);
        EXPECT_EQ(host->programName(), c.name);
        if (c.answer == 0) {
            EXPECT_TRUE(engine->stateLoads.empty());
            EXPECT_EQ(value("Steps"), steps);
            EXPECT_EQ(host->record().updateDisplay, displays);
        } else {
            ASSERT_EQ(engine->stateLoads.size(), 1u);
            EXPECT_EQ(engine->stateLoads[0].text, c.bytes);
        }
    }
}

TEST_F(VstEffect, ChunksBeyondTheBoundAreRefused) {
    std::string huge(std::size_t(ZT_VST_base::kMaxChunkBytes) + 1, 'x');
    huge.replace(0, 8, "Steps=9\n");
    EXPECT_EQ(host->setChunk(huge.data(), huge.size(), true), 0);
    EXPECT_TRUE(engine->stateLoads.empty());
    EXPECT_EQ(value("Steps"), 0.0f);
}

TEST_F(VstEffect, EngineCallbacks) {
    // 2: the engine's preset name becomes the program name.
    engine->presetName = "Warm Pad";
    engine->callHostCallback(2, 0);
    EXPECT_EQ(host->programName(), "Warm Pad");

    // 3: the latency goes to the record, and the host hears of it.
    const int changes = host->record().ioChanged;
    engine->getProcessDescription()->latencySamples = 123;
    engine->callHostCallback(3, 123);
    EXPECT_EQ(host->initialDelay(), 123);
    EXPECT_EQ(host->record().ioChanged, changes + 1);

    // 1: an engine-side change is not automation; an unknown index is
    // ignored.
    const int32 steps = internal("Steps");
    engine->setParameterValue(steps, false, 4.0f);
    engine->callHostCallback(1, steps);
    engine->callHostCallback(1, engine->getNumParameters(false));
    engine->callHostCallback(1, -1);
    EXPECT_EQ(value("Steps"), 4.0f);
    EXPECT_TRUE(host->record().automated.empty());
}

TEST_F(VstEffect, OutputPinsAndSpeakerArrangements) {
    const std::optional<VstPinProperties> left = host->outputProperties(0);
    const std::optional<VstPinProperties> right = host->outputProperties(1);
    ASSERT_TRUE(left && right);
    EXPECT_STREQ(left->label, "ZT_Plugin-Out1");
    EXPECT_STREQ(left->shortLabel, "ZT_Plu1");
    EXPECT_STREQ(right->label, "ZT_Plugin-Out2");
    EXPECT_EQ(left->flags, kVstPinIsActive | kVstPinIsStereo);
    EXPECT_FALSE(host->outputProperties(2));
    EXPECT_FALSE(host->inputProperties(0));

    // The effect's own arrangements: none in, stereo out, never null.
    VstSpeakerArrangement* input = nullptr;
    VstSpeakerArrangement* output = nullptr;
    EXPECT_FALSE(effect->isSurroundAware());
    ASSERT_TRUE(host->getSpeakerArrangement(&input, &output));
    ASSERT_TRUE(input && output);
    EXPECT_EQ(input->numChannels, 0);
    EXPECT_EQ(output->numChannels, 2);
    EXPECT_EQ(output->type, kSpeakerArrStereo);
    EXPECT_TRUE(effect->isSurroundAware());

    // A host proposal beyond the description is answered with one bus.
    SpeakerArrangement none, mono, surround;
    ASSERT_TRUE(none.allocate(0, kSpeakerArrEmpty) && mono.allocate(1, kSpeakerArrMono) &&
                surround.allocate(6, kSpeakerArr51));
    EXPECT_TRUE(host->setSpeakerArrangement(none.get(), mono.get()));
    ASSERT_TRUE(host->getSpeakerArrangement(&input, &output));
    EXPECT_EQ(output->numChannels, 1);
    EXPECT_FALSE(host->setSpeakerArrangement(none.get(), surround.get()));
    ASSERT_TRUE(host->getSpeakerArrangement(&input, &output));
    EXPECT_EQ(output->numChannels, 2);
    EXPECT_EQ(output->type, kSpeakerArrStereo);
    EXPECT_FALSE(host->setSpeakerArrangement(nullptr, mono.get()));
}

// With two input buses and one output bus the third input is the side
// chain; with two output buses it is an ordinary input.
TEST_F(VstEffect, InputPinsOfAnEffectLayout) {
    ZT_ProcessDescription& d = *engine->getProcessDescription();
    d.inputBusses = 2;
    d.outputBusses = 1;
    ASSERT_TRUE(host->inputProperties(2));
    EXPECT_STREQ(host->inputProperties(2)->label, "ZT_Plugin External Sidechain");
    EXPECT_STREQ(host->inputProperties(1)->label, "ZT_Plugin-In1");
    EXPECT_STREQ(host->inputProperties(1)->shortLabel, "ZT_Plu1");
    d.outputBusses = 2;
    EXPECT_STREQ(host->inputProperties(2)->label, "ZT_Plugin-In2");
    EXPECT_FALSE(host->inputProperties(4));
    d.channelsPerBus = 1;
    EXPECT_EQ(host->inputProperties(0)->flags, kVstPinIsActive);
}

TEST_F(VstEffect, ResumeAndSampleRate) {
    const int resets = engine->resets;
    host->resume();
    EXPECT_EQ(host->record().wantEvents, 1);
    EXPECT_EQ(engine->resets, resets + 1);
    host->setSampleRate(96000.0f);
    EXPECT_EQ(engine->resets, resets + 2);
    const ZT_RenderInfo& r = *engine->getRenderInfo();
    EXPECT_EQ(r.sampleRate, 96000.0f);
    EXPECT_EQ(r.intSampleRate, 96000);
    EXPECT_FLOAT_EQ(r.invSampleRate, 1.0f / 96000.0f);
}

// The editor's size: 1200 x 600 from the definition, times the GUI scale
// step (-3 is 70 %, 2 is 120 %), truncated.
TEST_F(VstEffect, SizedEditorFollowsTheGuiScale) {
    const int32 scale = engine->getParameterID("PCore", "GScale");
    ASSERT_GE(scale, 0);
    EXPECT_EQ(effect->getSizedWidth(), 1200);
    engine->setParameterValue(scale, false, 2.0f);
    EXPECT_EQ(effect->getSizedWidth(), 1440);
    EXPECT_EQ(effect->getSizedHeight(), 720);
    engine->setParameterValue(scale, false, -3.0f);
    EXPECT_EQ(effect->getSizedWidth(), 840);
    EXPECT_EQ(effect->getSizedHeight(), 420);
}
