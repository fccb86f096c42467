// ZT_Lfo: the framework's low-frequency oscillator, run once per voice
// under a voice circuit ("LFO1: LFO1" in the product).
//
// It writes modulation values (one per 4 frames) onto its lanes, broadcasts
// gate messages on its cycle edges (80 gate on, 81 gate off; the envelopes
// can take them as a trigger) and shows its value in a meter parameter.
//
// Configurations, fixed at construction:
//   multi-output (the product's): four outputs at once (triangle, square,
//     random, sine) shaped by a symmetry, with swing that lengthens the
//     first cycle of each pair: the phase runs over two cycles, [0, 2);
//   single waveform: one output of eight waves, by one of three processes
//     (0 block rate with a smoother, 1 per value, 2 four values at a time);
//   extended (the product's): delay and fade-in after a trigger, depth
//     modulation, a rate offset and frequency modulation; the trigger modes
//     sync, gate, single (one LFO shared by all voices) and random;
//   without extended: restart every N bars; free/gate: the trigger offers
//     "free" and "gate" only.
//
// Rates: Sync values below 0 are free rates (10, 1, 0.1 Hz); from 0 up they
// are cycles per quarter note and follow the tempo. The phase step per value
// is limited to 0.1 cycles (1,200 Hz at 48 kHz). A tempo of 0 (or less)
// stops the synced rates; the alignment to the song position then starts
// the cycle at its beginning instead of dividing by the tempo.
//
// Single trigger mode: all voices share voice 0's record; per chunk each
// slice is computed once, by the first voice that needs it, and the other
// voices copy it, so all voices carry identical values and exactly one gate
// message per edge goes out, to all voices.
//
// Thread contract:
//   main thread   construction and the configuration setters (before
//                 rendering), getParameterInfo and getValueStrings (they
//                 read constant tables built once, thread-safely, and write
//                 the module's own record copy);
//   audio thread  the process functions, gateEvent, sendGate, prepare
//                 inside the engine's reset, messages 82 and 83. The engine's
//                 random generator is drawn without a lock, as by every
//                 module. Nothing is locked or allocated.
#pragma once

#include <cstdint>

#include "ObjectLibrary/ZT_SharedSlices.h"
#include "ZentrixFrame/ZT_AudioObject.h"

class ZT_Lfo : public ZT_AudioObject {
public:
    enum Parameter : int32_t {
        kSync,
        kTrig,
        kWave,  // Sym in the multi-output configuration
        kPhse,
        kVMet,
        kPolar,
        kSwing,
        kDly,
        kDMS1,
        kDMD1,
        kRate,
        kFMS1,
        kFMD1,
        kParameterCount
    };
    static constexpr int32_t kSym = kWave;
    static constexpr int32_t kBasicParameterCount = 7;  // without the extended switch
    enum Trigger : int32_t { kSyncTrigger, kGateTrigger, kSingleTrigger, kRandomTrigger };
    enum Output : int32_t { kTriangle, kSquare, kRandom, kSine };
    static constexpr int32_t kSyncValues = 27;  // Sync -3 .. 23

    // The parameter block (the module's state block).
    struct Params {
        int32_t sync, trig, wave;
        float sym, phase;
        int32_t firstSource;
        int32_t polar;
        uint8_t extended, padding1[3];
        uint8_t multiOutput, padding2[3];
        float delay, depthAmount;
        int32_t depthSource;
        float rate, fmAmount;
        int32_t fmSource;
        int32_t depthCurve;
        float fadeTimeScale, delayTimeScale;
        int32_t fadeCurve;
        float swing;
    };
    static_assert(sizeof(Params) == 80);

    // One voice's record.
    struct Voice {
        double phase;  // cycles: [0, 2) multi-output, else [0, 1)
        float fadeLevel;
        uint32_t slicesSinceTrigger;
        int32_t barCounter;
        float lastOutput;                      // process mode 0
        float smoothVelocity, smoothPosition;  // process mode 0
        float random[4];                       // previous, next, two queued; each in [-1, 1)
        int32_t halfCycle;
        int32_t alignRequest;
        double previousPosition;  // cycle position (multi-output) or end position (modes 1, 2)
        float outputs[4];
        float cache[64];    // single mode: 4 outputs x 16 values
        double swingSplit;  // -1 when not latched
        float latchedSym;   // -1 takes the parameter
        uint8_t lastGate;
    };
    static constexpr int32_t kDataSize = 384;
    static_assert(sizeof(Voice) <= kDataSize);

    // `name` "short: long"; the product builds the extended multi-output
    // form.
    ZT_Lfo(ZT_AudioMan* audioMan, const char* name, bool extended = true, bool multiOutput = true);
    ~ZT_Lfo() override;

    // ---- configuration (main thread, before engage) ----
    void setProcessMode(int32_t mode) { m_processMode = mode; }
    void setDepthCurve(int32_t curve) { m_depthCurve = curve; }
    void setSquareStartsHigh(bool on) { m_squareStartsHigh = on; }
    void setFadeTimeScale(float seconds) { m_fadeTimeScale = seconds; }
    void setDelayTimeScale(float seconds) { m_delayTimeScale = seconds; }
    void setFadeCurve(float curve) { m_fadeCurve = curve; }
    // The three single-waveform processes do not support it: a module built
    // with both stops the program ("NOT IMPLEMENTED IN THIS LFO PROC") when
    // its process function is asked for.
    void setFreeGateMode(bool on) { m_freeGate = on; }

