// Circuits: routing set-up, bypass and routing parameters, channel split,
// slices of 16-frame units, bypass cross-fades, active lists, run order,
// state copies of busy modules, modulation outputs and routes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <cstring>
#include <string>
#include <vector>

#include "ZentrixFrame/ZT_Messages.h"
#include "ZentrixFrame/ZT_ThreadContract.h"
#include "tests/ZentrixFrame/support/TestEngine.h"
#include "tests/support/TextChecks.h"

using ZT_Test::captureLog;
using ZT_Test::contains;
using ZT_Test::FakeModule;
using ZT_Test::TestAudioMan;
using ZT_Test::TestEngine;

namespace {

// main: Main Output
//   PCore: Core, iCom
//   VCC: Circuit (4 channels, base 2)
//     VCF1: Filter   2 channels, offsets 0/1, bypassable
//     ENV1: Env1     one source
//   Out: Output      2 channels, bypassable
struct CircuitEngine : TestEngine {
    // The order of the add calls fixes the record indices used below: in VCC, VCF1 is record 0 and
    // ENV1 record 1; in the main loop, PCore is 0, VCC 1 and Out 2. Adding a child in between
    // shifts the indices expected by the tests.
    explicit CircuitEngine(bool bypassableOut = true) {
        circuit = add(new ZT_CircuitObject(&audioMan, "VCC: Circuit", 4));
        // Child channel offsets count from this base, so offsets 0/1 of VCF1 become channels 2/3
        // and stay clear of channels 0/1, which Out processes.
        circuit->setChannelBase(2);
        vcf = new FakeModule(&audioMan, "VCF1: Filter");
        vcf->setNumChannels(2);
        vcf->setChannelOffsets(0, 1);
        vcf->addTypeBits(ZT_TYPE_Bypassable);
        circuit->add(vcf);
        env = new FakeModule(&audioMan, "ENV1: Env1");
        env->setModSourceCount(1);
        env->setBlockRecordCount(1);
        circuit->add(env);
        out = new FakeModule(&audioMan, "Out: Output");
        out->setNumChannels(2);
        if (bypassableOut) out->addTypeBits(ZT_TYPE_Bypassable);
        add(out);
    }
    void setGains(float g) {
        for (FakeModule* m : {vcf, env, out}) m->state()->gain = g;
    }
    // Sets the value word of a bypass parameter and tells its circuit, as the
    // parameter manager does.
    void setBypass(ZT_CircuitObject* c, int32_t localIndex, int32_t value) {
        *static_cast<int32_t*>(c->getParameterAddress(localIndex)) = value;
        float v = float(value), sr = 44100.0f;
        c->parameterChanged(localIndex, v, sr);
    }
    // The cast is unchecked, so the module's parent must be a circuit. The main loop qualifies,
    // which is why this also works for Core and Out.
    ZT_RoutingRecord* recordOf(ZT_AudioObject* m) {
        return static_cast<ZT_CircuitObject*>(m->parentObject())->findRecord(m);
    }
    ZT_CircuitObject* circuit;
    FakeModule *vcf, *env, *out;
};

TEST(CircuitSetUp, OneRecordPerChildWithItsBlocksChannelsAndProcessFunction) {
    CircuitEngine e;
    e.engage();
    ZT_CircuitState* s = e.circuit->getState();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->routedCount, 2);
    EXPECT_EQ(s->runCount, 2);
    EXPECT_EQ(s->circuitIndex, 1);
    EXPECT_EQ(s->runOrder[0], 0);
    EXPECT_EQ(s->runOrder[1], 1);
    // The work area starts directly behind the state block, so its address follows from the
    // block's start plus its size.
    EXPECT_EQ(s->workArea,
              static_cast<uint8_t*>(e.circuit->getStateBlock()) + e.circuit->getStateSize());
    struct Case {
        FakeModule* m;
        uint8_t in, out;
    };
    // Base 2 plus offsets 0 and 1 gives VCF1 channels 2 and 3. ENV1 sets no offsets and gets the
    // base for both.
    const Case cases[] = {{e.vcf, 2, 3}, {e.env, 2, 2}};
    for (int i = 0; i < 2; ++i) {
        const ZT_RoutingRecord& r = s->records[i];
        EXPECT_EQ(r.module, cases[i].m);
        EXPECT_EQ(r.process, &FakeModule::processFn);
        EXPECT_EQ(r.dataBlock, cases[i].m->getDataBlock(0));
        EXPECT_EQ(r.stateBlock, cases[i].m->getStateBlock());
        EXPECT_EQ(r.inputChannel, cases[i].in);
        EXPECT_EQ(r.outputChannel, cases[i].out);
        EXPECT_EQ(r.flags, 3);
        EXPECT_EQ(r.setUp, 1);
        EXPECT_FLOAT_EQ(r.fadeTime, 0.1854f);
        EXPECT_EQ(r.fadeRunning, 0);
    }
    // The circuit's data block points behind itself.
    auto* data = static_cast<ZT_CircuitData*>(e.circuit->getDataBlock(0));
    EXPECT_EQ(data->behind, reinterpret_cast<uint8_t*>(data) + sizeof(ZT_CircuitData));
}

