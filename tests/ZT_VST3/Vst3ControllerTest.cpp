// The controller side: parameter information (every field written), the
// conversions between normalised values, plain values and text for each id
// space (unknown ids and text that is no number answer errors), setting
// values from the controller, MIDI mapping, units and the program list.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "ZT_VST3/ZT_VST3_VornParameter.h"
#include "ZentrixFrame/ZT_AudioMan.h"
#include "ZentrixFrame/ZT_Log.h"
#include "ZentrixFrame/ZT_MidiEvent.h"
#include "ZentrixFrame/ZT_MainLoopCircuit.h"
#include "tests/ZT_VST3/support/Vst3Rig.h"

using namespace ZT_Vst3;
using namespace ZT_Vst3Test;

namespace {

// For text fields of 128 characters, the size of the names and titles read here.
std::string text(const TChar* s) {
    return toUtf8(s, 128);
}

// A record as a host hands it in: never cleared.
ParameterInfo dirtyInfo() {
    ParameterInfo info;
    // The fill pattern makes a field that the controller forgot to write show up as a wrong value
    // instead of a plausible zero.
    std::memset(&info, 0xAB, sizeof info);
    return info;
}

}  // namespace

// Indices run through the published parameters first, then 2080 MIDI controller parameters (130
// controllers on 16 channels), then the program parameter. Controller ids are 200000 + 16 *
// controller + channel, with the channel counted from 0.
TEST(Vst3Controller, ParameterInfoWritesEveryField) {
    Rig rig;
    ASSERT_TRUE(rig.ok());
    IEditController* ec = rig.host().controller();
    const int32 published = rig.engine().getNumParameters(true);
    // Unit 0 is the root, so a module's unit is its index plus one.
    const int32 toneUnit = rig.engine().tone->getModuleIndex() + 1;

    struct Expect {
        int32 index;
        ParamID id;
        const char* title;
        const char* shortTitle;
        int32 steps;
        double defaultValue;
        int32 unit;
        int32 flags;
    };
    // Cutoff runs from 20 to 20000 with a default of 1000, hence (1000 - 20) / (20000 - 20) = 980
    // / 19980. Offset 2079 is the last controller parameter, 16 * 129 + 15, shown to the user as
    // channel 16.
    const Expect cases[] = {
        {rig.p().hostId(kLevel), ParamID(rig.p().hostId(kLevel)), "Level", "Level", 0, 0.5,
         toneUnit, kCanAutomate},
        {rig.p().hostId(kWave), ParamID(rig.p().hostId(kWave)), "Waveform", "Wave", 3, 0.0,
         toneUnit, kCanAutomate},
        {rig.p().hostId(kCutoff), ParamID(rig.p().hostId(kCutoff)), "Cutoff", "Cutoff", 0,
         980.0 / 19980.0, toneUnit, kCanAutomate},
        {published, 200000, "CC 0, CH 1", "CC 0, CH 1", 127, 0.0, kRootUnitId, 0},
        {published + 16 * 7 + 2, 200000 + 16 * 7 + 2, "CC 7, CH 3", "CC 7, CH 3", 127, 0.0,
         kRootUnitId, 0},
        {published + 2079, 202079, "CC 129, CH 16", "CC 129, CH 16", 127, 0.0, kRootUnitId, 0},
        {published + 2080, 400001, "Program", "PRG", 127, 0.0, kRootUnitId, kIsProgramChange},
    };
    for (const Expect& e : cases) {
        // Filled anew for each case, so that a value left from the case before cannot pass for one
        // just written.
        ParameterInfo info = dirtyInfo();
        ASSERT_EQ(ec->getParameterInfo(e.index, info), kResultOk) << e.title;
        EXPECT_EQ(info.id, e.id) << e.title;
        EXPECT_EQ(text(info.title), e.title);
        EXPECT_EQ(text(info.shortTitle), e.shortTitle);
        EXPECT_EQ(text(info.units), "") << e.title;
        EXPECT_EQ(info.stepCount, e.steps) << e.title;
        EXPECT_NEAR(info.defaultNormalizedValue, e.defaultValue, 1e-7) << e.title;
        EXPECT_EQ(info.unitId, e.unit) << e.title;
        EXPECT_EQ(info.flags, e.flags) << e.title;
    }
    ParameterInfo info = dirtyInfo();
    // The program parameter sits at published + 2080, so this is the first index past the end.
    EXPECT_EQ(ec->getParameterInfo(published + 2081, info), kInvalidArgument);
    EXPECT_EQ(ec->getParameterInfo(-1, info), kInvalidArgument);

    // A parameter named "Bypass" is the host's bypass switch.
    TestOptions options;
    // A second rig is needed because the bypass parameter is part of the engine's own list only
    // with this option.
    options.withBypass = true;
    Rig own(options);
    ASSERT_TRUE(own.ok());
    info = dirtyInfo();
    ASSERT_EQ(own.host().controller()->getParameterInfo(own.p().hostId(kBypass), info), kResultOk);
    EXPECT_EQ(info.flags, kCanAutomate | kIsBypass);
    EXPECT_EQ(info.stepCount, 1);
}

