// Velmora_Sequencer: the parameter front of the step sequencer inside the
// voice engine ("Seq1: Sequencer1", on the main loop with the engine as its
// owner). The sequencer itself runs in the engine's process function
// (four lanes over 16 steps, morphing between eight snapshots); this module
// declares its 171 parameters (settings in the engine's parameter block,
// meters and step values in the engine's display area) and keeps the
// display current while no voice refreshes it: when the engine has not
// drawn the display for 8 slices, it shows the snapshots at SnMo.
//
// Thread contract: construction and the records on the main thread; the
// process function on the audio thread (it and the engine's watched voice
// write the display one after the other within a render call). The editor
// reads the meters without a lock and may see a partly updated display.
#pragma once

#include "Instrument/Velmora_ParamModule.h"

class Velmora_Sequencer : public Velmora_ParamModule {
public:
    static constexpr int32_t kParameterCount = 171;
    enum Parameter : int32_t {
        kTime,
        kDiv,
        kGate,
        kMul1,
        kSnMo = 7,
        kSnMS,
        kSnMD,
        kSnpM,
        kSVM1,
        kSRL1 = 27,
        kV1_1 = 43,
    };

    Velmora_Sequencer(ZT_AudioMan* audioMan, const char* name, Velmora_Osc* engine,
                      int32_t index = 0);
    ~Velmora_Sequencer() override;

    // The parameter block: the engine pointer, written by prepare.
    int32_t getStateSize() override { return int32_t(sizeof(Velmora_Osc*)); }
    ZT_parameter* getParameterInfo(int32_t index) override;
    int32_t getValueStrings(int32_t index, const ZT_ValueName*& names) override;
    void* getParameterAddress(int32_t index) override;
    ZT_ProcessFunction getProcessFunction(ZT_RenderInfo* renderContext) override;
    void prepare() override;

    static void processBlock(int32_t firstUnit, int32_t unitCount, ZT_RoutingRecord* record,
                             ZT_RenderInfo* renderInfo);
};
