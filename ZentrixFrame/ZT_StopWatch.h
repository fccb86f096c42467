// ZT_StopWatch "watch: watch": measures how long rendering takes and turns
// it into a CPU load in percent of real time.
//
// The audio manager owns one, created by engage and kept outside every
// circuit: render starts it before the circuits run and stops it after them
// with the block's frame count. The load averages the last 200 slots of 64
// frames (12,800 frames, about 0.29 s at 44.1 kHz), with a running maximum.
// A watch may also sit in a circuit as a module, where its process call
// starts or stops the measurement (its phase). Watches can be chained
// through `outer`: measurements go to the outermost watch of the chain.
//
// It lives in the engine core (not with the generic modules) because the
// audio manager creates, runs and destroys it.
//
// Times are host-time ticks (ZT_HostTime.h, nanoseconds).
//
// Thread contract: measure and process on the audio thread. The housekeeping
// timer reads isRunning, getStartTime and getStopTime on the main thread
// without a lock; they are relaxed atomics, so a read is never torn.
// Construction, setOuter and destruction on the main thread.
#pragma once

#include <atomic>
#include <cstdint>

#include "ZentrixFrame/ZT_AudioObject.h"

class ZT_StopWatch : public ZT_AudioObject {
public:
    static constexpr int32_t kRingSlots = 200;
    static constexpr int32_t kSlotFrames = 64;

    enum Phase : int32_t { kStart = 0, kStop = 1 };

    // Start time = the host clock now; no parameters, no arena blocks.
    ZT_StopWatch(ZT_AudioMan* audioMan, const char* name = "watch: watch");
    // Logs "max CPU @ %s: %f" with its name and maximum load.
    ~ZT_StopWatch() override;

    int32_t getDataSize() override { return 0; }
    int32_t getStateSize() override { return 0; }
    // In a circuit: measure on the outer watch (or this one) with this
    // watch's phase, unitCount * 16 frames and the record's sample rate.
    void process(int32_t firstUnit, int32_t unitCount, ZT_RoutingRecord* record,
                 ZT_RenderInfo* renderInfo) override;
    void* getProcessData(ZT_RenderInfo* renderContext) override { return nullptr; }

    // Measures on the outermost watch of `watch`'s chain. Phase 0 starts it
    // ("StopWatch %s started while running" if it runs), phase 1 stops it
    // and computes the load ("StopWatch %s stopped while idle" if it does
    // not run), any other phase does nothing.
    static void measure(ZT_StopWatch* watch, int32_t phase, int32_t frames, double sampleRate);

    void setPhase(int32_t phase) { m_phase = phase; }
    int32_t getPhase() const { return m_phase; }
    // Chains this watch into `outer`; a chain that would loop is refused.
    bool setOuter(ZT_StopWatch* outer);
    ZT_StopWatch* getOuter() const { return m_outer; }

    // The clock the watch reads (host time by default); tests give it a
    // clock of their own.
    typedef uint64_t (*Clock)();
    void setClock(Clock clock) { m_clock = clock; }
    uint64_t now() const { return m_clock(); }

    bool isRunning() const { return m_running.load(std::memory_order_relaxed); }
    uint64_t getStartTime() const { return m_start.load(std::memory_order_relaxed); }
    uint64_t getStopTime() const { return m_stop.load(std::memory_order_relaxed); }
    double getLoad() const { return m_load; }
    double getMaxLoad() const { return m_maxLoad; }
    int32_t getRingIndex() const { return m_ringIndex; }
    uint64_t getDurationSum() const { return m_durationSum; }
    uint64_t getFrameSum() const { return m_frameSum; }

private:
    void start();
    void stop(int32_t frames, double sampleRate);

    Clock m_clock;
    int32_t m_phase = kStart;
    ZT_StopWatch* m_outer = nullptr;
    std::atomic<bool> m_running{false};
    std::atomic<uint64_t> m_start{0};
    std::atomic<uint64_t> m_stop{0};
    int32_t m_ringIndex = 0;
    uint64_t m_durationSum = 0;
    uint64_t m_durations[kRingSlots] = {};
    uint64_t m_frameSum = 0;
    uint64_t m_frames[kRingSlots] = {};
    double m_load = 0.0;
    double m_maxLoad = 0.0;
};
