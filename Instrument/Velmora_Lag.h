// Velmora_Lag: the parameter face of one lag of the voice engine ("Lag1:
// Lag1", index 0): two lanes (A and B) with their inputs, and the attack
// and release times they share, two elements wide in the engine's
// parameter block (lag k: elements 2k and 2k + 1).
//
// Thread contract: as Velmora_ParamModule; the live count is atomic.
#pragma once

#include <atomic>

#include "Instrument/Velmora_ParamModule.h"

class Velmora_Lag : public Velmora_ParamModule {
public:
    static constexpr int32_t kParameterCount = 5;
    enum Parameter : int32_t { kInput, kInput2, kAttack, kRelease, kLabel };

    Velmora_Lag(ZT_AudioMan* audioMan, const char* name, Velmora_Osc* engine, int32_t index);
    ~Velmora_Lag() override;

    ZT_parameter* getParameterInfo(int32_t index) override;
    int32_t getValueStrings(int32_t index, const ZT_ValueName*& names) override;
    void* getParameterAddress(int32_t index) override;

    static int32_t liveInstances() { return s_live.load(); }

private:
    static std::atomic<int32_t> s_live;
};
