/*
 * Drives small test units through the Audio Unit C API as a host would, and checks the samples,
 * status codes and notifications that come back. Each test opens its units through AUTestHost; a
 * unit gets its formats and block size and is initialized before it can render, and several tests
 * first check that earlier calls are refused. Output is compared with values computed here,
 * exactly for gains and constants and within 1e-5 for sines. Where samples alone cannot show what
 * happened, unitObject reaches the C++ object behind the handle, so the test can read its
 * counters, its log or its last view of the host.
 */
#include <gtest/gtest.h>

#include "tests/Platform/AUTestUnits.h"
#include "tests/support/AUTestHost.h"

#include <cmath>
#include <vector>

using namespace ZT_TestUnits;
using ZT_Test::AUTestHost;
using ZT_Test::PropertyLog;

namespace {

// The sine the instrument must play: 0.5 (its default gain) x velocity
// 127/127 x sin at the key's pitch, computed per sample, not by stepping a
// phase as the unit does.
std::vector<float> referenceSine(double hz, double rate, size_t n, double amplitude) {
    std::vector<float> out(n);
    // The phase comes straight from the sample index in double precision, so rounding errors do
    // not pile up over a long run. At 440 Hz and 48,000 samples a second, sample 12 lies 0.11 of a
    // cycle in.
    for (size_t i = 0; i < n; ++i)
        out[i] = float(amplitude * std::sin(2 * M_PI * hz * double(i) / rate));
    return out;
}

// Returns the largest distance between samples at the same index. Vectors of different length give
// INFINITY, which the loop cannot lower, so a short render fails every "less than" check instead
// of passing on the part both have.
float maxDifference(const std::vector<float>& a, const std::vector<float>& b) {
    float worst = a.size() == b.size() ? 0.0f : INFINITY;
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        worst = std::max(worst, std::fabs(a[i] - b[i]));
    return worst;
}

// Rises from 0 to just below 1 with no value repeated, so a sample that is shifted, dropped or
// taken from the wrong block shows up in a comparison. The lengths used here are powers of two,
// which makes each i / n exact in a float.
std::vector<float> ramp(size_t n) {
    std::vector<float> r(n);
    for (size_t i = 0; i < n; ++i) r[i] = float(i) / float(n);
    return r;
}

}  // namespace

TEST(AULayerRender, InstrumentPlaysMidiNotesAtTheirPitch) {
    // A new host is opened for each pass, so the oscillator starts at phase 0 both times and the
    // same reference fits.
    for (bool hostBuffers : {true, false}) {
        SCOPED_TRACE(hostBuffers ? "into the host's buffers" : "into the unit's buffers");
        AUTestHost sine(sineComponent());
        ASSERT_EQ(sine.configure(48000, 0, 2, 512), noErr);
        ASSERT_EQ(sine.initialize(), noErr);
        ASSERT_EQ(sine.midi(0x90, 69, 127), noErr);  // A4
        std::vector<float> played;
        // Ten blocks of 480 make the 4,800 samples of the reference. One block holds 4.4 cycles of
        // 440 Hz, so a unit that restarted its phase with each block would break the wave at the
        // first border.
        for (int block = 0; block < 10; ++block) {
            ASSERT_EQ(sine.render(480, 1, hostBuffers), noErr);
            played.insert(played.end(), sine.output(0).begin(), sine.output(0).end());
            // The unit computes one channel and copies it to the others, so the match must be
            // exact.
            EXPECT_EQ(sine.output(1), sine.output(0));
        }
        EXPECT_LT(maxDifference(played, referenceSine(440, 48000, 4800, 0.5)), 1e-5f);
        // The comparison can fail: 441 Hz is far off after 4,800 samples.
        EXPECT_GT(maxDifference(played, referenceSine(441, 48000, 4800, 0.5)), 0.01f);

        // The voice stops without a release tail, so the very next block has to be exact zeros,
        // not just quiet.
        ASSERT_EQ(sine.midi(0x80, 69, 0), noErr);
        ASSERT_EQ(sine.render(480, 1, hostBuffers), noErr);
        EXPECT_EQ(sine.output(0), std::vector<float>(480, 0.0f));
    }
}

