// The component and audio-processor side of a plug-in: bus lists, bus
// activation and arrangements, processing set-up, and the defaults of the
// IComponent, IAudioProcessor and IProcessContextRequirements operations.
// A plug-in derives from it, adds its buses in initialize and implements
// process; everything else has a working default it may override.
//
// Defaults, in short: setIoMode, getRoutingInfo, setProcessing and the state
// calls answer kNotImplemented; bus calls with an index or a type that does
// not exist answer kInvalidArgument; setBusArrangements accepts a proposal
// with exactly the declared number of audio buses on each side and adopts
// its arrangements; only 32-bit samples are accepted; latency, tail and
// process-context requirements are 0.
//
// Thread contract: process runs on the host's audio thread; every other
// operation on the main thread, never while process runs except where the
// interface allows it (getLatencySamples, getTailSamples).
#pragma once

#include "Platform/VST3/ZT_Vst3Bus.h"
#include "Platform/VST3/ZT_Vst3ComponentBase.h"

namespace ZT_Vst3 {

class AudioEffect : public virtual ComponentBase {
public:
    // Bus set-up (main thread, normally in initialize).
    Bus& addAudioInput(std::string_view name, SpeakerArrangement arr, BusType type = kMain,
                       uint32 flags = kDefaultActive);
    Bus& addAudioOutput(std::string_view name, SpeakerArrangement arr, BusType type = kMain,
                        uint32 flags = kDefaultActive);
    Bus& addEventInput(std::string_view name, int32 channels = 16, BusType type = kMain,
                       uint32 flags = kDefaultActive);
    Bus& addEventOutput(std::string_view name, int32 channels = 16, BusType type = kMain,
                        uint32 flags = kDefaultActive);
    void removeAllBusses();
    // Null for a media type or direction that does not exist.
    BusList* busList(MediaType type, BusDirection dir);

    // The separate controller class this component names to the host
    // (getControllerClassId); none by default.
    void setControllerClass(const Uid& cid) {
        m_controllerClass = cid;
        m_hasControllerClass = true;
    }
    const ProcessSetup& processSetup() const { return m_processSetup; }

    // Removes the buses, then the ComponentBase steps.
    tresult terminate() override;

    // IComponent.
    virtual tresult getControllerClassId(char8* classId);
    virtual tresult setIoMode(IoMode mode);
    virtual int32 getBusCount(MediaType type, BusDirection dir);
    virtual tresult getBusInfo(MediaType type, BusDirection dir, int32 index, BusInfo& info);
    virtual tresult getRoutingInfo(RoutingInfo& inInfo, RoutingInfo& outInfo);
    virtual tresult activateBus(MediaType type, BusDirection dir, int32 index, TBool state);
    virtual tresult setActive(TBool state);
    virtual tresult setState(IBStream* state);
    virtual tresult getState(IBStream* state);

    // IAudioProcessor.
    virtual tresult setBusArrangements(SpeakerArrangement* inputs, int32 numIns,
                                       SpeakerArrangement* outputs, int32 numOuts);
    virtual tresult getBusArrangement(BusDirection dir, int32 index, SpeakerArrangement& arr);
    virtual tresult canProcessSampleSize(int32 symbolicSampleSize);
    virtual uint32 getLatencySamples();
    // Stores the set-up when canProcessSampleSize accepts its sample size;
    // kResultFalse (nothing stored) otherwise.
    virtual tresult setupProcessing(ProcessSetup& setup);
    virtual tresult setProcessing(TBool state);
    virtual tresult process(ProcessData& data) = 0;
    virtual uint32 getTailSamples();

    // IProcessContextRequirements: the ProcessContext fields (kNeed...) the
    // processor reads; a host may leave the others unfilled.
    virtual uint32 getProcessContextRequirements();

protected:
    AudioEffect();
    ~AudioEffect() override;

private:
    BusList m_audioIn{kAudio, kInput};
    BusList m_audioOut{kAudio, kOutput};
    BusList m_eventIn{kEvent, kInput};
    BusList m_eventOut{kEvent, kOutput};
    ProcessSetup m_processSetup{kRealtime, kSample32, 1024, 44100.0};
    Uid m_controllerClass;
    bool m_hasControllerClass = false;
    Face<IComponent> m_component;
    Face<IAudioProcessor> m_processor;
    Face<IProcessContextRequirements> m_contextRequirements;
};

}  // namespace ZT_Vst3
