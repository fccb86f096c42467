// The render entry and the block renderers of ZT_AudioMan.
//
// One render call, in order: take the block's events (swap, sort, cancel
// duplicate notes), pick a renderer, let it run the common block frame,
// then fade the output around state changes:
//
//   option 1 off, frames a multiple of 16  renderDirect: no latency, the
//                                          channel layout's maps;
//   otherwise, up to 2 output channels     the stereo renderer through the
//                                          16-frame latency buffer;
//   otherwise                              renderSlices: the latency buffer
//                                          with the layout's maps;
//   2 or more output buses                 ZT_MultiChannelRenderer.
//
// The block frame (renderBlock) cuts the frames to render into chunks of at
// most 64 frames (whole 16-frame units), and for each chunk advances the
// transport, brings the inputs onto the engine bus, delivers the chunk's
// events, runs the main loop circuit, cleans the outputs (zeros, denormals,
// infinities and NaN become +0) and copies them out with the master gain
// ramping from the previous block's gain to this block's.
//
// Rules of the path: nothing allocates (every buffer is a member or part of
// the engine arena), nothing locks but the event buffer's spin flag, and the
// debug log is written only on faults and the few conditions that the
// engine has always logged. The processor flushes denormals for the whole
// block (ZT_DenormalGuard.h); cleaning catches what the modules produce
// anyway.
#include <algorithm>
#include <cstring>

#include "Platform/ZT_DenormalGuard.h"
#include "ZentrixFrame/ZT_AudioMan.h"
#include "ZentrixFrame/ZT_Log.h"
#include "ZentrixFrame/ZT_MainLoopCircuit.h"
#include "ZentrixFrame/ZT_Messages.h"
#include "ZentrixFrame/ZT_ParaMan.h"
#include "ZentrixFrame/ZT_StopWatch.h"
#include "ZentrixFrame/ZT_ThreadContract.h"
#include "ZentrixFrame/ZT_Transport.h"

namespace {

// Gains of the next `n` frames, stepping from `g` towards `target`; never
// past it (a block shorter than the frames it renders would otherwise
// overshoot). Answers the gain reached.
float rampGains(float* gains, int32_t n, float g, float step, float target) {
    for (int32_t j = 0; j < n; ++j) {
        g += step;
        if (step > 0.0f ? g > target : g < target) g = target;
        gains[j] = g;
    }
    return g;
}

ZT_StopWatch* outermost(ZT_StopWatch* watch) {
    while (watch && watch->getOuter()) watch = watch->getOuter();
    return watch;
}

}  // namespace

// ---------------------------------------------------------------- counts

int32_t ZT_AudioMan::definitionInputs() const {
    return std::min<int32_t>(
        int32_t(m_processDescription.inputBusses * m_processDescription.channelsPerBus),
        ZT_MAX_CHANNELS);
}

int32_t ZT_AudioMan::definitionOutputs() const {
    return std::min<int32_t>(
        int32_t(m_processDescription.outputBusses * m_processDescription.channelsPerBus),
        ZT_MAX_CHANNELS);
}

int32_t ZT_AudioMan::busInputChannels() const {
    // The module tree's channels, and at least the input and side-chain
    // pairs where the bus has them.
    const int32_t tree = m_renderInfo->busChannels;
    const int32_t bus = tree + int32_t(m_processDescription.channelsPerBus);
    return std::clamp(std::max(tree, std::min(4, bus)), 0, ZT_MAX_CHANNELS);
}

// ---------------------------------------------------------------- render entry

