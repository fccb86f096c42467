#include "ZentrixFrame/ZT_MidiEventBuffer.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "ZentrixFrame/ZT_EventChains.h"
#include "ZentrixFrame/ZT_Log.h"
#include "ZentrixFrame/ZT_MidiEventKinds.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

using ZT_MidiEventKinds::isNoteOn;
using ZT_MidiEventKinds::keyOf;

namespace {

inline void cpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
    _mm_pause();
#elif defined(__aarch64__)
    __asm__ __volatile__("yield");
#endif
}

void logDropped(int64_t distance, const ZT_MidiEventData& e) {
    ZT_STD::printv("BAD! difference between write and after-write pointer %d", int32_t(distance));
    ZT_STD::printv("ZT_MidiEvent( type %d, id %d, field1 %f, field2 %f, timestamp %d ) ", e.type,
                   e.id, double(e.field1), double(e.field2), int32_t(e.timestamp));
}

// Sort order: the stamp, then the arrival.
template <class Entry>
bool deliveredBefore(const Entry& a, const Entry& b) {
    return a.d.timestamp < b.d.timestamp || (a.d.timestamp == b.d.timestamp && a.order < b.order);
}

// One pass of a bottom-up merge sort: runs of `width` in `src` merged in
// pairs into `dst`. Orders are distinct, so the result is the one order.
template <class Entry>
void mergePass(const Entry* src, Entry* dst, int32_t n, int32_t width) {
    for (int32_t lo = 0; lo < n; lo += 2 * width) {
        const int32_t mid = std::min(lo + width, n), hi = std::min(lo + 2 * width, n);
        int32_t i = lo, j = mid, k = lo;
        while (i < mid && j < hi) dst[k++] = deliveredBefore(src[j], src[i]) ? src[j++] : src[i++];
        while (i < mid) dst[k++] = src[i++];
        while (j < hi) dst[k++] = src[j++];
    }
}

bool sameNote(const ZT_MidiEvent& a, const ZT_MidiEvent& b) {
    return b.type == ZT_MidiEvent_Note && b.id == a.id && b.field1 == a.field1;
}

// Which later copies of a note the duplicate rule removes, while ons and
// offs remain to be removed: ons first, then offs of velocity exactly 0.
bool removesOn(const ZT_MidiEvent& e, int32_t onsLeft) {
    return isNoteOn(e.data()) && onsLeft > 0;
}
bool removesOff(const ZT_MidiEvent& e, int32_t offsLeft) {
    return e.field2 == 0.0f && offsLeft > 0;
}

// One key of one channel as the voice circuit keeps it: its presses, the
// releases its channel's pedal holds back, the pedal, and the stacks that
// play it. A note on adds a press and a stack; a release takes a press
// away and ends a stack when fewer presses than stacks are left (or none);
// a note off waits while the pedal is down (at most one per press), and
// lifting the pedal releases what waited; all notes off ends everything.
struct KeyMachine {
    int32_t presses = 0, heldBack = 0, stacks = 0;
    bool pedal = false;

    void release() {
        presses = std::max(presses - 1, 0);
        if (stacks > 0 && (presses == 0 || presses < stacks)) --stacks;
    }
    // `e` is a note of the key or a pedal event of its channel.
    void apply(const ZT_MidiEvent& e) {
        if (e.type == ZT_MidiEvent_AllNotesOff) {
            *this = {};
        } else if (e.type == ZT_MidiEvent_Sustain) {
            pedal = !ZT_MidiEventKinds::endsSound(e.data());
            if (pedal) return;
            for (; heldBack > 0; --heldBack) release();
        } else if (isNoteOn(e.data())) {
            ++presses;
            ++stacks;
        } else if (pedal) {
            if (heldBack < presses) ++heldBack;
        } else {
            release();
        }
    }
    // What no later event can tell apart: the presses left once the pedal
    // goes up, whether the key is held and sounds, the pedal.
    bool sameAs(const KeyMachine& o) const {
        return presses - heldBack == o.presses - o.heldBack && (presses > 0) == (o.presses > 0) &&
               (stacks > 0) == (o.stacks > 0) && pedal == o.pedal;
    }
};