TEST(AULayerRender, EffectAppliesGainAndBypass) {
    AUTestHost gain(gainComponent());
    // One input channel and two outputs: the effect must spread its single input over both
    // channels, while bypass must not.
    ASSERT_EQ(gain.configure(44100, 1, 2, 256), noErr);
    ASSERT_EQ(gain.initialize(), noErr);
    // Four blocks' worth of input. Each render takes the next 256 samples, which is why the
    // bypassed block below is compared with samples 256 to 511.
    const std::vector<float> input = ramp(1024);
    ASSERT_EQ(gain.feedInput(0, {input}), noErr);
    ASSERT_EQ(gain.setParameter(TestGain::kGain, 0.25f), noErr);
    ASSERT_EQ(gain.render(256), noErr);
    for (size_t i = 0; i < 256; ++i) {
        // Exact equality is right here: the unit does the same float multiplication, and scaling
        // by 0.25 loses no bits of these values.
        ASSERT_EQ(gain.output(0)[i], 0.25f * input[i]) << i;
        ASSERT_EQ(gain.output(1)[i], 0.25f * input[i]) << i;
    }
    // Bypassed, the input passes unchanged; the channel it lacks is silent.
    ASSERT_EQ(gain.set(kAudioUnitProperty_BypassEffect, kAudioUnitScope_Global, 0, UInt32(1)),
              noErr);
    ASSERT_EQ(gain.render(256), noErr);
    EXPECT_EQ(gain.output(0), std::vector<float>(input.begin() + 256, input.begin() + 512));
    EXPECT_EQ(gain.output(1), std::vector<float>(256, 0.0f));
    // Leaving bypass resets the effect once.
    auto& unit = unitObject<TestGain>(gain.unit());
    // Only the change from this count matters; resets made earlier, whatever their cause, do not
    // affect the test.
    const int resets = unit.resets;
    ASSERT_EQ(gain.set(kAudioUnitProperty_BypassEffect, kAudioUnitScope_Global, 0, UInt32(0)),
              noErr);
    EXPECT_EQ(unit.resets, resets + 1);
    // Bypass is already off, so writing 0 again is no transition and must not reset the effect a
    // second time.
    ASSERT_EQ(gain.set(kAudioUnitProperty_BypassEffect, kAudioUnitScope_Global, 0, UInt32(0)),
              noErr);
    EXPECT_EQ(unit.resets, resets + 1);
}

// Stereo in and out: the effect works in place on its input's buffers, and
// the result still lands in the host's.
TEST(AULayerRender, InPlaceEffectFillsTheHostsBuffers) {
    AUTestHost gain(gainComponent());
    ASSERT_EQ(gain.configure(44100, 2, 2, 128), noErr);
    ASSERT_EQ(gain.initialize(), noErr);
    // The channels differ in shape, a ramp against a constant, so swapped or shared buffers cannot
    // pass.
    std::vector<float> left = ramp(128), right(128, -0.5f);
    ASSERT_EQ(gain.feedInput(0, {left, right}), noErr);
    // 2 is the top of the gain's range. It turns the right channel's -0.5 into exactly -1.
    ASSERT_EQ(gain.setParameter(TestGain::kGain, 2), noErr);
    ASSERT_EQ(gain.render(128), noErr);
    for (size_t i = 0; i < 128; ++i) {
        ASSERT_EQ(gain.output(0)[i], 2 * left[i]);
        ASSERT_EQ(gain.output(1)[i], -1.0f);
    }
}

TEST(AULayerRender, ConnectedUnitsRenderAsAChain) {
    AUTestHost sine(sineComponent());
    AUTestHost gain(gainComponent());
    ASSERT_EQ(sine.configure(48000, 0, 2, 512), noErr);
    ASSERT_EQ(gain.configure(48000, 2, 2, 512), noErr);
    // The fields are the source unit, its output bus and the input bus it feeds: the sine's output
    // 0 goes to the gain's input 0.
    AudioUnitConnection connection{sine.unit(), 0, 0};
    ASSERT_EQ(gain.set(kAudioUnitProperty_MakeConnection, kAudioUnitScope_Input, 0, connection),
              noErr);
    // A unit may not feed itself. The refused call must also leave the earlier connection alone,
    // since the render below still expects the sine.
    AudioUnitConnection loop{gain.unit(), 0, 0};
    EXPECT_EQ(gain.set(kAudioUnitProperty_MakeConnection, kAudioUnitScope_Input, 0, loop),
              paramErr);
    ASSERT_EQ(sine.initialize(), noErr);
    ASSERT_EQ(gain.initialize(), noErr);
    ASSERT_EQ(sine.midi(0x90, 69, 127), noErr);
    ASSERT_EQ(gain.setParameter(TestGain::kGain, 2), noErr);
    // Only the last unit is rendered by the host; it pulls its input from the sine. The sine's
    // amplitude of 0.5 times the gain of 2 gives the reference amplitude 1.0.
    ASSERT_EQ(gain.render(480), noErr);
    EXPECT_LT(maxDifference(gain.output(1), referenceSine(440, 48000, 480, 1.0)), 1e-5f);
}

