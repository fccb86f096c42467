// The VST3 processor as the in-tree host drives it, over the test product:
// initialise, buses and bus arrangements, process set-up, processing with
// notes and parameter changes at sample offsets, transport, bypass, program
// changes, the changes the engine reports back, and the rule that restart
// requests reach the host on the main thread only.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Platform/VST3/ZT_Vst3ParameterChanges.h"
#include "ZentrixFrame/ZT_AudioMan.h"
#include "ZentrixFrame/ZT_MidiEvent.h"
#include "ZentrixFrame/ZT_RenderInfo.h"
#include "ZentrixFrame/ZT_ThreadContract.h"
#include "tests/ZT_VST3/support/Vst3Rig.h"

using namespace ZT_Vst3;
using namespace ZT_Vst3Test;

namespace {

// Each comparison adds 0 or 1, so k ends as the number of events of that type, and an n of 0 gives
// 0 without reading first.
int32 countOf(const EngineEvent* first, int32 n, int32_t type) {
    int32 k = 0;
    for (int32 i = 0; i < n; ++i) k += first[i].type == type;
    return k;
}

}  // namespace

// ---------------------------------------------------------------- initialise

TEST(Vst3Processor, InitialiseEngagesTheEngineAndDeclaresTheBuses) {
    Rig rig;
    ASSERT_TRUE(rig.ok());
    EXPECT_TRUE(rig.host().singleObject()) << "component and controller are one object";
    ZT_AudioMan* engine = rig.p().audioMan();
    // The engine is checked with ASSERT because the lines below dereference it; a null one would
    // crash the test instead of failing it.
    ASSERT_NE(engine, nullptr);
    EXPECT_EQ(engine->getEngageState(), ZT_AudioMan::kEngaged);
    EXPECT_STREQ(engine->getPluginAPI(), "VST3");
    // The engine reports the process's name as its host. The next line holds that name against a
    // literal, so the two cannot both drift and still agree.
    EXPECT_STREQ(engine->getHostName(), ZT_VST3_Processor::processName());
    EXPECT_STREQ(ZT_VST3_Processor::processName(), "tests_ZT_VST3");

    const auto in = rig.host().buses(kAudio, kInput);
    const auto out = rig.host().buses(kAudio, kOutput);
    const auto events = rig.host().buses(kEvent, kInput);
    ASSERT_EQ(in.size(), 1u) << "\"Audio Input\" exists whatever the definition says";
    EXPECT_EQ(toUtf8(in[0].name, 128), "Audio Input");
    EXPECT_EQ(in[0].channelCount, 2);
    EXPECT_EQ(in[0].busType, kMain);
    EXPECT_EQ(in[0].flags, uint32(kDefaultActive));
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(toUtf8(out[0].name, 128), "Audio Output");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(toUtf8(events[0].name, 128), "Midi In");
    EXPECT_EQ(events[0].channelCount, 16);
    EXPECT_TRUE(rig.host().buses(kEvent, kOutput).empty());

    // The process context it reads, asked of the host.
    auto requirements = Ptr<IProcessContextRequirements>::query(rig.host().component());
    ASSERT_TRUE(requirements);
    // The answer is a bit mask that may hold further bits. Each needed flag is tested by itself,
    // so a failure prints the one that is missing.
    const uint32 needs = requirements->getProcessContextRequirements();
    for (uint32 flag : {kNeedTempo, kNeedTimeSignature, kNeedProjectTimeMusic,
                        kNeedBarPositionMusic, kNeedTransportState})
        EXPECT_TRUE(needs & flag) << flag;
    EXPECT_TRUE(Ptr<IMidiMapping>::query(rig.host().component()));
    EXPECT_TRUE(Ptr<IUnitInfo>::query(rig.host().component()));
    // A tail of 0 tells the host that no sound follows once the input has ended.
    EXPECT_EQ(rig.host().processor()->getTailSamples(), 0u);
}

// The same object goes through initialize, a refused initialize, terminate and a second successful
// initialize. The order matters, since each step checks the state that the one before it left.
TEST(Vst3Processor, InitialiseTwiceIsRefusedAndAfterTerminateStartsAfresh) {
    // Declared ahead of the rig and so destroyed after it, because the controller still holds this
    // handler when the rig goes.
    RecordingHandler handler;
    Rig rig;
    ASSERT_TRUE(rig.ok());
    rig.host().controller()->setComponentHandler(handler.face());
    FUnknown* context = rig.host().hostApplication().face();
    IComponent* component = rig.host().component();
    // Kept for comparing addresses only. Once terminate has run, the processor no longer hands
    // this engine out and the pointer must not be followed.
    const ZT_AudioMan* first = rig.p().audioMan();
    EXPECT_EQ(component->initialize(context), kResultFalse);
    EXPECT_EQ(rig.p().audioMan(), first) << "a refused initialize changes nothing";

    EXPECT_EQ(component->terminate(), kResultOk);
    EXPECT_EQ(rig.p().audioMan(), nullptr);
    EXPECT_EQ(component->getBusCount(kAudio, kOutput), 0);
    // The arguments are well formed, a count of 0 with a null array and one stereo output, so the
    // refusal can only come from the absent engine and not from argument checking.
    SpeakerArrangement stereo = Speakers::kStereo;
    EXPECT_EQ(rig.host().processor()->setBusArrangements(nullptr, 0, &stereo, 1), kResultFalse)
        << "no engine after terminate";
    EXPECT_TRUE(rig.log.text().find("AudioMan == NULL in ZT_VST3_Processor::setBusArrangements") !=
                std::string::npos);

    // The component accepts initialize again after terminate and declares its buses anew: the
    // output count went from 1 to 0 and is now back at 1.
    EXPECT_EQ(component->initialize(context), kResultOk);
    ASSERT_NE(rig.p().audioMan(), nullptr);
    EXPECT_EQ(rig.p().audioMan()->getEngageState(), ZT_AudioMan::kEngaged);
    EXPECT_EQ(component->getBusCount(kAudio, kOutput), 1);
    EXPECT_EQ(component->getBusCount(kEvent, kInput), 1);
    // The host's handler outlived the terminate.
    ZT_VST3_Processor::hostCallback(2, 0, &rig.p());
    // Request code 2 arrives as kParamValuesChanged without a call to deliverRestarts, because it
    // was raised on this thread. A total of exactly 1 also shows that neither the terminate nor
    // either initialize sent a restart of its own.
    ASSERT_EQ(handler.calls.size(), 1u);
    EXPECT_EQ(handler.calls[0].flags, kParamValuesChanged);
}

