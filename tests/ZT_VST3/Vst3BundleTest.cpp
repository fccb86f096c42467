// The product's module as hosts load it: Pulsemire.vst3 opened through its
// entry points, its factory and its one class, an instance played through
// the in-tree host, and Debian's Ardour VST3 scanner indexing it (an outside
// oracle; skipped with a message where ardour is not installed).
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>

#include "Platform/VST3/Host/ZT_Vst3HostInstance.h"
#include "Platform/VST3/Host/ZT_Vst3HostModule.h"
#include "Platform/VST3/ZT_Vst3String.h"
#include "tests/ZentrixFrame/LogCapture.h"
#include "tests/support/EdgeNumberPatches.h"
#include "tests/support/TestSupport.h"

using namespace ZT_Vst3;

namespace {

const std::string kBundle = ZT_PULSEMIRE_BUNDLE;

std::shared_ptr<HostModule> loadPulsemire() {
    std::string error;
    auto m = HostModule::load(kBundle, error);
    EXPECT_TRUE(m) << error;
    return m;
}

}  // namespace

TEST(Vst3Bundle, OffersOneInstrumentNamedPulsemire) {
    auto m = loadPulsemire();
    ASSERT_TRUE(m);
    EXPECT_EQ(m->vendor(), "Vorn");
    EXPECT_EQ(m->factoryFlags(), kUnicode);
    EXPECT_EQ(m->url(), "https://www.vorn.audio/");
    EXPECT_EQ(m->email().rfind("mailto:", 0), 0u);
    ASSERT_EQ(m->classes().size(), 1u);
    const HostClassInfo& c = m->classes()[0];
    EXPECT_EQ(c.name, "Pulsemire");
    EXPECT_EQ(c.category, kVstAudioEffectClass);
    EXPECT_EQ(c.subCategories, "Instrument|Synth");
    EXPECT_EQ(c.version, "1.0.2");
    EXPECT_EQ(c.sdkVersion, "VST 3.7.0");
    EXPECT_EQ(c.vendor, "");
    EXPECT_EQ(c.classFlags, uint32(kSimpleModeSupported));
    EXPECT_EQ(c.cardinality, kManyInstances);
    EXPECT_EQ(std::string(c.cid.bytes + 8, 4), "\x12\x34\x56\x78");
    EXPECT_EQ(std::string(c.cid.bytes + 12, 4), "VrPm");
}

TEST(Vst3Bundle, GetPluginFactoryHandsOutTheSameFactoryWithOneMoreReference) {
    const std::string library = HostModule::libraryPath(kBundle);
    void* handle = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << dlerror();
    auto entry = reinterpret_cast<bool (*)(void*)>(dlsym(handle, "ModuleEntry"));
    auto exit = reinterpret_cast<bool (*)()>(dlsym(handle, "ModuleExit"));
    auto get = reinterpret_cast<IPluginFactory* (*)()>(dlsym(handle, "GetPluginFactory"));
    ASSERT_TRUE(entry && exit && get);
    ASSERT_TRUE(entry(handle));
    IPluginFactory* a = get();
    IPluginFactory* b = get();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    EXPECT_EQ(b->release(), 1u);
    EXPECT_EQ(a->release(), 0u);
    EXPECT_TRUE(exit());
    dlclose(handle);
}

