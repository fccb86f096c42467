// ZT_SimpleVoiceMixer: the framework's per-voice output stage ("VCA1:
// VoiceMix1", "VCA2: VoiceMix2" in the product).
//
// Per voice it multiplies one audio channel (two in the stereo variant) by
// the amplitude source its `VCA` selector names (a position in the list of
// amplitude sources, mapped to a source number by the render record's
// source-remap table) and by an optional amplitude modulation, pans it with
// the equal-power law
//   left = Vol/100 * sqrt(1 - p),  right = Vol/100 * sqrt(p),
//   p = x/200 + 1/2 for the pan position x in -100..100,
// and adds it into the circuit's output pair, clearing its input as it
// goes. Gains glide over each call, the amplitude over each 4 frames; a
// voice stopped quickly fades along a squared ramp over 28 slices (448
// frames); a new voice starts at once or (AttackSmooth on) ramps in over 64
// frames. A partner mixer (VCA2 of VCA1) reads the slot after the one its
// routing names and follows its partner's AttackSmooth.
//
// End of a voice: an envelope reports a voice finished when it has ended;
// the mixer takes that report back while the voice is still audible at its
// output (amplitude times gain above 1e-5, -100 dB), so that a voice only
// ends when nothing more of it is heard, whichever envelope shapes it.
//
// Thread contract:
//   main thread   construction, setPartner, setPanDepthAsPan, the records;
//   audio thread  the process functions, gateEvent, prepare inside the
//                 engine's reset;
//   either        parameterChanged on the thread that sets the parameter.
#pragma once

#include <cstdint>

#include "ZentrixFrame/ZT_AudioObject.h"

class ZT_SimpleVoiceMixer : public ZT_AudioObject {
public:
    enum Parameter : int32_t {
        kPan,
        kVol,
        kGate,
        kVCA,
        kModSrc,
        kModDpt,
        kPanSrc,
        kPanDpt,
        kAttS,
        kParameterCount
    };
    static constexpr int32_t kFadeSlices = 28;
    static constexpr float kAudible = 1e-5f;

    struct State {
        float pan, volume;
        int32_t gateSource, ampSource, modSource;
        float modDepth;
        int32_t panSource;
        float panDepth;
        int32_t outputSlot, partnerIndex, attackSmooth, panDepthAsPan;
    };
    struct Voice {
        int32_t start;
        float leftGain, rightGain;
        float amplitude;
        int32_t fadeCount;
        float fadeGain;
        float attack;
        float faded[16];
    };

    // `channelMode` 1 mono input (the product's), 2 stereo input.
    ZT_SimpleVoiceMixer(ZT_AudioMan* audioMan, const char* name, int32_t channelMode = 1);
    ~ZT_SimpleVoiceMixer() override;

    // ---- configuration (main thread, before engage) ----
    void setPartner(int32_t partnerIndex, ZT_SimpleVoiceMixer* partner);
    bool hasNoPartner() const { return m_partner == nullptr; }
    State* getPartnerState() const;
    // The partner's AttackSmooth when there is a partner, else its own.
    int32_t getAttackSmooth() const;
    // With no pan source, PanDpt is the pan position (the product's).
    void setPanDepthAsPan(bool on) { m_panDepthAsPan = on; }

    // ---- ZT_AudioObject ----
    int32_t getDataSize() override { return int32_t(sizeof(Voice)); }
    int32_t getStateSize() override { return int32_t(sizeof(State)); }
    ZT_parameter* getParameterInfo(int32_t index) override;
    int32_t getValueStrings(int32_t index, const ZT_ValueName*& names) override;
    void* getParameterAddress(int32_t index) override;
    void parameterChanged(int32_t& index, float& value, float& sampleRate) override;
    ZT_ProcessFunction getProcessFunction(ZT_RenderInfo* renderContext) override;
    void prepare() override;
    void* getProcessData(ZT_RenderInfo* renderContext) override;
    using ZT_AudioObject::handleEvent;
    void handleEvent(int32_t voice, int32_t type, float value, float pitch,
                     ZT_RenderInfo* renderInfo) override;

    // 1 a voice starts, 2 the circuit stops a voice quickly.
    void gateEvent(int32_t voice, int32_t type, float velocity, float pitch,
                   ZT_RenderInfo* renderInfo);

    static void processMono(int32_t firstUnit, int32_t unitCount, ZT_RoutingRecord* record,
                            ZT_RenderInfo* renderInfo);
    static void processStereo(int32_t firstUnit, int32_t unitCount, ZT_RoutingRecord* record,
                              ZT_RenderInfo* renderInfo);

    State* state() const { return reinterpret_cast<State*>(m_stateBlock); }
    Voice* voice(int32_t v) const;

private:
    template <int Channels>
    static void process(int32_t first, int32_t count, ZT_RoutingRecord* record, ZT_RenderInfo* ri);

    int32_t m_channelMode;
    int32_t m_outputSlot = 0;
    int32_t m_partnerIndex = 0;
    bool m_panDepthAsPan = false;
    ZT_SimpleVoiceMixer* m_partner = nullptr;
};
