// The in-tree host against the test module: loading, the factory, both
// shapes of plug-in (separate controller, single object), bus set-up,
// processing with notes and parameter changes at sample offsets, state, and
// what a host does with bad input.
#include <gtest/gtest.h>

#include "Platform/VST3/Host/ZT_Vst3HostInstance.h"
#include "Platform/VST3/ZT_Vst3MemoryStream.h"
#include "Platform/VST3/ZT_Vst3String.h"
#include "tests/Vst3TestPlugin/TestPlugins.h"
#include "tests/support/TestSupport.h"

#include <cmath>

// Inside a namespace of its own, so that the using-directive stays in this
// file when several test files are compiled as one unit.
namespace ZT_Vst3HostTest {

using namespace ZT_Vst3;

namespace {

const std::string kBundle = ZT_VST3_TEST_BUNDLE;

std::shared_ptr<HostModule> loadTestModule() {
    std::string error;
    auto m = HostModule::load(kBundle, error);
    EXPECT_TRUE(m) << error;
    return m;
}

class Vst3Host : public ::testing::Test {
protected:
    void SetUp() override {
        module = loadTestModule();
        ASSERT_TRUE(module);
    }
    std::unique_ptr<HostInstance> make(const std::string& name) {
        const HostClassInfo* cls = module->findClass(name);
        EXPECT_NE(cls, nullptr) << name;
        if (cls == nullptr) return nullptr;
        std::string error;
        auto in = HostInstance::create(module, *cls, error);
        EXPECT_TRUE(in) << error;
        return in;
    }
    // A sine instance set up at 48 kHz, 512-sample blocks, started.
    std::unique_ptr<HostInstance> runningSine() {
        auto in = make("ZT Test Sine");
        if (!in) return nullptr;
        in->activateDefaultBuses();
        EXPECT_EQ(in->setupProcessing(48000.0, 512), kResultOk);
        EXPECT_EQ(in->start(), kResultOk);
        return in;
    }
    std::shared_ptr<HostModule> module;
};

}  // namespace

TEST(Vst3HostModule, ReadsTheFactoryAndItsClasses) {
    auto m = loadTestModule();
    ASSERT_TRUE(m);
    EXPECT_EQ(m->vendor(), "Zentrix Test");
    EXPECT_EQ(m->email(), "mailto:test@example.invalid");
    EXPECT_EQ(m->factoryFlags(), kUnicode);
    ASSERT_EQ(m->classes().size(), 3u);
    const HostClassInfo& sine = m->classes()[0];
    EXPECT_EQ(sine.name, "ZT Test Sine");
    EXPECT_EQ(sine.category, kVstAudioEffectClass);
    EXPECT_EQ(sine.subCategories, "Instrument|Synth");
    EXPECT_EQ(sine.version, "1.0.0");
    EXPECT_EQ(sine.sdkVersion, "VST 3.7.0");
    EXPECT_EQ(sine.cardinality, kManyInstances);
    EXPECT_TRUE(sine.cid == ZtTestPlugins::kSineProcessorUid);
    EXPECT_EQ(m->classes()[1].category, kVstComponentControllerClass);
    EXPECT_EQ(m->findClass("ZT Test Gain")->classFlags, static_cast<uint32>(kSimpleModeSupported));
    EXPECT_EQ(m->findClass("no such class"), nullptr);
}

TEST(Vst3HostModule, GetPluginFactoryHandsOutOneFactoryWithOneMoreReference) {
    auto a = loadTestModule();
    auto b = loadTestModule();  // same library, loaded again: the live factory again
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->factory(), b->factory());
    const uint32 refs = a->factory()->addRef();
    EXPECT_EQ(refs, 3u);  // one per module, one just added
    a->factory()->release();
}

TEST(Vst3HostModule, FailuresAreMessagesNotCrashes) {
    ZT_Test::TempDir dir;
    struct Case {
        const char* what;
        std::string path;
        const char* mentions;
    };
    dir.write("Fake.vst3/Contents/x86_64-linux/Fake.so", "not a library");
    boost::filesystem::create_directories(dir.path() / "Empty.vst3");
    std::vector<Case> cases = {
        {"missing bundle", (dir.path() / "Missing.vst3").string(), "no VST3 module library"},
        {"bundle without library", (dir.path() / "Empty.vst3").string(), "no VST3 module library"},
        {"file that is no library", (dir.path() / "Fake.vst3").string(), "cannot load"},
    };
    // A real shared library that is no VST3 module.
    const std::string zlib = "/lib/x86_64-linux-gnu/libz.so.1";
    if (boost::filesystem::exists(zlib))
        cases.push_back({"library without entry points", zlib, "lacks"});
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(HostModule::load(c.path, error)) << c.what;
        EXPECT_NE(error.find(c.mentions), std::string::npos) << c.what << ": " << error;
    }
    EXPECT_EQ(HostModule::libraryPath("/x/Name.vst3/"),
              "/x/Name.vst3/Contents/x86_64-linux/Name.so");
}