TEST(Vst3Processor, DefaultPresetNamesReadInitialize) {
    // Both names stand for having no real preset, and the processor answers "initialize" for
    // either. The file name after the loop is the counter-case that must come through untouched.
    for (const char* name : {"default.vpt", "..."}) {
        TestOptions options;
        options.presetFile = name;
        Rig rig(options);
        ASSERT_TRUE(rig.ok());
        EXPECT_EQ(rig.presetFile(), "initialize") << name;
    }
    TestOptions options;
    options.presetFile = "Bright Lead.vpt";
    Rig kept(options);
    EXPECT_EQ(kept.presetFile(), "Bright Lead.vpt");
}

// The host's name is matched by how it begins, without regard to case, and whatever follows is
// ignored. "Cubase Pro 13.0.10" matches, while "Cuba" is too short to do so.
TEST(Vst3Processor, CubaseAndNuendoOfAnyVersionHideTheProgramParameter) {
    struct Case {
        const char* host;
        bool cubase;
    };
    const Case cases[] = {
        {"Cubase", true},
        {"cubase", true},
        {"Cubase 12", true},
        {"Cubase Pro 13.0.10", true},
        {"Nuendo 12", true},
        {"NUENDO", true},
        {"", false},
        {"Cuba", false},
        {"Bitwig Studio", false},
        {"REAPER", false},
    };
    for (const Case& c : cases) {
        // A new rig for each name, since the mode follows from the host name given when the
        // processor is initialised.
        Rig rig({}, c.host);
        ASSERT_TRUE(rig.ok()) << c.host;
        EXPECT_EQ(rig.p().cubaseMode(), c.cubase) << c.host;
        IEditController* ec = rig.host().controller();
        // The count is asked of the engine rather than written as a number, so adding a parameter
        // to the test product does not break the sum below.
        const int32 published = rig.p().audioMan()->getNumParameters(true);
        // 2080 is 16 x 130, which agrees with the ids used further down: 200000 + 16 x controller
        // + channel, with controllers 0 to 127, then 128 for channel pressure and 129 for pitch
        // bend. The last term is the program parameter, which is absent in Cubase mode.
        EXPECT_EQ(ec->getParameterCount(), published + 2080 + (c.cubase ? 0 : 1)) << c.host;
        auto units = Ptr<IUnitInfo>::query(ec);
        // The program list goes together with the program parameter: a host that is shown no such
        // parameter must not be offered a list either.
        EXPECT_EQ(units->getProgramListCount(), c.cubase ? 0 : 1) << c.host;
    }
}

// The processors are built by hand here, because the cases need a null context and an engine that
// fails. The loop and the log are declared first so that they outlive both objects.
TEST(Vst3Processor, InitialiseWithoutAHostOrAnEngine) {
    // A context without IHostApplication is the host "Unknown".
    ZT_Platform::RunLoop loop{ZT_Platform::RunLoop::ClockMode::Manual};
    ZT_Test::LogCapture log;
    TestOptions options;
    options.restartLoop = &loop;
    // Reference counted: the object from new carries one reference, and the release at the end
    // gives it back. It must not be deleted or put on the stack.
    auto* bare = new TestProcessor(options);
    EXPECT_EQ(bare->initialize(nullptr), kResultOk);
    EXPECT_FALSE(bare->cubaseMode());
    const ZT_AudioMan* engine = bare->audioMan();
    // With a null context the processor cannot tell from a stored context that it is already
    // initialised, so the refusal has to rest on something else.
    EXPECT_EQ(bare->initialize(nullptr), kResultFalse) << "also without a context";
    EXPECT_EQ(bare->audioMan(), engine);
    EXPECT_EQ(bare->getBusCount(kAudio, kOutput), 1);
    EXPECT_EQ(bare->terminate(), kResultOk);
    bare->release();

    // An engine that cannot be made leaves nothing behind.
    options.failEngine = true;
    // The options are reused with only failEngine changed, so this object differs from the first
    // in nothing but the failing engine.
    auto* broken = new TestProcessor(options);
    HostApplication host;
    EXPECT_EQ(broken->initialize(host.face()), kInternalError);
    EXPECT_EQ(broken->audioMan(), nullptr);
    EXPECT_EQ(broken->getBusCount(kAudio, kOutput), 0);
    // An object that counted as initialised would answer kResultFalse here, as the first one did.
    // Getting kInternalError again shows that the second call really tried once more.
    EXPECT_EQ(broken->initialize(host.face()), kInternalError) << "the context was let go";
    EXPECT_NE(log.text().find("ZT_VST3_Processor::initialize failed: no engine was made"),
              std::string::npos);
    // No terminate comes before this release, as no initialize on this object succeeded.
    broken->release();
}

// ---------------------------------------------------------------- bus arrangements

