// Velmora_ModOsc: the parameter face of one oscillator slot of the voice
// engine ("Osc1: Oscillator1" slot 0, "Osc2: Oscillator2" slot 1). Its 25
// values live in the engine's parameter block, in the slot's column; what
// they do to the sound is the engine's business (Velmora_OscSetup.h,
// Velmora_OscSignalPath.h).
//
// Patches of revisions 1 to 2402 carried the linear phase-modulation
// resolutions ("lin 100Hz", "lin 1kHz") at twice their present depth at
// quality 0: message 89 (a patch was read, argument its revision) halves
// PhaseModDepth for those, with notification so that the host hears of it.
//
// Thread contract: as Velmora_ParamModule; message 89 arrives on the
// thread that loaded the patch.
#pragma once

#include <atomic>

#include "Instrument/Velmora_ParamModule.h"

class Velmora_ModOsc : public Velmora_ParamModule {
public:
    static constexpr int32_t kParameterCount = 25;
    enum Parameter : int32_t {
        kTMode,
        kTune,
        kFineTy,
        kFine,
        kPhase,
        kReset,
        kPMSrc,
        kPMDpt,
        kPMRes,
        kFMSrc,
        kFMDpt,
        kFMRes,
        kVol,
        kVMSc,
        kVMDpt,
        kPDWv1,
        kPDWv2,
        kPDVal,
        kPDSrc,
        kPDDpt,
        kFType,
        kFVal,
        kFSrc,
        kFDpt,
        kLabel,
    };

    Velmora_ModOsc(ZT_AudioMan* audioMan, const char* name, Velmora_Osc* engine, int32_t slot);
    ~Velmora_ModOsc() override;

    void receiveMessage(ZT_Object* sender, int32_t id, int32_t argument, void* data) override;
    ZT_parameter* getParameterInfo(int32_t index) override;
    int32_t getValueStrings(int32_t index, const ZT_ValueName*& names) override;
    void* getParameterAddress(int32_t index) override;

    static int32_t liveInstances() { return s_live.load(); }

private:
    static std::atomic<int32_t> s_live;
};
