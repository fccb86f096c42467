// One plug-in instance driven the way a host drives it: made through the
// module's factory, initialised with a host context, its controller found
// (the same object, or a separate class created and connected to the
// component through their connection points, then given the component's
// state), buses read, bus arrangements proposed, buses activated,
// processing set up, blocks processed with note events and parameter
// changes at sample offsets and a transport context, state saved and
// restored through memory streams, and torn down in the reverse order.
//
// The instance owns the audio buffers (sized at setupProcessing for every
// audio bus), the input and output parameter changes, the input and output
// event lists and the process context. Inputs queued for a block are
// consumed by process(); the outputs stay readable until the next block.
//
// Thread contract: everything on one thread (the in-tree host renders
// offline); process() is the audio-thread call and allocates nothing.
#pragma once

#include "Platform/VST3/Host/ZT_Vst3HostApplication.h"
#include "Platform/VST3/Host/ZT_Vst3HostModule.h"
#include "Platform/VST3/ZT_Vst3EventList.h"
#include "Platform/VST3/ZT_Vst3ParameterChanges.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ZT_Vst3 {

struct HostState {
    std::vector<uint8> component;
    std::vector<uint8> controller;  // empty for a single-object plug-in
};

class HostInstance {
public:
    // Makes and initialises an instance of class `cls` of `module`, with a
    // host context named `hostName` (that offers a run loop when asked:
    // hostApplication().runTimers() drives it). Null and a message on
    // failure.
    static std::unique_ptr<HostInstance> create(std::shared_ptr<HostModule> module,
                                                const HostClassInfo& cls, std::string& error,
                                                const std::string& hostName = "Zentrix VST3 Host",
                                                bool offerRunLoop = false);
    ~HostInstance();
    HostInstance(const HostInstance&) = delete;
    HostInstance& operator=(const HostInstance&) = delete;

    IComponent* component() const { return m_component.get(); }
    IAudioProcessor* processor() const { return m_processor.get(); }
    IEditController* controller() const { return m_controller.get(); }
    // True when component and controller are one object.
    bool singleObject() const { return m_single; }
    HostComponentHandler& handler() { return *m_handler; }
    HostApplication& hostApplication() { return *m_host; }

    // Bus information as the component reports it now.
    std::vector<BusInfo> buses(MediaType type, BusDirection dir) const;
    // Proposes the arrangements; the component's answer.
    tresult setBusArrangements(std::vector<SpeakerArrangement> inputs,
                               std::vector<SpeakerArrangement> outputs);
    tresult activateBus(MediaType type, BusDirection dir, int32 index, bool state);
    // Activates the buses flagged kDefaultActive (what hosts do unasked).
    void activateDefaultBuses();

    // Sizes the buffers for the current buses and calls setupProcessing.
    tresult setupProcessing(double sampleRate, int32 maxBlock, int32 processMode = kRealtime,
                            int32 sampleSize = kSample32);
    // setActive, then setProcessing (whose kNotImplemented is accepted).
    tresult start();
    void stop();

    // Inputs of the next block. A parameter's queue takes kPointsPerQueue
    // points in a block.
    static constexpr int32 kPointsPerQueue = 64;
    EventList& inputEvents() { return *m_inputEvents; }
    ParameterChanges& inputChanges() { return *m_inputChanges; }
    float* input(int32 bus, int32 ch) { return channel(m_inBuffers, bus, ch); }
    // Outputs of the last block.
    float* output(int32 bus, int32 ch) { return channel(m_outBuffers, bus, ch); }
    ParameterChanges& outputChanges() { return *m_outputChanges; }
    EventList& outputEvents() { return *m_outputEvents; }

    // Transport of the next block; advanced by each processed block.
    ProcessContext& context() { return m_context; }
    void setPlaying(bool playing);
    void setTempo(double bpm);
    void setTimeSignature(int32 numerator, int32 denominator);
    // Without a context the block's processContext pointer is null.
    void setProvideContext(bool provide) { m_provideContext = provide; }

    // One block of numSamples (0 .. maxBlock): outputs zeroed, process
    // called, inputs cleared, transport advanced. kInvalidArgument for a
    // count beyond the set-up or before setupProcessing.
    tresult process(int32 numSamples);
    // Hands the last value of each output parameter change to the
    // controller (setParamNormalized), as hosts do between blocks.
    void forwardOutputChanges();

    // State through memory streams: the component's, and the controller's
    // when it is a separate object. load also gives the component state to a
    // separate controller (setComponentState). The first failing call's
    // result is returned. A non-empty stateType is offered with the streams
    // as their "StateType" attribute (StateType::kProject when a host
    // restores a project); empty, the streams offer no attributes.
    tresult saveState(HostState& state);
    tresult loadState(const HostState& state, std::string_view stateType = {});

private:
    struct BusBuffers {
        std::vector<float> samples;
        std::vector<float*> channels;
    };
    static float* channel(std::vector<BusBuffers>& buses, int32 bus, int32 channel);

    HostInstance() = default;
    void readBuses();

    std::shared_ptr<HostModule> m_module;
    HostApplication* m_host = nullptr;
    HostComponentHandler* m_handler = nullptr;
    Ptr<IComponent> m_component;
    Ptr<IAudioProcessor> m_processor;
    Ptr<IEditController> m_controller;
    Ptr<IConnectionPoint> m_componentPoint, m_controllerPoint;
    bool m_single = false;
    bool m_componentInitialized = false, m_controllerInitialized = false;
    bool m_active = false, m_processing = false;

    std::vector<BusInfo> m_audioIn, m_audioOut;
    std::vector<BusBuffers> m_inBuffers, m_outBuffers;
    std::vector<AudioBusBuffers> m_inBus, m_outBus;
    int32 m_maxBlock = 0;
    ProcessSetup m_setup{};
    bool m_setUp = false;

    EventList* m_inputEvents = nullptr;
    EventList* m_outputEvents = nullptr;
    ParameterChanges* m_inputChanges = nullptr;
    ParameterChanges* m_outputChanges = nullptr;
    ProcessContext m_context{};
    bool m_provideContext = true;
};

}  // namespace ZT_Vst3
