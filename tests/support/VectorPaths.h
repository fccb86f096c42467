// The voice engine's vector paths in tests: the paths this processor runs,
// a scope that forces one for the engines engaged inside it, and how two
// renders are compared: to the bit (a hash for goldens) or within the
// tolerance stated for the AVX2+FMA paths against SSE2.
//
// Header only: the Instrument and tools test programs share it.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "Instrument/Velmora_Noise.h"
#include "Instrument/Velmora_VectorPath.h"
#include "ZentrixFrame/ZT_SharedRandom.h"

namespace ZT_Test {

class ForcedVectorPath {
public:
    explicit ForcedVectorPath(Velmora_VectorPath path)
        : m_previous(Velmora_VectorPaths::force(path)) {}
    ~ForcedVectorPath() { Velmora_VectorPaths::force(m_previous); }
    ForcedVectorPath(const ForcedVectorPath&) = delete;
    ForcedVectorPath& operator=(const ForcedVectorPath&) = delete;

private:
    std::optional<Velmora_VectorPath> m_previous;
};

// SSE2, then the AVX2+FMA paths (one voice per register, voices in pairs)
// where this processor runs them.
inline std::vector<Velmora_VectorPath> runnableVectorPaths() {
    std::vector<Velmora_VectorPath> paths{Velmora_VectorPath::kSse2};
    for (const Velmora_VectorPath path :
         {Velmora_VectorPath::kAvx2, Velmora_VectorPath::kAvx2Pairs}) {
        if (Velmora_VectorPaths::supported(path)) paths.push_back(path);
    }
    return paths;
}

// The process-wide generators (noise, random phases) back at their load
// state, so that a render does not depend on what the process played
// before it.
inline void restartSharedGenerators() {
    Velmora_Noise::g_whiteState.store(0);
    ZT_SharedRandom::g_a.store(0);
    ZT_SharedRandom::g_b.store(0);
}

// FNV-1a over the samples' bits, left then right.
inline uint64_t stereoHash(const std::vector<float>& left, const std::vector<float>& right) {
    uint64_t h = 1469598103934665603ull;
    for (const std::vector<float>* channel : {&left, &right}) {
        for (float x : *channel) {
            uint32_t bits;
            std::memcpy(&bits, &x, sizeof bits);
            for (int32_t i = 0; i < 4; ++i) {
                h ^= (bits >> (8 * i)) & 0xFFu;
                h *= 1099511628211ull;
            }
        }
    }
    return h;
}

// The stated tolerance of the AVX2+FMA path against SSE2: the difference
// of two renders at least 90 dB below the signal (energy of both
// channels), and no sample off by more than 1e-4 of full scale.
constexpr double kVectorPathMaxDifferenceDb = -90.0;
constexpr double kVectorPathMaxSampleDifference = 1e-4;

struct StereoDifference {
    double decibels;  // difference energy over the reference's energy
    double largest;   // largest difference of one sample
};

inline StereoDifference stereoDifference(const std::vector<float>& referenceLeft,
                                         const std::vector<float>& referenceRight,
                                         const std::vector<float>& left,
                                         const std::vector<float>& right) {
    double signal = 0.0, difference = 0.0, largest = 0.0;
    auto add = [&](const std::vector<float>& x, const std::vector<float>& y) {
        for (size_t i = 0; i < x.size() && i < y.size(); ++i) {
            const double d = double(x[i]) - double(y[i]);
            signal += double(x[i]) * double(x[i]);
            difference += d * d;
            largest = std::max(largest, std::fabs(d));
        }
    };
    add(referenceLeft, left);
    add(referenceRight, right);
    return {10.0 * std::log10(std::max(difference, 1e-300) / std::max(signal, 1e-300)), largest};
}

}  // namespace ZT_Test
