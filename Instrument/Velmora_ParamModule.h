// Velmora_ParamModule: what the voice engine's parameter modules share
// (oscillators, filters, mixers, lags, the sequencer).
//
// A parameter module renders nothing and owns no block of its own: it
// declares the parameters of one unit of the voice engine and answers, for
// each, the address of its value in the engine's parameter block, in the
// column of its instance index. It keeps the engine pointer, the instance
// index, its label (the storage of its `Label` parameter, formatted at
// creation with the index plus 1) and one scratch record, which
// getParameterInfo fills and answers (the caller copies it before the next
// call). Selectors of the engine's internal sources list the engine's 75
// source names and get the maximum 74 each time they are asked for.
//
// Thread contract: main thread for construction and the records (the
// parameter manager reads them at engage); the addresses are only handed
// out, the values are written by the parameter manager on the thread that
// sets them and read by the engine on the audio thread.
#pragma once

#include <cstdint>

#include "Instrument/Velmora_OscParams.h"
#include "ZentrixFrame/ZT_AudioObject.h"

class Velmora_Osc;

class Velmora_ParamModule : public ZT_AudioObject {
public:
    // `labelFormat` takes one %d, the instance index plus 1.
    Velmora_ParamModule(ZT_AudioMan* audioMan, const char* name, Velmora_Osc* engine, int32_t index,
                        const char* labelFormat);
    ~Velmora_ParamModule() override;

    int32_t getDataSize() override { return 0; }
    int32_t getStateSize() override { return 0; }

    Velmora_Osc* getEngine() const { return m_engine; }
    int32_t getIndex() const { return m_index; }
    const char* getLabel() const { return m_label; }

protected:
    // The engine's parameter block, or none before the arena is assigned.
    Velmora_OscParams* block() const;
    // The engine's source names and their count (75).
    int32_t sourceNames(const ZT_ValueName*& names) const;
    // The scratch record: a copy of `r`; as a source selector with the id
    // field set to `index` and the maximum to the source count - 1.
    ZT_parameter* scratch(const ZT_parameter& r, int32_t index, bool sourceSelector);

    Velmora_Osc* m_engine;
    int32_t m_index;
    char m_label[32] = {};
    ZT_parameter m_record{};
};
