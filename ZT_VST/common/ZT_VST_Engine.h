// The engine of a VST 2.4 effect: where it is made, and the engine's NKS
// controller layout.
//
// ZT_VST_makeProductEngine is the one place that knows which engine the
// product's module plays. The effect takes its engine from an
// ZT_VST_EngineFactory, so that tests can give it a small engine of their
// own.
//
// The controller layout (pages of controller slots for NKS hosts) is not an
// operation of ZT_AudioMan yet; the framework's and the product's layouts
// are empty. Until it is, the effect asks an engine that implements
// ZT_VST_ControllerLayoutSource, and any other engine has no pages.
//
// Thread contract: the host's main thread (creation); the controller
// layout on the thread that reports the change.
#pragma once

#include <cstdint>
#include <vector>

class ZT_AudioMan;
struct ZT_ControllerLayoutPage;

// Makes an unengaged engine for a plug-in code (configured, not engaged);
// null on failure. The caller owns it.
using ZT_VST_EngineFactory = ZT_AudioMan* (*)(int32_t pluginCode);

// The product's engine.
ZT_AudioMan* ZT_VST_makeProductEngine(int32_t pluginCode);

// An engine with NKS controller pages.
class ZT_VST_ControllerLayoutSource {
public:
    virtual ~ZT_VST_ControllerLayoutSource() = default;
    virtual void getControllerLayout(int32_t pageKind, int32_t slotsPerPage,
                                     std::vector<ZT_ControllerLayoutPage>& pages) = 0;
};

// The engine's pages of `pageKind` with `slotsPerPage` slots; none for an
// engine without them.
void ZT_VST_getControllerLayout(ZT_AudioMan& engine, int32_t pageKind, int32_t slotsPerPage,
                                std::vector<ZT_ControllerLayoutPage>& pages);