void ZT_AudioMan::render() {
    ZT_RenderInfo* r = m_renderInfo;
    // Not engaged: there is no record to render from.
    if (m_engageState != kEngaged || !r || !m_mainLoop) return;
    // A block without frames renders nothing; events wait for the next.
    if (r->frameCount <= 0) return;

    ZT_AudioThreadScope audioThread;
    ZT_Platform::DenormalGuard flushDenormals;
    m_renderInProgress.store(1, std::memory_order_relaxed);
    if (m_stateLoadInProgress.load(std::memory_order_relaxed)) {
        ZT_STD::printv("ALERT RENDER INTERRUPTS PRESET");
    }
    if (m_firstRenderPending) {
        if (m_renderMode == 1) idleTick(false);
        m_outputFadeGain.store(1.0f, std::memory_order_relaxed);
        m_outputFadeStage.store(4, std::memory_order_relaxed);
        m_tailCaptured = false;
        std::fill(std::begin(m_tail), std::end(m_tail), 0.0f);
        std::fill(std::begin(m_lastOutput), std::end(m_lastOutput), 0.0f);
    }

    if (m_processDescription.outputBusses >= 2) {
        m_multiChannel.render(*this);
    } else {
        m_events.swap();
        m_events.sort();
        m_events.removeDuplicateNotes();
        if (m_renderBypassed.load(std::memory_order_relaxed)) {
            // The host's buffers stay untouched and the block's events are
            // dropped.
            m_renderInProgress.store(0, std::memory_order_relaxed);
            return;
        }
        m_resetCounter.store(0, std::memory_order_relaxed);
        if (m_matrixRebuild.load(std::memory_order_acquire)) rebuildMatrixTargets();

        const int32_t frames = r->frameCount;
        const bool buffered = getOption(kOptionLatencyBuffer) != 0 || m_latencyBufferForced.load();
        if (!buffered && frames % ZT_UNIT_FRAMES == 0) {
            renderDirect();
        } else {
            if (!buffered) {
                // From now on every block goes through the latency buffer;
                // the next timer tick stores the preference and tells the
                // editor ("Base Latency Reset").
                m_latencyBufferForced = true;
                ZT_STD::printv("resetting base latency pref because num samples = %d", frames);
                m_latencyEmergencyFrames.store(frames, std::memory_order_release);
            }
            if (definitionOutputs() >= 3) {
                renderSlices();
            } else {
                renderStereo();
            }
        }
    }
    holdOutput();
    // After everything the block wrote: an editor that sees the count move
    // reads this block's values.
    noteEditorChange();
    m_renderInProgress.store(0, std::memory_order_relaxed);
}

void ZT_AudioMan::renderStereo() {
    ZT_BlockRouting routing;
    routing.buildStereo(*m_renderInfo, busInputChannels());
    renderBlock(routing, m_latencyBuffer, false, false, 2, 2);
}

void ZT_AudioMan::mapChannels(ZT_BlockRouting& routing) {
    ZT_RenderInfo& r = *m_renderInfo;
    bool inputs[ZT_MAX_CHANNELS], outputs[ZT_MAX_CHANNELS];
    ZT_BlockRouting::presentChannels(r.inputs, inputs);
    ZT_BlockRouting::presentChannels(r.outputs, outputs);
    m_maps.build(r.channelLayout, r.surroundOptions, inputs, outputs);
    r.speakerTable = m_maps.speakers;
    m_meters.channelMeterCode = float(m_maps.meterCode);
    routing.buildMapped(r, m_maps, outputs, busInputChannels());
}

void ZT_AudioMan::renderSlices() {
    ZT_AssertAudioThread();
    ZT_BlockRouting routing;
    mapChannels(routing);
    renderBlock(routing, m_latencyBuffer, false, false, definitionInputs(), definitionOutputs());
}

void ZT_AudioMan::renderDirect() {
    ZT_AssertAudioThread();
    ZT_RenderInfo& r = *m_renderInfo;
    const int32_t rest = r.frameCount % ZT_UNIT_FRAMES;
    if (rest != 0) {
        ZT_STD::printv("ALERT! BUFFERSIZE %d mod 16 = %d, but not zero", r.frameCount, rest);
        r.frameCount -= rest;
        ZT_STD::printv("Turning it into %d frames", r.frameCount);
        if (r.frameCount <= 0) return;
    }
    ZT_BlockRouting routing;
    mapChannels(routing);
    renderBlock(routing, m_latencyBuffer, true, false, definitionInputs(), definitionOutputs());
}

// ---------------------------------------------------------------- block frame

