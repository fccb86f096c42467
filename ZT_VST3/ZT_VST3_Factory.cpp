#include "ZT_VST3/ZT_VST3_Factory.h"

#include <string>

#include "Instrument/Pulsemire_AudioMan.h"
#include "Instrument/Pulsemire_EngineFactory.h"
#include "ZentrixFrame/ZT_PluginDefinition.h"

using namespace ZT_Vst3;

namespace {

// The version the product's engine reports in its description.
constexpr int kVersionMajor = Pulsemire_AudioMan::kMajor;
constexpr int kVersionMinor = Pulsemire_AudioMan::kMinor;
constexpr int kVersionPatch = Pulsemire_AudioMan::kPatch;

// Null when the instance cannot be made: the factory answers the host with
// an error code instead of an exception.
Object* createProcessor(void*) {
    try {
        return new ZT_VST3_Processor_VrPm;
    } catch (...) {
        return nullptr;
    }
}

}  // namespace

ZT_VST3_Processor_VrPm::ZT_VST3_Processor_VrPm()
    : ZT_VST3_Processor(ZT_PluginDefinitions::kProductCode, &Pulsemire_createEngine) {}

namespace ZT_VST3_Factory {

const Uid kProcessorUid =
    Uid::make(0x5C7A91E4, 0x2B6D4F08, 0x12345678, uint32(ZT_PluginDefinitions::kProductCode));

const char* versionText() {
    static const std::string text = std::to_string(kVersionMajor) + "." +
                                    std::to_string(kVersionMinor) + "." +
                                    std::to_string(kVersionPatch);
    return text.c_str();
}

PluginFactory* create() {
    auto* factory = new PluginFactory(
        FactoryInfo{"Vorn", "https://www.vorn.audio/", "mailto:support@vorn.example", kUnicode});
    ClassInfo c;
    c.cid = kProcessorUid;
    c.cardinality = kManyInstances;
    c.category = kVstAudioEffectClass;
    c.name = "Pulsemire";
    c.classFlags = kSimpleModeSupported;
    // The standard sub-category, by which hosts sort their instruments.
    c.subCategories = "Instrument|Synth";
    c.vendor = "";
    c.version = versionText();
    c.sdkVersion = kVstVersionString;
    c.create = &createProcessor;
    factory->registerClass(std::move(c));
    return factory;
}

}  // namespace ZT_VST3_Factory