// Records outside the published list take their id from the internal index, 100000 + index, and
// cannot be automated. The peak meter is marked read-only instead.
TEST(Vst3Controller, VornParameterOfAnUnpublishedRecord) {
    Rig rig;
    ASSERT_TRUE(rig.ok());
    const int32_t hidden = rig.p().internalIndex(kHidden);
    const VornParameter p(*rig.engine().getParamInfo(hidden, false));
    EXPECT_EQ(p.info().id, ParamID(100000 + hidden));
    EXPECT_EQ(p.info().flags, 0);
    const VornParameter meter(*rig.engine().getParamInfo(rig.p().internalIndex(kPeak), false));
    EXPECT_EQ(meter.info().flags, kIsReadOnly);
    const VornParameter wave(*rig.engine().getParamInfo(rig.p().internalIndex(kWave), false));
    // Wave has 3 steps, so 0.4 * 3 = 1.2, which rounds to 1.
    EXPECT_EQ(wave.toPlain(0.4), 1.0) << "integers are rounded";
    EXPECT_EQ(wave.toNormalized(9.0), 1.0) << "clamped";
}

TEST(Vst3Controller, ConversionsForEachIdSpace) {
    Rig rig;
    ASSERT_TRUE(rig.ok());
    IEditController* ec = rig.host().controller();
    const ParamID level = ParamID(rig.p().hostId(kLevel));
    const ParamID wave = ParamID(rig.p().hostId(kWave));
    const ParamID cutoff = ParamID(rig.p().hostId(kCutoff));
    const ParamID cc = 200000 + 16 * 7;
    const ParamID published = ParamID(rig.engine().getNumParameters(true));
    // These ids lie in the gaps between the id spaces and at their edges: the first after the
    // published parameters, an unpublished record, 202080 just after the last controller, and both
    // neighbours of the program id 400001.
    const ParamID unknown[] = {
        published, 100000 + ParamID(rig.p().internalIndex(kHidden)), 150000, 202080, 399999, 400000,
        400002};

    // Value to text.
    TChar s[128];
    struct Shown {
        ParamID id;
        double v;
        const char* text;
    };
    // Wave at 1/3 is plain value 1, the second name. A controller at 0.5 is 63.5, shown rounded up
    // as 64.
    for (const Shown& c :
         {Shown{level, 0.25, "0.25"}, Shown{cutoff, 1.0, "20000.00"}, Shown{wave, 1.0 / 3.0, "Saw"},
          Shown{wave, 1.0, "Noise"}, Shown{cc, 0.5, "64"}, Shown{400001, 1.0, "127"}}) {
        ASSERT_EQ(ec->getParamStringByValue(c.id, c.v, s), kResultOk) << c.text;
        EXPECT_EQ(text(s), c.text);
    }
    // Text to value.
    struct Read {
        ParamID id;
        const char16_t* text;
        tresult result;
        double v;
    };
    // Leading blanks and a trailing unit are accepted: 20 Hz is Cutoff's minimum and reads as 0.
    // Text that is no number gives kResultFalse for an engine parameter but kInvalidArgument for a
    // MIDI controller. The -1.0 in those rows is the preset value, which a failed read must leave
    // alone.
    for (const Read& c :
         {Read{level, u"0.75", kResultOk, 0.75}, Read{cutoff, u" 20 Hz", kResultOk, 0.0},
          Read{level, u"loud", kResultFalse, -1.0}, Read{cc, u"127", kResultOk, 1.0},
          Read{cc, u"x", kInvalidArgument, -1.0}}) {
        ParamValue v = -1.0;
        std::u16string t(c.text);
        EXPECT_EQ(ec->getParamValueByString(c.id, t.data(), v), c.result) << toUtf8(t);
        EXPECT_NEAR(v, c.v, 1e-9) << toUtf8(t);
    }
    // Normalised and plain.
    EXPECT_EQ(ec->normalizedParamToPlain(400001, 1.0), 127.0);
    // Plain controller values are whole numbers, so 63.5 becomes 64, as in the text.
    EXPECT_EQ(ec->normalizedParamToPlain(cc, 0.5), 64.0);
    // The middle of the range is 20 + 0.5 * 19980 = 10010. The next line gives a value above the
    // maximum, which is clamped to 1.
    EXPECT_NEAR(ec->normalizedParamToPlain(cutoff, 0.5), 10010.0, 1e-3);
    EXPECT_NEAR(ec->plainParamToNormalized(cutoff, 40000.0), 1.0, 1e-9);
    EXPECT_NEAR(ec->plainParamToNormalized(cc, 64.0), 64.0 / 127.0, 1e-12);
    EXPECT_NEAR(ec->getParamNormalized(level), 0.5, 1e-7);

    for (ParamID id : unknown) {
        ParamValue v = -1.0;
        std::u16string t(u"1");
        EXPECT_EQ(ec->getParamStringByValue(id, 0.5, s), kInvalidArgument) << id;
        EXPECT_EQ(ec->getParamValueByString(id, t.data(), v), kInvalidArgument) << id;
        EXPECT_EQ(v, -1.0);
        // These calls return a bare number and cannot report an error code, so an unknown id is
        // answered with 2.0, which lies outside the normalised range of 0 to 1.
        EXPECT_EQ(ec->normalizedParamToPlain(id, 0.5), 2.0) << id;
        EXPECT_EQ(ec->plainParamToNormalized(id, 0.5), 2.0) << id;
        EXPECT_EQ(ec->getParamNormalized(id), 2.0) << id;
        EXPECT_EQ(ec->setParamNormalized(id, 0.5), kInvalidArgument) << id;
    }
}

