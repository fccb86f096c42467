// FFTW-backed real FFT set-ups; the layout and scaling are documented in the
// header.
//
// Design rules:
// - Plans are made once, on buffers the set-up owns, and reused through
//   FFTW's new-array execute functions so that callers' buffers need no
//   particular alignment: when a caller's buffer has the same SIMD alignment
//   as the planned one FFTW reads or writes it directly, otherwise the
//   transform runs on the owned buffer and one copy moves the data.
// - FFTW's planner (and plan destruction) share global state; one
//   process-wide mutex serialises them. Execution needs no lock.
// - The planner keeps what it learnt (plans, twiddle tables) on the heap
//   until fftwf_cleanup. A plug-in module carries its own FFTW (linked from
//   the archive), so a host that unloads the module would lose that memory
//   with the module's data at every unload (about 120 KB in 1,350 blocks
//   for the engine's four sizes): the last set-up to go cleans up, while
//   later set-ups of a process with one alive still reuse the planner's
//   work.
// - The packing pass between FFTW's N/2 + 1 half spectrum and the packed
//   split layout also applies the scale, so scaling costs no extra pass.
#include "Platform/ZT_RealFFT.h"

#include <fftw3.h>

#include <cstring>
#include <mutex>

namespace ZT_Platform {

namespace {

std::mutex& plannerMutex() {
    static std::mutex mutex;
    return mutex;
}

// Set-ups alive (holding plans); guarded by plannerMutex.
int& liveSetUps() {
    static int count = 0;
    return count;
}

// FFTW_ESTIMATE plans from heuristics. FFTW_MEASURE ran forward + inverse
// 1.3x (2^11) to 1.9x (2^14) faster, but its first planning of the four
// sizes took 2.3 s, paid by the first engine of every host process (plug-in
// scans included). The engine transforms only after parameter changes (a
// modulation-mapper rebuild is 18 transforms of 2,048 points, about 40 us
// with estimated plans), so the fast start wins.
constexpr unsigned kPlanFlags = FFTW_ESTIMATE;

}  // namespace

struct RealFFT::Impl {
    int size = 0;
    float* signal = nullptr;            // size floats, FFTW-aligned
    fftwf_complex* spectrum = nullptr;  // size/2 + 1 bins, FFTW-aligned
    fftwf_plan forwardPlan = nullptr;
    fftwf_plan inversePlan = nullptr;
    int signalAlignment = 0;
    bool counted = false;  // in liveSetUps

    ~Impl() {
        std::lock_guard<std::mutex> lock(plannerMutex());
        if (forwardPlan) fftwf_destroy_plan(forwardPlan);
        if (inversePlan) fftwf_destroy_plan(inversePlan);
        fftwf_free(signal);
        fftwf_free(spectrum);
        if (counted && --liveSetUps() == 0) fftwf_cleanup();
    }

    bool canUseDirectly(const float* p) const {
        return fftwf_alignment_of(const_cast<float*>(p)) == signalAlignment;
    }
};

std::unique_ptr<RealFFT> RealFFT::create(int log2Size) {
    if (log2Size < kMinLog2Size || log2Size > kMaxLog2Size) return nullptr;
    auto impl = std::make_unique<Impl>();
    const int n = 1 << log2Size;
    impl->size = n;
    impl->signal = fftwf_alloc_real(n);
    impl->spectrum = fftwf_alloc_complex(n / 2 + 1);
    if (!impl->signal || !impl->spectrum) return nullptr;
    {
        std::lock_guard<std::mutex> lock(plannerMutex());
        ++liveSetUps();
        impl->counted = true;
        impl->forwardPlan = fftwf_plan_dft_r2c_1d(n, impl->signal, impl->spectrum,
                                                  kPlanFlags | FFTW_PRESERVE_INPUT);
        impl->inversePlan =
            fftwf_plan_dft_c2r_1d(n, impl->spectrum, impl->signal, kPlanFlags | FFTW_DESTROY_INPUT);
    }
    // A failed plan is released by ~Impl, which takes the mutex itself.
    if (!impl->forwardPlan || !impl->inversePlan) return nullptr;
    impl->signalAlignment = fftwf_alignment_of(impl->signal);
    return std::unique_ptr<RealFFT>(new RealFFT(std::move(impl), log2Size));
}

RealFFT::RealFFT(std::unique_ptr<Impl> impl, int log2Size)
    : m_impl(std::move(impl)), m_log2Size(log2Size), m_size(1 << log2Size) {}

RealFFT::~RealFFT() = default;

void RealFFT::forward(const float* input, float* re, float* im) {
    Impl& s = *m_impl;
    const int half = s.size / 2;
    if (s.canUseDirectly(input)) {
        // Out-of-place r2c planned with FFTW_PRESERVE_INPUT: the input is
        // only read.
        fftwf_execute_dft_r2c(s.forwardPlan, const_cast<float*>(input), s.spectrum);
    } else {
        std::memcpy(s.signal, input, sizeof(float) * s.size);
        fftwf_execute(s.forwardPlan);
    }
    // The input has been consumed; from here on only the outputs are
    // written, so they may overlap it.
    const fftwf_complex* bins = s.spectrum;
    re[0] = 2.0f * bins[0][0];
    im[0] = 2.0f * bins[half][0];
    for (int k = 1; k < half; ++k) {
        re[k] = 2.0f * bins[k][0];
        im[k] = 2.0f * bins[k][1];
    }
}

void RealFFT::inverse(const float* re, const float* im, float* output) {
    Impl& s = *m_impl;
    const int half = s.size / 2;
    // FFTW's c2r is unnormalised (a factor N); the inputs are twice the DFT.
    const float scale = 0.5f / static_cast<float>(s.size);
    fftwf_complex* bins = s.spectrum;
    bins[0][0] = scale * re[0];
    bins[0][1] = 0.0f;
    bins[half][0] = scale * im[0];
    bins[half][1] = 0.0f;
    for (int k = 1; k < half; ++k) {
        bins[k][0] = scale * re[k];
        bins[k][1] = scale * im[k];
    }
    if (s.canUseDirectly(output)) {
        fftwf_execute_dft_c2r(s.inversePlan, bins, output);
    } else {
        fftwf_execute(s.inversePlan);
        std::memcpy(output, s.signal, sizeof(float) * s.size);
    }
}

}  // namespace ZT_Platform