void ZT_AudioMan::renderBlock(const ZT_BlockRouting& routing, ZT_LatencyBuffer& latency,
                              bool direct, bool managerAdvance, int32_t inputChannels,
                              int32_t outputChannels) {
    ZT_AssertAudioThread();
    ZT_RenderInfo& r = *m_renderInfo;
    const int32_t frames = r.frameCount;

    ZT_StopWatch* watch = outermost(m_stopWatch.get());
    if (watch) ZT_StopWatch::measure(watch, ZT_StopWatch::kStart, 0, r.sampleRateD);
    updateMeters(ZT_Meters::kInputs, inputChannels, frames);

    m_mainRecord.module = m_mainLoop;
    m_mainRecord.dataBlock = m_mainLoop->getDataBlock(0);
    m_mainRecord.stateBlock = m_mainLoop->getStateBlock();
    m_mainRecord.process = m_mainLoop->getProcessFunction(&r);
    m_mainRecord.flags = ZT_ROUTE_Active;
    float target = m_mainLoop->getOutputLevel() * 0.01f;
    if (routing.monoOutput) target *= 0.5f;
    const float step = (target - m_masterGain) / float(frames);

    const int32_t toRender = latency.begin(routing, frames, direct);
    r.unitsLeft = toRender / ZT_UNIT_FRAMES;
    r.firstChunk = 1;
    if (toRender > 0) {
        m_activeListCountdown -= toRender;
        if (m_activeListCountdown <= 0) {
            m_mainLoop->prepareRun(&m_mainRecord, &r);
            m_activeListCountdown = r.intSampleRate / ZT_UNIT_FRAMES;
        }
    }

    float gain = m_masterGain;
    float gains[ZT_CHUNK_FRAMES];
    for (int32_t start = 0; start < toRender;) {
        const int32_t n = std::min(ZT_CHUNK_FRAMES, toRender - start);
        if (managerAdvance) {
            advanceTransport(n);
            r.chunkUnits = n / ZT_UNIT_FRAMES;
        } else {
            r.advance(n);
        }
        latency.input(routing, r, start, n);
        m_events.deliver(uint32_t(start), uint32_t(n), m_nextMidi);
        // While a state change keeps the output muted the engine renders
        // one unit per chunk.
        const int32_t units =
            m_outputFadeStage.load(std::memory_order_relaxed) < 4 ? 1 : n / ZT_UNIT_FRAMES;
        if (m_mainRecord.process) m_mainRecord.process(0, units, &m_mainRecord, &r);
        ZT_LatencyBuffer::clean(r, routing.cleanMask, n);
        gain = rampGains(gains, n, gain, step, target);
        latency.output(routing, r, start, n, gains);
        r.commitChunk();
        start += n;
    }
    latency.end(routing, toRender);

    m_events.carryOver(uint32_t(toRender));
    m_masterGain = gain;
    std::atomic_ref<float> activity(m_meters.midiActivity);
    activity.store(activity.load(std::memory_order_relaxed) * 0.97f, std::memory_order_relaxed);

    updateMeters(ZT_Meters::kOutputs, outputChannels, frames);
    if (m_paraMan) m_paraMan->reportChangedParameters(frames);
    if (watch) {
        ZT_StopWatch::measure(watch, ZT_StopWatch::kStop, frames, r.sampleRateD);
        if (m_paraMan) m_paraMan->setCpuLoad(float(watch->getLoad()));
    }
}

// ---------------------------------------------------------------- output fade

void ZT_AudioMan::beginStateChange() {
    m_stateLoadInProgress.store(1, std::memory_order_relaxed);
    m_outputFadeGain.store(0.0f, std::memory_order_relaxed);
    m_outputFadeStage.store(0, std::memory_order_relaxed);
}

void ZT_AudioMan::endStateChange() {
    m_outputFadeStage.store(1, std::memory_order_relaxed);
    m_stateLoadInProgress.store(0, std::memory_order_relaxed);
    noteEditorChange();
}

