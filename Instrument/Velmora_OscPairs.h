// The voice engine's side of rendering voices in pairs (ZT_VoicePairing):
// while the engine runs on the paired AVX2 path, the voice circuit sets up
// one voice's call here, goes on with the next voice's modules, and then
// has both voices' samples rendered in one pass of the eight-lane path
// (Velmora_OscSignalPath::renderAvx2Pair), each voice in four lanes; a
// voice without a partner plays with the other four lanes idle. The call's
// set-up and finish are those of the engine's own process function.
//
// Why pairs: the ladder filters' chain (the previous sample's last stage,
// the feedback, four saturated stages) is the latency that bounds a
// sample, and one voice's sample already fills the processor's window of
// instructions in flight, so two voices interleaved in one loop gain
// nothing; two voices in one register halve both the chain and the vector
// instructions per voice (bench/VoiceRenderBench.cpp).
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
    void renderCalls(int32_t a, int32_t b) override;
    void finishCall(int32_t slot, ZT_RoutingRecord& record, ZT_RenderInfo* renderInfo) override;

private:
    struct Slot {
        Velmora_OscParams* params = nullptr;
        Velmora_OscVoice* voice = nullptr;  // none: nothing prepared (an empty range)
        Velmora_OscSetup::CallState call;
    };
    Velmora_Osc& m_engine;
    Slot m_slots[kSlots];
};
