// Bookkeeping of a modulator that all voices share (the envelope's and the
// LFO's single trigger mode): per chunk, each 16-frame slice is computed
// once, by the first voice that renders it, and copied by every other
// voice.
//
// A voice circuit may render voices in pieces around their events (a note
// starting at slice 2 renders slices 2 and 3 only), so validity is kept per
// slice, not as one position: a voice's range splits into runs of computed
// slices, which it copies, and runs still to compute, which it computes (in
// its order; a run before one that another voice computed already can only
// follow on from the shared state as it is).
//
// Thread contract: audio thread, one voice circuit; no lock.
#pragma once

#include <cstdint>

struct ZT_SharedSlices {
    int64_t chunk = -1;  // the render record's unit counter of the chunk
    uint32_t valid = 0;  // bit s: slice s of the chunk is computed

    void reset() {
        chunk = -1;
        valid = 0;
    }

    // Calls copy(first, count) for each run of computed slices and
    // compute(first, count) for each run of others, in slice order, and
    // marks the computed runs.
    template <class Copy, class Compute>
    void visit(int64_t unitCounter, int32_t first, int32_t count, Copy&& copy, Compute&& compute) {
        if (chunk != unitCounter) {
            chunk = unitCounter;
            valid = 0;
        }
        int32_t s = first;
        const int32_t end = first + count;
        while (s < end) {
            const bool done = (valid >> s) & 1u;
            int32_t e = s + 1;
            while (e < end && (((valid >> e) & 1u) != 0) == done) ++e;
            if (done) {
                copy(s, e - s);
            } else {
                compute(s, e - s);
                valid |= ((1u << (e - s)) - 1u) << s;
            }
            s = e;
        }
    }
};
