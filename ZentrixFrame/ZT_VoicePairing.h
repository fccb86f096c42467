// What a module under a voice circuit offers when it can render two voices'
// calls in one pass (the voice engine on its paired vector path): the
// circuit splits such a module's call into its set-up, its per-sample
// work and its finish, so that it can set up one voice, go on with the
// next voice's modules up to the same module, and then have both voices'
// per-sample work done together.
//
// The order for a voice: prepareCall (in the voice's pass: its modulation
// lanes filled, its matrix routes applied), later renderCalls with the
// voice's slot alone or beside another prepared slot, then finishCall with
// the render record holding the voice's lanes again. The module takes at
// prepareCall whatever its per-sample work reads of the render record and
// of parameters the matrix may move, so that renderCalls needs neither.
//
// Thread contract: audio thread, inside the voice circuit's render.
#pragma once

#include <cstdint>

struct ZT_RenderInfo;
struct ZT_RoutingRecord;

class ZT_VoicePairing {
public:
    // Prepared calls the module holds at once.
    static constexpr int32_t kSlots = 2;

    // Whether this voice's call reads what the voice rendered before it
    // left in the module (the engine's free-running phases for a voice that
    // starts in "catch" mode): the circuit then completes every voice
    // before this one first and runs this call as usual.
    virtual bool readsPreviousVoice(const ZT_RoutingRecord& record) = 0;
    // The call's set-up, into `slot`.
    virtual void prepareCall(int32_t slot, int32_t firstUnit, int32_t unitCount,
                             ZT_RoutingRecord& record, ZT_RenderInfo* renderInfo) = 0;
    // The per-sample work of the call in slot `a`, with that of slot `b` in
    // the same pass (b < 0: `a` alone). Calls that cannot share a pass
    // (other slices) are rendered one after the other.
    virtual void renderCalls(int32_t a, int32_t b) = 0;
    // The rest of slot `slot`'s call: its outputs into the render record.
    virtual void finishCall(int32_t slot, ZT_RoutingRecord& record, ZT_RenderInfo* renderInfo) = 0;

protected:
    ~ZT_VoicePairing() = default;
};
