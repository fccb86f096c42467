// Polyphase IIR half-band decimators: an interleaved stereo signal rendered
// at two or four times the host rate comes down to the host rate, split into
// a left and a right buffer. The voice engine decimates every voice with
// them at the end of its process call (2:1, or 4:1 at the higher quality);
// the stereo delay uses the 2:1 one.
//
// The half-band low-pass is two parallel chains of six first-order allpass
// sections in z^2 (branch A on the even input frames, branch B on the odd
// ones, delayed by one output position):
//
//     H(z) = 0.5 * ( A(z^2) + z^-1 B(z^2) ),   A, B = prod (c + z^-2) / (1 + c z^-2)
//
// One four-lane vector (L even, R even, L odd, R odd) carries both channels
// and both branches, so one pass of the six sections filters everything.
// Response of these coefficients: the closed form stays within 0.0055 dB of
// unity up to 0.248 of the high rate and at least 103.7 dB down from 0.255
// on; the float code measures 0.0053 dB and 103.4 dB (2:1), and relative to
// its middle rate the 4:1 cascade 0.0042 dB and 103.8 dB (see the tests).
//
// After the input falls silent the states decay through the denormal range
// for about 1,300 pairs (the slowest pole is 0.9878 per pair) before they
// reach zero; the render path's flush-to-zero guard keeps that cheap.
//
// Thread contract: any thread, the audio thread included. No allocation, no
// lock, no shared state: everything a call touches is its arguments. One
// state belongs to one signal; callers keep it between calls and zero it at
// a voice reset (HalfBandState{} or reset()).
#pragma once

namespace ZT_Polyphase {

// Allpass coefficients of the two branches, the same for every stage.
inline constexpr float kBranchA[6] = {0.036681503f, 0.274631768f, 0.561098993f,
                                      0.769741833f, 0.89226079f,  0.962094545f};
inline constexpr float kBranchB[6] = {0.136547625f, 0.423138618f, 0.677540064f,
                                      0.839889646f, 0.931541979f, 0.987816393f};

// State of one half-band stage: the previous input pair (v[0]) and the
// previous outputs of the six sections (v[1]..v[6]), each as the four lanes
// (L even, R even, L odd, R odd). Plain data, so that it can live in a
// voice's data block in the engine arena; all zeros is the rest state.
struct alignas(16) HalfBandState {
    float v[7][4] = {};

    void reset() { *this = HalfBandState{}; }
};

// 2:1. Consumes 2n stereo frames of `buffer` (interleaved L, R at the high
// rate) and writes n frames to `left` and `right`. The buffer is work
// space: its contents afterwards are unspecified (the reference filters in
// place, the vector code does not). n = 0 writes nothing and leaves the
// state as it was. Any alignment of any pointer is accepted; `left` and
// `right` must not overlap `buffer`.
void decimate2x(float* left, float* right, float* buffer, int n, HalfBandState& state);

// 4:1: two 2:1 stages in cascade, stage 1 at the quadruple rate, stage 2 at
// the double rate. Consumes 4n stereo frames, writes n. Same rules as
// decimate2x; the argument order (stage 2 before stage 1) is the caller
// convention of the voice engine.
void decimate4x(float* left, float* right, float* buffer, int n, HalfBandState& stage2,
                HalfBandState& stage1);

// Two signals' 2:1 stage in one pass of eight AVX2 lanes (the first
// signal's four, then the second's), for the voice engine's voices in
// pairs: each section's chain then carries two voices per instruction.
// Runs the stage over n input pairs of each buffer (2n stereo frames) and
// writes each position's four lanes back over the pair it came from
// (buffer floats 4m to 4m + 3, lanes 0 and 1 the unscaled stage output);
// split2x then writes what decimate2x writes, to the bit (the same
// operations, lane by lane, without fused multiply-adds). n = 0 leaves
// everything as it was. Only on a processor with AVX2 (the caller checks);
// the buffers must not overlap.
void stage2xPair(float* a, HalfBandState& stateA, float* b, HalfBandState& stateB, int n);

// left[m] = 0.5 buffer[4m], right[m] = 0.5 buffer[4m + 1] for m < n: the
// output of a buffer that stage2xPair has filtered.
void split2x(float* left, float* right, const float* buffer, int n);

}  // namespace ZT_Polyphase
