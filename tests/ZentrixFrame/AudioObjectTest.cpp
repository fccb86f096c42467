// Audio objects: names, numbering by messages, arena blocks, parameters
// across the tree, activity, randomisation, shared memory and event chains,
// over a small test product tree.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "ZentrixFrame/ZT_Messages.h"
#include "ZentrixFrame/ZT_ObjectHost.h"
#include "tests/ZentrixFrame/LogCapture.h"
#include "tests/ZentrixFrame/support/TestEngine.h"

using ZT_Test::FakeModule;
using ZT_Test::LogCapture;
using ZT_Test::TestAudioMan;
using ZT_Test::TestEngine;

namespace {

std::string longNameOf(const ZT_AudioObject& o) {
    char name[24];
    o.getLongName(name);
    return name;
}

ZT_parameter parameterRecord(const char* shortName, int32_t type, float minimum, float maximum,
                             float defaultValue, uint32_t flags = 0) {
    ZT_parameter r{};
    r.set(shortName, shortName, type, "", minimum, maximum, defaultValue);
    r.addFlags(flags);
    return r;
}

// The test product:
//   main: Main Output
//     PCore: Core            (iCom below it)
//     LFO1: LFO1             two sources, MIDI chain
//     VCC: Circuit           a circuit of 4 channels
//       VCF1: Filter         2 channels, bypassable, gate chain
//       ENV1: Env1           one source, gate chain
//     Out: Output            2 channels
struct ModuleProduct : TestEngine {
    ModuleProduct() {
        lfo = add(new FakeModule(&audioMan, "LFO1: LFO1", 20, 40));
        lfo->setModSourceCount(2);
        lfo->setBlockRecordCount(2);
        lfo->addTypeBits(ZT_TYPE_MidiChain);
        circuit = add(new ZT_CircuitObject(&audioMan, "VCC: Circuit", 4));
        vcf = new FakeModule(&audioMan, "VCF1: Filter", 64, 12);
        vcf->setNumChannels(2);
        vcf->addTypeBits(ZT_TYPE_Bypassable | ZT_TYPE_GateChain);
        circuit->add(vcf);
        env = new FakeModule(&audioMan, "ENV1: Env1", 8, 12);
        env->setModSourceCount(1);
        env->setBlockRecordCount(1);
        env->addTypeBits(ZT_TYPE_GateChain);
        circuit->add(env);
        out = add(new FakeModule(&audioMan, "Out: Output", 0, 12));
        out->setNumChannels(2);
    }
    FakeModule *lfo, *vcf, *env, *out;
    ZT_CircuitObject* circuit;
};

TEST(AudioObjectNames, ShortAndLongNamesFromTheFullName) {
    TestAudioMan am;
    struct Case {
        const char* full;
        const char* shortName;
        const char* longName;
    };
    const Case cases[] = {
        {"PCore: Core", "PCore", "Core"},
        {"iCom", "iCom", "iCom"},
        {"watch: watch", "watch", "watch"},
        {"ABCDEFG: Seven", "ABCDEFG", "Seven"},   // 7 characters are kept whole
        {"ABCDEFGH: Eight", "ABCDEFG", "Eight"},  // an 8th is dropped
        {"Osc 1 : Osc", "Osc 1", "Osc"},          // blanks before the colon do not count
        {": Lead", "", "Lead"},
        {"LongModuleName", "LongMod", "LongModuleName"},
        {"NoColonButVeryLongIndeedXY", "NoColon", "NoColonButVeryLongIndee"},  // 23 kept
        {"Ends:", "Ends", "Ends:"},        // no colon among the first length - 2 characters
        {nullptr, "untitle", "untitled"},  // a short name keeps 7 characters
    };
    for (const Case& c : cases) {
        FakeModule m(&am, c.full);
        EXPECT_EQ(std::string(m.getShortName()), c.shortName) << (c.full ? c.full : "none");
        EXPECT_EQ(longNameOf(m), c.longName) << (c.full ? c.full : "none");
        EXPECT_EQ(std::string(m.getClassName()), c.full ? c.full : "untitled");
    }
}

TEST(AudioObjectNames, BaseSourceNamesFollowTheColon) {
    TestAudioMan am;
    struct Case {
        const char* full;
        int32_t sources, index;
        const char* name;
    };
    const Case cases[] = {{"LFO1: LFO1", 1, 0, "LFO1"},
                          {"LFO1: LFO1", 2, 1, "LFO1 1"},
                          {"Mapper", 1, 0, "Mapper"},
                          {"Ends:", 1, 0, ""},  // nothing after the colon, nothing read past it
                          {"Sh: AVeryLongModulatorNameX", 3, 2, "AVeryLongModulatorNameX"}};
    for (const Case& c : cases) {
        FakeModule m(&am, c.full);
        m.setModSourceCount(c.sources);
        ZT_ModSourceInfo entry{};
        m.getModSourceInfo(c.index, &entry);
        EXPECT_EQ(std::string(entry.name), c.name) << c.full;
        EXPECT_EQ(entry.kind, 0x000A0000);
        EXPECT_EQ(entry.defined, 1);
    }
}

TEST(AudioObjectNames, MatchesShortName) {
    TestAudioMan am;
    FakeModule lfo(&am, "LFO1: LFO1");
    struct Case {
        const char* text;
        bool matches;
    };
    // Equal lengths compare all but the last character; a shorter text
    // matches a short name that begins with it; a longer one never does.
    const Case cases[] = {{"LFO1", true}, {"LFO2", true},  {"LF", true}, {"LFO12", false},
                          {"", true},     {"VCF1", false}, {"X", false}, {"LFX1", false}};
    for (const Case& c : cases) EXPECT_EQ(lfo.matchesShortName(c.text), c.matches) << c.text;
}

TEST(AudioObjectTree, ConflictingShortNameIsLoggedAndAddedAnyway) {
    TestEngine e;
    e.add(new FakeModule(&e.audioMan, "LFO1: LFO1"));
    auto* second = e.add(new FakeModule(&e.audioMan, "LFO1: LFO1"));
    testing::internal::CaptureStderr();
    e.engage();  // the product's modules join the tree here
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("ZT_AudioObject::add: new item \"LFO1: LFO1\" is conflicting with module "
                       "\"LFO1: LFO1"),
              std::string::npos);
    EXPECT_EQ(second->getParent(), e.mainLoop);
    EXPECT_EQ(e.mainLoop->getNumChildren(), 3);  // PCore and both
}

