/*
 * Fills a parameter record from its declaration and adds flag bits to it. set has to run before
 * addFlags, because it clears the flags and stores the type that addFlags checks.
 */
#include "ZentrixFrame/ZT_parameter.h"

#include <cstring>

#include "ZentrixFrame/ZT_Log.h"
#include "ZentrixFrame/ZT_TextField.h"

void ZT_parameter::set(const char* inShortName, const char* inLongName, int32_t inType,
                       const char* inUnitText, float minimum, float maximum, float inDefault) {
    allowedSourcesSet = 0;
    hasAlternativeNames = 0;
    reserved200 = 0;
    reserved208 = 0;
    // The copy below may write only 9 of the 32 bytes, so the rest is cleared here.
    std::memset(shortName, 0, sizeof shortName);

    if (std::strlen(inShortName) > 7) ZT_STD::printv("Error! short name is too long!");
    if (std::strlen(inLongName) >= sizeof longName) ZT_STD::printv("Error! long name is too long!");
    // Up to 8 characters of the short name are kept, as patch texts written
    // with 8-character names must still find their parameter.
    ZT_copyTextField(shortName, 9, inShortName);
    ZT_copyTextField(longName, sizeof longName, inLongName);
    if (std::strlen(inUnitText) > 15) ZT_STD::printv("Error! inUnitText is too long!");
    ZT_copyTextField(unitText, sizeof unitText, inUnitText);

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
    // Allows sources 0 to 127; source 37, for instance, is bit 5 of word 1.
    for (uint32_t& word : allowedSources) word = 0xFFFFFFFFu;
}

void ZT_parameter::addFlags(uint32_t bits) {
    flags |= bits;
    // Looks at all flags gathered so far, not just the new bits.
    if ((flags & ZT_ParamFlag_ModSource) && type != k_integer) {
        ZT_STD::assertFailed(__FILE__, __LINE__, "ModSources must be integers!");
    }
}
