#include "Platform/VST3/Host/ZT_Vst3HostInstance.h"

#include "Platform/VST3/ZT_Vst3MemoryStream.h"

#include <algorithm>
#include <cmath>

namespace ZT_Vst3 {

namespace {

// Enough queues for every parameter a plug-in declares, within reason; each
// holds up to kPointsPerQueue points per block.
constexpr int32 kMaxQueues = 4096;
constexpr int32 kMaxEvents = 2048;

}  // namespace

std::unique_ptr<HostInstance> HostInstance::create(std::shared_ptr<HostModule> module,
                                                   const HostClassInfo& cls, std::string& error,
                                                   const std::string& hostName, bool offerRunLoop) {
    std::unique_ptr<HostInstance> in(new HostInstance);
    in->m_module = std::move(module);
    in->m_host = new HostApplication(hostName, offerRunLoop);
    in->m_handler = new HostComponentHandler;
    IPluginFactory* factory = in->m_module->factory();
    FUnknown* context = in->m_host->face();

    void* obj = nullptr;
    if (factory->createInstance(cls.cid.data(), IComponent::iid.data(), &obj) != kResultOk ||
        obj == nullptr) {
        error = "the factory made no component of class " + cls.name;
        return nullptr;
    }
    in->m_component = Ptr<IComponent>::adopt(static_cast<IComponent*>(obj));
    if (in->m_component->initialize(context) != kResultOk) {
        error = "the component of " + cls.name + " refused initialize";
        return nullptr;
    }
    in->m_componentInitialized = true;
    in->m_processor = Ptr<IAudioProcessor>::query(in->m_component.get());
    if (!in->m_processor) {
        error = cls.name + " has no IAudioProcessor";
        return nullptr;
    }

    in->m_controller = Ptr<IEditController>::query(in->m_component.get());
    in->m_single = static_cast<bool>(in->m_controller);
    if (!in->m_single) {
        char8 cid[16] = {};
        if (in->m_component->getControllerClassId(cid) == kResultOk &&
            factory->createInstance(cid, IEditController::iid.data(), &obj) == kResultOk && obj) {
            in->m_controller = Ptr<IEditController>::adopt(static_cast<IEditController*>(obj));
            if (in->m_controller->initialize(context) != kResultOk) {
                error = "the controller of " + cls.name + " refused initialize";
                return nullptr;
            }
            in->m_controllerInitialized = true;
            in->m_componentPoint = Ptr<IConnectionPoint>::query(in->m_component.get());
            in->m_controllerPoint = Ptr<IConnectionPoint>::query(in->m_controller.get());
            if (in->m_componentPoint && in->m_controllerPoint) {
                in->m_componentPoint->connect(in->m_controllerPoint.get());
                in->m_controllerPoint->connect(in->m_componentPoint.get());
            }
            Ptr<MemoryStream> s = Ptr<MemoryStream>::adopt(new MemoryStream);
            if (in->m_component->getState(s->face()) == kResultOk) {
                s->rewind();
                in->m_controller->setComponentState(s->face());
            }
        }
    }
    if (in->m_controller) in->m_controller->setComponentHandler(in->m_handler->face());

    in->m_inputEvents = new EventList(kMaxEvents);
    in->m_outputEvents = new EventList(kMaxEvents);
    const int32 params = in->m_controller ? in->m_controller->getParameterCount() : 0;
    const int32 queues = std::clamp(params, 64, kMaxQueues);
    in->m_inputChanges = new ParameterChanges(queues, kPointsPerQueue);
    in->m_outputChanges = new ParameterChanges(queues, kPointsPerQueue);
    in->m_context.sampleRate = 44100.0;
    in->setTempo(120.0);
    in->setTimeSignature(4, 4);
    in->readBuses();
    return in;
}

HostInstance::~HostInstance() {
    stop();
    if (m_componentPoint && m_controllerPoint) {
        m_componentPoint->disconnect(m_controllerPoint.get());
        m_controllerPoint->disconnect(m_componentPoint.get());
    }
    m_componentPoint.reset();
    m_controllerPoint.reset();
    if (m_controller) m_controller->setComponentHandler(nullptr);
    if (m_controllerInitialized) m_controller->terminate();
    m_controller.reset();
    m_processor.reset();
    if (m_componentInitialized) m_component->terminate();
    m_component.reset();
    for (Object* o : std::initializer_list<Object*>{m_inputEvents, m_outputEvents, m_inputChanges,
                                                    m_outputChanges, m_host, m_handler})
        if (o) o->release();
    // m_module goes last: the library must outlive every object made from it.
}

void HostInstance::readBuses() {
    m_audioIn = buses(kAudio, kInput);
    m_audioOut = buses(kAudio, kOutput);
}

std::vector<BusInfo> HostInstance::buses(MediaType type, BusDirection dir) const {
    std::vector<BusInfo> out;
    const int32 n = m_component->getBusCount(type, dir);
    for (int32 i = 0; i < n; ++i) {
        BusInfo info;
        if (m_component->getBusInfo(type, dir, i, info) == kResultOk) out.push_back(info);
    }
    return out;
}

tresult HostInstance::setBusArrangements(std::vector<SpeakerArrangement> inputs,
                                         std::vector<SpeakerArrangement> outputs) {
    const tresult r =
        m_processor->setBusArrangements(inputs.data(), static_cast<int32>(inputs.size()),
                                        outputs.data(), static_cast<int32>(outputs.size()));
    readBuses();
    return r;
}

tresult HostInstance::activateBus(MediaType type, BusDirection dir, int32 index, bool state) {
    return m_component->activateBus(type, dir, index, state ? 1 : 0);
}

void HostInstance::activateDefaultBuses() {
    for (MediaType t : {kAudio, kEvent})
        for (BusDirection d : {kInput, kOutput}) {
            const std::vector<BusInfo> list = buses(t, d);
            for (std::size_t i = 0; i < list.size(); ++i)
                if (list[i].flags & kDefaultActive) activateBus(t, d, static_cast<int32>(i), true);
        }
}

tresult HostInstance::setupProcessing(double sampleRate, int32 maxBlock, int32 processMode,
                                      int32 sampleSize) {
    if (maxBlock <= 0 || !(sampleRate > 0)) return kInvalidArgument;
    readBuses();
    m_maxBlock = maxBlock;
    auto size = [&](const std::vector<BusInfo>& infos, std::vector<BusBuffers>& bufs,
                    std::vector<AudioBusBuffers>& abb) {
        bufs.assign(infos.size(), {});
        abb.assign(infos.size(), {});
        for (std::size_t b = 0; b < infos.size(); ++b) {
            const auto channels = static_cast<std::size_t>(std::max(0, infos[b].channelCount));
            bufs[b].samples.assign(channels * static_cast<std::size_t>(maxBlock), 0.f);
            bufs[b].channels.resize(channels);
            for (std::size_t c = 0; c < channels; ++c)
                bufs[b].channels[c] =
                    bufs[b].samples.data() + c * static_cast<std::size_t>(maxBlock);
            abb[b].numChannels = static_cast<int32>(channels);
            abb[b].silenceFlags = 0;
            abb[b].channelBuffers32 = channels ? bufs[b].channels.data() : nullptr;
        }
    };
    size(m_audioIn, m_inBuffers, m_inBus);
    size(m_audioOut, m_outBuffers, m_outBus);
    m_setup = ProcessSetup{processMode, sampleSize, maxBlock, sampleRate};
    m_context.sampleRate = sampleRate;
    const tresult r = m_processor->setupProcessing(m_setup);
    m_setUp = r == kResultOk;
    return r;
}

tresult HostInstance::start() {
    const tresult r = m_component->setActive(1);
    if (r != kResultOk) return r;
    m_active = true;
    const tresult p = m_processor->setProcessing(1);
    if (p != kResultOk && p != kNotImplemented) return p;
    m_processing = true;
    return kResultOk;
}

void HostInstance::stop() {
    if (m_processing) m_processor->setProcessing(0);
    if (m_active) m_component->setActive(0);
    m_processing = m_active = false;
}

float* HostInstance::channel(std::vector<BusBuffers>& buses, int32 bus, int32 channel) {
    if (bus < 0 || bus >= static_cast<int32>(buses.size())) return nullptr;
    auto& b = buses[static_cast<std::size_t>(bus)];
    return channel >= 0 && channel < static_cast<int32>(b.channels.size())
               ? b.channels[static_cast<std::size_t>(channel)]
               : nullptr;
}

void HostInstance::setPlaying(bool playing) {
    m_context.state = playing ? (m_context.state | kPlaying) : (m_context.state & ~kPlaying);
}

void HostInstance::setTempo(double bpm) {
    m_context.tempo = bpm;
    m_context.state |= kTempoValid;
}

void HostInstance::setTimeSignature(int32 numerator, int32 denominator) {
    m_context.timeSigNumerator = numerator;
    m_context.timeSigDenominator = denominator;
    m_context.state |= kTimeSigValid;
}

tresult HostInstance::process(int32 numSamples) {
    if (!m_setUp || numSamples < 0 || numSamples > m_maxBlock) return kInvalidArgument;
    for (auto& b : m_outBuffers) std::fill(b.samples.begin(), b.samples.end(), 0.f);
    m_outputChanges->clear();
    m_outputEvents->clear();
    m_context.state |= kProjectTimeMusicValid | kBarPositionValid | kContTimeValid;
    const double quartersPerBar =
        m_context.timeSigDenominator > 0
            ? 4.0 * m_context.timeSigNumerator / m_context.timeSigDenominator
            : 4.0;
    m_context.barPositionMusic =
        quartersPerBar > 0
            ? std::floor(m_context.projectTimeMusic / quartersPerBar) * quartersPerBar
            : 0.0;

    ProcessData data;
    std::memset(&data, 0, sizeof(data));
    data.processMode = m_setup.processMode;
    data.symbolicSampleSize = m_setup.symbolicSampleSize;
    data.numSamples = numSamples;
    data.numInputs = static_cast<int32>(m_inBus.size());
    data.numOutputs = static_cast<int32>(m_outBus.size());
    data.inputs = m_inBus.empty() ? nullptr : m_inBus.data();
    data.outputs = m_outBus.empty() ? nullptr : m_outBus.data();
    data.inputParameterChanges = m_inputChanges->face();
    data.outputParameterChanges = m_outputChanges->face();
    data.inputEvents = m_inputEvents->face();
    data.outputEvents = m_outputEvents->face();
    data.processContext = m_provideContext ? &m_context : nullptr;
    const tresult r = m_processor->process(data);

    m_inputEvents->clear();
    m_inputChanges->clear();
    m_context.projectTimeSamples += numSamples;
    m_context.continousTimeSamples += numSamples;
    if (m_context.state & kPlaying)
        m_context.projectTimeMusic += numSamples / m_setup.sampleRate * m_context.tempo / 60.0;
    return r;
}

void HostInstance::forwardOutputChanges() {
    if (!m_controller) return;
    const int32 n = m_outputChanges->getParameterCount();
    for (int32 i = 0; i < n; ++i) {
        IParamValueQueue* q = m_outputChanges->getParameterData(i);
        int32 offset = 0;
        ParamValue v = 0;
        if (q && q->getPointCount() > 0 &&
            q->getPoint(q->getPointCount() - 1, offset, v) == kResultOk)
            m_controller->setParamNormalized(q->getParameterId(), v);
    }
}

tresult HostInstance::saveState(HostState& state) {
    Ptr<MemoryStream> s = Ptr<MemoryStream>::adopt(new MemoryStream);
    tresult r = m_component->getState(s->face());
    if (r != kResultOk) return r;
    state.component = s->bytes();
    state.controller.clear();
    if (!m_single && m_controller) {
        Ptr<MemoryStream> c = Ptr<MemoryStream>::adopt(new MemoryStream);
        r = m_controller->getState(c->face());
        if (r == kResultOk)
            state.controller = c->bytes();
        else if (r != kNotImplemented)
            return r;
    }
    return kResultOk;
}

tresult HostInstance::loadState(const HostState& state, std::string_view stateType) {
    auto stream = [&](const std::vector<uint8>& bytes) {
        Ptr<MemoryStream> s = Ptr<MemoryStream>::adopt(new MemoryStream(bytes, !stateType.empty()));
        if (!stateType.empty()) s->attributes().setText(PresetAttributes::kStateType, stateType);
        return s;
    };
    Ptr<MemoryStream> s = stream(state.component);
    tresult r = m_component->setState(s->face());
    if (r != kResultOk) return r;
    if (!m_single && m_controller) {
        s->rewind();
        r = m_controller->setComponentState(s->face());
        if (r != kResultOk && r != kNotImplemented) return r;
        if (!state.controller.empty()) {
            Ptr<MemoryStream> c = stream(state.controller);
            r = m_controller->setState(c->face());
            if (r != kResultOk && r != kNotImplemented) return r;
        }
    }
    return kResultOk;
}

}  // namespace ZT_Vst3
