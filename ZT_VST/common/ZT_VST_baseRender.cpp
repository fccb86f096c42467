// The VST 2.4 effect on the host's audio thread: one block's render and the
// MIDI events that come before it.
//
// Design rules (the audio thread): nothing here allocates, locks or waits.
// The render record's pointer fields are overwritten in place every block
// (ZT_VST_Channels.h), and the transport is read from the host's own
// record. The host's transport fields are taken as the host flags them:
// the loop range only with kVstCyclePosValid, the time signature only with
// a denominator above 0. Event offsets outside the block size the host
// announced land on its first or last frame (ZT_EventOffsetClamp.h),
// logged at most once per render.
#include <algorithm>
#include <atomic>

#include "Platform/VST2/ZT_Vst2Events.h"
#include "Platform/ZT_DenormalGuard.h"
#include "ZT_VST/common/ZT_VST_Channels.h"
#include "ZT_VST/common/ZT_VST_View_Interface.h"
#include "ZT_VST/common/ZT_VST_base.h"
#include "ZentrixFrame/ZT_AudioMan.h"
#include "ZentrixFrame/ZT_Log.h"
#include "ZentrixFrame/ZT_MidiEvent.h"
#include "ZentrixFrame/ZT_RenderInfo.h"
#include "ZentrixFrame/ZT_SetCurrentQuarter.h"
#include "ZentrixFrame/ZT_ThreadContract.h"

using namespace ZT_VST2;

namespace {

// What the render asks of the host's transport: playing, cycle active,
// positions, tempo, bars, time signature, clock, and the cycle positions
// (without which a host that honours the request never fills the loop).
constexpr int32 kTimeInfoRequest = kVstTransportPlaying | kVstTransportCycleActive |
                                   kVstPpqPosValid | kVstTempoValid | kVstBarsValid |
                                   kVstCyclePosValid | kVstTimeSigValid | kVstClockValid;

std::atomic<bool> g_processLogged{false};

}  // namespace

void ZT_VST_base::processReplacing(float** inputs, float** outputs, int32 frames) {
    processReplacing12001(inputs, outputs, frames);
}

void ZT_VST_base::process(float** inputs, float** outputs, int32 frames) {
    if (!g_processLogged.exchange(true))
        ZT_STD::printv("VST2.4 doesn't support process() anymore!");
    processReplacing12001(inputs, outputs, frames);
}

void ZT_VST_base::processReplacing12001(float** inputs, float** outputs, int32 frames) {
    if (frames <= 0 || !m_audioMan) return;
    ZT_AudioMan& engine = *m_audioMan;
    ZT_RenderInfo* r = engine.getRenderInfo();
    if (!r) return;
    // What the engine raises inside the block waits for the host's main
    // thread.
    const ZT_ThreadMark mark(m_processThread);

    // Offline rendering asks every block, so that the mode ends with it.
    if (m_recheckProcessLevel.exchange(false) || engine.getRenderMode() == 1) {
        const int32 level = getCurrentProcessLevel();
        const int32 mode = level == kVstProcessLevelOffline ? 1
                           : level >= kVstProcessLevelUser && level <= kVstProcessLevelPrefetch
                               ? 0
                               : -1;
        engine.setRenderMode(mode);
    }

    ZT_Platform::DenormalGuard flushDenormals;
    m_eventOffsets.report("ZT_VST_base::processEvents", getBlockSize());
    mapChannels(inputs, outputs);
    readTransport();
    r->frameCount = frames;
    engine.render();
}

void ZT_VST_base::mapChannels(float** inputs, float** outputs) {
    const ZT_ProcessDescription& d = *m_audioMan->getProcessDescription();
    ZT_VST_ChannelLayout layout;
    layout.surroundAware = m_surroundAware.load(std::memory_order_relaxed);
    layout.inputChannels = m_inputChannels.load(std::memory_order_relaxed);
    layout.outputChannels = m_outputChannels.load(std::memory_order_relaxed);
    const int32 perBus = int32(d.channelsPerBus);
    layout.inputBuses = m_isInstrument || perBus <= 0 ? 0 : layout.inputChannels / perBus;
    ZT_VST_mapChannels(*m_audioMan->getRenderInfo(), layout, inputs, getNumInputs(), outputs,
                       getNumOutputs());
}

