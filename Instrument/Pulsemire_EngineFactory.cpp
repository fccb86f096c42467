/*
 * Makes the product's engine and hands it over as its base class.
 */
#include "Instrument/Pulsemire_EngineFactory.h"

#include "Instrument/Pulsemire_AudioMan.h"

std::unique_ptr<ZT_AudioMan> Pulsemire_createEngine(int32_t pluginCode) {
    return std::make_unique<Pulsemire_AudioMan>(pluginCode);
}
