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
    return e.field2 > 0.0f && onsLeft > 0;
}
bool removesOff(const ZT_MidiEvent& e, int32_t offsLeft) {
    return e.field2 == 0.0f && offsLeft > 0;
}

// What a run of one key's note events does to the voice circuit's count of
// the key's presses c: a note on adds one, a note off takes one away but
// never below 0 (a velocity that is no number drops the event). Together
// c -> max(c + net, floor); the key sounds after the run when that is
// above 0.
struct PressRun {
    int32_t net = 0;
    int32_t floor = 0;
    bool released = false;  // no floor before the first note off
    void add(bool press) {
        net += press ? 1 : -1;
        if (press) {
            if (released) ++floor;
        } else {
            floor = released ? std::max(floor - 1, 0) : 0;
            released = true;
        }
    }
    // The key sounds after the run when it held more presses than this
    // before it.
    int32_t threshold() const { return floor > 0 ? 0 : std::max(0, -net); }
};

// Whether removing `pairs` later ons and offs of the note on at `first`
// leaves the key as it would end without the removal, sounding or not,
// whatever the presses before (at least the one at `first`). Before, "on,
// off, off, on" lost its last note on, and the key fell silent whenever
// one block held all four.
bool keepsFinalState(const ZT_MidiEvent* events, int32_t first, int32_t n, int32_t pairs) {
    const ZT_MidiEvent& on = events[first];
    PressRun all, kept;
    int32_t onsLeft = pairs, offsLeft = pairs;
    for (int32_t j = first + 1; j < n; ++j) {
        const ZT_MidiEvent& e = events[j];
        if (!sameNote(on, e)) continue;
        bool removed = true;
        if (removesOn(e, onsLeft)) {
            --onsLeft;
        } else if (removesOff(e, offsLeft)) {
            --offsLeft;
        } else {
            removed = false;
        }
        if (!std::isfinite(e.field2)) continue;
        all.add(e.field2 > 0.0f);
        if (!removed) kept.add(e.field2 > 0.0f);
    }
    // Each run sounds for the counts above its threshold.
    return all.threshold() == kept.threshold();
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

bool ZT_MidiEventBuffer::store(const ZT_MidiEventData& event, bool relativeStep,
                               int64_t& distance) {
    const int64_t slot = m_writeIndex.fetch_add(1, std::memory_order_relaxed);
    if (slot >= kHalfEvents) {
        distance = kHalfEvents - slot;
        return false;
    }
    m_halves[1 - m_readHalf][slot].setData(event);
    m_steps[1 - m_readHalf][slot] = relativeStep;
    return true;
}

bool ZT_MidiEventBuffer::queue(const ZT_MidiEventData& event, bool relativeStep) {
    int64_t distance = 0;
    Room room;
    acquire();
    if (store(event, relativeStep, distance)) {
        room.delivered = true;
    } else {
        room = makeRoom(event, relativeStep);
    }
    release();
    if (room.lost > 0) m_lost.fetch_add(room.lost, std::memory_order_relaxed);
    if (room.logged) logDropped(distance, room.gone);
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
    m_heldDelivered = false;
}

void ZT_MidiEventBuffer::sort() {
    ZT_MidiEvent* events = m_halves[m_readHalf];
    const int32_t n = m_readCount;
    // A half that overflowed holds displaced events out of arrival order.
    const uint32_t* order = m_overflowed[m_readHalf] ? m_order[m_readHalf] : nullptr;
    auto orderOf = [order](int32_t i) { return order ? order[i] : uint32_t(i); };
    int32_t i = 1;
    while (i < n &&
           (events[i - 1].timestamp < events[i].timestamp ||
            (events[i - 1].timestamp == events[i].timestamp && orderOf(i - 1) < orderOf(i))))
        ++i;
    if (i >= n) return;

    bool* steps = m_steps[m_readHalf];
    for (int32_t k = 0; k < n; ++k) m_sortA[k] = {events[k].data(), orderOf(k), steps[k]};
    SortEntry* src = m_sortA;
    SortEntry* dst = m_sortB;
    for (int32_t width = 1; width < n; width *= 2) {
        mergePass(src, dst, n, width);
        std::swap(src, dst);
    }
    for (int32_t k = 0; k < n; ++k) {
        events[k].setData(src[k].d);
        steps[k] = src[k].step;
    }
}

void ZT_MidiEventBuffer::removeDuplicateNotes() {
    ZT_MidiEvent* events = m_halves[m_readHalf];
    const int32_t n = m_readCount;
    int32_t totalOns = 0, totalOffs = 0;
    for (int32_t i = 0; i < n; ++i) {
        const ZT_MidiEvent& on = events[i];
        if (on.type != ZT_MidiEvent_Note) continue;
        if (!isNoteOn(on.data())) {
            ++totalOffs;  // zero, negative or not a number
            continue;
        }
        ++totalOns;
        const uint64_t windowEnd = uint64_t(on.timestamp) + kDuplicateWindow;
        int32_t laterOns = 0, laterOffs = 0;
        for (int32_t j = i + 1; j < n; ++j) {
            const ZT_MidiEvent& e = events[j];
            if (sameNote(on, e)) ++(e.field2 > 0.0f ? laterOns : laterOffs);
            if (e.timestamp > windowEnd) break;  // compared, then the window ends
        }
        if (laterOns < 1 || laterOffs < 2) continue;
        const int32_t pairs = std::min(laterOns, laterOffs);
        if (!keepsFinalState(events, i, n, pairs)) continue;
        int32_t onsLeft = pairs, offsLeft = pairs;
        ZT_STD::printv("Removing %d duplicate NoteOn/Offs", pairs);
        for (int32_t j = i + 1; j < n; ++j) {
            ZT_MidiEvent& e = events[j];
            if (!sameNote(on, e)) continue;
            if (removesOn(e, onsLeft)) {
                e.type = ZT_MidiEvent_Removed;
                --onsLeft;
                --totalOns;
            } else if (removesOff(e, offsLeft)) {
                e.type = ZT_MidiEvent_Removed;
                --offsLeft;
                --totalOffs;
            }
        }
    }
    if (totalOns > 16) ZT_STD::printv("totalNoteOns %d - totalNoteOffs %d", totalOns, totalOffs);
}

void ZT_MidiEventBuffer::deliver(uint32_t start, uint32_t length, ZT_MidiEventChain* link) {
    if (!link) return;
    if (start == 0 && !m_heldDelivered) {
        // Values held over from a full half: the last of each slot, at the
        // start of the block (no event of their slot lies in it).
        const HeldValues& held = m_held[m_readHalf];
        for (int32_t i = 0; i < held.count; ++i) {
            const int32_t slot = held.slots[i];
            const ZT_MidiEventData e = ZT_MidiEventKinds::slotEvent(slot, held.value[slot]);
            link->handleAndForward(e.type, e.id, e.field1, e.field2, 0);
        }
        m_heldDelivered = true;
    }
    const ZT_MidiEvent* events = m_halves[m_readHalf];
    const ZT_MidiEvent* end = events + m_readCount;
    const ZT_MidiEvent* e = std::partition_point(
        events, end, [start](const ZT_MidiEvent& x) { return x.timestamp < start; });
    const uint64_t limit = uint64_t(start) + length;
    for (; e != end && e->timestamp < limit; ++e) {
        // The keys held as the engine sees them: what a full half may take
        // for a note off that ends nothing.
        const int32_t key = keyOf(e->data());
        if (key >= 0 && e->field2 > 0.0f) {
            if (m_presses[key] < INT16_MAX) ++m_presses[key];
        } else if (key >= 0) {
            if (m_presses[key] > 0) --m_presses[key];
        } else if (e->type == ZT_MidiEvent_AllNotesOff && e->id >= 0 &&
                   e->id < ZT_MidiEventKinds::kChannels) {
            std::fill_n(m_presses + e->id * ZT_MidiEventKinds::kKeysPerChannel,
                        ZT_MidiEventKinds::kKeysPerChannel, int16_t(0));
        }
        link->handleAndForward(e->type, e->id, e->field1, e->field2, int32_t(e->timestamp - start));
    }
}

void ZT_MidiEventBuffer::carryOver(uint32_t consumed) {
    // The presses are final for this block: producers may read them.
    acquire();
    m_inBlock = false;
    release();
    if (!m_heldDelivered) {
        // No window delivered the held-over values (a block served from the
        // latency buffer alone): they go into the next block.
        const HeldValues& held = m_held[m_readHalf];
        for (int32_t i = 0; i < held.count; ++i) {
            const int32_t slot = held.slots[i];
            queue(ZT_MidiEventKinds::slotEvent(slot, held.value[slot]));
        }
        m_heldDelivered = true;
    }
    const ZT_MidiEvent* events = m_halves[m_readHalf];
    for (int32_t i = 0; i < m_readCount; ++i) {
        if (events[i].timestamp < consumed) continue;
        ZT_MidiEventData d = events[i].data();
        d.timestamp -= consumed;
        queue(d, m_steps[m_readHalf][i]);
    }
}