// The values are set between blocks and the engine's side is checked after one block has been
// processed.
TEST(Vst3Controller, SettingValuesFromTheController) {
    Rig rig;
    ASSERT_TRUE(rig.start(64));
    IEditController* ec = rig.host().controller();
    EXPECT_EQ(ec->setParamNormalized(ParamID(rig.p().hostId(kCutoff)), 0.5), kResultOk);
    EXPECT_EQ(ec->setParamNormalized(200000 + 16 * 74 + 5, 1.0), kResultOk);  // CC 74, channel 6
    EXPECT_EQ(ec->setParamNormalized(200000 + 16 * 129, 0.25), kResultOk);    // bend, channel 1
    ASSERT_EQ(rig.host().process(64), kResultOk);

    EXPECT_NEAR(rig.engine().getParameterValue(rig.p().internalIndex(kCutoff), false), 10010.0,
                1e-2);
    // Only CC 74 arrives in this list; the bend takes another path, to the tone module's events.
    // Channels count from 0, so 5 is channel 6, and the normalised 1.0 has become 127.
    ASSERT_EQ(rig.engine().controllers.size(), 1);
    EXPECT_EQ(rig.engine().controllers[0].channel, 5);
    EXPECT_EQ(rig.engine().controllers[0].controller, 74);
    EXPECT_EQ(rig.engine().controllers[0].value, 127);
    EXPECT_EQ(rig.engine().controllers[0].timestamp, 0);
    EXPECT_DOUBLE_EQ(ec->getParamNormalized(200000 + 16 * 74 + 5), 1.0);
    ASSERT_EQ(rig.engine().tone->events.size(), 1);
    EXPECT_EQ(rig.engine().tone->events[0].type, ZT_MidiEvent_PitchBend);
    // The wheel's 0 to 1 is spread over -1 to 1: 0.25 * 2 - 1 = -0.5.
    EXPECT_FLOAT_EQ(rig.engine().tone->events[0].field2, -0.5f);
    // NaN is refused even though the id is known.
    EXPECT_EQ(ec->setParamNormalized(ParamID(rig.p().hostId(kLevel)), std::nan("")),
              kInvalidArgument);
}