TEST(Vst3Processor, BusArrangements) {
    using V = std::vector<SpeakerArrangement>;
    // Short names keep the table below readable; st is also the arrangement that the output bus
    // must still report after each case.
    const SpeakerArrangement st = Speakers::kStereo, mono = Speakers::kMono;
    struct Case {
        const char* what;
        V in, out;
        tresult result;
    };
    // The product describes no input bus and one output bus, while the
    // component declares "Audio Input" and "Audio Output", both stereo.
    const Case cases[] = {
        {"exactly the declared buses", {st}, {st}, kResultOk},
        {"the description's counts", {}, {st}, kResultOk},
        {"no inputs, a mono output", {}, {mono}, kResultOk},
        {"one input that is not the declared one", {mono}, {st}, kResultFalse},
        {"three outputs", {}, {st, st, st}, kResultFalse},
        {"two inputs", {st, st}, {st}, kResultFalse},
    };
    for (const Case& c : cases) {
        // A new rig for each case, so that an arrangement recorded by an earlier case cannot
        // satisfy the checks of a later one.
        Rig rig;
        ASSERT_TRUE(rig.ok());
        EXPECT_EQ(rig.host().setBusArrangements(c.in, c.out), c.result) << c.what;
        // The proposal is recorded either way; the buses keep their own.
        if (!c.in.empty()) {
            // Even a refused proposal shows up here: {mono} in with {st} out returns kResultFalse,
            // yet the input arrangement reads mono afterwards.
            EXPECT_EQ(rig.p().inputArrangement(), c.in[0]) << c.what;
        }
        if (c.in.size() > 1) {
            // The second input of a proposal is recorded as the side chain, also in the "two
            // inputs" case that is refused.
            EXPECT_EQ(rig.p().sidechainArrangement(), c.in[1]) << c.what;
        }
        // Indexing c.out[0] needs no check because each case in the table proposes at least one
        // output. A new case without outputs would have to guard this line.
        EXPECT_EQ(rig.p().outputArrangement(), c.out[0]) << c.what;
        // Starts at 0, which is not stereo, so a call that returned kResultOk without writing the
        // result would still fail. For the mono proposal the bus goes on saying stereo.
        SpeakerArrangement arr = 0;
        EXPECT_EQ(rig.host().processor()->getBusArrangement(kOutput, 0, arr), kResultOk);
        EXPECT_EQ(arr, st) << c.what;
    }

    Rig rig;
    SpeakerArrangement one = st;
    // A null array is an error only when its count is above 0. The first call claims one input
    // without an array, the second one output, while a count of 0 with null is accepted elsewhere
    // in these tests.
    EXPECT_EQ(rig.host().processor()->setBusArrangements(nullptr, 1, &one, 1), kInvalidArgument);
    EXPECT_EQ(rig.host().processor()->setBusArrangements(nullptr, 0, nullptr, 1), kInvalidArgument);
}

// ---------------------------------------------------------------- set-up

TEST(Vst3Processor, ProcessSetup) {
    Rig rig;
    ASSERT_TRUE(rig.ok());
    IAudioProcessor* proc = rig.host().processor();
    EXPECT_EQ(proc->canProcessSampleSize(kSample32), kResultOk);
    EXPECT_EQ(proc->canProcessSampleSize(kSample64), kResultFalse);

    // The fields are the process mode, the sample size, the largest block and the sample rate, in
    // that order. Only the 64-bit sample size is unacceptable here.
    ProcessSetup wide{kRealtime, kSample64, 512, 48000.0};
    EXPECT_EQ(proc->setupProcessing(wide), kResultFalse);
    // -1 is what the mode reads before any set-up was accepted. It would read kRealtime if the
    // refused call had stored its argument before checking it.
    EXPECT_EQ(rig.p().processMode(), -1) << "a refused set-up changes nothing";
    ProcessSetup silent{kRealtime, kSample32, 512, 0.0};
    EXPECT_EQ(proc->setupProcessing(silent), kInvalidArgument) << "a rate of 0";

    // Differs from the refused set-ups in mode, block size and rate, so the checks below cannot
    // pass on values left over from them.
    ProcessSetup offline{kOffline, kSample32, 1024, 96000.0};
    ASSERT_EQ(proc->setupProcessing(offline), kResultOk);
    EXPECT_EQ(rig.p().processMode(), kOffline);
    const ZT_RenderInfo* r = rig.p().audioMan()->getRenderInfo();
    EXPECT_EQ(r->sampleRate, 96000.0f);
    EXPECT_EQ(r->sampleRateD, 96000.0);
    // The reciprocal is worked out in double and narrowed afterwards. Dividing in float could
    // differ in the last bit, and this comparison is exact.
    EXPECT_EQ(r->invSampleRate, float(1.0 / 96000.0));
    EXPECT_EQ(r->invSampleRateD, 1.0 / 96000.0);
    EXPECT_EQ(r->intSampleRate, 96000);
    EXPECT_EQ(rig.p().processSetup().maxSamplesPerBlock, 1024);
}

// ---------------------------------------------------------------- notes and parameter changes

TEST(Vst3Processor, NotesReachTheEngineAtTheirSampleOffsets) {
    Rig rig;
    ASSERT_TRUE(rig.start(64));
    ToneModule& tone = *rig.engine().tone;
    // A block without notes comes first. Its last sample must be 0, so that the sound found later
    // can be put down to the note.
    ASSERT_EQ(rig.host().process(64), kResultOk);
    EXPECT_EQ(rig.host().output(0, 0)[63], 0.0f);

    // Read between the two blocks, this is the engine frame at which the next block begins. Engine
    // events carry absolute frames, so the host's offsets are checked as blockStart plus the
    // offset.
    const int64_t blockStart = rig.engineFrame();
    EventList& in = rig.host().inputEvents();
    in.addNoteOn(37, 60, 0.5f, 17, -1, 50.f);  // channel 17: delivered on 0
    in.addPolyPressure(40, 60, 0.25f, 17);     // keeps its channel
    in.addNoteOff(50, 61, 0.8f, 3);            // its velocity is not passed on
    ASSERT_EQ(rig.host().process(64), kResultOk);

    // The events were added in rising offset order, 37, 40 and 50, so they can be checked by index
    // below.
    ASSERT_EQ(tone.events.size(), 3);
    const EngineEvent& on = tone.events[0];
    EXPECT_EQ(on.type, ZT_MidiEvent_Note);
    EXPECT_EQ(on.channel, 0);
    // 60 + 50 / 100 gives 60.5, and the velocity of 0.5 x 127 gives 63.5.
    EXPECT_FLOAT_EQ(on.field1, 60.5f) << "pitch + tuning / 100";
    EXPECT_FLOAT_EQ(on.field2, 63.5f) << "velocity x 127";
    EXPECT_EQ(on.frame, blockStart + 37);
    const EngineEvent& pressure = tone.events[1];
    EXPECT_EQ(pressure.type, ZT_MidiEvent_Pressure);
    EXPECT_EQ(pressure.channel, 17);
    // Unlike a velocity, pressure keeps the host's range of 0 to 1 and is not multiplied by 127.
    EXPECT_FLOAT_EQ(pressure.field2, 0.25f);
    EXPECT_EQ(pressure.frame, blockStart + 40);
    const EngineEvent& off = tone.events[2];
    EXPECT_EQ(off.channel, 3);
    // In the engine's event a second field of 0 is what makes a note-off. Passing on the release
    // velocity of 0.8 would make it look like a note-on.
    EXPECT_EQ(off.field2, 0.0f);
    EXPECT_EQ(off.frame, blockStart + 50);

    // The sound starts on the note's frame.
    const float* left = rig.host().output(0, 0);
    // Sample 36 must still be silent and 37 must already sound, so a note that is one frame early
    // or late fails here.
    EXPECT_EQ(left[36], 0.0f);
    EXPECT_GT(left[37], 0.0f);
    EXPECT_GT(left[63], 0.0f);
    EXPECT_EQ(rig.host().output(0, 1)[40], left[40]);
}

