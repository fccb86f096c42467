// The VST 2.4 layer as a host sees it: the test synth module, loaded and
// driven by the in-tree host through the binary interface only.
#include <gtest/gtest.h>

#include "Platform/VST2/Host/ZT_Vst2HostedEffect.h"
#include "tests/plugins/vst2/Vst2TestSynthCodes.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

// Inside a namespace of its own, so that the using-directive stays in this
// file when several test files are compiled as one unit.
namespace ZT_Vst2HostedEffectTest {

using namespace ZT_VST2;
namespace Codes = ZT_Test::Vst2TestSynthCodes;

namespace {

constexpr float kRate = 48000.0f;
constexpr int32 kBlock = 256;

std::unique_ptr<HostedEffect> loadSynth(HostSettings settings = {}) {
    std::string error;
    auto effect = HostedEffect::load(ZT_VST2_TEST_SYNTH, std::move(settings), &error);
    EXPECT_TRUE(effect) << error;
    return effect;
}

// One opened, resumed synth at 48 kHz, and a stereo output block.
class Vst2Synth : public ::testing::Test {
protected:
    void SetUp() override { start(HostSettings()); }

    void start(HostSettings settings) {
        synth = loadSynth(std::move(settings));
        ASSERT_TRUE(synth);
        synth->open();
        synth->setSampleRate(kRate);
        synth->setBlockSize(kBlock);
        synth->resume();
    }

    void render(const std::vector<HostMidiEvent>& events, int32 frames = kBlock) {
        left.assign(std::size_t(frames), 7.0f);
        right.assign(std::size_t(frames), 7.0f);
        float* outputs[2] = {left.data(), right.data()};
        synth->processBlock(events, nullptr, outputs, frames);
    }

