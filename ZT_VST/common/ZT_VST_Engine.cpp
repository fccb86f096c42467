#include "ZT_VST/common/ZT_VST_Engine.h"

#include "ZentrixFrame/NKS/ZT_ControllerLayout.h"
#include "ZentrixFrame/ZT_AudioMan.h"

ZT_AudioMan* ZT_VST_makeProductEngine(int32_t pluginCode) {
    // The framework's engine until the product's audio manager exists: it
    // engages with the core module and the definition's bus layout, so the
    // module loads, publishes the core's parameters, keeps its state and
    // renders silence.
    auto* engine = new ZT_AudioMan(nullptr, 10);
    engine->setPluginID(pluginCode);
    return engine;
}

void ZT_VST_getControllerLayout(ZT_AudioMan& engine, int32_t pageKind, int32_t slotsPerPage,
                                std::vector<ZT_ControllerLayoutPage>& pages) {
    if (auto* source = dynamic_cast<ZT_VST_ControllerLayoutSource*>(&engine))
        source->getControllerLayout(pageKind, slotsPerPage, pages);
}
