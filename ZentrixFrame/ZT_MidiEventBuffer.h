// ZT_MidiEventBuffer: the audio manager's event double buffer.
//
// Producers (front ends, the MIDI parser, the controller handling; any
// thread, normally the host's audio thread just before render) append
// events to the write half. At the start of each block render swaps the
// halves, so that it works on the half just filled while producers go on
// filling the other one, sorts it by time stamp, cancels duplicate note
// pairs and hands the events to the module tree chunk by chunk. Events that
// lie beyond the frames rendered in the block are queued again, shifted,
// for the next block.
//
// Design rules:
//   - Both halves (2 x 3,072 event objects), the sort's work space and the
//     index of a full half are part of the object: nothing here allocates
//     after construction.
//   - The only lock is a compare-and-swap spin flag. A producer holds it for
//     one slot claim and five stores; render for the swap and for each
//     re-queued event. Log lines are written after the flag is released, so
//     a producer never waits on another thread's I/O.
//   - The sort is a stable merge sort into the work space (hosts deliver
//     events in order almost always, so an ordered half is detected in one
//     pass and left alone).
//   - A full half loses no sound and no last value (ZT_MidiEventRoom.cpp):
//       * an event that ends a sound (a note off, all notes off, sustain
//         off) always gets in: a dropped note off would leave its note
//         sounding for good;
//       * a value (a controller, bend, wheel, pressure, Control A or B) that
//         finds its kind, channel and number queued already replaces that
//         event, and one that does not is held over and delivered at the
//         start of its block, so that the engine ends at the last value a
//         host or a player sent; a relative encoder's events are steps,
//         never replaced;
//       * a channel's pedal events and all notes off (which lifts its
//         pedal too) reduce to the state they leave while no note of the
//         channel comes between them: a pedal event that repeats the
//         channel's last changes nothing, and so does an all notes off with
//         no note on since the channel's last one, but for lifting the
//         pedal; a pedal down that a lift follows with nothing between
//         changes nothing: the lift takes its place, or both go when the
//         pedal was up before. A pedal down these rules leave takes the
//         place of an event whose loss changes nothing, or of the oldest
//         value (held over);
//       * anything else (a note on) is dropped, logged, as the half always
//         did. Values are held over before a note on is given up.
//     The half is indexed once, when it first overflows (one pass over its
//     3,072 events); every later event costs a bounded number of steps, so
//     the spin flag is held for small, bounded work.
//
// Thread contract: queue on any thread, any state. swap, sort,
// removeDuplicateNotes, deliver and carryOver on the audio thread inside
// render, one render at a time. The inspection operations belong to the
// thread that renders (or to tests between blocks).
#pragma once

#include <atomic>
#include <cstdint>

#include "ZentrixFrame/ZT_MidiEvent.h"
#include "ZentrixFrame/ZT_MidiEventKinds.h"

class ZT_MidiEventChain;

class ZT_MidiEventBuffer {
public:
    static constexpr int32_t kHalfEvents = 3072;
    // A later copy of a note within this many frames of a note on counts as
    // a duplicate candidate.
    static constexpr uint32_t kDuplicateWindow = 128;
    // Values a later event of the same slot replaces: kinds (bend,
    // controller, wheel, pressure, Control A, Control B) x 16 channels x
    // 129 numbers (the controller or key, 128 for channel pressure).
    static constexpr int32_t kValueSlots = ZT_MidiEventKinds::kValueSlots;
    // Keys the engine plays: 16 channels x 128 keys.
    static constexpr int32_t kKeys = ZT_MidiEventKinds::kKeys;

    ZT_MidiEventBuffer();
    ZT_MidiEventBuffer(const ZT_MidiEventBuffer&) = delete;
    ZT_MidiEventBuffer& operator=(const ZT_MidiEventBuffer&) = delete;

    // Appends one event to the write half; `relativeStep` marks a relative
    // encoder's event, a step that no later event replaces. A full half
    // applies the rules above (ZT_MidiEventRoom.cpp). An event whose loss
    // can change what the engine does logs "BAD! difference between write
    // and after-write pointer %d" (the distance to the end, zero or
    // negative) and the event; a value replaced by a later one of its slot,
    // or a note off that ends nothing, is lost without a line. True when
    // the event will be delivered.
    bool queue(const ZT_MidiEventData& event, bool relativeStep = false);