// A unit with several output buses renders them all when the host asks
// for the first; the host's call for the next bus of the same time stamp
// gets what was rendered, without another render.
TEST(AULayerRender, LaterBusesOfATimeStampComeFromTheFirstRender) {
    AUTestHost unit(twoBusComponent());
    // Bus 1 gets its format explicitly, because the single-bus configure call is not used in this
    // test.
    ASSERT_EQ(unit.setFormat(kAudioUnitScope_Output, 1, 44100, 2), noErr);
    ASSERT_EQ(unit.setMaxFrames(128), noErr);
    ASSERT_EQ(unit.initialize(), noErr);
    auto& object = unitObject<TestTwoBus>(unit.unit());
    for (bool hostBuffers : {true, false}) {
        // The count is taken anew for each pass, so both kinds of buffers must cause exactly one
        // Render for the two buses.
        const int before = object.renders;
        ASSERT_EQ(unit.render(128, 2, hostBuffers), noErr);
        EXPECT_EQ(object.renders, before + 1);
        // The arguments are channel, then bus. The unit fills bus 0 with 1 and bus 1 with 2, so a
        // bus that was handed the other's buffers would be noticed.
        EXPECT_EQ(unit.output(1, 0), std::vector<float>(128, 1.0f));
        EXPECT_EQ(unit.output(1, 1), std::vector<float>(128, 2.0f));
    }
}

TEST(AULayerRender, BadRenderCallsAreRefused) {
    AUTestHost sine(sineComponent());
    ASSERT_EQ(sine.configure(48000, 0, 2, 256), noErr);
    // Room for three buffers, the most that any case below describes.
    ZT_AU::AudioBufferListHolder holder(3);
    std::vector<float> a(256), b(256), c(256);
    AudioTimeStamp ts{};
    ts.mFlags = kAudioTimeStampSampleTimeValid;
    // Rebuilds the whole list for each call, so nothing a previous render wrote into it carries
    // over. The byte count is only what the list claims: the vectors hold 256 samples, or 1,024
    // bytes, so a case that claims more has to be one the unit refuses before it writes.
    auto call = [&](UInt32 buffers, UInt32 bytes, bool mixNull, UInt32 frames, UInt32 bus) {
        AudioBufferList& list = holder.List();
        list.mNumberBuffers = buffers;
        float* data[3] = {a.data(), mixNull ? nullptr : b.data(), c.data()};
        for (UInt32 i = 0; i < buffers; ++i) ZT_AU::BufferAt(list, i) = {1, bytes, data[i]};
        AudioUnitRenderActionFlags flags = 0;
        return AudioUnitRender(sine.unit(), &flags, &ts, bus, frames, &list);
    };
    // The call itself is well formed, so the missing initialize is the only reason to refuse it.
    EXPECT_EQ(call(2, 1024, false, 256, 0), kAudioUnitErr_Uninitialized);
    ASSERT_EQ(sine.initialize(), noErr);
    // The first row is valid and each later one breaks a single rule, so the status points to one
    // check. With 256 frames of 4-byte samples a buffer needs 1,024 bytes; 1,020 is one sample
    // short. The row with 257 frames claims 2,048 bytes so that size is not what fails.
    const struct {
        const char* what;
        UInt32 buffers, bytes;
        bool mixNull;
        UInt32 frames, bus;
        OSStatus expected;
    } cases[] = {
        {"fine", 2, 1024, false, 256, 0, noErr},
        {"more frames than the block size", 2, 2048, false, 257, 0,
         kAudioUnitErr_TooManyFramesToProcess},
        {"one buffer for two channels", 1, 1024, false, 256, 0, paramErr},
        {"three buffers for two channels", 3, 1024, false, 256, 0, paramErr},
        {"buffers too small", 2, 1020, false, 256, 0, paramErr},
        {"some buffers NULL", 2, 1024, true, 256, 0, paramErr},
        {"a bus the unit lacks", 2, 1024, false, 256, 1, kAudioUnitErr_InvalidElement},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        EXPECT_EQ(call(k.buffers, k.bytes, k.mixNull, k.frames, k.bus), k.expected);
    }
    // The list still describes two buffers of 1,024 bytes, ample for 16 frames, so the NULL time
    // stamp or NULL flags must be what is refused.
    AudioUnitRenderActionFlags flags = 0;
    EXPECT_EQ(AudioUnitRender(sine.unit(), &flags, nullptr, 0, 16, &holder.List()), paramErr);
    EXPECT_EQ(AudioUnitRender(sine.unit(), nullptr, &ts, 0, 16, &holder.List()), paramErr);
}