TEST(AudioObjectTree, NewChildrenTakeTheModuleFlagsOfTheirParent) {
    TestEngine e;
    e.engage();
    auto* holder = e.add(new FakeModule(&e.audioMan, "Hold: Holder"));
    holder->setModuleFlags(0x100, false, false);
    auto* child = new FakeModule(&e.audioMan, "Kid: Kid");
    child->add(new FakeModule(&e.audioMan, "Grand: Grand"));
    holder->add(child);
    EXPECT_EQ(child->getModuleFlags(), 0x100);
    EXPECT_EQ(child->firstChildObject()->getModuleFlags(), 0x100);
    EXPECT_EQ(e.mainLoop->getModuleFlags(), -1);
}

TEST(AudioObjectNumbering, MessagesNumberModulesSourcesRecordsAndCircuits) {
    ModuleProduct p;
    p.engage();
    // Objects answer in the order they joined the host.
    const std::vector<ZT_AudioObject*> order = {p.mainLoop, p.core, p.interCom, p.lfo,
                                                p.circuit,  p.vcf,  p.env,      p.out};
    for (size_t i = 0; i < order.size(); ++i) {
        EXPECT_EQ(order[i]->getModuleIndex(), int32_t(i)) << order[i]->getName();
        EXPECT_EQ(p.moduleTable[i], order[i]);
    }
    EXPECT_EQ(p.info->moduleCount, 8);
    EXPECT_EQ(p.audioMan.getAudioObjectCount(), 8);

    // Sources from 1: the main loop's four controllers first.
    EXPECT_EQ(p.mainLoop->getFirstModSource(), 1);
    EXPECT_EQ(p.lfo->getFirstModSource(), 5);
    EXPECT_EQ(p.env->getFirstModSource(), 7);
    EXPECT_EQ(p.modSourceCounter, 8);
    EXPECT_EQ(p.mainLoop->getFirstBlockRecord(), 1);
    EXPECT_EQ(p.lfo->getFirstBlockRecord(), 5);
    EXPECT_EQ(p.env->getFirstBlockRecord(), 7);
    EXPECT_EQ(p.blockRecordCounter, 8);
    EXPECT_EQ(p.lfo->getModUsage()[0], 0x30u);
    EXPECT_EQ(p.env->getModUsage()[0], 0x40u);

    EXPECT_EQ(p.mainLoop->getCircuitIndex(), 0);
    EXPECT_EQ(p.circuit->getCircuitIndex(), 1);
    EXPECT_EQ(p.lfo->getCircuitIndex(), -1);
    EXPECT_EQ(p.circuitCounter, 2);
    EXPECT_EQ(p.info->circuitModules[0], 0);
    EXPECT_EQ(p.info->circuitModules[1], 4);

    const ZT_parameterModuleInfo& core = p.moduleInfos[1];
    EXPECT_EQ(std::string(core.shortName), "PCore");
    EXPECT_EQ(std::string(core.longName), "Core");
    EXPECT_EQ(core.moduleIndex, 1);
    EXPECT_EQ(core.moduleFlags, -1);
    EXPECT_EQ(core.aliasFlag, 0);
    EXPECT_EQ(std::string(p.moduleInfos[2].longName), "iCom");
    EXPECT_EQ(std::string(p.moduleInfos[4].shortName), "VCC");
    for (int i = 0; i < 8; ++i) EXPECT_EQ(p.moduleInfos[i].moduleIndex, i);

    // Source names written at their numbers (message 13).
    std::vector<ZT_ModSourceInfo> names(size_t(p.modSourceCounter));
    p.audioMan.sendMessage(0, ZT_Message_WriteModSourceNames, 0, names.data());
    const char* expected[] = {"", "ModWhl", "PitchW", "CtrlA", "CtrlB", "LFO1 0", "LFO1 1", "Env1"};
    for (int k = 1; k < 8; ++k) {
        EXPECT_EQ(std::string(names[size_t(k)].name), expected[k]) << k;
        EXPECT_EQ(names[size_t(k)].defined, 1);
    }
    EXPECT_EQ(names[2].kind, 0x00050003);
    EXPECT_EQ(names[5].kind, 0x000A0000);
}

