// ZT_EngineFactory: how a front end or a tool gets the engine of one
// plug-in instance. The product's factory is Pulsemire_createEngine
// (Instrument/Pulsemire_EngineFactory.h), and every front end and tool makes
// its engines there; a test hands a front end a factory of its own (a small
// test product) as an argument, never through state the whole process
// shares.
//
// A factory makes the engine for a plug-in code: configured, not engaged,
// owned by the caller; null when it cannot make one.
//
// Thread contract: called where instances are made (the host's main thread).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

class ZT_AudioMan;

using ZT_EngineFactory = std::function<std::unique_ptr<ZT_AudioMan>(int32_t pluginCode)>;
