// Velmora_Osc: the instrument's voice engine ("PhsIV: Pulsemire"), one
// module that renders the whole sound of one voice per call.
//
// Inside sits a fixed modular synthesizer: four oscillators, four ladder
// filters, four mixers, two inverters and rectifiers, two lags of two lanes,
// a four-lane step sequencer morphing between eight snapshots, a quantiser,
// a sample-and-hold and two noises. Every unit writes one of 75 internal
// sources and every input is a selector of one of them, so a patch is a
// wiring. The units' parameters are declared by the parameter modules under
// the engine (oscillators, filters, mixers, lags, the sequencer), which all
// write into the engine's parameter block (Velmora_OscParams).
//
// Tuning. The oscillator phase of key P runs at 110 * 2^((P - 69) / 12) Hz
// and the wave table is read twice per phase cycle (the fractal shaper's
// two halves), so key P sounds at 220 * 2^((P - 69) / 12) Hz: A at key 69
// sounds 220 Hz, the pitch the default transposition (-12, then +12 when
// the pitch is stored) puts on MIDI key 69. The filters use the same
// scale: a nominal cutoff c self-oscillates at 220 * 2^((c - 69) / 12) Hz
// after calibration (Velmora_FilterCalibration.h), so key follow 100 plays
// the filter at the oscillators' pitch.
//
// Process variants: before a sample rate is known (below 1 Hz) the
// uncalibrated one, which computes filter coefficients by formula through
// the process-wide tuning table; afterwards the calibrated one, which reads
// the coefficient curve calibrate builds for the rate and quality. Each
// exists on both vector paths (SSE2, and AVX2 with FMA where the processor
// has them: Velmora_VectorPath.h).
//
// Thread contract:
//   main thread   construction (builds the tuning table), the parameter
//                 records, getProcessFunction, getProcessData,
//                 destruction;
//   audio thread  the process functions and the voice pairing,
//                 receiveGate and setLaneGate (gate
//                 events, the sequencer's lanes), lookupByText from the
//                 envelopes, prepare inside the engine's reset and
//                 calibrate after a rate change;
//   either        parameterChanged (the FiltPr hook) on the thread that
//                 sets the parameter. The free-running phases and the
//                 display area are written without a lock (the editor reads
//                 the display meters; it may see a partly updated display).
#pragma once

#include <atomic>
#include <cstdint>

#include "Instrument/Velmora_OscPairs.h"
#include "Instrument/Velmora_OscParams.h"
#include "Instrument/Velmora_OscVoice.h"
#include "Instrument/Velmora_VectorPath.h"
#include "ZentrixFrame/ZT_AudioObject.h"

class ZT_TapMaps;

class Velmora_Osc : public ZT_AudioObject {
public:
    static constexpr int32_t kParameterCount = 37;
    static constexpr int32_t kDisplayFloats = 288;
    static constexpr int32_t kDisplayValues = 0;      // 16 interpolated step values
    static constexpr int32_t kDisplayMarks = 16;      // 16 step-hit marks
    static constexpr int32_t kDisplaySnapshots = 32;  // 8 snapshots x 16 steps
    enum Parameter : int32_t {
        kKeySrc,
        kVtoS,
        kVtoD,
        kVSrc,
        kQtz1,
        kQtz1S,
        kOutSrc1,
        kOutSrc2,
        kCVSrc1,
        kCVSrc2,
        kFiltLk,
        kFiltSat,
        kQly,
        kInvSrc1,
        kInvSrc2,
        kRecSrc1,
        kRecSrc2,
        kFiltHP,
        kFiltPr,
        kFTTmp,
        kSHSrc1,
        kSHTrg1,
        kWSeq,
        kMap1,
        kMap2,
        kMap3,
        kMap4,
        kMM1Src,
        kMM2Src,
        kRp1Src,
        kRp2Src,
        kOut1B,
        kOut2B,
        kRandSrc,
        kAltSrc,
        kStkSrc,
        kCmap,
    };
    // Internal sources that the set-up and the sequencer name.
    enum Source : int32_t {
        kNone = 0,
        kCurrent = 1,
        kPink = 2,
        kWhite = 3,
        kSeq4 = 28,
        kSeq16 = 31,
        kADSR1 = 32,
        kModWheel = 36,
        kPitchWheel = 37,
        kVelocity = 38,
        kKey1 = 39,
        kPressure = 40,
        kBreath = 41,
        kGate = 42,
        kXPress = 43,
        kLFO1Tri = 52,
        kLFO2Tri = 53,
        kLFO1Sqr = 56,
        kLFO2Sqr = 57,
        kLFO1Rnd = 58,
        kLFO2Rnd = 59,
        kMap1Source = 66,
        kMap2Source = 67,
        kRamp1 = 68,
        kRamp2 = 69,
        kKey2 = 70,
        kNotAvailable = 71,
        kRandom = 72,
        kAlternate = 73,
        kStackIndex = 74,
    };