TEST(AudioObjectNumbering, SourcesAcrossTheTwoUsageWords) {
    TestAudioMan am;
    FakeModule m(&am, "Two: Two");
    m.setModSourceCount(2);
    int32_t counter = 23;
    m.receiveMessage(nullptr, ZT_Message_AssignModSources, 0, &counter);
    EXPECT_EQ(m.getFirstModSource(), 23);
    EXPECT_EQ(counter, 25);
    EXPECT_EQ(m.getModUsage()[0], 1u << 22);
    EXPECT_EQ(m.getModUsage()[1], 1u << 0);
}

TEST(AudioObjectNumbering, MoreThan46SourcesAreLoggedAndKeepTheirNumbers) {
    // A 47th source used to stop the program in the middle of engage. Its
    // lane exists (block records are counted apart), so the engine logs it
    // and goes on; the source only never counts as in use.
    LogCapture log;
    TestAudioMan am;
    FakeModule m(&am, "Many: Many");
    m.setModSourceCount(2);
    int32_t counter = 46;
    m.receiveMessage(nullptr, ZT_Message_AssignModSources, 0, &counter);
    EXPECT_EQ(m.getFirstModSource(), 46);
    EXPECT_EQ(counter, 48);
    EXPECT_EQ(m.getModUsage()[0], 0u);
    EXPECT_EQ(m.getModUsage()[1], 1u << 22);  // 46 only
    EXPECT_NE(log.text().find("Modulators exceed 46, need to increse ModUsageBits (Many: Many, "
                              "source 47)"),
              std::string::npos);
}

