// ZT_VoiceCircuit: the polyphonic voice circuit. Its children are the
// per-voice modules (envelopes, LFO, mapper, voice engine, voice mixers);
// the circuit reserves their data blocks once per voice and runs them once
// per voice, each time with that voice's blocks and modulation values.
//
// The work is split over five files:
//   ZT_VoiceCircuit.cpp        structure, parameters, voice counts and
//                              modes, messages, gate synchronisation,
//                              preparation and routing set-up;
//   ZT_VoiceCircuitEvents.cpp  note, wheel, pressure, pedal and all-notes-off
//                              events become scheduled voice starts and
//                              releases (note priority, stealing);
//   ZT_VoiceCircuitRender.cpp  the process function: scheduled events carried
//                              out at their slices, gate events, and the
//                              per-voice render with its modulation values,
//                              glide and gate fade;
//   ZT_VoiceCircuitPairs.cpp   voices in pairs: a voice's render waits at a
//                              module that renders several voices in one
//                              pass (the voice engine's paired path) until
//                              the next voices get there;
//   ZT_KeyTuning.cpp           key to pitch (transposition, scale mask,
//                              custom table, microtuning, drift).
//
// Events of a block reach the circuit (putEvent) before the block's first
// slice is rendered; each is scheduled in the voice records at its 16-frame
// slice, and the process function carries it out when it renders that
// slice. Voices play in stacks of `Voicing` voices; the modes are poly,
// mono, legato and duo. A product that installs its own list of mode names
// (setModeNames) may also select the internal modes arpeggiator, unison and
// poly2: unison and poly2 schedule notes as poly does, and the arpeggiator
// like poly without the stuck-voice check (no note scheduler of its own);
// this product installs no list.
//
// Gate events (the gate chain of ZT_EventChains.h: voice, type, value,
// pitch): 0 a note is released (value 0), 1 a note starts (velocity 0..1,
// pitch A), 2 a voice is stopped quickly (0, or the next note's velocity
// and pitch at a restart), 3 a note continues on a sounding voice with
// continuous envelopes.
//
// Thread contract:
//   main thread   construction, add, the routing set-up (getProcessData),
//                 the parameter records, receiveMessage, destruction;
//   audio thread  putEvent and the MIDI chain, renderVoices, gateEvent,
//                 prepare when the engine resets inside its output fade;
//   either        parameterChanged runs on the thread that sets the
//                 parameter: a change of the voice set-up (Voices, Voicing,
//                 Mode, Prior) is only noted there and carried out by the
//                 audio thread at its next event or render call, so that
//                 the voices are never reset under a running render.
#pragma once

#include <atomic>
#include <cstdint>

#include "ObjectLibrary/ZT_KeyTuning.h"
#include "ObjectLibrary/ZT_MTSClient.h"
#include "ObjectLibrary/ZT_VoiceData.h"
#include "ZentrixFrame/ZT_CircuitObject.h"
#include "ZentrixFrame/ZT_RenderInfo.h"
#include "ZentrixFrame/ZT_RoutingRecord.h"
#include "ZentrixFrame/ZT_VoicePairing.h"

class ZT_VoiceCircuit : public ZT_CircuitObject {
public:
    static constexpr int32_t kOwnParameters = 34;
    static constexpr int32_t kOwnSources = 8;

    enum Parameter : int32_t {
        kVoices,
        kVoicing,
        kMode,
        kPortaM,
        kPorta,
        kPorta2,
        kPRange,
        kPB,
        kPBD,
        kDrft,
        kMTunS,
        kMTunN,
        kMTunT,
        kTrsp,
        kFTun,
        kVc1,  // .. kVc1 + 7
        kPrior = kVc1 + 8,
        kMuCore,
        kContEn,
        kRNote,
        kRVel,
        kKeyP,
        kRMW,
        kMMW,
        kRPW,
        kMPW,
        kQtzKeys,
    };
    static_assert(kQtzKeys == kOwnParameters - 1);

    enum InternalMode : int32_t { kPoly, kMono, kLegato, kArpeggiator, kDuo, kUnison, kPoly2 };
    enum Priority : int32_t { kLast, kLowest, kHighest };
    enum GateEventType : int32_t {
        kGateRelease = 0,
        kGateStart = 1,
        kGateStop = 2,
        kGateContinue = 3
    };

