// The product's VST3 module (Pulsemire.vst3): its factory. The entry points
// ModuleEntry, ModuleExit and GetPluginFactory come from the interface layer
// and call this when the host asks for the factory.
#include "Platform/VST3/ZT_Vst3ModuleEntry.h"
#include "ZT_VST3/ZT_VST3_Factory.h"

ZT_Vst3::PluginFactory* ZT_Vst3::createModuleFactory() {
    return ZT_VST3_Factory::create();
}
