// The two event chains that run through the engine's module tree in
// depth-first order: MIDI events from the audio manager, and gate events
// (voice start, release, quick stop, continuation) from the voice circuit.
//
// Each link handles an event and forwards it to the next link. The audio
// manager heads both chains; engage links every module whose type mask has
// ZT_TYPE_MidiChain or ZT_TYPE_GateChain behind it.
//
// Thread contract: audio thread (render delivers each chunk's events before
// the chunk is processed). Linking happens on the main thread during engage.
#pragma once

#include <cstdint>

struct ZT_RenderInfo;

class ZT_MidiEventChain {
public:
    virtual ~ZT_MidiEventChain() = default;

    // One event: type (the event-type table), id (channel, or the parameter
    // id for type 7), value and second value (the event's two fields), frame
    // offset within the chunk. Types a link does not handle, 18 (removed)
    // included, are ignored. Empty in the base.
    virtual void handleEvent(int32_t type, int32_t id, float value, float value2,
                             int32_t frameOffset) {}
    virtual void handleAndForward(int32_t type, int32_t id, float value, float value2,
                                  int32_t frameOffset) {
        handleEvent(type, id, value, value2, frameOffset);
        forward(type, id, value, value2, frameOffset);
    }
    virtual void forward(int32_t type, int32_t id, float value, float value2, int32_t frameOffset) {
        if (m_nextMidi) m_nextMidi->handleAndForward(type, id, value, value2, frameOffset);
    }

    ZT_MidiEventChain* getNextMidiLink() const { return m_nextMidi; }
    void setNextMidiLink(ZT_MidiEventChain* next) { m_nextMidi = next; }

protected:
    ZT_MidiEventChain* m_nextMidi = nullptr;
};

class ZT_GateEventChain {
public:
    virtual ~ZT_GateEventChain() = default;

    // One gate event: voice number, event type, value (a velocity 0 to 1)
    // and pitch (in semitones, fractional when tuned) and the render record;
    // the voice circuit defines the types. Empty in the base.
    virtual void handleEvent(int32_t voice, int32_t type, float value, float pitch,
                             ZT_RenderInfo* renderInfo) {}
    virtual void handleAndForward(int32_t voice, int32_t type, float value, float pitch,
                                  ZT_RenderInfo* renderInfo) {
        handleEvent(voice, type, value, pitch, renderInfo);
        forward(voice, type, value, pitch, renderInfo);
    }
    virtual void forward(int32_t voice, int32_t type, float value, float pitch,
                         ZT_RenderInfo* renderInfo) {
        if (m_nextGate) m_nextGate->handleAndForward(voice, type, value, pitch, renderInfo);
    }

    ZT_GateEventChain* getNextGateLink() const { return m_nextGate; }
    void setNextGateLink(ZT_GateEventChain* next) { m_nextGate = next; }

protected:
    ZT_GateEventChain* m_nextGate = nullptr;
};
