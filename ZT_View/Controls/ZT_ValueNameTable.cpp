#include "ZT_View/Controls/ZT_ValueNameTable.h"

#include "ZT_View/Interface/ZT_View_Interface.h"
#include "ZentrixFrame/ZT_parameter.h"

#include <cmath>

void ZT_ValueNameTable::fill(ZT_View_Interface* door, const ZT_parameter* parameter, float minimum,
                             int32_t count) {
    m_entries.clear();
    if (count < 0) return;
    m_entries.resize(static_cast<size_t>(count) + 1);
    for (int32_t k = 0; k <= count; ++k) {
        std::array<char, kEntrySize>& entry = m_entries[static_cast<size_t>(k)];
        entry[0] = '\0';
        float value = minimum + static_cast<float>(k);
        if (door != nullptr && parameter != nullptr)
            door->getParameterValue(parameter->ParamID, &value, entry.data(), entry.size());
    }
}

void ZT_ValueNameTable::fillFromParameter(ZT_View_Interface* door, const ZT_parameter* parameter) {
    m_entries.clear();
    if (parameter == nullptr) return;
    const float count = std::trunc(parameter->maxValue - parameter->minValue);
    // A million names would be a broken record, not a menu.
    if (count >= 0.0f && count < 1.0e6f)
        fill(door, parameter, parameter->minValue, static_cast<int32_t>(count));
}

void ZT_NameMenuPort::bind(ZT_View_Interface* door, const ZT_parameter* parameter) {
    if (parameter == nullptr) return;
    minimum = parameter->minValue;
    maximum = parameter->maxValue;
    defaultValue = parameter->defaultValue;
    names.fillFromParameter(door, parameter);
}

const char* ZT_ValueNameTable::at(int32_t index) const {
    if (index < 0 || index >= size()) return nullptr;
    return m_entries[static_cast<size_t>(index)].data();
}

const char* ZT_ValueNameTable::forValue(float value, float minimum) const {
    const float index = std::trunc(value - minimum);
    // A value that is no number or lies far outside finds nothing.
    if (!(index >= 0.0f) || index >= static_cast<float>(size())) return nullptr;
    return at(static_cast<int32_t>(index));
}
