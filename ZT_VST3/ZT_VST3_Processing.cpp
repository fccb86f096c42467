// One processing block: the host's parameter changes, note events, transport
// context and buffers become engine operations, the engine renders, and the
// changes it reported go back to the host at sample offset 0.
//
// Design rules (audio thread): nothing here allocates, locks or waits. The
// output queue is a fixed array inside the processor, events go into the
// engine's preallocated double buffer, the bus mapping copies at most 16
// pointers per bus. Only faults log (an unknown parameter id). Restart
// requests gathered during the block are queued for the main thread, never
// sent from here.
//
// Host values are checked where they would otherwise do harm: a normalised
// value that is no number never reaches a conversion to an integer, a
// channel outside 0..15 is not used as a note channel, a time signature
// with a denominator of 0 is taken as 4/4, positions and tempi that are
// no numbers count as absent, and sample offsets outside the block land on
// its first or last frame (ZT_EventOffsetClamp.h), logged once per block.
#include <cmath>

#include "Platform/ZT_DenormalGuard.h"
#include "ZT_VST3/ZT_VST3_Guard.h"
#include "ZT_VST3/ZT_VST3_Processor.h"
#include "ZT_VST3/ZT_VST3_Values.h"
#include "ZentrixFrame/ZT_AudioMan.h"
#include "ZentrixFrame/ZT_Log.h"
#include "ZentrixFrame/ZT_MidiEvent.h"
#include "ZentrixFrame/ZT_ProcessDescription.h"
#include "ZentrixFrame/ZT_RenderInfo.h"
#include "ZentrixFrame/ZT_SetCurrentQuarter.h"
#include "ZentrixFrame/ZT_ThreadContract.h"
#include "ZentrixFrame/ZT_parameter.h"

using namespace ZT_Vst3;
using ZT_VST3_Values::midiValue;

namespace {

double finiteOr(double v, double fallback) {
    return std::isfinite(v) ? v : fallback;
}

}  // namespace

tresult ZT_VST3_Processor::process(ProcessData& data) {
    if (!m_audioMan) return kResultOk;
    ZT_VST3_guard("process", 0, [&] {
        ZT_AudioThreadScope audioThread;
        // The engine callbacks raised during the block queue their restart
        // requests.
        const ZT_ThreadMark mark(m_processThread);
        ZT_Platform::DenormalGuard flushDenormals;
        m_blockFrames = data.numSamples;
        processParameterChanges(data.inputParameterChanges);
        processEvents(data.inputEvents);
        processContext(data);
        processAudio(data);
        m_eventOffsets.report("ZT_VST3_Processor::process", m_blockFrames);
        return 0;
    });
    if (m_restartFlags != 0) {
        m_pendingRestart.fetch_or(m_restartFlags, std::memory_order_acq_rel);
        m_restartFlags = 0;
    }
    return kResultOk;
}

// ---------------------------------------------------------------- parameter changes

void ZT_VST3_Processor::processParameterChanges(IParameterChanges* changes) {
    if (changes == nullptr) return;
    const int32 count = changes->getParameterCount();
    for (int32 i = 0; i < count; ++i) {
        IParamValueQueue* queue = changes->getParameterData(i);
        if (queue == nullptr) continue;
        // Only the last point counts: the engine smooths its own values.
        const int32 points = queue->getPointCount();
        int32 offset = 0;
        ParamValue value = 0.0;
        if (points <= 0 || queue->getPoint(points - 1, offset, value) != kResultOk) continue;
        applyParameterChange(queue->getParameterId(), value,
                             m_eventOffsets.place(offset, m_blockFrames));
    }
}

