/*
 * Formats a module's label and forwards queries for the parameter block and source names to the
 * engine. The engine pointer is not owned and may be null, so each helper checks it before use.
 */
#include "Instrument/Velmora_ParamModule.h"

#include "Instrument/Velmora_Osc.h"
#include "ZentrixFrame/ZT_Format.h"
#include "ZentrixFrame/ZT_Messages.h"

Velmora_ParamModule::Velmora_ParamModule(ZT_AudioMan* audioMan, const char* name,
                                         Velmora_Osc* engine, int32_t index,
                                         const char* labelFormat)
    : ZT_AudioObject(audioMan, name), m_engine(engine), m_index(index) {
    ZT_STD::snprintv(m_label, sizeof m_label, labelFormat, index + 1);
    setNumChannels(2);
    addTypeBits(ZT_TYPE_AudioProxy);  // a sub-module of the engine
}

Velmora_ParamModule::~Velmora_ParamModule() = default;

Velmora_OscParams* Velmora_ParamModule::block() const {
    return m_engine ? m_engine->params() : nullptr;
}

int32_t Velmora_ParamModule::sourceNames(const ZT_ValueName*& names) const {
    // Without an engine `names` stays unassigned, so only the returned 0 is meaningful.
    if (!m_engine) return 0;
    names = m_engine->getChoiceNames();
    return m_engine->getChoiceCount();
}

ZT_parameter* Velmora_ParamModule::scratch(const ZT_parameter& r, int32_t index,
                                           bool sourceSelector) {
    m_record = r;
    if (sourceSelector) {
        m_record.ParamID = index;
        // Without an engine the count falls back to 1, which gives a maximum of 0.
        m_record.maxValue = float((m_engine ? m_engine->getChoiceCount() : 1) - 1);
    }
    return &m_record;
}
