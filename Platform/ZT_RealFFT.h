// Real-input FFT set-ups for the engine's spectral work, backed by FFTW in
// single precision.
//
// A set-up is made once for one size (2^11 to 2^14 points) and then runs any
// number of forward and inverse transforms of that size on caller buffers.
//
// Layout: packed split complex. A real signal of N points has N/2 + 1
// distinct bins, of which bin 0 (DC) and bin N/2 (Nyquist) are purely real,
// so the spectrum fits in two arrays of N/2 floats:
//
//     re[0]          DC term
//     im[0]          Nyquist term (bin N/2), not an imaginary part
//     re[k], im[k]   real and imaginary part of bin k, 1 <= k < N/2
//
// This is the layout the engine's 8,192-byte split-complex work buffer holds
// for 2,048 points (1,024 real parts, then 1,024 imaginary parts) and the one
// the editor's spectrum block is read in (re[0] DC, im[0] unread). A plain
// FFTW half spectrum needs N/2 + 1 complex values and would not fit either.
//
// Scaling. With X[k] = sum over n of x[n] * exp(-2 pi i k n / N), the plain
// discrete Fourier transform:
//
//     forward:  re[k] + i im[k] = 2 X[k]   (1 <= k < N/2)
//               re[0] = 2 X[0],  im[0] = 2 X[N/2]
//     inverse:  the exact inverse of forward, so inverse(forward(x)) == x
//               (up to rounding). Every input bin is taken as twice a DFT
//               bin, i.e. x[n] = 1/(2N) * (re[0] + im[0] (-1)^n
//                 + 2 sum_{k=1}^{N/2-1} (re[k] cos(2 pi k n / N)
//                                        - im[k] sin(2 pi k n / N))).
//
// Why factor 2 forward: the spectrum display divides every bin by a fixed
// 2048 and treats the result as an amplitude, so a full-scale sine of a
// 2,048-point block reads 1.0 (0 dB) only with bins of twice the DFT. Why the
// normalised inverse: the one user that goes both ways (the modulation
// mapper's band-limited tables) wants unit gain, and folding 1/(2N) into the
// packing pass costs nothing, where a caller-side scale would be another pass
// over the buffer on the audio thread.
//
// Thread contract:
// - create() and the destructor plan and free FFTW plans, which is neither
//   real-time safe nor thread-safe in FFTW; they take one process-wide mutex
//   and belong on the main thread (engine construction and destruction),
//   never on the audio thread.
// - forward() and inverse() allocate nothing, lock nothing and may run on any
//   thread, the audio thread included, but one set-up serves one caller at a
//   time: it owns the spectrum scratch the transform runs through. Distinct
//   set-ups may run concurrently.
#pragma once

#include <memory>

namespace ZT_Platform {

class RealFFT {
public:
    static constexpr int kMinLog2Size = 11;
    static constexpr int kMaxLog2Size = 14;

    // A set-up for 2^log2Size points; nullptr when log2Size lies outside
    // kMinLog2Size..kMaxLog2Size or FFTW cannot make the plans.
    static std::unique_ptr<RealFFT> create(int log2Size);

    ~RealFFT();
    RealFFT(const RealFFT&) = delete;
    RealFFT& operator=(const RealFFT&) = delete;

    int size() const { return m_size; }
    int log2Size() const { return m_log2Size; }

    // input: size() floats. re, im: size()/2 floats each, in the packed
    // layout above. The outputs may overlap the input (the input is read
    // completely before anything is written). Any alignment.
    void forward(const float* input, float* re, float* im);

    // re, im: size()/2 floats each in the packed layout; output: size()
    // floats. The output may overlap the inputs. Any alignment.
    void inverse(const float* re, const float* im, float* output);

private:
    struct Impl;
    explicit RealFFT(std::unique_ptr<Impl> impl, int log2Size);

    std::unique_ptr<Impl> m_impl;
    int m_log2Size;
    int m_size;
};

}  // namespace ZT_Platform
