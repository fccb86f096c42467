// ZT_MidiEvent: one musical event on its way into the engine.
//
// Front ends, the raw MIDI parser and the controller handling turn every
// note, controller, bend, pressure, sustain and all-notes-off into one of
// these; the audio manager queues it in its event double buffer and render
// hands it to the module tree at its frame. `timestamp` counts frames from
// the start of the block in which the event is delivered.
//
// Serialised form: six little-endian 32-bit words, 24 bytes: the marker
// 999, type, id, the bits of field1 and field2, timestamp.
//
// Thread contract: a plain record; the buffer that holds it decides who may
// touch it. Serialisation allocates (stream buffers): main thread only.
#pragma once

#include <cstdint>

#include "ZentrixFrame/ZT_Serializable.h"

enum ZT_MidiEventType : int32_t {
    ZT_MidiEvent_Note = 0,        // field1 key (may be fractional), field2 velocity 0..127, 0 = off
    ZT_MidiEvent_Controller = 1,  // field1 controller number, field2 value / 127
    ZT_MidiEvent_PitchBend = 2,   // field1 0, field2 -1 .. +0.99988
    ZT_MidiEvent_ModWheel = 3,    // field1 1, field2 value / 127
    ZT_MidiEvent_Pressure = 4,    // field1 key, or -1 for channel pressure; field2 / 127
    ZT_MidiEvent_AllNotesOff = 6,  // field1 123 (controller 123) or 0 (reset)
    ZT_MidiEvent_Parameter = 7,    // id = parameter id, field1 value; applied at once
    ZT_MidiEvent_Sustain = 8,      // field1 64, field2 raw value 0..127
    ZT_MidiEvent_ControlA = 16,    // field1 controller number, field2 value / 127
    ZT_MidiEvent_ControlB = 17,
    ZT_MidiEvent_Removed = 18,  // a duplicate note cancelled by render
};

// The five data fields: what the sort moves while the event objects stay.
struct ZT_MidiEventData {
    int32_t type;
    int32_t id;  // MIDI channel 0-15; for type 7 the parameter id
    float field1;
    float field2;
    uint32_t timestamp;
};

class ZT_MidiEvent : public ZT_Serializable {
public:
    static constexpr uint32_t kMarker = 999;
    static constexpr int32_t kSerializedSize = 24;

    ZT_MidiEvent() = default;
    ~ZT_MidiEvent() override = default;

    // Writes the event into a memory stream and answers its length (24).
    int32_t getSerializedSize() override;
    void write(std::ostream& out) override;
    // Reads one word; unless it is 999 nothing more is read and the event
    // is unchanged. A stream that ends inside the five fields also leaves
    // the event unchanged.
    void read(std::istream& in) override;

    ZT_MidiEventData data() const { return {type, id, field1, field2, timestamp}; }
    void setData(const ZT_MidiEventData& d) {
        type = d.type;
        id = d.id;
        field1 = d.field1;
        field2 = d.field2;
        timestamp = d.timestamp;
    }

    int32_t type = 0;
    int32_t id = 0;
    float field1 = 0.0f;
    float field2 = 0.0f;
    uint32_t timestamp = 0;
};

// One event slot is 32 bytes: the table pointer and the five fields.
static_assert(sizeof(ZT_MidiEvent) == 32);
