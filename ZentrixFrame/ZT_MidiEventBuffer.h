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
//   - Both halves (2 x 3,072 event objects) and the sort's work space are
//     part of the object: nothing here allocates after construction.
//   - The only lock is a compare-and-swap spin flag. A producer holds it for
//     one slot claim and five stores; render for the swap and for each
//     re-queued event. Log lines are written after the flag is released, so
//     a producer never waits on another thread's I/O.
//   - The sort is a stable merge sort into the work space (hosts deliver
//     events in order almost always, so an ordered half is detected in one
//     pass and left alone).
//   - A full half still takes an event that ends a sound (a note off, all
//     notes off, sustain off): a dropped note off would leave its note
//     sounding for good. It makes room by giving up one queued event whose
//     loss leaves no note sounding: first a value that a later event of the
//     same kind, channel and number replaces anyway (a pitch bend, a
//     controller's value, pressure), then the latest note on of the same
//     note, then the latest note on of any note (that note then never
//     starts). The search is three linear passes over the half with a
//     fixed table, under the spin flag, and runs only while a half is
//     full.
//
// Thread contract: queue on any thread, any state. swap, sort,
// removeDuplicateNotes, deliver and carryOver on the audio thread inside
// render, one render at a time. The inspection operations belong to the
// thread that renders (or to tests between blocks).
#pragma once

#include <atomic>
#include <cstdint>

#include "ZentrixFrame/ZT_MidiEvent.h"

class ZT_MidiEventChain;

class ZT_MidiEventBuffer {
public:
    static constexpr int32_t kHalfEvents = 3072;
    // A later copy of a note within this many frames of a note on counts as
    // a duplicate candidate.
    static constexpr uint32_t kDuplicateWindow = 128;

    ZT_MidiEventBuffer();
    ZT_MidiEventBuffer(const ZT_MidiEventBuffer&) = delete;
    ZT_MidiEventBuffer& operator=(const ZT_MidiEventBuffer&) = delete;

    // Appends one event to the write half. A full half logs "BAD! difference
    // between write and after-write pointer %d" (the distance to the end,
    // zero or negative) and the event, drops it and answers false; for an
    // event that ends a sound it gives up a queued event instead (see
    // above), logs that one the same way and answers true.
    bool queue(const ZT_MidiEventData& event);

    // The events queued since the last swap become the read events; the
    // other half becomes the (empty) write half.
    void swap();
    // Puts the read events in ascending order of their unsigned time stamps,
    // keeping the arrival order of equal stamps.
    void sort();
    // The duplicate rule: a note on followed within 128 frames by at least
    // one more note on and two note offs of the same channel and key loses
    // the smaller count of later ons and offs (they become type 18, ons
    // before offs in order), logged as "Removing %d duplicate NoteOn/Offs".
    // More than 16 note ons in the block log "totalNoteOns %d -
    // totalNoteOffs %d".
    void removeDuplicateNotes();
    // Hands every read event with start <= timestamp < start + length, in
    // order, to `link` (handle and forward) with the time stamp made
    // relative to `start`. Nothing without a link.
    void deliver(uint32_t start, uint32_t length, ZT_MidiEventChain* link) const;
    // Queues every read event with timestamp >= consumed again, with
    // timestamp - consumed, so the next block delivers it.
    void carryOver(uint32_t consumed);

    // ---- inspection ----
    int32_t readCount() const { return m_readCount; }
    const ZT_MidiEvent& readEvent(int32_t i) const { return m_halves[m_readHalf][i]; }
    // Events waiting in the write half (at most kHalfEvents).
    int32_t pendingCount() const;
    // Events lost for a full half since construction: refused, or given up
    // for an event that ends a sound. Any thread.
    int64_t lostCount() const { return m_lost.load(std::memory_order_relaxed); }

private:
    void acquire();
    void release();
    // Claims a slot and stores the event while the flag is held; false when
    // the half is full, with the distance to its end.
    bool store(const ZT_MidiEventData& event, int64_t& distance);
    // The slot of the full write half whose event gives way to `event`, or
    // -1 when none may. Called with the flag held.
    int32_t findRoomFor(const ZT_MidiEventData& event);

    // Kinds of value a later event replaces (bend, controller, wheel,
    // pressure, Control A, Control B) x 16 channels x 129 numbers (the
    // controller or key, 128 for channel pressure).
    static constexpr int32_t kValueSlots = 6 * 16 * 129;

    ZT_MidiEvent m_halves[2][kHalfEvents];
    int32_t m_readHalf = 0;  // the write half is the other one
    int32_t m_readCount = 0;
    // Slots claimed in the write half; it runs past kHalfEvents when the
    // half overflows (every further claim is refused).
    std::atomic<int64_t> m_writeIndex{0};
    std::atomic<uint64_t> m_spinFlag{0};  // 0 free, 1 taken
    std::atomic<int64_t> m_lost{0};
    // findRoomFor's table: per value slot, the half's event delivered last
    // (-1 between searches).
    int16_t m_lastOfSlot[kValueSlots];

    // Sort work space: the fields of the read events and the merge target.
    ZT_MidiEventData m_sortA[kHalfEvents];
    ZT_MidiEventData m_sortB[kHalfEvents];
};
