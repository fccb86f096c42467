#include "ZentrixFrame/ZT_EventOffsetClamp.h"

#include <limits>

#include "ZentrixFrame/ZT_Log.h"

void ZT_EventOffsetClamp::noteMoved(int64_t offset) noexcept {
    constexpr int64_t kLow = std::numeric_limits<int32_t>::min();
    constexpr int64_t kHigh = std::numeric_limits<int32_t>::max();
    m_example.store(int32_t(offset < kLow ? kLow : (offset > kHigh ? kHigh : offset)),
                    std::memory_order_relaxed);
    m_moved.fetch_add(1, std::memory_order_relaxed);
}

void ZT_EventOffsetClamp::report(const char* where, int32_t frames) noexcept {
    const int32_t moved = m_moved.exchange(0, std::memory_order_relaxed);
    if (moved == 0) return;
    ZT_STD::printv("%s: %d event offsets outside the block of %d frames moved into it (one was %d)",
                   where, moved, frames, m_example.load(std::memory_order_relaxed));
}
