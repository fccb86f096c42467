// ZentrixAU: the music effect (see the header).
#include "ZT_AudioUnit/ZentrixAU.h"

#include <algorithm>

#include "Instrument/Pulsemire_EngineFactory.h"
#include "Platform/AudioUnit/AUEntry.h"
#include "Platform/ZT_DenormalGuard.h"
#include "ZentrixFrame/ZT_AudioMan.h"
#include "ZentrixFrame/ZT_Log.h"
#include "ZentrixFrame/ZT_RenderInfo.h"
#include "ZentrixFrame/ZT_ThreadContract.h"

using namespace ZT_AU;

namespace {

// The channel pairs the effect can take, longest list first; each is cut
// to the definition's channels per bus (see SupportedNumChannels).
constexpr AUChannelInfo kSideChainPairs[] = {
    {1, 0}, {1, 1},   {1, 2},   {2, 0},   {2, 2},   {3, 0},   {3, 3},   {4, 0},  {4, 4},
    {5, 0}, {5, 5},   {6, 0},   {6, 6},   {7, 0},   {7, 7},   {8, 0},   {8, 8},  {9, 0},
    {9, 9}, {10, 10}, {11, 11}, {12, 12}, {13, 13}, {14, 14}, {15, 15}, {16, 16}};
// Here {1, 2} is the one pair whose two counts differ, and a pair with 0 outputs does not occur.
// SupportedNumChannels hands out the front part of this array, so the order is part of the
// contract: neither count may fall from one pair to the next, or the cut would drop pairs that
// fit.
constexpr AUChannelInfo kPairs[] = {{1, 1},   {1, 2},   {2, 2},   {3, 3},   {4, 4},   {5, 5},
                                    {6, 6},   {7, 7},   {8, 8},   {9, 9},   {10, 10}, {11, 11},
                                    {12, 12}, {13, 13}, {14, 14}, {15, 15}, {16, 16}};

// Points render-record channels at a buffer list's first `count` buffers
// (at most 16); the rest are null, and a single channel also serves as the
// second.
void mapChannels(float* (&channels)[ZT_MAX_CHANNELS], const AudioBufferList* list, UInt32 count) {
    count = std::min<UInt32>(count, ZT_MAX_CHANNELS);
    // The list is read only for c below count, so a null list with count 0 is allowed and clears
    // the array. Each slot is written on each call, so no pointer from an earlier block stays
    // behind.
    for (UInt32 c = 0; c < ZT_MAX_CHANNELS; ++c)
        channels[c] = c < count ? static_cast<float*>(BufferAt(*list, c).mData) : nullptr;
    // Both slots then name the same memory: reading the pair gives the mono signal twice, and
    // writes to either output channel land in the one buffer.
    if (count == 1) channels[1] = channels[0];
}

}  // namespace

// The factory built from the function pointer is a temporary that lives only for the delegated
// call, so the constructor below must not keep a reference to it.
ZentrixAU::ZentrixAU(AudioComponentInstance instance)
    : ZentrixAU(instance, &Pulsemire_createEngine) {}

ZentrixAU::ZentrixAU(AudioComponentInstance instance, const ZT_EngineFactory& makeEngine)
    : ZT_AUUnit(instance, false) {
    // The elements come first and the engine second, because the number of input buses is known
    // only from the definition the engine carries.
    CreateElements();
    openEngine("AU MIDIEffect", makeEngine);
    const ZT_ProcessDescription* d = engine()->getProcessDescription();
    if (d->inputBusses > 1) {
        // A failure is only logged here. If element 1 is then missing, Initialize throws
        // kAudioUnitErr_InvalidElement.
        OSStatus result = SetBusCount(kAudioUnitScope_Input, d->inputBusses);
        ZT_STD::printv("SetBusCount - %d", int32_t(result));
    }
    markConstructed();
}

ZentrixAU::~ZentrixAU() {
    ZT_STD::printv("deleting AU MIDIEffect");
    // Closed in the destructor body, while the members and base classes still exist.
    closeEngine();
    ZT_STD::printv("deleted AU MIDIEffect");
}

// Returns 0 without an engine, and callers build on that: Initialize then refuses whatever output
// count is set, and SupportedNumChannels returns an empty list.
UInt32 ZentrixAU::channelsPerBus() {
    ZT_AudioMan* e = engine();
    return e ? e->getProcessDescription()->channelsPerBus : 0;
}