TEST(Vst3Controller, MidiMappingUnitsAndPrograms) {
    Rig rig;
    ASSERT_TRUE(rig.ok());
    auto mapping = Ptr<IMidiMapping>::query(rig.host().controller());
    ASSERT_TRUE(mapping);
    ParamID id = 0;
    // The arguments are bus, channel and controller. The answer is the same id that
    // getParameterInfo lists: 200000 + 16 * 7 + 2.
    EXPECT_EQ(mapping->getMidiControllerAssignment(0, 2, 7, id), kResultOk);
    EXPECT_EQ(id, 200000u + 16 * 7 + 2);
    // Bus 3 gives the same numbering as bus 0, so the bus plays no part in the id. Controller 129
    // on channel index 15 is the last of the range, 202079.
    EXPECT_EQ(mapping->getMidiControllerAssignment(3, 15, kPitchBend, id), kResultOk);
    EXPECT_EQ(id, 202079u);
    // Program change has no controller parameter; programs are chosen through parameter 400001.
    // The next line asks for channel index 16, one past the last.
    EXPECT_EQ(mapping->getMidiControllerAssignment(0, 0, kCtrlProgramChange, id), kResultFalse);
    EXPECT_EQ(mapping->getMidiControllerAssignment(0, 16, 7, id), kResultFalse);

    auto units = Ptr<IUnitInfo>::query(rig.host().controller());
    ASSERT_TRUE(units);
    const int32 modules = rig.engine().getNumModules();
    // One unit for each module, plus the root.
    EXPECT_EQ(units->getUnitCount(), modules + 1);
    UnitInfo unit;
    ASSERT_EQ(units->getUnitInfo(0, unit), kResultOk);
    EXPECT_EQ(unit.id, kRootUnitId);
    EXPECT_EQ(unit.parentUnitId, kNoParentUnitId);
    EXPECT_EQ(text(unit.name), "Root");
    // Only the root names the program list, by its id 0; the tone module's unit below has none.
    EXPECT_EQ(unit.programListId, 0);
    const int32 toneUnit = rig.engine().tone->getModuleIndex() + 1;
    ASSERT_EQ(units->getUnitInfo(toneUnit, unit), kResultOk);
    EXPECT_EQ(unit.id, toneUnit);
    EXPECT_EQ(unit.parentUnitId, kRootUnitId);
    EXPECT_EQ(text(unit.name), "Tone Generator");
    EXPECT_EQ(unit.programListId, kNoProgramListId);
    EXPECT_EQ(units->getUnitInfo(modules + 1, unit), kInvalidArgument);
    EXPECT_EQ(units->getSelectedUnit(), kRootUnitId);
    EXPECT_EQ(units->selectUnit(0), kResultOk);
    // The root is the selected unit, and an attempt to select a module's unit is refused.
    EXPECT_EQ(units->selectUnit(1), kInvalidArgument);
    // Preset to a value that is no unit here, so the check shows that the call wrote its answer.
    UnitID byBus = -7;
    EXPECT_EQ(units->getUnitByBus(kEvent, kInput, 0, 0, byBus), kResultOk);
    EXPECT_EQ(byBus, kRootUnitId);

    ProgramListInfo list;
    ASSERT_EQ(units->getProgramListInfo(0, list), kResultOk);
    EXPECT_EQ(list.id, 0);
    EXPECT_EQ(text(list.name), "program");
    EXPECT_EQ(list.programCount, 128);
    EXPECT_EQ(units->getProgramListInfo(1, list), kInvalidArgument);
    TChar name[128];
    ASSERT_EQ(units->getProgramName(0, 5, name), kResultOk);
    // The name carries the index counted from 0, so index 5 is Program 5, not Program 6.
    EXPECT_EQ(text(name), "Program 5");
    EXPECT_EQ(units->getProgramInfo(0, 5, "name", name), kNotImplemented);
    EXPECT_EQ(units->hasProgramPitchNames(0, 5), kNotImplemented);
    EXPECT_EQ(units->getProgramPitchName(0, 5, 60, name), kNotImplemented);
    EXPECT_EQ(units->setUnitProgramData(0, 5, nullptr), kNotImplemented);

    // The host's name changes the answers: under this one the controller offers no program list,
    // and the root unit must then not refer to one.
    Rig cubase({}, "Cubase 13");
    auto cubaseUnits = Ptr<IUnitInfo>::query(cubase.host().controller());
    EXPECT_EQ(cubaseUnits->getProgramListInfo(0, list), kNotImplemented);
    EXPECT_EQ(cubaseUnits->getProgramName(0, 5, name), kNotImplemented);
    ASSERT_EQ(cubaseUnits->getUnitInfo(0, unit), kResultOk);
    EXPECT_EQ(unit.programListId, kNoProgramListId) << "no list to name";
}

