// Gradient noise after Ken Perlin's classic reference implementation
// (B = 256, N = 4096): a permutation of 256 entries and tables of 256
// gradients (one-, two- and three-dimensional), each extended to 514
// entries, and the two-dimensional noise function over them.
//
// The tables come from a generator of our own, seeded, never from the C
// library's random(): the same noise filter then draws the same texture in
// every instance and every host, whatever else in the process draws from
// random(). The generator is the additive-feedback algorithm of glibc's
// random() (31 words of state, taps 3 and 31), so with seed 1 the tables are
// exactly those an unseeded random() gives on Linux.
//
// Thread contract: any thread. The shared tables are built once, on first
// use (a function-local static), and never change.
#pragma once

#include <cstdint>

namespace ZT_PerlinNoise {

class Random {
public:
    explicit Random(uint32_t seed);
    // The next number, 0 to 2^31 - 1.
    int32_t next();

private:
    uint32_t m_ring[34];
    int m_index = 0;
};

struct Tables {
    static constexpr int kSize = 256;
    int p[kSize + kSize + 2];
    double g1[kSize + kSize + 2];
    double g2[kSize + kSize + 2][2];
    double g3[kSize + kSize + 2][3];
};

// The tables from the sequence of `seed`, drawn in the reference's order.
void buildTables(uint32_t seed, Tables& tables);
// The process's tables (seed 1).
const Tables& sharedTables();

// The sum of `octaves` octaves of perlinNoise2 at (x, y): each further
// octave at `beta` times the frequency and 1 / `alpha` times the amplitude.
double octaveSum(double x, double y, int octaves, double alpha, double beta);

}  // namespace ZT_PerlinNoise

// Two-dimensional gradient noise over the shared tables, in double precision.
double perlinNoise2(double x, double y);
