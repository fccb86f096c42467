// The product's VST 2.4 module, plugins/Pulsemire.so, as hosts see it: the
// symbols it exports, the in-tree host opening and playing it (also from a
// copy in another folder), a chunk restored into a second instance, and
// Debian's Ardour VST scanner indexing its copy built without sanitizers
// (an instrumented module cannot load into the scanner's process).
#include <gtest/gtest.h>

#include <unistd.h>

#include <boost/filesystem.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Instrument/Pulsemire_EngineFactory.h"
#include "Platform/VST2/Host/ZT_Vst2HostedEffect.h"
#include "Platform/ZT_RunLoop.h"
#include "ZentrixFrame/ZT_AudioMan.h"
#include "ZentrixFrame/ZT_PluginDefinition.h"
#include "tests/support/EdgeNumberPatches.h"
#include "tests/support/PluginScan.h"
#include "tests/ZT_VST/support/VstTestProduct.h"
#include "tests/support/TestSupport.h"

using namespace ZT_VST2;

namespace {

const char* const kModule = ZT_PULSEMIRE_VST2;

// The published parameter count of the product's engine, made and
// engaged in this process the way the module makes its own: the oracle
// for numParams, which Ardour's index does not keep.
int32_t publishedParameterCount() {
    ZT_Platform::RunLoop loop(ZT_Platform::RunLoop::ClockMode::Manual);
    std::unique_ptr<ZT_AudioMan> engine =
        Pulsemire_createEngine(ZT_PluginDefinitions::kProductCode);
    engine->setRunLoop(&loop);
    engine->setHostName("ZT VST2 Host");
    engine->setPluginAPI("VST2");
    engine->engage();
    const int32_t count = engine->getNumParameters(true);
    engine->stopTimer();
    return count;
}

std::unique_ptr<HostedEffect> openModule(const std::string& path) {
    std::string error;
    auto effect = HostedEffect::load(path, HostSettings(), &error);
    EXPECT_TRUE(effect) << error;
    if (effect) ZT_Test::openAt48k(*effect);
    return effect;
}

}  // namespace

TEST(PulsemireVst2, ExportsItsEntryPointsAndRender) {
    if (access("/usr/bin/nm", X_OK) != 0) GTEST_SKIP() << "/usr/bin/nm is not installed";
    ZT_Test::TempDir dir;
    const std::set<std::string> expected = {"VSTPluginMain", "VSTPluginMain12001", "main",
                                            "_ZN11ZT_VST_base21processReplacing12001EPPfS1_i"};
    EXPECT_EQ(ZT_Test::exportedSymbols(kModule, dir.path()), expected);
#ifdef ZT_PULSEMIRE_VST2_UNSANITIZED
    EXPECT_EQ(ZT_Test::exportedSymbols(ZT_PULSEMIRE_VST2_UNSANITIZED, dir.path()), expected);
#endif
}

TEST(PulsemireVst2, PlaysInTheInTreeHost) {
    auto effect = openModule(kModule);
    ASSERT_TRUE(effect);
    EXPECT_EQ(effect->uniqueID(), ZT_PluginDefinitions::kProductCode);
    EXPECT_EQ(effect->numInputs(), 0);
    EXPECT_EQ(effect->numOutputs(), 2);
    EXPECT_EQ(effect->numParams(), publishedParameterCount());
    EXPECT_EQ(effect->flags(),
              effFlagsHasEditor | effFlagsIsSynth | effFlagsCanReplacing | effFlagsProgramChunks);
    EXPECT_EQ(effect->canDo("receiveVstMidiEvent"), 1);
    EXPECT_EQ(effect->canDo("NKSCallbacks"), 1);
    EXPECT_EQ(effect->canDo("offline"), 0);

    // Every published parameter takes both ends of its range and names
    // itself.
    for (int32 index = 0; index < effect->numParams(); ++index) {
        SCOPED_TRACE(index);
        effect->setParameter(index, 1.0f);
        EXPECT_NEAR(effect->getParameter(index), 1.0f, 1e-6f);
        effect->setParameter(index, 0.0f);
        EXPECT_NEAR(effect->getParameter(index), 0.0f, 1e-6f);
        EXPECT_FALSE(effect->parameterName(index).empty());
        EXPECT_FALSE(effect->parameterDisplay(index).empty());
    }

    // Notes at offsets of two blocks; the output stays finite.
    effect->resume();
    std::vector<float> left(256), right(256);
    float* outputs[2] = {left.data(), right.data()};
    effect->processBlock({{0, 0x90, 60, 100}, {128, 0x90, 64, 100}}, nullptr, outputs, 256);
    effect->processBlock({{17, 0x80, 60, 0}, {255, 0x80, 64, 0}}, nullptr, outputs, 256);
    for (std::size_t i = 0; i < left.size(); ++i)
        ASSERT_TRUE(std::isfinite(left[i]) && std::isfinite(right[i])) << i;
}

