// The audio manager's housekeeping (the 50 ms timer) and the front-end
// operations it and render rely on: engine options, latency reporting, the
// matrix-target rebuild request.
#include <atomic>

#include "Platform/ZT_HostTime.h"
#include "ZentrixFrame/ZT_AudioMan.h"
#include "ZentrixFrame/ZT_Log.h"
#include "ZentrixFrame/ZT_AudioObject.h"
#include "ZentrixFrame/ZT_MainLoopCircuit.h"
#include "ZentrixFrame/ZT_ParaMan.h"
#include "ZentrixFrame/ZT_RenderInfo.h"
#include "ZentrixFrame/ZT_StopWatch.h"
#include "ZentrixFrame/ZT_ThreadContract.h"

namespace {

// A render that has been running this long (host time, nanoseconds) is
// reported; once per process, however many instances hang.
constexpr uint64_t kHangTicks = 2000000001u;
std::atomic<bool> g_hangReported{false};

}  // namespace

void ZT_AudioMan::idle() {
    ZT_AssertNotInRender();
    idleTick(true);
}

void ZT_AudioMan::idleTick(bool fromTimer) {
    // Latency reports by the host's mask: bit 0 every tick, bit 1 every
    // 20th, bit 3 after a reset, bit 4 after the transport started or
    // stopped.
    const int32_t mask = m_latencyReportMode;
    const bool latencyPending = m_latencyChanged.load(std::memory_order_acquire);
    if (mask & 0x1) reportLatency();
    if (m_tickCountdown-- <= 1) {
        m_tickCountdown = 20;
        if (mask & 0x2) reportLatency();
    }
    const bool reset = m_resetRequest.exchange(false, std::memory_order_relaxed);
    if (reset && (mask & 0x8)) reportLatency();
    const bool played = m_playStateChanged.exchange(false, std::memory_order_relaxed);
    if (played && (mask & 0x10)) reportLatency();
    // Something to do: the timer keeps its 50 ms (render's own call at its
    // first block leaves the timer's state alone).
    bool active = reset || played || (latencyPending && !m_latencyChanged.load());

    // Watchdog: the measurement of a block that never ends. The audio
    // thread may be starting or stopping the watch meanwhile; a stale read
    // moves the alert by one tick at most.
    if (ZT_StopWatch* watch = m_stopWatch.get()) {
        ZT_StopWatch* outer = watch;
        while (outer->getOuter()) outer = outer->getOuter();
        if (outer->isRunning()) {
            const uint64_t start = watch->getStartTime();
            const uint64_t end = watch->isRunning() ? watch->now() : watch->getStopTime();
            if (end - start >= kHangTicks && !g_hangReported.exchange(true)) {
                ZT_STD::printv("ALERT: Render longer than 2 sec. Crash?");
            }
        }
    }

    if (m_mainLoop) {
        const int32_t total = m_mainLoop->getTotalLatency();
        if (total != m_reportedTotalLatency) {
            setLatency(total);
            m_reportedTotalLatency = total;
            active = true;
        }
    }

    // A MIDI learn on the audio thread changed the assign map: write the
    // file and tell the editor here, where file access is allowed.
    if (fromTimer && m_preferencesSavePending.exchange(false, std::memory_order_acq_rel)) {
        savePreferences();
        active = true;
    }

    // Finish the switch to the latency buffer that a render had to make.
    if (fromTimer && m_latencyEmergencyFrames.exchange(0, std::memory_order_acquire) != 0) {
        setPreference("BaseLatencyBuffer16", "YES");
        setLatency(m_latencySamples);
        messageToInterCom("ViewMan", "COM_LATENCY_EMERGENCY", "reset");
        active = true;
    }
    if (fromTimer && active) m_idleActivity = true;
}

// ---------------------------------------------------------------- front-end operations

void ZT_AudioMan::setOption(int32_t index, int32_t value) {
    if (index < 0 || index >= kOptions) return;
    if (index == kOptionEditor && value == 1) m_processDescription.editorEnabled = 1;
    m_options[index].store(value, std::memory_order_relaxed);
    if (index == kOptionLatencyBuffer) setLatency(m_latencySamples);
    if (index == kOptionMidiSmoothing && m_renderInfo) m_renderInfo->controllerSmoothing = value;
}

int32_t ZT_AudioMan::getOption(int32_t index) const {
    if (index < 0 || index >= kOptions) return 0;
    return m_options[index].load(std::memory_order_relaxed);
}

void ZT_AudioMan::setLatency(int32_t samples) {
    m_latencySamples = samples;
    const bool buffered = getOption(kOptionLatencyBuffer) != 0 || m_latencyBufferForced.load();
    const uint32_t reported = uint32_t(samples + (buffered ? ZT_UNIT_FRAMES : 0));
    if (reported != m_processDescription.latencySamples) {
        m_processDescription.latencySamples = reported;
        m_latencyChanged.store(true, std::memory_order_release);
    }
}

void ZT_AudioMan::reportLatency() {
    if (m_latencyReportMode == 0) return;
    if (!m_latencyChanged.exchange(false, std::memory_order_acq_rel)) return;
    callHostCallback(kHostLatencyChanged, int32_t(m_processDescription.latencySamples));
}

void ZT_AudioMan::rebuildMatrixTargets() {
    // The route lists of the circuits, from the matrix slots' targets: a
    // float parameter that a circuit (the target's module itself or the
    // nearest circuit above it) applies before it runs its modules and
    // restores after. Both lists are the holding circuit's: a route applied
    // by one circuit and restored by another would, in a voice circuit
    // (which applies its routes once per voice), be applied again on top of
    // its own value for every voice and drift without bound.
    if (ZT_RenderInfo* r = m_renderInfo) {
        const int32_t circuits = r->circuitCount, slots = r->routeCount;
        for (int32_t k = 0; k < circuits; ++k) {
            r->circuitApplyCounts[k] = 0;
            r->circuitRestoreCounts[k] = 0;
        }
        for (int32_t i = 0; i < slots && r->routes && m_paraMan; ++i) {
            ZT_ModRoute& route = r->routes[i];
            route.target = nullptr;
            if (route.targetId < 0) continue;
            const ZT_parameter* p = m_paraMan->getRecord(route.targetId);
            void* location = m_paraMan->getValueAddress(route.targetId);
            if (!p || p->type != k_float || !location) continue;
            int32_t holder = -1;
            for (ZT_AudioObject* o = getModule(p->moduleIndex); o && holder < 0;
                 o = o->parentObject()) {
                for (int32_t k = 0; k < circuits; ++k) {
                    if (r->circuitModules[k] == o->getModuleIndex()) {
                        holder = k;
                        break;
                    }
                }
            }
            if (holder < 0) continue;
            r->circuitApplyEntries[holder * slots + r->circuitApplyCounts[holder]++] = i;
            r->circuitRestoreEntries[holder * slots + r->circuitRestoreCounts[holder]++] = i;
            route.target = static_cast<float*>(location);
            route.minimum = p->minValue;
            route.maximum = p->maxValue;
            route.scale = 0.01f * (p->maxValue - p->minValue);
        }
    }
    m_matrixRebuild.store(false, std::memory_order_release);
}
