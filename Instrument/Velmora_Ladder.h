// The voice engine's resonant four-pole ladder filter: one filter slot, one
// sample at the oversampled rate.
//
// Four trapezoidal one-pole stages with a soft saturator in front of each,
// global feedback through a two-state high-pass (20, 35 or 50 Hz) that keeps
// the loop free of DC, and the zero-delay feedback solved by a linear
// estimate of the ladder's output (e, then the high-passed q) that the
// feedback saturator is applied to. A trace of the voice's white noise
// (1e-4) enters with the input so that a self-oscillating filter starts, and
// keeps running, without any input.
//
// The coefficient g is the prewarped stage gain tan(w/2) of the cutoff,
// where the stage corner lies at half the nominal frequency
// 440 * 2^((cutoff - 69) / 12): that is where the ladder self-oscillates,
// so a nominal cutoff c sounds at 220 * 2^((c - 69) / 12) Hz, the pitch at
// which the oscillators play key c (they read their table twice per phase
// cycle of 110 * 2^((P - 69) / 12) Hz). Key follow 100 therefore tracks the
// oscillators. Below about 100 Hz the feedback high-pass pulls the pitch up
// and the saturation moves it a little everywhere; the calibration tables
// (Velmora_FilterCalibration.h) correct both, measured with this code by
// tools/VelmoraFilterCalibrate.cpp.
//
// This file is the filter core both the engine's per-sample path and the
// calibration measurement run, so that the measured tables fit the filter
// that plays. Square roots and divisions are exact (not estimates): the
// tables were measured with exact ones.
//
// Thread contract: any thread; the functions touch only their arguments.
#pragma once

#include <algorithm>
#include <cmath>
#include <numbers>

#include "ObjectLibrary/ZT_FastMath.h"

namespace Velmora_Ladder {

// The running state of one slot: the four stage memories and the two of
// the feedback high-pass. All zeros is the rest state (a voice reset).
struct State {
    float s1 = 0, s2 = 0, s3 = 0, s4 = 0;
    float t1 = 0, t2 = 0;
};

// One sample's outputs of a slot (already scaled by A^-1/4).
struct Outputs {
    float lp24, lp18, lp12, lp6, bp, hp;
};

// Constants of the coefficient formula: pi * 440 (the reference frequency
// times pi), the pitch of the reference, and the limit of the half angle
// (0.79, about 0.25 of the oversampled rate).
constexpr float kPi440 = 1382.3008f;
constexpr float kReferencePitch = 69.0f;
constexpr float kMaxHalfAngle = 0.79f;
// The feedback high-pass corners of FilterHP 0, 1 and 2.
constexpr float kHighPassCorners[3] = {20.0f, 35.0f, 50.0f};

// The engine's soft saturator: a cubic-quintic lift, then e / sqrt(1 + e^2).
inline float saturate(float x) {
    const float x2 = x * x;
    const float e = x * (1.0f + x2 * (0.16489087f + 0.00985468f * x2));
    return e / std::sqrt(1.0f + e * e);
}

// tan(y) to the fifth power: y + y^3/3 + 2 y^5 / 15 (0.003 % low at the
// largest half angle the formula allows).
inline float tanSeries(float y) {
    const float y2 = y * y;
    return y * (1.0f + y2 * (0.33333334f + 0.13333334f * y2));
}

// pi * 440 / oversampled rate, the constant a voice reset computes once.
inline float angleScale(float oversampledRate) {
    return kPi440 / oversampledRate;
}

// The half angle of a cutoff (semitones): 0.5 * min(scale * 2^((c - 69)/12),
// 0.79), scale from angleScale.
inline float halfAngle(float cutoff, float scale) {
    const float w = scale * ZT_FastMath::fastExp2((cutoff - kReferencePitch) * (1.0f / 12.0f));
    return 0.5f * std::min(w, kMaxHalfAngle);
}

// The uncalibrated coefficient of a cutoff.
inline float coefficient(float cutoff, float scale) {
    return tanSeries(halfAngle(cutoff, scale));
}

// The feedback high-pass coefficient h = 1 / (tan(pi f / rate) + 1) for
// FilterHP 0, 1 or 2 (other values take 50 Hz).
inline float highPassCoefficient(int filterHP, float oversampledRate) {
    const float corner = kHighPassCorners[(filterHP >= 0 && filterHP <= 2) ? filterHP : 2];
    return float(1.0 / (std::tan(double(corner) * std::numbers::pi / oversampledRate) + 1.0));
}

// The output scale A^(-1/4) of an input gain A.
inline float outputScale(float inputGain) {
    return 1.0f / std::sqrt(std::sqrt(inputGain));
}

// One sample of a slot: coefficient g, resonance k (0 and up; 1 is the
// edge of self-oscillation, 2 is resonance 100), high-pass coefficient h,
// input gain A and its output scale z = A^-1/4, the filter's input and the
// voice's white noise value.
inline Outputs tick(State& s, float g, float k, float h, float A, float z, float input,
                    float white) {
    const float G = 1.0f / (1.0f + g);
    const float x = white * 0.0001f + (k + 1.0f) * A * input;

    // The ladder's output for the current sample if the feedback were
    // linear, then the high-pass in front of the feedback saturator.
    const float e = ((((saturate(x) * g + s.s1) * G * g + s.s2) * G * g + s.s3) * G * g + s.s4) * G;
    const float eh = (e - s.t1) * h;
    const float gG = g * G;
    const float gG2 = gG * gG;
    const float q = (eh + s.t2) * h / (1.0f - 4.0f * k * gG2 * gG2 * h * h);
    const float q2 = q * q;
    const float qs = q * (1.0f + q2 * (0.16489087f + 0.00985468f * q2));
    const float u = x - 4.0f * k * qs / std::sqrt(1.0f + qs * qs);

    const float y1 = (4.0f * g * saturate(u * 0.25f) + s.s1) * G;
    const float y2 = (3.0f * g * saturate(y1 * (1.0f / 3.0f)) + s.s2) * G;
    const float y3 = (2.0f * g * saturate(y2 * 0.5f) + s.s3) * G;
    const float y4 = (g * saturate(y3) + s.s4) * G;
    s.s1 = 2.0f * y1 - s.s1;
    s.s2 = 2.0f * y2 - s.s2;
    s.s3 = 2.0f * y3 - s.s3;
    s.s4 = 2.0f * y4 - s.s4;

    const float a1 = (y4 - s.t1) * h;
    s.t1 = 2.0f * (y4 - a1) - s.t1;
    const float a2 = a1 - (a1 - s.t2) * h;
    s.t2 = 2.0f * a2 - s.t2;

    Outputs o;
    o.lp24 = y4 * z;
    o.lp18 = y3 * z;
    o.lp12 = y2 * z;
    o.lp6 = y1 * z;
    o.bp = (y1 - y2) * z;
    o.hp = (1.0f - k * 0.25f) * saturate((y1 - (u + y2) * 0.5f) * z);
    return o;
}

}  // namespace Velmora_Ladder