// One block carries a change for each range of ids, plus three ids that belong to nothing, and the
// checks then follow each to where it ends up: an engine event, a controller call, a parameter
// value or a log line.
TEST(Vst3Processor, ParameterChangesAtSampleOffsets) {
    Rig rig;
    ASSERT_TRUE(rig.start(64));
    TestProduct& engine = rig.engine();
    ToneModule& tone = *engine.tone;
    // Ids of published parameters lie below this count, which makes the count itself the first bad
    // id; it is used as one further down.
    const int32_t published = engine.getNumParameters(true);
    const ParamID level = ParamID(rig.p().hostId(kLevel));
    const ParamID wave = ParamID(rig.p().hostId(kWave));
    // Parameters that are not published are still reachable, under 100000 plus their internal
    // index.
    const ParamID hidden = 100000 + ParamID(rig.p().internalIndex(kHidden));
    // 200000 + 16 x 129 + 2 is 202066: pitch bend on channel index 2. The next two ids follow the
    // same rule, with 128 for channel pressure and 7 for controller 7.
    const ParamID bendCh2 = 200000 + 16 * 129 + 2;
    const ParamID pressureCh1 = 200000 + 16 * 128 + 1;
    const ParamID volumeCh0 = 200000 + 16 * 7;

    const int64_t blockStart = rig.engineFrame();
    ParameterChanges& changes = rig.host().inputChanges();
    // Only the last point of a queue counts, with its offset.
    changes.addChange(bendCh2, 10, 0.1);
    changes.addChange(bendCh2, 20, 0.9);
    changes.addChange(bendCh2, 30, 0.75);
    // Channel pressure is normalised like the other values and reaches the engine unscaled, as
    // 0.5.
    changes.addChange(pressureCh1, 12, 0.5);
    changes.addChange(volumeCh0, 44, 0.5);
    changes.addChange(level, 5, 0.1);
    changes.addChange(level, 9, 0.25);
    changes.addChange(wave, 3, 0.4);  // 1.2 rounds to 1
    changes.addChange(hidden, 0, 0.5);
    changes.addChange(ParamID(published), 0, 0.5);  // beyond the published parameters
    changes.addChange(150000, 0, 0.5);              // beyond every parameter
    changes.addChange(300000, 0, 0.5);
    ASSERT_EQ(rig.host().process(64), kResultOk);

    const int32 n = tone.events.size();
    // Three points were queued for the bend, yet one event must come out. ASSERT also makes sure
    // that the loop below really meets a bend to check.
    ASSERT_EQ(countOf(&tone.events[0], n, ZT_MidiEvent_PitchBend), 1);
    // The events are told apart by type and not by index, so this test does not depend on the
    // order in which the queues are handled.
    for (int32 i = 0; i < n; ++i) {
        const EngineEvent& e = tone.events[i];
        if (e.type == ZT_MidiEvent_PitchBend) {
            EXPECT_EQ(e.channel, 2);
            EXPECT_FLOAT_EQ(e.field2, 0.5f) << "0.75 x 2 - 1";
            EXPECT_EQ(e.frame, blockStart + 30);
        } else if (e.type == ZT_MidiEvent_Pressure) {
            EXPECT_EQ(e.channel, 1);
            EXPECT_EQ(e.field1, -1.0f) << "channel pressure";
            EXPECT_FLOAT_EQ(e.field2, 0.5f);
            EXPECT_EQ(e.frame, blockStart + 12);
        }
    }
    ASSERT_EQ(engine.controllers.size(), 1);
    const ControllerCall& cc = engine.controllers[0];
    EXPECT_EQ(cc.channel, 0);
    EXPECT_EQ(cc.controller, 7);
    // 0.5 x 127 is 63.5, which rounds up to 64.
    EXPECT_EQ(cc.value, 64);
    // A controller call carries the offset within the block, here 44, while the events above carry
    // an absolute frame.
    EXPECT_EQ(cc.timestamp, 44);
    // The index is the parameter id less 200000, so 16 * 7 is controller 7 on channel index 0.
    EXPECT_EQ(rig.p().controllerValue(16 * 7), 64);
    // The bend reaches the engine at full resolution as 0.5, but the value kept for the controller
    // has 7 bits: 0.75 x 127 is 95.25, stored as 95.
    EXPECT_EQ(rig.p().controllerValue(16 * 129 + 2), 95) << "0.75 x 127 rounded";

    // The point 0.1 at offset 5 is passed over, and the last one, 0.25 at offset 9, sets the
    // value.
    EXPECT_FLOAT_EQ(engine.getParameterValue(rig.p().internalIndex(kLevel), false), 0.25f);
    EXPECT_EQ(engine.getParameterValue(rig.p().internalIndex(kWave), false), 1.0f);
    EXPECT_FLOAT_EQ(engine.getParameterValue(rig.p().internalIndex(kHidden), false), 0.5f);
    const std::string log = rig.log.text();
    for (int32_t bad : {published, 150000, 300000})
        EXPECT_NE(log.find("VST3 got bad parameter " + std::to_string(bad)), std::string::npos)
            << bad;

    // The controller sees what the block set.
    EXPECT_DOUBLE_EQ(rig.host().controller()->getParamNormalized(volumeCh0), 64.0 / 127.0);
    // The value passed through the engine's float parameter, hence a tolerance and not an exact
    // match.
    EXPECT_NEAR(rig.host().controller()->getParamNormalized(level), 0.25, 1e-6);
}

