/*
 * Fills permutation and gradient tables from a seeded generator and evaluates two-dimensional
 * noise over them. buildTables draws from one Random in a fixed order, so the seed alone decides
 * the tables. perlinNoise2 and octaveSum both run noise2 on the shared tables: it finds the
 * lattice cell, hashes its corners to gradients and blends the four results.
 */
#include "ZT_View/Graphics/ZT_PerlinNoise.h"

#include <cmath>
#include <utility>

namespace ZT_PerlinNoise {

Random::Random(uint32_t seed) {
    // The state words from the minimal-standard generator (16807 modulo
    // 2^31 - 1, by Schrage's method); then 310 numbers are discarded.
    int32_t word = seed == 0 ? 1 : static_cast<int32_t>(seed);
    uint32_t r[34];
    r[0] = static_cast<uint32_t>(word);
    for (int i = 1; i < 31; ++i) {
        const int32_t hi = word / 127773, lo = word % 127773;
        word = 16807 * lo - 2836 * hi;
        if (word < 0) word += 2147483647;
        r[i] = static_cast<uint32_t>(word);
    }
    for (int i = 31; i < 34; ++i) r[i] = r[i - 31];
    for (int i = 0; i < 34; ++i) m_ring[i] = r[i];
    m_index = 34;
    for (int i = 34; i < 344; ++i) next();
}

// Modulo 34, i - 31 equals i + 3 and i - 3 equals i + 31. With m_index 34, slots 3 and 31 are
// summed into slot 0. The sum wraps at 32 bits; the final shift keeps the result non-negative.
int32_t Random::next() {
    // r[i] = r[i - 31] + r[i - 3], kept in a ring of 34 words.
    const uint32_t v = m_ring[(m_index + 3) % 34] + m_ring[(m_index + 31) % 34];
    m_ring[m_index % 34] = v;
    m_index = m_index % 34 + 1;
    return static_cast<int32_t>(v >> 1);
}

namespace {

template <int N>
void normalise(double (&v)[N]) {
    double s = 0.0;
    for (double c : v) s += c * c;
    s = std::sqrt(s);
    if (s > 0.0)
        for (double& c : v) c /= s;
}

}  // namespace

void buildTables(uint32_t seed, Tables& t) {
    constexpr int B = Tables::kSize;
    Random random(seed);
    auto r = [&random] { return static_cast<double>((random.next() % (B + B)) - B) / B; };
    int i;
    for (i = 0; i < B; ++i) {
        t.p[i] = i;
        t.g1[i] = r();
        for (double& c : t.g2[i]) c = r();
        normalise(t.g2[i]);
        for (double& c : t.g3[i]) c = r();
        normalise(t.g3[i]);
    }
    while (--i) std::swap(t.p[i], t.p[random.next() % B]);
    // Lets noise2 use p[i] + b, at most 255 + 255 = 510, as an index without wrapping.
    for (i = 0; i < B + 2; ++i) {
        t.p[B + i] = t.p[i];
        t.g1[B + i] = t.g1[i];
        for (int k = 0; k < 2; ++k) t.g2[B + i][k] = t.g2[i][k];
        for (int k = 0; k < 3; ++k) t.g3[B + i][k] = t.g3[i][k];
    }
}

const Tables& sharedTables() {
    static const Tables tables = [] {
        Tables t;
        buildTables(1, t);
        return t;
    }();
    return tables;
}

}  // namespace ZT_PerlinNoise

namespace {

// The lattice cell of t = v + 4096: its two corners (mod 256) and the
// offsets from them. The whole part is taken as a 64-bit integer, so far
// octaves of a large zoom do not overflow.
struct Lattice {
    int b0, b1;
    double r0, r1;
};

Lattice lattice(double v) {
    // The shift is a multiple of 256, so corner numbers mod 256 stay the same, and trunc rounds
    // down for v from -4096 up: -0.25 becomes 4095.75, giving corners 255 and 0, offsets 0.75 and
    // -0.25.
    const double t = v + 4096.0;
    const double whole = std::trunc(t);
    // NaN and huge values take cell 0, which keeps the cast defined.
    const int64_t w = std::fabs(whole) < 9e18 ? static_cast<int64_t>(whole) : 0;
    const int b0 = static_cast<int>(w & 255);
    return {b0, (b0 + 1) & 255, t - whole, t - whole - 1.0};
}

double sCurve(double t) {
    return t * t * (3.0 - 2.0 * t);
}

double lerp(double t, double a, double b) {
    return a + t * (b - a);
}

double noise2(const ZT_PerlinNoise::Tables& T, double x, double y) {
    const Lattice lx = lattice(x), ly = lattice(y);
    const int i = T.p[lx.b0], j = T.p[lx.b1];
    const int b00 = T.p[i + ly.b0], b10 = T.p[j + ly.b0];
    const int b01 = T.p[i + ly.b1], b11 = T.p[j + ly.b1];
    const double sx = sCurve(lx.r0), sy = sCurve(ly.r0);
    auto at = [&](int b, double rx, double ry) { return rx * T.g2[b][0] + ry * T.g2[b][1]; };
    const double a = lerp(sx, at(b00, lx.r0, ly.r0), at(b10, lx.r1, ly.r0));
    const double b = lerp(sx, at(b01, lx.r0, ly.r1), at(b11, lx.r1, ly.r1));
    return lerp(sy, a, b);
}

}  // namespace

double perlinNoise2(double x, double y) {
    return noise2(ZT_PerlinNoise::sharedTables(), x, y);
}

// With alpha and beta 2, three octaves give n(x, y) + n(2x, 2y) / 2 + n(4x, 4y) / 4.
double ZT_PerlinNoise::octaveSum(double x, double y, int octaves, double alpha, double beta) {
    const Tables& tables = sharedTables();
    double sum = 0.0, scale = 1.0;
    for (int k = 0; k < octaves; ++k) {
        sum += noise2(tables, x, y) / scale;
        scale *= alpha;
        x *= beta;
        y *= beta;
    }
    return sum;
}
