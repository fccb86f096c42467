#include "ZT_View/Controls/EQ/ZT_EQMath.h"

#include <cmath>
#include <numbers>

namespace ZT_EQMath {

float taylorSine(float m) {
    const float m2 = m * m;
    return m * (1.0f + m2 * (-1.0f / 6.0f +
                             m2 * (1.0f / 120.0f + m2 * (-1.0f / 5040.0f + m2 / 362880.0f))));
}

float bell(float u) {
    return 0.5f +
           0.5f * taylorSine(std::numbers::pi_v<float> * u * u - std::numbers::pi_v<float> / 2.0f);
}

float shelf(float u) {
    return 0.5f + 0.5f * taylorSine(std::numbers::pi_v<float> * (u * u + 2.0f * u) / 3.0f -
                                    std::numbers::pi_v<float> / 2.0f);
}

float hermite(float t, float v0, float s0, float v1, float s1) {
    const float t2 = t * t, t3 = t2 * t;
    return (2.0f * t3 - 3.0f * t2 + 1.0f) * v0 + (t3 - 2.0f * t2 + t) * s0 +
           (-2.0f * t3 + 3.0f * t2) * v1 + (t3 - t2) * s1;
}

float rationalTan(float u) {
    return 0.7197523f * u * (u + 3.4828176f) * (u - 3.1587996f) * (u - 16.588167f) /
           ((u + 9.960001f) * (u + 1.5766186f) * (u - 1.570797f) * (u - 5.3251066f));
}

float fastLog2(float x) {
    if (!(x > 0.0f)) return 0.0f;
    int e = 0;
    const float half = std::frexp(x, &e);  // x = half 2^e, half in [0.5, 1)
    const float m = 2.0f * half;
    return static_cast<float>(e - 1) + 2.0f * m - m * m / 3.0f - 5.0f / 3.0f;
}

float fastPow2(float x) {
    const float n = std::nearbyint(x - 0.5f);  // the default mode rounds ties to even
    const float t = x - n;
    return std::ldexp(1.0f + t * (0.69606566f + t * (0.22449434f + 0.079440236f * t)),
                      static_cast<int>(n));
}

}  // namespace ZT_EQMath
