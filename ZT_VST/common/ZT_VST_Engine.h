// The engine's NKS controller layout, as the VST 2.4 effect asks for it.
// (The effect makes its engine with a ZT_EngineFactory: the product's,
// Pulsemire_createEngine, unless a test gives it another.)
//
// The controller layout (pages of controller slots for NKS hosts) is not an
// operation of ZT_AudioMan yet; the framework's and the product's layouts
// are empty. Until it is, the effect asks an engine that implements
// ZT_VST_ControllerLayoutSource, and any other engine has no pages.
//
// Thread contract: the controller layout on the thread that reports the
// change.
#pragma once

#include <cstdint>
#include <vector>

class ZT_AudioMan;
struct ZT_ControllerLayoutPage;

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