void ZT_VST3_Processor::applyParameterChange(ParamID id, ParamValue v, int32 offset) {
    // A check that comes before the engine's NaN guard (ZT_ParaMan::setParam):
    // the MIDI controller ids below turn the value into a whole number, which
    // a NaN would make undefined.
    if (std::isnan(v)) {
        ZT_STD::printv("VST3 got bad parameter %d", int32_t(id));
        return;
    }
    if (id < kVST3ParamMidiBase) {
        // Engine parameter: by published number, or by internal index above
        // 100000. Indices are checked before the engine is asked, whose
        // answer to an unknown one is a call-stack dump.
        const ZT_parameter* r = nullptr;
        if (id < kVST3ParamUnpublishedBase) {
            if (int32_t(id) < m_audioMan->getNumParameters(true))
                r = m_audioMan->getParamInfo(int32_t(id), true);
        } else if (int32_t(id - kVST3ParamUnpublishedBase) < m_audioMan->getNumParameters(false)) {
            r = m_audioMan->getParamInfo(int32_t(id - kVST3ParamUnpublishedBase), false);
        }
        if (r == nullptr) {
            ZT_STD::printv("VST3 got bad parameter %d", int32_t(id));
            return;
        }
        float plain = r->maxValue == r->minValue
                          ? r->minValue
                          : r->minValue + (r->maxValue - r->minValue) * float(v);
        if (r->type == k_integer) plain = std::floor(plain + 0.5f);
        m_audioMan->setParameterValue(r->ParamID, false, plain);
        viewParameterChanged(r->ParamID, plain);
        return;
    }
    if (id < kVST3ParamMidiBase + ParamID(kControllerParams)) {
        setControllerValue(int32(id - kVST3ParamMidiBase), v, offset, true);
        return;
    }
    if (id == kVST3ParamProgram && !m_cubaseMode) {
        const int32 program = midiValue(v);
        const int32 old = m_currentProgram.load(std::memory_order_relaxed);
        if (program == old) return;
        ZT_STD::printv("Program %d -> %d", old, program);
        selectProgram(program);
        m_restartFlags |= kParamTitlesChanged | kParamValuesChanged;
        return;
    }
    if (id == kVST3ParamBypass) {
        setBypass(v > 0.5);
        return;
    }
    ZT_STD::printv("VST3 got bad parameter %d", int32_t(id));
}

void ZT_VST3_Processor::setControllerValue(int32 k, ParamValue v, int32 offset, bool fromProcess) {
    const int32 value = midiValue(v);
    m_controllerValues[k].store(uint8_t(value), std::memory_order_relaxed);
    const int32 controller = k / kMidiChannels, channel = k % kMidiChannels;
    const float normalised = float(v < 0.0 ? 0.0 : (v > 1.0 ? 1.0 : v));
    if (controller == 129) {
        m_audioMan->addMidiEvent(ZT_MidiEvent_PitchBend, channel, offset, 0.0f,
                                 normalised * 2.0f - 1.0f);
    } else if (controller == 128) {
        m_audioMan->addMidiEvent(ZT_MidiEvent_Pressure, channel, offset, -1.0f, normalised);
    } else {
        m_audioMan->handleMidiController(channel, controller, value, offset);
        // A bank select renames the programs.
        if (controller == 0 && fromProcess) m_restartFlags |= kParamTitlesChanged;
    }
}

void ZT_VST3_Processor::selectProgram(int32 program) {
    m_currentProgram.store(program, std::memory_order_relaxed);
    char name[64] = {};
    m_audioMan->setMidiProgram(program, name);
    viewPresetChanged();
}

void ZT_VST3_Processor::setBypass(bool bypassed) {
    if (bypassed == m_lastBypass) return;
    m_lastBypass = bypassed;
    if (m_bypassParameter >= 0) {
        // The engine's own bypass parameter fades its modules out.
        const ZT_parameter* r = m_audioMan->getParamInfo(m_bypassParameter, false);
        if (r != nullptr)
            m_audioMan->setParameterValue(m_bypassParameter, false,
                                          bypassed ? r->maxValue : r->minValue);
        return;
    }
    m_audioMan->setRenderBypassed(bypassed);
}

