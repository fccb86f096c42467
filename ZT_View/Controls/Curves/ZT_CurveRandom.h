// The random values of the curve and step editors (initial steps,
// "Randomize"): the shared generator's rule (ZentrixFrame/ZT_SharedRandom.h)
// on words of the editors' own. The engine's modules advance the shared
// words on the audio thread; an editor drawing from them would race with
// the audio thread and change what the engine draws next.
//
// Thread contract: main (GUI) thread only, no lock (every editor of the
// process draws from the same two words on that thread).
#pragma once

#include "ZentrixFrame/ZT_SharedRandom.h"

#include <cstdint>

namespace ZT_CurveRandom {

struct Words {
    uint32_t a = 0;
    uint32_t b = 0;
};

inline Words& words() {
    static Words w;
    return w;
}

// A value in [0, 1): the low 23 bits of b as the mantissa of [1, 2), minus 1.
inline float next() {
    Words& w = words();
    return ZT_SharedRandom::step(w.a, w.b);
}

// Back to the words of a fresh process (tests).
inline void reset() {
    words() = Words{};
}

}  // namespace ZT_CurveRandom