TEST(AudioObjectArena, BlocksAreRoundedAlignedAndLaidOutDepthFirst) {
    ModuleProduct p;
    p.engage();
    // Depth first: the object, its subtree, then its following siblings.
    const std::vector<ZT_AudioObject*> order = {p.mainLoop, p.core, p.interCom, p.lfo,
                                                p.circuit,  p.vcf,  p.env,      p.out};
    uint8_t* state = p.stateStart;
    uint8_t* data = p.dataStart;
    int64_t stateSum = 0, dataSum = 0;
    for (ZT_AudioObject* o : order) {
        EXPECT_EQ(o->getStateBlock(), state) << o->getName();
        EXPECT_EQ(o->getDataBlock(0), data) << o->getName();
        EXPECT_EQ(uintptr_t(state) % 16, 0u) << o->getName();
        EXPECT_EQ(uintptr_t(data) % 16, 0u) << o->getName();
        EXPECT_EQ(o->getStateWords() * 4, ZT_roundUp16(o->getStateSize())) << o->getName();
        EXPECT_EQ(o->getDataWords() * 4, ZT_roundUp16(o->getDataSize())) << o->getName();
        state += o->getStateWords() * 4;
        data += o->getDataWords() * 4;
        stateSum += o->getStateWords() * 4;
        dataSum += o->getDataWords() * 4;
    }
    EXPECT_EQ(p.stateSum, stateSum);
    EXPECT_EQ(p.dataSum, dataSum);
    EXPECT_EQ(p.dataStart, p.stateStart + stateSum);
    EXPECT_EQ(p.lfo->getDataWords() * 4, 32);   // 20 bytes rounded up
    EXPECT_EQ(p.lfo->getStateWords() * 4, 48);  // 40 bytes rounded up
    // Everything fits the single arena.
    EXPECT_LE(data, p.arena + p.arenaSize);
}

// A module whose data block starts with a pattern its set-up writes, so
// that the copies per voice can be checked.
class PatternModule : public FakeModule {
public:
    PatternModule(ZT_AudioMan* am, const char* name, int32_t dataSize, uint8_t pattern)
        : FakeModule(am, name, dataSize, 0), m_pattern(pattern) {}
    void* getProcessData(ZT_RenderInfo*) override {
        std::memset(m_dataBlock, m_pattern, size_t(dataSize));
        return m_stateBlock;
    }

private:
    uint8_t m_pattern;
};

TEST(AudioObjectArena, ChildrenOfAVoiceHolderAreReplicatedPerInstance) {
    TestEngine e;
    auto* voices = e.add(new FakeModule(&e.audioMan, "Voice: Voices", 16, 0));
    voices->setChildInstanceCount(8);
    auto* a = new PatternModule(&e.audioMan, "A: A", 1000, 0xA5);
    auto* b = new PatternModule(&e.audioMan, "B: B", 24, 0x5A);
    voices->add(a);
    voices->add(b);
    e.engage();

    const int64_t stride = 1008 + 32;  // the whole child chain, rounded per block
    const int64_t withoutVoices =
        ZT_roundUp16(e.mainLoop->getDataSize()) + ZT_roundUp16(e.core->getDataSize()) + 16;
    EXPECT_EQ(e.dataSum, withoutVoices + 8 * stride);
    for (PatternModule* m : {a, b}) {
        EXPECT_EQ(m->getInstanceStride(), stride);
        EXPECT_EQ(m->getInstanceCount(), 8);
        const uint8_t* first = static_cast<uint8_t*>(m->getDataBlock(0));
        for (int k = 1; k < 8; ++k) {
            EXPECT_EQ(std::memcmp(first, first + k * stride, size_t(m->dataSize)), 0) << k;
        }
    }
    EXPECT_EQ(static_cast<uint8_t*>(a->getDataBlock(0))[999], 0xA5);
    EXPECT_EQ(static_cast<uint8_t*>(b->getDataBlock(0)),
              static_cast<uint8_t*>(a->getDataBlock(0)) + 1008);
}