TEST(Vst3Bundle, AnInstancePlaysAutomatesAndSavesThroughTheEntryPoints) {
    ZT_Test::LogCapture log;
    auto m = loadPulsemire();
    ASSERT_TRUE(m);
    std::string error;
    auto in = HostInstance::create(m, m->classes()[0], error);
    ASSERT_TRUE(in) << error;
    EXPECT_TRUE(in->singleObject());

    // The product's definition: no input bus in the engine, yet the
    // component declares "Audio Input"; one stereo output; MIDI in.
    const auto ins = in->buses(kAudio, kInput);
    ASSERT_EQ(ins.size(), 1u);
    EXPECT_EQ(toUtf8(ins[0].name, 128), "Audio Input");
    const auto outs = in->buses(kAudio, kOutput);
    ASSERT_EQ(outs.size(), 1u);
    EXPECT_EQ(outs[0].channelCount, 2);
    EXPECT_EQ(in->buses(kEvent, kInput).size(), 1u);
    EXPECT_EQ(in->setBusArrangements({Speakers::kStereo}, {Speakers::kStereo}), kResultOk)
        << "the declared layout is accepted";

    in->activateDefaultBuses();
    ASSERT_EQ(in->setupProcessing(44100.0, 512), kResultOk);
    ASSERT_EQ(in->start(), kResultOk);
    in->setPlaying(true);
    for (int block = 0; block < 8; ++block) {
        if (block == 1) in->inputEvents().addNoteOn(100, 60, 0.8f);
        if (block == 2) {
            in->inputChanges().addChange(200000 + 16 * 1, 17, 0.5);     // modulation wheel
            in->inputChanges().addChange(200000 + 16 * 129, 300, 0.7);  // pitch bend
            in->inputChanges().addChange(400001, 0, 3.0 / 127.0);       // program 3
        }
        if (block == 4) in->inputChanges().addChange(400000, 0, 1.0);  // bypass
        if (block == 5) in->inputChanges().addChange(400000, 0, 0.0);
        if (block == 6) in->inputEvents().addNoteOff(10, 60);
        ASSERT_EQ(in->process(block == 3 ? 100 : 512), kResultOk);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 512; ++i)
                ASSERT_TRUE(std::isfinite(in->output(0, ch)[i])) << block << " " << i;
    }

    HostState saved;
    ASSERT_EQ(in->saveState(saved), kResultOk);
    const std::string text(saved.component.begin(), saved.component.end());
    ASSERT_GT(text.size(), 4u);
    EXPECT_EQ(text.compare(4, 5, "#pgm="), 0) << text;
    auto other = HostInstance::create(m, m->classes()[0], error);
    ASSERT_TRUE(other) << error;
    // As a project, so that the instance settings ("Slice", the render
    // position, among them) are taken whatever the clock says.
    ASSERT_EQ(other->loadState(saved, StateType::kProject), kResultOk);
    HostState again;
    ASSERT_EQ(other->saveState(again), kResultOk);
    EXPECT_EQ(std::string(again.component.begin(), again.component.end()), text);
}

namespace {

// A product instance set up at 48 kHz in blocks of 512 frames, started.
std::unique_ptr<HostInstance> startPulsemireAt512(const std::shared_ptr<HostModule>& m) {
    std::string error;
    auto in = HostInstance::create(m, m->classes()[0], error);
    EXPECT_TRUE(in) << error;
    if (!in) return in;
    in->activateDefaultBuses();
    EXPECT_EQ(in->setupProcessing(48000.0, 512), kResultOk);
    EXPECT_EQ(in->start(), kResultOk);
    return in;
}

// The largest magnitude of the last block's left output.
float vst3LastBlockPeak(HostInstance& in) {
    float peak = 0.0f;
    for (int i = 0; i < 512; ++i) peak = std::max(peak, std::fabs(in.output(0, 0)[i]));
    return peak;
}

constexpr int32 kVst3FarAhead = 1000000000;  // about 5.8 hours at 48 kHz

}  // namespace

// Patch texts with numbers at the ends of their ranges, as the state a host
// restores (the byte count, then "#pgm=" and the name, then the text): a
// modulation-source number near INT_MAX without a source table once
// overflowed the patch reader's signed arithmetic inside the module (the
// sanitizers end this program there). Each is taken, the source ends at
// "none", and the instance plays on and saves a state that loads again.
TEST(Vst3Bundle, StatesWithNumbersAtTheirRangesEndsAreTakenAndPlayOn) {
    ZT_Test::LogCapture log;
    auto m = loadPulsemire();
    ASSERT_TRUE(m);
    auto in = startPulsemireAt512(m);
    ASSERT_TRUE(in);
    const auto texts = ZT_Test::edgeNumberPatches();
    ASSERT_GE(texts.size(), 8u) << "fuzz/reproducers/patch_text/numbers-*";
    for (const auto& [name, text] : texts) {
        SCOPED_TRACE(name);
        const std::string body = "#pgm=" + name + "\n" + text;
        const auto count = static_cast<uint32_t>(body.size());
        HostState state;
        for (int shift = 0; shift < 32; shift += 8)
            state.component.push_back(uint8(count >> shift));
        state.component.insert(state.component.end(), body.begin(), body.end());
        for (const char* type : {"", StateType::kProject}) {
            ASSERT_EQ(in->loadState(state, type), kResultOk);
            in->inputEvents().addNoteOn(0, 60, 0.8f);
            ASSERT_EQ(in->process(512), kResultOk);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 512; ++i) ASSERT_TRUE(std::isfinite(in->output(0, ch)[i]));
            in->inputEvents().addNoteOff(0, 60);
            ASSERT_EQ(in->process(512), kResultOk);
            HostState saved;
            ASSERT_EQ(in->saveState(saved), kResultOk);
            const std::string text(saved.component.begin(), saved.component.end());
            if (body.find("LMSrc=") != std::string::npos) {
                EXPECT_EQ(ZT_Test::patchValueOf(text, "ENV1", "LMSrc"), "0");
            }
            ASSERT_EQ(in->loadState(saved, StateType::kProject), kResultOk);
            HostState again;
            ASSERT_EQ(in->saveState(again), kResultOk);
            EXPECT_EQ(again.component, saved.component);
        }
    }
}

