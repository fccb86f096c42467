// The product's engine factory: the one place that knows which engine the
// product plays. The VST 2.4, VST3 and Audio Unit front ends and the render
// host make their engines here (each front end takes it as its default
// ZT_EngineFactory).
//
// Thread contract: the host's main thread (where instances are made).
#pragma once

#include <cstdint>
#include <memory>

class ZT_AudioMan;

// The product's engine (Pulsemire_AudioMan) for `pluginCode`: configured,
// not engaged. Never null (allocation failure throws).
std::unique_ptr<ZT_AudioMan> Pulsemire_createEngine(int32_t pluginCode);
