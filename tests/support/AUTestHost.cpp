/*
 * Drives one audio unit from the host's side and records what its listeners hear. Each render asks
 * the unit for its output format, hands it a buffer list and keeps the samples per bus and
 * channel, while the unit pulls its input and transport state back through static call-backs that
 * get the host object as user data. All of them share one sample clock, which moves on only at the
 * end of a render, so input signals, formats and call-backs belong before it. The two logs hand
 * their own address to the listener calls and append to a public list of entries.
 */
#include "tests/support/AUTestHost.h"

#include <algorithm>
#include <cstring>

namespace ZT_Test {

// ---------------------------------------------------------------- AUTestHost

AudioComponent AUTestHost::registerEntry(const AudioComponentDescription& description,
                                         const char* name, AudioComponentEntryProc entry) {
    return AudioComponentRegisterEntry(&description, ZT_CF::makeString(name).get(), 0x00010000,
                                       entry);
}

AudioComponent AUTestHost::registerFactory(const AudioComponentDescription& description,
                                           const char* name,
                                           AudioComponentFactoryFunction factory) {
    return AudioComponentRegister(&description, ZT_CF::makeString(name).get(), 0x00010000, factory);
}

AUTestHost::AUTestHost(AudioComponent component) {
    // A constructor has no result, so the status is kept for openStatus() to answer.
    m_openStatus = AudioComponentInstanceNew(component, &m_unit);
}

AUTestHost::~AUTestHost() {
    if (m_unit) AudioComponentInstanceDispose(m_unit);
}

OSStatus AUTestHost::setFormat(AudioUnitScope scope, AudioUnitElement bus, Float64 sampleRate,
                               UInt32 channels) {
    AudioStreamBasicDescription f{};
    f.mSampleRate = sampleRate;
    f.mFormatID = kAudioFormatLinearPCM;
    // The canonical flags mean non-interleaved float, so the byte counts below describe one
    // channel's buffer: a stereo format still has 4 bytes per frame, not 8, and only
    // mChannelsPerFrame changes.
    f.mFormatFlags = kAudioFormatFlagsAudioUnitCanonical;
    f.mBytesPerPacket = 4;
    f.mFramesPerPacket = 1;
    f.mBytesPerFrame = 4;
    f.mChannelsPerFrame = channels;
    f.mBitsPerChannel = 32;
    return set(kAudioUnitProperty_StreamFormat, scope, bus, f);
}

AudioStreamBasicDescription AUTestHost::format(AudioUnitScope scope, AudioUnitElement bus) {
    AudioStreamBasicDescription f{};
    // A refusal gives an all-zero format, from which render() then takes zero channels for that
    // bus.
    if (get(kAudioUnitProperty_StreamFormat, scope, bus, f) != noErr) return {};
    return f;
}

OSStatus AUTestHost::setMaxFrames(UInt32 frames) {
    return set(kAudioUnitProperty_MaximumFramesPerSlice, kAudioUnitScope_Global, 0, frames);
}

OSStatus AUTestHost::configure(Float64 sampleRate, UInt32 inChannels, UInt32 outChannels,
                               UInt32 maxFrames) {
    OSStatus s = noErr;
    // Instruments without an input pass 0 channels and skip this step. Each later step runs only
    // while the status is still noErr, so a refused input format leaves the output format and
    // block size untouched.
    if (inChannels > 0) s = setFormat(kAudioUnitScope_Input, 0, sampleRate, inChannels);
    if (s == noErr) s = setFormat(kAudioUnitScope_Output, 0, sampleRate, outChannels);
    if (s == noErr) s = setMaxFrames(maxFrames);
    return s;
}

OSStatus AUTestHost::feedInput(UInt32 bus, std::vector<std::vector<float>> channels) {
    // Grows only, so signals of other buses stay. Feeding bus 2 first leaves buses 0 and 1 empty,
    // and inputProc answers those with kAudioUnitErr_NoConnection.
    if (m_inputs.size() <= bus) m_inputs.resize(bus + 1);
    m_inputs[bus] = std::move(channels);
    // The unit keeps this host's address as the refCon, so the host has to stay alive for as long
    // as the unit may pull input. The signal is stored before the call-back is set and is in place
    // for the first pull.
    AURenderCallbackStruct callback{&AUTestHost::inputProc, this};
    return set(kAudioUnitProperty_SetRenderCallback, kAudioUnitScope_Input, bus, callback);
}

OSStatus AUTestHost::inputProc(void* refCon, AudioUnitRenderActionFlags*,
                               const AudioTimeStamp* timeStamp, UInt32 bus, UInt32 frames,
                               AudioBufferList* data) {
    auto* host = static_cast<AUTestHost*>(refCon);
    // The empty check also protects signal.size() - 1 below, which would wrap round for a bus
    // without channels.
    if (bus >= host->m_inputs.size() || host->m_inputs[bus].empty())
        return kAudioUnitErr_NoConnection;
    const auto& signal = host->m_inputs[bus];
    // The position comes from the time stamp and not from a counter, so pulling the same time
    // twice gives the same samples.
    const size_t start = size_t(timeStamp->mSampleTime);
    if (host->m_scratch.size() < data->mNumberBuffers) host->m_scratch.resize(data->mNumberBuffers);
    for (UInt32 c = 0; c < data->mNumberBuffers; ++c) {
        AudioBuffer& b = ZT_AU::BufferAt(*data, c);
        if (!b.mData) {  // the unit left the buffers to us
            // The memory stays the host's; the unit may read it until a later pull reuses the
            // scratch buffers.
            host->m_scratch[c].resize(frames);
            b.mData = host->m_scratch[c].data();
            b.mDataByteSize = frames * sizeof(float);
        }
        // When the unit asks for more channels than were fed, the last signal is repeated: a mono
        // signal in a stereo pull gives index 0 for both c = 0 and c = 1.
        const auto& source = signal[std::min<size_t>(c, signal.size() - 1)];
        auto* out = static_cast<float*>(b.mData);
        // With a signal of 300 samples and start at 256, frames 0 to 43 get samples 256 to 299 and
        // the rest of the block is silence.
        for (UInt32 i = 0; i < frames; ++i)
            out[i] = start + i < source.size() ? source[start + i] : 0.0f;
    }
    return noErr;
}

OSStatus AUTestHost::installHostCallbacks() {
    // Zeroed first, so a call-back that is not offered reaches the unit as a null pointer. Only
    // the offer flags are read here; the call-backs read the transport values afresh at each call,
    // so changing tempo or position needs no new install.
    HostCallbackInfo info{};
    info.hostUserData = this;
    if (m_transport.offerBeatAndTempo) info.beatAndTempoProc = &AUTestHost::beatAndTempo;
    if (m_transport.offerMusicalTime) info.musicalTimeLocationProc = &AUTestHost::musicalTime;
    if (m_transport.offerTransportState) info.transportStateProc = &AUTestHost::transportState;
    return set(kAudioUnitProperty_HostCallbacks, kAudioUnitScope_Global, 0, info);
}

OSStatus AUTestHost::beatAndTempo(void* user, Float64* beat, Float64* tempo) {
    const HostTransport& t = static_cast<AUTestHost*>(user)->m_transport;
    // Each output pointer is optional, here and in the two call-backs below: a unit may pass null
    // for what it doesn't need.
    if (beat) *beat = t.beat;
    if (tempo) *tempo = t.tempo;
    return noErr;
}

OSStatus AUTestHost::musicalTime(void* user, UInt32* offsetToNextBeat, Float32* numerator,
                                 UInt32* denominator, Float64* downBeat) {
    const HostTransport& t = static_cast<AUTestHost*>(user)->m_transport;
    // Fixed at 0, whatever t.beat holds.
    if (offsetToNextBeat) *offsetToNextBeat = 0;
    if (numerator) *numerator = t.numerator;
    if (denominator) *denominator = t.denominator;
    if (downBeat) *downBeat = t.measureDownBeat;
    return noErr;
}

OSStatus AUTestHost::transportState(void* user, Boolean* playing, Boolean* changed,
                                    Float64* samplePosition, Boolean* cycling, Float64* cycleStart,
                                    Float64* cycleEnd) {
    const HostTransport& t = static_cast<AUTestHost*>(user)->m_transport;
    if (playing) *playing = t.playing;
    if (changed) *changed = t.changed;
    if (samplePosition) *samplePosition = t.samplePosition;
    if (cycling) *cycling = t.cycling;
    if (cycleStart) *cycleStart = t.cycleStart;
    if (cycleEnd) *cycleEnd = t.cycleEnd;
    return noErr;
}

OSStatus AUTestHost::render(UInt32 frames, UInt32 buses, bool hostBuffers) {
    AudioTimeStamp timeStamp{};
    // One time stamp serves all buses of this call, so a unit with several outputs can see them as
    // parts of the same slice.
    timeStamp.mSampleTime = m_sampleTime;
    timeStamp.mFlags = kAudioTimeStampSampleTimeValid;
    // Never shrinks: after rendering two buses and then one, output() still answers the earlier
    // block for bus 1.
    if (m_outputs.size() < buses) m_outputs.resize(buses);
    OSStatus first = noErr;
    for (UInt32 bus = 0; bus < buses; ++bus) {
        const UInt32 channels = format(kAudioUnitScope_Output, bus).mChannelsPerFrame;
        auto& out = m_outputs[bus];
        // Sized and zeroed before the pointers are taken below, and not resized until the unit has
        // rendered into them.
        out.assign(channels, std::vector<float>(frames, 0.0f));
        if (m_list.Capacity() < channels) m_list.Resize(channels);
        AudioBufferList& list = m_list.List();
        // Set for each bus because the list is reused: a stereo bus after a six-channel one needs
        // no Resize, but its count has to drop to 2.
        list.mNumberBuffers = channels;
        // One mono buffer per channel; 256 frames make 1024 bytes.
        for (UInt32 c = 0; c < channels; ++c)
            ZT_AU::BufferAt(list, c) = {1, frames * UInt32(sizeof(float)),
                                        hostBuffers ? out[c].data() : nullptr};
        AudioUnitRenderActionFlags flags = 0;
        OSStatus s = AudioUnitRender(m_unit, &flags, &timeStamp, bus, frames, &list);
        m_lastFlags = flags;
        // The unit has put its own pointers into the list. They are copied now, before the next
        // bus overwrites the list and may reuse the unit's memory. If the unit reports fewer bytes
        // than asked for, the tail keeps its zeros.
        if (s == noErr && !hostBuffers) {
            for (UInt32 c = 0; c < channels; ++c) {
                const AudioBuffer& b = ZT_AU::BufferAt(list, c);
                if (b.mData)
                    std::memcpy(out[c].data(), b.mData,
                                std::min<size_t>(b.mDataByteSize, frames * sizeof(float)));
            }
        }
        // A failing bus doesn't stop the others, and a later error doesn't replace the first.
        if (s != noErr && first == noErr) first = s;
    }
    // The time moves on after a failed render too.
    m_sampleTime += frames;
    return first;
}

const std::vector<float>& AUTestHost::output(UInt32 channel, UInt32 bus) const {
    // Gives the reference something lasting to point to when the bus or channel doesn't exist. A
    // reference to real samples holds only until the next render.
    static const std::vector<float> none;
    if (bus >= m_outputs.size() || channel >= m_outputs[bus].size()) return none;
    return m_outputs[bus][channel];
}

OSStatus AUTestHost::setParameter(AudioUnitParameterID id, AudioUnitParameterValue value,
                                  AUParameterListenerRef sender, void* senderObject) {
    AudioUnitParameter p{m_unit, id, kAudioUnitScope_Global, 0};
    return AUParameterSet(sender, senderObject, &p, value, 0);
}

AudioUnitParameterValue AUTestHost::parameter(AudioUnitParameterID id, OSStatus* status) {
    // Starts at 0 in case the read fails; pass `status` to tell that from a parameter that is
    // really 0.
    AudioUnitParameterValue value = 0;
    OSStatus s = AudioUnitGetParameter(m_unit, id, kAudioUnitScope_Global, 0, &value);
    if (status) *status = s;
    return value;
}

ZT_CF::Ref<CFPropertyListRef> AUTestHost::classInfo(OSStatus* status) {
    CFPropertyListRef plist = nullptr;
    // The caller has to release the property list it receives, so it goes straight into a Ref.
    OSStatus s = get(kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0, plist);
    if (status) *status = s;
    return ZT_CF::Ref<CFPropertyListRef>(s == noErr ? plist : nullptr);
}

OSStatus AUTestHost::restoreClassInfo(CFPropertyListRef plist, bool fromDocument) {
    // The value is the reference itself, so the size passed is that of a pointer, not of the
    // property list's content.
    return set(
        fromDocument ? kAudioUnitProperty_ClassInfoFromDocument : kAudioUnitProperty_ClassInfo,
        kAudioUnitScope_Global, 0, plist);
}

std::string AUTestHost::presetFile(const std::string& name) {
    ZT_CF::Ref<CFPropertyListRef> state = classInfo();
    // Borrowed from `state`, which has to outlive it. Class info that is not a dictionary ends in
    // an empty string.
    auto info = ZT_CF::cast<CFDictionaryRef>(state.get());
    if (!info) return {};
    // The name is set on a copy, so the unit's own dictionary is not changed. Capacity 0 puts no
    // limit on its size.
    ZT_CF::Ref<CFMutableDictionaryRef> preset(CFDictionaryCreateMutableCopy(nullptr, 0, info));
    CFDictionarySetValue(preset.get(), CFSTR("name"), ZT_CF::makeString(name).get());
    ZT_CF::Ref<CFDataRef> bytes(
        CFPropertyListCreateData(nullptr, preset.get(), kCFPropertyListXMLFormat_v1_0, 0, nullptr));
    if (!bytes) return {};
    return std::string(reinterpret_cast<const char*>(CFDataGetBytePtr(bytes.get())),
                       size_t(CFDataGetLength(bytes.get())));
}

// ---------------------------------------------------------------- ListenerLog

ListenerLog::ListenerLog() {
    // Bound to the run loop of the constructing thread, so create the log on the thread that is to
    // receive the notifications.
    AUEventListenerCreate(&ListenerLog::proc, this, CFRunLoopGetCurrent(), kCFRunLoopDefaultMode,
                          0.1f, 0.1f, &m_listener);
}

ListenerLog::~ListenerLog() {
    if (m_listener) AUListenerDispose(m_listener);
}

OSStatus ListenerLog::watchParameter(AudioUnit unit, AudioUnitParameterID id, void* object) {
    AudioUnitEvent e{};
    e.mEventType = kAudioUnitEvent_ParameterValueChange;
    e.mArgument.mParameter = {unit, id, kAudioUnitScope_Global, 0};
    return AUEventListenerAddEventType(m_listener, object, &e);
}

OSStatus ListenerLog::watchGestures(AudioUnit unit, AudioUnitParameterID id, void* object) {
    AudioUnitEvent e{};
    e.mArgument.mParameter = {unit, id, kAudioUnitScope_Global, 0};
    e.mEventType = kAudioUnitEvent_BeginParameterChangeGesture;
    // Begin and end are separate event types and need one registration each; the same event is
    // reused with only its type changed. If the first is refused, the second is not tried.
    OSStatus s = AUEventListenerAddEventType(m_listener, object, &e);
    e.mEventType = kAudioUnitEvent_EndParameterChangeGesture;
    return s != noErr ? s : AUEventListenerAddEventType(m_listener, object, &e);
}

OSStatus ListenerLog::watchProperty(AudioUnit unit, AudioUnitPropertyID id, AudioUnitScope scope,
                                    AudioUnitElement element) {
    AudioUnitEvent e{};
    e.mEventType = kAudioUnitEvent_PropertyChange;
    e.mArgument.mProperty = {unit, id, scope, element};
    return AUEventListenerAddEventType(m_listener, nullptr, &e);
}

void ListenerLog::proc(void* self, void* object, const AudioUnitEvent* event, UInt64,
                       AudioUnitParameterValue value) {
    // mArgument is a union, so the event type decides which member may be read. Value changes and
    // both gesture events carry a parameter.
    UInt32 id = event->mEventType == kAudioUnitEvent_PropertyChange
                    ? event->mArgument.mProperty.mPropertyID
                    : event->mArgument.mParameter.mParameterID;
    static_cast<ListenerLog*>(self)->entries.push_back({event->mEventType, id, value, object});
}

// ---------------------------------------------------------------- PropertyLog

PropertyLog::PropertyLog(AudioUnit unit, std::vector<AudioUnitPropertyID> ids)
    : m_unit(unit), m_ids(std::move(ids)) {
    for (AudioUnitPropertyID id : m_ids)
        AudioUnitAddPropertyListener(m_unit, id, &PropertyLog::proc, this);
}

PropertyLog::~PropertyLog() {
    // Uses the unit handle, so the log has to go before the unit is disposed. Removal matches the
    // user data as well, which leaves other logs on the same unit and property in place.
    for (AudioUnitPropertyID id : m_ids)
        AudioUnitRemovePropertyListenerWithUserData(m_unit, id, &PropertyLog::proc, this);
}

size_t PropertyLog::count(AudioUnitPropertyID id) const {
    // Counts over all scopes and elements; look through the entries to tell them apart.
    return size_t(
        std::count_if(entries.begin(), entries.end(), [&](const Entry& e) { return e.id == id; }));
}

void PropertyLog::proc(void* self, AudioUnit, AudioUnitPropertyID id, AudioUnitScope scope,
                       AudioUnitElement element) {
    // The thread id has to be taken here, as only inside the call-back is the current thread the
    // notifying one.
    static_cast<PropertyLog*>(self)->entries.push_back(
        {id, scope, element, std::this_thread::get_id()});
}

}  // namespace ZT_Test
