// The framework's analysis windows: Hann, Hamming, Blackman, Nuttall,
// Blackman-Nuttall, Blackman-Harris and flat-top, as cosine sums of the
// position x across the window (0 and 1 the two ends, 0.5 the centre, where
// every one of them is 1).
//
// A check runs once while the program's static data is initialised: each
// window over 201 points must have its centre at 1 and be symmetric, each
// within 1e-7; the first broken window is reported in the debug log and
// ends the check. The program loads in every case. The check lives in this
// file's translation unit, so it runs in every program that links a window
// function.
//
// Thread contract: any thread, any state. No allocation, no lock; the
// functions are pure. checkWindows logs only when a window is broken.
#pragma once

namespace ZT_math {

using WindowFunction = double (*)(double x);

double window_hann(double x);               // 0.5 (1 - c1)
double window_hamming(double x);            // 0.54 - 0.46 c1
double window_blackman(double x);           // 0.42 - 0.5 c1 + 0.08 c2
double window_nuttall(double x);            // 0.355768 - 0.487396 c1 + 0.144232 c2 - 0.012604 c3
double window_blackmann_nuttall(double x);  // 0.3635819 - 0.4891775 c1 + ... - 0.0106411 c3
double window_blackmann_harris(double x);   // 0.35875 - 0.48829 c1 + 0.14128 c2 - 0.01168 c3
double window_flatTop(double x);            // (1 - 1.93 c1 + 1.29 c2 - 0.388 c3 + 0.028 c4) / 4.636
// (c1 = cos(2 pi x), c2 = cos(4 pi x), c3 = cos(6 pi x), c4 = cos(8 pi x))

// The symmetric window of `points` values: out[i] = f(i / (points - 1)),
// computed in double and stored as float, so the last value equals the
// first. One point is the centre value; zero or fewer points write nothing.
void fillWindow(WindowFunction f, float* out, int points);

// One entry of the load-time check: a window and the alert that names it.
struct WindowCheck {
    WindowFunction function;
    const char* alert;
};

// The seven windows in the order they are checked, with their alerts
// ("ALERT: ZT_math::window_hann window broken", ...).
inline constexpr int kWindowCount = 7;
extern const WindowCheck kWindowChecks[kWindowCount];

// The load-time check over `checks`: for each window, in order, its 201
// values; a centre off 1, or a pair w[k], w[200 - k] apart, by 1e-7 or more
// logs "Window center not 1, but %.10f instead" or "Window not symmetric -
// pos %d is %.7f vs %.7f", then the window's alert, and ends the check.
// True when every window passed.
bool checkWindows(const WindowCheck* checks, int count);

}  // namespace ZT_math