    // Own sources, by index from the circuit's first source number.
    enum Source : int32_t {
        kGateSource,
        kVelocitySource,
        kPressureSource,
        kKeyFollowSource,
        kKeyFollow2Source,
        kAlternateSource,
        kRandomSource,
        kStackVoiceSource,
    };

    // Quick stop and release fades of the gate level.
    static constexpr int32_t kStopSlices = 28;
    static constexpr float kStopStep = 1.0f / 112.0f;
    static constexpr int32_t kReleaseSlices = 111;
    static constexpr float kReleaseStep = 1.0f / 448.0f;
    static constexpr int32_t kNoFade = 1024;

    // `channels` audio channels offered to the children, room for 8 voices.
    // The microtuning client registers with `master` (the process-wide one
    // unless given) for the circuit's lifetime.
    ZT_VoiceCircuit(ZT_AudioMan* audioMan, const char* name, int32_t channels,
                    ZT_MTSMaster& master = ZT_MTSMaster::shared());
    ~ZT_VoiceCircuit() override;

    // The 34 own parameters and 8 modulation outputs (the constructor
    // applies it; calling it again changes nothing); answers the own
    // parameter count.
    virtual int32_t useStandardConfiguration();
    // Voices 0..5 select 2, 3, 4, 5, 6 or 8 voices (else 2, 4 or 8).
    virtual void useAlternativeVoiceList(bool on) { m_alternativeVoiceList = on; }
    // A product's own names for the values of `Mode` (at most 16): the
    // record's maximum becomes count - 1 and each value selects the internal
    // mode its name gives ("Poly" or "poly" 0, "mono" 1, "legato" 2,
    // "arpeggiator" 3, "duo" 4, "unison" 5, "poly2" 6; any other name poly).
    // Without a list (count 0) Mode is poly, mono, legato, duo. Main thread,
    // before engage.
    virtual void setModeNames(const ZT_ValueName* names, int32_t count);
    // Per-voice factors of the glide amount (voice v takes table[v], voices
    // beyond the table 1; at most 8 entries). Main thread, before engage;
    // prepare hands the table to the render.
    virtual void setGlideVariation(const float* table, int32_t count);
    static constexpr int32_t kMaxModeNames = 16;

    // ---- ZT_AudioObject ----
    void receiveMessage(ZT_Object* sender, int32_t id, int32_t argument, void* data) override;
    int32_t getDataSize() override;
    int32_t getStateSize() override;
    ZT_parameter* getParameterInfo(int32_t index) override;
    int32_t getValueStrings(int32_t index, const ZT_ValueName*& names) override;
    void* getParameterAddress(int32_t index) override;
    void parameterChanged(int32_t& index, float& value, float& sampleRate) override;
    ZT_ProcessFunction getProcessFunction(ZT_RenderInfo* renderContext) override;
    void* getProcessData(ZT_RenderInfo* renderContext) override;
    void prepare() override;
    void getModSourceInfo(int32_t index, ZT_ModSourceInfo* entry) override;
    // Child circuits hear of every voice (ZT_CircuitObject): the voice
    // circuit forwards both calls to them; the before-call answers whether
    // any of them wants the after-call.
    bool beforeVoiceRender(ZT_RoutingRecord* record, int32_t lastValue,
                           ZT_RenderInfo* renderInfo) override;
    void afterVoiceRender(ZT_RoutingRecord* record, ZT_RenderInfo* renderInfo) override;
    // MIDI chain: every event goes to putEvent.
    void handleEvent(int32_t type, int32_t id, float value, float value2,
                     int32_t frameOffset) override;
    // Gate chain: the circuit's own voice events keep the gate mask.
    void handleEvent(int32_t voice, int32_t type, float value, float pitch,
                     ZT_RenderInfo* renderInfo) override;

    // ---- events (audio thread) ----
    // One event of the coming render call: type (0 note, 2 pitch bend,
    // 3 mod wheel, 4 pressure, 6 all notes off, 8 sustain, 16 and 17
    // controllers A and B), MIDI channel 0..15, frames from the start of the
    // call, an unused integer, key, value. Answers 0 for types above 17.
    virtual int32_t putEvent(int32_t type, int32_t channel, int32_t time, int32_t unused, float key,
                             float value);

    // ---- gate synchronisation ----
    virtual void gateEvent(int32_t voice, int32_t type);
    virtual void updateGateSync(bool on);
    uint32_t& getGateMask() { return data()->gateMask; }

