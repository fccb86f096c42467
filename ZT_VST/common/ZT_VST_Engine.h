// The engine of a VST 2.4 effect: where it is made, and the few engine
// operations the effect needs that the engine core does not offer yet.
//
// ZT_VST_makeProductEngine is the one place that knows which engine the
// product's module plays. The effect takes its engine from an
// ZT_VST_EngineFactory, so that tests can give it a small engine of their
// own.
//
// The state text, the preset name and the controller layout are not
// operations of ZT_AudioMan yet. Until they are, the effect reaches them
// through the functions below, which ask an engine that implements
// ZT_VST_EngineStateOps and otherwise answer "no state" (size 0, nothing
// read, no name, no pages). They become plain ZT_AudioMan calls once the
// engine has them.
//
// Thread contract: the host's main thread (creation, state, names); the
// controller layout on the thread that reports the change.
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

// The engine's side of the state operations, for engines that have them.
class ZT_VST_EngineStateOps {
public:
    virtual ~ZT_VST_EngineStateOps() = default;
    // The whole state as text, owned by the engine and valid until its next
    // state call; *size its length. With a prefix the text begins with the
    // prefix and a line feed.
    virtual const char* getStateInfo(int32_t* size, bool wholeState, const char* prefix) = 0;
    // Reads a state text of `size` bytes (not terminated); `project` when
    // the host restores a saved project.
    virtual void setStateInfo(const char* bytes, int32_t size, bool project) = 0;
    // The present preset's name into `text` (at most size - 1 characters,
    // terminated); untouched when there is none.
    virtual void getPresetName(char* text, int32_t size) = 0;
    virtual void getControllerLayout(int32_t pageKind, int32_t slotsPerPage,
                                     std::vector<ZT_ControllerLayoutPage>& pages) = 0;
};

namespace ZT_VST_Engine {

const char* getStateInfo(ZT_AudioMan& engine, int32_t* size, bool wholeState, const char* prefix);
void setStateInfo(ZT_AudioMan& engine, const char* bytes, int32_t size, bool project);
void getPresetName(ZT_AudioMan& engine, char* text, int32_t size);
void getControllerLayout(ZT_AudioMan& engine, int32_t pageKind, int32_t slotsPerPage,
                         std::vector<ZT_ControllerLayoutPage>& pages);

}  // namespace ZT_VST_Engine