TEST_F(Vst3Host, SeparateControllerIsCreatedConnectedAndGivenTheComponentState) {
    auto in = make("ZT Test Sine");
    ASSERT_TRUE(in);
    EXPECT_FALSE(in->singleObject());
    ASSERT_NE(in->controller(), nullptr);
    EXPECT_NE(identityOf(in->component()), identityOf(in->controller()));
    EXPECT_EQ(in->controller()->getParameterCount(), 4);
    // The component's default state (gain 0.5) reached the controller.
    EXPECT_DOUBLE_EQ(in->controller()->getParamNormalized(ZtTestPlugins::kSineGain), 0.5);

    ParameterInfo info;
    ASSERT_EQ(in->controller()->getParameterInfo(1, info), kResultOk);
    EXPECT_EQ(toUtf8(info.title, 128), "Bypass");
    EXPECT_EQ(info.flags, kCanAutomate | kIsBypass);
    EXPECT_EQ(info.stepCount, 1);
    EXPECT_EQ(in->controller()->getParameterInfo(4, info), kInvalidArgument);

    // The processor's message on activation travels through the connection.
    in->activateDefaultBuses();
    ASSERT_EQ(in->setupProcessing(48000.0, 256), kResultOk);
    ASSERT_EQ(in->start(), kResultOk);
    EXPECT_NEAR(in->controller()->normalizedParamToPlain(
                    ZtTestPlugins::kSineSampleRate,
                    in->controller()->getParamNormalized(ZtTestPlugins::kSineSampleRate)),
                48000.0, 1e-6);

    auto mapping = Ptr<IMidiMapping>::query(in->controller());
    ASSERT_TRUE(mapping);
    ParamID id = 99;
    EXPECT_EQ(mapping->getMidiControllerAssignment(0, 3, 7, id), kResultOk);
    EXPECT_EQ(id, ZtTestPlugins::kSineGain);
    EXPECT_EQ(mapping->getMidiControllerAssignment(0, 0, 1, id), kResultFalse);
}

TEST_F(Vst3Host, BusesAndArrangements) {
    auto in = make("ZT Test Gain");
    ASSERT_TRUE(in);
    auto outs = in->buses(kAudio, kOutput);
    ASSERT_EQ(outs.size(), 1u);
    EXPECT_EQ(toUtf8(outs[0].name, 128), "Stereo Out");
    EXPECT_EQ(outs[0].channelCount, 2);
    EXPECT_EQ(outs[0].flags, static_cast<uint32>(kDefaultActive));
    EXPECT_TRUE(in->buses(kEvent, kInput).empty());

    // The advertised layout is accepted; a wrong bus count is refused and
    // changes nothing; a mono proposal with the right counts is taken.
    EXPECT_EQ(in->setBusArrangements({Speakers::kStereo}, {Speakers::kStereo}), kResultOk);
    EXPECT_EQ(in->setBusArrangements({Speakers::kStereo, Speakers::kStereo}, {Speakers::kStereo}),
              kResultFalse);
    EXPECT_EQ(in->buses(kAudio, kInput)[0].channelCount, 2);
    EXPECT_EQ(in->setBusArrangements({Speakers::kMono}, {Speakers::kMono}), kResultOk);
    EXPECT_EQ(in->buses(kAudio, kOutput)[0].channelCount, 1);
    SpeakerArrangement arr = 0;
    EXPECT_EQ(in->processor()->getBusArrangement(kOutput, 0, arr), kResultOk);
    EXPECT_EQ(arr, Speakers::kMono);
    EXPECT_EQ(in->processor()->getBusArrangement(kOutput, 1, arr), kInvalidArgument);

    EXPECT_EQ(in->activateBus(kAudio, kOutput, 0, true), kResultOk);
    EXPECT_EQ(in->activateBus(kAudio, kOutput, 5, true), kInvalidArgument);
    EXPECT_EQ(in->activateBus(kEvent, kInput, 0, true), kInvalidArgument);
    EXPECT_EQ(in->component()->getBusCount(7, kInput), 0);

    // 32-bit only.
    EXPECT_EQ(in->processor()->canProcessSampleSize(kSample64), kResultFalse);
    EXPECT_EQ(in->setupProcessing(44100.0, 128, kRealtime, kSample64), kResultFalse);
    EXPECT_EQ(in->process(16), kInvalidArgument);  // not set up
    EXPECT_EQ(in->setupProcessing(44100.0, 128), kResultOk);
}

