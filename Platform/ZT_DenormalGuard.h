// Flush-to-zero for the length of one render block.
//
// Denormal floats (magnitudes below about 1.2e-38) take a micro-code path
// on x86 that costs 50 to 100 times a normal multiply; a decaying filter or
// delay tail can produce them in every sample. For the lifetime of a guard
// the processor's control register flushes denormal results to zero (FTZ)
// and reads denormal operands as zero (DAZ); the caller's setting comes
// back when the guard ends, so a host that relies on strict IEEE behaviour
// outside our block keeps it.
//
// x86-64: MXCSR bits 15 (FTZ) and 6 (DAZ). AArch64: FPCR bit 24 (FZ, which
// covers both). Elsewhere the guard does nothing.
//
// Thread contract: any thread; the setting is per thread. No allocation,
// no lock, no system call.
#pragma once

#include <cstdint>

namespace ZT_Platform {

class DenormalGuard {
public:
    DenormalGuard();
    ~DenormalGuard();
    DenormalGuard(const DenormalGuard&) = delete;
    DenormalGuard& operator=(const DenormalGuard&) = delete;

    // True when the calling thread currently flushes denormals.
    static bool flushing();

private:
    uint64_t m_saved;
};

}  // namespace ZT_Platform