namespace {

constexpr int32 kVst2FarAhead = 1000000000;  // about 5.8 hours at 48 kHz

// The module's effect in blocks of 512 frames, resumed.
std::unique_ptr<HostedEffect> resumeVst2ModuleAt512() {
    auto effect = openModule(kModule);
    if (!effect) return effect;
    effect->setBlockSize(512);
    effect->resume();
    return effect;
}

// Renders one block of 512 frames into `left` (and a scratch right side);
// the largest magnitude of the left side.
float renderVst2ModuleBlock(HostedEffect& effect, const std::vector<HostMidiEvent>& events,
                            std::vector<float>& left) {
    std::vector<float> right(512);
    left.assign(512, 0.0f);
    float* outputs[2] = {left.data(), right.data()};
    effect.processBlock(events, nullptr, outputs, 512);
    float peak = 0.0f;
    for (float x : left) peak = std::max(peak, std::fabs(x));
    return peak;
}

}  // namespace

// A note-off stamped a billion frames ahead ends the note within its own
// block, exactly as one on the block's last frame does.
TEST(PulsemireVst2, ANoteOffStampedFarAheadEndsTheNoteWithinItsBlock) {
    auto far = resumeVst2ModuleAt512(), last = resumeVst2ModuleAt512();
    ASSERT_TRUE(far && last);
    std::vector<float> a, b;
    float heard = 0.0f, peak = 0.0f;
    for (int block = 0; block < 400; ++block) {
        std::vector<HostMidiEvent> farEvents, lastEvents;
        if (block == 0) {
            farEvents = {{0, 0x90, 60, 100}, {kVst2FarAhead, 0x80, 60, 0}};
            lastEvents = {{0, 0x90, 60, 100}, {511, 0x80, 60, 0}};
        }
        peak = renderVst2ModuleBlock(*far, farEvents, a);
        renderVst2ModuleBlock(*last, lastEvents, b);
        ASSERT_EQ(a, b) << block;
        heard = std::max(heard, peak);
    }
    EXPECT_GT(heard, 0.01f) << "the note sounded";
    EXPECT_LT(peak, 1e-6f) << "and ended";
}

// 3,100 events stamped a billion frames ahead (more than the engine's
// event buffer holds) leave the instrument playable.
TEST(PulsemireVst2, EventsStampedFarAheadDoNotFillTheEngine) {
    auto effect = resumeVst2ModuleAt512();
    ASSERT_TRUE(effect);
    std::vector<float> left;
    for (int count : {2048, 3100 - 2048}) {
        std::vector<HostMidiEvent> events;
        for (int i = 0; i < count; ++i)
            events.push_back({kVst2FarAhead, 0x80, std::uint8_t(i % 24), 0});
        renderVst2ModuleBlock(*effect, events, left);
    }
    renderVst2ModuleBlock(*effect, {{0, 0x90, 60, 100}}, left);
    EXPECT_GT(renderVst2ModuleBlock(*effect, {}, left), 0.01f);
}

// One block of 8,192 frames with 3,100 pitch bends and then the note offs of
// eight held notes: more events than the engine queues for a block. The
// note offs still get in (bends that later bends replace give way), so the
// notes end and the instrument falls silent.
TEST(PulsemireVst2, NoteOffsBehindAFullBlockOfBendsEndTheirNotes) {
    auto effect = openModule(kModule);
    ASSERT_TRUE(effect);
    constexpr int32 kFrames = 8192;
    effect->setBlockSize(kFrames);
    effect->resume();
    std::vector<float> left(kFrames), right(kFrames);
    float* outputs[2] = {left.data(), right.data()};
    auto peak = [&] {
        float p = 0.0f;
        for (float x : left) p = std::max(p, std::fabs(x));
        return p;
    };
    std::vector<HostMidiEvent> events;
    for (std::uint8_t k = 0; k < 8; ++k) events.push_back({0, 0x90, std::uint8_t(60 + k), 100});
    effect->processBlock(events, nullptr, outputs, kFrames);
    EXPECT_GT(peak(), 0.01f) << "the notes sound";
    events.clear();
    for (int i = 0; i < 3100; ++i)
        events.push_back({i * 2, 0xE0, std::uint8_t(i & 0x7F), std::uint8_t(0x30 + i % 32)});
    for (std::uint8_t k = 0; k < 8; ++k)
        events.push_back({8000 + k, 0x80, std::uint8_t(60 + k), 0});
    effect->processBlock(events, nullptr, outputs, kFrames);
    // Five seconds on, past the default patch's release (the tail is near
    // -110 dB there; a hanging note plays at -5 dB).
    for (int block = 0; block < 30; ++block) effect->processBlock({}, nullptr, outputs, kFrames);
    EXPECT_LT(peak(), 1e-4f) << "a note was left sounding";
}