TEST_F(Vst3Host, NotesAndParameterChangesTakeEffectAtTheirSampleOffsets) {
    auto in = runningSine();
    ASSERT_TRUE(in);
    in->inputEvents().addNoteOn(100, 69, 1.0f);
    in->inputChanges().addChange(ZtTestPlugins::kSineGain, 0, 1.0);
    in->inputChanges().addChange(ZtTestPlugins::kSineGain, 300, 0.25);
    in->inputEvents().addNoteOff(400, 69);
    ASSERT_EQ(in->process(512), kResultOk);
    const float* l = in->output(0, 0);
    const float* r = in->output(0, 1);
    ASSERT_TRUE(l && r);
    auto peak = [&](int from, int to) {
        float p = 0;
        for (int s = from; s < to; ++s) p = std::max(p, std::fabs(l[s]));
        return p;
    };
    EXPECT_EQ(peak(0, 101), 0.f);  // silent up to the note (the sine starts at phase 0)
    EXPECT_GT(l[101], 0.f);
    const double step = 2 * M_PI * 440.0 / 48000.0;
    EXPECT_NEAR(l[150], std::sin(50 * step), 1e-5);          // gain 1 before offset 300
    EXPECT_NEAR(l[350], 0.25 * std::sin(250 * step), 1e-5);  // gain 0.25 from it
    EXPECT_EQ(peak(400, 512), 0.f);                          // note off at 400
    EXPECT_EQ(l[200], r[200]);

    // The block's peak comes back as an output parameter change and reaches
    // the controller when the host forwards it.
    ParamValueQueue* level = in->outputChanges().find(ZtTestPlugins::kSineLevel);
    ASSERT_NE(level, nullptr);
    in->forwardOutputChanges();
    EXPECT_NEAR(in->controller()->getParamNormalized(ZtTestPlugins::kSineLevel), peak(0, 512),
                1e-6);

    // Inputs were consumed: the next block is silent.
    ASSERT_EQ(in->process(512), kResultOk);
    EXPECT_EQ(peak(0, 512), 0.f);
}

TEST_F(Vst3Host, BypassSilencesAndZeroSampleBlocksAreFine) {
    auto in = runningSine();
    ASSERT_TRUE(in);
    in->inputEvents().addNoteOn(0, 60, 1.0f);
    in->inputChanges().addChange(ZtTestPlugins::kSineBypass, 0, 1.0);
    ASSERT_EQ(in->process(256), kResultOk);
    for (int s = 0; s < 256; ++s) ASSERT_EQ(in->output(0, 0)[s], 0.f) << s;
    EXPECT_EQ(in->process(0), kResultOk);
    EXPECT_EQ(in->process(513), kInvalidArgument);
    in->setProvideContext(false);
    EXPECT_EQ(in->process(64), kResultOk);
}

TEST_F(Vst3Host, TransportAdvancesWhilePlaying) {
    auto in = runningSine();
    ASSERT_TRUE(in);
    in->setTempo(90.0);
    in->setTimeSignature(6, 8);
    in->setPlaying(true);
    for (int i = 0; i < 4; ++i) ASSERT_EQ(in->process(480), kResultOk);
    const ProcessContext& c = in->context();
    EXPECT_EQ(c.projectTimeSamples, 1920);
    EXPECT_NEAR(c.projectTimeMusic, 1920 / 48000.0 * 1.5, 1e-12);
    EXPECT_TRUE(c.state & kPlaying);
    EXPECT_EQ(c.timeSigNumerator, 6);
    auto req = Ptr<IProcessContextRequirements>::query(in->component());
    ASSERT_TRUE(req);
    EXPECT_EQ(req->getProcessContextRequirements(),
              static_cast<uint32>(kNeedTempo | kNeedTransportState));
}

