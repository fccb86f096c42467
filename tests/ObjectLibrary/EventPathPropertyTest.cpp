// The event path as one property: for any stream of events a host sends,
// after each block the engine holds the state the events leave in time
// order (arrival breaking ties): the keys each channel holds, its pedal,
// the last value of every value slot; at every block size, whatever order
// the events of a block arrive in.
//
// Streams go through the real render entry (the event buffer with its
// duplicate-note rule and its rules for a full half, the voice circuit) at
// blocks of 1, 64 and 8,192 frames, each event in the block that holds its
// frame, a block's events in the stream's arrival order. After every 8,192
// frames the engine's state is compared with the plain reference
// (EventPathModel.h), and the keys its voices play (four stacks, more keys
// than that) with the same stream at blocks of one frame. The cases that
// were found stay as fixed rows; seeded random streams look for the next.
// A failure names its seed; ZT_EVENT_PATH_SEED=<seed> in the environment
// replays that one stream.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/ObjectLibrary/EventPathModel.h"
#include "tests/ObjectLibrary/VoiceCircuitFixture.h"
#include "tests/ZentrixFrame/LogCapture.h"

using ZT_Test::EventPathState;
using ZT_Test::StreamEvent;
using VC = ZT_VoiceCircuit;

namespace {

constexpr int64_t kSegment = 8192;
// No event in a segment's last frames: the voices have settled when the
// state is compared (a release that waits for its note's start comes 4
// slices after it), and blocks of one frame, which the engine renders 16
// frames at a time, have delivered every event.
constexpr int64_t kQuiet = 512;

struct Stream {
    int64_t frames = 0;
    std::vector<StreamEvent> events;  // in arrival order
};

// ---------------------------------------------------------------- the engine

// The head of the engine's MIDI chain: keeps the last value of every
// controller the engine's modules got (the voice circuit keeps the rest),
// and hands each event on.
struct ControllerTap : ZT_MidiEventChain {
    void handleEvent(int32_t type, int32_t id, float value, float value2, int32_t) override {
        if (type == ZT_MidiEvent_Controller) last[id][int32_t(value)] = value2;
    }
    float last[ZT_MIDI_CHANNELS][128] = {};
};

// What the engine holds after a block: the voice circuit's keys and
// pedals, the values its modules got, and the keys its voices play.
struct EngineState {
    EventPathState held;
    std::set<std::pair<int32_t, int32_t>> voiced;  // channel, key
};

// `stream` through an engine at blocks of `block` frames: the state after
// every segment.
std::vector<EngineState> runEngine(const Stream& stream, int32_t block) {
    ZT_Test::LogCapture quiet;
    ZT_Test::VoiceRig rig;
    rig.engage();
    rig.set(VC::kVoices, 2.0f);  // four stacks sound
    ControllerTap tap;
    tap.setNextMidiLink(rig.audioMan.getNextMidiLink());
    rig.audioMan.setNextMidiLink(&tap);
    // Each event in the block that holds its frame, in arrival order.
    std::vector<size_t> order(stream.events.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        return stream.events[a].frame / block < stream.events[b].frame / block;
    });
    std::vector<EngineState> states;
    size_t next = 0;
    for (int64_t at = 0; at < stream.frames; at += block) {
        for (; next < order.size() && stream.events[order[next]].frame < at + block; ++next) {
            const StreamEvent& e = stream.events[order[next]];
            rig.event(e.type, e.channel, e.field1, e.field2, int32_t(e.frame - at));
        }
        rig.render(block);
        if ((at + block) % kSegment != 0) continue;
        EngineState s;
        const ZT_VoiceCircuitData* d = rig.vcc()->data();
        for (int32_t c = 0; c < ZT_MIDI_CHANNELS; ++c) {
            s.held.pedal[size_t(c)] = d->sustainOn[c] != 0;
            ZT_Test::SlotValues& v = s.held.values;
            for (int32_t k = 0; k < ZT_KEYS; ++k) {
                s.held.presses[size_t(c)][size_t(k)] = d->held[c][k];
                s.held.heldBack[size_t(c)][size_t(k)] = d->sustained[c][k];
                v.put(v.kPressure, c, k, d->channelPressure[c][k]);
                v.put(v.kController, c, k, tap.last[c][k]);
            }
            v.put(v.kWheel, c, 0, d->controllers[c][0]);
            v.put(v.kBend, c, 0, d->controllers[c][1]);
            v.put(v.kControlA, c, 0, d->controllers[c][2]);
            v.put(v.kControlB, c, 0, d->controllers[c][3]);
        }
        for (int32_t v = 0; v < ZT_VOICES; ++v) {
            // A stack plays its note until it is released.
            const voiceData& vd = d->voices[v];
            if ((vd.state == voiceData::running || vd.state == voiceData::scheduleStart) &&
                vd.pending.velocity > 0 && !vd.releasePending)
                s.voiced.insert({vd.pending.channel, vd.pending.keyA});
        }
        states.push_back(s);
    }
    return states;
}

