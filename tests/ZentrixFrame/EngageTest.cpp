// The audio manager's construction, engage and teardown over the test
// product: balanced tracked memory across repeated engines, the arena laid
// out by the render record's formula, the parameter manager and iCom where
// engage puts them, the configuration that engage reads, the name checks,
// the FFT part and the 50 ms timer on a manual run loop.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ZentrixFrame/ZT_Memory.h"
#include "ZentrixFrame/ZT_Messages.h"
#include "ZentrixFrame/ZT_ParaMan.h"
#include "ZentrixFrame/ZT_RenderInfo.h"
#include "ZentrixFrame/ZT_StopWatch.h"
#include "tests/ZentrixFrame/support/TestEngine.h"
#include "tests/support/TestSupport.h"
#include "tests/support/TextChecks.h"

using ZT_Test::contains;
using ZT_Test::FakeModule;
using ZT_Test::makeRecord;
using ZT_Test::TestEngine;

namespace {

// main: PCore (iCom), LFO1 (two sources), VCC circuit (VCF1, ENV1), Out.
struct EngageProduct : TestEngine {
    EngageProduct() {
        lfo = add(new FakeModule(&audioMan, "LFO1: LFO1", 20, 40));
        lfo->setModSourceCount(2);
        lfo->setBlockRecordCount(2);
        lfo->setParamCount(2);
        lfo->records = {makeRecord("Rate", "Rate", k_float, 0, 10, 1, ZT_ParamFlag_Smoothed),
                        makeRecord("Wave", "Wave", k_integer, 0, 3, 0)};
        circuit = add(new ZT_CircuitObject(&audioMan, "VCC: Circuit", 4));
        vcf = new FakeModule(&audioMan, "VCF1: Filter", 64, 12);
        vcf->setNumChannels(2);
        vcf->addTypeBits(ZT_TYPE_Bypassable);
        circuit->add(vcf);
        out = add(new FakeModule(&audioMan, "Out: Output", 0, 12));
    }
    FakeModule *lfo, *vcf, *out;
    ZT_CircuitObject* circuit;
};

TEST(Engage, RepeatedEnginesLeaveTrackedMemoryBalanced) {
    const int32_t before = ZT_MemoryRecord::stats().balance;
    for (int round = 0; round < 5; ++round) {
        auto e = std::make_unique<EngageProduct>();
        e->engage();
        e->audioMan.setParameterValue(e->audioMan.getParameterID("LFO1", "Rate"), false, 5.0f);
        e->processParameters(3);
        e->core->reserveStateBuffer(1024 * (round + 1));
        int32_t length = 0;
        e->core->getSnapshot(&length);
        e->runLoop.advance(0.12);
        EXPECT_GT(ZT_MemoryRecord::stats().balance, before);
    }
    // An engine that never engages frees what its constructor took.
    { ZT_Test::TestAudioMan unengaged; }
    EXPECT_EQ(ZT_MemoryRecord::stats().balance, before);
}

TEST(Engage, ArenaFollowsTheRenderRecordFormulaAndHoldsEveryBlock) {
    EngageProduct p;
    p.engage();
    // B = 1 + 4 (main loop) + 2 (LFO1) = 7, C = 2, X = 10, M = 0, K = 2.
    EXPECT_EQ(p.blockRecordCounter, 7);
    EXPECT_EQ(p.circuitCounter, 2);
    ZT_RenderLayout layout;
    layout.blockRecords = 7;
    layout.channelsPerBus = 2;
    layout.busChannels = 10;
    layout.circuits = 2;
    const size_t part = ZT_RenderInfo::arenaPartSize(layout);
    EXPECT_EQ(part, sizeof(ZT_RenderInfo) + 68 * 7 + 2816 * 2 + 256 * 10 + 12 * 2);
    EXPECT_EQ(p.arenaSize, part + size_t(p.stateSum + p.dataSum) + 256);

    // The record at the first 16-byte boundary, then the state region, then
    // the data region at state start + (state sum rounded down to 4).
    EXPECT_EQ(uintptr_t(p.info) % 16, 0u);
    EXPECT_GE(reinterpret_cast<uint8_t*>(p.info), p.arena);
    EXPECT_LT(reinterpret_cast<uint8_t*>(p.info), p.arena + 16);
    EXPECT_EQ(uintptr_t(p.stateStart) % 16, 0u);
    EXPECT_EQ(p.dataStart, p.stateStart + (p.stateSum & ~int64_t(3)));
    EXPECT_LE(p.dataStart + p.dataSum, p.arena + p.arenaSize);
    // The parameter manager's value table is its data block.
    EXPECT_EQ(static_cast<void*>(p.core->getValueTable()), p.core->getDataBlock(0));
    EXPECT_EQ(p.info->parameterValues, p.core->getValueTable()->values);

    EXPECT_EQ(p.info->modSourceCount, 7);  // sources 1 to 6, and "none"
    EXPECT_EQ(p.info->controllerSmoothing, 2);
    EXPECT_TRUE(p.info->cpuLevel == 7 || p.info->cpuLevel == 3);
    EXPECT_EQ(p.info->quartersPerBar, 4.0f);
    EXPECT_EQ(p.info->tempo, 120.0);
    EXPECT_EQ(p.info->circuitModules[1], p.circuit->getModuleIndex());
    EXPECT_EQ(p.audioMan.getEngageState(), ZT_AudioMan::kEngaged);
    EXPECT_EQ(p.audioMan.configureCalls, 1);
}

TEST(Engage, CoreObjectsComeFirstAndParametersAreNumberedInTreeOrder) {
    EngageProduct p;
    p.engage();
    EXPECT_EQ(p.mainLoop->getFirstChild(), p.core);
    EXPECT_EQ(p.core->getFirstChild(), p.interCom);
    EXPECT_EQ(std::string(p.core->getName()), "PCore: Core");
    EXPECT_EQ(p.core->getTypeMask(), 0xAu);
    EXPECT_EQ(p.core->getParamCount(), 50);  // W = X = 0: the usage words and 48 core
    EXPECT_EQ(p.audioMan.getStopWatch()->getParent(), nullptr);

    // Ids are positions: main loop 0-2, PCore 3-52, iCom 53-55, LFO1 56-57,
    // VCC 58, VCF1 none, Out none.
    struct Case {
        ZT_AudioObject* module;
        int32_t firstId;
    };
    const Case cases[] = {
        {p.mainLoop, 0}, {p.core, 3}, {p.interCom, 53}, {p.lfo, 56}, {p.circuit, 58}};
    for (const Case& c : cases) {
        EXPECT_EQ(c.module->getFirstParameterID(), c.firstId) << c.module->getName();
        ZT_parameter* r = p.audioMan.getParamInfo(c.firstId, false);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->ParamID, c.firstId);
        EXPECT_EQ(r->moduleIndex, c.module->getModuleIndex());
        EXPECT_EQ(r->indexInModule, 0u);
    }
    EXPECT_EQ(p.audioMan.getTotalParameterCount(), 59);
    EXPECT_EQ(p.audioMan.getParameterID("PCore", "SBase"), 5);
    EXPECT_EQ(p.audioMan.findParameterIndex(p.lfo->getModuleIndex(), 1), 57);
    // The storage a parameter reaches is its module's field.
    EXPECT_EQ(p.core->getValueAddress(56), &p.lfo->state()->gain);
    EXPECT_EQ(p.core->getValueAddress(57), &p.lfo->state()->value);
}