TEST(AULayerRender, RenderErrorsAreKeptForTheHost) {
    AUTestHost gain(gainComponent());
    ASSERT_EQ(gain.configure(44100, 2, 2, 256), noErr);
    ASSERT_EQ(gain.initialize(), noErr);
    // The log must listen before the failing render, or it would miss the notification.
    PropertyLog log(gain.unit(), {kAudioUnitProperty_LastRenderError});
    EXPECT_EQ(gain.render(64), kAudioUnitErr_NoConnection);  // no input source
    EXPECT_EQ(log.count(kAudioUnitProperty_LastRenderError), 1u);
    // Starts at noErr so that the first read has to write the error. The second read then has to
    // write noErr over it.
    OSStatus last = noErr;
    ASSERT_EQ(gain.get(kAudioUnitProperty_LastRenderError, kAudioUnitScope_Global, 0, last), noErr);
    EXPECT_EQ(last, kAudioUnitErr_NoConnection);
    ASSERT_EQ(gain.get(kAudioUnitProperty_LastRenderError, kAudioUnitScope_Global, 0, last), noErr);
    EXPECT_EQ(last, noErr);  // reading cleared it
}

// An input call-back that answers less than a block (or no buffers) would
// make the effect read past them: the pull refuses it.
TEST(AULayerRender, ShortInputFromTheSourceIsRefused) {
    // Stands in for a host's input source. It points the buffers at its own storage instead of
    // filling the ones it is given, and reports whatever size or NULL pointer the case asks for
    // while still returning noErr. The unit can therefore notice the problem only by looking at
    // the list.
    struct Source {
        UInt32 bytes;
        bool null;
        static OSStatus proc(void* self, AudioUnitRenderActionFlags*, const AudioTimeStamp*, UInt32,
                             UInt32, AudioBufferList* data) {
            static float mine[64];
            auto* s = static_cast<Source*>(self);
            for (UInt32 i = 0; i < data->mNumberBuffers; ++i)
                ZT_AU::BufferAt(*data, i) = {1, s->bytes, s->null ? nullptr : mine};
            return noErr;
        }
    };
    // A block of 64 mono samples needs 256 bytes. The first source supplies exactly that, the
    // second 252 bytes, and the third the right size but no data.
    for (Source source : {Source{64 * 4, false}, Source{63 * 4, false}, Source{64 * 4, true}}) {
        AUTestHost gain(gainComponent());
        ASSERT_EQ(gain.configure(44100, 1, 1, 64), noErr);
        // The call-back keeps a pointer to the loop variable, which outlives the host declared
        // inside the loop body.
        AURenderCallbackStruct callback{&Source::proc, &source};
        ASSERT_EQ(
            gain.set(kAudioUnitProperty_SetRenderCallback, kAudioUnitScope_Input, 0, callback),
            noErr);
        ASSERT_EQ(gain.initialize(), noErr);
        EXPECT_EQ(gain.render(64), source.bytes == 256 && !source.null ? noErr : paramErr);
    }
}

