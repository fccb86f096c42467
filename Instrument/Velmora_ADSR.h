// Velmora_ADSR: the instrument's envelope generator ("ENV1: Env1",
// "ENV2: Env2"), one modulation output per voice at control rate (one value
// per 4 frames).
//
// Stages attack, decay, sustain (with an optional fall or rise toward a
// target) and release, each an exponential approach of the level (0..100)
// to a target beyond the stage's end, so that the stage ends in finite
// time: attack aims at 115 and ends at 100, decay and release aim 1 (plus
// `Attr`) below their end. The step coefficient per value (4 frames) is
//   a = exp(-ln(10^8) / (T' * 0.01 * sample rate)),
// T = 2000 (knob / 100)^3, T' = T * 2^(rate mod) (* 3 * 2^(-4 output) in
// snappy mode), so the time constant is 0.04 T' / ln(10^8) = 0.0021715 T'
// seconds at every sample rate, and the stage times are closed forms:
//   attack 0 to 100           ln(115 / 15)                   = 0.004423 T'
//   decay 100 to sustain s    ln((101 + A - s) / (1 + A))    (A = Attr)
//   release from l to 0       ln((l + 1 + A) / (1 + A))
// time constants. The level is checked against the stage's end once per
// slice (16 frames); the values themselves cross it on the 4-frame step the
// closed form gives (the tests measure this at 44.1, 48 and 96 kHz).
//
// The output is level x level factor; the factor (velocity and level
// modulation, in units of 0.01) moves linearly in four steps per slice.
//
// Trigger modes (the `Trig` list the product gives: "Gate", "Loop", "LFO1",
// "ModSeq1", "ModSeq2"): 0 the voice's keys; 1 one envelope shared by all
// voices (voice 0's record, computed once per chunk and copied); 2 loop
// (stages cycle while the key is held); 3 gates of a module (the LFO's cycle
// edges, messages 80 and 81); 4 a lane of the voice engine's sequencer.
//
// End of a voice: an envelope whose stage is off at the end of its call
// sets the routing record's voice-finished bit; the voice mixers, which run
// after it, clear the bit again while their amplitude is not silent, so a
// voice ends when an envelope has ended and nothing is heard any more.
//
// Thread contract:
//   main thread   construction, setTriggerSources, the parameter records;
//   audio thread  processBlock, gateEvent, receiveMessage (80 to 83 come
//                 from the voice circuit and trigger modules during render),
//                 prepare inside the engine's reset;
//   either        parameterChanged (the trigger hook) on the thread that
//                 sets `Trig`; nothing is locked.
#pragma once

#include <cstdint>

#include "ZentrixFrame/ZT_AudioObject.h"

class Velmora_ADSR : public ZT_AudioObject {
public:
    static constexpr int32_t kParameterCount = 18;
    enum Stage : int32_t { kAttack, kDecay, kSustain, kRelease, kOff };
    enum Parameter : int32_t {
        kAtk,
        kDec,
        kSus,
        kFR,
        kRel,
        kVel,
        kVSrc,
        kRMod,
        kRMSrc,
        kLMod,
        kLMSrc,
        kCRate,
        kSnappy,
        kFRRng,
        kLabel,
        kAttr,
        kLag,
        kTrig,
    };
    enum TriggerMode : int32_t { kGateMode, kSingleMode, kLoopMode, kModuleMode, kLaneMode };

    // The parameter block (the module's state block).
    struct Params {
        float attack, decay, sustain, fallRise, release, velocity;
        int32_t velocitySource;
        float rateModDepth;
        int32_t rateModSource;
        float levelModDepth;
        int32_t levelModSource;
        int32_t ownBuffer;  // the envelope's own lane (= its source number)
        int32_t constantRate, snappy;
        float fallRiseRange, attract, lag;
        int32_t trigger;
        int32_t singlePending;  // 1 after message 82, 2 after 83
        int32_t triggerMode;
    };
    static_assert(sizeof(Params) == 80);