std::string keysText(const EventPathState& s) {
    std::ostringstream out;
    for (int32_t c = 0; c < 16; ++c) {
        for (int32_t k = 0; k < 128; ++k) {
            const int32_t presses = s.presses[size_t(c)][size_t(k)];
            const int32_t heldBack = s.heldBack[size_t(c)][size_t(k)];
            if (presses || heldBack)
                out << c << "/" << k << ":" << presses << "/" << heldBack << " ";
        }
        if (s.pedal[size_t(c)]) out << "pedal" << c << " ";
    }
    return out.str();
}

std::string voicedText(const std::set<std::pair<int32_t, int32_t>>& v) {
    std::ostringstream out;
    for (const auto& [c, k] : v) out << c << "/" << k << " ";
    return out.str();
}

// What differs between the reference and the engine after a segment, and
// between the voices and those of blocks of one frame; empty when nothing
// does.
std::string differences(const EventPathState& model, const EngineState& engine,
                        const EngineState& ofOneFrame) {
    std::ostringstream out;
    if (!model.sameAs(engine.held))
        out << "held: reference " << keysText(model) << "| engine " << keysText(engine.held)
            << "; ";
    int32_t kind = 0, channel = 0, number = 0;
    if (model.values.firstDifference(engine.held.values, kind, channel, number))
        out << "value of kind " << kind << ", channel " << channel << ", number " << number
            << ": reference " << model.values.value[kind][channel][number] << ", engine "
            << engine.held.values.value[kind][channel][number] << "; ";
    for (const auto& [c, k] : engine.voiced)
        if (!model.sounds(c, k)) out << "a voice plays " << c << "/" << k << ", not held; ";
    if (engine.voiced != ofOneFrame.voiced)
        out << "voices: blocks of 1 " << voicedText(ofOneFrame.voiced) << "| these "
            << voicedText(engine.voiced);
    return out.str();
}

// Runs `stream` at the three block sizes and compares; the first
// difference, or empty.
std::string checkStream(const Stream& stream) {
    const std::vector<EngineState> oneFrame = runEngine(stream, 1);
    for (int32_t block : {1, 64, 8192}) {
        const std::vector<EngineState> states = block == 1 ? oneFrame : runEngine(stream, block);
        EventPathState model;
        for (size_t s = 0; s < states.size(); ++s) {
            model.applyUntil(stream.events, int64_t(s) * kSegment, int64_t(s + 1) * kSegment);
            const std::string diff = differences(model, states[s], oneFrame[s]);
            if (!diff.empty())
                return "blocks of " + std::to_string(block) + ", after " +
                       std::to_string((s + 1) * kSegment) + " frames: " + diff;
        }
    }
    return {};
}

// ---------------------------------------------------------------- random streams

class StreamMaker {
public:
    explicit StreamMaker(uint32_t seed) : m_rng(seed) {}

    Stream make(int32_t segments) {
        m_channels = {pick(0, 15), pick(0, 15), pick(0, 15)};
        for (int32_t s = 0; s < segments; ++s) segment(int64_t(s) * kSegment);
        m_stream.frames = int64_t(segments) * kSegment;
        return m_stream;
    }

private:
    int32_t pick(int32_t lo, int32_t hi) {
        return std::uniform_int_distribution<int32_t>(lo, hi)(m_rng);
    }
    bool chance(double p) { return std::bernoulli_distribution(p)(m_rng); }
    int32_t channel() { return m_channels[size_t(pick(0, 2))]; }
    // Ten keys of three channels: more than the four stacks that sound.
    float key() { return float(40 + 3 * pick(0, 9)); }
    float unit() { return float(pick(0, 127)) / 127.0f; }

