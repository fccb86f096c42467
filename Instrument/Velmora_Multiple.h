// Velmora_Multiple<Params>: the parameter face of one mixer slot of the
// voice engine ("Multi1: Multiple1", "Multi2: Multiple2"): four inputs in
// two pairs, an optional ring-modulation source and the pairs' gains, in the
// slot's column of the engine's parameter block.
//
// Thread contract: as Velmora_ParamModule.
#pragma once

#include "Instrument/Velmora_ParamModule.h"

// Params is the engine's parameter block type. It must be reachable by static_cast from what
// block() returns and must supply the arrays in1A, in1B, inRM, in2A, in2B, gain12 and gain34,
// indexed up to 3. These names are checked when getParameterAddress is instantiated.
template <class Params>
class Velmora_Multiple : public Velmora_ParamModule {
public:
    static constexpr int32_t kParameterCount = 8;
    enum Parameter : int32_t { kIn1A, kIn1B, kInRM, kIn2A, kIn2B, kGain12, kGain34, kLabel };

    Velmora_Multiple(ZT_AudioMan* audioMan, const char* name, Velmora_Osc* engine, int32_t index)
        : Velmora_ParamModule(audioMan, name, engine, index, "Multiple %d") {
        setParamCount(kParameterCount);
    }
    ~Velmora_Multiple() override = default;

    ZT_parameter* getParameterInfo(int32_t index) override {
        if (index < 0 || index >= kParameterCount) return nullptr;
        // Indexes 0 to 4 are all source selectors, the ring-modulation input sitting between the
        // two pairs, so one comparison separates them from the gains and the label.
        if (index <= kIn2B) return scratch(records()[index], index, true);
        // Gains and label hand out the shared record itself, so a change made through this pointer
        // shows in every module of the same Params type.
        return &records()[index];
    }

    int32_t getValueStrings(int32_t index, const ZT_ValueName*& names) override {
        return index >= kIn1A && index <= kIn2B ? sourceNames(names) : 0;
    }

    void* getParameterAddress(int32_t index) override {
        // The label lives in the module and needs no parameter block.
        if (index == kLabel) return m_label;
        Params* p = static_cast<Params*>(block());
        if (!p || index < 0 || index >= kLabel) return nullptr;
        // Limits the column to 0 to 3; index 4 would land on column 0 again.
        const int32_t k = m_index & 3;
        switch (index) {
            case kIn1A:
                return &p->in1A[k];
            case kIn1B:
                return &p->in1B[k];
            case kInRM:
                return &p->inRM[k];
            case kIn2A:
                return &p->in2A[k];
            case kIn2B:
                return &p->in2B[k];
            case kGain12:
                return &p->gain12[k];
            // Only kGain34 can get here, since the label and out-of-range indexes have already
            // returned.
            default:
                return &p->gain34[k];
        }
    }

private:
    static ZT_parameter* records() {
        static ZT_parameter t[kParameterCount];
        // Runs once per Params type, before the table is first returned. The rows of inputs follow
        // the enum from kIn1A to kIn2B, because the loop counter doubles as the parameter index.
        static const bool built = [] {
            const char* inputs[5][2] = {{"In1A", "Input1"},
                                        {"In1B", "Input2"},
                                        {"InRM", "InputRM"},
                                        {"In2A", "Input3"},
                                        {"In2B", "Input4"}};
            for (int i = 0; i < 5; ++i) {
                ZT_declareParameter(t[i], inputs[i][0], inputs[i][1], k_integer, 0, 0, 0, 0);
            }
            ZT_declareParameter(t[5], "Gain12", "Gain12", k_float, 0, 100, 100, 0xF);
            ZT_declareParameter(t[6], "Gain34", "Gain34", k_float, 0, 100, 100, 0xF);
            ZT_declareParameter(t[7], "Label", "Label", k_complexText, 0, 32, 0, 0x8000000);
            return true;
        }();
        (void)built;
        return t;
    }
};
