// The process-wide table of plug-in definitions: which product a plug-in id
// stands for, and its bus layout. A constant table of 32 records filled at
// build time; the first record whose code is 0 ends it.
//
// Thread contract: constant data; any thread.
#pragma once

#include <cstdint>

// A four-character code as a 32-bit number, first character highest.
constexpr int32_t ZT_fourCC(const char (&code)[5]) {
    return int32_t((uint32_t(uint8_t(code[0])) << 24) | (uint32_t(uint8_t(code[1])) << 16) |
                   (uint32_t(uint8_t(code[2])) << 8) | uint32_t(uint8_t(code[3])));
}

struct ZT_PluginDefinition {
    int32_t flags;       // 0 = instrument (a synthesizer with modulation sources), else effect
    int32_t pluginCode;  // four-character code; 0 ends the table
    int32_t unused1;     // 2 for the product; read by nothing
    const char* name;    // product name
    int32_t makerCode;
    const char* makerName;
    int32_t inputBuses;
    int32_t channelsPerBus;
    int32_t outputBuses;
    int32_t unused2;  // 1,200 for the product; read by nothing
    int32_t unused3;  // 600 for the product; read by nothing
};

namespace ZT_PluginDefinitions {

constexpr int kTableSize = 32;
constexpr int32_t kProductCode = ZT_fourCC("VrPm");

// The table itself (kTableSize records).
const ZT_PluginDefinition* table();

// The record with that code, or none. The scan stops at the first record
// whose code is 0.
const ZT_PluginDefinition* findByCode(int32_t pluginCode);

// The first record whose name equals `name`, or none; same scan.
const ZT_PluginDefinition* findByName(const char* name);

}  // namespace ZT_PluginDefinitions
