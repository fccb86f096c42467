// What the engine of the curve and step editors' fixture offers, added to
// the fake view interface (FakeViewInterface.h): parameters the product's
// engine has no counterpart of (a step mode, the wave display's meters).
//
// - "STP": "Steps", a 512-byte step block (0x904) holding a sine over 16
//   steps with a falling tail; "Run", the played step (a meter 0..127 at
//   3); "Num", the 18-entry step-count list at 11 (16 steps); "Stairs",
//   "Line" and "Bars", step modes 0, 1 and 2; "WMode", a wave-mode meter at
//   0 (the wave display); "WPos" (0..1 at 0.6) and "WVal" (-1..1 at 0.4),
//   the wave display's position and value.
// - "SCL": "Scale", a 16-byte scale block (0x304): the key curve through
//   keys 36, 60, 72, 100 at 20, 100, 90, 127, the velocity curve through
//   velocities 10, 40, 90, 120 at 0, 60, 110, 127.
// - "MSG": "Env1" and "Env2", two 560-byte multi-stage envelope blocks
//   (0x504): Env1 a shape of 6 segments (an attack to 1, a decay, a
//   looped sustain from point 2 to 4, a release to 0) with bends and an
//   s-curve, Env2 the editor's default; "Phase1" and "Phase2", their
//   phases (meters 0..128 at 2.5 and 0).
// - "SEG": "Envelope", a 904-byte segment envelope block (plain type 4,
//   segmentFixtureBlock()).
// - "SEL": "RowA".."RowD", the segment selector's rows (integers 0..255
//   at 5, 255, 0, 0x81) and "PosA".."PosD", their positions (meters 0..7
//   at 2, 0, 7, -1).
// - "MPT": "Curve", an 8196-byte multipoint curve block (0x204,
//   multipointFixtureCurve()); "Waves", its 8192-byte wave values (0x404,
//   multipointFixtureRows()); "Select", the wave selector (float 0..15 at
//   2.25); "Mode" and "RowMode", editing modes (integers 0..3 at 0, the
//   points, and 3, the rows).
#pragma once

#include "ZT_View/Controls/Curves/ZT_MSEGBlock.h"
#include "ZT_View/Controls/Curves/ZT_MultipointBlock.h"
#include "ZT_View/Controls/Curves/ZT_SegmentEnvelopeBlock.h"

#include "ZentrixFrame/ZT_parameter.h"
#include "tests/support/FakeViewInterface.h"

#include <cmath>
#include <cstdint>
#include <string>