// The module with the libraries it carries (the hidden .Pulsemire.libs
// beside it), copied to another folder: it opens there and sounds, with
// nothing that points back into the build.
TEST(PulsemireVst2, PlaysFromACopyInAnotherFolder) {
    namespace fs = boost::filesystem;
    ZT_Test::TempDir dir;
    const fs::path built(kModule);
    const fs::path libs = built.parent_path() / ".Pulsemire.libs";
    ASSERT_TRUE(fs::is_directory(libs)) << libs;
    fs::create_directories(dir.path() / "vst" / ".Pulsemire.libs");
    ZT_Test::copyFile(built, dir.path() / "vst" / "Pulsemire.so");
    for (const fs::directory_entry& e : fs::directory_iterator(libs))
        ZT_Test::copyFile(e.path(), dir.path() / "vst" / ".Pulsemire.libs" / e.path().filename());

    auto effect = openModule((dir.path() / "vst" / "Pulsemire.so").string());
    ASSERT_TRUE(effect);
    effect->setBlockSize(512);
    effect->resume();
    std::vector<float> left;
    renderVst2ModuleBlock(*effect, {{0, 0x90, 60, 100}}, left);
    EXPECT_GT(renderVst2ModuleBlock(*effect, {}, left), 0.01f);
}

TEST(PulsemireVst2, ChunkRestoresIntoASecondInstance) {
    auto first = openModule(kModule);
    auto second = openModule(kModule);
    ASSERT_TRUE(first && second);
    first->setProgramName("Module Chunk");
    const std::vector<std::uint8_t> bank = first->getChunk(false);
    if (bank.empty()) GTEST_SKIP() << "the engine writes no state text yet";
    EXPECT_EQ(second->setChunk(bank.data(), bank.size(), false), 1);
    EXPECT_EQ(second->programName(), "Module Chunk");
    EXPECT_EQ(second->getChunk(false), bank);
}

// A chunk is the state and nothing else: saved again after more blocks have
// played, after its own load, or from another instance that has played a
// different number of blocks, it is the same bytes. (The render position
// once rode along in the data section, so every save differed there.)
TEST(PulsemireVst2, TheSameStateGivesTheSameChunk) {
    auto first = resumeVst2ModuleAt512(), second = resumeVst2ModuleAt512();
    ASSERT_TRUE(first && second);
    std::vector<float> left;
    renderVst2ModuleBlock(*first, {{0, 0x90, 60, 100}}, left);
    for (const bool preset : {true, false}) {
        SCOPED_TRACE(preset ? "program chunk" : "bank chunk");
        const std::vector<std::uint8_t> saved = first->getChunk(preset);
        ASSERT_FALSE(saved.empty());
        ASSERT_NE(std::string(saved.begin(), saved.end()).find("// DON'T TOUCH THIS"),
                  std::string::npos);
        EXPECT_EQ(first->getChunk(preset), saved) << "saved twice";
        for (int block = 0; block < 3; ++block) renderVst2ModuleBlock(*first, {}, left);
        EXPECT_EQ(first->getChunk(preset), saved) << "after more blocks";
        EXPECT_EQ(first->setChunk(saved.data(), saved.size(), preset), 1);
        renderVst2ModuleBlock(*first, {}, left);
        EXPECT_EQ(first->getChunk(preset), saved) << "after its own load";
        EXPECT_EQ(second->setChunk(saved.data(), saved.size(), preset), 1);
        for (int block = 0; block < 5; ++block) renderVst2ModuleBlock(*second, {}, left);
        EXPECT_EQ(second->getChunk(preset), saved) << "from a second instance";
    }
}

