#include "ZentrixFrame/ZT_MidiEventBuffer.h"

#include <algorithm>
#include <cmath>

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

bool ZT_MidiEventBuffer::store(const ZT_MidiEventData& event, int64_t& distance) {
    const int64_t slot = m_writeIndex.fetch_add(1, std::memory_order_relaxed);
    if (slot >= kHalfEvents) {
        distance = kHalfEvents - slot;
        return false;
    }
    m_halves[1 - m_readHalf][slot].setData(event);
    return true;
}

bool ZT_MidiEventBuffer::queue(const ZT_MidiEventData& event) {
    int64_t distance = 0;
    acquire();
    const bool stored = store(event, distance);
    release();
    if (!stored) logDropped(distance, event);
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
