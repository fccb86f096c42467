// The approximations the EQ views draw with, kept out of line so that one
// compilation (the control library's, with -ffp-contract=off) decides
// every rounding: the drawn curves and their goldens depend on these
// exact numbers, not on the C library's sine, tangent or logarithm.
//
// - taylorSine: sin(m) by its Taylor polynomial through m^9, for
//   arguments near -pi/2..pi/2 (the band shapes' bell and shelf).
// - rationalTan: tan(u) by a rational function for u = pi f / fs in the
//   audible band at 48 kHz; its error against numpy's tan over 20 Hz to
//   20 kHz is what the spline EQ's scipy comparison allows.
// - fastLog2, fastPow2: the spline EQ's frequency axis (fastLog2(20) =
//   4.3125, fastLog2(440) = 8.786133).
//
// Pure functions: any thread.
#pragma once

namespace ZT_EQMath {

float taylorSine(float m);
// 0.5 + 0.5 sin(pi u^2 - pi/2): 0 at u = 0, 1 at u = 1.
float bell(float u);
// 0.5 + 0.5 sin(pi (u^2 + 2u) / 3 - pi/2): 0 at u = 0, 1 at u = 1.
float shelf(float u);
// The cubic from (0, v0) with slope s0 to (1, v1) with slope s1.
float hermite(float t, float v0, float s0, float v1, float s1);

float rationalTan(float u);
// 0 for x <= 0; else e + 2m - m^2/3 - 5/3 with x = m 2^e, m in [1, 2).
float fastLog2(float x);
// 2^n (1 + t (0.69606566 + t (0.22449434 + 0.079440236 t))), n = x - 0.5
// rounded to even, t = x - n.
float fastPow2(float x);

}  // namespace ZT_EQMath
