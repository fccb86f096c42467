// The plain reference of the event path: what a stream of events leaves the
// engine holding when each event is applied on its own, in time order
// (arrival breaking ties), with nothing merged, reduced, held over or
// removed. It states the voice circuit's documented rules for the poly
// mode, one event at a time:
//
//   - a note on adds a press of its channel's key; a note off takes one
//     away (never below none), unless the channel's pedal is down: then it
//     is held back (at most as many as the key has presses);
//   - the pedal is down from 64; when it goes up the releases it held back
//     take their presses away;
//   - all notes off ends every press of its channel and lifts its pedal;
//   - a value (bend, wheel, Control A or B, pressure, a controller) is the
//     last one sent of its kind, channel and number; channel pressure sets
//     every key of its channel.
//
// A key sounds while it has presses. The engine's event buffer, its
// duplicate-note rule and its rules for a full half are fast paths that
// must leave the same state after every block; this model knows none of
// them.
//
// Header only: the voice circuit's test program uses it.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "ZentrixFrame/ZT_MidiEvent.h"

namespace ZT_Test {

// One event of a stream: its frame from the stream's start and its fields.
struct StreamEvent {
    int64_t frame;
    int32_t type, channel;
    float field1, field2;
};

// The values of the slots a stream set, each with whether it was set.
struct SlotValues {
    static constexpr int32_t kChannels = 16, kNumbers = 128;
    // Per channel: the bend, the wheel, Control A and B; the pressure and
    // the controller of every number.
    enum Kind { kBend, kWheel, kControlA, kControlB, kPressure, kController, kKinds };
    float value[kKinds][kChannels][kNumbers] = {};
    bool set[kKinds][kChannels][kNumbers] = {};

    void put(int32_t kind, int32_t channel, int32_t number, float v) {
        value[kind][channel][number] = v;
        set[kind][channel][number] = true;
    }
    // The first slot this set and `engine` holds another value of (kind,
    // channel, number), or false.
    bool firstDifference(const SlotValues& engine, int32_t& kind, int32_t& channel,
                         int32_t& number) const {
        for (kind = 0; kind < kKinds; ++kind)
            for (channel = 0; channel < kChannels; ++channel)
                for (number = 0; number < kNumbers; ++number)
                    if (set[kind][channel][number] &&
                        value[kind][channel][number] != engine.value[kind][channel][number])
                        return true;
        return false;
    }
};

struct EventPathState {
    static constexpr int32_t kChannels = 16, kKeys = 128;
    std::array<std::array<int32_t, kKeys>, kChannels> presses{};
    std::array<std::array<int32_t, kKeys>, kChannels> heldBack{};
    std::array<bool, kChannels> pedal{};
    // The last value of every slot.
    SlotValues values;

    bool sounds(int32_t channel, int32_t key) const { return presses[channel][key] > 0; }

    // Whether nothing that comes later can tell the two apart: the same
    // pedals, and every key held or not alike, with as many presses left
    // once its pedal goes up. (Under the pedal a key played twice and
    // released twice holds two presses, two releases held back; played
    // once, one and one. The duplicate-note rule may play it once.)
    bool sameAs(const EventPathState& o) const {
        if (pedal != o.pedal) return false;
        for (int32_t c = 0; c < kChannels; ++c) {
            for (int32_t k = 0; k < kKeys; ++k) {
                if ((presses[c][k] > 0) != (o.presses[c][k] > 0)) return false;
                if (presses[c][k] - heldBack[c][k] != o.presses[c][k] - o.heldBack[c][k])
                    return false;
            }
        }
        return true;
    }

    void apply(const StreamEvent& e) {
        const int32_t ch = e.channel;
        switch (e.type) {
            case ZT_MidiEvent_Note: {
                const int32_t k = int32_t(std::floor(e.field1 + 0.5f));
                if (e.field2 >= 1.0f) {
                    ++presses[ch][k];
                } else if (pedal[ch]) {
                    if (heldBack[ch][k] < presses[ch][k]) ++heldBack[ch][k];
                } else {
                    presses[ch][k] = std::max(presses[ch][k] - 1, 0);
                }
                break;
            }
            case ZT_MidiEvent_Sustain:
                if (e.field2 >= 64.0f) {
                    pedal[ch] = true;
                } else {
                    lift(ch);
                }
                break;
            case ZT_MidiEvent_AllNotesOff:
                lift(ch);
                presses[ch].fill(0);
                break;
            case ZT_MidiEvent_Pressure:
                if (e.field1 < 0.0f) {
                    for (int32_t k = 0; k < kKeys; ++k)
                        values.put(SlotValues::kPressure, ch, k, e.field2);
                } else {
                    values.put(SlotValues::kPressure, ch, int32_t(e.field1), e.field2);
                }
                break;
            case ZT_MidiEvent_Controller:
                values.put(SlotValues::kController, ch, int32_t(e.field1), e.field2);
                break;
            case ZT_MidiEvent_PitchBend:
                values.put(SlotValues::kBend, ch, 0, e.field2);
                break;
            case ZT_MidiEvent_ModWheel:
                values.put(SlotValues::kWheel, ch, 0, e.field2);
                break;
            case ZT_MidiEvent_ControlA:
                values.put(SlotValues::kControlA, ch, 0, e.field2);
                break;
            case ZT_MidiEvent_ControlB:
                values.put(SlotValues::kControlB, ch, 0, e.field2);
                break;
            default:
                break;
        }
    }

    // The stream's events up to frame `end` (exclusive), from `from` on in
    // time order; `events` are in arrival order.
    void applyUntil(const std::vector<StreamEvent>& events, int64_t from, int64_t end) {
        std::vector<size_t> order;
        for (size_t i = 0; i < events.size(); ++i)
            if (events[i].frame >= from && events[i].frame < end) order.push_back(i);
        std::stable_sort(order.begin(), order.end(),
                         [&](size_t a, size_t b) { return events[a].frame < events[b].frame; });
        for (size_t i : order) apply(events[i]);
    }

private:
    void lift(int32_t ch) {
        pedal[ch] = false;
        for (int32_t k = 0; k < kKeys; ++k) {
            presses[ch][k] -= heldBack[ch][k];
            heldBack[ch][k] = 0;
        }
    }
};

}  // namespace ZT_Test