// ---------------------------------------------------------------- events

void ZT_VST3_Processor::processEvents(IEventList* events) {
    if (events == nullptr) return;
    const int32 count = events->getEventCount();
    for (int32 i = 0; i < count; ++i) {
        Event e;
        if (events->getEvent(i, e) != kResultOk) continue;
        if (e.type != kNoteOnEvent && e.type != kNoteOffEvent && e.type != kPolyPressureEvent)
            continue;
        e.sampleOffset = m_eventOffsets.place(e.sampleOffset, m_blockFrames);
        switch (e.type) {
            case kNoteOnEvent: {
                const int32_t channel = e.noteOn.channel >= 0 && e.noteOn.channel < kMidiChannels
                                            ? e.noteOn.channel
                                            : 0;
                const float tuning = std::isfinite(e.noteOn.tuning) ? e.noteOn.tuning : 0.0f;
                const float velocity = std::isfinite(e.noteOn.velocity) ? e.noteOn.velocity : 0.0f;
                m_audioMan->addMidiEvent(ZT_MidiEvent_Note, channel, e.sampleOffset,
                                         float(e.noteOn.pitch) + tuning / 100.0f,
                                         velocity * 127.0f);
                break;
            }
            case kNoteOffEvent: {
                const int32_t channel = e.noteOff.channel >= 0 && e.noteOff.channel < kMidiChannels
                                            ? e.noteOff.channel
                                            : 0;
                const float tuning = std::isfinite(e.noteOff.tuning) ? e.noteOff.tuning : 0.0f;
                m_audioMan->addMidiEvent(ZT_MidiEvent_Note, channel, e.sampleOffset,
                                         float(e.noteOff.pitch) + tuning / 100.0f, 0.0f);
                break;
            }
            case kPolyPressureEvent:
                m_audioMan->addMidiEvent(
                    ZT_MidiEvent_Pressure, e.polyPressure.channel, e.sampleOffset,
                    float(e.polyPressure.pitch),
                    std::isfinite(e.polyPressure.pressure) ? e.polyPressure.pressure : 0.0f);
                break;
            default:
                break;
        }
    }
}

// ---------------------------------------------------------------- transport

void ZT_VST3_Processor::processContext(ProcessData& data) {
    ZT_RenderInfo& r = *m_audioMan->getRenderInfo();
    r.frameCount = data.numSamples;

    double tempo = 0.0, position = 0.0, bar = 0.0;
    int32 numerator = 4, denominator = 4;
    bool playing = false;
    if (const ProcessContext* c = data.processContext) {
        tempo = finiteOr(c->tempo, 0.0);
        numerator = c->timeSigNumerator;
        denominator = c->timeSigDenominator;
        position = finiteOr(c->projectTimeMusic, 0.0);
        bar = finiteOr(c->barPositionMusic, 0.0);
        playing = (c->state & kPlaying) != 0;
        if (playing != m_hostPlaying) {
            m_hostPlaying = playing;
            m_audioMan->notePlayStateChange();
            if (playing) m_audioMan->reset();
        }
    }
    if (denominator <= 0) numerator = denominator = 4;

    r.tempo = tempo > 0.0 ? tempo : 120.0;
    r.quartersPerBar = float(numerator) * 4.0f / float(denominator);
    // The engine's play flag follows the host's transport; setCurrentQuarter
    // itself sees the start (playing while the record says stopped).
    setCurrentQuarter(&r, playing, position, bar);
    r.barStart = bar;
}

// ---------------------------------------------------------------- buffers