TEST(Engage, DefinitionAndPluginApiShapeTheCoreModule) {
    struct Case {
        const char* sub;
        const char* api;
        uint8_t isSynth;
        const char* apiText;
    };
    const Case cases[] = {
        {"Pulsemire", "AU MusicDevice", 1, "AU"},  // a definition with flags 0: a synth
        {"Pulsemire", "AU MIDIEffect", 1, "AU"},
        {"ZT_Plugin", "VST3", 0, "VST3"},  // no definition of that name: unchanged
    };
    // A named product loads its preferences at engage: in a home of its own.
    ZT_Test::ScopedHome home;
    for (const Case& c : cases) {
        TestEngine e;
        std::strcpy(e.audioMan.getProcessDescription()->sub, c.sub);
        e.audioMan.setPluginAPI(c.api);
        e.engage();
        EXPECT_EQ(e.audioMan.getProcessDescription()->isSynth, c.isSynth) << c.sub;
        EXPECT_EQ(e.audioMan.getProcessDescription()->hasModSources, c.isSynth) << c.sub;
        const ZT_ValueName* names = nullptr;
        const int32_t api = e.audioMan.getParameterID("PCore", "API");
        ASSERT_EQ(e.audioMan.getParameterValueStrings(api, names, false), 1);
        EXPECT_EQ(std::string(names[0]), c.apiText) << c.api;
        const int32_t arch = e.audioMan.getParameterID("PCore", "Arch");
        ASSERT_EQ(e.audioMan.getParameterValueStrings(arch, names, false), 1);
        EXPECT_EQ(std::string(names[0]), "Mac x64");
    }
}

