#include "ZT_AudioUnit/ZT_AUEngine.h"

#include <atomic>

#include "ZentrixFrame/ZT_AudioMan.h"

namespace {

// Until the product's audio manager exists the front ends run the bare
// engine: the framework's core modules with the product's plug-in
// definition, 10 bus channels as the product asks for.
ZT_AudioMan* makeProductEngine(int32_t pluginID) {
    auto* engine = new ZT_AudioMan(nullptr, 10);
    engine->setPluginID(pluginID);
    return engine;
}

std::atomic<ZT_AUEngineMaker> g_maker{nullptr};

}  // namespace

ZT_AudioMan* ZT_AU_newEngine(int32_t pluginID) {
    ZT_AUEngineMaker maker = g_maker.load(std::memory_order_acquire);
    return maker ? maker(pluginID) : makeProductEngine(pluginID);
}

void ZT_AU_setEngineMaker(ZT_AUEngineMaker maker) {
    g_maker.store(maker, std::memory_order_release);
}