// Two limits are checked when a child is added: its channel count against the circuit's, and the
// number of records the circuit can hold.
TEST(CircuitSetUp, ChildrenThatDoNotFitAreRefused) {
    CircuitEngine e;
    auto* wide = new FakeModule(&e.audioMan, "Wide: Wide");
    wide->setNumChannels(6);
    const std::string log = captureLog([&] { e.circuit->add(wide); });
    EXPECT_TRUE(
        contains(log,
                 "CIRCUIT ERROR: AudioObject Wide: Wide needs more Channels than available! "
                 "6 vs 4"));
    // A refused child gets no parent and uses up no record, so a null parent is how the caller
    // learns that it must delete the object itself.
    EXPECT_EQ(wide->getParent(), nullptr);
    EXPECT_EQ(e.circuit->getRoutedCount(), 2);
    delete wide;  // its creator still owns it

    // The active list holds 63 records and its terminator.
    std::vector<FakeModule*> refused;
    captureLog([&] {
        for (int i = 0; i < 70; ++i) {
            auto* m = new FakeModule(&e.audioMan, ("M" + std::to_string(i) + ": M").c_str(), 0, 0);
            e.circuit->add(m);
            if (!m->getParent()) refused.push_back(m);
        }
    });
    EXPECT_EQ(e.circuit->getRoutedCount(), ZT_CircuitObject::kMaxRouted);
    // The fixture already uses 2 of the 63 records, so 61 of the 70 new modules fit and 9 are
    // refused.
    EXPECT_EQ(refused.size(), 70u - 61u);
    for (FakeModule* m : refused) delete m;
}

TEST(CircuitParameters, BypassSwitchPerBypassableChild) {
    CircuitEngine e;
    e.engage();
    ZT_parameter* p = e.circuit->getParameterInfo(0);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(std::string(p->shortName), "#VCF1");
    EXPECT_EQ(std::string(p->longName), "Active #VCF1");
    EXPECT_EQ(p->type, k_integer);
    EXPECT_EQ(p->maxValue, 1.0f);
    EXPECT_EQ(p->defaultValue, 1.0f);
    EXPECT_EQ(p->flags, 0x84u);
    const ZT_ValueName* names = nullptr;
    ASSERT_EQ(e.circuit->getValueStrings(0, names), 2);
    EXPECT_EQ(std::string(names[0]), "Off");
    EXPECT_EQ(std::string(names[1]), "On");
    // The parameter's address is the value word inside the circuit's state, and the pair beside it
    // names the record that the switch controls.
    EXPECT_EQ(e.circuit->getParameterAddress(0), &e.circuit->getState()->bypassPairs[0].value);
    EXPECT_EQ(e.circuit->getState()->bypassPairs[0].record, 0);
    // ENV1 lacks the bypassable type bit and so adds no parameter, which leaves VCF1's switch as
    // the single one.
    EXPECT_EQ(e.circuit->getParamCount(), 1);
    // The main loop's own three come first.
    EXPECT_EQ(std::string(e.mainLoop->getParameterInfo(3)->shortName), "#Out");
    EXPECT_EQ(e.mainLoop->getParamCount(), 4);
}

