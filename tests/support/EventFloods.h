// The event floods that once left notes sounding for good: held notes,
// then one block of 8,192 frames at 48 kHz with more events than the
// engine's event buffer takes for a block (3,072), the events that end the
// notes coming last. The direct engine's tests (tests/tools) and the VST3
// module's (tests/ZT_VST3) play the same messages, each by its own way in.
//
// Every message has a route: what a VST3 host passes as an event (notes,
// poly pressure), as a parameter of the block (controllers, channel
// pressure), or as a value its main thread set on the controller before
// the block (setParamNormalized, as a host's automation test does). A
// front end takes a block's parameters before its events, so the messages
// of a flood are listed in that order, and the direct engine is given them
// in the same order.
//
// Header only: two test programs share it.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

namespace ZT_Test {

struct FloodMessage {
    enum Route { kPrefill, kParameter, kEvent };
    Route route;
    int64_t frame;
    uint8_t bytes[3];
};

struct EventFlood {
    const char* why;
    std::vector<FloodMessage> messages;  // in order
    // A VST3 host can pass it as listed: at most 2,048 events a block, and
    // the parameters of a block before its events.
    bool viaVst3;
};

constexpr int32_t kFloodRate = 48000;
constexpr int32_t kFloodBlock = 8192;
// The flood's block, its values and the events that end the notes.
constexpr int64_t kFloodFrame = kFloodBlock + 1000;
constexpr int64_t kFloodEndFrame = kFloodBlock + 4000;
// A plain release of the default patch falls below -70 dBFS within 5 s.
constexpr double kFloodReleaseSeconds = 5.0;
inline float floodSilence() {
    return float(std::pow(10.0, -70.0 / 20.0));
}

// The floods, each after its held notes (eight keys of channel 1 from frame
// 0, released at the flood's end), and a plain release to compare with.
inline std::vector<EventFlood> eventFloods() {
    using M = FloodMessage;
    auto notes = [](std::vector<M>& out, uint8_t status, M::Route route, int64_t frame) {
        for (uint8_t k = 0; k < 8; ++k)
            out.push_back({route, frame, {status, uint8_t(48 + 3 * k), 100}});
    };
    // Controllers 12..112 but 64 (sustain) of channels 2..16 (none of the
    // fixed or assignable ones): `channels` x 100 distinct values.
    auto controllers = [](std::vector<M>& out, int32_t channels, M::Route route, uint8_t value) {
        for (int32_t ch = 1; ch <= channels; ++ch)
            for (uint8_t cc = 12; cc <= 112; ++cc)
                if (cc != 64) out.push_back({route, kFloodFrame, {uint8_t(0xB0 | ch), cc, value}});
    };
    // Note offs of keys that do not sound: channels 2..16 play nothing, and
    // none of the held keys 48..69 (the engine ends a held note on a note
    // off of its key from another channel too).
    auto silentOffs = [](std::vector<M>& out, int32_t n) {
        for (int32_t i = 0; i < n; ++i) {
            const int32_t key = i % 88 < 40 ? i % 88 : i % 88 + 40;
            out.push_back(
                {M::kEvent, kFloodFrame, {uint8_t(0x80 | (1 + i / 88 % 15)), uint8_t(key), 0}});
        }
    };
    std::vector<EventFlood> floods;

    EventFlood plain{"a plain release", {}, true};
    notes(plain.messages, 0x90, M::kEvent, 0);
    notes(plain.messages, 0x80, M::kEvent, kFloodEndFrame);
    floods.push_back(plain);

    // 1,500 controllers and 15 channel pressures as parameters, 1,590 poly
    // pressures as events: 3,105 values of distinct slots.
    auto distinctValues = [&](std::vector<M>& out) {
        controllers(out, 15, M::kParameter, 90);
        for (uint8_t ch = 1; ch < 16; ++ch)
            out.push_back({M::kParameter, kFloodFrame, {uint8_t(0xD0 | ch), 70, 0}});
        for (int32_t i = 0; i < 1590; ++i)
            out.push_back(
                {M::kEvent, kFloodFrame, {uint8_t(0xA0 | (1 + i / 106)), uint8_t(i % 106), 50}});
    };
    EventFlood distinct{"3,105 values of distinct slots, then the note offs", {}, true};
    notes(distinct.messages, 0x90, M::kEvent, 0);
    distinctValues(distinct.messages);
    notes(distinct.messages, 0x80, M::kEvent, kFloodEndFrame);
    floods.push_back(distinct);

    // A host's event list takes 2,048 events of a block: 1,100 controllers
    // fill the rest.
    EventFlood silent{"1,100 controllers and 2,000 note offs of keys that do not sound", {}, true};
    notes(silent.messages, 0x90, M::kEvent, 0);
    controllers(silent.messages, 11, M::kParameter, 90);
    silentOffs(silent.messages, 2000);
    notes(silent.messages, 0x80, M::kEvent, kFloodEndFrame);
    floods.push_back(silent);

    EventFlood allSilent{"3,100 note offs of keys that do not sound", {}, false};
    notes(allSilent.messages, 0x90, M::kEvent, 0);
    silentOffs(allSilent.messages, 3100);
    notes(allSilent.messages, 0x80, M::kEvent, kFloodEndFrame);
    floods.push_back(allSilent);

    // The notes released under the pedal in the first block, then a flood,
    // then the pedal goes up. A host passes the pedal as a parameter, before
    // the block's events: through it only values its main thread set can
    // come first (1,500 controllers, set again in the block).
    auto heldByPedal = [&](std::vector<M>& out) {
        notes(out, 0x90, M::kEvent, 0);
        out.push_back({M::kParameter, 100, {0xB0, 64, 127}});
        notes(out, 0x80, M::kEvent, 4000);
    };
    EventFlood pedal{"3,105 values of distinct slots, then sustain off", {}, false};
    heldByPedal(pedal.messages);
    distinctValues(pedal.messages);
    pedal.messages.push_back({M::kParameter, kFloodEndFrame, {0xB0, 64, 0}});
    floods.push_back(pedal);

    EventFlood automation{"controllers set twice, then sustain off", {}, true};
    heldByPedal(automation.messages);
    controllers(automation.messages, 15, M::kPrefill, 30);
    controllers(automation.messages, 15, M::kParameter, 90);
    automation.messages.push_back({M::kParameter, kFloodEndFrame, {0xB0, 64, 0}});
    floods.push_back(automation);
    return floods;
}

}  // namespace ZT_Test