// A note-off stamped a billion frames ahead ends the note within its own
// block: the output is the same as with the note-off on the block's last
// frame, and it dies away as that does.
TEST(Vst3Bundle, ANoteOffStampedFarAheadEndsTheNoteWithinItsBlock) {
    ZT_Test::LogCapture log;
    auto m = loadPulsemire();
    ASSERT_TRUE(m);
    auto far = startPulsemireAt512(m), last = startPulsemireAt512(m);
    ASSERT_TRUE(far && last);
    far->inputEvents().addNoteOn(0, 60, 0.8f);
    far->inputEvents().addNoteOff(kVst3FarAhead, 60);
    last->inputEvents().addNoteOn(0, 60, 0.8f);
    last->inputEvents().addNoteOff(511, 60);
    float heard = 0.0f;
    for (int block = 0; block < 400; ++block) {
        ASSERT_EQ(far->process(512), kResultOk);
        ASSERT_EQ(last->process(512), kResultOk);
        for (int i = 0; i < 512; ++i)
            ASSERT_EQ(far->output(0, 0)[i], last->output(0, 0)[i]) << block << " " << i;
        heard = std::max(heard, vst3LastBlockPeak(*far));
    }
    EXPECT_GT(heard, 0.01f) << "the note sounded";
    EXPECT_LT(vst3LastBlockPeak(*far), 1e-6f) << "and ended";
    EXPECT_NE(log.text().find("ZT_VST3_Processor::process: 1 event offsets outside the block of "
                              "512 frames moved into it (the largest was 1000000000)"),
              std::string::npos)
        << log.text();
}

// 3,100 events stamped a billion frames ahead (more than the engine's
// event buffer holds) leave the instrument playable: a note in the next
// block sounds.
TEST(Vst3Bundle, EventsStampedFarAheadDoNotFillTheEngine) {
    auto m = loadPulsemire();
    ASSERT_TRUE(m);
    auto in = startPulsemireAt512(m);
    ASSERT_TRUE(in);
    for (int count : {2048, 3100 - 2048}) {
        for (int i = 0; i < count; ++i)
            ASSERT_TRUE(in->inputEvents().addNoteOff(kVst3FarAhead, int16(i % 24)));
        ASSERT_EQ(in->process(512), kResultOk);
    }
    in->inputEvents().addNoteOn(0, 60, 0.8f);
    ASSERT_EQ(in->process(512), kResultOk);
    ASSERT_EQ(in->process(512), kResultOk);
    EXPECT_GT(vst3LastBlockPeak(*in), 0.01f);
}

// A host that asks for a second view (refused) and sizes the first, which
// builds its editor, then removes and releases it without ever attaching it,
// and unloads the module, in a process that loads no drawing library of its
// own (tests/support/ModuleUnloadHost.cpp): LeakSanitizer finds nothing
// lost. cairo kept the editor's last context (1,440 bytes) and pixman its
// own records (12,384 bytes) in their static data, and both libraries went
// out of the process with the module.
TEST(Vst3Bundle, AnEditorNeverAttachedLosesNothingWhenTheModuleIsUnloaded) {
    const ZT_Test::TempDir dir;
    const ZT_Test::ProgramRun run = ZT_Test::runProgramWithOutput(
        {ZT_MODULE_UNLOAD_HOST, "vst3", kBundle}, {}, dir.path() / "host.log", 300);
    if (run.status == 77) GTEST_SKIP() << run.output;
    EXPECT_EQ(run.status, 0) << run.output;
}

// Debian's Ardour scanner gets the uninstrumented copy of the module
// (ZT_PULSEMIRE_PLAIN_BUNDLE): a sanitizer-built one cannot load into it.
TEST(Vst3Bundle, ArdourIndexesOneInstrumentNamedPulsemire) {
    const ZT_Test::Vst3Scan scan = ZT_Test::scanWithArdour(ZT_PULSEMIRE_PLAIN_BUNDLE);
    if (!scan.installed) GTEST_SKIP() << scan.skipMessage();
    const ZT_Test::ProgramRun& run = scan.run;
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("Found Plugin: Pulsemire"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("[ERROR]"), std::string::npos) << run.output;

    const std::string& index = scan.index;
    ASSERT_FALSE(index.empty()) << run.output;
    EXPECT_EQ(index.find("<VST3Info"), index.rfind("<VST3Info")) << "one class\n" << index;
    EXPECT_NE(index.find("name=\"Pulsemire\" vendor=\"Vorn\" category=\"Instrument|Synth\" "
                         "version=\"1.0.2\" sdk-version=\"VST 3.7.0\""),
              std::string::npos)
        << index;
    EXPECT_NE(index.find("n_midi_inputs=\"1\" n_midi_outputs=\"0\""), std::string::npos) << index;
}
