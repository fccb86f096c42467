// The test instrument: component and controller as separate classes.
#include "tests/Vst3TestPlugin/TestPlugins.h"

#include <algorithm>
#include <cmath>

using namespace ZT_Vst3;

namespace ZtTestPlugins {

namespace {

// State: 4 bytes "ZtSn", then gain and bypass as little-endian doubles.
constexpr char kMagic[4] = {'Z', 't', 'S', 'n'};
constexpr int32 kStateSize = 4 + 2 * 8;
constexpr char kActivatedMessage[] = "ZtSineActivated";

bool readState(IBStream* s, double& gain, double& bypass) {
    uint8 bytes[kStateSize];
    int32 got = 0;
    if (s == nullptr || s->read(bytes, kStateSize, &got) != kResultOk || got != kStateSize ||
        std::memcmp(bytes, kMagic, 4) != 0)
        return false;
    std::memcpy(&gain, bytes + 4, 8);
    std::memcpy(&bypass, bytes + 12, 8);
    if (!std::isfinite(gain) || !std::isfinite(bypass)) return false;
    gain = std::clamp(gain, 0.0, 1.0);
    bypass = bypass > 0.5 ? 1.0 : 0.0;
    return true;
}

class SineProcessor : public AudioEffect {
public:
    SineProcessor() { setControllerClass(kSineControllerUid); }

    tresult initialize(FUnknown* context) override {
        const tresult r = AudioEffect::initialize(context);
        if (r != kResultOk) return r;
        addEventInput("Events In", 16);
        addAudioOutput("Stereo Out", Speakers::kStereo);
        return kResultOk;
    }

    tresult setActive(TBool state) override {
        if (state) {
            m_amplitude = 0;
            if (Ptr<IMessage> m = allocateMessage()) {
                m->setMessageID(kActivatedMessage);
                m->getAttributes()->setFloat("SampleRate", processSetup().sampleRate);
                sendMessage(m.get());
            }
        }
        return kResultOk;
    }

    uint32 getProcessContextRequirements() override { return kNeedTempo | kNeedTransportState; }

    tresult process(ProcessData& data) override {
        IParamValueQueue* gainQueue = nullptr;
        if (IParameterChanges* changes = data.inputParameterChanges) {
            for (int32 i = 0; i < changes->getParameterCount(); ++i) {
                IParamValueQueue* q = changes->getParameterData(i);
                if (q == nullptr) continue;
                int32 offset = 0;
                ParamValue v = 0;
                const int32 n = q->getPointCount();
                if (q->getParameterId() == kSineGain) gainQueue = q;
                if (q->getParameterId() == kSineBypass && n > 0 &&
                    q->getPoint(n - 1, offset, v) == kResultOk)
                    m_bypass = v > 0.5;
            }
        }
        if (data.numOutputs < 1 || data.outputs[0].numChannels < 1) return kResultOk;
        float** out = data.outputs[0].channelBuffers32;
        const int32 channels = data.outputs[0].numChannels;
        const double rate = processSetup().sampleRate;

        IEventList* events = data.inputEvents;
        const int32 eventCount = events ? events->getEventCount() : 0;
        int32 nextEvent = 0, nextGain = 0;
        const int32 gainPoints = gainQueue ? gainQueue->getPointCount() : 0;
        float peak = 0;
        for (int32 s = 0; s < data.numSamples; ++s) {
            Event e;
            while (nextEvent < eventCount && events->getEvent(nextEvent, e) == kResultOk &&
                   e.sampleOffset <= s) {
                ++nextEvent;
                if (e.type == kNoteOnEvent) {
                    m_pitch = e.noteOn.pitch;
                    m_increment =
                        2 * M_PI * 440.0 *
                        std::pow(2.0, (e.noteOn.pitch - 69 + e.noteOn.tuning / 100.0) / 12.0) /
                        rate;
                    m_phase = 0;
                    m_amplitude = e.noteOn.velocity;
                } else if (e.type == kNoteOffEvent && e.noteOff.pitch == m_pitch) {
                    m_amplitude = 0;
                }
            }
            int32 offset = 0;
            ParamValue v = 0;
            while (nextGain < gainPoints && gainQueue->getPoint(nextGain, offset, v) == kResultOk &&
                   offset <= s) {
                m_gain = v;
                ++nextGain;
            }
            const float y =
                m_bypass ? 0.f : static_cast<float>(std::sin(m_phase) * m_amplitude * m_gain);
            m_phase += m_increment;
            for (int32 c = 0; c < channels; ++c)
                if (out[c]) out[c][s] = y;
            peak = std::max(peak, std::fabs(y));
        }
        if (data.outputParameterChanges) {
            int32 index = 0;
            if (IParamValueQueue* q =
                    data.outputParameterChanges->addParameterData(kSineLevel, index))
                q->addPoint(0, peak, index);
        }
        return kResultOk;
    }

