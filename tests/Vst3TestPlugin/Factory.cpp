// The test module's factory.
#include "Platform/VST3/ZT_Vst3ModuleEntry.h"
#include "tests/Vst3TestPlugin/TestPlugins.h"

using namespace ZT_Vst3;

PluginFactory* ZT_Vst3::createModuleFactory() {
    auto* f = new PluginFactory(FactoryInfo{"Zentrix Test", "https://example.invalid",
                                            "mailto:test@example.invalid", kUnicode});
    auto describe = [](const Uid& cid, const char* name, uint32 flags, const char* sub,
                       Object* (*create)(void*)) {
        ClassInfo c;
        c.cid = cid;
        c.name = name;
        c.classFlags = flags;
        c.subCategories = sub;
        c.vendor = "Zentrix Test";
        c.version = "1.0.0";
        c.create = create;
        return c;
    };
    f->registerClass(describe(ZtTestPlugins::kSineProcessorUid, "ZT Test Sine", kDistributable,
                              "Instrument|Synth", &ZtTestPlugins::createSineProcessor));
    ClassInfo controller = describe(ZtTestPlugins::kSineControllerUid, "ZT Test Sine",
                                    kDistributable, "", &ZtTestPlugins::createSineController);
    controller.category = kVstComponentControllerClass;
    f->registerClass(controller);
    f->registerClass(describe(ZtTestPlugins::kGainUid, "ZT Test Gain", kSimpleModeSupported, "Fx",
                              &ZtTestPlugins::createGainEffect));
    return f;
}
