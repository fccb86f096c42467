#!/usr/bin/env python3
"""The multipoint editor's row filters, computed independently.

Usage: multipoint_filter_oracle.py SIDE MIDDLE "S0 S1 ... S127"

Convolves the 128 samples circularly, twice, with the kernel (SIDE,
MIDDLE, SIDE) centred on each sample, by numpy's FFT (the product of the
transforms of the row and of the kernel placed at -1, 0, +1 with
wrap-around), in double precision; then scales the result so that its
peak magnitude equals the input's (when the result's peak is above 0).
Prints the 128 samples, one a line.
"""
import sys

import numpy as np


def main():
    side, middle = float(sys.argv[1]), float(sys.argv[2])
    row = np.array([float(v) for v in sys.argv[3].split()], dtype=np.float64)
    n = len(row)
    kernel = np.zeros(n)
    kernel[0] = middle
    kernel[1] = side
    kernel[n - 1] = side
    spectrum = np.fft.fft(kernel)
    out = np.real(np.fft.ifft(np.fft.fft(row) * spectrum * spectrum))
    peak, new_peak = np.max(np.abs(row)), np.max(np.abs(out))
    if new_peak > 0:
        out = out * (peak / new_peak)
    for v in out:
        print(repr(float(v)))


if __name__ == "__main__":
    main()
