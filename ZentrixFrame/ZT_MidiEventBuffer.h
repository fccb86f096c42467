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
//   - Both halves (2 x 3,072 event objects), the sort's work space, the
//     duplicate rule's note counts and the index of a full half are part
//     of the object: nothing here allocates after construction.
//   - The only lock is a compare-and-swap spin flag. A producer holds it for
//     one slot claim and five stores; render for the swap and for each
//     re-queued event. Log lines are written after the flag is released, so
//     a producer never waits on another thread's I/O.
//   - The sort is a stable merge sort into the work space (hosts deliver
//     events in order almost always, so an ordered half is detected in one
//     pass and left alone).
//   - The rule every path keeps: after each block the engine holds the
//     state the block's events leave in time order (arrival breaking
//     ties): the keys each channel holds, its pedal, the last value of
//     every value slot. The duplicate rule and the rules for a full half
//     only take out what cannot change that, whatever arrives later in the
//     block and whatever the engine held before it.
//   - A full half (ZT_MidiEventRoom.cpp) loses nothing while it holds a
//     value or an event whose loss changes nothing:
//       * a value (a controller, bend, wheel, pressure, Control A or B)
//         replaces the queued event of its slot when it comes no earlier,
//         and one whose slot has nothing queued is held over (kept beside
//         the half, and delivered at its own frame, in its order); a
//         relative encoder's events are steps, never replaced;
//       * a channel's pedal events of one stamp reduce to the state they
//         leave (a repeat goes; a pedal down followed by a lift goes);
//       * every other event (a note on, a note off, a pedal event, an
//         encoder step) takes the place of a value a later one replaced,
//         else of the oldest value, which is held over;
//       * only when the half holds nothing but note ons, note offs, pedal
//         events and encoder steps do the rules judge by what is queued
//         (a note off that ends nothing merges), and does an event get
//         lost: what ends a sound takes the place of a note on (logged),
//         a note on or an encoder step is dropped (logged).
//     The half is indexed once, when it first overflows (one pass over its
//     3,072 events); every later event costs a bounded number of steps, so
//     the spin flag is held for small, bounded work.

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
    // a pedal event merged, or a note off that ends nothing goes without a
    // line. True when the event will be delivered.
    bool queue(const ZT_MidiEventData& event, bool relativeStep = false);

    // The events queued since the last swap become the read events; the
    // other half becomes the (empty) write half. Until carryOver ends the
    // block, the keys the engine holds are taken as unknown.
    void swap();
    // Puts the read events in ascending order of their unsigned time stamps,
    // keeping the arrival order of equal stamps.
    void sort();
    // The duplicate rule: a note on followed in its own frame by at least
    // one more note on and two note offs of the same channel and key loses
    // the smaller count of later ons and offs (they become type 18, ons
    // before offs in order), logged as "Removing %d duplicate NoteOn/Offs",
    // unless that would change the state its key and channel are left in
    // for any state the block found them in. Only events of one frame:
    // blocks of every size see a frame's events together (blocks of one
    // frame too, which see no other frame's). A block judges at most
    // kDuplicateJudgements (32) such note ons, the bound on its work: while
    // no block holds more, the rule takes out the same events at every
    // block size and the voices that the notes left take (or steal) stay
    // the same. Past that the block's later ones keep their doubled notes,
    // so blocks of other sizes, which hold other frames together, may take
    // out other ones. More than 16 note ons in the block log
    // "totalNoteOns %d - totalNoteOffs %d".
    void removeDuplicateNotes();
    // Hands every read event with start <= timestamp < start + length, in
    // order, to `link` (handle and forward) with the time stamp made
    // relative to `start`, the values held over for the block among them
    // at their places. Counts the keys it presses and releases. Nothing
    // without a link.
    void deliver(uint32_t start, uint32_t length, ZT_MidiEventChain* link);
    // Queues every read event with timestamp >= consumed again, with
    // timestamp - consumed, so the next block delivers it (and the held-over
    // values no window delivered, in their order); ends the block.
    void carryOver(uint32_t consumed);

    // ---- inspection ----
    int32_t readCount() const { return m_readCount; }
    const ZT_MidiEvent& readEvent(int32_t i) const { return m_halves[m_readHalf][i]; }
    // Values held over for the read events' block.
    int32_t heldOverCount() const { return m_held[m_readHalf].count; }
    // Events waiting in the write half (at most kHalfEvents).
    int32_t pendingCount() const;
    // Events lost for a full half since construction (each logged as BAD):
    // refused, or given up for another. A value replaced by a later one of
    // its slot, a pedal event merged, a note off that ends nothing are not
    // lost. Any thread.
    int64_t lostCount() const { return m_lost.load(std::memory_order_relaxed); }

