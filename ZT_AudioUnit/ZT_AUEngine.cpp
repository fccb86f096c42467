/*
 * Makes engines through a replaceable function pointer, with the product's own class as the choice
 * for null; the release store pairs with the acquire load across threads.
 */
#include "ZT_AudioUnit/ZT_AUEngine.h"

#include <atomic>

#include "Instrument/Pulsemire_AudioMan.h"
#include "ZentrixFrame/ZT_AudioMan.h"

namespace {

ZT_AudioMan* makeProductEngine(int32_t pluginID) {
    return new Pulsemire_AudioMan(pluginID);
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