TEST(AudioObjectParameters, TreeIndicesRunOverOwnChildrenThenSiblings) {
    ModuleProduct p;
    p.lfo->setParamCount(2);
    p.lfo->records = {parameterRecord("Rate", k_float, 0, 10, 1),
                      parameterRecord("Wave", k_integer, 0, 3, 0)};
    p.vcf->setParamCount(1);
    p.vcf->records = {parameterRecord("Cut", k_float, 0, 1, 0.5f)};
    p.out->setParamCount(1);
    p.out->records = {parameterRecord("Vol", k_float, 0, 1, 1)};
    p.engage();

    struct Case {
        int32_t treeIndex;
        const char* shortName;
        ZT_AudioObject* owner;
        uint32_t indexInModule;
    };
    // main: 3 own; PCore 50 (the usage words, then the 48 core parameters);
    // iCom 3; LFO1 2; VCC 1 (the bypass switch); VCF1 1; Out 1.
    const Case cases[] = {
        {0, "CcOp", p.mainLoop, 0},   {2, "RnDmB", p.mainLoop, 2}, {3, "ModU1", p.core, 0},
        {5, "SBase", p.core, 2},      {52, "MetaB", p.core, 49},   {53, "iMSG", p.interCom, 0},
        {55, "MSGqd", p.interCom, 2}, {56, "Rate", p.lfo, 0},      {57, "Wave", p.lfo, 1},
        {58, "#VCF1", p.circuit, 0},  {59, "Cut", p.vcf, 0},       {60, "Vol", p.out, 0},
    };
    EXPECT_EQ(p.mainLoop->countParameters(true), 61);
    for (const Case& c : cases) {
        ZT_parameter copy{};
        ASSERT_TRUE(p.mainLoop->copyParameterInfo(c.treeIndex, &copy)) << c.treeIndex;
        EXPECT_EQ(std::string(copy.shortName), c.shortName) << c.treeIndex;
        EXPECT_EQ(copy.moduleIndex, c.owner->getModuleIndex()) << c.treeIndex;
        EXPECT_EQ(copy.indexInModule, c.indexInModule) << c.treeIndex;
        EXPECT_EQ(p.mainLoop->getParameterInfoInTree(c.treeIndex)->shortName,
                  std::string(c.shortName));
    }
    ZT_parameter copy{};
    EXPECT_FALSE(p.mainLoop->copyParameterInfo(61, &copy));
    EXPECT_EQ(p.mainLoop->getParameterAddressInTree(-1), nullptr);
    EXPECT_EQ(p.mainLoop->getParameterAddressInTree(59), &p.vcf->state()->gain);
    EXPECT_EQ(p.mainLoop->getParameterAddressInTree(0), p.mainLoop->getParameterAddress(0));
}

TEST(AudioObjectParametersDeath, AMissingDeclaredRecordStopsTheProgram) {
    TestAudioMan am;
    FakeModule m(&am, "Bad: Bad");
    m.setParamCount(2);
    m.records = {parameterRecord("One", k_float, 0, 1, 0)};
    EXPECT_DEATH(m.getParameterInfoInTree(1),
                 "Object does not return ParameterInfo for declared numer of parameters");
}

TEST(AudioObjectParameters, ValuesAreReadAsTheirStoredType) {
    ModuleProduct p;
    p.engage();
    p.lfo->records = {parameterRecord("G", k_float, 0, 4, 1),
                      parameterRecord("V", k_target, -1, 99, -1),
                      parameterRecord("C", k_integer, 0, 9, 0)};
    p.lfo->state()->gain = 2.5f;
    const int32_t seven = 7;
    std::memcpy(&p.lfo->state()->value, &seven, 4);
    p.lfo->state()->choice = 3;
    EXPECT_EQ(p.lfo->getParameterValue(0), 2.5f);
    EXPECT_EQ(p.lfo->getParameterValue(1), 7.0f);  // a target id is an int32
    EXPECT_EQ(p.lfo->getParameterValue(2), 3.0f);
    EXPECT_EQ(p.lfo->getParameterValue(5), 0.0f);  // no address
}

TEST(AudioObjectParameters, SetAndGetGoThroughTheAudioManager) {
    TestAudioMan am;
    FakeModule m(&am, "M: M");
    m.setFirstParameterID(40);
    m.setParameter(2, 0.75f, false);
    m.setParameter(3, 1.0f, true);
    ASSERT_EQ(am.sets.size(), 2u);
    EXPECT_EQ(am.sets[0].index, 42);
    EXPECT_FALSE(am.sets[0].published);
    EXPECT_EQ(am.sets[0].value, 0.75f);
    ASSERT_EQ(am.hostCallbacks.size(), 1u);
    EXPECT_EQ(am.hostCallbacks[0], std::make_pair(1, 43));
    EXPECT_EQ(m.getParameter(0), 0.0f);  // id 40 is unknown to the test table
}

// The engine's generator, computed here from its definition with 64-bit
// arithmetic as an independent check.
struct ReferenceRandom {
    int32_t z = 0x0056CA39, w = 0x03E174BE;
    float next() {
        z = int32_t(uint32_t(int64_t(36969) * (z & 0xFFFF) + (z >> 16)));
        w = int32_t(uint32_t(int64_t(18000) * (w & 0xFFFF) + (w >> 16)));
        const uint32_t u = (uint32_t(z) << 16) + uint32_t(w);
        return float(u & 0x7FFFFF) / float(1 << 23);
    }
};