// Local indices run in a fixed order: routing selectors first, then bypass switches, then the sync
// trigger. With three selectors, VCF1's switch therefore moves from index 0 to 3 and the trigger
// lands on 4.
TEST(CircuitParameters, RoutingSelectorsSyncTriggerAndTheirHooks) {
    CircuitEngine e;
    const ZT_ValueName routes[3] = {"Serial", "Parallel", "Split"};
    // The arguments are the number of choices, the long name and the default; the result is the
    // selector's index. Three choices give a maximum value of 2. An empty name is replaced by a
    // numbered one, where the first selector carries no number.
    EXPECT_EQ(e.circuit->addRoutingParameter(3, "", 1), 0);
    EXPECT_EQ(e.circuit->addRoutingParameter(2, "", 0), 1);
    EXPECT_EQ(e.circuit->addRoutingParameter(4, "Filter Order", 2), 2);
    e.circuit->setRoutingValueNames(0, routes);
    e.circuit->setSyncTrigger(true);
    e.engage();

    struct Case {
        int32_t index;
        const char *shortName, *longName;
        float maximum, defaultValue;
        uint32_t flags;
    };
    const Case cases[] = {
        {0, "CrcR", "Circuit Routing ", 2, 1, 0x84}, {1, "CrcR2", "Circuit Routing 2", 1, 0, 0x84},
        {2, "CrcR3", "Filter Order", 3, 2, 0x84},    {3, "#VCF1", "Active #VCF1", 1, 1, 0x84},
        {4, "CiTr", "Sync Trigger", 1, 1, 0x104},
    };
    EXPECT_EQ(e.circuit->getParamCount(), 5);
    for (const Case& c : cases) {
        ZT_parameter* p = e.circuit->getParameterInfo(c.index);
        ASSERT_NE(p, nullptr) << c.index;
        EXPECT_EQ(std::string(p->shortName), c.shortName);
        EXPECT_EQ(std::string(p->longName), c.longName);
        EXPECT_EQ(p->maxValue, c.maximum);
        EXPECT_EQ(p->defaultValue, c.defaultValue);
        EXPECT_EQ(p->flags, c.flags);
    }
    const ZT_ValueName* names = nullptr;
    EXPECT_EQ(e.circuit->getValueStrings(0, names), 3);
    EXPECT_EQ(std::string(names[2]), "Split");
    // Selector 1 was given no value names, so the count is 0 although it has two choices.
    EXPECT_EQ(e.circuit->getValueStrings(1, names), 0);
    EXPECT_EQ(e.circuit->getParameterAddress(4), nullptr);  // the sync trigger has no storage

    // Engage set every routing selector to its default through its hook.
    EXPECT_EQ(e.audioMan.routingChanges.size(), 3u);
    // The changes made by engage are dropped here so that the next size check counts just the one
    // change below.
    e.audioMan.routingChanges.clear();
    *static_cast<int32_t*>(e.circuit->getParameterAddress(1)) = 1;
    int32_t index = 1;
    float v = 1, sr = 44100;
    e.circuit->parameterChanged(index, v, sr);
    ASSERT_EQ(e.audioMan.routingChanges.size(), 1u);
    EXPECT_EQ(e.audioMan.routingChanges[0], std::make_pair(e.circuit, 1));
    EXPECT_EQ(e.circuit->getRoutingValue(1), 1);
    // With the sync trigger on, a change of its index is no bypass error.
    index = 4;
    EXPECT_FALSE(contains(captureLog([&] { e.circuit->parameterChanged(index, v, sr); }), "ALERT"));

    // Room for 8 routing selectors.
    for (int i = 3; i < 8; ++i) e.circuit->addRoutingParameter(2, "", 0);
    int32_t ninth = 0;
    const std::string log = captureLog([&] { ninth = e.circuit->addRoutingParameter(2, "", 0); });
    EXPECT_EQ(ninth, -1);
    EXPECT_TRUE(contains(log, "CIRCUIT ERROR"));
}

TEST(CircuitParameters, BypassInfoForANonBypassIndexIsLogged) {
    CircuitEngine e;
    e.engage();
    // This circuit has one bypass switch at index 0 and no sync trigger, so index 5 matches
    // nothing. The call must log this and return.
    int32_t index = 5;
    float v = 0, sr = 44100;
    EXPECT_TRUE(contains(captureLog([&] { e.circuit->parameterChanged(index, v, sr); }),
                         "ALERT: ZT_CircuitObject got bypass info for non-existing Module"));
}