    // The events queued since the last swap become the read events; the
    // other half becomes the (empty) write half. Until carryOver ends the
    // block, the keys the engine holds are taken as unknown.
    void swap();
    // Puts the read events in ascending order of their unsigned time stamps,
    // keeping the arrival order of equal stamps.
    void sort();
    // The duplicate rule: a note on followed within 128 frames by at least
    // one more note on and two note offs of the same channel and key loses
    // the smaller count of later ons and offs (they become type 18, ons
    // before offs in order), logged as "Removing %d duplicate NoteOn/Offs",
    // unless that would change whether the key sounds at the end.
    // More than 16 note ons in the block log "totalNoteOns %d -
    // totalNoteOffs %d".
    void removeDuplicateNotes();
    // Hands every read event with start <= timestamp < start + length, in
    // order, to `link` (handle and forward) with the time stamp made
    // relative to `start`; the window that starts the block first hands
    // over the values held over for it. Counts the keys it presses and
    // releases. Nothing without a link.
    void deliver(uint32_t start, uint32_t length, ZT_MidiEventChain* link);
    // Queues every read event with timestamp >= consumed again, with
    // timestamp - consumed, so the next block delivers it (and the held-over
    // values, when no window delivered them); ends the block.
    void carryOver(uint32_t consumed);

    // ---- inspection ----
    int32_t readCount() const { return m_readCount; }
    const ZT_MidiEvent& readEvent(int32_t i) const { return m_halves[m_readHalf][i]; }
    // Values held over for the read events' block.
    int32_t heldOverCount() const { return m_held[m_readHalf].count; }
    // Events waiting in the write half (at most kHalfEvents).
    int32_t pendingCount() const;
    // Events lost for a full half since construction: refused, given up,
    // or replaced by a later one. Any thread.
    int64_t lostCount() const { return m_lost.load(std::memory_order_relaxed); }

private:
    // How an event that finds the half full ends (ZT_MidiEventRoom.cpp).
    struct Room {
        bool delivered = false;  // the incoming event will be delivered
        int32_t lost = 0;        // events lost (the incoming one or one it displaced)
        bool logged = false;     // `gone` lost what the engine would have done
        ZT_MidiEventData gone{};
        // The incoming event lost, logged.
        static Room refused(const ZT_MidiEventData& event) { return {false, 1, true, event}; }
    };
    // Per value slot, valid for the index of one build of the write half.
    struct SlotEntry {
        uint32_t build = 0;
        int16_t latest = -1;  // the half's event of this slot delivered last
        bool held = false;    // its value is held over instead
    };
    // Per channel and key, valid for one build of the write half.
    struct KeyEntry {
        uint32_t build = 0;
        int16_t offs = 0;       // note offs queued
        int16_t topOff = -1;    // the last of them to arrive
        int16_t latestOn = -1;  // the last note on to arrive
        bool hasOn = false;     // a note on was queued
        bool listed = false;    // in m_offKeys
    };
    // Values held over for one half's block: slot, value.
    struct HeldValues {
        float value[kValueSlots];
        uint16_t slots[kValueSlots];
        int32_t count = 0;
    };
    // Sort work space entries: the fields, the arrival order and the step
    // mark.
    struct SortEntry {
        ZT_MidiEventData d;
        uint32_t order;
        bool step;
    };
    // An event's place in the order of delivery: its stamp, then its
    // arrival.
    struct Place {
        uint32_t timestamp = 0;
        uint32_t order = 0;
        bool before(const Place& o) const {
            return timestamp < o.timestamp || (timestamp == o.timestamp && order < o.order);
        }
    };
    // One pedal event (sustain, or all notes off, which lifts the pedal) of
    // a channel: its slot, -1 when another rule took it since.
    struct PedalMark {
        int16_t slot = -1;
        bool seen = false;  // `at` holds a place
        Place at;
    };
    // Per channel, valid for the index of one build of the write half: its
    // last two pedal events in the order of delivery (no other pedal event
    // of the channel between them), its last all notes off, and the last
    // places of its notes and note ons.
    struct ChannelEntry {
        PedalMark last, previous, allOff;
        bool anyNote = false, anyNoteOn = false;
        Place note, noteOn;
    };

    void acquire();
    void release();
    // Claims a slot and stores the event while the flag is held; false when
    // the half is full, with the distance to its end.
    bool store(const ZT_MidiEventData& event, bool relativeStep, int64_t& distance);