    tresult getState(IBStream* state) override {
        if (state == nullptr) return kInvalidArgument;
        uint8 bytes[kStateSize];
        const double bypass = m_bypass ? 1.0 : 0.0;
        std::memcpy(bytes, kMagic, 4);
        std::memcpy(bytes + 4, &m_gain, 8);
        std::memcpy(bytes + 12, &bypass, 8);
        int32 written = 0;
        const tresult r = state->write(bytes, kStateSize, &written);
        return r == kResultOk && written == kStateSize ? kResultOk : kResultFalse;
    }

    tresult setState(IBStream* state) override {
        double gain = 0, bypass = 0;
        if (!readState(state, gain, bypass)) return kResultFalse;
        m_gain = gain;
        m_bypass = bypass > 0.5;
        return kResultOk;
    }

private:
    double m_gain = 0.5;
    bool m_bypass = false;
    double m_phase = 0, m_increment = 0;
    float m_amplitude = 0;
    int16 m_pitch = -1;
};

class SineController : public EditController {
public:
    SineController() { offerMidiMapping(); }

    tresult initialize(FUnknown* context) override {
        const tresult r = EditController::initialize(context);
        if (r != kResultOk) return r;
        addUnit(kRootUnitId, "Root", kNoParentUnitId);
        addUnit(1, "Oscillator");
        parameters().add(std::make_unique<RangeParameter>("Gain", kSineGain, "", 0.0, 1.0, 0.5, 0,
                                                          kCanAutomate, 1));
        parameters().add(std::make_unique<RangeParameter>("Bypass", kSineBypass, "", 0.0, 1.0, 0.0,
                                                          1, kCanAutomate | kIsBypass));
        parameters().add(std::make_unique<RangeParameter>("Level", kSineLevel, "", 0.0, 1.0, 0.0, 0,
                                                          kIsReadOnly, 1));
        parameters().add(std::make_unique<RangeParameter>("Sample Rate", kSineSampleRate, "Hz", 0.0,
                                                          192000.0, 0.0, 0, kIsReadOnly));
        return kResultOk;
    }

    tresult terminate() override {
        parameters().clear();
        return EditController::terminate();
    }

    tresult setComponentState(IBStream* state) override {
        double gain = 0, bypass = 0;
        if (!readState(state, gain, bypass)) return kResultFalse;
        setParamNormalized(kSineGain, gain);
        setParamNormalized(kSineBypass, bypass);
        return kResultOk;
    }

    tresult notify(IMessage* message) override {
        if (message == nullptr) return kInvalidArgument;
        FIDString id = message->getMessageID();
        double rate = 0;
        if (id == nullptr || std::strcmp(id, kActivatedMessage) != 0 ||
            message->getAttributes() == nullptr ||
            message->getAttributes()->getFloat("SampleRate", rate) != kResultOk)
            return kResultFalse;
        setParamNormalized(kSineSampleRate, plainParamToNormalized(kSineSampleRate, rate));
        return kResultOk;
    }

    tresult getMidiControllerAssignment(int32 bus, int16, CtrlNumber number, ParamID& id) override {
        if (bus != 0 || number != 7) return kResultFalse;
        id = kSineGain;
        return kResultOk;
    }
};

}  // namespace

Object* createSineProcessor(void*) {
    return new SineProcessor;
}
Object* createSineController(void*) {
    return new SineController;
}

}  // namespace ZtTestPlugins
