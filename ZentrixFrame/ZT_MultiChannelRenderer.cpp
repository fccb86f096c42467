/*
 * Renders one host block for definitions with several output buses: it takes the waiting events,
 * honours bypass and a pending matrix rebuild, lays the buses end to end in a routing and hands
 * that to the engine's renderBlock with its own latency buffer. The bus table that reset fills
 * gives render its channel count.
 */
#include "ZentrixFrame/ZT_MultiChannelRenderer.h"

#include <atomic>

#include "ZentrixFrame/ZT_AudioMan.h"
#include "ZentrixFrame/ZT_Log.h"

namespace {

// Only the first calls of the process log their bookkeeping.
std::atomic<int32_t> g_logCountdown{20};

}  // namespace

void ZT_MultiChannelRenderer::reset(int32_t definitionOutputs) {
    for (int32_t b = 0; b < kBuses; ++b) {
        busChannels[b] = definitionOutputs == 1 ? 1 : (b == 0 ? 2 : 0);
    }
    latency.reset();
    storedGain = -1.0f;
}

int32_t ZT_MultiChannelRenderer::channels() const {
    int32_t total = 0;
    for (int32_t b = 0; b < kBuses; ++b) total += busChannels[b];
    return total < ZT_MAX_CHANNELS ? total : ZT_MAX_CHANNELS;
}

void ZT_MultiChannelRenderer::render(ZT_AudioMan& engine) {
    ZT_RenderInfo& r = *engine.m_renderInfo;
    // The load stops the decrement once the count is used up; fetch_sub alone would go on lowering
    // it with each block.
    if (g_logCountdown.load(std::memory_order_relaxed) > 0 &&
        g_logCountdown.fetch_sub(1, std::memory_order_relaxed) > 0) {
        ZT_STD::printv("ZT_MultiChannelRenderer::render %d", r.frameCount);
        ZT_STD::printv("start inLatencyCounter %d outLatencyCounter %d", latency.inputFifoFill(),
                       latency.latencyCarry());
    }
    engine.m_events.swap();
    engine.m_events.sort();
    engine.m_events.removeDuplicateNotes();
    // The event steps come before this test, so they run for a bypassed block too.
    if (engine.m_renderBypassed.load(std::memory_order_relaxed)) return;
    engine.m_resetCounter = 0;
    if (engine.m_matrixRebuild.load(std::memory_order_acquire)) engine.rebuildMatrixTargets();

    ZT_BlockRouting routing;
    routing.buildBuses(r, channels(), engine.busInputChannels());
    engine.renderBlock(routing, latency, false, true, engine.definitionInputs(), channels());
}
