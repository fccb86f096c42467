// Analysis windows and their load-time check; see the header.
#include "ObjectLibrary/ZT_MathWindows.h"

#include "ZentrixFrame/ZT_Log.h"

#include <cmath>
#include <numbers>

namespace ZT_math {

namespace {

// a0 - a1 c1 + a2 c2 - a3 c3 + a4 c4, the form all seven share.
double cosineSum(double x, double a0, double a1, double a2 = 0.0, double a3 = 0.0,
                 double a4 = 0.0) {
    const double t = 2.0 * std::numbers::pi * x;
    // At x = 0.5 the four cosines are -1, 1, -1 and 1, so the signs cancel and the result is the
    // plain sum of the coefficients: a set that sums to 1 needs no scaling.
    return a0 - a1 * std::cos(t) + a2 * std::cos(2.0 * t) - a3 * std::cos(3.0 * t) +
           a4 * std::cos(4.0 * t);
}

// Odd, so that one sample falls exactly on the centre: index 100 is x = 100 / 200 = 0.5.
constexpr int kCheckPoints = 201;
// One float step just below 1 is about 6e-8, so a value rounded by one such step still passes.
constexpr double kCheckTolerance = 1e-7;

}  // namespace

double window_hann(double x) {
    return 0.5 * (1.0 - std::cos(2.0 * std::numbers::pi * x));
}

// The ends stay at 0.54 - 0.46 = 0.08, where Hann falls to 0.
double window_hamming(double x) {
    return cosineSum(x, 0.54, 0.46);
}

double window_blackman(double x) {
    return cosineSum(x, 0.42, 0.5, 0.08);
}

double window_nuttall(double x) {
    return cosineSum(x, 0.355768, 0.487396, 0.144232, 0.012604);
}

double window_blackmann_nuttall(double x) {
    return cosineSum(x, 0.3635819, 0.4891775, 0.1365995, 0.0106411);
}

double window_blackmann_harris(double x) {
    return cosineSum(x, 0.35875, 0.48829, 0.14128, 0.01168);
}

double window_flatTop(double x) {
    // The coefficients sum to 4.636 at the centre; the factor brings it to 1.
    constexpr double kCentreFactor = 1.0 / (1.0 + 1.93 + 1.29 + 0.388 + 0.028);
    return cosineSum(x, 1.0, 1.93, 1.29, 0.388, 0.028) * kCentreFactor;
}

void fillWindow(WindowFunction f, float* out, int points) {
    if (points <= 0) return;
    // Handled apart because points - 1 would be 0, and 0 / 0 would hand the window a NaN.
    if (points == 1) {
        out[0] = static_cast<float>(f(0.5));
        return;
    }
    // A double, so that i / last is not an integer division: five points give x = 0, 0.25, 0.5,
    // 0.75, 1.
    const double last = points - 1;
    for (int i = 0; i < points; ++i) out[i] = static_cast<float>(f(i / last));
}

// Function addresses and literals are constants, so the table is filled before the load-time check
// runs. An entry too few would leave a null function for the check to call.
const WindowCheck kWindowChecks[kWindowCount] = {
    {window_hann, "ALERT: ZT_math::window_hann window broken"},
    {window_hamming, "ALERT: ZT_math::window_hamming window broken"},
    {window_blackman, "ALERT: ZT_math::window_blackman window broken"},
    {window_nuttall, "ALERT: ZT_math::window_nuttall window broken"},
    {window_blackmann_nuttall, "ALERT: ZT_math::window_blackmann_nuttall window broken"},
    {window_blackmann_harris, "ALERT: ZT_math::window_blackmann_harris window broken"},
    {window_flatTop, "ALERT: ZT_math::window_flatTop window broken"},
};

bool checkWindows(const WindowCheck* checks, int count) {
    float w[kCheckPoints];
    constexpr int kCentre = kCheckPoints / 2;
    for (int n = 0; n < count; ++n) {
        fillWindow(checks[n].function, w, kCheckPoints);
        // Negated "less than", so that a NaN, for which the comparison is false, counts as broken.
        if (!(std::fabs(w[kCentre] - 1.0) < kCheckTolerance)) {
            ZT_STD::printv("Window center not 1, but %.10f instead", w[kCentre]);
            ZT_STD::printv("%s", checks[n].alert);
            return false;
        }
        // Pairs 0 with 200 up to 99 with 101; the centre has no partner.
        for (int k = 0; k < kCentre; ++k) {
            const float a = w[k], b = w[kCheckPoints - 1 - k];
            if (!(std::fabs(a - b) < kCheckTolerance)) {
                ZT_STD::printv("Window not symmetric - pos %d is %.7f vs %.7f", k, a, b);
                ZT_STD::printv("%s", checks[n].alert);
                return false;
            }
        }
    }
    return true;
}

namespace {
// The load-time check. Its result is kept only so that the call is not an
// expression without effect; nothing reads it.
[[maybe_unused]] const bool g_windowsChecked = checkWindows(kWindowChecks, kWindowCount);
}  // namespace

}  // namespace ZT_math