// The end of the events of the frame of event `i` (the read events are
// sorted).
int32_t frameEnd(const ZT_MidiEvent* events, int32_t i, int32_t n) {
    int32_t end = i + 1;
    while (end < n && events[end].timestamp == events[i].timestamp) ++end;
    return end;
}

// The channel and key (channel x 128 + key) of a note whose key is one of
// the whole numbers 0..127, so that sameNote holds for two notes exactly
// when they have the one index; -1 for any other event (a tuned key, a
// channel outside 0..15: those notes are counted by a scan).
int32_t wholeKeyOf(const ZT_MidiEvent& e) {
    if (e.type != ZT_MidiEvent_Note || e.id < 0 || e.id >= ZT_MidiEventKinds::kChannels) return -1;
    if (!(e.field1 >= 0.0f && e.field1 < float(ZT_MidiEventKinds::kKeysPerChannel))) return -1;
    const int32_t key = int32_t(e.field1);
    if (float(key) != e.field1) return -1;
    return e.id * ZT_MidiEventKinds::kKeysPerChannel + key;
}

// The events the duplicate rule looks at when it judges a removal: a note
// on, then at most this many notes of its key and pedal events of its
// channel in its frame (a host's doubled note has four); a removal from a
// longer run is not made. The states tried below are then at most 728, two
// runs of 9 events each, and a block judges at most kDuplicateJudgements
// note ons: some 420,000 steps a block at the very worst, on the audio
// thread.
constexpr int32_t kDuplicateRun = 8;
constexpr int32_t kDuplicateJudgements = 32;

// The longest frame whose notes the duplicate rule counts by a scan for
// each note on; a longer one it counts once, in a table. Measured on one
// core of a 2 GHz server over a half of 3,072 notes in frames of one
// length: at 16 events a frame the scan took about 0.10 ms and the table
// 0.13 ms, at 32 0.16 ms and 0.13 ms, at 64 0.27 ms and 0.13 ms; in one
// frame of 3,072 note ons the scan 13 ms, the table 0.09 ms.
constexpr int32_t kScannedFrame = 32;

// Whether removing the later ons and offs the duplicate rule takes from
// `run` (a note on, then the rest of its frame) leaves the note's key and
// channel as they would end without the removal, whatever the block found
// them holding: every count of presses (up to two more than the run's
// notes; beyond that none of them reaches a floor), of releases held back,
// of stacks playing the key (the voice limit may have taken some), the
// pedal up or down. KeyMachine::sameAs holds from then on, whatever comes
// after the frame. Before, only the key's notes were counted: on, on, all
// notes off, on, on, off, off lost two note ons and two note offs and
// ended sounding.
bool keepsState(const ZT_MidiEvent* run, int32_t n, int32_t pairs) {
    const ZT_MidiEvent& on = run[0];
    const int32_t key = keyOf(on.data());
    const ZT_MidiEvent* steps[kDuplicateRun + 1];
    bool removed[kDuplicateRun + 1] = {};
    int32_t count = 0, notes = 0, onsLeft = pairs, offsLeft = pairs;
    for (int32_t j = 0; j < n; ++j) {
        const ZT_MidiEvent& e = run[j];
        const bool note = keyOf(e.data()) == key;
        if (!note && !(ZT_MidiEventKinds::isPedalEvent(e.data()) && e.id == on.id)) continue;
        if (count == kDuplicateRun + 1) return false;
        if (j > 0 && sameNote(on, e)) {
            if (removesOn(e, onsLeft)) {
                removed[count] = true;
                --onsLeft;
            } else if (removesOff(e, offsLeft)) {
                removed[count] = true;
                --offsLeft;
            }
        }
        notes += note;
        steps[count++] = &e;
    }
    const int32_t most = notes + 2;
    for (int32_t pedal = 0; pedal < 2; ++pedal) {
        for (int32_t presses = 0; presses <= most; ++presses) {
            for (int32_t heldBack = 0; heldBack <= (pedal ? presses : 0); ++heldBack) {
                for (int32_t stacks = 0; stacks <= presses; ++stacks) {
                    KeyMachine all{presses, heldBack, stacks, pedal != 0};
                    KeyMachine kept = all;
                    for (int32_t i = 0; i < count; ++i) {
                        all.apply(*steps[i]);
                        if (!removed[i]) kept.apply(*steps[i]);
                    }
                    if (!all.sameAs(kept)) return false;
                }
            }
        }
    }
    return true;
}

}  // namespace