TEST(AudioObjectRandom, GeneratorFollowsItsDefinitionAndStaysInRange) {
    TestAudioMan am;
    ReferenceRandom ref;
    for (int i = 0; i < 100000; ++i) {
        const float r = am.nextRandom();
        ASSERT_EQ(r, ref.next()) << i;
        ASSERT_GE(r, 0.0f);
        ASSERT_LT(r, 1.0f);
    }
}

TEST(AudioObjectRandom, RandomizeMovesFloatsByTheAmountAndDrawsIntegers) {
    for (float amount : {0.0f, 40.0f, 100.0f}) {
        TestAudioMan am;
        FakeModule m(&am, "R: R");
        m.setParamCount(5);
        am.addParameter(0, 0, parameterRecord("F", k_float, -1, 1, 0), 0.5f);
        am.addParameter(0, 1, parameterRecord("I", k_integer, 0, 7, 2), 5.0f);
        am.addParameter(0, 2, parameterRecord("H", k_float, 0, 1, 0, ZT_ParamFlag_Hidden), 0.3f);
        am.addParameter(0, 3, parameterRecord("RO", k_integer, 0, 1, 0, ZT_ParamFlag_ReadOnly),
                        1.0f);
        am.addParameter(0, 4, parameterRecord("X", k_complexText, 0, 64, 1), 0.0f);
        m.randomize(amount);

        ReferenceRandom ref;
        const float target = -1.0f + 2.0f * ref.next();
        const float f = 0.5f + (target - 0.5f) * 0.01f * amount;
        const float g = ref.next() * 150.0f;
        float i = g > 100.0f ? 2.0f : 5.0f;
        if (amount > g) i = std::roundf(0.0f + 7.0f * ref.next());
        // Hidden, read-only and complex parameters are left alone.
        ASSERT_EQ(am.sets.size(), 2u) << amount;
        EXPECT_EQ(am.sets[0].index, 0);
        EXPECT_FLOAT_EQ(am.sets[0].value, f) << amount;
        EXPECT_EQ(am.sets[1].index, 1);
        EXPECT_EQ(am.sets[1].value, i) << amount;
        if (amount == 0.0f) {
            EXPECT_EQ(am.sets[0].value, 0.5f);
        }
    }
}

TEST(AudioObjectActivity, SourceGatedModulesRunOnlyWhileASourceIsUsed) {
    ModuleProduct p;
    p.lfo->addTypeBits(ZT_TYPE_ModSourceGated);
    p.engage();
    EXPECT_FALSE(p.lfo->isActive(0));
    p.info->usedSourceWords[0] = 0x3F800000u | 1u << 5;  // source 6: the LFO's second output
    EXPECT_TRUE(p.lfo->isActive(0));
    p.info->usedSourceWords[0] = 0x3F800000u | 1u << 3;  // source 4: not the LFO's
    EXPECT_FALSE(p.lfo->isActive(0));
    p.lfo->setForceActive(true);
    EXPECT_TRUE(p.lfo->isActive(0));
    p.lfo->setForceActive(false);
    EXPECT_FALSE(p.lfo->isActive(0));
    EXPECT_TRUE(p.out->isActive(0));  // not gated
}

TEST(AudioObjectActivity, BusyAndLatencyLookIntoNonCircuitSubtrees) {
    ModuleProduct p;
    p.engage();
    auto* holder = p.out;
    holder->changeBusyCount(true);
    EXPECT_TRUE(holder->isBusy());
    holder->changeBusyCount(false);
    EXPECT_FALSE(holder->isBusy());
    p.env->changeBusyCount(true);
    EXPECT_TRUE(p.env->isBusy());
    EXPECT_FALSE(p.circuit->isBusy());  // a circuit does not look into its children

    p.lfo->setLatency(16);
    p.vcf->setLatency(32);
    p.out->setLatency(4);
    EXPECT_EQ(p.mainLoop->getTotalLatency(), 52);
}

