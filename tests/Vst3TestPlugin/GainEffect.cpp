// The test effect: component and controller in one object, the shape of
// the product's own front end.
#include "tests/Vst3TestPlugin/TestPlugins.h"

#include <atomic>
#include <cmath>

using namespace ZT_Vst3;

namespace ZtTestPlugins {

namespace {

class GainEffect : public AudioEffect, public EditController {
public:
    // One object, so one initialize and one terminate serve both sides; a
    // second initialize is refused by ComponentBase.
    tresult initialize(FUnknown* context) override {
        const tresult r = ComponentBase::initialize(context);
        if (r != kResultOk) return r;
        addAudioInput("Stereo In", Speakers::kStereo);
        addAudioOutput("Stereo Out", Speakers::kStereo);
        parameters().add(std::make_unique<RangeParameter>("Gain", kGainGain, "dB", 0.0, 2.0, 1.0));
        parameters().add(std::make_unique<RangeParameter>("Bypass", kGainBypass, "", 0.0, 1.0, 0.0,
                                                          1, kCanAutomate | kIsBypass));
        return kResultOk;
    }

    tresult terminate() override {
        parameters().clear();
        EditController::terminate();
        return AudioEffect::terminate();
    }

    tresult setParamNormalized(ParamID id, ParamValue v) override {
        const tresult r = EditController::setParamNormalized(id, v);
        if (r == kResultOk) publish();
        return r;
    }

    tresult process(ProcessData& data) override {
        if (IParameterChanges* changes = data.inputParameterChanges) {
            for (int32 i = 0; i < changes->getParameterCount(); ++i) {
                IParamValueQueue* q = changes->getParameterData(i);
                int32 offset = 0;
                ParamValue v = 0;
                if (q == nullptr || q->getPointCount() < 1 ||
                    q->getPoint(q->getPointCount() - 1, offset, v) != kResultOk)
                    continue;
                if (q->getParameterId() == kGainGain) m_gain = static_cast<float>(2.0 * v);
                if (q->getParameterId() == kGainBypass) m_bypass = v > 0.5;
            }
        }
        if (data.numInputs < 1 || data.numOutputs < 1) return kResultOk;
        const AudioBusBuffers& in = data.inputs[0];
        const AudioBusBuffers& out = data.outputs[0];
        const float gain = m_bypass ? 1.f : m_gain.load();
        for (int32 c = 0; c < out.numChannels; ++c) {
            const float* src = c < in.numChannels ? in.channelBuffers32[c] : nullptr;
            for (int32 s = 0; s < data.numSamples; ++s)
                out.channelBuffers32[c][s] = src ? src[s] * gain : 0.f;
        }
        return kResultOk;
    }

    tresult getState(IBStream* state) override {
        if (state == nullptr) return kInvalidArgument;
        double gain = m_gain.load();
        int32 written = 0;
        return state->write(&gain, 8, &written) == kResultOk && written == 8 ? kResultOk
                                                                             : kResultFalse;
    }

    tresult setState(IBStream* state) override {
        double gain = 0;
        int32 got = 0;
        if (state == nullptr || state->read(&gain, 8, &got) != kResultOk || got != 8 ||
            !std::isfinite(gain) || gain < 0 || gain > 2)
            return kResultFalse;
        m_gain = static_cast<float>(gain);
        EditController::setParamNormalized(kGainGain, gain / 2.0);
        return kResultOk;
    }

private:
    void publish() {
        if (Parameter* g = parameters().find(kGainGain))
            m_gain = static_cast<float>(2.0 * g->normalized());
        if (Parameter* b = parameters().find(kGainBypass)) m_bypass = b->normalized() > 0.5;
    }

    std::atomic<float> m_gain{1.f};
    std::atomic<bool> m_bypass{false};
};

}  // namespace

Object* createGainEffect(void*) {
    return new GainEffect;
}

}  // namespace ZtTestPlugins