// Four circuit channels divided by a two-channel module make two groups. One module object then
// serves two records, each with its own channels and its own part of the data block.
TEST(CircuitSetUp, ChannelSplitGivesOneRecordPerChannelGroup) {
    TestEngine e;
    auto* c = e.add(new ZT_CircuitObject(&e.audioMan, "Split: Split", 4));
    c->setChannelSplit(true);
    auto* stereo = new FakeModule(&e.audioMan, "St: Stereo", 48);
    stereo->setNumChannels(2);
    stereo->addTypeBits(ZT_TYPE_ChannelSplit);
    c->add(stereo);
    e.engage();
    EXPECT_EQ(stereo->getDataMultiplicity(), 2);
    // The size is counted in 4-byte words: two groups of 48 bytes are 96 bytes, or 24 words.
    EXPECT_EQ(stereo->getDataWords() * 4, 2 * 48);
    ZT_CircuitState* s = c->getState();
    ASSERT_EQ(s->routedCount, 2);
    for (int j = 0; j < 2; ++j) {
        EXPECT_EQ(s->records[j].module, stereo);
        EXPECT_EQ(s->records[j].inputChannel, 2 * j);
        EXPECT_EQ(s->records[j].outputChannel, 2 * j);
        // The copies lie one after the other, so group 1 starts 48 bytes behind group 0.
        EXPECT_EQ(s->records[j].dataBlock, static_cast<uint8_t*>(stereo->getDataBlock(0)) + 48 * j);
    }
}

TEST(CircuitRun, ModulesRunOverTheSliceOfWholeUnits) {
    CircuitEngine e;
    e.engage();
    e.setGains(1.0f);
    e.out->state()->gain = 0.5f;
    // A ramp starting at 1 gives each frame its own nonzero value, so a frame that is halved
    // wrongly or missed shows up with its index.
    for (int i = 0; i < ZT_CHUNK_FRAMES; ++i) e.bus(0)[i] = e.bus(1)[i] = float(i + 1);
    e.mainRecord.sliceTag = 7;
    e.renderSlice(1, 2);  // frames 16 to 47

    for (FakeModule* m : {e.vcf, e.env, e.out}) {
        ASSERT_EQ(m->calls.size(), 1u) << m->getName();
        EXPECT_EQ(m->calls[0].firstUnit, 1);
        EXPECT_EQ(m->calls[0].unitCount, 2);
        // The tag is set on the main record alone, yet VCF1 and ENV1 inside the nested circuit
        // must see it too.
        EXPECT_EQ(m->calls[0].sliceTag, 7) << m->getName();
        EXPECT_EQ(m->calls[0].stateBlock, m->getStateBlock());
    }
    auto* data = static_cast<ZT_CircuitData*>(e.circuit->getDataBlock(0));
    EXPECT_EQ(data->firstUnit, 1);
    EXPECT_EQ(data->unitCount, 2);
    // Out halves channels 0 and 1 inside the slice only.
    for (int i = 0; i < ZT_CHUNK_FRAMES; ++i) {
        const bool inSlice = i >= 16 && i < 48;
        // For example, frame 16 holds 17 and becomes 8.5, while frame 15 keeps its 16. VCF1 has no
        // part in this, as it works on channels 2 and 3.
        ASSERT_EQ(e.bus(0)[i], inSlice ? float(i + 1) * 0.5f : float(i + 1)) << i;
    }
    // The counter advances by the number of units rendered, here 2, and not to the end position of
    // the slice, which would be 3.
    EXPECT_EQ(e.info->unitCounter, 2);
}

TEST(CircuitRun, ModulationOutputsAreGatheredAtTheEndOfTheSlice) {
    CircuitEngine e;
    e.engage();
    e.env->laneValue = 0.25f;
    e.renderSlice(0, 4);
    const int32_t k = e.env->getFirstModSource();
    EXPECT_EQ(e.info->currentValues[k], 0.25f);

    // A lane still holding -5 was not written by its owner: logged, read as 0.
    e.env->setModSourceCount(0);  // the module stops writing its lane
    // A lane has four values per unit, so 16 entries cover the four units of a whole chunk.
    std::fill(e.info->lane(k), e.info->lane(k) + 16, -5.0f);
    e.env->setModSourceCount(1);
    // The check goes by value: a lane that reads -5 at the end of the slice is treated as
    // unwritten, so the fake module can provoke it by writing -5 itself.
    e.env->laneValue = -5.0f;
    const std::string log = captureLog([&] { e.renderSlice(0, 4); });
    EXPECT_TRUE(contains(
        log, "ALERT! ModSource value <-> buffer section mismatch ENV1: Env1 " + std::to_string(k)));
    EXPECT_EQ(e.info->currentValues[k], 0.0f);
}

