// The parameter manager's XY axes and meta targets, and the modulation
// source usage words, over the test product.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ZentrixFrame/ZT_Messages.h"
#include "ZentrixFrame/ZT_ModuleRecords.h"
#include "ZentrixFrame/ZT_ParaMan.h"
#include "ZentrixFrame/ZT_RenderInfo.h"
#include "tests/ZentrixFrame/support/TestEngine.h"

using ZT_Test::FakeModule;
using ZT_Test::makeRecord;
using ZT_Test::TestEngine;

namespace {

// Two axes (one pad) with one meta target each; "Osc1" offers a float
// target of range 0..100 ("Gain") and an integer one ("Mode").
struct XYEngine : TestEngine {
    XYEngine() {
        audioMan.setXYLayout(2, 1);
        osc = add(new FakeModule(&audioMan, "Osc1: Oscillator"));
        osc->setParamCount(3);
        osc->records = {makeRecord("Gain", "Gain", k_float, 0, 100, 10),
                        makeRecord("Cut", "Cutoff", k_float, 0, 100, 0),
                        makeRecord("Mode", "Mode", k_integer, 0, 3, 0)};
        engage();
        processParameters(1);
        first = core->getFirstParameterID();
        gain = audioMan.getParameterID("Osc1", "Gain");
    }
    // Local index of the manager -> engine-wide id.
    int32_t id(int32_t local) const { return first + local; }
    void setNow(int32_t parameter, float v) {
        core->queueParameterChange(parameter, true, v, 44100);
    }
    FakeModule* osc;
    int32_t first = 0, gain = -1;
};

TEST(ParaManXY, AxesMetaTriplesAndUsageWordsComeFirst) {
    XYEngine e;
    EXPECT_EQ(e.core->getParamCount(), 2 + 3 * 2 * 1 + 2 + 48);
    struct Case {
        const char *shortName, *longName;
        int32_t type;
        float minimum, maximum, defaultValue;
    };
    const Case cases[] = {
        {"X_1", "X1", k_xyAxis, -100, 100, 0},
        {"Y_1", "Y1", k_xyAxis, -100, 100, 0},
        {"MT11", "XY1 TargetX1", k_target, -1, 0, -1},
        {"ML11", "XY1 Right1", k_float, -100, 100, 50},
        {"MR11", "XY1 Left1", k_float, -100, 100, -50},
        {"MT21", "XY1 TargetY1", k_target, -1, 0, -1},
        {"ML21", "XY1 Up1", k_float, -100, 100, 50},
        {"MR21", "XY1 Down1", k_float, -100, 100, -50},
        {"ModU1", "Mod usage1", k_meter, 1, 2, 1},
        {"ModU2", "Mod usage2", k_meter, 1, 2, 1},
    };
    for (int32_t local = 0; local < 10; ++local) {
        const Case& c = cases[local];
        const ZT_parameter* r = e.core->getRecord(e.id(local));
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(std::string(r->shortName), c.shortName) << local;
        EXPECT_EQ(std::string(r->longName), c.longName) << local;
        EXPECT_EQ(r->type, c.type) << local;
        EXPECT_EQ(r->minValue, c.minimum) << local;
        // A target selector reaches every parameter.
        EXPECT_EQ(r->maxValue,
                  c.type == k_target ? float(e.core->getParameterCount() - 1) : c.maximum)
            << local;
        EXPECT_EQ(r->defaultValue, c.defaultValue) << local;
    }
    // Axes carry their axis number and the manager's module index.
    EXPECT_EQ(e.core->getRecord(e.id(1))->indexInModule, 1u);
    EXPECT_EQ(e.core->getRecord(e.id(1))->moduleIndex, e.core->getModuleIndex());
    EXPECT_EQ(e.core->getRecord(e.id(10))->shortName, std::string("SBase"));
}

TEST(ParaManXY, AnAxisOffsetsItsTargetsStorageOnlyAndBothOffsetsAdd) {
    XYEngine e;
    // Meta targets are chosen through their selector parameters.
    e.audioMan.setParameterValue(e.id(2), false, float(e.gain));  // X axis -> Gain
    EXPECT_EQ(e.core->getMetaEntry(0, 0)->target, e.gain);
    struct Case {
        float x, y, gain;
    };
    // Gain's base is 10. Up 50 / down -50 (the defaults): X at 100 adds 50,
    // X at -100 subtracts ... -50 * -100 * -0.01 = -50, clamped at 0.
    const Case single[] = {{100, 0, 60}, {-100, 0, 0}, {0, 0, 10}, {50, 0, 35}};
    for (const Case& c : single) {
        e.setNow(e.id(0), c.x);
        e.processParameters(1);
        EXPECT_FLOAT_EQ(e.osc->state()->gain, c.gain) << c.x;
        EXPECT_EQ(e.audioMan.getParameterValue(e.gain, false), 10.0f);  // the base stays
    }
    // The Y axis on the same target: both offsets add to the base.
    e.audioMan.setParameterValue(e.id(5), false, float(e.gain));
    e.setNow(e.id(0), 100);
    e.setNow(e.id(1), 50);
    e.processParameters(1);
    EXPECT_FLOAT_EQ(e.osc->state()->gain, 10 + 50 + 25);
    e.setNow(e.id(1), 100);
    e.processParameters(1);
    EXPECT_FLOAT_EQ(e.osc->state()->gain, 100);  // clamped to the range
}

TEST(ParaManXY, TargetsMustBeFloatsAndTheirRangeBoundsTheAmounts) {
    XYEngine e;
    const int32_t mode = e.audioMan.getParameterID("Osc1", "Mode");
    e.audioMan.setParameterValue(e.id(2), false, float(mode));
    EXPECT_EQ(e.core->getMetaEntry(0, 0)->target, -1);
    EXPECT_EQ(e.audioMan.getParameterValue(e.id(2), false), -1.0f);

    // A target of range 0..1 bounds the triple's amounts to -1..1.
    const int32_t led = e.audioMan.getParameterID("PCore", "LED");
    e.audioMan.setParameterValue(e.id(5), false, float(led));
    const ZT_MetaEntry* entry = e.core->getMetaEntry(1, 0);
    EXPECT_EQ(entry->target, led);
    EXPECT_EQ(entry->up, 1.0f);
    EXPECT_EQ(entry->down, -1.0f);
    EXPECT_EQ(e.core->getRecord(e.id(6))->minValue, -1.0f);
    EXPECT_EQ(e.core->getRecord(e.id(7))->maxValue, 1.0f);

    // Moving a target elsewhere writes the old one's base back at the next block.
    const int32_t cut = e.audioMan.getParameterID("Osc1", "Cut");
    e.audioMan.setParameterValue(e.id(2), false, float(e.gain));
    e.setNow(e.id(0), 100);
    e.processParameters(1);
    EXPECT_EQ(e.osc->state()->gain, 60.0f);
    e.audioMan.setParameterValue(e.id(2), false, float(cut));
    e.processParameters(1);
    EXPECT_EQ(e.osc->state()->gain, 10.0f);
    EXPECT_EQ(e.osc->state()->value, 50.0f);
    e.core->clearMetaTargets();
    e.processParameters(1);
    EXPECT_EQ(e.osc->state()->value, 0.0f);
}

// Modules whose third parameter selects a modulation source, and one with
// two sources of its own (5 and 6, after the main loop's 1 to 4).
struct UsageEngine : TestEngine {
    UsageEngine() {
        lfo = add(new FakeModule(&audioMan, "LFO1: LFO1"));
        lfo->setModSourceCount(2);
        lfo->addTypeBits(ZT_TYPE_ModSourceGated);  // runs only while a source is used
        for (const char* name : {"A: SelA", "B: SelB"}) {
            FakeModule* m = add(new FakeModule(&audioMan, name));
            m->setParamCount(3);
            m->records = {makeRecord("G", "G", k_float, 0, 1, 0),
                          makeRecord("V", "V", k_float, 0, 1, 0),
                          makeRecord("Src", "Source", k_integer, 0, 0, 0, ZT_ParamFlag_ModSource)};
            selectors.push_back(m);
        }
        forced = add(new FakeModule(&audioMan, "F: Forced"));
        forced->setModSourceCount(1);  // source 7
        forced->setForceActive(true);
        engage();
        processParameters(1);
    }
    int32_t selector(int i) { return audioMan.getParameterID(i == 0 ? "A" : "B", "Src"); }
    uint32_t word0() const { return info->usedSourceWords[0]; }
    FakeModule *lfo, *forced;
    std::vector<FakeModule*> selectors;
};

TEST(ParaManUsage, SelectorsMarkTheirSourcesUntilTheLastOneLetsGo) {
    UsageEngine e;
    // The selectors reach every source; the forced module's source is used for good.
    EXPECT_EQ(e.audioMan.getParamInfo(e.selector(0), false)->maxValue, 7.0f);
    EXPECT_EQ(e.word0() & (1u << 6), 1u << 6);
    EXPECT_FALSE(e.lfo->isSelfActive());
    e.audioMan.setParameterValue(e.selector(0), false, 5);
    EXPECT_EQ(e.word0(), 0x3F800000u | 1u << 4 | 1u << 6);
    EXPECT_TRUE(e.lfo->isSelfActive());
    e.audioMan.setParameterValue(e.selector(1), false, 5);
    e.audioMan.setParameterValue(e.selector(0), false, 0);
    EXPECT_EQ(e.word0(), 0x3F800000u | 1u << 4 | 1u << 6);  // B still uses 5
    e.audioMan.setParameterValue(e.selector(1), false, 0);
    EXPECT_EQ(e.word0(), 0x3F800000u | 1u << 6);
    // Read as a meter the word lies in [1, 2).
    const float usage =
        e.audioMan.getParameterValue(e.audioMan.getParameterID("PCore", "ModU1"), false);
    EXPECT_GE(usage, 1.0f);
    EXPECT_LT(usage, 2.0f);

    // The counting rules themselves.
    ZT_ParaMan* m = e.core;
    m->countModSourceUse(9, true);
    m->countModSourceUse(9, true);
    m->countModSourceUse(9, false);
    EXPECT_EQ(e.word0() & (1u << 8), 1u << 8);
    m->countModSourceUse(9, false);
    EXPECT_EQ(e.word0() & (1u << 8), 0u);
    m->countModSourceUse(30, true);  // the second word: bit 30 - 24
    EXPECT_EQ(e.info->usedSourceWords[1], 0x3F800000u | 1u << 6);
    m->countModSourceUse(65, true);  // beyond the counters: ignored
    m->updateModSourceUsage(false);
    EXPECT_EQ(e.word0(), 0x3F800000u | 1u << 6);
    EXPECT_EQ(e.info->usedSourceWords[1], 0x3F800000u);
}

// A patch read changes several selectors and leaves others to be reset:
// the use it leaves behind is that of the values read, whatever order
// they came in (the read counts once, at its end).
TEST(ParaManUsage, APatchReadLeavesTheUseOfTheValuesItRead) {
    UsageEngine e;
    // The text's source table names the engine's own sources in their order.
    std::string table = "#nm=" + std::to_string(e.core->getSourceCount()) + "\n";
    for (int32_t k = 0; k < e.core->getSourceCount(); ++k) {
        const ZT_ModSourceInfo& source = e.core->getSourceList()[k];
        table += "#ms=" + std::string(source.name, strnlen(source.name, sizeof source.name)) + "\n";
    }
    auto read = [&](const std::string& lines) {
        const std::string text = table + lines;
        e.audioMan.setStateInfo(text.c_str(), int32_t(text.size()), 0);
    };
    read("#cm=A\nSrc=5\n#cm=B\nSrc=6\n#cm=A\nSrc=0\n");
    EXPECT_EQ(e.word0(), 0x3F800000u | 1u << 5 | 1u << 6);
    EXPECT_TRUE(e.lfo->isSelfActive());
    // A's source read, B's reset as the text does not name it.
    read("#cm=A\nSrc=5\n");
    EXPECT_EQ(e.word0(), 0x3F800000u | 1u << 4 | 1u << 6);
    read("#cm=A\nSrc=0\n");
    EXPECT_EQ(e.word0(), 0x3F800000u | 1u << 6);
    EXPECT_FALSE(e.core->isReading());
}

}  // namespace