TEST(AudioObjectInObjects, TheFirstOfABlockStartsTheListLaterOnesChain) {
    TestAudioMan am;
    FakeModule host(&am, "H: H"), a(&am, "A: A"), b(&am, "B: B"), c(&am, "C: C");
    EXPECT_EQ(host.addInObject(&a, 1), nullptr);
    EXPECT_EQ(host.addInObject(&b, 1), &a);
    EXPECT_EQ(host.getFirstInObject(), &a);
    EXPECT_EQ(host.getLastInObject(), &b);
    EXPECT_EQ(host.addInObject(&c, 2), nullptr);  // a new block
    EXPECT_EQ(host.getFirstInObject(), &c);
}

TEST(AudioObjectSharedMemory, SharedGrownAndReleasedByTheLastHolder) {
    TestAudioMan am;
    auto* owner = new FakeModule(&am, "Own: Owner");
    auto* user = new FakeModule(&am, "Use: User");
    auto* other = new FakeModule(&am, "Oth: Other");
    auto* buffer = static_cast<uint8_t*>(owner->getSharedMemory(64));
    for (int i = 0; i < 64; ++i) EXPECT_EQ(buffer[i], 0);
    EXPECT_EQ(owner->getSharedMemory(32), buffer);  // big enough already
    ZT_SharedMemoryRec* rec = owner->getSharedMemoryRec();
    user->setSharedMemory(rec);
    EXPECT_EQ(rec->refCount, 2);
    other->getSharedMemory(8);
    testing::internal::CaptureStderr();
    other->setSharedMemory(rec);
    EXPECT_NE(testing::internal::GetCapturedStderr().find(
                  "Duplicate Shared Memory Pointer ERROR in Oth: Other"),
              std::string::npos);
    EXPECT_EQ(rec->refCount, 2);
    auto* grown = static_cast<uint8_t*>(user->getSharedMemory(256));
    EXPECT_EQ(rec->size, 256);
    EXPECT_EQ(grown[255], 0);
    delete owner;
    EXPECT_EQ(rec->refCount, 1);
    testing::internal::CaptureStderr();
    delete user;
    EXPECT_NE(testing::internal::GetCapturedStderr().find(
                  "Use: User deletes sharedMemoryRec of size 256"),
              std::string::npos);
    delete other;
}

TEST(AudioObjectChains, MembersAreLinkedDepthFirstBehindTheAudioManager) {
    ModuleProduct p;
    p.out->addTypeBits(ZT_TYPE_MidiChain);
    p.engage();
    // MIDI: main loop (0x20000), LFO1, Out. Gate: VCF1, ENV1.
    EXPECT_EQ(p.audioMan.getNextMidiLink(), static_cast<ZT_MidiEventChain*>(p.mainLoop));
    EXPECT_EQ(p.mainLoop->getNextMidiLink(), static_cast<ZT_MidiEventChain*>(p.lfo));
    EXPECT_EQ(p.lfo->getNextMidiLink(), static_cast<ZT_MidiEventChain*>(p.out));
    EXPECT_EQ(p.out->getNextMidiLink(), nullptr);
    EXPECT_EQ(p.audioMan.getNextGateLink(), static_cast<ZT_GateEventChain*>(p.vcf));
    EXPECT_EQ(p.vcf->getNextGateLink(), static_cast<ZT_GateEventChain*>(p.env));
    EXPECT_EQ(p.info->midiChain, static_cast<ZT_MidiEventChain*>(p.mainLoop));

    // An event handed to the head reaches every member once, in chain order.
    p.audioMan.ZT_MidiEventChain::forward(1, 0, 7.0f, 0.5f, 3);
    EXPECT_EQ(p.lfo->midiTypes, std::vector<int32_t>{1});
    EXPECT_EQ(p.out->midiTypes, std::vector<int32_t>{1});
    EXPECT_TRUE(p.env->midiTypes.empty());
}

TEST(AudioObjectMessages, StoreTableAndDiagnostics) {
    ModuleProduct p;
    p.engage();
    int32_t table[32];
    for (int i = 0; i < 32; ++i) table[i] = i * 3;
    p.audioMan.sendMessage(0, ZT_Message_StoreTable, 0, table);
    EXPECT_EQ(p.out->getTable()[31], 93);
    LogCapture log;
    p.audioMan.sendMessage(ZT_TYPE_AudioObject, ZT_Message_Diagnostics, 0, nullptr);
    EXPECT_NE(log.text().find("DataDiagnostics Object LFO1: LFO1:"), std::string::npos);
}

}  // namespace