void ZT_VST3_Processor::processAudio(ProcessData& data) {
    ZT_RenderInfo& r = *m_audioMan->getRenderInfo();
    const ZT_ProcessDescription& d = *m_audioMan->getProcessDescription();

    if (r.frameCount > 0) {
        static const AudioBusBuffers kNoBus{};
        const AudioBusBuffers& in =
            data.numInputs >= 1 && data.inputs != nullptr ? data.inputs[0] : kNoBus;
        if (data.numOutputs < 1 || data.outputs == nullptr || data.outputs[0].numChannels <= 0)
            return;  // nothing to render into; the queue waits for the next block
        const AudioBusBuffers& out = data.outputs[0];
        float* const* inCh = in.numChannels > 0 ? in.channelBuffers32 : nullptr;
        float* const* outCh = out.channelBuffers32;
        const int32 inChannels = in.numChannels > 0 ? in.numChannels : 0;

        if (inChannels < 4) {
            r.inputs[0] = r.inputs[1] = nullptr;
            r.sideChains[0] = r.sideChains[1] = nullptr;
            if (inChannels > 0 && d.inputBusses != 0 && inCh != nullptr) {
                r.inputs[0] = inCh[0];
                r.inputs[1] = inChannels == 1 ? inCh[0] : inCh[1];
                if (m_inputArrangement == Speakers::kMono) r.inputs[1] = inCh[0];
            }
            if (d.inputBusses >= 2 && data.numInputs >= 2 && data.inputs != nullptr) {
                const AudioBusBuffers& side = data.inputs[1];
                if (side.channelBuffers32 != nullptr && side.numChannels >= 1) {
                    r.sideChains[0] = side.channelBuffers32[0];
                    r.sideChains[1] =
                        side.numChannels == 1 || m_sidechainArrangement == Speakers::kMono
                            ? side.channelBuffers32[0]
                            : side.channelBuffers32[1];
                }
            }
            r.outputs[0] = outCh != nullptr ? outCh[0] : nullptr;
            if (m_outputArrangement == Speakers::kMono)
                r.outputs[1] = r.outputs[0];
            else
                r.outputs[1] = out.numChannels >= 2 && outCh != nullptr ? outCh[1] : nullptr;
        } else {
            if (d.inputBusses == 0) {
                r.inputs[0] = r.inputs[1] = nullptr;
            } else {
                const int32 n = inChannels < kMaxBusChannels ? inChannels : kMaxBusChannels;
                for (int32 c = 0; c < kMaxBusChannels; ++c)
                    r.inputs[c] = c < n && inCh != nullptr ? inCh[c] : nullptr;
            }
            const int32 m = out.numChannels < kMaxBusChannels ? out.numChannels : kMaxBusChannels;
            for (int32 c = 0; c < kMaxBusChannels; ++c)
                r.outputs[c] = c < m && outCh != nullptr ? outCh[c] : nullptr;
            if (m == 1) r.outputs[1] = r.outputs[0];
        }
    }

    m_audioMan->render();
    flushOutputQueue(data.outputParameterChanges);
}

void ZT_VST3_Processor::onParameterChange(int32_t internalIndex, float value) {
    if (m_outputQueueCount >= kOutputQueueSize) return;
    m_outputQueue[m_outputQueueCount++] = {internalIndex, value};
}

void ZT_VST3_Processor::flushOutputQueue(IParameterChanges* outputs) {
    const int32 n = m_outputQueueCount;
    m_outputQueueCount = 0;
    if (outputs == nullptr) return;
    const int32_t total = m_audioMan->getNumParameters(false);
    for (int32 i = 0; i < n; ++i) {
        const OutputChange& change = m_outputQueue[i];
        if (change.index < 0 || change.index >= total) continue;
        const ZT_parameter* r = m_audioMan->getParamInfo(change.index, false);
        if (r == nullptr || (r->flags & ZT_ParamFlag_Automatable) == 0 || r->publishedIndex < 0)
            continue;
        int32 queueIndex = 0;
        IParamValueQueue* queue = outputs->addParameterData(ParamID(r->publishedIndex), queueIndex);
        if (queue == nullptr) continue;
        int32 pointIndex = 0;
        queue->addPoint(0, ZT_VST3_Values::normalised(*r, change.value), pointIndex);
    }
}
