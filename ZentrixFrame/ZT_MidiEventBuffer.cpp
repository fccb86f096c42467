#include "ZentrixFrame/ZT_MidiEventBuffer.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "ZentrixFrame/ZT_EventChains.h"
#include "ZentrixFrame/ZT_Log.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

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

// One pass of a bottom-up merge sort: runs of `width` in `src` merged in
// pairs into `dst`. Equal stamps take the left run first (stable).
void mergePass(const ZT_MidiEventData* src, ZT_MidiEventData* dst, int32_t n, int32_t width) {
    for (int32_t lo = 0; lo < n; lo += 2 * width) {
        const int32_t mid = std::min(lo + width, n), hi = std::min(lo + 2 * width, n);
        int32_t i = lo, j = mid, k = lo;
        while (i < mid && j < hi)
            dst[k++] = src[j].timestamp < src[i].timestamp ? src[j++] : src[i++];
        while (i < mid) dst[k++] = src[i++];
        while (j < hi) dst[k++] = src[j++];
    }
}

bool isNoteOn(const ZT_MidiEvent& e) {
    return e.type == ZT_MidiEvent_Note && e.field2 > 0.0f;
}

bool sameNote(const ZT_MidiEvent& a, const ZT_MidiEvent& b) {
    return b.type == ZT_MidiEvent_Note && b.id == a.id && b.field1 == a.field1;
}

// A note off, all notes off or sustain off (as the voice circuit reads
// them: velocity not above 0, pedal below 64).
bool endsSound(const ZT_MidiEventData& e) {
    switch (e.type) {
        case ZT_MidiEvent_Note:
            return !(e.field2 > 0.0f);
        case ZT_MidiEvent_AllNotesOff:
            return true;
        case ZT_MidiEvent_Sustain:
            return !(e.field2 >= 64.0f);
        default:
            return false;
    }
}

// The value slot an event sets, whose later events of the same slot
// replace it; -1 for every other event.
int32_t valueSlot(const ZT_MidiEventData& e) {
    int32_t kind = 0;
    bool numbered = true;
    switch (e.type) {
        case ZT_MidiEvent_PitchBend:
            kind = 0, numbered = false;
            break;
        case ZT_MidiEvent_Controller:
            kind = 1;
            break;
        case ZT_MidiEvent_ModWheel:
            kind = 2, numbered = false;
            break;
        case ZT_MidiEvent_Pressure:
            kind = 3;
            break;
        case ZT_MidiEvent_ControlA:
            kind = 4;
            break;
        case ZT_MidiEvent_ControlB:
            kind = 5;
            break;
        default:
            return -1;
    }
    if (e.id < 0 || e.id > 15) return -1;
    int32_t number = 0;
    if (numbered) {
        if (e.type == ZT_MidiEvent_Pressure && e.field1 == -1.0f) {
            number = 128;  // channel pressure
        } else if (e.field1 >= 0.0f && e.field1 <= 127.0f && e.field1 == std::floor(e.field1)) {
            number = int32_t(e.field1);
        } else {
            return -1;
        }
    }
    return (kind * 16 + e.id) * 129 + number;
}

}  // namespace

ZT_MidiEventBuffer::ZT_MidiEventBuffer() {
    std::fill(std::begin(m_lastOfSlot), std::end(m_lastOfSlot), int16_t(-1));
}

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

bool ZT_MidiEventBuffer::store(const ZT_MidiEventData& event, int64_t& distance) {
    const int64_t slot = m_writeIndex.fetch_add(1, std::memory_order_relaxed);
    if (slot >= kHalfEvents) {
        distance = kHalfEvents - slot;
        return false;
    }
    m_halves[1 - m_readHalf][slot].setData(event);
    return true;
}

int32_t ZT_MidiEventBuffer::findRoomFor(const ZT_MidiEventData& event) {
    const ZT_MidiEvent* half = m_halves[1 - m_readHalf];
    // 1. A value that a later one replaces: per slot the event delivered
    // last (the latest stamp; of equal stamps the later arrival), then the
    // first event that is not its slot's last.
    for (int32_t i = 0; i < kHalfEvents; ++i) {
        const int32_t slot = valueSlot(half[i].data());
        if (slot < 0) continue;
        const int16_t last = m_lastOfSlot[slot];
        if (last < 0 || half[i].timestamp >= half[last].timestamp) m_lastOfSlot[slot] = int16_t(i);
    }
    int32_t room = -1;
    for (int32_t i = 0; i < kHalfEvents && room < 0; ++i) {
        const int32_t slot = valueSlot(half[i].data());
        if (slot >= 0 && m_lastOfSlot[slot] != i) room = i;
    }
    for (int32_t i = 0; i < kHalfEvents; ++i) {
        const int32_t slot = valueSlot(half[i].data());
        if (slot >= 0) m_lastOfSlot[slot] = -1;
    }
    if (room >= 0) return room;
    // 2, 3. The latest note on of the note a note off ends, else the latest
    // note on of any note.
    const bool noteOff = event.type == ZT_MidiEvent_Note;
    for (int32_t i = kHalfEvents - 1; i >= 0; --i) {
        const ZT_MidiEvent& e = half[i];
        if (!isNoteOn(e)) continue;
        if (!noteOff || (e.id == event.id && e.field1 == event.field1)) return i;
        if (room < 0) room = i;
    }
    return room;
}