// A host that moves controller parameters while it does not process (a
// validator's automation test) fills the engine's event buffer. Each value
// then replaces the queued one of its parameter: nothing is dropped or
// logged (two lines for each dropped event once filled the log's
// process-wide cap), and the next block ends at the values set last.
TEST(Vst3Controller, AutomationWhileNotProcessingDoesNotFloodTheLog) {
    // Started but not processed, so nothing drains the queue during the loop below.
    Rig rig;
    ASSERT_TRUE(rig.start(64));
    IEditController* ec = rig.host().controller();
    const ParamID bend = 200000 + 16 * 129, pressure = 200000 + 16 * 128 + 3;
    // This makes 40000 changes to two parameters without a block in between. The last pass has i =
    // 19999, which leaves the bend at 0.99 and the pressure at 0.49.
    for (int i = 0; i < 20000; ++i) {
        ASSERT_EQ(ec->setParamNormalized(bend, (i % 100) / 100.0), kResultOk);
        ASSERT_EQ(ec->setParamNormalized(pressure, (i % 50) / 100.0), kResultOk);
    }
    // A marker line: finding it in the log later proves that the loop did not use up the room for
    // messages. Held-back repeats are flushed first so that the text read is complete.
    ZT_STD::printv("after the automation");
    ZT_STD::flushLogRepeats();
    const std::string log = rig.log.text();
    // The limit is far below one line for each change, so logging every change would fail here.
    EXPECT_LT(std::count(log.begin(), log.end(), '\n'), 400);
    EXPECT_EQ(log.find("BAD!"), std::string::npos) << log.substr(0, 4000);
    EXPECT_NE(log.find("after the automation"), std::string::npos);

    ASSERT_EQ(rig.host().process(64), kResultOk);
    const ZT_MainLoopControllers* c = rig.engine().getMainLoop()->getControllers();
    ASSERT_NE(c, nullptr);
    // The last bend of 0.99 becomes about 0.98 on the scale of -1 to 1. The expected value is
    // computed in float because the comparison is exact.
    EXPECT_EQ(c->target[1], float(0.99) * 2.0f - 1.0f) << "the pitch wheel's last value";
}