void ZT_VST_base::readTransport() {
    ZT_RenderInfo& r = *m_audioMan->getRenderInfo();
    bool playing = false;
    double position = 0.0, barStart = 0.0;
    r.cycleStart = 0.0;
    r.cycleEnd = 0.0;
    r.cycleOn = 0;
    if (const VstTimeInfo* t = getTimeInfo(kTimeInfoRequest)) {
        if (t->flags & kVstCyclePosValid) {
            r.cycleStart = t->cycleStartPos;
            r.cycleEnd = t->cycleEndPos;
            r.cycleOn = (t->flags & kVstTransportCycleActive) ? 1 : 0;
        }
        if (t->flags & kVstTransportChanged) m_audioMan->notePlayStateChange();
        r.quartersPerBar = t->timeSigDenominator > 0
                               ? float(t->timeSigNumerator) * 4.0f / float(t->timeSigDenominator)
                               : 4.0f;
        r.tempo = t->tempo;
        playing = (t->flags & kVstTransportPlaying) != 0;
        position = t->ppqPos;
        barStart = t->barStartPos;
    } else {
        r.quartersPerBar = 4.0f;
        r.tempo = 120.0;
    }
    if (r.tempo == 0.0) r.tempo = 120.0;
    setCurrentQuarter(&r, playing, position, barStart);
    r.barStart = barStart;
}

int32 ZT_VST_base::processEvents(const VstEvents* events) {
    if (!m_audioMan) return 1;
    ZT_AudioMan& engine = *m_audioMan;
    for (const VstEvent& event : EventRange(events)) {
        const VstMidiEvent* midi = asMidiEvent(event);
        if (!midi) continue;
        const int32 status = static_cast<unsigned char>(midi->midiData[0]);
        // Channel messages only; system messages have nothing for the engine.
        if (status < 0x80 || status >= 0xF0) continue;
        const int32 channel = status & 0x0F;
        const int32 time = m_eventOffsets.place(midi->deltaFrames, getBlockSize());
        const int32 data1 = static_cast<unsigned char>(midi->midiData[1]) & 0x7F;
        const int32 data2 = static_cast<unsigned char>(midi->midiData[2]) & 0x7F;
        switch (status & 0xF0) {
            case 0x80:
                engine.addMidiEvent(ZT_MidiEvent_Note, channel, time, float(data1), 0.0f);
                break;
            case 0x90:
                engine.addMidiEvent(ZT_MidiEvent_Note, channel, time, float(data1), float(data2));
                break;
            case 0xA0:
                engine.addMidiEvent(ZT_MidiEvent_Pressure, channel, time, float(data1),
                                    float(data2) / 127.0f);
                break;
            case 0xB0:
                engine.handleMidiController(channel, data1, data2, time);
                break;
            case 0xC0: {
                // The engine writes the program's name into a buffer of its
                // own size; the program name changes only through
                // setProgramNameInternal.
                char name[kProgramNameCapacity];
                std::copy(std::begin(m_programName), std::end(m_programName), name);
                if (engine.setMidiProgram(data1, name)) {
                    name[kProgramNameCapacity - 1] = '\0';
                    setProgramNameInternal(name);
                    if (ZT_VST_View_Interface* view = getViewInterface())
                        view->presentPresetChanged();
                }
                break;
            }
            case 0xD0:
                engine.addMidiEvent(ZT_MidiEvent_Pressure, channel, time, -1.0f,
                                    float(data1) / 127.0f);
                break;
            case 0xE0:
                engine.addMidiEvent(ZT_MidiEvent_PitchBend, channel, time, 0.0f,
                                    float(data2 * 128 + data1 - 8192) / 8192.0f);
                break;
            default:
                break;
        }
    }
    return 1;
}