    // ---- voice counts (the set-up the scheduling works with) ----
    int32_t getVoiceCount() const;
    int32_t getEffectiveVoiceCount() const;
    int32_t getStackSize() const;
    int32_t getVoiceClusters() const;
    int32_t getMaxVoiceClusters() const;
    bool isMonoMode() const;
    bool isPolyMode() const;

    // The tuned pitch of (the voice's key A, or key B when `whichKey` is not
    // 0, plus `offset`) minus that of the key itself, without a channel.
    float getKeyPitch(float offset, int32_t voice, int32_t whichKey);

    // The process function.
    static void renderVoices(int32_t firstUnit, int32_t unitCount, ZT_RoutingRecord* ownRecord,
                             ZT_RenderInfo* renderInfo);

    // ---- inspection ----
    ZT_VoiceCircuitData* data() const;
    ZT_VoiceCircuitParams* params() const;
    voiceData* voice(int32_t v) const { return &data()->voices[v]; }
    float getMeterModWheel() const { return m_meterModWheel; }
    float getMeterPitchWheel() const { return m_meterPitchWheel; }
    const ZT_MTSClient& getMicrotuning() const { return m_microtuning; }

protected:
    // ---- set-up (audio thread) ----
    // Carries out a change of Voices, Voicing, Mode or Prior noted by
    // parameterChanged: every sounding voice is stopped and the voices reset.
    void applyVoiceSetup();
    void resetVoices();
    void sendGate(int32_t voice, int32_t type, float value, float pitch);
    ZT_KeyTuning::Settings tuningSettings() const;
    float tunedPitch(float key, int32_t voice, int32_t channel) const;

    // ---- events (ZT_VoiceCircuitEvents.cpp) ----
    void noteEvent(int32_t channel, int32_t time, float key, float velocity);
    void noteOn(int32_t channel, int32_t time, float key, float velocity);
    void noteOff(int32_t channel, int32_t time, float key);
    void addHeldNote(int32_t channel, float key, int32_t velocity);
    void removeHeldNote(int32_t channel, int32_t key);
    void dropHeldNote(int32_t entry);
    void updateKeyMask();
    void compactHeldNotes();
    void sustain(int32_t channel, int32_t time, float value);
    void flushSustained(int32_t channel, int32_t time);
    void allNotesOff(int32_t channel, int32_t time);
    void pressure(int32_t channel, float key, float value);
    int32_t findPriorityNote(int32_t channel, int32_t* sharing);
    bool findHeldRange(int32_t channel, float* lowest, float* highest);
    void findHeldKeyRange(int32_t channel, int32_t* lowest, int32_t* highest) const;
    void collectVoiceStatistics();
    int32_t findVoiceToSteal(int32_t key);
    int32_t findNearestNoteVoice(int32_t key);
    int32_t findChannelVoice(int32_t channel);
    bool monoNoteOff(int32_t key, int32_t channel, int32_t time);
    void releaseOldest(int32_t key);
    void checkStuckVoice(int32_t voice);
    // A stack's state as the event being handled finds it. Every decision
    // (which stack a note off releases, which one a note on takes, the
    // stacks counted as playing a key) judges the stacks at the event's
    // time, so that it does not depend on whether the voices moved on
    // between two events (they do between two blocks, not within one): a
    // start scheduled before the event has happened (running), a start
    // whose release came before the event is released (scheduleRelease).
    // Only the stack the note on being handled starts is not running yet.
    int32_t stateAtEvent(const voiceData& vd) const;
    int32_t stackCount() const;  // stacks the statistics look at
    bool isMonoFamily() const;