TEST_F(Vst3Host, StateSavedFromOneInstanceRestoresIntoAnother) {
    for (const char* name : {"ZT Test Sine", "ZT Test Gain"}) {
        auto a = make(name);
        auto b = make(name);
        ASSERT_TRUE(a && b);
        a->activateDefaultBuses();
        ASSERT_EQ(a->setupProcessing(44100.0, 64), kResultOk);
        ASSERT_EQ(a->start(), kResultOk);
        a->inputChanges().addChange(0, 0, 0.8);  // gain of both plug-ins
        ASSERT_EQ(a->process(64), kResultOk);
        HostState saved;
        ASSERT_EQ(a->saveState(saved), kResultOk) << name;
        ASSERT_EQ(b->loadState(saved), kResultOk) << name;
        HostState again;
        ASSERT_EQ(b->saveState(again), kResultOk);
        EXPECT_EQ(again.component, saved.component) << name;
        EXPECT_NEAR(b->controller()->getParamNormalized(0), 0.8, 1e-6)
            << name;  // the gain keeps a float
    }
}

TEST_F(Vst3Host, HostileStateStreamsAreRefusedAndChangeNothing) {
    auto in = make("ZT Test Sine");
    ASSERT_TRUE(in);
    HostState good;
    ASSERT_EQ(in->saveState(good), kResultOk);
    struct Case {
        const char* what;
        std::vector<uint8> bytes;
    };
    std::vector<uint8> wrongMagic = good.component;
    wrongMagic[0] = 'X';
    std::vector<uint8> nanGain = good.component;
    const double nan = std::nan("");
    std::memcpy(nanGain.data() + 4, &nan, 8);
    const Case cases[] = {
        {"empty", {}},
        {"truncated", std::vector<uint8>(good.component.begin(), good.component.begin() + 7)},
        {"wrong magic", wrongMagic},
        {"NaN gain", nanGain},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(in->loadState(HostState{c.bytes, {}}), kResultFalse) << c.what;
        HostState now;
        ASSERT_EQ(in->saveState(now), kResultOk);
        EXPECT_EQ(now.component, good.component) << c.what;
    }
    EXPECT_EQ(in->component()->setState(nullptr), kResultFalse);
    EXPECT_EQ(in->component()->getState(nullptr), kInvalidArgument);
}

TEST_F(Vst3Host, SingleObjectEffectProcessesItsInput) {
    auto in = make("ZT Test Gain");
    ASSERT_TRUE(in);
    EXPECT_TRUE(in->singleObject());
    EXPECT_EQ(identityOf(in->component()), identityOf(in->controller()));
    // A second initialize on the same object is refused.
    EXPECT_EQ(in->controller()->initialize(in->hostApplication().face()), kResultFalse);

    in->activateDefaultBuses();
    ASSERT_EQ(in->setupProcessing(44100.0, 32), kResultOk);
    ASSERT_EQ(in->start(), kResultOk);
    for (int s = 0; s < 32; ++s) in->input(0, 0)[s] = in->input(0, 1)[s] = 0.5f;
    in->inputChanges().addChange(ZtTestPlugins::kGainGain, 0, 0.25);  // plain 0.5
    ASSERT_EQ(in->process(32), kResultOk);
    EXPECT_FLOAT_EQ(in->output(0, 0)[31], 0.25f);
    in->inputChanges().addChange(ZtTestPlugins::kGainBypass, 0, 1.0);
    ASSERT_EQ(in->process(32), kResultOk);
    EXPECT_FLOAT_EQ(in->output(0, 1)[0], 0.5f);

    // The controller side of the same object converts and scans text.
    TChar text[128];
    ASSERT_EQ(in->controller()->getParamStringByValue(ZtTestPlugins::kGainGain, 0.75, text),
              kResultOk);
    EXPECT_EQ(toUtf8(text, 128), "1.5000");
    ParamValue v = -1;
    TChar typed[] = u" 0.5 dB";
    EXPECT_EQ(in->controller()->getParamValueByString(ZtTestPlugins::kGainGain, typed, v),
              kResultOk);
    EXPECT_DOUBLE_EQ(v, 0.25);
    TChar junk[] = u"loud";
    EXPECT_EQ(in->controller()->getParamValueByString(ZtTestPlugins::kGainGain, junk, v),
              kResultFalse);
    EXPECT_EQ(in->controller()->getParamValueByString(77, typed, v), kInvalidArgument);
}

}  // namespace ZT_Vst3HostTest