bool ZT_MidiEventBuffer::queue(const ZT_MidiEventData& event) {
    int64_t distance = 0;
    ZT_MidiEventData lost = event;
    acquire();
    bool stored = store(event, distance);
    bool gaveWay = false;
    if (!stored && endsSound(event)) {
        const int32_t room = findRoomFor(event);
        if (room >= 0) {
            // Out of the half's arrival order, and the event at its end.
            ZT_MidiEvent* half = m_halves[1 - m_readHalf];
            lost = half[room].data();
            for (int32_t i = room; i + 1 < kHalfEvents; ++i) half[i].setData(half[i + 1].data());
            half[kHalfEvents - 1].setData(event);
            stored = gaveWay = true;
        }
    }
    release();
    if (!stored || gaveWay) {
        m_lost.fetch_add(1, std::memory_order_relaxed);
        logDropped(distance, lost);
    }
    return stored;
}

int32_t ZT_MidiEventBuffer::pendingCount() const {
    return int32_t(std::min<int64_t>(m_writeIndex.load(std::memory_order_relaxed), kHalfEvents));
}

void ZT_MidiEventBuffer::swap() {
    acquire();
    m_readHalf = 1 - m_readHalf;
    m_readCount =
        int32_t(std::min<int64_t>(m_writeIndex.load(std::memory_order_relaxed), kHalfEvents));
    m_writeIndex.store(0, std::memory_order_relaxed);
    release();
}

void ZT_MidiEventBuffer::sort() {
    ZT_MidiEvent* events = m_halves[m_readHalf];
    const int32_t n = m_readCount;
    int32_t i = 1;
    while (i < n && events[i - 1].timestamp <= events[i].timestamp) ++i;
    if (i >= n) return;

    for (int32_t k = 0; k < n; ++k) m_sortA[k] = events[k].data();
    ZT_MidiEventData* src = m_sortA;
    ZT_MidiEventData* dst = m_sortB;
    for (int32_t width = 1; width < n; width *= 2) {
        mergePass(src, dst, n, width);
        std::swap(src, dst);
    }
    for (int32_t k = 0; k < n; ++k) events[k].setData(src[k]);
}

void ZT_MidiEventBuffer::removeDuplicateNotes() {
    ZT_MidiEvent* events = m_halves[m_readHalf];
    const int32_t n = m_readCount;
    int32_t totalOns = 0, totalOffs = 0;
    for (int32_t i = 0; i < n; ++i) {
        const ZT_MidiEvent& on = events[i];
        if (on.type != ZT_MidiEvent_Note) continue;
        if (!isNoteOn(on)) {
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
        int32_t onsLeft = std::min(laterOns, laterOffs);
        int32_t offsLeft = onsLeft;
        ZT_STD::printv("Removing %d duplicate NoteOn/Offs", onsLeft);
        for (int32_t j = i + 1; j < n; ++j) {
            ZT_MidiEvent& e = events[j];
            if (!sameNote(on, e)) continue;
            if (e.field2 > 0.0f && onsLeft > 0) {
                e.type = ZT_MidiEvent_Removed;
                --onsLeft;
                --totalOns;
            } else if (e.field2 == 0.0f && offsLeft > 0) {
                e.type = ZT_MidiEvent_Removed;
                --offsLeft;
                --totalOffs;
            }
        }
    }
    if (totalOns > 16) ZT_STD::printv("totalNoteOns %d - totalNoteOffs %d", totalOns, totalOffs);
}

void ZT_MidiEventBuffer::deliver(uint32_t start, uint32_t length, ZT_MidiEventChain* link) const {
    if (!link) return;
    const ZT_MidiEvent* events = m_halves[m_readHalf];
    const ZT_MidiEvent* end = events + m_readCount;
    const ZT_MidiEvent* e = std::partition_point(
        events, end, [start](const ZT_MidiEvent& x) { return x.timestamp < start; });
    const uint64_t limit = uint64_t(start) + length;
    for (; e != end && e->timestamp < limit; ++e) {
        link->handleAndForward(e->type, e->id, e->field1, e->field2, int32_t(e->timestamp - start));
    }
}

void ZT_MidiEventBuffer::carryOver(uint32_t consumed) {
    const ZT_MidiEvent* events = m_halves[m_readHalf];
    for (int32_t i = 0; i < m_readCount; ++i) {
        if (events[i].timestamp < consumed) continue;
        ZT_MidiEventData d = events[i].data();
        d.timestamp -= consumed;
        queue(d);
    }
}