void ZT_AudioMan::holdOutput() {
    ZT_RenderInfo& r = *m_renderInfo;
    const int32_t n = r.frameCount;
    // The definition's outputs up to the first missing one; a buffer that
    // repeats an earlier one (a mono host) is faded once, not twice.
    float* outputs[ZT_MAX_CHANNELS];
    int32_t count = 0;
    for (int32_t i = 0; i < definitionOutputs() && r.outputs[i]; ++i) {
        if (std::find(outputs, outputs + count, r.outputs[i]) == outputs + count) {
            outputs[count++] = r.outputs[i];
        }
    }

    float gain = m_outputFadeGain.load(std::memory_order_relaxed);
    const int32_t stage = m_outputFadeStage.load(std::memory_order_relaxed);
    if (gain == 0.0f && !m_tailCaptured) {
        std::copy(std::begin(m_lastOutput), std::end(m_lastOutput), std::begin(m_tail));
        m_tailCaptured = true;
    }
    if (gain != 1.0f) {
        float increment = 0.0f;
        if (stage == 4) {
            increment = std::min(0.0005f, (1.0f - gain) / float(n));
            m_tailCaptured = false;
        }
        float g = gain;
        for (int32_t i = 0; i < count; ++i) {
            g = gain;
            float* x = outputs[i];
            float tail = m_tail[i];
            for (int32_t j = 0; j < n; ++j) {
                g += increment;
                tail *= 0.99f;
                x[j] = x[j] * g + tail;
            }
            m_tail[i] = tail;
        }
        m_outputFadeGain.store(g > 0.99999f ? 1.0f : g, std::memory_order_relaxed);
        if (stage >= 1 && stage <= 3) {
            m_outputFadeStage.store(stage + 1, std::memory_order_relaxed);
            if (stage == 1) {
                m_resetInProgress = true;
                reset();
                m_resetInProgress = false;
            }
        }
    }
    for (int32_t i = 0; i < count; ++i) m_lastOutput[i] = outputs[i][n - 1];
    m_firstRenderPending = 0;
}

// ---------------------------------------------------------------- reset and modes

void ZT_AudioMan::reset() {
    m_resetRequest.store(true, std::memory_order_relaxed);
    ZT_STD::printv("ZT_AudioMan::reset()");
    // A burst of resets between two blocks works once.
    if (m_resetCounter.fetch_add(1, std::memory_order_relaxed) != 0) return;
    m_latencyBuffer.reset();
    if (m_renderInfo && m_renderInfo->moduleScratch) {
        std::memset(m_renderInfo->moduleScratch, 0, sizeof(float) * 2 * ZT_CHUNK_FRAMES);
    }
    m_multiChannel.reset(definitionOutputs());
    if (m_mainLoop) {
        m_mainLoop->prepareAll();
        m_masterGain = m_mainLoop->getOutputLevel() * 0.01f;
    }
    if (m_latencyReportMode == 4) reportLatency();
}

void ZT_AudioMan::setRenderMode(int32_t mode) {
    if (mode == m_renderMode) return;
    m_renderMode = mode;
    ZT_STD::printv("ZT_Message_RenderModeChanged! %d", mode);
    sendMessage(0, ZT_Message_RenderModeChanged, mode, nullptr);
}

void ZT_AudioMan::advanceTransport(int32_t frames) {
    ZT_AssertAudioThread();
    ZT_RenderInfo& r = *m_renderInfo;
    const double limit =
        r.hostPlaying ? double(r.quartersPerBar) + r.barStart : r.currentQuarter + 16.0;
    if (r.tempo < 10.0) ZT_STD::printv("bpm < 10.0 - %f", r.tempo);
    ZT_Transport::advanceSpan(r, frames, limit);
}

// ---------------------------------------------------------------- meters

void ZT_AudioMan::updateMeters(int32_t which, int32_t channels, int32_t frames) {
    ZT_AssertAudioThread();
    const ZT_RenderInfo& r = *m_renderInfo;
    const bool outputs = which == ZT_Meters::kOutputs;
    m_levels.update(which, outputs ? r.outputs : r.inputs, channels, frames,
                    outputs || definitionInputs() > 0, r.invSampleRateD);
    // The core module's meter values.
    if (outputs) {
        m_meters.outputRMSLevel = m_levels.outputRmsLevel;
        m_meters.outputPeakLevel = m_levels.outputPeakLevel;
        std::copy(std::begin(m_levels.outputPeak), std::end(m_levels.outputPeak),
                  std::begin(m_meters.outputPeaks));
    } else {
        m_meters.inputRMSLevel = m_levels.inputRmsLevel;
        m_meters.inputPeakLevel = m_levels.inputPeakLevel;
        std::copy(std::begin(m_levels.inputPeak), std::end(m_levels.inputPeak),
                  std::begin(m_meters.inputPeaks));
    }
}