// NaN goes to a controller, the bypass, a parameter and two note fields, and out-of-range values
// to a controller and a note's channel. The block must still return kResultOk.
TEST(Vst3Processor, HostileValuesAndEventsAreContained) {
    Rig rig;
    ASSERT_TRUE(rig.start(64));
    const double nan = std::nan("");
    ParameterChanges& changes = rig.host().inputChanges();
    changes.addChange(200000 + 16 * 7, 0, nan);
    changes.addChange(200000 + 16 * 7 + 1, 0, 7.5);  // out of range: 127
    changes.addChange(400000, 0, nan);
    changes.addChange(ParamID(rig.p().hostId(kLevel)), 0, nan);
    EventList& events = rig.host().inputEvents();
    // Filled in by hand to set the fields directly: channel -5, pitch 60, NaN for tuning and for
    // velocity, length 0 and note id -1.
    Event e{};
    e.type = kNoteOnEvent;
    e.noteOn = {-5, 60, std::nanf(""), std::nanf(""), 0, -1};
    events.addEvent(e);
    ASSERT_EQ(rig.host().process(64), kResultOk);
    // 7.5 is limited to 1 before scaling, which gives 127. Scaling alone would give 952.5, outside
    // the 7-bit range.
    EXPECT_EQ(rig.p().controllerValue(16 * 7 + 1), 127);
    // Exactly one event, so none of the four parameter changes produced an engine event.
    ASSERT_EQ(rig.engine().tone->events.size(), 1);
    const EngineEvent& on = rig.engine().tone->events[0];
    EXPECT_EQ(on.channel, 0);
    // A NaN tuning counts as 0, leaving the plain pitch of 60, and a NaN velocity becomes 0. The
    // channel -5 above ends up as 0.
    EXPECT_EQ(on.field1, 60.0f);
    EXPECT_EQ(on.field2, 0.0f);
    EXPECT_FLOAT_EQ(rig.engine().getParameterValue(rig.p().internalIndex(kLevel), false), 0.5f);
}

