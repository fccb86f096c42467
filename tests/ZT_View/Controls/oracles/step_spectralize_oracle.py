#!/usr/bin/env python3
"""The step editor's spectral resynthesis, computed independently.

Usage: step_spectralize_oracle.py SEED "A0 A1 ... A63"

Seeds the C library's generator with srand(SEED) through ctypes, then for
each of the 64 harmonics takes the next rand(): the phase is
2 * (r mod 128) * 3.1415927 * 0.0078125 in single precision; step i sums
amplitude * sin(i * (h + 1) * 2 pi / 128 + phase) in double precision. The
sums are divided by the largest magnitude when it is above 0.001. Prints
the 128 steps as single-precision values, one a line.
"""
import ctypes
import math
import sys

import numpy as np


def main():
    seed = int(sys.argv[1])
    amplitudes = [np.float32(float(a)) for a in sys.argv[2].split()]
    libc = ctypes.CDLL("libc.so.6")
    libc.srand(ctypes.c_uint(seed))
    sums = [0.0] * 128
    for h in range(64):
        r = libc.rand()
        phase = np.float32(np.float32(2 * (r % 128)) * np.float32(3.1415927)) * np.float32(0.0078125)
        a = float(amplitudes[h]) if h < len(amplitudes) else 0.0
        for i in range(128):
            sums[i] += a * math.sin(i * (h + 1) * 6.283185307179586 / 128.0 + float(phase))
    m = max(abs(s) for s in sums)
    if m > 0.001:
        sums = [s / m for s in sums]
    for s in sums:
        print(repr(float(np.float32(s))))


if __name__ == "__main__":
    main()
