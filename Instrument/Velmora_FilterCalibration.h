// Filter calibration: from a nominal cutoff pitch to the ladder coefficient
// whose self-oscillation sounds at that pitch.
//
// The ladder (Velmora_Ladder.h) sounds about where its formula puts it from
// the middle up, but its feedback high-pass pulls low cutoffs up (4.5
// semitones at cutoff 42, about 46 Hz) and its saturation pulls high ones
// down a little (0.3 to 0.45 semitones at cutoff 126). Eight measured
// tables, one per quality (two or four times oversampled) and reference rate
// (44.1, 48, 88.2 and 96 kHz), hold for nominal cutoffs x = 0, 6, ... 174
// the setting y whose self-oscillation sounds at x; z marks the measured
// points (it is the coefficient of y; outside x = 42 .. 126 y = x and
// z = 0). tools/VelmoraFilterCalibrate.cpp measured them with the engine's
// own ladder and writes Velmora_CalibrationTables.cpp.
//
// calibrate blends the two tables around the sample rate (linearly, and
// beyond 44.1 or 96 kHz by extrapolation), extends the offset y - x of the
// measured range linearly to the unmeasured points, and builds the
// coefficient curve: one Catmull-Rom segment per 6 semitones through the
// coefficients of the y values, which the calibrated process variant reads
// per sample (curveValue).
//
// Before a sample rate is known the uncalibrated variant takes the formula
// and corrects the cutoff through a process-wide tuning table (identity
// until a developer fills points through the FiltPr hook, which records the
// cutoff and coefficient the engine used at the pitch oscillator 1 plays).
//
// Thread contract: calibrate and buildCoefficientCurve write only their
// destination (the engine's parameter block) and run on the thread that
// prepares the engine or, after a rate change, on the audio thread; they
// allocate nothing. The tuning table and the recorded values are
// process-wide relaxed atomics: any thread, and a reader during a hook call
// may see a mix of old and new points.
#pragma once

#include <cstdint>

struct Velmora_OscParams;

struct Velmora_CalPoint {
    float x, y, z;
};

namespace Velmora_FilterCalibration {

constexpr int kPoints = 30;      // x = 0, 6, ... 174
constexpr int kSegments = 90;    // room of the curve in the parameter block
constexpr int kMaxPoints = 150;  // buildCoefficientCurve counts at most this many
constexpr float kStep = 6.0f;    // semitones per point and segment
constexpr float kMinRate = 36000.0f;
constexpr float kMaxCutoff = 150.0f;

// Reference rates of the tables: 44100, 48000, 88200, 96000.
constexpr int kRates = 4;
extern const float kReferenceRates[kRates];
// The measured tables, [quality][reference rate][point].
extern const Velmora_CalPoint kTables[2][kRates][kPoints];

// The 30 points for `rate` and `quality` (0 or 1) followed by a point of
// zeros that ends the list; false for any other quality.
bool blendPoints(float rate, int32_t quality, Velmora_CalPoint out[kPoints + 1]);

// Builds the coefficient curve of a point list (ended by a point after the
// first whose x is 0, at most kMaxPoints) for the oversampled rate: as many
// segments (a, b, f, d) as points. The points are not changed.
void buildCoefficientCurve(const Velmora_CalPoint* points, float* curve, float oversampledRate);

// The coefficient of a cutoff from a curve: cutoff limited to 0 .. 150,
// segment floor(cutoff / 6) at the fraction.
inline float curveValue(const float* curve, float cutoff) {
    float c = cutoff < 0.0f ? 0.0f : (cutoff > kMaxCutoff ? kMaxCutoff : cutoff);
    if (!(c == c)) c = 0.0f;
    const float u = c * (1.0f / kStep);
    const int32_t i = int32_t(u);
    const float t = u - float(i);
    const float* s = curve + 4 * i;
    return ((s[0] * t - s[1]) * t + s[2]) * t + s[3];
}

// Calibrates the engine's parameter block for `rate` at its quality:
// logs and answers false without a block ("myParams== NULL") or below
// 36 kHz ("inSampleRate < 36000.f "), answers false when rate and quality
// are those already calibrated; otherwise logs "calibrate( float
// inSampleRate ) - %f", records rate and quality, builds the curve (a
// quality without tables keeps the old curve) and answers true.
bool calibrate(Velmora_OscParams* params, float rate);

// ---- uncalibrated variant: the process-wide tuning table ----

// Resets the table to the identity (x = y = 0, 6, ... 174, z = 0); the
// engine does it when it is created.
void resetTuningTable();
Velmora_CalPoint tuningPoint(int32_t index);
// A cutoff above 6 through the table (Catmull-Rom on y, limited to 168);
// others unchanged.
float tuneCutoff(float cutoff);

// Values every process call records for the hook: oscillator 1's pitch,
// filter 1's cutoff (before the link) and coefficient.
void recordPitch(float pitch);
void recordCutoff(float cutoff);
void recordCoefficient(float g);
// The FiltPr hook: every point whose x lies within 0.001 of the recorded
// pitch takes the recorded cutoff as y and coefficient as z.
void applyTuningHook();

}  // namespace Velmora_FilterCalibration