// Patch texts with numbers at the ends of their ranges, as a host's chunk
// (a program chunk: the text alone; a bank chunk: behind its "#pgm=" line):
// a modulation-source number near INT_MAX without a source table once
// overflowed the patch reader's signed arithmetic inside the module (the
// sanitizers end this program there). Each is taken, the source ends at
// "none", and the instance plays on and saves a state that loads again.
TEST(PulsemireVst2, ChunksWithNumbersAtTheirRangesEndsAreTakenAndPlayOn) {
    auto effect = openModule(kModule);
    ASSERT_TRUE(effect);
    effect->setBlockSize(512);
    effect->resume();
    const auto texts = ZT_Test::edgeNumberPatches();
    ASSERT_GE(texts.size(), 8u) << "fuzz/reproducers/patch_text/numbers-*";
    for (const auto& [name, text] : texts) {
        SCOPED_TRACE(name);
        for (const bool preset : {true, false}) {
            const std::string chunk = preset ? text : "#pgm=" + name + "\n" + text;
            EXPECT_EQ(effect->setChunk(chunk.data(), chunk.size(), preset), 1);
            std::vector<float> left;
            renderVst2ModuleBlock(*effect, {{0, 0x90, 60, 100}}, left);
            renderVst2ModuleBlock(*effect, {{0, 0x80, 60, 0}}, left);
            for (const float sample : left) ASSERT_TRUE(std::isfinite(sample));
            const std::vector<std::uint8_t> saved = effect->getChunk(true);
            const std::string state(saved.begin(), saved.end());
            if (text.find("LMSrc=") != std::string::npos) {
                EXPECT_EQ(ZT_Test::patchValueOf(state, "ENV1", "LMSrc"), "0");
            }
            EXPECT_EQ(effect->setChunk(saved.data(), saved.size(), true), 1);
            EXPECT_EQ(effect->getChunk(true), saved);
        }
    }
}

// The editor's rectangle asked for, which builds the editor, the editor
// never opened, the effect closed and the module unloaded, in a process
// that loads no drawing library of its own
// (tests/support/ModuleUnloadHost.cpp): LeakSanitizer finds nothing lost
// (cairo's kept context and pixman's records went with the module before).
TEST(PulsemireVst2, AnEditorNeverOpenedLosesNothingWhenTheModuleIsUnloaded) {
    const ZT_Test::TempDir dir;
    const ZT_Test::ProgramRun run = ZT_Test::runProgramWithOutput(
        {ZT_MODULE_UNLOAD_HOST, "vst2", kModule}, {}, dir.path() / "host.log", 300);
    if (run.status == 77) GTEST_SKIP() << run.output;
    EXPECT_EQ(run.status, 0) << run.output;
}

TEST(PulsemireVst2, ArdourScannerIndexesItAsAStereoInstrument) {
#ifndef ZT_PULSEMIRE_VST2_UNSANITIZED
    GTEST_SKIP() << "this build makes no copy of the module without sanitizers";
#else
    if (access(ZT_Test::kArdourVstScanner, X_OK) != 0)
        GTEST_SKIP() << "Ardour's VST scanner " << ZT_Test::kArdourVstScanner
                     << " is not installed (Debian package ardour); not scanning the module";
    const std::string module = ZT_PULSEMIRE_VST2_UNSANITIZED;
    ZT_Test::TempDir home;
    std::string log;
    const std::map<std::string, std::string> attributes =
        ZT_Test::ardourVst2Info(module, home.path(), &log);
    ASSERT_FALSE(attributes.empty()) << log;

    // The same sources in the in-tree host (their sanitizer build: the copy
    // without sanitizers leaves its thread-local storage behind when it is
    // unloaded from this process, which LeakSanitizer's scan at exit may
    // take for a block of garbage size and crash on): the names the scanner
    // should have read, and the parameter count it does not keep.
    auto effect = openModule(kModule);
    ASSERT_TRUE(effect);
    const std::map<std::string, std::string> expected = ZT_Test::ardourStereoInstrument(
        ZT_PluginDefinitions::kProductCode, effect->effectName(), effect->vendorString(), true);
    EXPECT_EQ(ZT_Test::attributeMismatches(attributes, expected), "") << log;
    EXPECT_EQ(effect->numParams(), publishedParameterCount());
#endif
}
