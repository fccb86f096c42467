// ZT_FFT: the spectral tools one engine holds for its modules.
//
// Five real-FFT set-ups (2^11, 2^12, 2^13, 2^14 and a second 2^11, so that
// two modules can run 2,048-point transforms in the same block without
// sharing scratch) and two tracked work buffers of 8,192 bytes:
//   work buffer 1  2,048 floats, 1.0 followed by zeros (a unit impulse);
//   work buffer 2  one packed split-complex vector of 2,048 points: its first
//                  1,024 floats are the real parts, the next 1,024 the
//                  imaginary parts (the layout Platform/ZT_RealFFT.h gives).
// Packing and scaling of the transforms are those of ZT_Platform::RealFFT:
// forward bins are twice the plain DFT, with the Nyquist term in im[0];
// inverse(forward(x)) == x.
//
// Thread contract: construction and destruction on the main thread (FFTW
// plans are made and freed there, never on the audio thread). The set-ups
// and buffers are then borrowed by modules on the audio thread, one user per
// set-up at a time.
#pragma once

#include <cstdint>
#include <memory>

#include "Platform/ZT_RealFFT.h"

class ZT_FFT {
public:
    static constexpr int32_t kSetups = 5;
    static constexpr int32_t kWorkBufferBytes = 8192;
    static constexpr int32_t kWorkFloats = kWorkBufferBytes / int32_t(sizeof(float));

    // Allocates the two work buffers (tracked), makes the five set-ups and
    // fills the first buffer with the impulse. A set-up that FFTW cannot make
    // is logged and left empty; its slot answers none.
    ZT_FFT();
    // Destroys the set-ups, then frees both buffers.
    ~ZT_FFT();
    ZT_FFT(const ZT_FFT&) = delete;
    ZT_FFT& operator=(const ZT_FFT&) = delete;

    // Slot 0 to 3: sizes 2^11 to 2^14; slot 4: the second 2^11 set-up.
    ZT_Platform::RealFFT* getSetup(int32_t slot) const;
    // The set-up for 2^log2Size points (11 to 14), none for other sizes.
    ZT_Platform::RealFFT* getSetupForSize(int32_t log2Size) const;

    float* getImpulseBuffer() const { return m_buffers[0]; }
    float* getSplitReal() const { return m_buffers[1]; }
    float* getSplitImag() const { return m_buffers[1] + kWorkFloats / 2; }

private:
    float* m_buffers[2] = {};
    std::unique_ptr<ZT_Platform::RealFFT> m_setups[kSetups];
};