ZT_MidiEventBuffer::ZT_MidiEventBuffer() = default;

void ZT_MidiEventBuffer::acquire() {
    uint64_t expected = 0;
    while (!m_spinFlag.compare_exchange_weak(expected, 1, std::memory_order_acquire,
                                             std::memory_order_relaxed)) {
        expected = 0;
        cpuRelax();
    }
}

void ZT_MidiEventBuffer::release() {
    m_spinFlag.store(0, std::memory_order_release);
}

bool ZT_MidiEventBuffer::store(const ZT_MidiEventData& event, bool relativeStep, bool carried,
                               int64_t& distance) {
    const int64_t slot = m_writeIndex.fetch_add(1, std::memory_order_relaxed);
    if (slot >= kHalfEvents) {
        distance = kHalfEvents - slot;
        return false;
    }
    m_halves[1 - m_readHalf][slot].setData(event);
    m_steps[1 - m_readHalf][slot] = relativeStep;
    m_carried[1 - m_readHalf][slot] = carried;
    return true;
}

bool ZT_MidiEventBuffer::queue(const ZT_MidiEventData& event, bool relativeStep) {
    return enqueue(event, relativeStep, false);
}

bool ZT_MidiEventBuffer::enqueue(const ZT_MidiEventData& event, bool relativeStep, bool carried) {
    int64_t distance = 0;
    Room room;
    acquire();
    if (store(event, relativeStep, carried, distance)) {
        room.delivered = true;
    } else {
        room = makeRoom(event, relativeStep, carried);
    }
    release();
    if (room.logged) {
        m_lost.fetch_add(1, std::memory_order_relaxed);
        logDropped(distance, room.gone);
    }
    return room.delivered;
}

int32_t ZT_MidiEventBuffer::pendingCount() const {
    return int32_t(std::min<int64_t>(m_writeIndex.load(std::memory_order_relaxed), kHalfEvents));
}

void ZT_MidiEventBuffer::swap() {
    // The read half's held-over values were the last block's; the half
    // becomes the write half below and starts without any.
    m_held[m_readHalf].count = 0;
    acquire();
    m_readHalf = 1 - m_readHalf;
    m_readCount =
        int32_t(std::min<int64_t>(m_writeIndex.load(std::memory_order_relaxed), kHalfEvents));
    m_writeIndex.store(0, std::memory_order_relaxed);
    m_overflowed[1 - m_readHalf] = false;
    m_indexed = false;
    m_inBlock = true;
    release();
    m_heldNext = 0;
}

void ZT_MidiEventBuffer::sort() {
    ZT_MidiEvent* events = m_halves[m_readHalf];
    uint32_t* order = m_order[m_readHalf];
    const int32_t n = m_readCount;
    // A half that overflowed holds displaced events out of arrival order;
    // in one that did not, an event's slot is its arrival.
    if (!m_overflowed[m_readHalf])
        for (int32_t k = 0; k < n; ++k) order[k] = uint32_t(k);
    sortHeld();
    int32_t i = 1;
    while (i < n && (events[i - 1].timestamp < events[i].timestamp ||
                     (events[i - 1].timestamp == events[i].timestamp && order[i - 1] < order[i])))
        ++i;
    if (i >= n) return;

    bool* steps = m_steps[m_readHalf];
    bool* carried = m_carried[m_readHalf];
    for (int32_t k = 0; k < n; ++k) m_sortA[k] = {events[k].data(), order[k], steps[k], carried[k]};
    SortEntry* src = m_sortA;
    SortEntry* dst = m_sortB;
    for (int32_t width = 1; width < n; width *= 2) {
        mergePass(src, dst, n, width);
        std::swap(src, dst);
    }
    for (int32_t k = 0; k < n; ++k) {
        events[k].setData(src[k].d);
        order[k] = src[k].order;
        steps[k] = src[k].step;
        carried[k] = src[k].carried;
    }
}

