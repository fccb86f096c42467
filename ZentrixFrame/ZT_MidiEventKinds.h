// What the event buffer reads from an event: whether it starts or ends a
// sound, which value slot it sets, which key it plays. Shared by the
// buffer's queueing, its delivery and its rules for a full half.
//
// Thread contract: plain functions of one event; any thread.
#pragma once

#include <cmath>
#include <cstdint>
#include <iterator>

#include "ZentrixFrame/ZT_MidiEvent.h"

namespace ZT_MidiEventKinds {

constexpr int32_t kChannels = 16;
constexpr int32_t kKeysPerChannel = 128;
// Numbers per value kind and channel: controllers or keys 0..127, and 128
// for channel pressure.
constexpr int32_t kSlotNumbers = 129;
// The value kinds, in slot order.
constexpr int32_t kValueTypes[] = {ZT_MidiEvent_PitchBend, ZT_MidiEvent_Controller,
                                   ZT_MidiEvent_ModWheel,  ZT_MidiEvent_Pressure,
                                   ZT_MidiEvent_ControlA,  ZT_MidiEvent_ControlB};

// The value slots (valueSlot) and the keys (keyOf) there are.
constexpr int32_t kValueSlots = int32_t(std::size(kValueTypes)) * kChannels * kSlotNumbers;
constexpr int32_t kKeys = kChannels * kKeysPerChannel;

// A note on as the voice circuit reads it: the velocity, truncated to a
// whole number, above 0 (a velocity of 0.5 is a note off there).
inline bool isNoteOn(const ZT_MidiEventData& e) {
    return e.type == ZT_MidiEvent_Note && e.field2 >= 1.0f;
}

// A note off, all notes off or sustain off (as the voice circuit reads
// them: a velocity below 1, pedal below 64).
inline bool endsSound(const ZT_MidiEventData& e) {
    switch (e.type) {
        case ZT_MidiEvent_Note:
            return !isNoteOn(e);
        case ZT_MidiEvent_AllNotesOff:
            return true;
        case ZT_MidiEvent_Sustain:
            return !(e.field2 >= 64.0f);
        default:
            return false;
    }
}

// A pedal event or all notes off (which lifts the pedal too) that the
// voice circuit acts on: a channel 0..15 and fields that are numbers.
inline bool isPedalEvent(const ZT_MidiEventData& e) {
    return (e.type == ZT_MidiEvent_Sustain || e.type == ZT_MidiEvent_AllNotesOff) && e.id >= 0 &&
           e.id < kChannels && std::isfinite(e.field1) && std::isfinite(e.field2);
}

// The value slot an event sets, whose later events of the same slot
// replace it; -1 for every other event.
inline int32_t valueSlot(const ZT_MidiEventData& e) {
    int32_t kind = 0;
    for (; kind < int32_t(std::size(kValueTypes)); ++kind)
        if (kValueTypes[kind] == e.type) break;
    if (kind == int32_t(std::size(kValueTypes))) return -1;
    if (e.id < 0 || e.id >= kChannels) return -1;
    int32_t number = 0;
    if (e.type == ZT_MidiEvent_Pressure && e.field1 == -1.0f) {
        number = 128;  // channel pressure
    } else if (e.type != ZT_MidiEvent_PitchBend && e.type != ZT_MidiEvent_ModWheel) {
        if (!(e.field1 >= 0.0f && e.field1 <= 127.0f && e.field1 == std::floor(e.field1)))
            return -1;
        number = int32_t(e.field1);
    }
    return (kind * kChannels + e.id) * kSlotNumbers + number;
}

// The event that sets `slot` to `value`, at frame 0 (the wheel's number is
// 1, the bend's 0, as every producer gives them).
inline ZT_MidiEventData slotEvent(int32_t slot, float value) {
    const int32_t number = slot % kSlotNumbers;
    const int32_t channel = slot / kSlotNumbers % kChannels;
    const int32_t type = kValueTypes[slot / (kSlotNumbers * kChannels)];
    float field1 = float(number);
    if (type == ZT_MidiEvent_PitchBend) field1 = 0.0f;
    if (type == ZT_MidiEvent_ModWheel) field1 = 1.0f;
    if (type == ZT_MidiEvent_Pressure && number == 128) field1 = -1.0f;
    return {type, channel, field1, value, 0};
}

// The channel and key (channel x 128 + key) of a note the engine plays:
// channel 0..15, a finite velocity, a finite key that rounds to the
// nearest of 0..127 (as the voice circuit rounds a tuned key); -1 for a
// note the engine drops.
inline int32_t keyOf(const ZT_MidiEventData& e) {
    if (e.type != ZT_MidiEvent_Note || e.id < 0 || e.id >= kChannels) return -1;
    if (!std::isfinite(e.field1) || !std::isfinite(e.field2)) return -1;
    const float key = std::floor(e.field1 + 0.5f);
    if (!(key >= 0.0f && key < float(kKeysPerChannel))) return -1;
    return e.id * kKeysPerChannel + int32_t(key);
}

}  // namespace ZT_MidiEventKinds
