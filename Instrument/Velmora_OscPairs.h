// The voice engine's side of rendering voices in pairs (ZT_VoicePairing):
// while the engine runs on the paired AVX2 path, the voice circuit sets up
// the calls of up to four voices here, going on with each next voice's
// modules, and then has their samples rendered: two voices in one pass of
// the eight-lane path (Velmora_OscSignalPath::renderAvx2Pair), each voice
// in four lanes, and two such pairs in one sample loop where their calls
// match (renderAvx2TwoPairs); a voice without a partner plays with the
// other four lanes idle. The call's set-up and finish are those of the
// engine's own process function.
//
// Why pairs: the ladder filters' chain (the previous sample's last stage,
// the feedback, four saturated stages) is the latency that bounds a
// sample, and one voice's sample already fills the processor's window of
// instructions in flight, so two voices one after the other in one loop
// gain nothing; two voices in one register halve both the chain and the
// vector instructions per voice. Two pairs in one loop put their two
// ladders' steps side by side, so that both chains are in flight at once
// (bench/VoiceRenderBench.cpp).
//
// Thread contract: audio thread, inside the voice circuit's render; the
// slots are the engine's, one circuit renders them.
#pragma once

#include <cstdint>

#include "Instrument/Velmora_OscSetup.h"
#include "ZentrixFrame/ZT_VoicePairing.h"

class Velmora_Osc;

class Velmora_OscPairs final : public ZT_VoicePairing {
public:
    explicit Velmora_OscPairs(Velmora_Osc& engine) : m_engine(engine) {}

    bool readsPreviousVoice(const ZT_RoutingRecord& record) override;
    void prepareCall(int32_t slot, int32_t firstUnit, int32_t unitCount, ZT_RoutingRecord& record,
                     ZT_RenderInfo* renderInfo) override;
    void renderCalls(const int32_t slots[], int32_t count) override;
    void finishCall(int32_t slot, ZT_RoutingRecord& record, ZT_RenderInfo* renderInfo) override;

private:
    struct Slot {
        Velmora_OscParams* params = nullptr;
        Velmora_OscVoice* voice = nullptr;  // none: nothing prepared (an empty range)
        Velmora_OscSetup::CallState call;
    };
    Slot& slot(int32_t index) { return m_slots[index & (kSlots - 1)]; }
    // Whether the calls of x and y can share one pass (the same patch, the
    // same slices, oversampling and filter variant).
    static bool match(const Slot& x, const Slot& y);
    // Slot a's call with slot b's in one pass (b < 0, or a call that
    // cannot share it: one after the other).
    void renderPair(int32_t a, int32_t b);

    Velmora_Osc& m_engine;
    static_assert((kSlots & (kSlots - 1)) == 0);
    Slot m_slots[kSlots];
};