// Two or more input buses count as having a side chain, but only bus 1 is pulled and mapped as
// one.
bool ZentrixAU::hasSideChainBus() {
    ZT_AudioMan* e = engine();
    return e && e->getProcessDescription()->inputBusses >= 2;
}

// ---------------------------------------------------------------- life cycle

OSStatus ZentrixAU::Initialize() {
    ZT_AssertNotInRender();
    AUInputElement* input = GetInput(0);
    AUOutputElement* output = GetOutput(0);
    if (!input || !output) ComponentThrow(kAudioUnitErr_InvalidElement);
    // Without an engine c is 0, so the range test returns before engine() is dereferenced further
    // down. With c = 2 the accepted input/output counts are 1/1, 1/2 and 2/2; 2/1 fails because
    // the inputs outnumber the outputs.
    const UInt32 c = channelsPerBus();
    const UInt32 outs = output->NumberChannels(), ins = input->NumberChannels();
    if (outs < 1 || outs > c || ins < 1 || ins > outs) return kAudioUnitErr_FailedInitialization;
    if (hasSideChainBus()) {
        AUInputElement* sideChain = GetInput(1);
        if (!sideChain) ComponentThrow(kAudioUnitErr_InvalidElement);
        // Set only while the element has no name, so a name given earlier survives another
        // Initialize.
        if (!sideChain->HasName()) sideChain->SetName(CFSTR("External Sidechain"));
    }
    // The engine is reset after the sample rate fields are filled, and the base class is
    // initialised last, once the channel counts have been accepted.
    setSampleRateFields();
    engine()->reset();
    return AUMIDIEffectBase::Initialize();
}

// With c = 2 and no side chain, {1, 1}, {1, 2} and {2, 2} pass and {3, 3} ends the list, so 3 is
// returned. With a side chain, {1, 0}, {1, 1}, {1, 2}, {2, 0} and {2, 2} pass and {3, 0} ends it,
// so 5 is returned.
UInt32 ZentrixAU::SupportedNumChannels(const AUChannelInfo** outInfo) {
    // The limit comes before the narrowing cast, since a very large count could turn negative as
    // an SInt16.
    const SInt16 c = SInt16(std::min<UInt32>(channelsPerBus(), 16));
    const bool sideChain = hasSideChainBus();
    const AUChannelInfo* pairs = sideChain ? kSideChainPairs : kPairs;
    const UInt32 size = sideChain ? std::size(kSideChainPairs) : std::size(kPairs);
    UInt32 n = 0;
    // With a side chain the list ends before the first pair with a count
    // above c; without, before the first pair with both counts above c.
    while (n < size && (sideChain ? pairs[n].inChannels <= c && pairs[n].outChannels <= c
                                  : pairs[n].inChannels <= c || pairs[n].outChannels <= c))
        ++n;
    // A caller may pass null to learn just the count. The pointer handed out refers to a static
    // array, which the caller must not free.
    if (outInfo) *outInfo = n ? pairs : nullptr;
    return n;
}

OSStatus ZentrixAU::ChangeStreamFormat(AudioUnitScope scope, AudioUnitElement element,
                                       const AudioStreamBasicDescription& oldFormat,
                                       const AudioStreamBasicDescription& newFormat) {
    if (IsInitialized()) return kAudioUnitErr_Initialized;
    ZT_AudioMan* e = engine();
    if (!e) return kAudioUnitErr_InvalidParameter;
    const ZT_ProcessDescription* d = e->getProcessDescription();
    const UInt32 count = newFormat.mChannelsPerFrame;
    const bool countFits = count >= 1 && count <= d->channelsPerBus;
    // The count is judged only when it changes, so a new sample rate alone goes straight to the
    // base class. With c = 2 a change to 3 channels is refused on a defined bus. An output element
    // beyond the definition is refused as well, while an input element beyond it is left to the
    // base class.
    if (count != oldFormat.mChannelsPerFrame) {
        if (scope == kAudioUnitScope_Output && (!countFits || element >= d->outputBusses))
            return kAudioUnitErr_InvalidParameter;
        if (scope == kAudioUnitScope_Input && !countFits && element < d->inputBusses)
            return kAudioUnitErr_InvalidParameter;
    }
    return AUMIDIEffectBase::ChangeStreamFormat(scope, element, oldFormat, newFormat);
}