void ZT_MidiEventBuffer::sortHeld() {
    // In the order of delivery, as the events they stand for (an
    // introsort: in place, and no two have one place).
    HeldValues& held = m_held[m_readHalf];
    std::sort(held.slots, held.slots + held.count, [&held](uint16_t a, uint16_t b) {
        return held.stamp[a] < held.stamp[b] ||
               (held.stamp[a] == held.stamp[b] && held.order[a] < held.order[b]);
    });
}

void ZT_MidiEventBuffer::removeDuplicateNotes() {
    ZT_MidiEvent* events = m_halves[m_readHalf];
    const bool* carried = m_carried[m_readHalf];
    const int32_t n = m_readCount;
    int32_t totalOns = 0, totalOffs = 0, judgements = 0;
    // The frame of note on i ends at `end`, found at the frame's first note
    // on judged. A frame of up to kScannedFrame events is scanned for each
    // note on judged. In a longer one the notes after that first note on
    // are counted once: m_frameOns and m_frameOffs hold the notes of each
    // whole key from event i + 1 to `end`. Each is taken away again when i
    // reaches it or it is removed, so the counts are all 0 between frames.
    auto countFrameNotes = [this](int32_t key, const ZT_MidiEvent& e, int32_t by) {
        int16_t& count = (isNoteOn(e.data()) ? m_frameOns : m_frameOffs)[key];
        count = int16_t(count + by);
    };
    int32_t end = 0;
    bool counted = false;  // events i + 1 to `end` are in the counts
    for (int32_t i = 0; i < n; ++i) {
        const ZT_MidiEvent& on = events[i];
        int32_t onKey = -1;
        if (counted && i < end) {
            onKey = wholeKeyOf(on);
            if (onKey >= 0) countFrameNotes(onKey, on, -1);
        }
        if (on.type != ZT_MidiEvent_Note) continue;
        if (!isNoteOn(on.data())) {
            ++totalOffs;  // below 1, negative or not a number
            continue;
        }
        ++totalOns;
        // Its frame's events came in one block, whatever the block size;
        // one carried from an earlier block came in an earlier frame.
        if (carried[i] || judgements == kDuplicateJudgements) continue;
        if (i >= end) {
            end = frameEnd(events, i, n);
            counted = end - i > kScannedFrame;
            for (int32_t j = i + 1; counted && j < end; ++j) {
                const int32_t key = wholeKeyOf(events[j]);
                if (key >= 0) countFrameNotes(key, events[j], 1);
            }
            if (counted) onKey = wholeKeyOf(on);
        }
        int32_t laterOns = 0, laterOffs = 0;
        if (onKey >= 0) {
            laterOns = m_frameOns[onKey];
            laterOffs = m_frameOffs[onKey];
        } else {
            for (int32_t j = i + 1; j < end; ++j)
                if (sameNote(on, events[j])) ++(isNoteOn(events[j].data()) ? laterOns : laterOffs);
        }
        if (laterOns < 1 || laterOffs < 2) continue;
        const int32_t pairs = std::min(laterOns, laterOffs);
        ++judgements;
        if (!keepsState(events + i, end - i, pairs)) continue;
        int32_t onsLeft = pairs, offsLeft = pairs;
        ZT_STD::printv("Removing %d duplicate NoteOn/Offs", pairs);
        for (int32_t j = i + 1; j < end; ++j) {
            ZT_MidiEvent& e = events[j];
            if (!sameNote(on, e)) continue;
            const bool takesOn = removesOn(e, onsLeft);
            if (!takesOn && !removesOff(e, offsLeft)) continue;
            if (onKey >= 0) countFrameNotes(onKey, e, -1);
            e.type = ZT_MidiEvent_Removed;
            if (takesOn) {
                --onsLeft;
                --totalOns;
            } else {
                --offsLeft;
                --totalOffs;
            }
        }
    }
    if (totalOns > 16) ZT_STD::printv("totalNoteOns %d - totalNoteOffs %d", totalOns, totalOffs);
}