private:
    // How an event that finds the half full ends (ZT_MidiEventRoom.cpp).
    struct Room {
        bool delivered = false;  // the incoming event will be delivered
        bool logged = false;     // `gone` was lost, and it changes what the engine does
        ZT_MidiEventData gone{};
        // The incoming event lost, logged.
        static Room refused(const ZT_MidiEventData& event) { return {false, true, event}; }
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
        int16_t latestOn = -1;  // the last note on to arrive, with its order
        uint32_t latestOnOrder = 0;
        bool hasOn = false;   // a note on was queued
        bool listed = false;  // in m_offKeys
    };
    // Values held over for one half's block, by slot: the value and the
    // place of the event it came with (its stamp and arrival order: it is
    // delivered there, and a later value of its slot replaces it only from
    // then on); the slots held.
    struct HeldValues {
        float value[kValueSlots];
        uint32_t stamp[kValueSlots];
        uint32_t order[kValueSlots];
        uint16_t slots[kValueSlots];
        int32_t count = 0;
    };
    // Sort work space entries: the fields, the arrival order and the step
    // and carry marks.
    struct SortEntry {
        ZT_MidiEventData d;
        uint32_t order;
        bool step, carried;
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
    // What a pedal event does to its channel: sustain down, sustain up, or
    // all notes off (which lifts the pedal too).
    enum PedalKind : int8_t { kNoPedal, kPedalDown, kPedalUp, kAllNotesOff };
    // The kind of a pedal event (ZT_MidiEventKinds::isPedalEvent).
    static PedalKind pedalKindOf(const ZT_MidiEventData& event);
    // Per channel, valid for the index of one build of the write half: the
    // last of its notes and pedal events in the order of delivery (the
    // tail), and when that is a pedal event, what the pedal events at the
    // tail's stamp since the channel's last note there left: the last one
    // (its slot, while it is a pedal down) and the one before it. Nothing
    // that arrives later can come between events of one stamp.
    struct ChannelEntry {
        bool seen = false;
        Place tail;
        bool pedalRun = false;  // the tail is a pedal event
        PedalKind last = kNoPedal, beforeLast = kNoPedal;
        int16_t lastSlot = -1;
        uint32_t lastOrder = 0;
    };

    void acquire();
    void release();
    // Claims a slot and stores the event while the flag is held; false when
    // the half is full, with the distance to its end.
    bool store(const ZT_MidiEventData& event, bool relativeStep, bool carried, int64_t& distance);
    // queue, for an event that is new (`carried` false) or carried from the
    // block before.
    bool enqueue(const ZT_MidiEventData& event, bool relativeStep, bool carried);

    // ---- a full write half (ZT_MidiEventRoom.cpp), with the flag held ----
    Room makeRoom(const ZT_MidiEventData& event, bool relativeStep, bool carried);
    void indexFullHalf();
    SlotEntry& slotEntry(int32_t slot);
    KeyEntry& keyEntry(int32_t key);
    Room placeValue(const ZT_MidiEventData& event, int32_t slot);
    // The pedal rule: true when `event` (a pedal event) was merged with the
    // pedal events of its stamp before it, or took the place of one it
    // makes of no effect.
    bool reducePedal(const ZT_MidiEventData& event, bool carried, Room& room);
    // The merge of a note off that ends nothing: true when it took it.
    bool mergeNoteOff(const ZT_MidiEventData& event, int32_t key, bool carried, Room& room);
    // The note offs of `key` queued beyond what its presses can take: the
    // ones whose loss changes nothing (at 0 one more would end nothing).
    // -1 while a note on of the key is queued (it may need every one of
    // them) or a block is delivered (the presses are not known). The one
    // place both the merge and the spare rule ask.
    int32_t spareOffs(int32_t key);
    bool freeRoom(int32_t& at);
    bool spareNoteOff(int32_t& at);
    bool valueRoom(int32_t& at);
    bool noteOnRoom(int32_t key, int32_t& at, Room& room);
    bool oldestRoom(int32_t& at, Room& room);
    // Empties slot `at` (its event changes nothing): the next event taken
    // in goes there.
    void vacate(int32_t at);
    // Puts `event` in slot `at` (whose event `room` gave up) as the latest
    // arrival, and notes it in the index.
    void place(int32_t at, const ZT_MidiEventData& event, bool relativeStep, bool carried,
               Room& room);
    // Notes the event in slot `at` (at `place`) in its key's entry and its
    // channel's.
    void noteEvent(int32_t at, const ZT_MidiEventData& event, const Place& place);
    // Notes a note or pedal event delivered at `place` in its channel's
    // entry.
    void noteChannel(const ZT_MidiEventData& event, const Place& place);
    // The note off in slot `at` of `key`, the last of its key to arrive.
    void addNoteOff(int32_t at, int32_t key);
    void holdOver(int32_t slot, float value, const Place& place);
    // Puts the read half's held-over values in the order of delivery.
    void sortHeld();
    // The one choice of deliver and carryOver as they merge the held-over
    // values into the read events: whether held-over value m_heldNext goes
    // before read event `k`. `value` says that value is due, `event` that
    // event `k` is.
    bool heldGoesNext(bool value, bool event, int32_t k) const;
    // Presses of `key` as delivered; only outside a block.
    int32_t presses(int32_t key) const { return m_presses[key]; }

    ZT_MidiEvent m_halves[2][kHalfEvents];
    // Arrival order of each event of a half that overflowed (its events no
    // longer lie in arrival order); the sort breaks ties of stamps by it,
    // and keeps it for the read events (held-over values are delivered
    // among them by it).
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
    // The events of each half that a block before carried (they came in
    // an earlier block than the half's new events of their stamp).
    bool m_carried[2][kHalfEvents] = {};
    // Presses per channel and key as delivered (note ons less note offs,
    // all notes off clearing a channel): written by deliver inside a block,
    // read by producers with the flag held outside one.
    int16_t m_presses[kKeys] = {};
    // Values held over, per half: filled while it is the write half,
    // delivered among its events, each at its place.
    HeldValues m_held[2];
    // The read half's held-over values delivered (or carried) so far, in
    // the order sort put them in.
    int32_t m_heldNext = 0;
    // removeDuplicateNotes: the note ons and note offs of each channel and
    // whole key in the rest of the frame it is at; all 0 between frames.
    int16_t m_frameOns[kKeys] = {};
    int16_t m_frameOffs[kKeys] = {};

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
    // Note ons in arrival order, with their orders (a slot another event
    // took since holds another one); taken from the end.
    int16_t m_noteOns[kHalfEvents];
    uint32_t m_noteOnOrders[kHalfEvents];
    int32_t m_noteOnCount = 0;
    // Per slot of the half: the previous note off of the same key.
    int16_t m_prevOff[kHalfEvents];
    // Keys with note offs queued, in the order their first one came; the
    // spare rule walks them from m_spareNext on.
    int16_t m_offKeys[kKeys];
    int32_t m_offKeyCount = 0, m_spareNext = 0;
    // The next slots the value rule and the last rule look at.
    int32_t m_oldestValue = 0, m_oldest = 0;
    ChannelEntry m_channels[ZT_MidiEventKinds::kChannels];

    // Sort work space.
    SortEntry m_sortA[kHalfEvents];
    SortEntry m_sortB[kHalfEvents];
};