// Offsets at or beyond the block's frame count land on its last frame,
// negative ones on frame 0, for every kind the block carries; one log line
// per block says so.
TEST(Vst3Processor, OffsetsOutsideTheBlockLandInIt) {
    Rig rig;
    ASSERT_TRUE(rig.start(64));
    ASSERT_EQ(rig.host().process(64), kResultOk);
    ToneModule& tone = *rig.engine().tone;
    // Taken after a first block, so the expected frames can be written relative to the block under
    // test.
    const int64_t blockStart = rig.engineFrame();
    EventList& events = rig.host().inputEvents();
    events.addNoteOn(1000000000, 60, 0.5f);
    events.addPolyPressure(-7, 60, 0.25f);
    events.addNoteOff(64, 61);  // the frame count itself is one beyond
    // The one event whose offset lies inside the block. It must stay at 20 and must not be counted
    // as moved.
    events.addNoteOn(20, 62, 0.5f);
    ParameterChanges& changes = rig.host().inputChanges();
    changes.addChange(200000 + 16 * 129 + 2, 1000000000, 0.75);  // pitch bend
    // The largest int32: adding the block's start to it in 32 bits before limiting it would
    // overflow.
    changes.addChange(200000 + 16 * 128 + 1, 2147483647, 0.5);   // channel pressure
    changes.addChange(200000 + 16 * 7, 1000000000, 0.5);         // controller 7
    changes.addChange(ParamID(rig.p().hostId(kLevel)), -1, 0.25);
    ASSERT_EQ(rig.host().process(64), kResultOk);

    struct Expected {
        int32_t type;
        float field1;
        int64_t frame;
    };
    // In a block of 64 frames the last frame is 63. The controller call and the level change are
    // not engine events, so they are missing here and checked separately below.
    const Expected expected[] = {
        {ZT_MidiEvent_Note, 60, 63},     {ZT_MidiEvent_Pressure, 60, 0},
        {ZT_MidiEvent_Note, 61, 63},     {ZT_MidiEvent_Note, 62, 20},
        {ZT_MidiEvent_PitchBend, 0, 63}, {ZT_MidiEvent_Pressure, -1, 63},
    };
    // Each event becomes a line of text with its type, first field and frame in the block. Sorting
    // both lists makes the comparison independent of delivery order, and a failure prints them
    // readably.
    std::vector<std::string> got, want;
    for (int32 i = 0; i < tone.events.size(); ++i)
        got.push_back(std::to_string(tone.events[i].type) + " " +
                      std::to_string(tone.events[i].field1) + " @" +
                      std::to_string(tone.events[i].frame - blockStart));
    for (const Expected& e : expected)
        want.push_back(std::to_string(e.type) + " " + std::to_string(e.field1) + " @" +
                       std::to_string(e.frame));
    std::sort(got.begin(), got.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(got, want);
    ASSERT_EQ(rig.engine().controllers.size(), 1);
    // The offset of 1000000000 is limited for controller calls too, where it appears as the
    // timestamp.
    EXPECT_EQ(rig.engine().controllers[0].timestamp, 63);
    EXPECT_FLOAT_EQ(rig.engine().getParameterValue(rig.p().internalIndex(kLevel), false), 0.25f);

    // One line for the block, none for a block without such offsets.
    rig.host().inputEvents().addNoteOff(10, 60);
    ASSERT_EQ(rig.host().process(64), kResultOk);
    const std::string log = rig.log.text();
    // The 7 are the offsets 1000000000, -7 and 64 among the events, and 1000000000, 2147483647,
    // 1000000000 and -1 among the changes. A change to either list must change this number too.
    const std::string line =
        "ZT_VST3_Processor::process: 7 event offsets outside the block of 64 frames moved into it";
    EXPECT_NE(log.find(line), std::string::npos) << log;
    // The first and the last match being the same place means the text occurs once, although two
    // blocks with events were run since.
    EXPECT_EQ(log.find("event offsets outside"), log.rfind("event offsets outside")) << log;
}

// ---------------------------------------------------------------- restarts

TEST(Vst3Processor, RestartRequestsReachTheHostOnTheMainThreadOnly) {
    RecordingHandler handler;  // outlives the processor that holds it
    Rig rig;
    ASSERT_TRUE(rig.start(64));
    rig.host().controller()->setComponentHandler(handler.face());

    // A bank select asks for new program titles; a modulation wheel does not.
    rig.host().inputChanges().addChange(200000 + 16 * 1, 0, 0.5);
    ASSERT_EQ(rig.host().process(64), kResultOk);
    // Restarts noted in a block wait until this call runs them on the main thread. Calling it
    // here, too, makes the empty list below meaningful, as nothing was left waiting.
    rig.deliverRestarts();
    EXPECT_TRUE(handler.calls.empty());

    rig.host().inputChanges().addChange(200000, 0, 0.5);  // controller 0, channel 1
    ASSERT_EQ(rig.host().process(64), kResultOk);
    EXPECT_TRUE(handler.calls.empty()) << "nothing is sent from the block";
    // The block only sets flags in the processor. That keeps the call to the host, which may do
    // anything, off the audio thread.
    EXPECT_EQ(rig.p().pendingRestartFlags(), kParamTitlesChanged);
    rig.deliverRestarts();
    ASSERT_EQ(handler.calls.size(), 1u);
    EXPECT_EQ(handler.calls[0].flags, kParamTitlesChanged);
    EXPECT_FALSE(handler.calls[0].onAudioThread);
    // Delivery clears the flags; otherwise the next delivery would send the same request again.
    EXPECT_EQ(rig.p().pendingRestartFlags(), 0);

    // Without a handler the request waits for one.
    rig.host().controller()->setComponentHandler(nullptr);
    rig.host().inputChanges().addChange(200000 + 3, 0, 0.1);  // bank select, channel 4
    ASSERT_EQ(rig.host().process(64), kResultOk);
    rig.deliverRestarts();
    // With no handler the flags must survive a delivery attempt, or the host would never learn
    // that the titles changed.
    EXPECT_EQ(rig.p().pendingRestartFlags(), kParamTitlesChanged);
    rig.host().controller()->setComponentHandler(handler.face());
    // Delivery is run again once the handler is back, and the request kept since the earlier block
    // then goes out as the second call.
    rig.deliverRestarts();
    ASSERT_EQ(handler.calls.size(), 2u);

    // An engine request raised on the main thread goes out at once.
    ZT_VST3_Processor::hostCallback(3, 0, &rig.p());
    ASSERT_EQ(handler.calls.size(), 3u);
    // Request code 3 maps to kLatencyChanged. The codes 8 and 2 below map to
    // kMidiCCAssignmentChanged and kParamValuesChanged.
    EXPECT_EQ(handler.calls[2].flags, kLatencyChanged);
    ZT_VST3_Processor::hostCallback(8, 0, &rig.p());
    ZT_VST3_Processor::hostCallback(2, 0, &rig.p());
    ZT_VST3_Processor::hostCallback(99, 0, &rig.p());
    // Three more requests but only two more calls: the unknown code 99 reaches no host.
    ASSERT_EQ(handler.calls.size(), 5u);
    EXPECT_EQ(handler.calls[3].flags, kMidiCCAssignmentChanged);
    EXPECT_EQ(handler.calls[4].flags, kParamValuesChanged);
    for (const auto& call : handler.calls) EXPECT_FALSE(call.onAudioThread);

    // The latency the host asks for next; the line is logged once.
    const uint32 latency = rig.host().processor()->getLatencySamples();
    EXPECT_EQ(latency, rig.p().audioMan()->getProcessDescription()->latencySamples);
    // Asked a second time only to show that an unchanged latency adds no second log line.
    rig.host().processor()->getLatencySamples();
    const std::string log = rig.log.text();
    const std::string line = "ZT_VST3_Processor::getLatencySamples (" + std::to_string(latency);
    EXPECT_NE(log.find(line), std::string::npos);
    EXPECT_EQ(log.find(line), log.rfind(line));
    EXPECT_NE(log.find("VST3 telling"), std::string::npos);
}

// ---------------------------------------------------------------- bypass and programs

TEST(Vst3Processor, BypassSwitchesTheEngineOnceEachWay) {
    Rig rig;
    ASSERT_TRUE(rig.start(64));
    // The note is never released, so sample 10 of each later block tells whether the engine is
    // sounding or bypassed.
    rig.host().inputEvents().addNoteOn(0, 60, 1.0f);
    ASSERT_EQ(rig.host().process(64), kResultOk);
    EXPECT_GT(rig.host().output(0, 0)[10], 0.0f);

    struct Step {
        double value;
        bool silent;
    };
    // The steps are chosen for two rules. 0.6 after 0.7 must stay silent, which a mere toggle
    // would break, and 0.5 counts as off while 0.6 counts as on. Sound returns at 0.5 without a
    // new note.
    for (const Step& s : {Step{0.7, true}, Step{0.6, true}, Step{0.5, false}, Step{1.0, true}}) {
        rig.host().inputChanges().addChange(400000, 0, s.value);
        ASSERT_EQ(rig.host().process(64), kResultOk);
        EXPECT_EQ(rig.host().output(0, 0)[10] == 0.0f, s.silent) << s.value;
    }

    // With a parameter named "Bypass" the engine's own switch is used.
    TestOptions options;
    options.withBypass = true;
    Rig own(options);
    ASSERT_TRUE(own.start(64));
    // The product now has its own bypass parameter. The host's id 400000 stays the same, but its
    // value ends up there: 0.9 sets it to 1 and 0.2 to 0.
    const int32_t bypass = own.p().internalIndex(kBypass);
    own.host().inputChanges().addChange(400000, 0, 0.9);
    ASSERT_EQ(own.host().process(64), kResultOk);
    EXPECT_EQ(own.engine().getParameterValue(bypass, false), 1.0f);
    own.host().inputChanges().addChange(400000, 0, 0.2);
    ASSERT_EQ(own.host().process(64), kResultOk);
    EXPECT_EQ(own.engine().getParameterValue(bypass, false), 0.0f);
}

// Program numbers travel as n / 127, so 5.0 / 127.0 selects program 5. The same change is sent in
// two blocks and must act in the first alone.
TEST(Vst3Processor, ProgramChangeSelectsTheEngineProgramOnce) {
    RecordingHandler handler;
    Rig rig;
    ASSERT_TRUE(rig.start(64));
    rig.host().controller()->setComponentHandler(handler.face());
    for (int block = 0; block < 2; ++block) {
        rig.host().inputChanges().addChange(400001, 0, 5.0 / 127.0);
        ASSERT_EQ(rig.host().process(64), kResultOk);
    }
    EXPECT_EQ(rig.p().currentProgram(), 5);
    ASSERT_EQ(rig.engine().programs.size(), 1) << "the same program again does nothing";
    EXPECT_EQ(rig.engine().programs[0], 5);
    EXPECT_NE(rig.log.text().find("Program 0 -> 5"), std::string::npos);
    rig.deliverRestarts();
    ASSERT_EQ(handler.calls.size(), 1u);
    // Both flags arrive in one call: a new program alters the parameter values as well as the
    // titles.
    EXPECT_EQ(handler.calls[0].flags, kParamTitlesChanged | kParamValuesChanged);
    EXPECT_DOUBLE_EQ(rig.host().controller()->getParamNormalized(400001), 5.0 / 127.0);

    // From the controller: the program changes, no restart is asked for.
    EXPECT_EQ(rig.host().controller()->setParamNormalized(400001, 7.0 / 127.0), kResultOk);
    EXPECT_EQ(rig.p().currentProgram(), 7);
    // The controller's change reaches the engine as a second program selection, straight away and
    // without a block being processed.
    EXPECT_EQ(rig.engine().programs.size(), 2);
    rig.deliverRestarts();
    // Still the one call from before. The host made this change itself, so it is not told to
    // reread anything.
    EXPECT_EQ(handler.calls.size(), 1u);

    // Cubase has its own program handling: the id is unknown there.
    Rig cubase({}, "Cubase 13");
    ASSERT_TRUE(cubase.start(64));
    cubase.host().inputChanges().addChange(400001, 0, 5.0 / 127.0);
    ASSERT_EQ(cubase.host().process(64), kResultOk);
    // The change is dropped and logged as a bad parameter, so the program stays at 0 and the
    // engine is never asked.
    EXPECT_EQ(cubase.p().currentProgram(), 0);
    EXPECT_EQ(cubase.engine().programs.size(), 0);
    EXPECT_NE(cubase.log.text().find("VST3 got bad parameter 400001"), std::string::npos);
}

// ---------------------------------------------------------------- transport

TEST(Vst3Processor, TransportContext) {
    Rig rig;
    ASSERT_TRUE(rig.start(64));
    // This points at the engine's own record, so after each block the same pointer shows that
    // block's values.
    const ZT_RenderInfo* r = rig.p().audioMan()->getRenderInfo();

    rig.host().setTempo(0.0);
    // 6/8 is 6 x 4 / 8, or 3 quarters to the bar. At position 10.5 the bar therefore began at 9,
    // the last multiple of 3.
    rig.host().setTimeSignature(6, 8);
    rig.host().context().projectTimeMusic = 10.5;
    ASSERT_EQ(rig.host().process(64), kResultOk);
    EXPECT_EQ(r->tempo, 120.0) << "tempo 0 counts as none";
    EXPECT_EQ(r->quartersPerBar, 3.0f);
    EXPECT_EQ(r->barStart, 9.0) << "the host's bar start";
    EXPECT_EQ(r->lastQuarter, 10.5);
    EXPECT_EQ(r->hostPlaying, 0);

    rig.host().setTempo(90.0);
    // A denominator of 0 would mean dividing by zero, so the whole signature is dropped and the
    // bar counts 4 quarters, not 3.
    rig.host().setTimeSignature(3, 0);  // no denominator: 4/4
    rig.host().setPlaying(true);
    ASSERT_EQ(rig.host().process(64), kResultOk);
    EXPECT_EQ(r->tempo, 90.0);
    EXPECT_EQ(r->quartersPerBar, 4.0f);
    EXPECT_EQ(r->hostPlaying, 1) << "the engine hears that the host plays";
    EXPECT_NE(rig.log.text().find("HostPlaying changed"), std::string::npos);
    ASSERT_EQ(rig.host().process(64), kResultOk);
    EXPECT_EQ(r->hostPlaying, 1) << "and keeps hearing it";

    // Without a context the defaults must come back. Keeping the last block's values would leave
    // the tempo at 90.
    rig.host().setProvideContext(false);
    ASSERT_EQ(rig.host().process(64), kResultOk);
    EXPECT_EQ(r->tempo, 120.0);
    EXPECT_EQ(r->quartersPerBar, 4.0f);
    EXPECT_EQ(r->barStart, 0.0);
}

// ---------------------------------------------------------------- buffers and reported changes

TEST(Vst3Processor, AudioBusesMapOntoTheRenderRecord) {
    Rig rig;
    ASSERT_TRUE(rig.start(64));
    const ZT_RenderInfo* r = rig.p().audioMan()->getRenderInfo();
    ASSERT_EQ(rig.host().process(64), kResultOk);
    // Pointers are compared, not samples: the engine writes straight into the host's buffers, with
    // no copy in between.
    EXPECT_EQ(r->outputs[0], rig.host().output(0, 0));
    EXPECT_EQ(r->outputs[1], rig.host().output(0, 1));
    EXPECT_EQ(r->inputs[0], nullptr) << "the description has no input bus";

    SpeakerArrangement mono = Speakers::kMono;
    rig.host().processor()->setBusArrangements(nullptr, 0, &mono, 1);
    ASSERT_EQ(rig.host().process(64), kResultOk);
    // The host still passes two channels, but the recorded mono arrangement sends both engine
    // outputs to the first.
    EXPECT_EQ(r->outputs[1], rig.host().output(0, 0)) << "a mono output feeds both channels";

    // Blocks made by hand: inputs and a side chain for a description that
    // has them, and buses without channels.
    ZT_ProcessDescription& d = *rig.p().audioMan()->getProcessDescription();
    d.inputBusses = 2;
    float a[64] = {}, b[64] = {}, side[64] = {}, outL[64] = {}, outR[64] = {};
    float* inCh[2] = {a, b};
    float* sideCh[1] = {side};
    float* outCh[2] = {outL, outR};
    AudioBusBuffers ins[2] = {}, outs[1] = {};
    ins[0].numChannels = 2;
    ins[0].channelBuffers32 = inCh;
    ins[1].numChannels = 1;
    ins[1].channelBuffers32 = sideCh;
    outs[0].numChannels = 2;
    outs[0].channelBuffers32 = outCh;
    // Zero-initialised, so the event lists, the parameter changes and the context are null;
    // process must cope without them.
    ProcessData data{};
    data.numSamples = 64;
    data.numInputs = 2;
    data.numOutputs = 1;
    data.inputs = ins;
    data.outputs = outs;
    SpeakerArrangement stereo[2] = {Speakers::kStereo, Speakers::kStereo};
    // Replaces the mono output recorded above, which would otherwise keep sending both channels to
    // outL. The single array serves as inputs and outputs, since its first entry is stereo for
    // both.
    rig.host().processor()->setBusArrangements(stereo, 2, stereo, 1);
    ASSERT_EQ(rig.host().processor()->process(data), kResultOk);
    EXPECT_EQ(r->inputs[0], a);
    EXPECT_EQ(r->inputs[1], b);
    EXPECT_EQ(r->sideChains[0], side);
    EXPECT_EQ(r->sideChains[1], side) << "a mono side chain feeds both";
    EXPECT_EQ(r->outputs[1], outR);

    // A block whose output bus has no channels renders nothing and keeps
    // the reported changes for the next block.
    rig.p().onParameterChange(rig.p().internalIndex(kLevel), 0.3f);
    // The bus is still there but has no channels, which leaves nowhere to render to. The change
    // reported just above must not be lost with the block.
    outs[0].numChannels = 0;
    ASSERT_EQ(rig.host().processor()->process(data), kResultOk);
    EXPECT_EQ(rig.p().outputQueueCount(), 1);
    // A block of 0 samples still flushes them.
    outs[0].numChannels = 2;
    // No samples but a channel to write to: hosts may send such a block just to exchange
    // parameters, so the queue has to be emptied here.
    data.numSamples = 0;
    ParameterChanges outputs;
    data.outputParameterChanges = outputs.face();
    ASSERT_EQ(rig.host().processor()->process(data), kResultOk);
    EXPECT_EQ(rig.p().outputQueueCount(), 0);
    EXPECT_NE(outputs.find(ParamID(rig.p().hostId(kLevel))), nullptr);
}

// Four parameters report a change and two reach the host. The hidden one and the meter are
// filtered out, as the host does not automate them.
TEST(Vst3Processor, ChangesTheEngineReportsGoToTheHostAtOffsetZero) {
    Rig rig;
    ASSERT_TRUE(rig.start(64));
    const ParamID level = ParamID(rig.p().hostId(kLevel));
    const ParamID cutoff = ParamID(rig.p().hostId(kCutoff));
    rig.p().onParameterChange(rig.p().internalIndex(kLevel), 0.25f);
    // Reports are in the parameter's own units and go out normalised: 20000 is the top of this
    // range and arrives as 1.0.
    rig.p().onParameterChange(rig.p().internalIndex(kCutoff), 20000.0f);
    rig.p().onParameterChange(rig.p().internalIndex(kHidden), 0.5f);  // not automatable
    rig.p().onParameterChange(rig.p().internalIndex(kPeak), 0.5f);    // a meter
    ASSERT_EQ(rig.host().process(64), kResultOk);
    ParameterChanges& out = rig.host().outputChanges();
    EXPECT_EQ(out.getParameterCount(), 2);
    for (auto [id, value] : {std::pair{level, 0.25}, std::pair{cutoff, 1.0}}) {
        ParamValueQueue* q = out.find(id);
        ASSERT_NE(q, nullptr) << id;
        // Neither -1 is a valid result, so a getPoint that returned kResultOk without writing
        // would fail the checks below.
        int32 offset = -1;
        ParamValue v = -1;
        ASSERT_EQ(q->getPoint(q->getPointCount() - 1, offset, v), kResultOk);
        EXPECT_EQ(offset, 0);
        EXPECT_NEAR(v, value, 1e-6) << id;
    }

    // At most 1024 per block.
    for (int i = 0; i < 1030; ++i)
        rig.p().onParameterChange(rig.p().internalIndex(kLevel), float(i % 2));
    // 1030 reports were made and the queue holds 1024, so the last 6 found no room. Values
    // alternate between 0 and 1, so no report equals the one before it.
    EXPECT_EQ(rig.p().outputQueueCount(), 1024);
    ASSERT_EQ(rig.host().process(64), kResultOk);
    // One block takes the full queue of 1024, so nothing is carried over to the next.
    EXPECT_EQ(rig.p().outputQueueCount(), 0);
}
