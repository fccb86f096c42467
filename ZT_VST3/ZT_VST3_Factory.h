// The plug-in factory of the product's VST3 module: one class, the
// instrument "Pulsemire" (category "Audio Module Class", sub-categories
// "Instrument|Synth", version "1.0.2"; the maker's address
// "https://www.vorn.audio/"), whose instances are the product's
// final processor class ZT_VST3_Processor_VrPm.
//
// Thread contract: main thread (the host asks for the factory and creates
// instances there).
#pragma once

#include "Platform/VST3/ZT_Vst3Factory.h"
#include "ZT_VST3/ZT_VST3_Processor.h"

// The product's final class: the processor with the plug-in code 'VrPm'.
class ZT_VST3_Processor_VrPm : public ZT_VST3_Processor {
public:
    ZT_VST3_Processor_VrPm();
};

namespace ZT_VST3_Factory {

// The class id: a fixed value, then 12 34 56 78, then the plug-in code.
extern const ZT_Vst3::Uid kProcessorUid;
// "1.0.2": the product's version numbers as "%d.%d.%d".
const char* versionText();

// A new factory holding one reference, with the class registered.
ZT_Vst3::PluginFactory* create();

}  // namespace ZT_VST3_Factory
