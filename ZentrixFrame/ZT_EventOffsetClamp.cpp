#include "ZentrixFrame/ZT_EventOffsetClamp.h"

#include <limits>

#include "ZentrixFrame/ZT_Log.h"

void ZT_EventOffsetClamp::noteMoved(int64_t offset) noexcept {
    constexpr int64_t kLow = std::numeric_limits<int32_t>::min();
    constexpr int64_t kHigh = std::numeric_limits<int32_t>::max();
    const int32_t clamped = int32_t(offset < kLow ? kLow : (offset > kHigh ? kHigh : offset));
    const int64_t size = clamped < 0 ? -int64_t(clamped) : int64_t(clamped);
    // One thread places the events of one instance; the report may read
    // from another, so the pair is kept with atomics and no lock.
    if (size > m_largestSize.load(std::memory_order_relaxed)) {
        m_largestSize.store(size, std::memory_order_relaxed);
        m_largest.store(clamped, std::memory_order_relaxed);
    }
    m_moved.fetch_add(1, std::memory_order_relaxed);
}

void ZT_EventOffsetClamp::report(const char* where, int32_t frames) noexcept {
    const int32_t moved = m_moved.exchange(0, std::memory_order_relaxed);
    if (moved == 0) return;
    const int32_t largest = m_largest.exchange(0, std::memory_order_relaxed);
    m_largestSize.store(0, std::memory_order_relaxed);
    ZT_STD::printv(
        "%s: %d event offsets outside the block of %d frames moved into it (the largest was %d)",
        where, moved, frames, largest);
}