// ---------------------------------------------------------------- render

OSStatus ZentrixAU::Render(AudioUnitRenderActionFlags& ioActionFlags,
                           const AudioTimeStamp& timeStamp, UInt32 nFrames) {
    if (!HasInput(0)) return kAudioUnitErr_NoConnection;
    // Cleared for each block; otherwise a true from an earlier block would let
    // ProcessBufferLists12001 map old side chain buffers.
    m_sideChainPulled = false;
    if (hasSideChainBus() && HasInput(1)) {
        // The pull works on a copy, so what it does to the flags does not reach the main render
        // below.
        AudioUnitRenderActionFlags flags = ioActionFlags;
        // A side chain that fails to deliver is left out of this block: its
        // buffers may be short or missing.
        m_sideChainPulled = GetInput(1)->PullInput(flags, timeStamp, 1, nFrames) == noErr;
    }
    OSStatus result = AUMIDIEffectBase::Render(ioActionFlags, timeStamp, nFrames);
    if (result != noErr) ZT_STD::printv("error %d", int32_t(result));
    return result;
}

OSStatus ZentrixAU::ProcessBufferLists(AudioUnitRenderActionFlags& ioActionFlags,
                                       const AudioBufferList& inBuffer, AudioBufferList& outBuffer,
                                       UInt32 nFrames) {
    return ProcessBufferLists12001(ioActionFlags, inBuffer, outBuffer, nFrames);
}

OSStatus ZentrixAU::ProcessBufferLists12001(AudioUnitRenderActionFlags& ioActionFlags,
                                            const AudioBufferList& inBuffer,
                                            AudioBufferList& outBuffer, UInt32 nFrames) {
    // The engine also takes notes, so a silent input does not mean a silent output, and the
    // silence mark must not reach the host.
    ioActionFlags &= ~kAudioUnitRenderAction_OutputIsSilence;
    ZT_AudioMan* e = engine();
    if (!e) return noErr;
    ZT_Platform::DenormalGuard denormals;
    // The record belongs to the engine, but the pointers put into it are this block's buffers. All
    // three arrays are therefore filled anew before e->render().
    ZT_RenderInfo* info = e->getRenderInfo();

    if (m_sideChainPulled && hasSideChainBus() && HasInput(1)) {
        AUInputElement* sideChain = GetInput(1);
        mapChannels(info->sideChains, &sideChain->GetBufferList(), sideChain->NumberChannels());
    } else {
        mapChannels(info->sideChains, nullptr, 0);
    }
    AUInputElement* input = GetInput(0);
    // The smaller of the two counts is used, so no buffer beyond the list is touched. Without an
    // input element the count is 0 and the inputs are all null.
    mapChannels(info->inputs, &inBuffer,
                std::min(inBuffer.mNumberBuffers, input ? input->NumberChannels() : 0));
    mapChannels(info->outputs, &outBuffer, outBuffer.mNumberBuffers);

    setTransport(info, nFrames, true);
    reportEventOffsets("ZentrixAU::ProcessBufferLists");
    e->render();
    return noErr;
}

// ---------------------------------------------------------------- parameters and properties