// The cross-fade of a bypass switch, checked frame by frame against the
// plain definition: x rises by 1 / int(sample rate * 0.1854) per frame, the
// output is (1 - x) * processed + x * input, and once x passes 1 the output
// is the input.
TEST(CircuitBypass, FadeToBypassLastsTheFadeTimeAndEndsOnTheInput) {
    CircuitEngine e;
    e.engage(44100.0);
    e.setGains(1.0f);
    e.out->state()->gain = 0.5f;
    // 44100 * 0.1854 is about 8176.1, and the conversion cuts it to whole frames. The ramp step is
    // derived from this integer, not from the exact product.
    const int32_t fadeFrames = int32_t(44100 * 0.1854f);
    ASSERT_EQ(fadeFrames, 8176);

    e.setBypass(e.mainLoop, 3, 0);  // "#Out" off
    ZT_RoutingRecord* r = e.recordOf(e.out);
    // The active flag drops at once, while the fade still needs the module's output. The record
    // stays in the active list because its fade is running.
    EXPECT_FALSE(r->isActive());
    EXPECT_EQ(r->fadeRunning, 1);
    EXPECT_EQ(r->fadeValue, 0.0f);
    EXPECT_EQ(r->fadeDirection, 1);
    // The audio side works from the active list, so the list is rebuilt after the switch and
    // before the next slice.
    e.refreshActiveList();

    int64_t frame = 0;
    int chunks = 0;
    double worst = 0.0;
    // The chunk limit ends the loop if the fade never finishes; the count check below then fails
    // instead of the test hanging.
    while (r->fadeRunning && chunks < 200) {
        for (int i = 0; i < ZT_CHUNK_FRAMES; ++i) {
            // The phase continues over chunk borders through the running frame count, so the input
            // itself has no jumps.
            e.bus(0)[i] = float(std::sin(0.01 * double(frame + i)));
        }
        // Out overwrites the bus in place, so the input has to be kept to compute the expected mix
        // afterwards.
        std::vector<float> input(e.bus(0), e.bus(0) + ZT_CHUNK_FRAMES);
        e.renderSlice(0, 4);
        for (int i = 0; i < ZT_CHUNK_FRAMES; ++i, ++frame) {
            // Frame 0 has x = 0 and is purely processed. At frame 4088 x is 0.5, which gives 0.5 *
            // 0.5 + 0.5 = 0.75 of the input.
            const double x = std::min(1.0, double(frame) / fadeFrames);
            const double expected = x >= 1.0
                                        ? input[size_t(i)]
                                        : (1 - x) * 0.5 * input[size_t(i)] + x * input[size_t(i)];
            worst = std::max(worst, std::fabs(expected - e.bus(0)[i]));
        }
        ++chunks;
    }
    EXPECT_LT(worst, 1e-4);
    // 8176 frames = 127 chunks and 48 frames: the 128th chunk crosses.
    EXPECT_EQ(chunks, 128);
    EXPECT_EQ(r->fadeValue, 1.0f);
    EXPECT_EQ(r->fadeRunning, 0);

    // Fully bypassed: the record leaves the active list, the input passes.
    e.refreshActiveList();
    const size_t calls = e.out->calls.size();
    e.bus(0)[0] = 0.8f;
    e.renderSlice(0, 4);
    // An unchanged call count shows that the module is skipped altogether, not run with its result
    // thrown away.
    EXPECT_EQ(e.out->calls.size(), calls);
    EXPECT_EQ(e.bus(0)[0], 0.8f);
}

TEST(CircuitBypass, SwitchingBackBeforeASliceRanStopsTheFadeAndPrepares) {
    CircuitEngine e;
    e.engage();
    ZT_RoutingRecord* r = e.recordOf(e.vcf);
    e.setBypass(e.circuit, 0, 0);
    EXPECT_EQ(r->fadeRunning, 1);
    const int prepares = e.vcf->prepares;
    e.setBypass(e.circuit, 0, 1);
    EXPECT_TRUE(r->isActive());
    // No slice was rendered between the two switches, so the fade value is still 0, the active
    // end. There is nothing to fade back from, and the module is prepared right away.
    EXPECT_EQ(r->fadeRunning, 0);
    EXPECT_EQ(e.vcf->prepares, prepares + 1);
    // An unchanged value does nothing.
    e.setBypass(e.circuit, 0, 1);
    EXPECT_EQ(e.vcf->prepares, prepares + 1);
}

