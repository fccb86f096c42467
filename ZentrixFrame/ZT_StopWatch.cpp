/*
 * Times the span from a start to a stop and keeps durations and frame counts in two parallel rings
 * with running sums, from which each stop computes the load. Both process and outside callers go
 * through measure, which follows the outer links, so only the last watch of a chain changes. A
 * start must come before its stop; a call out of order is logged and changes nothing.
 */
#include "ZentrixFrame/ZT_StopWatch.h"

#include "Platform/ZT_HostTime.h"
#include "ZentrixFrame/ZT_Log.h"
#include "ZentrixFrame/ZT_RenderInfo.h"

ZT_StopWatch::ZT_StopWatch(ZT_AudioMan* audioMan, const char* name)
    : ZT_AudioObject(audioMan, name), m_clock(&ZT_Platform::hostTimeNow) {
    m_start.store(m_clock(), std::memory_order_relaxed);
}

ZT_StopWatch::~ZT_StopWatch() {
    ZT_STD::printv("max CPU @ %s: %f", m_fullName, m_maxLoad);
}

bool ZT_StopWatch::setOuter(ZT_StopWatch* outer) {
    // If this watch already lies on the proposed chain, linking it would close a ring and the walk
    // in measure would never end. A null outer skips the loop and unchains the watch.
    for (ZT_StopWatch* w = outer; w; w = w->m_outer) {
        if (w == this) {
            ZT_STD::printv("ALERT! StopWatch %s: chaining into %s would make a loop", m_fullName,
                           outer->m_fullName);
            return false;
        }
    }
    m_outer = outer;
    return true;
}

void ZT_StopWatch::process(int32_t firstUnit, int32_t unitCount, ZT_RoutingRecord* record,
                           ZT_RenderInfo* renderInfo) {
    measure(m_outer ? m_outer : this, m_phase, unitCount * ZT_UNIT_FRAMES,
            renderInfo ? renderInfo->sampleRateD : 0.0);
}

void ZT_StopWatch::measure(ZT_StopWatch* watch, int32_t phase, int32_t frames, double sampleRate) {
    while (watch->m_outer) watch = watch->m_outer;
    if (phase == kStart) {
        watch->start();
    } else if (phase == kStop) {
        watch->stop(frames, sampleRate);
    }
}

void ZT_StopWatch::start() {
    if (m_running.load(std::memory_order_relaxed)) {
        ZT_STD::printv("StopWatch %s started while running", m_fullName);
        return;
    }
    m_start.store(m_clock(), std::memory_order_relaxed);
    m_running.store(true, std::memory_order_relaxed);
}

void ZT_StopWatch::stop(int32_t frames, double sampleRate) {
    if (!m_running.load(std::memory_order_relaxed)) {
        ZT_STD::printv("StopWatch %s stopped while idle", m_fullName);
        return;
    }
    const uint64_t now = m_clock();
    m_stop.store(now, std::memory_order_relaxed);
    m_running.store(false, std::memory_order_relaxed);
    const uint64_t duration = now - m_start.load(std::memory_order_relaxed);

    if (frames > 0) {
        // One slot per started 64 frames; after a whole turn every slot has
        // been cleared, so the turns beyond it change nothing but the index.
        const int32_t advance = (frames + kSlotFrames - 1) / kSlotFrames;
        // A block of 100 frames advances (100 + 63) / 64 = 2 slots: the first stays empty and the
        // second takes the whole block.
        const int32_t clears = advance < kRingSlots ? advance : kRingSlots;
        for (int32_t i = 0; i < clears; ++i) {
            m_ringIndex = (m_ringIndex + 1) % kRingSlots;
            m_durationSum -= m_durations[m_ringIndex];
            m_frameSum -= m_frames[m_ringIndex];
            m_durations[m_ringIndex] = 0;
            m_frames[m_ringIndex] = 0;
        }
        m_ringIndex = (m_ringIndex + (advance - clears)) % kRingSlots;
    }
    // The slot at the index takes this block; the sums change by the
    // difference, so each stays the total of its ring.
    const uint64_t blockFrames = uint64_t(frames > 0 ? frames : 0);
    // The old entry is part of the sum, so subtracting it before adding the new one cannot wrap
    // below zero.
    m_durationSum = m_durationSum - m_durations[m_ringIndex] + duration;
    m_frameSum = m_frameSum - m_frames[m_ringIndex] + blockFrames;
    m_durations[m_ringIndex] = duration;
    m_frames[m_ringIndex] = blockFrames;

    // With no frames in the ring the division is skipped and the last load stays. For example,
    // 133,333 ns over 64 frames at 48 kHz is 2.083 µs per frame times 4.8, a load of about 10
    // percent.
    if (m_frameSum != 0) {
        // Microseconds per frame times frames per second, over 10,000: the
        // percentage of real time.
        m_load = (double(m_durationSum) * 0.001 / double(m_frameSum)) * (sampleRate / 10000.0);
        if (m_load > m_maxLoad) m_maxLoad = m_load;
    }
}
