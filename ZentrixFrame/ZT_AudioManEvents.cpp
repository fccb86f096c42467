// How events enter the engine: raw MIDI messages, queued events and the
// audio manager's place at the head of the MIDI event chain.
#include <algorithm>
#include <atomic>
#include <cstring>

#include "ZentrixFrame/ZT_AudioMan.h"
#include "ZentrixFrame/ZT_ParameterInterface.h"
#include "ZentrixFrame/ZT_RenderInfo.h"

namespace {

bool isQueuedType(int32_t type) {
    switch (type) {
        case ZT_MidiEvent_Note:
        case ZT_MidiEvent_Controller:
        case ZT_MidiEvent_PitchBend:
        case ZT_MidiEvent_ModWheel:
        case ZT_MidiEvent_Pressure:
        case ZT_MidiEvent_AllNotesOff:
        case ZT_MidiEvent_Sustain:
        case ZT_MidiEvent_ControlA:
        case ZT_MidiEvent_ControlB:
            return true;
        default:
            return false;
    }
}

}  // namespace

void ZT_AudioMan::addMidiEvent(int32_t type, int32_t id, int32_t timestamp, float field1,
                               float field2) {
    queueMidiEvent(type, id, timestamp, field1, field2, false);
}

void ZT_AudioMan::queueMidiEvent(int32_t type, int32_t id, int32_t timestamp, float field1,
                                 float field2, bool relativeStep) {
    // This host stamps events with times that do not belong to the block.
    if (std::strcmp(getHostName(), "AULab") == 0) timestamp = 0;
    if (type == ZT_MidiEvent_Parameter) {
        // A change from the engine interface, on the caller's thread.
        if (m_parameters) {
            const float rate = m_renderInfo ? m_renderInfo->sampleRate : 44100.0f;
            m_parameters->queueParameterChange(id, false, field1, rate);
        }
        return;
    }
    if (!isQueuedType(type)) return;
    if (m_nextMidi) {
        // An event stamped before the block (a negative offset) is due now;
        // as an unsigned stamp it would wait for some 4 billion frames.
        m_events.queue({type, id, field1, field2, uint32_t(std::max(timestamp, 0))}, relativeStep);
    }
    std::atomic_ref<float>(m_meters.midiActivity).store(1.0f, std::memory_order_relaxed);
}

void ZT_AudioMan::handleEvent(int32_t type, int32_t id, float value, float value2,
                              int32_t frameOffset) {
    addMidiEvent(type, id, frameOffset, value, value2);
}

int32_t ZT_AudioMan::handleMidiMessage(const uint8_t* bytes, int32_t timestamp) {
    if (!bytes) return 0;
    const int32_t status = bytes[0];
    if (status < 0x80 || status >= 0xF0) return 0;
    const int32_t channel = status & 0x0F;
    // Data bytes are 7 bits; a set top bit (a broken stream) must not turn
    // into a velocity or controller value above 127.
    const int32_t d1 = bytes[1] & 0x7F;
    switch (status & 0xF0) {
        case 0x80:
            addMidiEvent(ZT_MidiEvent_Note, channel, timestamp, float(d1), 0.0f);
            return 3;
        case 0x90:
            addMidiEvent(ZT_MidiEvent_Note, channel, timestamp, float(d1), float(bytes[2] & 0x7F));
            return 3;
        case 0xA0:
            addMidiEvent(ZT_MidiEvent_Pressure, channel, timestamp, float(d1),
                         float(bytes[2] & 0x7F) / 127.0f);
            return 3;
        case 0xB0:
            handleMidiController(channel, d1, bytes[2] & 0x7F, timestamp);
            return 3;
        case 0xC0:
            if (setMidiProgram(d1, nullptr)) callHostCallback(kHostProgramNameChanged, 0);
            return 2;
        case 0xD0:
            addMidiEvent(ZT_MidiEvent_Pressure, channel, timestamp, -1.0f, float(d1) / 127.0f);
            return 2;
        default: {  // 0xE0
            const int32_t bend = ((bytes[2] & 0x7F) << 7) | d1;
            addMidiEvent(ZT_MidiEvent_PitchBend, channel, timestamp, 0.0f,
                         float(bend - 8192) * (1.0f / 8192.0f));
            return 3;
        }
    }
}