    // ---- ZT_AudioObject ----
    void receiveMessage(ZT_Object* sender, int32_t id, int32_t argument, void* data) override;
    int32_t getDataSize() override { return kDataSize; }
    int32_t getStateSize() override { return int32_t(sizeof(Params)); }
    ZT_parameter* getParameterInfo(int32_t index) override;
    int32_t getValueStrings(int32_t index, const ZT_ValueName*& names) override;
    void* getParameterAddress(int32_t index) override;
    ZT_ProcessFunction getProcessFunction(ZT_RenderInfo* renderContext) override;
    void prepare() override;
    void getModSourceInfo(int32_t index, ZT_ModSourceInfo* entry) override;
    void* getProcessData(ZT_RenderInfo* renderContext) override;
    using ZT_AudioObject::handleEvent;
    void handleEvent(int32_t voice, int32_t type, float value, float pitch,
                     ZT_RenderInfo* renderInfo) override;
    // True in single trigger mode (no caller in this system).
    bool runsAsSingleVoice();

    // Trigger handling: gate event types 1 (start) and 3 (continuation).
    void gateEvent(int32_t voice, int32_t type, float velocity, float pitch,
                   ZT_RenderInfo* renderInfo);
    // Broadcasts the gate state of a voice (80 high, 81 low) when it changed
    // or when forced.
    void sendGate(bool high, int32_t voice, bool force);

    // ---- the process functions ----
    static void processMulti(int32_t firstUnit, int32_t unitCount, ZT_RoutingRecord* record,
                             ZT_RenderInfo* renderInfo);
    static void processPerValue(int32_t firstUnit, int32_t unitCount, ZT_RoutingRecord* record,
                                ZT_RenderInfo* renderInfo);
    static void processVector(int32_t firstUnit, int32_t unitCount, ZT_RoutingRecord* record,
                              ZT_RenderInfo* renderInfo);
    static void processBlockRate(int32_t firstUnit, int32_t unitCount, ZT_RoutingRecord* record,
                                 ZT_RenderInfo* renderInfo);

    // Cycles per quarter note of a Sync value from 0 up, or Hz below 0.
    static float syncRate(int32_t sync);

    // ---- inspection ----
    Params* params() const { return reinterpret_cast<Params*>(m_stateBlock); }
    Voice* voice(int32_t v) const;
    float getValueMeter() const { return m_valueMeter; }
    float getSmoothingCoefficient() const { return m_smoothing; }
    bool isFirstLfo() const;

private:
    // Runs compute(voice record, first slice, slice count, shared reset) for
    // one call: on the voice's own record, or in single trigger mode on the
    // shared record (voice 0's) for the slices no voice has computed yet in
    // this chunk, copying the others from the shared cache.
    template <class Compute>
    void runCall(ZT_RoutingRecord* record, ZT_RenderInfo* ri, int32_t first, int32_t count,
                 int32_t outputs, Compute&& compute);
    void computeMulti(const Params& p, Voice& v, int32_t voiceNumber, int32_t first, int32_t count,
                      ZT_RenderInfo* ri);
    template <int Mode>
    static void processSingle(int32_t firstUnit, int32_t unitCount, ZT_RoutingRecord* record,
                              ZT_RenderInfo* renderInfo);
    template <int Mode>
    void computeSingle(const Params& p, Voice& v, int32_t voiceNumber, int32_t first, int32_t count,
                       bool sharedReset, ZT_RenderInfo* ri);
    void computeBlockRate(const Params& p, Voice& v, int32_t voiceNumber, int32_t first,
                          int32_t count, ZT_RenderInfo* ri);
    template <int Mode>
    float wave(const Params& p, Voice& v, double x);
    // The gate messages of the single-waveform processes (no dedupe).
    void broadcastGate(const Params& p, Voice& v, bool high, int32_t voiceNumber);
    double increment(const Params& p, const ZT_RenderInfo* ri, int32_t last, double valuesPerStep,
                     bool withFM) const;
    double alignedCycles(const ZT_RenderInfo* ri, double increment, double valuesPerStep) const;
    void barRestart(const Params& p, Voice& v, const ZT_RenderInfo* ri) const;
    float levelFactor(const Params& p, const ZT_RenderInfo* ri, int32_t last) const;
    float fadeShape(const Params& p, Voice& v, const ZT_RenderInfo* ri, float perValue,
                    bool cubeTime);
    void restart(Voice& v);
    void resetShared(Voice& v);
    float random() { return 2.0f * randomUnit() - 1.0f; }
    float randomUnit();

    float m_valueMeter = 0.0f;
    // Single mode: the slices computed in the current chunk, and the voice
    // whose first gate after all voices were idle restarts the shared LFO.
    ZT_SharedSlices m_shared;
    int32_t m_ownerVoice = -1;
    int64_t m_lastGateOn = 0;
    bool m_gateOnSent = false;
    int32_t m_firstNote = 0;
    float m_smoothing = 0.0f;
    bool m_squareStartsHigh = false;
    bool m_freeGate = false;
    bool m_extended;
    bool m_multiOutput;
    int32_t m_processMode = 1;
    int32_t m_depthCurve = 1;
    float m_fadeCurve = 0.0f;
    float m_fadeTimeScale = 1.0f;
    float m_delayTimeScale = 0.0f;
    ZT_parameter m_record{};  // the per-module copy getParameterInfo answers
    ZT_RenderInfo* m_renderInfo = nullptr;
};