    // One voice's record (the data block). The level runs in double: a
    // stage of 8.8 s at 96 kHz takes 212,000 steps of a coefficient within
    // 1e-5 of 1, where float steps would drift by 40 values (0.7 ms) and
    // float rounding at every call by several.
    struct Voice {
        double level;  // 0..100
        float output;  // last output value
        int32_t stage;
        int32_t gate;  // key gate
        float velocity;
        float levelFactor;  // reached at the end of the last call
        int32_t externalGate;
        float externalVelocity;
        int32_t externalState;
        uint8_t refreshFactor;
        uint8_t freshStart;
    };
    static constexpr int32_t kDataSize = 48;
    static_assert(sizeof(Voice) <= kDataSize);

    Velmora_ADSR(ZT_AudioMan* audioMan, const char* name);
    ~Velmora_ADSR() override;

    // The trigger list (32-byte names); the product passes "Gate", "Loop",
    // "LFO1", "ModSeq1", "ModSeq2". The names must outlive the module.
    void setTriggerSources(const ZT_ValueName* names, int32_t count);

    // ---- ZT_AudioObject ----
    void receiveMessage(ZT_Object* sender, int32_t id, int32_t argument, void* data) override;
    int32_t getDataSize() override { return kDataSize; }
    int32_t getStateSize() override { return int32_t(sizeof(Params)); }
    ZT_parameter* getParameterInfo(int32_t index) override;
    int32_t getValueStrings(int32_t index, const ZT_ValueName*& names) override;
    void* getParameterAddress(int32_t index) override;
    void parameterChanged(int32_t& index, float& value, float& sampleRate) override;
    ZT_ProcessFunction getProcessFunction(ZT_RenderInfo* renderContext) override;
    void prepare() override;
    void getModSourceInfo(int32_t index, ZT_ModSourceInfo* entry) override;
    void* getProcessData(ZT_RenderInfo* renderContext) override;
    // Gate chain: key gates of the voice circuit.
    using ZT_AudioObject::handleEvent;
    void handleEvent(int32_t voice, int32_t type, float value, float pitch,
                     ZT_RenderInfo* renderInfo) override;

    // Key gates: 0 off, 1 on, 3 retrigger of a stolen voice.
    void gateEvent(int32_t voice, int32_t type, float velocity, float pitch,
                   ZT_RenderInfo* renderInfo);

    static void processBlock(int32_t firstUnit, int32_t unitCount, ZT_RoutingRecord* record,
                             ZT_RenderInfo* renderInfo);

    // ---- inspection ----
    Params* params() const { return reinterpret_cast<Params*>(m_stateBlock); }
    Voice* voice(int32_t v) const;
    int32_t voiceCount() const { return m_instanceCount; }
    const char* getLabel() const { return m_label; }
    ZT_AudioObject* getTriggerModule() const { return m_triggerModule; }
    int32_t getTriggerLane() const { return m_triggerLane; }

private:
    // The stage's knob, target and thresholds (computed at a stage change).
    struct StageSetup {
        float knob, target, lower, upper;
    };
    StageSetup setupStage(const Params& p, int32_t stage) const;
    // Steps 5 to 10 over a run of slices on one record; answers false when
    // the envelope ended inside the run.
    void run(Voice& v, const Params& p, float velocity, int32_t first, int32_t count, float* out,
             ZT_RenderInfo* ri);
    void clearRecord(Voice& v, float velocity);
    void startRecord(Voice& v, float velocity);
    void retrigger(Voice& v, float velocity);
    float modValue(const Params& p, int32_t source, float own, const float* lane) const;

    char m_label[32] = {};
    bool m_extendedTrigger = true;
    ZT_AudioObject* m_triggerModule = nullptr;
    int32_t m_triggerLane = 1;
    const ZT_ValueName* m_triggerList = nullptr;
    int32_t m_triggerCount = 0;
    // Single mode: the chunk whose slices are computed (the render record's
    // unit counter), one valid bit per slice, and the shared values.
    int64_t m_sharedChunk = -1;
    uint32_t m_sharedValid = 0;
    float m_sharedOutput[16] = {};
};