    void add(std::vector<StreamEvent>& out, int64_t frame, int32_t type, int32_t ch, float f1,
             float f2) {
        out.push_back({frame, type, ch, f1, f2});
    }

    void segment(int64_t base) {
        std::vector<StreamEvent> seg;
        const int32_t last = int32_t(kSegment - kQuiet) - 1;
        // Notes struck again within 128 frames, some at one frame.
        for (int32_t b = pick(2, 7); b > 0; --b) {
            const int32_t ch = channel();
            const float k = key();
            int64_t t = pick(0, last - 200);
            for (int32_t n = pick(1, 7); n > 0; --n) {
                add(seg, base + t, ZT_MidiEvent_Note, ch, k,
                    chance(0.5) ? float(pick(1, 127)) : 0.0f);
                t += chance(0.2) ? 0 : pick(1, 30);
            }
        }
        // Pedals and all notes off amid them.
        for (int32_t n = pick(0, 4); n > 0; --n)
            add(seg, base + pick(0, last), ZT_MidiEvent_Sustain, channel(), 64.0f,
                float(pick(0, 127)));
        if (chance(0.25))
            add(seg, base + pick(0, last), ZT_MidiEvent_AllNotesOff, channel(), 123.0f, 0.0f);
        for (int32_t n = pick(0, 12); n > 0; --n) value(seg, base + pick(0, last));
        if (chance(0.4)) flood(seg, base, last);
        // The segment's events arrive in any order.
        if (chance(0.8)) std::shuffle(seg.begin(), seg.end(), m_rng);
        m_stream.events.insert(m_stream.events.end(), seg.begin(), seg.end());
    }

    void value(std::vector<StreamEvent>& out, int64_t frame) {
        const int32_t ch = channel();
        switch (pick(0, 6)) {
            case 0:
                add(out, frame, ZT_MidiEvent_PitchBend, ch, 0.0f, unit() * 2.0f - 1.0f);
                break;
            case 1:
                add(out, frame, ZT_MidiEvent_ModWheel, ch, 1.0f, unit());
                break;
            case 2:
                add(out, frame, ZT_MidiEvent_ControlA, ch, 2.0f, unit());
                break;
            case 3:
                add(out, frame, ZT_MidiEvent_ControlB, ch, 4.0f, unit());
                break;
            case 4:
                add(out, frame, ZT_MidiEvent_Pressure, ch, key(), unit());
                break;
            case 5:
                add(out, frame, ZT_MidiEvent_Pressure, ch, -1.0f, unit());
                break;
            default:
                add(out, frame, ZT_MidiEvent_Controller, ch, float(pick(5, 12)), unit());
                break;
        }
    }

    // More values in one block than a half holds.
    void flood(std::vector<StreamEvent>& out, int64_t base, int32_t last) {
        const int32_t n = pick(3100, 4200);
        const int32_t ch = pick(0, 15);
        const bool oneFrame = chance(0.5);
        const int64_t at = pick(0, last);
        auto frame = [&] { return base + (oneFrame ? at : pick(0, last)); };
        switch (pick(0, 4)) {
            case 0:  // one controller, over and over
                for (int32_t i = 0; i < n; ++i)
                    add(out, frame(), ZT_MidiEvent_Controller, ch, 7.0f, unit());
                break;
            case 1:  // bends
                for (int32_t i = 0; i < n; ++i)
                    add(out, frame(), ZT_MidiEvent_PitchBend, ch, 0.0f, unit() * 2.0f - 1.0f);
                break;
            case 2:  // 100 controllers of a channel
                for (int32_t i = 0; i < n; ++i)
                    add(out, frame(), ZT_MidiEvent_Controller, ch, float(13 + i % 100), unit());
                break;
            case 3:  // poly pressure of many keys and channels
                for (int32_t i = 0; i < n; ++i)
                    add(out, frame(), ZT_MidiEvent_Pressure, i % 16, float(i / 16 % 128), unit());
                break;
            default:  // a host's automation of every channel's pedal and all
                      // notes off amid its controllers, set between blocks
                for (int32_t i = 0; i < n; ++i) {
                    const int32_t c = i % 16, what = i / 16 % 8;
                    if (what == 0)
                        add(out, base, ZT_MidiEvent_Sustain, c, 64.0f, float(pick(0, 127)));
                    else if (what == 1 && chance(0.3))
                        add(out, base, ZT_MidiEvent_AllNotesOff, c, 123.0f, 0.0f);
                    else
                        add(out, base, ZT_MidiEvent_Controller, c, float(13 + what), unit());
                }
                break;
        }
    }

