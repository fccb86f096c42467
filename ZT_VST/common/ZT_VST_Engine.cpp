#include "ZT_VST/common/ZT_VST_Engine.h"

#include "ZentrixFrame/NKS/ZT_ControllerLayout.h"
#include "ZentrixFrame/ZT_AudioMan.h"

ZT_AudioMan* ZT_VST_makeProductEngine(int32_t pluginCode) {
    // The framework's engine until the product's audio manager exists: it
    // engages with the core module and the definition's bus layout, so the
    // module loads, publishes the core's parameters and renders silence.
    auto* engine = new ZT_AudioMan(nullptr, 10);
    engine->setPluginID(pluginCode);
    return engine;
}

namespace ZT_VST_Engine {

namespace {

ZT_VST_EngineStateOps* stateOps(ZT_AudioMan& engine) {
    return dynamic_cast<ZT_VST_EngineStateOps*>(&engine);
}

}  // namespace

const char* getStateInfo(ZT_AudioMan& engine, int32_t* size, bool wholeState, const char* prefix) {
    if (ZT_VST_EngineStateOps* ops = stateOps(engine))
        return ops->getStateInfo(size, wholeState, prefix);
    *size = 0;
    return nullptr;
}

void setStateInfo(ZT_AudioMan& engine, const char* bytes, int32_t size, bool project) {
    if (ZT_VST_EngineStateOps* ops = stateOps(engine)) ops->setStateInfo(bytes, size, project);
}

void getPresetName(ZT_AudioMan& engine, char* text, int32_t size) {
    if (ZT_VST_EngineStateOps* ops = stateOps(engine)) ops->getPresetName(text, size);
}

void getControllerLayout(ZT_AudioMan& engine, int32_t pageKind, int32_t slotsPerPage,
                         std::vector<ZT_ControllerLayoutPage>& pages) {
    if (ZT_VST_EngineStateOps* ops = stateOps(engine))
        ops->getControllerLayout(pageKind, slotsPerPage, pages);
}

}  // namespace ZT_VST_Engine
