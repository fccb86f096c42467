/*
 * Supplies the default component and processor behaviour of an audio effect, built around four bus
 * lists, one for each pairing of audio or event with input or output. The add functions fill the
 * lists, and host queries and activation reach them through busList, which also screens out bad
 * media types and directions. Arrangement changes rewrite the audio lists in place, and terminate
 * empties all four. Processing set-up is checked for sample size and then stored; state, routing
 * and I/O mode calls are answered as not implemented.
 */
#include "Platform/VST3/ZT_Vst3AudioEffect.h"

namespace ZT_Vst3 {

// Each face is bound to this object and registered under its interface id. m_component is
// registered twice because IComponent extends IPluginBase, so one face can answer for both ids.
AudioEffect::AudioEffect()
    : m_component(&Bind::kComponent<AudioEffect>, this),
      m_processor(&Bind::kAudioProcessor<AudioEffect>, this),
      m_contextRequirements(&Bind::kProcessContextRequirements<AudioEffect>, this) {
    addFace(IComponent::iid, &m_component);
    addFace(IPluginBase::iid, &m_component);
    addFace(IAudioProcessor::iid, &m_processor);
    addFace(IProcessContextRequirements::iid, &m_contextRequirements);
    offerConnectionPoint();
}

AudioEffect::~AudioEffect() = default;

namespace {
Bus& addAudio(BusList& list, std::string_view name, SpeakerArrangement arr, BusType type,
              uint32 flags) {
    Bus& b = list.add(name, type, flags);
    b.arrangement = arr;
    return b;
}
// An event bus records a channel number where an audio bus records a speaker arrangement.
Bus& addEvents(BusList& list, std::string_view name, int32 channels, BusType type, uint32 flags) {
    Bus& b = list.add(name, type, flags);
    b.eventChannels = channels;
    return b;
}
}  // namespace

Bus& AudioEffect::addAudioInput(std::string_view name, SpeakerArrangement arr, BusType type,
                                uint32 flags) {
    return addAudio(m_audioIn, name, arr, type, flags);
}

Bus& AudioEffect::addAudioOutput(std::string_view name, SpeakerArrangement arr, BusType type,
                                 uint32 flags) {
    return addAudio(m_audioOut, name, arr, type, flags);
}

Bus& AudioEffect::addEventInput(std::string_view name, int32 channels, BusType type, uint32 flags) {
    return addEvents(m_eventIn, name, channels, type, flags);
}

Bus& AudioEffect::addEventOutput(std::string_view name, int32 channels, BusType type,
                                 uint32 flags) {
    return addEvents(m_eventOut, name, channels, type, flags);
}

void AudioEffect::removeAllBusses() {
    m_audioIn.clear();
    m_audioOut.clear();
    m_eventIn.clear();
    m_eventOut.clear();
}

BusList* AudioEffect::busList(MediaType type, BusDirection dir) {
    // The direction must be checked first, because the choices below treat whatever is not kInput
    // as output: a direction of 5 would otherwise select an output list.
    if (dir != kInput && dir != kOutput) return nullptr;
    if (type == kAudio) return dir == kInput ? &m_audioIn : &m_audioOut;
    if (type == kEvent) return dir == kInput ? &m_eventIn : &m_eventOut;
    return nullptr;
}

tresult AudioEffect::terminate() {
    // The busses go before the base class shuts down, so they have to be added again if the object
    // is to be used once more.
    removeAllBusses();
    return ComponentBase::terminate();
}

// The caller provides room for 16 bytes; they are raw identifier bytes with no terminator. Without
// a controller class the buffer is left untouched.
tresult AudioEffect::getControllerClassId(char8* classId) {
    if (!m_hasControllerClass) return kResultFalse;
    std::memcpy(classId, m_controllerClass.bytes, 16);
    return kResultOk;
}

tresult AudioEffect::setIoMode(IoMode) {
    return kNotImplemented;
}

int32 AudioEffect::getBusCount(MediaType type, BusDirection dir) {
    BusList* list = busList(type, dir);
    // An unknown media type or direction counts as no busses, since the return value has no room
    // for an error code.
    return list ? list->count() : 0;
}

tresult AudioEffect::getBusInfo(MediaType type, BusDirection dir, int32 index, BusInfo& info) {
    BusList* list = busList(type, dir);
    const Bus* bus = list ? list->at(index) : nullptr;
    // A missing list and a missing bus end the same way, with `info` left unwritten.
    if (bus == nullptr) return kInvalidArgument;
    bus->fillInfo(info);
    return kResultOk;
}

tresult AudioEffect::getRoutingInfo(RoutingInfo&, RoutingInfo&) {
    return kNotImplemented;
}

tresult AudioEffect::activateBus(MediaType type, BusDirection dir, int32 index, TBool state) {
    BusList* list = busList(type, dir);
    Bus* bus = list ? list->at(index) : nullptr;
    if (bus == nullptr) return kInvalidArgument;
    // Only the flag changes here; any non-zero `state` counts as active.
    bus->active = state != 0;
    return kResultOk;
}

tresult AudioEffect::setActive(TBool) {
    return kResultOk;
}
tresult AudioEffect::setState(IBStream*) {
    return kNotImplemented;
}
tresult AudioEffect::getState(IBStream*) {
    return kNotImplemented;
}

// Both counts must equal the present numbers of audio busses, and this is settled before the first
// write, so a refused call changes nothing. With one input bus, asking for two returns
// kResultFalse. A null array is accepted when its count is 0. The arrangements themselves are
// stored without being judged.
tresult AudioEffect::setBusArrangements(SpeakerArrangement* inputs, int32 numIns,
                                        SpeakerArrangement* outputs, int32 numOuts) {
    if (numIns < 0 || numOuts < 0 || (numIns > 0 && inputs == nullptr) ||
        (numOuts > 0 && outputs == nullptr))
        return kInvalidArgument;
    if (numIns != m_audioIn.count() || numOuts != m_audioOut.count()) return kResultFalse;
    for (int32 i = 0; i < numIns; ++i) m_audioIn.at(i)->arrangement = inputs[i];
    for (int32 i = 0; i < numOuts; ++i) m_audioOut.at(i)->arrangement = outputs[i];
    return kResultOk;
}

tresult AudioEffect::getBusArrangement(BusDirection dir, int32 index, SpeakerArrangement& arr) {
    // The media type is fixed to audio, so event busses cannot be reached from here.
    BusList* list = busList(kAudio, dir);
    const Bus* bus = list ? list->at(index) : nullptr;
    if (bus == nullptr) return kInvalidArgument;
    arr = bus->arrangement;
    return kResultOk;
}

// Accepts 32-bit samples only. kResultTrue is 0, so callers must compare with it and not test the
// result as a boolean.
tresult AudioEffect::canProcessSampleSize(int32 symbolicSampleSize) {
    return symbolicSampleSize == kSample32 ? kResultTrue : kResultFalse;
}

uint32 AudioEffect::getLatencySamples() {
    return 0;
}

// A refused sample size leaves the previously stored set-up in place. On success the whole record
// is copied, so the caller's `setup` need not outlive the call; sample rate and block size are
// taken as given.
tresult AudioEffect::setupProcessing(ProcessSetup& setup) {
    if (canProcessSampleSize(setup.symbolicSampleSize) != kResultTrue) return kResultFalse;
    m_processSetup = setup;
    return kResultOk;
}

tresult AudioEffect::setProcessing(TBool) {
    return kNotImplemented;
}
uint32 AudioEffect::getTailSamples() {
    return 0;
}
uint32 AudioEffect::getProcessContextRequirements() {
    // No requirement bits are set, so the host is asked for none of the optional context fields.
    return 0;
}

}  // namespace ZT_Vst3
