/*
 * Sends a text to a complex parameter as a zero-padded block of maxValue bytes.
 */
#include "ZT_Files/PresetList/ZT_PresetHost.h"

#include <cstring>
#include <vector>

#include "ZentrixFrame/ZT_parameter.h"

void ZT_PresetHost::setComplexParameterText(ZT_parameter* parameter, const char* text) {
    if (!parameter) return;
    const size_t size = parameter->maxValue > 0 ? size_t(parameter->maxValue) : 0;
    if (size == 0) return;
    std::vector<char> block(size, 0);
    // With maxValue 4, "Bass" goes out as "Bas" and a zero.
    if (text) std::memcpy(block.data(), text, strnlen(text, size - 1));
    view_setParameter(parameter->ParamID, block.data());
}
