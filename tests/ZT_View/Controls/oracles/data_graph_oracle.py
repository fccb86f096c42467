#!/usr/bin/env python3
"""The data graph's outside oracle: Python's struct, numpy and shapely.

Usage: data_graph_oracle.py <folder>

Writes into <folder>, little-endian as the engine hands them over:
- "spectrum.bin": the 8200-byte spectrum block of a 1 kHz sine of
  amplitude 0.5 over a fixed noise floor at 44100 Hz (N = 2048, Hann window), its bins from
  numpy.fft.rfft in the packed layout (re[0..1023], im[0..1023], im[0]
  holding the Nyquist term);
- "curves.bin": a value-curve block of three curves of 8 values, the
  second absent (first value -10000), names "first", "second", "third",
  reference levels 0, -1, 1.

Prints JSON: for every bin the exact level 20 log10(|X| / 2048) ("db",
-120 for silence), the bin of the sine's peak, and for one zig-zag edge
of a band ("band") its Douglas-Peucker simplification by shapely at the
tolerances 0.2 and 0.5 ("simplified").

Exit 77 when numpy or shapely is missing (the test is then skipped).
"""
import json
import math
import os
import struct
import sys

try:
    import numpy as np
    from shapely.geometry import LineString
except ImportError as missing:
    print(json.dumps({"missing": str(missing)}))
    sys.exit(77)

folder = sys.argv[1]
N, RATE = 2048, 44100.0
t = np.arange(N) / RATE
# A noise floor near -70 dB gives the columns above 1.4 kHz (one bin and
# more each) something to find.
noise = np.random.default_rng(7).uniform(-1.0, 1.0, N)
signal = (0.5 * np.sin(2 * np.pi * 1000.0 * t) + 0.002 * noise) * np.hanning(N)
spectrum = np.fft.rfft(signal)  # N / 2 + 1 bins
re = spectrum.real[:1024].astype(np.float32)
im = spectrum.imag[:1024].astype(np.float32)
im[0] = np.float32(spectrum.real[1024])  # the packed Nyquist term, never read
with open(os.path.join(folder, "spectrum.bin"), "wb") as f:
    f.write(struct.pack("<if", N, RATE))
    f.write(struct.pack("<1024f", *re))
    f.write(struct.pack("<1024f", *im))
power = (re.astype(np.float64) / 2048) ** 2 + (im.astype(np.float64) / 2048) ** 2
power[0] = (re[0] / 2048.0) ** 2
db = [(-120.0 if math.sqrt(p) < 1e-5 else 20 * math.log10(math.sqrt(p))) for p in power]

names = [b"first", b"second", b"third", b""]
levels = [0.0, -1.0, 1.0, -1.0]
values = [
    [0.0, 0.25, 0.5, 0.75, 1.0, 0.75, 0.5, 0.25],
    [-10000.0, 0, 0, 0, 0, 0, 0, 0],
    [0.5] * 8,
]
with open(os.path.join(folder, "curves.bin"), "wb") as f:
    f.write(struct.pack("<ii8x", 3, 8))
    for name in names:
        f.write(struct.pack("<32s", name))
    f.write(struct.pack("<4f", *levels))
    for curve in values:
        f.write(struct.pack("<8f", *curve))

# One edge of a band, left to right: shapely measures to the chord's
# segment, the graph to its line, which agree while every point lies
# between the chord's ends in x.
band = [(x * 0.5, 10 + (0.3 if x % 3 else -0.3) + 4 * math.sin(x / 5.0)) for x in range(80)]
simplified = {
    str(tol): list(LineString(band).simplify(tol, preserve_topology=False).coords)
    for tol in (0.2, 0.5)
}
print(json.dumps({
    "db": db,
    "peak_bin": int(np.argmax(power[1:]) + 1),
    "band": band,
    "simplified": simplified,
}))