OSStatus ZentrixAU::GetParameterInfo(AudioUnitScope scope, AudioUnitParameterID id,
                                     AudioUnitParameterInfo& outInfo) {
    if (scope != kAudioUnitScope_Global || !engine()) return kAudioUnitErr_InvalidParameter;
    int32_t index = -1;
    bool published = true;
    const ZT_parameter* r = hostRecord(id, index, published);
    if (!r) return kAudioUnitErr_InvalidParameter;
    // This must come before the lines below, which read outInfo.name and then assign the flags
    // outright instead of adding to them. A meter gets no writable flag, and an integer no high
    // resolution flag.
    fillParameterInfo(*r, outInfo);
    outInfo.unit =
        r->type == k_integer ? kAudioUnitParameterUnit_Indexed : kAudioUnitParameterUnit_Generic;
    constexpr AudioUnitParameterOptions kRead =
        kAudioUnitParameterFlag_IsReadable | kAudioUnitParameterFlag_HasClump;
    if (r->type == k_integer)
        outInfo.flags = kRead | kAudioUnitParameterFlag_IsWritable;
    else if (r->type == k_meter)
        outInfo.flags = kRead | kAudioUnitParameterFlag_IsHighResolution;
    else
        outInfo.flags =
            kRead | kAudioUnitParameterFlag_IsWritable | kAudioUnitParameterFlag_IsHighResolution;
    // Published parameters carry their name as a string for the host.
    if (published) {
        // The new string's reference passes to the host, which the CFNameRelease flag tells to
        // release it. If the string cannot be made, both flags stay off and the host still has the
        // plain name.
        outInfo.cfNameString =
            CFStringCreateWithCString(nullptr, outInfo.name, kCFStringEncodingUTF8);
        if (outInfo.cfNameString)
            outInfo.flags |=
                kAudioUnitParameterFlag_HasCFNameString | kAudioUnitParameterFlag_CFNameRelease;
    }
    return noErr;
}

OSStatus ZentrixAU::GetPropertyInfo(AudioUnitPropertyID id, AudioUnitScope scope,
                                    AudioUnitElement element, UInt32& outDataSize,
                                    bool& outWritable) {
    // Size and type must match what GetProperty writes for this id: one UInt32, which is 0.
    if (id == kMusicDeviceProperty_InstrumentCount) {
        outDataSize = sizeof(UInt32);
        outWritable = false;
        return noErr;
    }
    return ZT_AUUnit::GetPropertyInfo(id, scope, element, outDataSize, outWritable);
}

OSStatus ZentrixAU::GetProperty(AudioUnitPropertyID id, AudioUnitScope scope,
                                AudioUnitElement element, void* outData) {
    if (id == kMusicDeviceProperty_InstrumentCount) {
        if (element != 0) return kAudioUnitErr_InvalidProperty;
        WritePropertyValue(outData, UInt32(0));
        return noErr;
    }
    return ZT_AUUnit::GetProperty(id, scope, element, outData);
}

// ---------------------------------------------------------------- MIDI

OSStatus ZentrixAU::HandleNoteOn(UInt8 channel, UInt8 noteNumber, UInt8 velocity,
                                 UInt32 offsetSampleFrame) {
    // Keeps the velocity within 0 to 127 by dropping the top bit; 200 would become 72.
    startNote(channel, noteNumber, velocity & 127, offsetSampleFrame);
    return noErr;
}

OSStatus ZentrixAU::HandleNoteOff(UInt8 channel, UInt8 noteNumber, UInt8,
                                  UInt32 offsetSampleFrame) {
    stopNote(channel, noteNumber, offsetSampleFrame);
    return noErr;
}

OSStatus ZentrixAU::HandleControlChange(UInt8 channel, UInt8 controller, UInt8 value,
                                        UInt32 offsetSampleFrame) {
    ZT_AudioMan* e = engine();
    if (!e) return noErr;
    // Controller 64 is the MIDI sustain pedal. Its raw value goes into the event as a float, with
    // no on/off threshold applied here.
    if (controller == 64) {
        e->addMidiEvent(ZT_MidiEvent_Sustain, channel, eventOffset(offsetSampleFrame), 64.0f,
                        float(value));
    } else {
        e->handleMidiController(channel, controller, value, 0);
    }
    return noErr;
}

OSStatus ZentrixAU::HandleAllNotesOff(UInt8 channel) {
    // A stop is sent for all 128 keys, sounding or not, since this class keeps no record of the
    // notes it started.
    for (NoteInstanceID key = 0; key < 128; ++key) stopNote(channel, key, 0);
    return noErr;
}

// ---------------------------------------------------------------- entry points

extern "C" __attribute__((visibility("default"))) OSStatus ZentrixAUEntry(
    ComponentParameters* params, void* storage) {
    return ComponentEntry<ZentrixAU>(params, storage);
}

// C linkage and default visibility keep the plain name exported, so it can be looked up in the
// binary.
extern "C" __attribute__((visibility("default"))) AudioComponentPlugInInterface* ZentrixAUFactory(
    const AudioComponentDescription* description) {
    return ComponentFactory<ZentrixAU>(description);
}
