/*
 * Keeps two process-wide words and advances both on each draw, answering the second raw or as a
 * float in [0, 1).
 */
#include "ZentrixFrame/ZT_SharedRandom.h"

#include <atomic>
#include <bit>

namespace {
std::atomic<uint32_t> g_first{0};
std::atomic<uint32_t> g_second{0};
}  // namespace

namespace ZT_STD {

uint32_t sharedRandomDraw() {
    const uint32_t first = g_first.load(std::memory_order_relaxed) + 0x3336A4C3u;
    // From zero words the first draw gives 0x3336A4C3 and 0x333F69F2, whose low 23 bits make
    // sharedRandomUnit answer about 0.495.
    const uint32_t second = (g_second.load(std::memory_order_relaxed) ^ 0x8C52Fu) + first;
    g_first.store(first, std::memory_order_relaxed);
    g_second.store(second, std::memory_order_relaxed);
    return second;
}

float sharedRandomUnit() {
    const uint32_t bits = 0x3F800000u | (sharedRandomDraw() & 0x7FFFFFu);
    return std::bit_cast<float>(bits) - 1.0f;
}

namespace detail {
void resetSharedRandomForTesting() {
    g_first.store(0, std::memory_order_relaxed);
    g_second.store(0, std::memory_order_relaxed);
}
}  // namespace detail

}  // namespace ZT_STD
