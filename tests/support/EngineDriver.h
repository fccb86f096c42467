// Drives an engine the way a front end does, for the tests of product and
// framework modules: its own manual run loop for the 50 ms timer (declared
// first, so that it outlives the audio manager), engage, the sample rate,
// reset, then MIDI events queued with addMidiEvent and blocks rendered
// through the real render entry into two output channels.
//
// Header only: the ObjectLibrary and Instrument test programs share it.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "Platform/ZT_RunLoop.h"
#include "ZentrixFrame/ZT_AudioMan.h"
#include "ZentrixFrame/ZT_MidiEvent.h"
#include "ZentrixFrame/ZT_RenderInfo.h"

namespace ZT_Test {

template <class AudioMan>
class EngineDriver {
public:
    template <class... Args>
    explicit EngineDriver(Args&&... args) : audioMan(std::forward<Args>(args)...) {
        audioMan.setRunLoop(&runLoop);
    }

    // Engage, then what a front end does at set-up: the sample rate, no
    // latency buffer (blocks of whole 16-frame units render directly),
    // reset.
    void engage(double sampleRate = 48000.0) {
        audioMan.engage();
        info = audioMan.getRenderInfo();
        setSampleRate(sampleRate);
        audioMan.setOption(1, 0);
        audioMan.reset();
    }

    void setSampleRate(double sampleRate) {
        info->sampleRate = float(sampleRate);
        info->invSampleRate = float(1.0 / sampleRate);
        info->sampleRateD = sampleRate;
        info->invSampleRateD = 1.0 / sampleRate;
        info->intSampleRate = int32_t(sampleRate);
    }

    // Events for the next block, `frame` frames into it.
    void note(int32_t channel, float key, float velocity, int32_t frame = 0) {
        audioMan.addMidiEvent(ZT_MidiEvent_Note, channel, frame, key, velocity);
    }
    void event(int32_t type, int32_t channel, float field1, float field2, int32_t frame = 0) {
        audioMan.addMidiEvent(type, channel, frame, field1, field2);
    }

    // One block of `frames` frames.
    void render(int32_t frames) {
        left.assign(size_t(frames), 0.0f);
        right.assign(size_t(frames), 0.0f);
        for (int32_t c = 0; c < ZT_MAX_CHANNELS; ++c) {
            info->inputs[c] = nullptr;
            info->sideChains[c] = nullptr;
            info->outputs[c] = nullptr;
        }
        info->outputs[0] = left.data();
        info->outputs[1] = right.data();
        info->frameCount = frames;
        audioMan.render();
    }
    // `blocks` blocks of `frames` frames each.
    void render(int32_t frames, int32_t blocks) {
        for (int32_t i = 0; i < blocks; ++i) render(frames);
    }

    ZT_Platform::RunLoop runLoop{ZT_Platform::RunLoop::ClockMode::Manual};
    AudioMan audioMan;
    ZT_RenderInfo* info = nullptr;
    std::vector<float> left, right;
};

}  // namespace ZT_Test
