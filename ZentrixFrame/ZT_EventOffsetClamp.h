// A host's event offsets brought into the block they arrive with.
//
// Every front end hands the engine each host event (notes, controllers,
// pitch bend, pressure, controller parameters) with the frame offset the
// host stamped on it. An offset at or beyond the block's frame count is a
// host gone wrong: the engine carries events that its chunking leaves for
// later into the next block, so a note-off stamped 1,000,000,000 frames
// ahead in a 512-frame block would come due after about 5.8 hours at 48
// kHz (the note hangs), and 3,100 such events fill the engine's 3,072-slot
// event half, after which every new note is dropped (the instrument goes
// deaf). The front ends therefore place such an event on the block's last
// frame, and a negative offset on frame 0, before the engine sees it; the
// engine's own carrying of events inside a block stays as it is.
//
// The block a host's events arrive with: VST3 hands events and frame count
// in one call; VST 2.4 and Audio Unit hosts send events before the render
// call, within the block size they announced (effSetBlockSize, the largest
// frames per slice), which is the bound there.
//
// Moved offsets are counted and reported by at most one log line per
// block, from the render call.
//
// Thread contract: place on the thread that delivers the host's events
// (normally the audio thread), report from the render call of the same
// instance; both any thread, nothing allocates or locks. place is the hot
// path: two comparisons unless the offset is out of the block.
#pragma once

#include <atomic>
#include <cstdint>

class ZT_EventOffsetClamp {
public:
    // `offset` within 0 .. frames - 1 (0 for a block of no frames); counts
    // the offsets it moves.
    int32_t place(int64_t offset, int32_t frames) noexcept {
        const int32_t last = frames > 0 ? frames - 1 : 0;
        if (offset >= 0 && offset <= last) return int32_t(offset);
        noteMoved(offset);
        return offset < 0 ? 0 : last;
    }

    // When offsets were moved since the last report: logs one line,
    // "<where>: <n> event offsets outside the block of <frames> frames moved
    // into it (the largest was <offset>)", and starts counting again. The
    // largest is the one farthest from frame 0 either way (a negative
    // offset counts by its size), the host's worst, whatever the order of
    // the events.
    void report(const char* where, int32_t frames) noexcept;

    // Offsets moved since the last report.
    int32_t moved() const noexcept { return m_moved.load(std::memory_order_relaxed); }

private:
    void noteMoved(int64_t offset) noexcept;

    std::atomic<int32_t> m_moved{0};
    // The largest moved offset since the last report (within int32), and
    // its size; 0 when none was moved.
    std::atomic<int32_t> m_largest{0};
    std::atomic<int64_t> m_largestSize{0};
};
