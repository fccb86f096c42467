/*
 * Implements the small audio units that the tests open: a polyphonic oscillator, a gain effect
 * that logs MIDI, a unit with two output buses and one whose constructor throws on demand. Each is
 * built on a ZT_AU base class, which calls the overrides here for parameters, notes, rendering and
 * saved state. The units leave traces for tests to read, such as the host's answers during the
 * last render, a render count or a line of text per MIDI event. The functions at the end register
 * the units with the test host and connect each entry point to its class.
 */
#include "tests/Platform/AUTestUnits.h"

#include "tests/support/AUTestHost.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <new>
#include <stdexcept>
#include <thread>

namespace ZT_TestUnits {

using ZT_AU::BufferAt;

namespace {

// Fills in what both units' parameters have in common; extra adds flags for a single parameter. A
// name too long for the C string field is cut off but still terminated.
void fillInfo(AudioUnitParameterInfo& info, const char* name, AudioUnitParameterUnit unit,
              float min, float max, float def, AudioUnitParameterOptions extra = 0) {
    std::snprintf(info.name, sizeof info.name, "%s", name);
    // Ownership of the string passes to the caller: release() lets go of it here, and the
    // CFNameRelease flag tells the host to release it. Without that flag the string would leak on
    // every query.
    info.cfNameString = ZT_CF::makeString(name).release();
    info.unit = unit;
    info.minValue = min;
    info.maxValue = max;
    info.defaultValue = def;
    info.flags = kAudioUnitParameterFlag_IsReadable | kAudioUnitParameterFlag_IsWritable |
                 kAudioUnitParameterFlag_HasCFNameString | kAudioUnitParameterFlag_CFNameRelease |
                 extra;
}

}  // namespace

// ---------------------------------------------------------------- TestSine

std::atomic<int> TestSine::constructing{0};
// Once set, it stays set in this code, so a test can read it after all constructions are over.
std::atomic<bool> TestSine::overlapped{false};

TestSine::TestSine(AudioComponentInstance instance) : MusicDeviceBase(instance, 0, 1) {
    // fetch_add returns the count before this construction. The first constructor sees 0; a second
    // one that enters before the first has finished sees 1 and records the overlap.
    if (constructing.fetch_add(1) != 0) overlapped = true;
    // Long enough that two unserialised constructions would meet.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    // The elements come first because the parameters are stored on the global one.
    CreateElements();
    Globals()->SetParameter(kGain, 0.5f);
    Globals()->SetParameter(kWave, 0);
    constructing.fetch_sub(1);
}

// Both parameters live in the global scope. The defaults reported here, 0.5 and 0, must stay equal
// to what the constructor sets, or a host would show defaults the unit does not start with.
OSStatus TestSine::GetParameterInfo(AudioUnitScope scope, AudioUnitParameterID id,
                                    AudioUnitParameterInfo& info) {
    if (scope != kAudioUnitScope_Global) return kAudioUnitErr_InvalidParameter;
    if (id == kGain) {
        fillInfo(info, "Gain", kAudioUnitParameterUnit_LinearGain, 0, 1, 0.5f);
        return noErr;
    }
    if (id == kWave) {
        // The flag announces that the values have names, which the host then fetches through
        // GetParameterValueStrings.
        fillInfo(info, "Wave", kAudioUnitParameterUnit_Indexed, 0, 1, 0,
                 kAudioUnitParameterFlag_ValuesHaveStrings);
        return noErr;
    }
    return kAudioUnitErr_InvalidParameter;
}

OSStatus TestSine::GetParameterValueStrings(AudioUnitScope scope, AudioUnitParameterID id,
                                            CFArrayRef* outStrings) {
    if (scope != kAudioUnitScope_Global || id != kWave) return kAudioUnitErr_InvalidProperty;
    // Without a place for the answer the call only asks whether names exist, and noErr says they
    // do.
    if (!outStrings) return noErr;
    // The position in the array is the parameter value: 0 is the sine, 1 the square, as Render
    // reads it. The caller owns the array created from these names.
    CFTypeRef names[2] = {CFSTR("Sine"), CFSTR("Square")};
    *outStrings = CFArrayCreate(nullptr, names, 2, &kCFTypeArrayCallBacks);
    return noErr;
}

OSStatus TestSine::StartNote(MusicDeviceInstrumentID, MusicDeviceGroupID, NoteInstanceID* outId,
                             UInt32, const MusicDeviceNoteParams& params) {
    for (Voice& v : m_voices) {
        if (v.on) continue;
        v = Voice{true, UInt32(params.mPitch), 0, params.mVelocity / 127.0f};
        *outId = v.key;
        return noErr;
    }
    return noErr;  // all voices busy: the note is dropped
}

// The ID is the key number, so voices started twice on the same key stop together. An ID that no
// voice holds changes nothing and is not an error.
OSStatus TestSine::StopNote(MusicDeviceGroupID, NoteInstanceID id, UInt32) {
    for (Voice& v : m_voices)
        if (v.on && v.key == id) v.on = false;
    return noErr;
}

OSStatus TestSine::Reset(AudioUnitScope, AudioUnitElement) {
    for (Voice& v : m_voices) v.on = false;
    return noErr;
}

int TestSine::activeVoices() const {
    int n = 0;
    for (const Voice& v : m_voices) n += v.on ? 1 : 0;
    return n;
}

OSStatus TestSine::Render(AudioUnitRenderActionFlags&, const AudioTimeStamp&, UInt32 nFrames) {
    // Starts from a fresh view each block, so a value the host no longer supplies cannot linger
    // from an earlier render.
    seen = HostView{};
    seen.beatStatus = CallHostBeatAndTempo(&seen.beat, &seen.tempo);
    seen.timeStatus =
        CallHostMusicalTimeLocation(nullptr, &seen.numerator, &seen.denominator, &seen.downBeat);
    seen.transportStatus = CallHostTransportState(&seen.playing, nullptr, nullptr, &seen.cycling,
                                                  &seen.cycleStart, &seen.cycleEnd);

    ZT_AU::AUOutputElement* output = GetOutput(0);
    AudioBufferList& out = output->GetBufferList();
    const double rate = output->GetStreamFormat().mSampleRate;
    const float gain = Globals()->GetParameter(kGain);
    // The wave is an index stored as a float, so 0.5 divides the two choices.
    const bool square = Globals()->GetParameter(kWave) >= 0.5f;
    auto* first = static_cast<float*>(BufferAt(out, 0).mData);
    // The voices add into this buffer, so it must be cleared first; with no voice on, the zeros
    // are the output.
    for (UInt32 i = 0; i < nFrames; ++i) first[i] = 0;
    for (Voice& v : m_voices) {
        if (!v.on) continue;
        // Phase advance per sample in radians. Key 69 gives 440 Hz, about 0.0576 at 48,000 samples
        // a second, and every 12 keys double it.
        const double step = 2 * M_PI * 440.0 * std::pow(2.0, (double(v.key) - 69) / 12) / rate;
        for (UInt32 i = 0; i < nFrames; ++i) {
            double s = std::sin(v.phase);
            first[i] += float(square ? (s >= 0 ? 1 : -1) : s) * v.amplitude * gain;
            // The phase is kept in the voice, so the next block carries on where this one ends.
            // Wrapping it at 2 pi keeps it small, and sin stays precise on long notes.
            v.phase = std::fmod(v.phase + step, 2 * M_PI);
        }
    }
    // Starts at channel 1 because channel 0 already holds the mix; a mono output skips the loop.
    for (UInt32 c = 1; c < out.mNumberBuffers; ++c)
        std::copy_n(first, nFrames, static_cast<float*>(BufferAt(out, c).mData));
    return noErr;
}

// Extends the base class's saved state with one entry, so whatever the base restores is kept. The
// base's dictionary is copied because an entry must be added to it.
OSStatus TestSine::SaveState(CFPropertyListRef* outData) {
    CFPropertyListRef base = nullptr;
    OSStatus result = MusicDeviceBase::SaveState(&base);
    if (result != noErr) return result;
    // Releases the base's dictionary on return; the copy made next is what the caller receives and
    // owns.
    ZT_CF::Ref<CFPropertyListRef> owner(base);
    ZT_CF::Ref<CFMutableDictionaryRef> dict(
        CFDictionaryCreateMutableCopy(nullptr, 0, ZT_CF::cast<CFDictionaryRef>(base)));
    ZT_CF::Ref<CFDataRef> state(CFDataCreate(
        nullptr, reinterpret_cast<const UInt8*>(customState.data()), CFIndex(customState.size())));
    CFDictionarySetValue(dict.get(), CFSTR("test-state"), state.get());
    *outData = dict.release();
    return noErr;
}

OSStatus TestSine::RestoreState(CFPropertyListRef plist, bool fromDocument) {
    // The base goes first, and if it rejects the state nothing of this class has changed yet.
    OSStatus result = MusicDeviceBase::RestoreState(plist, fromDocument);
    if (result != noErr) return result;
    lastRestoreFromDocument = fromDocument;
    auto state = ZT_CF::cast<CFDataRef>(
        CFDictionaryGetValue(ZT_CF::cast<CFDictionaryRef>(plist), CFSTR("test-state")));
    // If the state has no such data, customState keeps its value. The bytes are copied, so the
    // string does not depend on the property list afterwards.
    if (state)
        customState.assign(reinterpret_cast<const char*>(CFDataGetBytePtr(state)),
                           size_t(CFDataGetLength(state)));
    return noErr;
}

void TestSine::GetUIComponentDescs(AudioComponentDescription* out) {
    // Writes a single description, so the caller's array must have room for one.
    out[0] = {kAudioUnitCarbonViewComponentType, FourCC("tSin"), FourCC("ZtTs"), 0, 0};
}

// ---------------------------------------------------------------- TestGain

TestGain::TestGain(AudioComponentInstance instance) : AUMIDIEffectBase(instance, true) {
    CreateElements();
    // Unity gain, the same default that GetParameterInfo reports.
    Globals()->SetParameter(kGain, 1);
}

OSStatus TestGain::GetParameterInfo(AudioUnitScope scope, AudioUnitParameterID id,
                                    AudioUnitParameterInfo& info) {
    if (scope != kAudioUnitScope_Global || id != kGain) return kAudioUnitErr_InvalidParameter;
    fillInfo(info, "Gain", kAudioUnitParameterUnit_LinearGain, 0, 2, 1);
    return noErr;
}

// Pairs of input and output channel counts. The table is static because the caller keeps a pointer
// to it, and the returned 3 must match its length. A NULL outInfo asks for the count alone.
UInt32 TestGain::SupportedNumChannels(const AUChannelInfo** outInfo) {
    static const AUChannelInfo kConfigs[] = {{1, 1}, {1, 2}, {2, 2}};
    if (outInfo) *outInfo = kConfigs;
    return 3;
}

OSStatus TestGain::ProcessBufferLists(AudioUnitRenderActionFlags&, const AudioBufferList& in,
                                      AudioBufferList& out, UInt32 nFrames) {
    const float gain = Globals()->GetParameter(kGain);
    for (UInt32 c = 0; c < out.mNumberBuffers; ++c) {
        // Outputs beyond the last input repeat that input: with one in and two out, channel 1
        // reads min(1, 0) = 0. The input list needs at least one buffer, since 0 - 1 would wrap
        // round in unsigned arithmetic.
        const UInt32 source = std::min(c, in.mNumberBuffers - 1);
        const auto* x = static_cast<const float*>(BufferAt(in, source).mData);
        auto* y = static_cast<float*>(BufferAt(out, c).mData);
        // Each sample is read before the same position is written, so in and out may share a
        // buffer.
        for (UInt32 i = 0; i < nFrames; ++i) y[i] = x[i] * gain;
    }
    return noErr;
}

namespace {

// Formats one event with a fixed set of five fields, which lets tests compare whole strings.
// Handlers pass 0 for a field their event lacks.
std::string line(const char* name, int channel, int a, int b, UInt32 offset) {
    char text[96];
    std::snprintf(text, sizeof text, "%s %d %d %d %u\n", name, channel, a, b, offset);
    return text;
}

}  // namespace

OSStatus TestGain::HandleNoteOn(UInt8 ch, UInt8 key, UInt8 velocity, UInt32 offset) {
    midiLog += line("on", ch, key, velocity, offset);
    return noErr;
}
// Also reached by a note-on with velocity 0, which MIDI defines as a note-off.
OSStatus TestGain::HandleNoteOff(UInt8 ch, UInt8 key, UInt8 velocity, UInt32 offset) {
    midiLog += line("off", ch, key, velocity, offset);
    return noErr;
}
OSStatus TestGain::HandleControlChange(UInt8 ch, UInt8 controller, UInt8 value, UInt32 offset) {
    midiLog += line("cc", ch, controller, value, offset);
    return noErr;
}
// Logs the two 7-bit halves separately, low one first, and does not join them into a 14-bit value.
OSStatus TestGain::HandlePitchWheel(UInt8 ch, UInt8 lsb, UInt8 msb, UInt32 offset) {
    midiLog += line("bend", ch, lsb, msb, offset);
    return noErr;
}
OSStatus TestGain::HandleChannelPressure(UInt8 ch, UInt8 value, UInt32 offset) {
    midiLog += line("pressure", ch, value, 0, offset);
    return noErr;
}
OSStatus TestGain::HandlePolyPressure(UInt8 ch, UInt8 key, UInt8 value, UInt32 offset) {
    midiLog += line("poly", ch, key, value, offset);
    return noErr;
}
OSStatus TestGain::HandleProgramChange(UInt8 ch, UInt8 program) {
    midiLog += line("program", ch, program, 0, 0);
    return noErr;
}
OSStatus TestGain::HandleAllNotesOff(UInt8 ch) {
    midiLog += line("notes-off", ch, 0, 0, 0);
    return noErr;
}
OSStatus TestGain::HandleAllSoundOff(UInt8 ch) {
    midiLog += line("sound-off", ch, 0, 0, 0);
    return noErr;
}
OSStatus TestGain::HandleResetAllControllers(UInt8 ch) {
    midiLog += line("reset-controllers", ch, 0, 0, 0);
    return noErr;
}
// Only the length is logged, in the first data field; the bytes are not looked at.
OSStatus TestGain::HandleSysEx(const UInt8*, UInt32 length) {
    midiLog += line("sysex", 0, int(length), 0, 0);
    return noErr;
}

// ---------------------------------------------------------------- TestTwoBus

OSStatus TestTwoBus::Render(AudioUnitRenderActionFlags&, const AudioTimeStamp&, UInt32 nFrames) {
    // Counts real renders, which lets a test tell a second render from a bus served out of the
    // first.
    ++renders;
    for (UInt32 bus = 0; bus < 2; ++bus) {
        // The bus asked for is prepared by the layer; the other is the unit's to prepare.
        ZT_AU::AUOutputElement* output = GetOutput(bus);
        // Preparing is done only for a bus that is not ready yet, so buffers already set up for
        // the requested bus are the ones filled.
        AudioBufferList& list =
            output->IsBufferPrepared() ? output->GetBufferList() : output->PrepareBuffer(nFrames);
        for (UInt32 c = 0; c < list.mNumberBuffers; ++c)
            std::fill_n(static_cast<float*>(BufferAt(list, c).mData), nFrames, float(bus + 1));
    }
    return noErr;
}

// ---------------------------------------------------------------- TestFailing

TestFailing::Failure TestFailing::failure = TestFailing::Failure::kNone;

// The static choice has to be set before the unit is opened, because the constructor acts on it. A
// throw here means the object never comes to exist, so the code that constructs it must turn the
// exception into a status.
TestFailing::TestFailing(AudioComponentInstance instance) : AUBase(instance, 1, 1) {
    switch (failure) {
        case Failure::kNone:
            break;
        case Failure::kCAXException:
            throw ZT_AU::CAXException("opening", kAudioUnitErr_FailedInitialization);
        case Failure::kOSStatus:
            // There is no break, so this case relies on ComponentThrow throwing; a return would
            // run on into the next case.
            ZT_AU::ComponentThrow(kAudioUnitErr_FormatNotSupported);
        case Failure::kOSErr:
            // The type matters, because a catch clause matches by type: a bare -43 would be thrown
            // as an int.
            throw OSErr(-43);
        case Failure::kBadAlloc:
            throw std::bad_alloc();
        case Failure::kOther:
            throw std::runtime_error("something else");
    }
}

// ---------------------------------------------------------------- components

AudioComponent sineComponent(bool viaFactory) {
    // Both ways register the same description and name, so a test can run the same unit through
    // either the factory or the entry function.
    return viaFactory
               ? ZT_Test::AUTestHost::registerFactory(kSineDescription, "Test Sine",
                                                      &TestSineFactory)
               : ZT_Test::AUTestHost::registerEntry(kSineDescription, "Test Sine", &TestSineEntry);
}

AudioComponent gainComponent(bool viaFactory) {
    return viaFactory
               ? ZT_Test::AUTestHost::registerFactory(kGainDescription, "Test Gain",
                                                      &TestGainFactory)
               : ZT_Test::AUTestHost::registerEntry(kGainDescription, "Test Gain", &TestGainEntry);
}

AudioComponent twoBusComponent() {
    return ZT_Test::AUTestHost::registerEntry(kTwoBusDescription, "Test Two Bus", &TestTwoBusEntry);
}

AudioComponent failingComponent() {
    return ZT_Test::AUTestHost::registerEntry(kFailingDescription, "Test Failing",
                                              &TestFailingEntry);
}

}  // namespace ZT_TestUnits

using namespace ZT_TestUnits;

// The entry and factory functions only choose the class; the templates do the work of opening and
// dispatching.
OSStatus TestSineEntry(ComponentParameters* params, void* storage) {
    return ZT_AU::ComponentEntry<TestSine>(params, storage);
}
AudioComponentPlugInInterface* TestSineFactory(const AudioComponentDescription* description) {
    return ZT_AU::ComponentFactory<TestSine>(description);
}
OSStatus TestGainEntry(ComponentParameters* params, void* storage) {
    return ZT_AU::ComponentEntry<TestGain>(params, storage);
}
AudioComponentPlugInInterface* TestGainFactory(const AudioComponentDescription* description) {
    return ZT_AU::ComponentFactory<TestGain>(description);
}
OSStatus TestFailingEntry(ComponentParameters* params, void* storage) {
    return ZT_AU::ComponentEntry<TestFailing>(params, storage);
}
OSStatus TestTwoBusEntry(ComponentParameters* params, void* storage) {
    return ZT_AU::ComponentEntry<TestTwoBus>(params, storage);
}
