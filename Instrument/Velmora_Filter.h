// Velmora_Filter<Params>: the parameter face of one filter slot of the voice
// engine ("Filt1: Filter1", index 0). Its values live in the engine's
// parameter block in the slot's column.
//
// The two frequency-modulation selectors choose engine sources; built with
// the modulation-selector switch they would choose modulation sources
// instead (the parameter manager then gives their range). A filter at
// index 1 reports a bipolar cutoff (-150..150, default 0); no module set of
// this product builds one.
//
// Thread contract: as Velmora_ParamModule.
#pragma once

#include "Instrument/Velmora_ParamModule.h"

// Describes the fourteen parameters of one filter slot and tells the framework where each value is
// stored. The info, name and address calls share one index, which selects a row of the static
// table and, except for the label, an array in the engine's parameter block, with the slot number
// as column. Which selectors show a source list is decided in one place, so the info and name
// calls agree. The modulation-selector switch is set at construction and not changed afterwards.
template <class Params>
class Velmora_Filter : public Velmora_ParamModule {
public:
    static constexpr int32_t kParameterCount = 14;
    // The values double as row numbers of the table in records(), so an entry must have the same
    // position in both.
    enum Parameter : int32_t {
        kFMSrc,
        kFBSrc,
        kFMDpt,
        kCutoff,
        kFMSrc1,
        kFMDpt1,
        kFMSrc2,
        kFMDpt2,
        kKeyFol,
        kRes,
        kResSrc,
        kDCBlk,
        kLabel,
        kResDpt,
    };

    Velmora_Filter(ZT_AudioMan* audioMan, const char* name, Velmora_Osc* engine, int32_t index,
                   bool modulationSelectors = false)
        : Velmora_ParamModule(audioMan, name, engine, index, "Filter %d"),
          m_modulationSelectors(modulationSelectors) {
        setParamCount(kParameterCount);
    }
    ~Velmora_Filter() override = default;

    ZT_parameter* getParameterInfo(int32_t index) override {
        if (index < 0 || index >= kParameterCount) return nullptr;
        ZT_parameter* r = scratch(records()[index], index, listsSources(index));
        // These edits follow scratch so that they win over what it filled in. The flags are
        // replaced, not added to, which drops the table's 0x4.
        if ((index == kFMSrc1 || index == kFMSrc2) && m_modulationSelectors) {
            r->ParamID = index;
            r->maxValue = 0.0f;
            r->flags = ZT_ParamFlag_ModSource | ZT_ParamFlag_Automatable;
        }
        // The lower limit is taken from the upper one, so a new maximum in the table moves both
        // ends.
        if (index == kCutoff && m_index == 1) {
            r->minValue = -r->maxValue;
            r->defaultValue = 0.0f;
        }
        return r;
    }

    // An index without a source list, even one out of range, answers 0 and leaves names as it was.
    int32_t getValueStrings(int32_t index, const ZT_ValueName*& names) override {
        return listsSources(index) ? sourceNames(names) : 0;
    }

    void* getParameterAddress(int32_t index) override {
        // The label lies in the module, not in the block, so its address is available even while
        // block() is null.
        if (index == kLabel) return m_label;
        Params* p = block();
        if (!p || index < 0 || index >= kParameterCount) return nullptr;
        // The mask keeps the column within 0..3; an index of 5 would share column 1.
        const int32_t k = m_index & 3;
        switch (index) {
            case kFMSrc:
                return &p->filterInput[k];
            case kFBSrc:
                return &p->filterInputB[k];
            case kFMDpt:
                return &p->filterInputGain[k];
            case kCutoff:
                return &p->cutoff[k];
            case kFMSrc1:
                return &p->filterMod1[k];
            case kFMDpt1:
                return &p->filterModDepth1[k];
            case kFMSrc2:
                return &p->filterMod2[k];
            case kFMDpt2:
                return &p->filterModDepth2[k];
            case kKeyFol:
                return &p->keyFollow[k];
            case kRes:
                return &p->resonance[k];
            case kResSrc:
                return &p->resSource[k];
            case kDCBlk:
                return &p->dcBlock[k];
            // Only kResDpt gets here. A new parameter without its own case would silently share
            // resModDepth.
            default:
                return &p->resModDepth[k];
        }
    }

private:
    bool listsSources(int32_t index) const {
        return index == kFMSrc || index == kFBSrc || index == kResSrc ||
               ((index == kFMSrc1 || index == kFMSrc2) && !m_modulationSelectors);
    }

    // The table is filled once, on the first call; the language makes that initialisation of a
    // local static thread-safe.
    static const ZT_parameter* records() {
        static ZT_parameter t[kParameterCount];
        static const bool built = [] {
            auto rec = [](int i, const char* s, const char* l, int32_t type, float lo, float hi,
                          float d, uint32_t flags) {
                ZT_declareParameter(t[i], s, l, type, lo, hi, d, flags);
            };
            rec(0, "FMSrc", "Input", k_integer, 0, 0, 0, 0x4);
            rec(1, "FBSrc", "InputB", k_integer, 0, 0, 0, 0x4);
            rec(2, "FMDpt", "InputGain", k_float, -48, 48, 0, 0xF);
            rec(3, "Cutoff", "Cutoff", k_float, 0, 150, 150, 0xF);
            rec(4, "FMSrc1", "FreqModSrc1", k_integer, 0, 0, 0, 0x4);
            rec(5, "FMDpt1", "FreqModDepth1", k_float, -150, 150, 0, 0xF);
            rec(6, "FMSrc2", "FreqModSrc2", k_integer, 0, 0, 0, 0x4);
            rec(7, "FMDpt2", "FreqModDepth2", k_float, -150, 150, 0, 0xF);
            rec(8, "KeyFol", "KeyFollow", k_float, 0, 100, 0, 0xF);
            rec(9, "Res", "Resonance", k_float, 0, 100, 0, 0xF);
            rec(10, "ResSrc", "ResCVSrc", k_integer, 0, 0, 0, 0x4);
            rec(11, "DCBlk", "DCBlock", k_integer, 0, 1, 0, 0x4);
            rec(12, "Label", "Label", k_complexText, 0, 32, 0, 0x8000000);
            rec(13, "ResDpt", "ResModDepth", k_float, -100, 100, 0, 0xF);
            return true;
        }();
        (void)built;
        return t;
    }

    // The qualified call is needed, since a plain block() would call itself. The Params pointer
    // type defers the lookup of the block's fields until the template is instantiated.
    Params* block() const { return Velmora_ParamModule::block(); }

    bool m_modulationSelectors;
};
