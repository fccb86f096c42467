/*
 * Turns measured filter tables into the coefficient curve of an engine, and keeps a separate
 * tuning table for engines that run without one. On the first path calibrate blends two tables for
 * the sample rate, and the resulting points become cubic segments in the caller's parameter block.
 * On the second, process calls record pitch, cutoff and coefficient, the hook copies them into the
 * matching tuning point, and tuneCutoff reads the table. The two paths share no data.
 */
#include "Instrument/Velmora_FilterCalibration.h"

#include <atomic>
#include <cmath>

#include "Instrument/Velmora_Ladder.h"
#include "Instrument/Velmora_OscParams.h"
#include "ZentrixFrame/ZT_Log.h"

namespace Velmora_FilterCalibration {

// The order must match the second index of kTables. blendPoints has the same rates written out as
// numbers, so a change here must be repeated there.
const float kReferenceRates[kRates] = {44100.0f, 48000.0f, 88200.0f, 96000.0f};

bool blendPoints(float rate, int32_t quality, Velmora_CalPoint out[kPoints + 1]) {
    if (quality != 0 && quality != 1) return false;
    int low;
    float t;
    // Picks the lower table and the blend weight: 46050 Hz gives table 0 and t = 0.5, while 36000
    // Hz gives t = -2.08, which extrapolates below the first table.
    if (rate < 48000.0f) {
        low = 0;
        t = (rate - 44100.0f) / 3900.0f;
    } else if (rate < 88200.0f) {
        low = 1;
        t = (rate - 48000.0f) / 40200.0f;
    } else {
        low = 2;
        t = (rate - 88200.0f) / 7800.0f;
    }
    const Velmora_CalPoint* a = kTables[quality][low];
    const Velmora_CalPoint* b = kTables[quality][low + 1];
    for (int i = 0; i < kPoints; ++i) {
        // x comes from the lower table alone, so both tables must use the same grid.
        out[i].x = a[i].x;
        out[i].y = a[i].y + (b[i].y - a[i].y) * t;
        out[i].z = a[i].z + (b[i].z - a[i].z) * t;
    }
    out[kPoints] = Velmora_CalPoint{0.0f, 0.0f, 0.0f};
    return true;
}

void buildCoefficientCurve(const Velmora_CalPoint* points, float* curve, float oversampledRate) {
    // Counting starts at 1 because the first point has x = 0 itself and would otherwise end the
    // list.
    int count = 1;
    while (count < kMaxPoints && points[count].x != 0.0f) ++count;

    // The offsets y - x, extended linearly from the measured range (z not
    // 0) to the points before and after it.
    float offset[kMaxPoints];
    int first = -1, last = -1;
    for (int i = 0; i < count; ++i) {
        offset[i] = points[i].y - points[i].x;
        if (points[i].z != 0.0f) {
            if (first < 0) first = i;
            last = i;
        }
    }
    if (first >= 0) {
        // Each step continues the line through the two points above: offsets of -4 and -3 at
        // points 7 and 8 give -5 at point 6 and -6 at point 5.
        for (int i = first; i > 0; --i) {
            const float next = i + 1 < count ? offset[i + 1] : offset[i];
            offset[i - 1] = 2.0f * offset[i] - next;
        }
        for (int i = last; i + 1 < count; ++i) {
            const float previous = i > 0 ? offset[i - 1] : offset[i];
            offset[i + 1] = 2.0f * offset[i] - previous;
        }
    }

    // The coefficient of every point's setting, by the formula the ladder
    // was measured with.
    float z[kMaxPoints];
    const float scale = Velmora_Ladder::angleScale(oversampledRate);
    for (int i = 0; i < count; ++i) {
        z[i] = Velmora_Ladder::coefficient(points[i].x + offset[i], scale);
    }
    // Repeats the end points, so the first and last segments have neighbours without reading
    // outside z.
    auto at = [&](int i) { return z[i < 0 ? 0 : (i >= count ? count - 1 : i)]; };
    for (int n = 0; n < count; ++n) {
        const float f = (at(n + 1) - at(n - 1)) * 0.5f;
        const float a = (at(n + 2) - at(n)) * 0.5f + 2.0f * (at(n) - at(n + 1)) + f;
        const float b = at(n) - at(n + 1) + f + a;
        float* s = curve + 4 * n;
        s[0] = a;
        s[1] = b;
        s[2] = f;
        s[3] = at(n);
    }
}

bool calibrate(Velmora_OscParams* params, float rate) {
    if (!params) {
        ZT_STD::printv("myParams== NULL");
        return false;
    }
    // Written as a negation so that a NaN rate is refused too.
    if (!(rate >= kMinRate)) {
        ZT_STD::printv("inSampleRate < 36000.f ");
        return false;
    }
    if (rate == params->calibratedRate && params->quality == params->calibratedQuality) {
        return false;
    }
    ZT_STD::printv("calibrate( float inSampleRate ) - %f", double(rate));
    // Recorded before blendPoints can refuse the quality, so repeating the same call answers false
    // instead of logging again.
    params->calibratedRate = rate;
    params->calibratedQuality = params->quality;
    Velmora_CalPoint points[kPoints + 1];
    if (!blendPoints(rate, params->quality, points)) return true;
    const float oversampled = rate * (params->quality == 0 ? 2.0f : 4.0f);
    buildCoefficientCurve(points, params->curve, oversampled);
    return true;
}

// ---------------------------------------------------------------- tuning table

namespace {

struct AtomicPoint {
    std::atomic<float> x{0.0f}, y{0.0f}, z{0.0f};
};

AtomicPoint g_tuning[kPoints];
std::atomic<float> g_recordedPitch{0.0f};
std::atomic<float> g_recordedCutoff{0.0f};
std::atomic<float> g_recordedCoefficient{0.0f};

constexpr auto kRelaxed = std::memory_order_relaxed;

// Before any engine was created the table is the identity as well.
struct IdentityAtLoad {
    // Without this the points would start at zero, and tuneCutoff would answer 0 for any cutoff
    // above 6.
    IdentityAtLoad() { resetTuningTable(); }
} g_identityAtLoad;

float tuningY(int i) {
    return g_tuning[i].y.load(kRelaxed);
}

}  // namespace

void resetTuningTable() {
    for (int i = 0; i < kPoints; ++i) {
        g_tuning[i].x.store(float(i) * kStep, kRelaxed);
        g_tuning[i].y.store(float(i) * kStep, kRelaxed);
        g_tuning[i].z.store(0.0f, kRelaxed);
    }
}

Velmora_CalPoint tuningPoint(int32_t index) {
    if (index < 0 || index >= kPoints) return {0.0f, 0.0f, 0.0f};
    const AtomicPoint& p = g_tuning[index];
    return {p.x.load(kRelaxed), p.y.load(kRelaxed), p.z.load(kRelaxed)};
}

float tuneCutoff(float cutoff) {
    // Keeps point i - 1 inside the table and hands a NaN back unchanged.
    if (!(cutoff > 6.0f)) return cutoff;
    const float c = cutoff < 168.0f ? cutoff : 168.0f;
    const float v = c * (1.0f / kStep);
    const int i = int(v);
    const float u = v - float(i);
    // At the limit (u = 0 at point 28) the point itself: nothing beyond the
    // table is read.
    if (u == 0.0f) return tuningY(i);
    // Each y is loaded once, so a concurrent hook call cannot change a value halfway through the
    // formula. Cutoff 63 reads points 9 to 12 at u = 0.5 and gives 63 on the identity table.
    const float y0 = tuningY(i - 1), y1 = tuningY(i), y2 = tuningY(i + 1), y3 = tuningY(i + 2);
    const float f = (y2 - y0) * 0.5f;
    const float a = (y3 - y1) * 0.5f + 2.0f * (y1 - y2) + f;
    const float b = y1 - y2 + f + a;
    return ((a * u - b) * u + f) * u + y1;
}

void recordPitch(float pitch) {
    g_recordedPitch.store(pitch, kRelaxed);
}
void recordCutoff(float cutoff) {
    g_recordedCutoff.store(cutoff, kRelaxed);
}
void recordCoefficient(float g) {
    g_recordedCoefficient.store(g, kRelaxed);
}

void applyTuningHook() {
    const float pitch = g_recordedPitch.load(kRelaxed);
    const float cutoff = g_recordedCutoff.load(kRelaxed);
    const float g = g_recordedCoefficient.load(kRelaxed);
    for (AtomicPoint& p : g_tuning) {
        // x stays on multiples of 6, so at most one point matches: pitch 60 sets point 10, 60.5
        // sets none.
        if (std::fabs(p.x.load(kRelaxed) - pitch) <= 0.001f) {
            p.y.store(cutoff, kRelaxed);
            p.z.store(g, kRelaxed);
        }
    }
}

}  // namespace Velmora_FilterCalibration
