/*
 * Gives a process description its start values.
 */
#include "ZentrixFrame/ZT_ProcessDescription.h"

#include <cstring>

#include "ZentrixFrame/ZT_Strings.h"

void ZT_ProcessDescription::setDefaults() {
    // Has to come first, since it zeroes the whole record and would wipe fields set earlier.
    std::memset(this, 0, sizeof *this);
    ZT_STD::copyName(name, "ZT_Plugin");
    ZT_STD::copyName(manufacturer, "Vorn");
    ZT_STD::copyName(main, "ZT_PluginComponent");
    ZT_STD::copyName(sub, "ZT_Plugin");
    inputBusses = 1;
    outputBusses = 1;
    channelsPerBus = 2;
    latencySamples = 16;
    editorEnabled = 1;
}
