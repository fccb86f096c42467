/*
 * Allocates three zeroed table sets and hands them from builder to reader by swapping indices
 * atomically.
 */
#include "ObjectLibrary/ZT_TapMaps.h"

#include <cstring>

#include "ZentrixFrame/ZT_Memory.h"

ZT_TapMaps::ZT_TapMaps() {
    for (float*& set : m_sets) {
        set = static_cast<float*>(ZT_TRACKED_ALLOC(sizeof(float) * kSetFloats));
        std::memset(set, 0, sizeof(float) * kSetFloats);
    }
}

ZT_TapMaps::~ZT_TapMaps() {
    for (float* set : m_sets) ZT_TRACKED_FREE_IF_ANY(set);
}

const float* ZT_TapMaps::acquire() const {
    // The relaxed look just avoids needless swaps; the acquire in the exchange is what makes the
    // builder's samples visible.
    if (m_middle.load(std::memory_order_relaxed) & kFresh) {
        m_front = m_middle.exchange(m_front, std::memory_order_acq_rel) & ~kFresh;
    }
    return m_sets[m_front];
}

void ZT_TapMaps::publish() {
    m_back = m_middle.exchange(m_back | kFresh, std::memory_order_acq_rel) & ~kFresh;
    m_publications.fetch_add(1, std::memory_order_release);
}
