// What a module under a voice circuit offers when it can render several
// voices' calls in one pass (the voice engine on its paired vector path):
// the circuit splits such a module's call into its set-up, its per-sample
// work and its finish, so that it can set up one voice, go on with the
// next voices' modules up to the same module, and then have the waiting
// voices' per-sample work done together.
//
// The order for a voice: prepareCall (in the voice's pass: its modulation
// lanes filled, its matrix routes applied), later renderCalls with the
// voice's slot alone or beside other prepared slots, then finishCall with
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
    // Prepared calls the module holds at once (two pairs of voices).
    static constexpr int32_t kSlots = 4;

    // Whether this voice's call reads what the voice rendered before it
    // left in the module (the engine's free-running phases for a voice that
    // starts in "catch" mode): the circuit then completes every voice
    // before this one first and runs this call as usual.
    virtual bool readsPreviousVoice(const ZT_RoutingRecord& record) = 0;
    // The call's set-up, into `slot`.
    virtual void prepareCall(int32_t slot, int32_t firstUnit, int32_t unitCount,
                             ZT_RoutingRecord& record, ZT_RenderInfo* renderInfo) = 0;
    // The per-sample work of the calls in `slots` (1 to kSlots different
    // slots, in the order the voices came), together where they can share
    // a pass; calls that cannot (other slices) are rendered one after the
    // other.
    virtual void renderCalls(const int32_t slots[], int32_t count) = 0;
    // The rest of slot `slot`'s call: its outputs into the render record.
    virtual void finishCall(int32_t slot, ZT_RoutingRecord& record, ZT_RenderInfo* renderInfo) = 0;

protected:
    ~ZT_VoicePairing() = default;
};
