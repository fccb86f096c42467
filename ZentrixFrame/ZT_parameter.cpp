#include "ZentrixFrame/ZT_parameter.h"

#include <cstring>

#include "ZentrixFrame/ZT_Log.h"

namespace {

// Copies at most `field - 1` characters and zero-fills the rest of the field.
void copyText(char* field, size_t fieldSize, const char* text) {
    size_t n = std::strlen(text);
    if (n > fieldSize - 1) n = fieldSize - 1;
    std::memcpy(field, text, n);
    std::memset(field + n, 0, fieldSize - n);
}

}  // namespace

void ZT_parameter::set(const char* inShortName, const char* inLongName, int32_t inType,
                       const char* inUnitText, float minimum, float maximum, float inDefault) {
    allowedSourcesSet = 0;
    hasAlternativeNames = 0;
    reserved200 = 0;
    reserved208 = 0;
    std::memset(shortName, 0, sizeof shortName);

    if (std::strlen(inShortName) > 7) ZT_STD::printv("Error! short name is too long!");
    if (std::strlen(inLongName) >= sizeof longName) ZT_STD::printv("Error! long name is too long!");
    // Up to 8 characters of the short name are kept, as patch texts written
    // with 8-character names must still find their parameter.
    copyText(shortName, 9, inShortName);
    copyText(longName, sizeof longName, inLongName);
    if (std::strlen(inUnitText) > 15) ZT_STD::printv("Error! inUnitText is too long!");
    copyText(unitText, sizeof unitText, inUnitText);

    ParamID = 0;
    flags = 0;
    moduleIndex = -1;
    indexInModule = 0;
    publishedIndex = 0;
    revision = 0;
    selectorOptions = 0;
    std::memset(pairedName, 0, sizeof pairedName);
    type = inType;
    minValue = minimum;
    maxValue = maximum;
    defaultValue = inDefault;
    skew = 0.5f;
    for (uint32_t& word : allowedSources) word = 0xFFFFFFFFu;
}

void ZT_parameter::addFlags(uint32_t bits) {
    flags |= bits;
    if ((flags & ZT_ParamFlag_ModSource) && type != k_integer) {
        ZT_STD::assertFailed(__FILE__, __LINE__, "ModSources must be integers!");
    }
}