    // ---- a full write half (ZT_MidiEventRoom.cpp), with the flag held ----
    Room makeRoom(const ZT_MidiEventData& event, bool relativeStep);
    void indexFullHalf();
    SlotEntry& slotEntry(int32_t slot);
    KeyEntry& keyEntry(int32_t key);
    Room placeValue(const ZT_MidiEventData& event, int32_t slot);
    Room placeSoundEnd(const ZT_MidiEventData& event);
    bool freeRoom(int32_t& at, Room& room);
    bool spareNoteOff(int32_t& at, Room& room);
    bool valueRoom(int32_t& at, Room& room);
    bool noteOnRoom(int32_t key, int32_t& at, Room& room);
    bool oldestRoom(int32_t& at, Room& room);
    // Puts `event` in slot `at` (whose event `room` gave up).
    void place(int32_t at, const ZT_MidiEventData& event, bool relativeStep, Room& room);
    // Writes `event` into slot `at` as the latest arrival; its place.
    Place put(int32_t at, const ZT_MidiEventData& event, bool relativeStep);
    // The pedal rules for a pedal event or all notes off of channel
    // event.id: true when they took it (merged, or in the place of a pedal
    // event it makes of no effect).
    bool reducePedal(const ZT_MidiEventData& event, Room& room);
    // Puts `event` in the place of the pedal event `mark` marks, which it
    // makes of no effect, and marks it.
    void takePedalPlace(PedalMark& mark, const ZT_MidiEventData& event, Room& room);
    // Whether `mark` still holds the event it marked.
    bool live(const PedalMark& mark) const;
    // Notes the event in slot `at` (at `place`) in its channel's entry.
    void noteChannelEvent(int32_t at, const ZT_MidiEventData& event, const Place& place);
    // The note off in slot `at` of `key`, the last of its key to arrive.
    void addNoteOff(int32_t at, int32_t key);
    void holdOver(int32_t slot, float value);
    // Presses of `key` as delivered; only outside a block.
    int32_t presses(int32_t key) const { return m_presses[key]; }

    ZT_MidiEvent m_halves[2][kHalfEvents];
    // Arrival order of each event of a half that overflowed (its events no
    // longer lie in arrival order); the sort breaks ties of stamps by it.
    uint32_t m_order[2][kHalfEvents];
    bool m_overflowed[2] = {false, false};
    int32_t m_readHalf = 0;  // the write half is the other one
    int32_t m_readCount = 0;
    // Slots claimed in the write half; it runs past kHalfEvents when the
    // half overflows (every further claim finds it full).
    std::atomic<int64_t> m_writeIndex{0};
    std::atomic<uint64_t> m_spinFlag{0};  // 0 free, 1 taken
    std::atomic<int64_t> m_lost{0};
    // Set from the swap until carryOver ends the block (under the flag):
    // the key presses below are being delivered and say nothing.
    bool m_inBlock = false;
    // The relative encoder steps of each half, by slot: the read half's
    // are carried as steps.
    bool m_steps[2][kHalfEvents] = {};
    // Presses per channel and key as delivered (note ons less note offs,
    // all notes off clearing a channel): written by deliver inside a block,
    // read by producers with the flag held outside one.
    int16_t m_presses[kKeys] = {};
    // Values held over, per half: filled while it is the write half,
    // delivered at the start of its block.
    HeldValues m_held[2];
    bool m_heldDelivered = false;

    // ---- the index of the full write half (valid while m_indexed) ----
    bool m_indexed = false;
    uint32_t m_build = 0;
    uint32_t m_nextOrder = 0;
    SlotEntry m_slots[kValueSlots];
    KeyEntry m_keys[kKeys];
    // Events whose loss changes nothing (replaced values, notes the engine
    // cannot play, removed events), in half order; read from m_freeNext.
    int16_t m_free[kHalfEvents];
    int32_t m_freeCount = 0, m_freeNext = 0;
    // Slots the pedal rules emptied (their events removed), taken first.
    int16_t m_vacant[kHalfEvents];
    int32_t m_vacantCount = 0;
    // Note ons in arrival order; taken from the end.
    int16_t m_noteOns[kHalfEvents];
    int32_t m_noteOnCount = 0;
    // Per slot of the half: the previous note off of the same key.
    int16_t m_prevOff[kHalfEvents];
    // Keys with note offs queued, and of them those with more note offs
    // than presses (prepared once, outside a block).
    int16_t m_offKeys[kKeys];
    int32_t m_offKeyCount = 0;
    int16_t m_spareKeys[kKeys];
    int32_t m_spareCount = 0, m_spareNext = 0;
    bool m_sparePrepared = false;
    // The next slots the value rule and the last rule look at.
    int32_t m_oldestValue = 0, m_oldest = 0;
    ChannelEntry m_channels[ZT_MidiEventKinds::kChannels];

    // Sort work space.
    SortEntry m_sortA[kHalfEvents];
    SortEntry m_sortB[kHalfEvents];
};