    std::unique_ptr<HostedEffect> synth;
    std::vector<float> left, right;
};

// The largest difference between the block from `from` on and a sine of
// `frequency` starting at phase 0 there, with amplitude `gain`.
double sineError(const std::vector<float>& out, int from, int to, double frequency, double gain) {
    double worst = 0;
    for (int f = from; f < to; ++f) {
        const double expected = gain * std::sin(2 * M_PI * frequency * (f - from) / kRate);
        worst = std::max(worst, std::abs(out[std::size_t(f)] - expected));
    }
    return worst;
}

}  // namespace

TEST_F(Vst2Synth, ReportsItsRecordAndIdentity) {
    EXPECT_EQ(synth->uniqueID(), fourCC('Z', 't', 'S', 'n'));
    EXPECT_EQ(synth->version(), 1000);
    EXPECT_EQ(synth->numInputs(), 0);
    EXPECT_EQ(synth->numOutputs(), 2);
    EXPECT_EQ(synth->numParams(), 2);
    EXPECT_EQ(synth->numPrograms(), 1);
    const int32 expected = effFlagsIsSynth | effFlagsCanReplacing | effFlagsProgramChunks;
    EXPECT_EQ(synth->flags(), expected);
    EXPECT_TRUE(synth->hasProcessReplacing());
    EXPECT_EQ(synth->plugCategory(), kPlugCategSynth);
    EXPECT_EQ(synth->vstVersion(), 2400);
    EXPECT_EQ(synth->effectName(), "ZT Test Synth");
    EXPECT_EQ(synth->vendorString(), "Zentrix Tests");
    EXPECT_EQ(synth->productString(), "ZT VST2 Test Synth");
    EXPECT_EQ(synth->vendorVersion(), 1000);
    EXPECT_EQ(synth->dispatch(effIdentify), fourCC('N', 'v', 'E', 'f'));
    // resume asked for MIDI.
    EXPECT_EQ(synth->record().wantEvents, 1);
}

// The effect asks the host for its name from its constructor, inside
// VSTPluginMain, before the host knows the effect's record.
TEST_F(Vst2Synth, HostAnswersRequestsMadeDuringCreation) {
    EXPECT_EQ(synth->record().productStringRequests, 1);
    char name[64] = {};
    EXPECT_EQ(synth->vendorSpecific(Codes::kHostName, 0, name, 0), 1);
    EXPECT_STREQ(name, "ZT VST2 Host");
}

TEST(Vst2Entry, RefusesAHostThatDoesNotSpeakVst2) {
    HostSettings settings;
    settings.version = 0;
    std::string error;
    EXPECT_FALSE(HostedEffect::load(ZT_VST2_TEST_SYNTH, settings, &error));
    EXPECT_NE(error.find("answered no effect"), std::string::npos) << error;
}

TEST(Vst2Entry, ReportsAFileThatIsNotAModule) {
    std::string error;
    EXPECT_FALSE(HostedEffect::load("/nonexistent/Nothing.so", HostSettings(), &error));
    EXPECT_NE(error.find("cannot load"), std::string::npos) << error;
}

TEST_F(Vst2Synth, ParametersSetGetAndDescribeThemselves) {
    struct Case {
        int32 index;
        float value;
        const char* display;
        const char* label;
        const char* name;
    };
    const Case cases[] = {
        {0, 0.25f, "25", "%", "Gain"},
        {0, 1.0f, "100", "%", "Gain"},
        {1, 0.75f, "+6", "semitones", "Tune"},
        {1, 0.0f, "-12", "semitones", "Tune"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        synth->setParameter(c.index, c.value);
        EXPECT_FLOAT_EQ(synth->getParameter(c.index), c.value);
        EXPECT_EQ(synth->parameterDisplay(c.index), c.display);
        EXPECT_EQ(synth->parameterLabel(c.index), c.label);
        EXPECT_EQ(synth->parameterName(c.index), c.name);
    }
}

// NaN or infinite automation is dropped by the layer: the effect keeps
// its value instead of carrying NaN into its state.
TEST_F(Vst2Synth, NonFiniteParameterValuesAreDropped) {
    synth->setParameter(0, 0.3f);
    synth->setParameter(0, std::nanf(""));
    synth->setParameter(0, INFINITY);
    EXPECT_FLOAT_EQ(synth->getParameter(0), 0.3f);
}

// The effect writes a 60-byte name; the host gets at most 31 bytes, cut
// before the two-byte character that straddles the limit.
TEST_F(Vst2Synth, LongTextsAreCutToTheHostLimitOnACharacterBoundary) {
    char buffer[256];
    std::memset(buffer, '#', sizeof(buffer));
    synth->dispatch(effGetParamName, 7, 0, buffer);
    EXPECT_EQ(std::string(buffer), std::string(30, 'x'));
    EXPECT_EQ(buffer[31], '#') << "wrote past the 32-byte limit";
}

TEST_F(Vst2Synth, ProgramNameRoundTripsAndRefreshesTheHost) {
    EXPECT_EQ(synth->programName(), "Init");
    synth->setProgramName("Bass");
    EXPECT_EQ(synth->programName(), "Bass");
    EXPECT_EQ(synth->programNameIndexed(0), "Bass");
    EXPECT_EQ(synth->programNameIndexed(1), "");
    EXPECT_EQ(synth->record().updateDisplay, 1);
    // A name longer than the interface's 24 bytes reaches the host cut.
    synth->setProgramName(std::string(40, 'n'));
    EXPECT_EQ(synth->programName(), std::string(23, 'n'));
    // Programs outside 0 .. numPrograms - 1 never reach the effect.
    synth->setProgram(3);
    synth->setProgram(-1);
    EXPECT_EQ(synth->program(), 0);
}

TEST_F(Vst2Synth, BankChunkRestoresIntoASecondInstance) {
    synth->setParameter(0, 0.125f);
    synth->setParameter(1, 0.875f);
    synth->setProgramName("Lead");
    const std::vector<std::uint8_t> bank = synth->getChunk(false);
    const std::vector<std::uint8_t> program = synth->getChunk(true);
    ASSERT_FALSE(bank.empty());
    EXPECT_NE(std::string(bank.begin(), bank.end()).find("name=Lead\n"), std::string::npos);
    EXPECT_EQ(std::string(program.begin(), program.end()).find("name="), std::string::npos);

    auto second = loadSynth();
    ASSERT_TRUE(second);
    second->open();
    EXPECT_EQ(second->setChunk(bank.data(), bank.size(), false), 1);
    EXPECT_FLOAT_EQ(second->getParameter(0), 0.125f);
    EXPECT_FLOAT_EQ(second->getParameter(1), 0.875f);
    EXPECT_EQ(second->programName(), "Lead");
    EXPECT_EQ(second->getChunk(false), bank);
}

// Broken chunks answer 0 and change nothing; the layer itself refuses a
// negative size before the effect sees it.
TEST_F(Vst2Synth, MalformedChunksChangeNothing) {
    synth->setParameter(0, 0.5f);
    const std::vector<std::uint8_t> before = synth->getChunk(false);
    const std::string cases[] = {
        "",                                        // empty
        "ZtS",                                     // shorter than the header
        "Other\ngain=0.1\ntune=0.1\n",             // wrong header
        "ZtSynth\ngain=2\ntune=0.1\n",             // value out of range
        "ZtSynth\ngain=0.1\n",                     // a value missing
        "ZtSynth\ngain=0.1\ntune=0.1\nbogus=1\n",  // unknown key
        "ZtSynth\ngain=0.1\ntune=0.1",             // unterminated line
    };
    for (const std::string& text : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(synth->setChunk(text.data(), text.size(), false), 0);
    }
    EXPECT_EQ(synth->setChunk(nullptr, 40, false), 0);
    const std::string good = "ZtSynth\ngain=0.1\ntune=0.1\n";
    EXPECT_EQ(synth->dispatch(effSetChunk, 0, -1, const_cast<char*>(good.c_str())), 0);
    EXPECT_EQ(synth->getChunk(false), before);
}

// A note at frame 100 and its release at frame 200 of one block: silence,
// then a sine starting at phase 0 exactly at 100, then silence again.
TEST_F(Vst2Synth, RendersMidiNotesAtTheirFrameOffsets) {
    synth->setParameter(0, 0.5f);
    synth->setParameter(1, 0.5f);
    // Sent release first: the effect orders events by frame.
    render({{200, 0x80, 69, 0}, {100, 0x90, 69, 100}});
    for (int f = 0; f < 100; ++f) ASSERT_EQ(left[std::size_t(f)], 0.0f) << f;
    EXPECT_LT(sineError(left, 100, 200, 440.0, 0.5), 1e-5);
    // The comparison can fail: the same block against a note one frame late.
    EXPECT_GT(sineError(left, 101, 200, 440.0, 0.5), 1e-2);
    for (int f = 200; f < kBlock; ++f) ASSERT_EQ(left[std::size_t(f)], 0.0f) << f;
    EXPECT_EQ(left, right);
}

TEST_F(Vst2Synth, NoteOnWithVelocityZeroReleases) {
    render({{0, 0x90, 60, 90}, {50, 0x90, 60, 0}}, 100);
    EXPECT_NE(left[10], 0.0f);
    for (int f = 50; f < 100; ++f) ASSERT_EQ(left[std::size_t(f)], 0.0f) << f;
}

// A careless host's event list: a null entry is skipped, a negative count
// is no events, a SysEx event is not read as MIDI.
TEST_F(Vst2Synth, EventListsWithHolesAreReadSafely) {
    VstMidiEvent on{};
    on.type = kVstMidiType;
    on.byteSize = sizeof(on);
    on.deltaFrames = 10;
    on.midiData[0] = char(0x90);
    on.midiData[1] = 69;
    on.midiData[2] = 100;
    VstMidiSysexEvent sysex{};
    sysex.type = kVstSysExType;
    sysex.byteSize = sizeof(sysex);
    struct {
        VstEvents head;
        VstEvent* more[1];
    } block{};
    block.head.numEvents = 3;
    block.head.events[0] = nullptr;
    block.head.events[1] = reinterpret_cast<VstEvent*>(&sysex);
    block.more[0] = reinterpret_cast<VstEvent*>(&on);
    EXPECT_EQ(synth->dispatch(effProcessEvents, 0, 0, &block.head), 1);
    render({});
    EXPECT_EQ(left[9], 0.0f);
    EXPECT_LT(sineError(left, 10, kBlock, 440.0, 0.5), 1e-5);

    block.head.numEvents = -5;
    EXPECT_EQ(synth->dispatch(effProcessEvents, 0, 0, &block.head), 1);
    EXPECT_EQ(synth->dispatch(effProcessEvents, 0, 0, nullptr), 0);
}

TEST_F(Vst2Synth, ReadsTheHostTransport) {
    synth->timeInfo().tempo = 90.0;
    synth->timeInfo().ppqPos = 8.0;
    synth->timeInfo().flags |= kVstTransportPlaying;
    render({});
    double transport[2] = {};
    ASSERT_EQ(synth->vendorSpecific(Codes::kLastTransport, 0, transport, 0), 1);
    EXPECT_EQ(transport[0], 90.0);
    EXPECT_EQ(transport[1], 8.0);
    EXPECT_EQ(synth->record().lastTimeInfoFilter, kVstTempoValid | kVstPpqPosValid);
    // The host moved on by one block: 256 frames at 90 BPM, 48 kHz.
    EXPECT_DOUBLE_EQ(synth->timeInfo().ppqPos, 8.0 + 256.0 / 48000.0 * 1.5);
    EXPECT_EQ(synth->timeInfo().samplePos, 256.0);
}

TEST(Vst2Host, WithoutTransportTheEffectGetsNone) {
    HostSettings settings;
    settings.provideTimeInfo = false;
    auto synth = loadSynth(settings);
    ASSERT_TRUE(synth);
    synth->open();
    synth->resume();
    std::vector<float> l(64), r(64);
    float* outputs[2] = {l.data(), r.data()};
    synth->processReplacing(nullptr, outputs, 64);
    double transport[2] = {1, 1};
    synth->vendorSpecific(Codes::kLastTransport, 0, transport, 0);
    EXPECT_EQ(transport[0], 0.0);
    EXPECT_EQ(transport[1], -1.0);
}

TEST_F(Vst2Synth, HostRequestsReachTheHost) {
    // A gesture with automation: begin, set through setParameter, tell, end.
    EXPECT_EQ(synth->vendorSpecific(Codes::kAutomate, 1, nullptr, 0.25f), 1);
    ASSERT_EQ(synth->record().automated.size(), 1u);
    EXPECT_EQ(synth->record().automated[0].index, 1);
    EXPECT_EQ(synth->record().automated[0].value, 0.25f);
    EXPECT_EQ(synth->record().beginEdits, std::vector<int32>{1});
    EXPECT_EQ(synth->record().endEdits, std::vector<int32>{1});
    EXPECT_FLOAT_EQ(synth->getParameter(1), 0.25f);

    // Latency: the host re-reads initialDelay after ioChanged.
    EXPECT_EQ(synth->vendorSpecific(Codes::kLatency, 64, nullptr, 0), 1);
    EXPECT_EQ(synth->initialDelay(), 64);
    EXPECT_EQ(synth->record().ioChanged, 1);

    EXPECT_EQ(synth->vendorSpecific(Codes::kSizeWindow, 640, nullptr, 480.0f), 1);
    ASSERT_EQ(synth->record().windowSizes.size(), 1u);
    EXPECT_EQ(synth->record().windowSizes[0], std::make_pair(640, 480));

    char sizeWindow[] = "sizeWindow", offline[] = "offline";
    EXPECT_EQ(synth->vendorSpecific(Codes::kCanHostDo, 0, sizeWindow, 0), 1);
    EXPECT_EQ(synth->vendorSpecific(Codes::kCanHostDo, 0, offline, 0), 0);
    EXPECT_EQ(synth->record().canDoQueries, (std::vector<std::string>{"sizeWindow", "offline"}));

    synth->settings().processLevel = kVstProcessLevelOffline;
    EXPECT_EQ(synth->vendorSpecific(Codes::kProcessLevel, 0, nullptr, 0), 4);
}

TEST_F(Vst2Synth, VendorSpecificCallsPassBothWaysUnchanged) {
    struct Seen {
        int32 index = 0;
        void* ptr = nullptr;
        float opt = 0;
    } seen;
    synth->settings().vendorSpecific = [&seen](int32 index, intptr, void* ptr, float opt) {
        seen = {index, ptr, opt};
        return intptr(42);
    };
    std::uint8_t bytes[2] = {60, 127};
    EXPECT_EQ(synth->vendorSpecific(Codes::kHostVendor, 0x4B490013, bytes, 0.5f), 42);
    EXPECT_EQ(seen.index, 0x4B490013);
    EXPECT_EQ(seen.ptr, bytes);
    EXPECT_EQ(seen.opt, 0.5f);
    EXPECT_EQ(synth->vendorSpecific(0x12345678, 0, nullptr, 0), 0);
}

TEST_F(Vst2Synth, CanDoAnswers) {
    struct Case {
        const char* text;
        intptr answer;
    };
    const Case cases[] = {{"receiveVstEvents", 1},
                          {"receiveVstMidiEvent", 1},
                          {"receiveVstTimeInfo", 1},
                          {"sendVstEvents", -1},
                          {"somethingElse", 0}};
    for (const Case& c : cases) EXPECT_EQ(synth->canDo(c.text), c.answer) << c.text;
    EXPECT_EQ(synth->dispatch(effCanDo, 0, 0, nullptr), 0);
}

TEST_F(Vst2Synth, PinsAndSpeakerArrangements) {
    auto out0 = synth->outputProperties(0);
    ASSERT_TRUE(out0);
    EXPECT_STREQ(out0->label, "ZtSynth Out 1");
    EXPECT_STREQ(out0->shortLabel, "Out1");
    EXPECT_EQ(out0->flags, kVstPinIsActive | kVstPinIsStereo);
    EXPECT_FALSE(synth->outputProperties(2));
    EXPECT_FALSE(synth->inputProperties(0));

    VstSpeakerArrangement* in = nullptr;
    VstSpeakerArrangement* out = nullptr;
    ASSERT_TRUE(synth->getSpeakerArrangement(&in, &out));
    ASSERT_TRUE(in && out);
    EXPECT_EQ(in->numChannels, 0);
    EXPECT_EQ(out->numChannels, 2);
    EXPECT_EQ(out->type, kSpeakerArrStereo);

    VstSpeakerArrangement stereo{}, surround{};
    stereo.type = kSpeakerArrStereo;
    stereo.numChannels = 2;
    stereo.speakers[0].type = kSpeakerL;
    stereo.speakers[1].type = kSpeakerR;
    surround.type = kSpeakerArr51;
    surround.numChannels = 6;
    EXPECT_TRUE(synth->setSpeakerArrangement(nullptr, &stereo));
    ASSERT_TRUE(synth->getSpeakerArrangement(&in, &out));
    EXPECT_EQ(out->speakers[1].type, kSpeakerR);
    EXPECT_FALSE(synth->setSpeakerArrangement(nullptr, &surround));
    EXPECT_EQ(synth->dispatch(effGetSpeakerArrangement, 0, 0, nullptr), 0);
}

// Guards of the layer against calls no effect can use.
TEST_F(Vst2Synth, CarelessHostCallsAnswerZeroAndChangeNothing) {
    EXPECT_EQ(synth->dispatch(effGetParamName, 0, 0, nullptr), 0);
    EXPECT_EQ(synth->dispatch(effGetChunk, 0, 0, nullptr), 0);
    EXPECT_EQ(synth->dispatch(effSetProgramName, 0, 0, nullptr), 0);
    EXPECT_EQ(synth->dispatch(effGetOutputProperties, 0, 0, nullptr), 0);
    ERect* rect = reinterpret_cast<ERect*>(0x1);
    EXPECT_EQ(synth->dispatch(effEditGetRect, 0, 0, &rect), 0);
    EXPECT_EQ(rect, nullptr);
    EXPECT_EQ(synth->dispatch(effEditOpen, 0, 0, nullptr), 0);
    EXPECT_EQ(synth->dispatch(9999), 0);
    // An exception inside the effect does not reach the host.
    EXPECT_EQ(synth->vendorSpecific(Codes::kThrow, 0, nullptr, 0), 0);
    // Sample rates no effect can run at are ignored; a block of no frames
    // is not rendered.
    for (float rate : {0.0f, -44100.0f, std::nanf(""), INFINITY})
        synth->dispatch(effSetSampleRate, 0, 0, nullptr, rate);
    synth->dispatch(effSetBlockSize, 0, -1);
    render({}, 0);
    render({{0, 0x90, 69, 100}});
    EXPECT_LT(sineError(left, 0, kBlock, 440.0, 0.5), 1e-5);
}

}  // namespace ZT_Vst2HostedEffectTest