TEST(CircuitBypass, TurningMidFadeKeepsTheReachedValueAndLinkedModulesFollow) {
    CircuitEngine e;
    e.engage(44100.0);
    // The link is set before the switch because the change is passed on to linked modules while
    // the parameter change is handled.
    e.out->linked = {e.core};
    e.setBypass(e.mainLoop, 3, 0);
    ZT_RoutingRecord* out = e.recordOf(e.out);
    ZT_RoutingRecord* core = e.recordOf(e.core);
    EXPECT_EQ(core->fadeRunning, 1);  // linked: same switch, same fade
    EXPECT_FALSE(core->isActive());
    e.refreshActiveList();
    for (int i = 0; i < 10; ++i) e.renderSlice(0, 4);
    const float reached = out->fadeValue;
    // Ten chunks of 64 frames are 640 frames, so the fade has reached about 0.078.
    EXPECT_NEAR(reached, 640.0 / 8176.0, 1e-5);
    e.setBypass(e.mainLoop, 3, 1);
    // Turning round changes the direction alone. Resetting the value to either end would make the
    // output jump.
    EXPECT_EQ(out->fadeValue, reached);
    EXPECT_EQ(out->fadeDirection, 0);
    EXPECT_EQ(out->fadeRunning, 1);
    e.renderSlice(0, 4);
    EXPECT_NEAR(out->fadeValue, reached - 64.0 / 8176.0, 1e-5);
}

// A switch to active that the audio thread first sees in a later unit
// starts at the active end: the module's output is its processed signal,
// not its input.
TEST(CircuitBypass, LateActivationGivesTheProcessedOutput) {
    CircuitEngine e;
    e.engage(44100.0);
    e.setGains(1.0f);
    e.out->state()->gain = 0.5f;
    ZT_RoutingRecord* r = e.recordOf(e.out);
    e.setBypass(e.mainLoop, 3, 0);
    // The end state of a fade is written by hand, which saves rendering the 128 chunks that a real
    // fade takes.
    r->fadeRunning = 0;  // fully bypassed
    r->fadeValue = 1.0f;
    e.refreshActiveList();
    e.renderSlice(0, 4);

    e.setBypass(e.mainLoop, 3, 1);  // requested at this unit ...
    e.renderSlice(0, 4);            // ... but the record is not in the list yet
    e.refreshActiveList();
    for (int i = 0; i < ZT_CHUNK_FRAMES; ++i) e.bus(0)[i] = 1.0f;
    // The count is taken after the switch, so the one further prepare expected below comes from
    // the slice that first sees the record.
    const int prepares = e.out->prepares;
    e.renderSlice(0, 4);
    EXPECT_EQ(r->fadeRunning, 0);
    EXPECT_EQ(r->fadeValue, 0.0f);
    EXPECT_EQ(e.out->prepares, prepares + 1);
    // With input 1 and gain 0.5, a fade starting at the bypassed end would give values near 1. The
    // value 0.5 in the first frame already proves that the fade was skipped.
    for (int i = 0; i < ZT_CHUNK_FRAMES; ++i) ASSERT_EQ(e.bus(0)[i], 0.5f) << i;
}

TEST(CircuitRun, ActiveListHoldsActiveAndFadingRecordsAndChildCircuitsRefresh) {
    CircuitEngine e;
    e.engage();
    ZT_CircuitState* main = e.mainLoop->getState();
    // PCore, VCC, Out.
    EXPECT_EQ(main->activeList[0], 0);
    EXPECT_EQ(main->activeList[1], 1);
    EXPECT_EQ(main->activeList[2], 2);
    // 0xFF ends the list. Record indices stay below 63, so it can't be mistaken for one.
    EXPECT_EQ(main->activeList[3], 0xFF);
    EXPECT_EQ(e.circuit->getState()->activeList[2], 0xFF);

    // Clearing the flag directly starts no fade, so the record leaves the list at the next
    // refresh, unlike VCF1, which is switched off through its parameter below.
    e.recordOf(e.core)->flags &= ~ZT_ROUTE_Active;
    e.core->changeBusyCount(true);
    e.circuit->changeBusyCount(true);
    e.setBypass(e.circuit, 0, 0);  // VCF1 fading
    e.recordOf(e.env)->flags &= ~ZT_ROUTE_Active;
    e.refreshActiveList();
    // PCore is gone and the rest move up: VCC (1) and Out (2) fill places 0 and 1, and the
    // terminator follows at 2. The busy list uses the same places, so its entry 0 belongs to VCC.
    EXPECT_EQ(main->activeList[0], 1);
    EXPECT_EQ(main->busyList[0], 0);  // a circuit is never marked busy
    EXPECT_EQ(main->activeList[2], 0xFF);
    EXPECT_EQ(e.circuit->getState()->activeList[0], 0);
    EXPECT_EQ(e.circuit->getState()->activeList[1], 0xFF);

    EXPECT_TRUE(e.circuit->isActive(0));
    // VCF1 is still listed for its fade but counts as inactive: the answer follows the flag, not
    // the list.
    EXPECT_FALSE(e.circuit->isActive(e.vcf->getModuleIndex()));
    EXPECT_FALSE(e.circuit->isActive(e.env->getModuleIndex()));
    EXPECT_FALSE(e.circuit->isActive(99));
    EXPECT_FALSE(e.vcf->isActive(0));  // its circuit reports it inactive
}

