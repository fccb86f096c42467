#!/usr/bin/env python3
"""The spline EQ's outside oracle: numpy and scipy.

Reads a JSON case file (argument 1) that the C++ test wrote: the bands
with the coefficients and the dB response the view computed, the rational
tan's values over the band, and spline knots with the view's spline
values. Writes JSON to stdout with the largest differences from:

- numpy.tan, for the rational tan (relative error);
- the same biquad formulas over numpy.tan, the response by
  scipy.signal.freqz at fs 48000 (dB), and the normalised coefficients;
- scipy.interpolate.CubicSpline(bc_type='natural') on the same knots
  (knots with an equal x are merged into one: scipy asks for increasing x).

Exit 77 when scipy is missing (the test is then skipped).
"""
import json
import sys

try:
    import numpy as np
    from scipy.interpolate import CubicSpline
    from scipy.signal import freqz
except ImportError as missing:
    print(json.dumps({"missing": str(missing)}))
    sys.exit(77)

FS = 48000.0
QMIN, QMAX = 0.1, 12.0


def coefficients(kind, f, gain, q):
    A = 10.0 ** (gain * 0.025)
    K = np.tan(np.pi * f / FS)
    s = (q - QMIN) / (QMAX - QMIN) * 1.9 + 0.1
    k, a, c, d, g = K, 0.0, 0.0, 0.0, 1.0
    if kind == 2:  # low shelf
        k, a, c, d = K / np.sqrt(A), 1.0 / s, (A - 1.0) / s, A * A - 1.0
    elif kind == 4:  # high shelf
        k, a, c, d, g = K * np.sqrt(A), 1.0 / s, (1.0 - A) * A / s, 1.0 - A * A, A * A
    else:  # peak
        a, c = 1.0 / (q * A), (A * A - 1.0) / (q * A)
    a0, a1, a2 = k * k + a * k + 1.0, 2.0 * k * k - 2.0, k * k - a * k + 1.0
    b = [g * a0 + c * k + d * k * k, g * a1 + 2.0 * d * k * k, g * a2 - c * k + d * k * k]
    return np.array(b), np.array([a0, a1, a2])


def main():
    case = json.load(open(sys.argv[1]))
    out = {}
    u = np.array(case["tan"]["u"])
    out["tan_relative"] = float(np.max(np.abs(np.array(case["tan"]["values"]) / np.tan(u) - 1.0)))
    db_error, coefficient_error = 0.0, 0.0
    for band in case["bands"]:
        b, a = coefficients(band["type"], band["frequency"], band["gain"], band["q"])
        ours = np.array(band["coefficients"])  # b0 b1 b2 a0 a1 a2
        coefficient_error = max(coefficient_error,
                                float(np.max(np.abs(ours[:3] / ours[3] - b / a[0]))),
                                float(np.max(np.abs(ours[3:] / ours[3] - a / a[0]))))
        _, h = freqz(b, a, worN=np.array(band["frequencies"]), fs=FS)
        reference = 20.0 * np.log10(np.abs(h))
        db_error = max(db_error, float(np.max(np.abs(np.array(band["db"]) - reference))))
    out["db"] = db_error
    out["coefficients"] = coefficient_error
    for number, spline in enumerate(case["splines"]):
        x = np.array([k[0] for k in spline["knots"]])
        y = np.array([k[1] for k in spline["knots"]])
        keep = np.concatenate(([True], np.diff(x) > 0))
        reference = CubicSpline(x[keep], y[keep], bc_type="natural")(np.array(spline["x"]))
        out["spline%d" % number] = float(np.max(np.abs(np.array(spline["y"]) - reference)))
    print(json.dumps(out))


main()
