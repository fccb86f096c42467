#include "ZentrixFrame/ZT_FFT.h"

#include <cstring>

#include "ZentrixFrame/ZT_Log.h"
#include "ZentrixFrame/ZT_Memory.h"
#include "ZentrixFrame/ZT_ThreadContract.h"

namespace {
constexpr int kLog2Sizes[ZT_FFT::kSetups] = {11, 12, 13, 14, 11};
}  // namespace

ZT_FFT::ZT_FFT() {
    ZT_AssertNotInRender();
    for (float*& buffer : m_buffers) {
        buffer = static_cast<float*>(ZT_TRACKED_ALLOC(kWorkBufferBytes));
        std::memset(buffer, 0, kWorkBufferBytes);
    }
    for (int32_t i = 0; i < kSetups; ++i) {
        m_setups[i] = ZT_Platform::RealFFT::create(kLog2Sizes[i]);
        if (!m_setups[i]) {
            ZT_STD::printv("ERROR: ZT_FFT could not make the set-up for 2^%d points",
                           kLog2Sizes[i]);
        }
    }
    m_buffers[0][0] = 1.0f;
}

ZT_FFT::~ZT_FFT() {
    ZT_AssertNotInRender();
    for (auto& setup : m_setups) setup.reset();
    for (float*& buffer : m_buffers) {
        ZT_TRACKED_FREE(buffer);
        buffer = nullptr;
    }
}

ZT_Platform::RealFFT* ZT_FFT::getSetup(int32_t slot) const {
    return slot >= 0 && slot < kSetups ? m_setups[slot].get() : nullptr;
}

ZT_Platform::RealFFT* ZT_FFT::getSetupForSize(int32_t log2Size) const {
    return log2Size >= 11 && log2Size <= 14 ? m_setups[log2Size - 11].get() : nullptr;
}