namespace ZT_Test {

// The envelope editors' test block: 6 segments (an attack to 1, a decay, a
// sustain looped from point 2 to point 4, a release to 0) with bends and
// an s-curve; levels in eighths, so that they fall on whole points of a
// 72-point-high area.
inline ZT_MSEGEnvelope multiStageFixtureBlock() {
    ZT_MSEGEnvelope e = ZT_MSEGEnvelope::makeDefault();
    e.numSegments = 6;
    e.loopStart = 2;
    e.loopEnd = 4;
    const ZT_MSEGPoint shape[7] = {{0, 0, 0, 0.5f},  {1, 1, 0, -0.4f},  {2.5f, 0.625f, 0.7f, 0},
                                   {4, 0.75f, 0, 0}, {5, 0.625f, 0, 0}, {7, 0.25f, 0, 0.3f},
                                   {9, 0, 0, 0}};
    for (int32_t i = 0; i < 7; ++i) e.points[i] = shape[i];
    return e;
}

// The segment envelope editors' test block: every shape, bends both ways,
// ratchets from 1 to 4 and segments of one to four steps (groups 0-1 of
// four steps, 2 and 3 split 2 + 2 and 1 + 3, 4-7 one step each).
inline ZT_SegmentEnvelopeBlock segmentFixtureBlock() {
    ZT_SegmentEnvelopeBlock b = ZT_SegmentEnvelopeBlock::makeDefault();
    const int32_t active[8] = {1, 0, 0, 0, 1, 0, 0, 0};
    for (int32_t i = 0; i < ZT_SegmentEnvelopeBlock::kSteps; ++i) {
        b.active[i] = i < 8 ? active[i] : (i < 16 ? int32_t(i % 4 == 0 || i == 10 || i == 13) : 1);
        b.shape[i] = i % 3;
        b.curve[i] = float(i % 5) * 0.4f - 0.8f;
        b.startLevel[i] = float((i * 5) % 8) / 7.0f;
        b.endLevel[i] = float((i * 3 + 2) % 8) / 7.0f;
        b.ratchet[i] = 1.0f + float(i % 7) * 0.5f;
    }
    return b;
}

// The multipoint editors' test curves: 6 points in every wave, the
// values of wave w swinging by (w + 1) / 16 with peaks, smooth and
// straight tensions by wave.
inline ZT_MultipointCurveBlock multipointFixtureCurve() {
    ZT_MultipointCurveBlock c = ZT_MultipointCurveBlock::makeDefault();
    c.count = 6;
    const float xs[6] = {0.0f, 0.125f, 0.25f, 0.5f, 0.625f, 0.875f};
    const float vs[6] = {0.0f, -1.0f, 0.5f, -0.5f, 0.75f, 0.25f};
    for (int32_t w = 0; w < ZT_MultipointCurveBlock::kWaves; ++w)
        for (int32_t i = 0; i < 6; ++i) {
            c.x[w][i] = xs[i];
            c.value[w][i] = vs[i] * float(w + 1) / 16.0f;
            c.tensionIn[w][i] = c.tensionOut[w][i] =
                w % 3 == 0 ? 1.0f / 3.0f : (w % 3 == 1 ? 0.0f : -0.5f);
        }
    return c;
}

// Row w: a sine of w + 1 cycles at amplitude 0.9.
inline ZT_MultipointWaveBlock multipointFixtureRows() {
    ZT_MultipointWaveBlock r;
    for (int32_t w = 0; w < ZT_MultipointCurveBlock::kWaves; ++w)
        for (int32_t k = 0; k < ZT_MultipointWaveBlock::kSamples; ++k)
            r.samples[w][k] = 0.9f * std::sin(6.2831853f * float((w + 1) * k) / 128.0f);
    return r;
}

// The step block: a sine over 16 steps with a falling tail.
inline void fixtureSteps(float (&block)[128]) {
    for (int32_t i = 0; i < 128; ++i)
        block[i] = i < 16 ? std::sin(static_cast<float>(i) * 0.3927f) * 0.8f
                          : 1.0f - static_cast<float>(i) / 64.0f;
}

// The scale block's four words (most significant byte first).
inline constexpr uint32_t kFixtureScaleWords[4] = {0x243C4864u, 0x14645A7Fu, 0x0A285A78u,
                                                   0x003C6E7Fu};

inline void addCurveParameters(FakeViewInterface& door) {
    const int32_t steps = door.addParameter("STP", "Steps", 0x904, 0, 512, 0);
    float block[128];
    fixtureSteps(block);
    door.view_setParameter(steps, block);
    door.addParameter("STP", "Run", k_meter, 0, 127, 3);
    door.addParameter("STP", "Num", k_integer, 0, 17, 11);
    door.addParameter("STP", "Stairs", k_integer, 0, 2, 0);
    door.addParameter("STP", "Line", k_integer, 0, 2, 1);
    door.addParameter("STP", "Bars", k_integer, 0, 2, 2);
    door.addParameter("STP", "WMode", k_meter, 0, 1, 0);
    door.addParameter("STP", "WPos", k_meter, 0, 1, 0.6f);
    door.addParameter("STP", "WVal", k_meter, -1, 1, 0.4f);
    const int32_t scale = door.addParameter("SCL", "Scale", 0x304, 0, 16, 0);
    door.view_setParameter(scale, const_cast<uint32_t*>(kFixtureScaleWords));
    const ZT_MSEGEnvelope env = multiStageFixtureBlock();
    const int32_t env1 = door.addParameter("MSG", "Env1", 0x504, 0, 560, 0);
    door.view_setParameter(env1, const_cast<ZT_MSEGEnvelope*>(&env));
    ZT_MSEGEnvelope plain = ZT_MSEGEnvelope::makeDefault();
    const int32_t env2 = door.addParameter("MSG", "Env2", 0x504, 0, 560, 0);
    door.view_setParameter(env2, &plain);
    door.addParameter("MSG", "Phase1", k_meter, 0, 128, 2.5f);
    door.addParameter("MSG", "Phase2", k_meter, 0, 128, 0);
    const ZT_SegmentEnvelopeBlock segments = segmentFixtureBlock();
    const int32_t seg = door.addParameter("SEG", "Envelope", k_complex, 0, 904, 0);
    door.view_setParameter(seg, const_cast<ZT_SegmentEnvelopeBlock*>(&segments));
    const char* const rows[4] = {"A", "B", "C", "D"};
    const float values[4] = {5, 255, 0, 0x81}, positions[4] = {2, 0, 7, -1};
    for (int32_t r = 0; r < 4; ++r) {
        door.addParameter("SEL", (std::string("Row") + rows[r]).c_str(), k_integer, 0, 255,
                          values[r]);
        door.addParameter("SEL", (std::string("Pos") + rows[r]).c_str(), k_meter, -1, 7,
                          positions[r]);
    }
    const ZT_MultipointCurveBlock curve = multipointFixtureCurve();
    const int32_t curveIndex = door.addParameter("MPT", "Curve", 0x204, 0, 8196, 0);
    door.view_setParameter(curveIndex, const_cast<ZT_MultipointCurveBlock*>(&curve));
    const ZT_MultipointWaveBlock waveRows = multipointFixtureRows();
    const int32_t rowsIndex = door.addParameter("MPT", "Waves", 0x404, 0, 8192, 0);
    door.view_setParameter(rowsIndex, const_cast<ZT_MultipointWaveBlock*>(&waveRows));
    door.addParameter("MPT", "Select", k_float, 0, 15, 2.25f);
    door.addParameter("MPT", "Mode", k_integer, 0, 3, 0);
    door.addParameter("MPT", "RowMode", k_integer, 0, 3, 3);
}

}  // namespace ZT_Test