TEST(CircuitRun, RunOrderCanBeReplaced) {
    CircuitEngine e;
    e.engage();
    // This empties the run order and keeps the records, so setModule can still find them by name
    // and append them in a new order.
    e.circuit->setRunCount(0);
    e.circuit->setModule("ENV1: Env1", 3, 0);
    const std::string unknown = captureLog([&] { e.circuit->setModule("Nope: Nope", 0, 0); });
    EXPECT_TRUE(contains(unknown, "ZT_CircuitObject::setModule( 'Nope: Nope' ) failed"));
    ZT_CircuitState* s = e.circuit->getState();
    ASSERT_EQ(s->runCount, 1);
    EXPECT_EQ(s->runOrder[0], 1);
    // The channel is taken as given: 3 stays 3, without the circuit's base of 2 added.
    EXPECT_EQ(s->records[1].inputChannel, 3);
    e.renderSlice(0, 1);
    EXPECT_TRUE(e.vcf->calls.empty());
    EXPECT_EQ(e.env->calls.size(), 1u);

    // The run order has one place per record.
    e.circuit->setModule("VCF1: Filter", 0, 0);
    // Both places are taken now, by ENV1 and VCF1. A further entry must be refused even though the
    // name is known, and the count stays at 2.
    const std::string full = captureLog([&] { e.circuit->setModule("VCF1: Filter", 0, 0); });
    EXPECT_TRUE(contains(full, "failed"));
    EXPECT_EQ(s->runCount, 2);
}

TEST(CircuitRun, ABusyModuleWorksOnACopyOfItsStateForOneCall) {
    CircuitEngine e;
    e.engage();
    e.vcf->changeBusyCount(true);
    e.vcf->state()->gain = 0.25f;
    // The busy mark reaches the renderer through the lists, so a refresh is needed between the
    // change of the count and the slice.
    e.refreshActiveList();
    e.renderSlice(0, 4);
    ASSERT_EQ(e.vcf->calls.size(), 1u);
    EXPECT_NE(e.vcf->calls[0].stateBlock, e.vcf->getStateBlock());
    EXPECT_EQ(static_cast<FakeModule::State*>(e.vcf->calls[0].stateBlock)->gain, 0.25f);
    // The record points to the copy at most for the duration of the call; afterwards it must refer
    // to the module's own block again.
    EXPECT_EQ(e.recordOf(e.vcf)->stateBlock, e.vcf->getStateBlock());

    // A state block too large for the copy is logged and used in place.
    e.vcf->stateSize = ZT_CircuitObject::kScratchBytes + 16;
    const std::string log = captureLog([&] { e.renderSlice(0, 4); });
    EXPECT_TRUE(contains(log,
                         "ALERT! ZT_CircuitObject::runModule param size of VCF1: Filter "
                         "larger than sizeof tmpParams: 8208"));
    EXPECT_EQ(e.vcf->calls[1].stateBlock, e.vcf->getStateBlock());
}