TEST(AULayerRender, HostCallbacksReachTheUnit) {
    AUTestHost sine(sineComponent());
    ASSERT_EQ(sine.configure(48000, 0, 2, 256), noErr);
    ASSERT_EQ(sine.initialize(), noErr);
    auto& unit = unitObject<TestSine>(sine.unit());
    // No call-backs are installed yet, so the unit's questions must fail with a status. The unit
    // asks during Render, so each change below needs a render before it can be checked.
    ASSERT_EQ(sine.render(64), noErr);
    EXPECT_EQ(unit.seen.beatStatus, kAudioUnitErr_CannotDoInCurrentContext);
    EXPECT_EQ(unit.seen.transportStatus, kAudioUnitErr_CannotDoInCurrentContext);

    ZT_Test::HostTransport& t = sine.transport();
    t.beat = 10.5;
    t.tempo = 97;
    t.numerator = 6;
    t.denominator = 8;
    t.measureDownBeat = 9;
    t.playing = true;
    t.cycling = true;
    t.cycleStart = 8;
    t.cycleEnd = 16;
    // Leaves out just one call-back, to show that its absence does not disturb the beat and
    // transport answers.
    t.offerMusicalTime = false;
    ASSERT_EQ(sine.installHostCallbacks(), noErr);
    ASSERT_EQ(sine.render(64), noErr);
    EXPECT_EQ(unit.seen.beatStatus, noErr);
    EXPECT_EQ(unit.seen.beat, 10.5);
    EXPECT_EQ(unit.seen.tempo, 97);
    EXPECT_EQ(unit.seen.timeStatus, kAudioUnitErr_CannotDoInCurrentContext);
    EXPECT_EQ(unit.seen.transportStatus, noErr);
    EXPECT_TRUE(unit.seen.playing);
    EXPECT_TRUE(unit.seen.cycling);
    EXPECT_EQ(unit.seen.cycleStart, 8);
    EXPECT_EQ(unit.seen.cycleEnd, 16);

    t.offerMusicalTime = true;
    // Installed again so that the unit gets the set that now includes musical time.
    ASSERT_EQ(sine.installHostCallbacks(), noErr);
    ASSERT_EQ(sine.render(64), noErr);
    EXPECT_EQ(unit.seen.numerator, 6);
    EXPECT_EQ(unit.seen.denominator, 8u);
    EXPECT_EQ(unit.seen.downBeat, 9);
}

TEST(AULayerRender, MidiIsDispatchedByStatus) {
    AUTestHost gain(gainComponent());
    ASSERT_EQ(gain.configure(44100, 2, 2, 256), noErr);
    EXPECT_EQ(gain.midi(0x90, 60, 100), kAudioUnitErr_Uninitialized);
    UInt8 sysex[] = {0xF0, 0x7E, 0xF7};
    EXPECT_EQ(MusicDeviceSysEx(gain.unit(), sysex, 3), kAudioUnitErr_Uninitialized);
    ASSERT_EQ(gain.initialize(), noErr);
    // The high half of the status selects the handler and the low half is the channel: 0xA3 is
    // poly pressure on channel 3. The expected text lists name, channel, two data values and
    // offset, with 0 where a handler receives no such value. In the last row 200 loses its top bit
    // and becomes 72, and 255 becomes 127.
    const struct {
        UInt8 status, data1, data2;
        UInt32 offset;
        const char* heard;
    } events[] = {
        {0x90, 60, 100, 5, "on 0 60 100 5\n"},
        {0x91, 60, 0, 6, "off 1 60 0 6\n"},  // velocity 0 ends the note
        {0x82, 61, 64, 7, "off 2 61 64 7\n"},
        {0xA3, 62, 90, 8, "poly 3 62 90 8\n"},
        {0xB4, 64, 127, 9, "cc 4 64 127 9\n"},
        {0xB4, 120, 0, 0, "sound-off 4 0 0 0\n"},
        {0xB4, 121, 0, 0, "reset-controllers 4 0 0 0\n"},
        {0xB4, 123, 0, 0, "notes-off 4 0 0 0\n"},
        {0xC5, 7, 0, 0, "program 5 7 0 0\n"},
        {0xD6, 127, 0, 10, "pressure 6 127 0 10\n"},
        {0xEF, 127, 127, 11, "bend 15 127 127 11\n"},
        {0xF8, 1, 2, 0, ""},                     // system real-time: ignored
        {0x90, 200, 255, 0, "on 0 72 127 0\n"},  // data bytes are 7-bit
    };
    auto& unit = unitObject<TestGain>(gain.unit());
    for (const auto& e : events) {
        SCOPED_TRACE(e.heard);
        // Handlers append to the log, so it is emptied before each event.
        unit.midiLog.clear();
        EXPECT_EQ(gain.midi(e.status, e.data1, e.data2, e.offset), noErr);
        EXPECT_EQ(unit.midiLog, e.heard);
    }
    unit.midiLog.clear();
    EXPECT_EQ(MusicDeviceSysEx(gain.unit(), sysex, 3), noErr);
    EXPECT_EQ(unit.midiLog, "sysex 0 3 0 0\n");
    EXPECT_EQ(MusicDeviceSysEx(gain.unit(), nullptr, 3), paramErr);

    // The same through the fast-dispatch procedure.
    MusicDeviceMIDIEventProc fast = nullptr;
    // The element argument carries the selector of the call wanted, and the value returned is a
    // plain function pointer. The velocity of 1 used below is the lowest that still counts as a
    // note-on.
    ASSERT_EQ(gain.get(kAudioUnitProperty_FastDispatch, kAudioUnitScope_Global,
                       kMusicDeviceMIDIEventSelect, fast),
              noErr);
    unit.midiLog.clear();
    EXPECT_EQ(fast(gain.unit(), 0x90, 64, 1, 2), noErr);
    EXPECT_EQ(unit.midiLog, "on 0 64 1 2\n");
}

