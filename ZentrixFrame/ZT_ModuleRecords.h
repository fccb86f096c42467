// Fixed records that audio objects fill for the parameter manager and the
// editor: the module record and the modulation-source entry. Both cross
// process or table boundaries as bytes, so their layouts are held here at
// compile time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

// One module as the editor sees it (Audio Unit custom property 100002; one
// record per audio object, indexed by module index).
struct ZT_parameterModuleInfo {
    // Short name, NUL-padded. With aliasFlag set: several NUL-separated
    // names, ended by an empty one.
    char shortName[32];
    // The full name's text after the first colon, one blank skipped; at
    // most 23 characters.
    char longName[24];
    int32_t moduleIndex;
    int32_t moduleFlags;  // -1 as delivered; the editor uses 0x100 for "in use"
    uint8_t aliasFlag;
    uint8_t padding[3];
};

static_assert(std::is_standard_layout_v<ZT_parameterModuleInfo>);
static_assert(sizeof(ZT_parameterModuleInfo) == 68);
static_assert(offsetof(ZT_parameterModuleInfo, shortName) == 0);
static_assert(offsetof(ZT_parameterModuleInfo, longName) == 32);
static_assert(offsetof(ZT_parameterModuleInfo, moduleIndex) == 56);
static_assert(offsetof(ZT_parameterModuleInfo, moduleFlags) == 60);
static_assert(offsetof(ZT_parameterModuleInfo, aliasFlag) == 64);

// One modulation output, an entry of the parameter manager's source table
// indexed by modulation-source number.
struct ZT_ModSourceInfo {
    char name[24];  // at most 23 characters
    // Upper 16 bits a source category, lower 16 bits property bits.
    int32_t kind;
    int32_t defined;  // 1 once the owner filled the entry
};

static_assert(std::is_standard_layout_v<ZT_ModSourceInfo>);
static_assert(sizeof(ZT_ModSourceInfo) == 32);
static_assert(offsetof(ZT_ModSourceInfo, name) == 0);
static_assert(offsetof(ZT_ModSourceInfo, kind) == 24);
static_assert(offsetof(ZT_ModSourceInfo, defined) == 28);
