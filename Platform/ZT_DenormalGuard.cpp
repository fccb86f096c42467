/*
 * Sets the processor's flush bits for a guard's lifetime through one readControl and writeControl
 * pair per architecture.
 */
#include "Platform/ZT_DenormalGuard.h"

#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#endif

namespace ZT_Platform {

namespace {

#if defined(__x86_64__) || defined(__i386__)
constexpr uint32_t kFlushBits = 0x8000u | 0x0040u;  // FTZ | DAZ

uint64_t readControl() {
    return _mm_getcsr();
}
void writeControl(uint64_t value) {
    _mm_setcsr(uint32_t(value));
}
#elif defined(__aarch64__)
constexpr uint64_t kFlushBits = uint64_t(1) << 24;  // FZ

uint64_t readControl() {
    uint64_t value;
    __asm__ __volatile__("mrs %0, fpcr" : "=r"(value));
    return value;
}
void writeControl(uint64_t value) {
    __asm__ __volatile__("msr fpcr, %0" : : "r"(value));
}
#else
constexpr uint64_t kFlushBits = 0;

uint64_t readControl() {
    return 0;
}
void writeControl(uint64_t) {}
#endif

}  // namespace

DenormalGuard::DenormalGuard() : m_saved(readControl()) {
    // The OR keeps the caller's other bits, such as the rounding mode. A nested guard saves the
    // flushing state and restores that.
    if (kFlushBits) writeControl(m_saved | kFlushBits);
}

DenormalGuard::~DenormalGuard() {
    if (kFlushBits) writeControl(m_saved);
}

bool DenormalGuard::flushing() {
    // Both x86 bits are required: FTZ alone gives 0x8000, not 0x8040, hence false.
    return kFlushBits != 0 && (readControl() & kFlushBits) == kFlushBits;
}

}  // namespace ZT_Platform
