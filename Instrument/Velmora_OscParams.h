// Velmora_OscParams: the voice engine's parameter block (its state block in
// the engine arena, 2,448 bytes).
//
// The engine's own parameters and those of its parameter modules (the
// oscillators, filters, mixers, lags and the sequencer) all write into this
// one block; each module owns one column ([4] = one element per oscillator,
// filter or mixer slot) and the engine's process function reads the whole
// block. Every field is 32 bits (selectors and lists as int32, continuous
// values as float), except the two tap-map pointers. The order is fixed:
// patches store values by parameter, but the per-sample path and the tests
// rely on the layout, which the checks at the end hold.
//
// Selectors of the 75 internal sources hold a source index (0 = none);
// the modulation-row fields (item 15) hold modulation-source numbers of the
// render record's lanes.
#pragma once

#include <cstddef>
#include <cstdint>

class ZT_TapMaps;

struct Velmora_OscParams {
    // 1. oscillator tuning and start phase
    int32_t tuneMode[4];  // TMode: 0 semitone, 1 overtone, 2 undertone, 3 hertz, 4 clocked
    float tune[4];        // Tune
    int32_t fineType[4];  // FineTy: 0 cents, 1 "5 Hertz", 2 beats, 3 multiply
    float fine[4];        // Fine
    float phase[4];       // Phase (percent of a cycle)
    int32_t reset[4];     // Reset: 0 random, 1 gate, 2 catch
    // 2. wave table of each oscillator: 0 the cosine, 1 the first tap maps
    int32_t map[4];
    // 3.
    int32_t reserved3[4];
    // 4. modulation, level, phase distortion and fractal shaper
    float pmDepth[4];      // PMDpt
    int32_t pmRes[4];      // PMRes
    float fmDepth[4];      // FMDpt
    int32_t fmRes[4];      // FMRes
    float volume[4];       // Vol
    float vmDepth[4];      // VMDpt
    int32_t pdWave1[4];    // PDWv1
    int32_t pdWave2[4];    // PDWv2 (0 = same as PDWv1)
    float pdValue[4];      // PDVal
    float pdDepth[4];      // PDDpt
    int32_t fractType[4];  // FType
    float fractValue[4];   // FVal
    float fractDepth[4];   // FDpt
    // 5. lag times: lag 1 attack, lag 1 release, lag 2 attack, lag 2 release
    float lagTimes[4];
    // 6. mixer gains
    float gain12[4];
    float gain34[4];
    // 7. filter settings
    float filterInputGain[4];  // the filter module's FMDpt ("InputGain")
    float cutoff[4];
    float filterModDepth1[4];  // FMDpt1
    float filterModDepth2[4];  // FMDpt2
    float keyFollow[4];        // KeyFol
    float resonance[4];        // Res
    float resModDepth[4];      // ResDpt
    // 8. the coefficient curve: 90 segments of (a, b, f, d)
    float curve[90 * 4];
    // 9. oscillator source selectors
    int32_t pmSource[4];     // PMSrc
    int32_t fmSource[4];     // FMSrc
    int32_t pdSource[4];     // PDSrc
    int32_t volSource[4];    // VMSc
    int32_t fractSource[4];  // FSrc
    // 10. lag inputs: lag 1 lane A, lag 1 lane B, lag 2 lane A, lag 2 lane B
    int32_t lagInputs[4];
    // 11. mixer inputs
    int32_t in1A[4];
    int32_t in1B[4];
    int32_t inRM[4];
    int32_t in2A[4];
    int32_t in2B[4];
    // 12. filter inputs and the DC-block switch
    int32_t filterInput[4];   // the filter module's FMSrc ("Input")
    int32_t filterInputB[4];  // FBSrc
    int32_t filterMod1[4];    // FMSrc1
    int32_t filterMod2[4];    // FMSrc2
    int32_t resSource[4];     // ResSrc
    int32_t dcBlock[4];       // DCBlk
    // 13. the engine's own selectors
    int32_t outSrc1, outSrc2, out1B, out2B;
    int32_t cvSrc1, cvSrc2;
    int32_t invSrc1, invSrc2;
    int32_t recSrc1, recSrc2;
    // 14.
    int32_t morphSource;      // the sequencer's SnMS
    int32_t quantiserSource;  // Qtz1S
    int32_t shSource;         // SHSrc1
    int32_t shTrigger;        // SHTrg1
    int32_t reserved14[2];
    // 15. modulation rows of the voice (modulation-source numbers)
    int32_t keyRow;         // KeySrc (Key1; Key2 one row further)
    int32_t vibratoRow;     // VtoS
    float vibratoDepth;     // VtoD
    int32_t cvRow;          // the engine's own first source number (CV1)
    int32_t envelopeRow;    // 13
    int32_t modWheelRow;    // 1
    int32_t pitchWheelRow;  // 2
    int32_t velocityRow;    // VSrc
    int32_t randomRow;      // RandSrc
    int32_t alternateRow;   // AltSrc
    int32_t stackRow;       // StkSrc
    int32_t pressureRow;    // VSrc + 1
    int32_t breathRow;      // 3
    int32_t expressionRow;  // 4
    int32_t gateRow;        // 5
    int32_t map1Row;        // MM1Src
    int32_t map2Row;        // MM2Src
    int32_t ramp1Row;       // Rp1Src
    int32_t ramp2Row;       // Rp2Src
    // 16.
    int32_t quality;         // Qly: 0 two times oversampled, else four times
    int32_t filterHP;        // FiltHP: feedback high-pass 20, 35, 50 Hz
    int32_t filterPreShape;  // FiltPr (the tuning-table hook)
    float tempFilterTune;    // FTTmp (stored only)
    int32_t filterLink;      // FiltLk: 0 cutoff, 1 offset, 2 spread
    int32_t filterSat;       // FiltSat (stored only)
    // 17. 1 while the uncalibrated process variant is in use
    int32_t uncalibrated;
    // 18. sequencer settings
    int32_t seqTime;         // Time: 0 "1/16", 1 "1/1", 2 "1s"
    float seqDivide;         // Div
    int32_t seqGate;         // gate: 0 free, 1 sync, 2 gate
    int32_t seqMultiply[4];  // Mul1 to Mul4
    float seqMorph;          // SnMo
    float seqMorphDepth;     // SnMD
    // 19.
    float quantiserSteps;  // Qtz1
    // 20. the tap maps of the map choices 1 and 2 (the second is none in
    // this product)
    const ZT_TapMaps* tapMaps[2];
    int32_t reserved20[2];
    // 21.
    float calibratedRate;
    int32_t calibratedQuality;
};

static_assert(sizeof(Velmora_OscParams) == 2448);
static_assert(offsetof(Velmora_OscParams, curve) == 124 * 4);
static_assert(offsetof(Velmora_OscParams, pmSource) == 484 * 4);
static_assert(offsetof(Velmora_OscParams, keyRow) == 568 * 4);
static_assert(offsetof(Velmora_OscParams, tapMaps) == 604 * 4);
static_assert(offsetof(Velmora_OscParams, calibratedRate) == 610 * 4);
