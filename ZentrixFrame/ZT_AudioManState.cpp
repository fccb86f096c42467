// Interim state operations of the audio manager: the front ends' calls
// reach the parameter manager's state writer and reader, which are not
// installed yet. Replaced by the state operations proper when they land.
#include "ZentrixFrame/ZT_AudioMan.h"
#include "ZentrixFrame/ZT_Log.h"
#include "ZentrixFrame/ZT_ParameterInterface.h"

const char* ZT_AudioMan::getStateInfo(int32_t* length, int32_t mode, const char* prefix) {
    if (m_parameters) return m_parameters->writeState(length, mode == 1, prefix);
    if (length) *length = 0;
    return nullptr;
}

void ZT_AudioMan::setStateInfo(const char* bytes, int32_t length, int32_t mode) {
    if (m_parameters && bytes && length >= 0) m_parameters->readState(bytes, length, mode);
}

void ZT_AudioMan::importStateInfo() {
    ZT_STD::printv("Call to deprecated method ZT_AudioMan::importStateInfo()");
}

void ZT_AudioMan::getPresetName(char*, int32_t) {}
