// ZT_TapMaps: the modulation mapper's band-limited wave tables as the voice
// engine reads them, handed from the thread that builds them to the audio
// thread without a lock.
//
// One set is ten tables of 2,048 samples, each followed by 4 wrap samples
// (equal to its first 4, so that interpolation at index i + 1 never leaves
// the table), table k at float k * 2052, and 16 spare floats. Three sets
// rotate (a triple buffer): the builder fills its back set and publishes it
// by exchanging it with the middle slot; the audio thread, when it finds a
// fresh middle set, exchanges it for its front set. The set the audio
// thread reads is never written while it holds it, and the builder never
// waits for the audio thread.
//
// Thread contract:
//   main thread   construction and destruction (tracked allocation);
//   builder       back() and publish(): one thread at a time (the mapper's
//                 build mutex serialises them), never the audio thread;
//   audio thread  acquire() and tables(): the one reader.
#pragma once

#include <atomic>
#include <cstdint>

class ZT_TapMaps {
public:
    static constexpr int32_t kTables = 10;
    static constexpr int32_t kLength = 2048;
    static constexpr int32_t kStride = kLength + 4;
    static constexpr int32_t kSetFloats = kTables * kStride + 16;

    // Three zeroed sets, tracked (tagged with this file).
    ZT_TapMaps();
    ~ZT_TapMaps();
    ZT_TapMaps(const ZT_TapMaps&) = delete;
    ZT_TapMaps& operator=(const ZT_TapMaps&) = delete;

    // Audio thread: takes a freshly published set when there is one and
    // answers the set to read until the next call (table k at k * kStride).
    const float* acquire() const;
    // Audio thread: the set acquire answered last.
    const float* tables() const { return m_sets[m_front]; }

    // Builder: the set to fill, and its publication.
    float* back() { return m_sets[m_back]; }
    void publish();
    // Number of sets published so far (tests and diagnostics).
    uint32_t publications() const { return m_publications.load(std::memory_order_acquire); }

private:
    static constexpr int32_t kFresh = 4;

    float* m_sets[3] = {};
    mutable int32_t m_front = 0;
    mutable std::atomic<int32_t> m_middle{1};
    int32_t m_back = 2;
    std::atomic<uint32_t> m_publications{0};
};