bool ZT_MidiEventBuffer::heldGoesNext(bool value, bool event, int32_t k) const {
    if (!value) return false;
    if (!event) return true;
    const HeldValues& h = m_held[m_readHalf];
    const int32_t slot = h.slots[m_heldNext];
    const uint32_t stamp = m_halves[m_readHalf][k].timestamp;
    return h.stamp[slot] < stamp ||
           (h.stamp[slot] == stamp && h.order[slot] < m_order[m_readHalf][k]);
}

void ZT_MidiEventBuffer::deliver(uint32_t start, uint32_t length, ZT_MidiEventChain* link) {
    if (!link) return;
    const ZT_MidiEvent* events = m_halves[m_readHalf];
    const HeldValues& held = m_held[m_readHalf];
    int32_t k = int32_t(
        std::partition_point(events, events + m_readCount,
                             [start](const ZT_MidiEvent& x) { return x.timestamp < start; }) -
        events);
    const uint64_t limit = uint64_t(start) + length;
    for (;;) {
        const bool event = k < m_readCount && events[k].timestamp < limit;
        const bool value = m_heldNext < held.count && held.stamp[held.slots[m_heldNext]] < limit;
        if (!event && !value) break;
        if (heldGoesNext(value, event, k)) {
            // A value held over from a full half, at its own place.
            const int32_t slot = held.slots[m_heldNext++];
            const ZT_MidiEventData e = ZT_MidiEventKinds::slotEvent(slot, held.value[slot]);
            const uint32_t stamp = std::max(held.stamp[slot], start);
            link->handleAndForward(e.type, e.id, e.field1, e.field2, int32_t(stamp - start));
            continue;
        }
        const ZT_MidiEvent& e = events[k++];
        // The keys held as the engine sees them: what a full half may take
        // for a note off that ends nothing.
        const int32_t key = keyOf(e.data());
        if (key >= 0 && isNoteOn(e.data())) {
            if (m_presses[key] < INT16_MAX) ++m_presses[key];
        } else if (key >= 0) {
            if (m_presses[key] > 0) --m_presses[key];
        } else if (e.type == ZT_MidiEvent_AllNotesOff && e.id >= 0 &&
                   e.id < ZT_MidiEventKinds::kChannels) {
            std::fill_n(m_presses + e.id * ZT_MidiEventKinds::kKeysPerChannel,
                        ZT_MidiEventKinds::kKeysPerChannel, int16_t(0));
        }
        link->handleAndForward(e.type, e.id, e.field1, e.field2, int32_t(e.timestamp - start));
    }
}

void ZT_MidiEventBuffer::carryOver(uint32_t consumed) {
    // The presses are final for this block: producers may read them.
    acquire();
    m_inBlock = false;
    release();
    // What lies beyond the frames rendered goes into the next block, the
    // held-over values among the events in the order of delivery.
    const ZT_MidiEvent* events = m_halves[m_readHalf];
    const HeldValues& held = m_held[m_readHalf];
    int32_t k = 0;
    for (;;) {
        while (k < m_readCount && events[k].timestamp < consumed) ++k;
        while (m_heldNext < held.count && held.stamp[held.slots[m_heldNext]] < consumed)
            ++m_heldNext;  // due, and no link took it
        const bool event = k < m_readCount;
        const bool value = m_heldNext < held.count;
        if (!event && !value) break;
        if (heldGoesNext(value, event, k)) {
            const int32_t slot = held.slots[m_heldNext++];
            ZT_MidiEventData d = ZT_MidiEventKinds::slotEvent(slot, held.value[slot]);
            d.timestamp = held.stamp[slot] - consumed;
            enqueue(d, false, true);
            continue;
        }
        ZT_MidiEventData d = events[k].data();
        d.timestamp -= consumed;
        enqueue(d, m_steps[m_readHalf][k], true);
        ++k;
    }
}
