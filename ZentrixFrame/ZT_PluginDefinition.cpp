/*
 * Holds the constant definition table and searches it from the front by code or name; results
 * point into static storage and are not to be freed.
 */
#include "ZentrixFrame/ZT_PluginDefinition.h"

#include <cstring>

namespace {

// Records after the last used one are zero.
const ZT_PluginDefinition kDefinitions[ZT_PluginDefinitions::kTableSize] = {
    {0, ZT_PluginDefinitions::kProductCode, 2, "Pulsemire", ZT_fourCC("VAvO"), "Vorn", 0, 2, 1,
     1200, 600},
};

}  // namespace

namespace ZT_PluginDefinitions {

const ZT_PluginDefinition* table() {
    return kDefinitions;
}

const ZT_PluginDefinition* findByCode(int32_t pluginCode) {
    for (const ZT_PluginDefinition& d : kDefinitions) {
        // Testing for the end before comparing makes a search for code 0 answer null, not an empty
        // record.
        if (d.pluginCode == 0) break;
        if (d.pluginCode == pluginCode) return &d;
    }
    return nullptr;
}

const ZT_PluginDefinition* findByName(const char* name) {
    for (const ZT_PluginDefinition& d : kDefinitions) {
        if (d.pluginCode == 0) break;
        if (d.name && std::strcmp(d.name, name) == 0) return &d;
    }
    return nullptr;
}

}  // namespace ZT_PluginDefinitions