TEST(AULayerRender, NotesStartAndStopDirectly) {
    AUTestHost sine(sineComponent());
    auto& unit = unitObject<TestSine>(sine.unit());
    // The first field is the argument count: two, for pitch and velocity.
    MusicDeviceNoteParams params{2, 69, 127, {}};
    NoteInstanceID id = 0;
    EXPECT_EQ(
        MusicDeviceStartNote(sine.unit(), kMusicNoteEvent_UseGroupInstrument, 0, &id, 0, &params),
        kAudioUnitErr_Uninitialized);
    ASSERT_EQ(sine.configure(44100, 0, 2, 256), noErr);
    ASSERT_EQ(sine.initialize(), noErr);
    EXPECT_EQ(MusicDeviceStartNote(sine.unit(), kMusicNoteEvent_UseGroupInstrument, 0, nullptr, 0,
                                   &params),
              paramErr);
    EXPECT_EQ(
        MusicDeviceStartNote(sine.unit(), kMusicNoteEvent_UseGroupInstrument, 0, &id, 0, nullptr),
        paramErr);
    // None of the refused starts may have taken a voice.
    EXPECT_EQ(unit.activeVoices(), 0);
    ASSERT_EQ(
        MusicDeviceStartNote(sine.unit(), kMusicNoteEvent_UseGroupInstrument, 0, &id, 0, &params),
        noErr);
    // The unit uses the key number as the note's instance ID, and the stop call below relies on
    // that ID.
    EXPECT_EQ(id, 69u);
    EXPECT_EQ(unit.activeVoices(), 1);
    EXPECT_EQ(MusicDevicePrepareInstrument(sine.unit(), 0), noErr);
    EXPECT_EQ(MusicDeviceReleaseInstrument(sine.unit(), 0), noErr);

    MusicDeviceStopNoteProc stop = nullptr;
    ASSERT_EQ(sine.get(kAudioUnitProperty_FastDispatch, kAudioUnitScope_Global,
                       kMusicDeviceStopNoteSelect, stop),
              noErr);
    EXPECT_EQ(stop(sine.unit(), 0, id, 0), noErr);
    EXPECT_EQ(unit.activeVoices(), 0);
    MusicDeviceStartNoteProc start = nullptr;
    // 999 matches no selector the unit offers, so the lookup itself must fail and not hand back a
    // pointer.
    EXPECT_EQ(sine.get(kAudioUnitProperty_FastDispatch, kAudioUnitScope_Global, 999, start),
              kAudioUnitErr_InvalidProperty);

    // Reset ends every note.
    ASSERT_EQ(sine.midi(0x90, 60, 100), noErr);
    ASSERT_EQ(sine.midi(0x90, 64, 100), noErr);
    // Different keys take separate voices, so a reset that ended only one of them would leave a
    // count of 1.
    EXPECT_EQ(unit.activeVoices(), 2);
    ASSERT_EQ(sine.reset(), noErr);
    EXPECT_EQ(unit.activeVoices(), 0);
}