    // ---- rendering (ZT_VoiceCircuitRender.cpp) ----
    void renderAll(int32_t firstUnit, int32_t unitCount, ZT_RoutingRecord* ownRecord,
                   ZT_RenderInfo* info);
    // Answers the voice's next event slice (relative to the call), or
    // ZT_NO_EVENT.
    int32_t startNote(int32_t v, int32_t e, int32_t firstUnit, ZT_RenderInfo* info);
    void renderVoice(int32_t v, int32_t firstUnit, int32_t unitCount, bool released, bool current,
                     ZT_RoutingRecord* ownRecord, ZT_RenderInfo* info);
    void smoothControllers(voiceData& vd, int32_t firstEntry, int32_t entries, ZT_RenderInfo* info);
    void followDuoKeys(voiceData& vd, int32_t v, int32_t channel);
    void holdModuleSources(voiceData& vd, int32_t firstEntry, int32_t entries, ZT_RenderInfo* info);
    float endGateFade(voiceData& vd, int32_t unitCount, float level, ZT_RenderInfo* info);
    // Where a voice's render is among its children.
    struct VoiceRun {
        int32_t voice;
        int32_t firstUnit, unitCount;
        bool released, current, afterCall;
        int32_t child;     // the position in the active list to go on from
        int32_t finished;  // ZT_ROUTE_VoiceFinished as the children so far report it
    };
    // Runs the voice's children from run.child on. Answers false when the
    // voice waits at a module that renders voices in pairs (its render goes
    // on in completePass), true when all children ran.
    bool runChildren(VoiceRun& run, ZT_RoutingRecord* ownRecord, ZT_RenderInfo* info);
    // After the children: a finished voice is freed, the routes restored,
    // the voice's last source values kept.
    void finishVoice(const VoiceRun& run, ZT_RoutingRecord* ownRecord, ZT_RenderInfo* info);
    // Whether checkStuckVoice would release the voice.
    bool stuckVoice(int32_t voice) const;

    // ---- voices in pairs (ZT_VoiceCircuitPairs.cpp) ----
    // A voice's render that stopped at a module that renders voices in
    // pairs (ZT_VoicePairing.h): the module has its call set up; the render
    // record's voice context (modulation lanes, key and velocity, source
    // activity, the circuit's matrix routes) is kept here as the voice left
    // it, and given back to it when its render goes on.
    static constexpr int32_t kPassLanes = 128;
    static constexpr int32_t kPassRoutes = 64;
    struct Pass {
        VoiceRun run;
        ZT_RoutingRecord record;  // the pairing module's copy for the voice
        ZT_VoicePairing* pairing;
        int32_t voiceKey, voiceVelocity;
        int32_t sourceActive[ZT_RenderInfo::kActivitySlots];
        int32_t laneCount;
        ZT_BlockRecord lanes[kPassLanes];
        int32_t routeCount;
        float routeWritten[kPassRoutes];
        uint8_t routeApplied[kPassRoutes];
    };
    // The voice waits at child `child` (record `r`) for partners: answers
    // false when it cannot (the caller then runs the module as usual).
    bool waitForPartner(VoiceRun& run, int32_t child, ZT_RoutingRecord& r, ZT_VoicePairing& pairing,
                        ZT_RoutingRecord* ownRecord, ZT_RenderInfo* info);
    // Renders the waiting voices and completes them.
    void flushPass(ZT_RoutingRecord* ownRecord, ZT_RenderInfo* info);
    // The rest of the render of the voice in pass `slot`, its module's
    // per-sample work done.
    void completePass(int32_t slot, ZT_RoutingRecord* ownRecord, ZT_RenderInfo* info);
    void saveContext(Pass& pass, ZT_RenderInfo* info);
    void loadContext(const Pass& pass, ZT_RenderInfo* info);
    void advanceState(voiceData& vd);
    void startFade(voiceData& vd, float step, int32_t slices);

    // The internal mode of a Mode value.
    int32_t internalModeOf(int32_t mode) const;

    ZT_MTSClient m_microtuning;
    bool m_alternativeVoiceList = false;
    bool m_hasChildCircuits = false;
    ZT_ValueName m_modeNames[kMaxModeNames] = {};
    int32_t m_modeNameCount = 0;
    ZT_parameter m_modeRecord{};  // Mode, with the maximum of the names
    float m_glideVariation[ZT_VOICES] = {};
    int32_t m_glideVariationCount = 0;
    std::atomic<bool> m_setupRequest{true};
    float m_internalModWheel = 0.0f;    // rMW
    float m_meterModWheel = 0.0f;       // mMW
    float m_internalPitchWheel = 0.0f;  // rPW
    float m_meterPitchWheel = 0.0f;     // mPW
    // The leader of the stack the note on being handled starts, -1 none
    // (stateAtEvent).
    int32_t m_startingStack = -1;
    // Voices in pairs: open while the voice loop renders voices without
    // events (a voice may wait for partners); the passes waiting (slots 0
    // to m_waitingCount - 1).
    bool m_pairsOpen = false;
    int32_t m_waitingCount = 0;
    Pass m_passes[ZT_VoicePairing::kSlots];
};