TEST(Engage, NameChecksLogDuplicatesAndStoragesOutsideTheStateBlock) {
    TestEngine e;
    auto* twin = e.add(new FakeModule(&e.audioMan, "Twin: Twin"));
    twin->setParamCount(3);
    twin->records = {makeRecord("A", "Same", k_float, 0, 1, 0, ZT_ParamFlag_Modulatable),
                     makeRecord("B", "Same", k_float, 0, 1, 0),
                     makeRecord("A", "Other", k_integer, 0, 1, 0)};
    // A holder that is no circuit: its child's parameters live in the
    // holder's state block, which needs ZT_TYPE_AudioProxy.
    auto* holder = e.add(new FakeModule(&e.audioMan, "Hold: Holder", 16, 0));
    auto* inner = new FakeModule(&e.audioMan, "Inner: Inner");
    inner->setParamCount(1);
    inner->records = {makeRecord("X", "X", k_float, 0, 1, 0, ZT_ParamFlag_Modulatable)};
    holder->add(inner);
    testing::internal::CaptureStderr();
    e.engage();
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(contains(log, "ERROR! parameter name Same in module Twin: Twin is not unique \n"));
    EXPECT_TRUE(contains(log, "ERROR! parameter short name A in module Twin: Twin is not unique"));
    EXPECT_TRUE(contains(log,
                         "ALERT! Object Inner: Inner has parameter struct in Hold: Holder "
                         "but isn't a ZT_TYPE_AudioProxy"));
    // The holder has no state block of its own: the child's field lies beyond it.
    EXPECT_TRUE(contains(log, "ALERT! Parameter Inner: Inner:X points beyond Param Struct"));
    EXPECT_FALSE(contains(log, "Twin: Twin:Same points"));
    EXPECT_EQ(e.audioMan.getEngageState(), ZT_AudioMan::kEngaged);  // only logged
}

TEST(Engage, FftPartHoldsTheFiveSetUpsAndItsWorkBuffers) {
    TestEngine e;
    const ZT_FFT& fft = e.audioMan.getFFT();
    for (int32_t log2 = 11; log2 <= 14; ++log2) {
        ASSERT_NE(fft.getSetupForSize(log2), nullptr);
        EXPECT_EQ(fft.getSetupForSize(log2)->size(), 1 << log2);
    }
    ASSERT_NE(fft.getSetup(4), nullptr);
    EXPECT_NE(fft.getSetup(4), fft.getSetup(0));  // a second 2^11 set-up of its own
    EXPECT_EQ(fft.getSetup(5), nullptr);
    EXPECT_EQ(fft.getSetupForSize(10), nullptr);
    EXPECT_EQ(fft.getImpulseBuffer()[0], 1.0f);
    for (int i = 1; i < ZT_FFT::kWorkFloats; ++i) ASSERT_EQ(fft.getImpulseBuffer()[i], 0.0f);
    EXPECT_EQ(fft.getSplitImag(), fft.getSplitReal() + 1024);
    // The impulse transforms into the split buffer as a flat spectrum of 2
    // (bins are twice the plain transform, the Nyquist term in im[0]).
    fft.getSetup(0)->forward(fft.getImpulseBuffer(), fft.getSplitReal(), fft.getSplitImag());
    for (int k = 0; k < 1024; ++k) {
        ASSERT_NEAR(fft.getSplitReal()[k], 2.0f, 1e-5f) << k;
        ASSERT_NEAR(fft.getSplitImag()[k], k == 0 ? 2.0f : 0.0f, 1e-5f) << k;
    }
}

TEST(Engage, TimerTicksEvery50MsUntilStopped) {
    TestEngine e;
    std::vector<int32_t> codes;
    e.audioMan.setHostCallback(
        [](int32_t code, int32_t, void* user) {
            static_cast<std::vector<int32_t>*>(user)->push_back(code);
        },
        &codes);
    e.audioMan.callHostCallback(1, 0);  // before engage: suppressed
    EXPECT_TRUE(codes.empty());
    e.runLoop.advance(1.0);
    EXPECT_TRUE(e.audioMan.ticks.empty());  // no timer before engage

    e.engage();
    e.runLoop.advance(0.0);  // the first firing is at once
    EXPECT_EQ(e.audioMan.ticks.size(), 1u);
    e.runLoop.advance(0.26);
    EXPECT_EQ(e.audioMan.ticks.size(), 6u);
    e.audioMan.callHostCallback(1, 0);
    EXPECT_EQ(codes, std::vector<int32_t>{1});

    e.audioMan.stopTimer();
    e.runLoop.advance(0.5);
    EXPECT_EQ(e.audioMan.ticks.size(), 6u);
    e.audioMan.stopTimer();  // a second stop touches nothing
}

}  // namespace
