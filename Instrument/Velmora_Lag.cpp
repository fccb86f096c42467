/*
 * Maps a lag's five parameter indexes to declaration records, source names and value addresses.
 * One table of records serves all lags, the label text belongs to the module, and the four other
 * values sit in the engine's block. getParameterAddress turns m_index into a pair of array
 * elements, so a write through the returned address lands directly in the engine's values.
 */
#include "Instrument/Velmora_Lag.h"

std::atomic<int32_t> Velmora_Lag::s_live{0};

namespace {

const ZT_parameter* lagRecords() {
    static ZT_parameter t[Velmora_Lag::kParameterCount];
    static const bool built = [] {
        ZT_declareParameter(t[0], "Input", "Input", k_integer, 0, 0, 0, 0x4);
        ZT_declareParameter(t[1], "Input2", "Input2", k_integer, 0, 0, 0, 0x4);
        ZT_declareParameter(t[2], "Attack", "Attack", k_float, 0, 10, 0, 0xF);
        ZT_declareParameter(t[3], "Release", "Release", k_float, 0, 10, 0, 0xF);
        ZT_declareParameter(t[4], "Label", "Label", k_complexText, 0, 32, 0, 0x8000000);
        return true;
    }();
    (void)built;
    return t;
}

}  // namespace

Velmora_Lag::Velmora_Lag(ZT_AudioMan* audioMan, const char* name, Velmora_Osc* engine,
                         int32_t index)
    : Velmora_ParamModule(audioMan, name, engine, index, "Lag %d") {
    setParamCount(kParameterCount);
    ++s_live;
}

Velmora_Lag::~Velmora_Lag() {
    --s_live;
}

ZT_parameter* Velmora_Lag::getParameterInfo(int32_t index) {
    if (index < 0 || index >= kParameterCount) return nullptr;
    return scratch(lagRecords()[index], index, index <= kInput2);
}

int32_t Velmora_Lag::getValueStrings(int32_t index, const ZT_ValueName*& names) {
    return index == kInput || index == kInput2 ? sourceNames(names) : 0;
}

void* Velmora_Lag::getParameterAddress(int32_t index) {
    // The label is answered before the block is fetched, so it stays reachable when there is no
    // parameter block.
    if (index == kLabel) return m_label;
    Velmora_OscParams* p = block();
    if (!p || index < 0 || index >= kLabel) return nullptr;
    // Index 1 gives k = 2, hence elements 2 and 3; the mask wraps index 2 back to k = 0.
    const int32_t k = 2 * (m_index & 1);
    switch (index) {
        case kInput:
            return &p->lagInputs[k];
        case kInput2:
            return &p->lagInputs[k + 1];
        case kAttack:
            return &p->lagTimes[k];
        default:
            return &p->lagTimes[k + 1];
    }
}