    // `tapMaps`: the modulation mapper's tables (the first map choice).
    // Builds the process-wide tuning table.
    Velmora_Osc(ZT_AudioMan* audioMan, const char* name, const ZT_TapMaps* tapMaps = nullptr);
    ~Velmora_Osc() override;
    void setTapMaps(const ZT_TapMaps* first, const ZT_TapMaps* second = nullptr);

    // ---- ZT_AudioObject ----
    int32_t getDataSize() override { return kVelmoraVoiceBytes; }
    int32_t getStateSize() override { return int32_t(sizeof(Velmora_OscParams)); }
    ZT_parameter* getParameterInfo(int32_t index) override;
    int32_t getValueStrings(int32_t index, const ZT_ValueName*& names) override;
    void* getParameterAddress(int32_t index) override;
    void parameterChanged(int32_t& index, float& value, float& sampleRate) override;
    // Below 1 Hz the uncalibrated variant; otherwise calibrates for
    // max(rate, 36 kHz) and answers the calibrated one.
    ZT_ProcessFunction getProcessFunction(ZT_RenderInfo* renderContext) override;
    bool runsInModulationPass() override { return false; }
    void prepare() override;
    void getModSourceInfo(int32_t index, ZT_ModSourceInfo* entry) override;
    int32_t getChoiceCount() override { return kVelmoraSources; }
    const ZT_ValueName* getChoiceNames() override;
    void* getProcessData(ZT_RenderInfo* renderContext) override;
    // "GateOn V:%d|M:%d": the lane value of a voice (masks 1, 2, 4, 8 lanes
    // 0 to 3; 3 lane 3).
    bool lookupByText(const char* text, float* value) override;
    using ZT_AudioObject::handleEvent;
    void handleEvent(int32_t voice, int32_t type, float value, float pitch,
                     ZT_RenderInfo* renderInfo) override;

    // ---- own operations ----
    // A gate on (state 1) closes the voice's lane gates and resets it.
    virtual void receiveGate(int32_t voice, int32_t state);
    // Sends 80 (on) or 81 (off) with the lane mask 1 << lane when the lane's
    // gate changes.
    virtual void setLaneGate(int32_t state, int32_t voice, int32_t lane);
    // Calibrates the filter curve for `rate` (Velmora_FilterCalibration).
    virtual bool calibrate(float rate);

    // The process functions (Velmora_OscSetup.cpp): the calibrated or the
    // uncalibrated variant on a vector path. getProcessFunction hands out
    // the one of the path Velmora_VectorPaths::active() names.
    static ZT_ProcessFunction processFunction(bool calibrated, Velmora_VectorPath path);
    // Whether a call over these slices renders anything (1 to 4 slices
    // within the chunk).
    static bool plays(int32_t firstUnit, int32_t unitCount);
    // The voice pairing while the engine plays on the paired path
    // (Velmora_OscPairs.h): for calls through either paired process
    // function.
    ZT_VoicePairing* pairingFor(const ZT_RoutingRecord& record) override;

    // ---- inspection and the sequencer module ----
    Velmora_OscParams* params() const { return reinterpret_cast<Velmora_OscParams*>(m_stateBlock); }
    Velmora_OscVoice* voice(int32_t v) const;
    float* display() { return m_display; }
    float* displayPosition() { return &m_displayPosition; }
    int64_t& displayCounter() { return m_displayCounter; }
    // The free-running phases: a voice whose oscillator resets by "catch"
    // starts from them; the signal path stores each rendered voice's phases
    // (accumulator plus Phase, wrapped) at the end of its call.
    float freePhase(int32_t slot) const { return m_freePhase[slot & 3]; }
    void setFreePhase(int32_t slot, float phase) { m_freePhase[slot & 3] = phase; }
    static int32_t liveInstances() { return s_live.load(); }

private:
    template <bool Calibrated, Velmora_VectorPath Path>
    static void process(int32_t first, int32_t count, ZT_RoutingRecord* record, ZT_RenderInfo* ri);
    friend struct Velmora_OscRender;

    char m_wireSequence[2048] = {};
    char m_colourMap[2048] = {};
    const ZT_TapMaps* m_tapMaps[2] = {};
    Velmora_OscPairs m_pairs{*this};
    float m_freePhase[4] = {};
    float m_display[kDisplayFloats] = {};
    int64_t m_displayCounter = 0;
    float m_displayPosition = 0.0f;
    static std::atomic<int32_t> s_live;
};