TEST(CircuitRun, ProcessFunctionsAreAskedAgainOnMessage16) {
    CircuitEngine e;
    e.engage();
    ZT_RoutingRecord* r = e.recordOf(e.env);
    r->process = nullptr;
    e.recordOf(e.vcf)->process = nullptr;
    // The state block passed along selects the record: ENV1's function is fetched again, while
    // VCF1's record keeps its null pointer until finishSetup goes over the records.
    e.audioMan.sendMessage(0, ZT_Message_ProcessFunctionChanged, 0, e.env->getStateBlock());
    EXPECT_EQ(r->process, &FakeModule::processFn);
    EXPECT_EQ(e.recordOf(e.vcf)->process, nullptr);
    e.circuit->finishSetup();
    EXPECT_EQ(e.recordOf(e.vcf)->process, &FakeModule::processFn);
}

// Routes that target a circuit are applied with the lane value at the end
// of the slice and restored afterwards, also when no child runs.
TEST(CircuitRoutes, AppliedBeforeAndRestoredAfterTheSlice) {
    ZT_RenderLayout layout;
    layout.blockRecords = 3;
    layout.busChannels = 2;
    layout.matrixSlots = 2;
    layout.circuits = 1;
    // The 16 spare bytes let the start be rounded up to a 16-byte boundary, which uses at most 15
    // of them. The vector must outlive info, as it owns the memory.
    std::vector<uint8_t> storage(ZT_RenderInfo::arenaPartSize(layout) + 16, 0);
    auto* info =
        reinterpret_cast<ZT_RenderInfo*>((uintptr_t(storage.data()) + 15) & ~uintptr_t(15));
    // The areas have to be placed before routes, lanes or circuit lists are touched, since they
    // are reached through the layout set here.
    info->placeAreas(layout);
    ZT_CircuitState state{};
    state.circuitIndex = 0;

    float cutoff = 0.2f, resonance = 0.9f;
    // source, target id, depth, via source, via amount, target, saved,
    // written, applied, scale, minimum, maximum
    info->routes[0] = ZT_ModRoute{1, 0, 2.0f, 0, 0, &cutoff, 0, 0, 0, 1.0f, 0.0f, 1.0f, {}};
    info->routes[1] = ZT_ModRoute{1, 1, 1.0f, 2, 50.0f, &resonance, 0, 0, 0, 0.5f, 0.0f, 1.0f, {}};
    info->circuitApplyCounts[0] = 2;
    // Entries are indices into routes, and separate lists say what is applied and what is restored
    // for circuit 0.
    info->circuitApplyEntries[0] = 0;
    info->circuitApplyEntries[1] = 1;
    info->circuitRestoreCounts[0] = 2;
    info->circuitRestoreEntries[0] = 0;
    info->circuitRestoreEntries[1] = 1;
    // Two units of four lane values each end at index 2 * 4 - 1 = 7, the value that applyRoutes
    // reads.
    info->lane(1)[7] = 0.3f;  // end of a slice of units 0 and 1
    info->lane(2)[7] = 0.4f;

    ZT_CircuitObject::applyRoutes(&state, 0, 2, info);
    // The sum is 0.2 + 0.6 = 0.8, which lies inside the route's range of 0 to 1 and is not
    // clamped.
    EXPECT_FLOAT_EQ(cutoff, 0.2f + 2.0f * 1.0f * 0.3f);
    // With a via source: u = 50 %, w = 0.4: 0.9 + 0.5 * (0.5 * 0.4 + 0.5) * 0.3, clamped to 1.
    EXPECT_FLOAT_EQ(resonance, 1.0f);
    EXPECT_EQ(info->routes[0].applied, 1);
    resonance = 0.95f;  // a module wrote its own value meanwhile: it stays
    ZT_CircuitObject::restoreRoutes(&state, info);
    EXPECT_FLOAT_EQ(cutoff, 0.2f);
    // Restoring compares the target with the value the route wrote. It finds 0.95 instead of 1, so
    // the saved 0.9 is not put back, yet the applied mark is still cleared.
    EXPECT_FLOAT_EQ(resonance, 0.95f);
    EXPECT_EQ(info->routes[0].applied, 0);
    EXPECT_EQ(info->routes[1].applied, 0);
}

TEST(CircuitThreadContractDeath, RenderPathOutsideRenderIsCaught) {
    CircuitEngine e;
    e.engage();
    // The call bypasses renderSlice, so the thread is not marked as rendering. The death test runs
    // the statement in a child process and matches its error output against the pattern.
    EXPECT_DEATH(e.mainRecord.process(0, 1, &e.mainRecord, e.info),
                 "Thread contract broken at .*: expected the audio thread");
}

}  // namespace
