/*
 * Describes two hidden, notifying parameters in one static table shared by every instance, and
 * maps each index to its field in the object's own state block. Index 0 is the integer and index 1
 * the text in the table and in the address lookup, so the two must change together.
 */
#include "ZentrixFrame/ZT_StandAloneParams.h"

#include <cstring>

namespace {

ZT_parameter* standAloneRecords() {
    static ZT_parameter r[2]{};
    // A function-local static is initialised once, even when first calls overlap, so both records
    // are filled before a caller gets the pointer.
    static const bool built = [] {
        r[0].set("IF", "Audio Interface", k_integer, "", 0.0f, 100.0f, 0.0f);
        r[0].addFlags(ZT_ParamFlag_Hidden | ZT_ParamFlag_Notify);
        r[1].set("IFList", "Interface List", k_complexText, "", 0.0f,
                 float(sizeof(ZT_StandAloneState::interfaceList)), 1.0f);
        r[1].addFlags(ZT_ParamFlag_Hidden | ZT_ParamFlag_Notify);
        return true;
    }();
    (void)built;
    return r;
}

char kListText[] = "comma separated,list";

}  // namespace

ZT_StandAloneParams::ZT_StandAloneParams(ZT_AudioMan* audioMan)
    : ZT_AudioObject(audioMan, "StdAlne: StandAloneParams") {
    m_paramCount = 2;
}

ZT_StandAloneParams::~ZT_StandAloneParams() = default;

ZT_parameter* ZT_StandAloneParams::getParameterInfo(int32_t index) {
    return index >= 0 && index < 2 ? &standAloneRecords()[index] : nullptr;
}

void* ZT_StandAloneParams::getParameterAddress(int32_t index) {
    auto* state = reinterpret_cast<ZT_StandAloneState*>(m_stateBlock);
    if (!state) return nullptr;
    if (index == 0) return &state->interfaceIndex;
    if (index == 1) return state->interfaceList;
    return nullptr;
}

void* ZT_StandAloneParams::getParameterData(int32_t index) {
    return index == 1 ? kListText : nullptr;
}

void* ZT_StandAloneParams::getProcessData(ZT_RenderInfo* renderContext) {
    if (m_dataBlock) {
        for (int32_t voice = 0; voice < m_instanceCount; ++voice) {
            // With 3 voices and a stride of 64 this clears the integers at bytes 0, 64 and 128.
            int32_t* value = reinterpret_cast<int32_t*>(
                m_dataBlock + int64_t(voice) * (m_instanceCount > 1 ? m_instanceStride : 0));
            *value = 0;
        }
    }
    return m_stateBlock;
}