    std::mt19937 m_rng;
    Stream m_stream;
    std::vector<int32_t> m_channels;
};

uint32_t replaySeed() {
    const char* text = std::getenv("ZT_EVENT_PATH_SEED");
    return text ? uint32_t(std::strtoul(text, nullptr, 10)) : 0;
}

// ZT_EVENT_PATH_SEEDS=<first>-<last> tries other seeds than the test's.
bool seedRange(uint32_t& first, uint32_t& last) {
    const char* text = std::getenv("ZT_EVENT_PATH_SEEDS");
    if (!text) return false;
    char* end = nullptr;
    first = uint32_t(std::strtoul(text, &end, 10));
    last = *end == '-' ? uint32_t(std::strtoul(end + 1, nullptr, 10)) : first;
    return last >= first;
}

// 200 streams of two segments, each segment with a 40 % chance of a
// flood: 0.25 s a stream under the sanitizers (measured on the build
// machine; blocks of one frame take two thirds of it).
TEST(EventPathProperty, RandomStreamsEndAsTheirEventsInTimeOrder) {
    uint32_t first = 1, last = 200;
    if (const uint32_t replay = replaySeed()) {
        first = last = replay;
    } else {
        seedRange(first, last);
    }
    int32_t failures = 0;
    for (uint32_t seed = first; seed <= last && failures < 3; ++seed) {
        const std::string diff = checkStream(StreamMaker(seed).make(2));
        if (diff.empty()) continue;
        ADD_FAILURE() << "seed " << seed << " (ZT_EVENT_PATH_SEED=" << seed
                      << " replays it): " << diff;
        ++failures;
    }
}

// ---------------------------------------------------------------- the rows found

// Events in arrival order, of channel 0 unless they say otherwise.
struct RowEvent {
    int64_t frame;
    int32_t type;
    float field1, field2;
    int32_t channel = 0;
};
Stream rowStream(const std::vector<RowEvent>& events) {
    Stream s;
    s.frames = 2 * kSegment;
    for (const RowEvent& e : events)
        s.events.push_back({e.frame, e.type, e.channel, e.field1, e.field2});
    return s;
}
// Notes of one key, `gap` frames apart (0: all in one frame).
void addNotes(std::vector<RowEvent>& out, int64_t frame, float key,
              const std::vector<float>& velocities, int64_t gap = 10) {
    for (float v : velocities) {
        out.push_back({frame, ZT_MidiEvent_Note, key, v});
        frame += gap;
    }
}
// `n` changes of `numbers` values of one kind and channel in one frame.
void addValues(std::vector<RowEvent>& out, int64_t frame, int32_t n, int32_t type, int32_t numbers,
               int32_t channel = 0) {
    for (int32_t i = 0; i < n; ++i)
        out.push_back({frame, type, float(7 + i % numbers), float(i % 128) / 127.0f, channel});
}

