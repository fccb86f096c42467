// The product's VST3 processor made in this process and hosted through the
// binary interface by the in-tree host, as a host uses the module: the
// factory is made here (HostModule::fromFactory), so the tests and
// benchmarks reach the processor object behind the interfaces.
//
// Header only: the VST3 front end's tests (with and without an X server)
// and the editor benchmarks share it.
#pragma once

#include <memory>
#include <string>
#include <utility>

#include "Platform/VST3/Host/ZT_Vst3HostInstance.h"
#include "Platform/VST3/Host/ZT_Vst3HostModule.h"
#include "ZT_VST3/ZT_VST3_Factory.h"

namespace ZT_Test {

struct HostedProductVst3 {
    std::unique_ptr<ZT_Vst3::HostInstance> host;  // null on failure
    ZT_VST3_Processor* processor = nullptr;       // the host's instance
};

// The processor the factory made last.
inline ZT_VST3_Processor*& productVst3Made() {
    static ZT_VST3_Processor* made = nullptr;
    return made;
}

// An instance with a host context named `hostName` (offering a run loop
// when asked); `error` says why when there is none.
inline HostedProductVst3 hostProductVst3(const std::string& hostName, bool offerRunLoop,
                                         std::string& error) {
    using namespace ZT_Vst3;
    auto* factory = new PluginFactory(FactoryInfo{"Vorn", "", "", kUnicode});
    ClassInfo c;
    c.cid = ZT_VST3_Factory::kProcessorUid;
    c.name = "Pulsemire";
    c.subCategories = "Instrument";
    c.create = [](void*) -> Object* {
        auto* p = new ZT_VST3_Processor_VrPm;
        productVst3Made() = p;
        return p;
    };
    factory->registerClass(std::move(c));
    auto module = HostModule::fromFactory(factory->face());
    HostedProductVst3 hosted;
    hosted.host =
        HostInstance::create(module, module->classes().front(), error, hostName, offerRunLoop);
    if (hosted.host) hosted.processor = productVst3Made();
    return hosted;
}

}  // namespace ZT_Test