TEST(EventPathProperty, TheCasesFoundEndAsTheirEventsInTimeOrder) {
    constexpr float kOn = 100.0f;
    auto pedal = [](int64_t frame, bool down) {
        return RowEvent{frame, ZT_MidiEvent_Sustain, 64.0f, down ? 127.0f : 0.0f};
    };
    struct Row {
        const char* what;
        std::vector<RowEvent> events;
    };
    std::vector<Row> rows;

    // The duplicate rule counted only the key's notes: it removed two note
    // ons and two note offs, and the key sounded for good at blocks of 64
    // and 8,192 frames.
    {
        Row r{"key 60, 10 frames apart: on, on, all notes off, on, on, off, off", {}};
        addNotes(r.events, 1024, 60, {kOn, kOn});
        r.events.push_back({1044, ZT_MidiEvent_AllNotesOff, 123, 0});
        addNotes(r.events, 1054, 60, {kOn, kOn, 0, 0});
        rows.push_back(r);
    }
    {
        Row r{"the same in one frame", {}};
        addNotes(r.events, 1024, 60, {kOn, kOn}, 0);
        r.events.push_back({1024, ZT_MidiEvent_AllNotesOff, 123, 0});
        addNotes(r.events, 1024, 60, {kOn, kOn, 0, 0}, 0);
        rows.push_back(r);
    }
    // The voice limit took key 61's voice while it was held.
    {
        Row r{"key 61 held, keys 70 to 79 struck and released, then 61 on, off, off, on", {}};
        r.events.push_back({0, ZT_MidiEvent_Note, 61, kOn});
        for (int32_t k = 0; k < 10; ++k) addNotes(r.events, 200 + 20 * k, float(70 + k), {kOn, 0});
        addNotes(r.events, 600, 61, {kOn, 0, 0, 90});
        rows.push_back(r);
    }
    {
        Row r{"the same, 61's four events in one frame", {}};
        r.events.push_back({0, ZT_MidiEvent_Note, 61, kOn});
        for (int32_t k = 0; k < 10; ++k) addNotes(r.events, 200 + 20 * k, float(70 + k), {kOn, 0});
        addNotes(r.events, 600, 61, {kOn, 0, 0, 90}, 0);
        rows.push_back(r);
    }
    // A full half dropped the note on that came after the values.
    {
        Row r{"4,000 changes of controller 7 in one frame, then a note on", {}};
        addValues(r.events, 100, 4000, ZT_MidiEvent_Controller, 1);
        r.events.push_back({200, ZT_MidiEvent_Note, 60, kOn});
        rows.push_back(r);
    }
    {
        Row r{"3,500 bends, then a note on", {}};
        addValues(r.events, 100, 3500, ZT_MidiEvent_PitchBend, 1);
        r.events.push_back({200, ZT_MidiEvent_Note, 60, kOn});
        rows.push_back(r);
    }
    {
        Row r{"3,500 changes over 100 controllers of another channel, then a note on", {}};
        addValues(r.events, 100, 3500, ZT_MidiEvent_Controller, 100, 1);
        r.events.push_back({200, ZT_MidiEvent_Note, 60, kOn});
        rows.push_back(r);
    }
    // The pedal rules judged by arrival: the up at frame 10 was dropped as a
    // repeat of the one at frame 1, and key 60 sounded for good.
    for (int32_t firstLift : {ZT_MidiEvent_Sustain, ZT_MidiEvent_AllNotesOff}) {
        Row r{firstLift == ZT_MidiEvent_Sustain
                  ? "key 60 held; up at 1, 3,100 values, up at 10, down at 5, off at 7"
                  : "the same with all notes off as the first lift",
              {}};
        r.events.push_back({0, ZT_MidiEvent_Note, 60, kOn});
        const int64_t block = kSegment;
        r.events.push_back(firstLift == ZT_MidiEvent_Sustain
                               ? pedal(block + 1, false)
                               : RowEvent{block + 1, ZT_MidiEvent_AllNotesOff, 123, 0});
        addValues(r.events, block + 2, 3100, ZT_MidiEvent_Pressure, 100);
        r.events.push_back(pedal(block + 10, false));
        r.events.push_back(pedal(block + 5, true));
        r.events.push_back({block + 7, ZT_MidiEvent_Note, 60, 0});
        rows.push_back(r);
    }
    // Pedal downs after a full half: repeats, each changing nothing.
    {
        Row r{"a full half, then 300 pedal downs of one frame", {}};
        addValues(r.events, 100, 3100, ZT_MidiEvent_Pressure, 100);
        for (int32_t i = 0; i < 300; ++i) r.events.push_back(pedal(200, true));
        r.events.push_back({300, ZT_MidiEvent_Note, 60, kOn});
        r.events.push_back({400, ZT_MidiEvent_Note, 60, 0});
        rows.push_back(r);
    }
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(checkStream(rowStream(row.events)), "");
    }

    // The comparison can fail: a reference that missed the last note off
    // tells the engine's state apart.
    const Stream stream = rowStream(rows.back().events);
    std::vector<StreamEvent> missing = stream.events;
    missing.erase(missing.end() - 1);
    EventPathState model;
    model.applyUntil(missing, 0, kSegment);
    const std::vector<EngineState> states = runEngine(stream, 64);
    EXPECT_NE(differences(model, states[0], states[0]), "");
}

}  // namespace
