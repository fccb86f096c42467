#!/usr/bin/env python3
"""Independent transcriptions of the patch wires' rules, for the wire tests.

Reads commands from stdin, one per line, and answers one line each:
  shade R amb round light high r g b x0 y0 x1 y1 ... ; px py px py ...
      -> the shaded r g b of each pixel position, in order
  id <hex bytes of the parameter name> <hex bytes of the module name> <bump>
      -> the three-character wire id
"""
import math
import sys

FLT_MAX = 3.4028234663852886e38


def closest(p, a, b):
    ab = (b[0] - a[0], b[1] - a[1])
    len2 = ab[0] * ab[0] + ab[1] * ab[1]
    q = a
    if len2 > 0 and a != b:
        t = ((p[0] - a[0]) * ab[0] + (p[1] - a[1]) * ab[1]) / len2
        if t < 0 or math.isnan(t):
            q = a
        elif t > 1:
            q = b
        else:
            q = (a[0] + t * ab[0], a[1] + t * ab[1])
    v = (p[0] - q[0], p[1] - q[1])
    return math.hypot(*v), v


def norm(v):
    n = math.hypot(*v)
    return (v[0] / n, v[1] / n) if n > 0 else (0.0, 0.0)


def shade(points, R, amb, rnd, light, high, colour, p):
    if not points:
        d, v = FLT_MAX, (0.0, 0.0)
    else:
        best = min(range(len(points)), key=lambda i: (math.hypot(p[0] - points[i][0], p[1] - points[i][1]), i))
        last = len(points) - 1
        if best == 0:
            d, v = closest(p, points[0], points[min(1, last)])
        elif best == last:
            d, v = closest(p, points[last], points[last - 1])
        else:
            d, v = closest(p, points[best - 1], points[best])
            d2, v2 = closest(p, points[best + 1], points[best])
            if d2 < d:
                d, v = d2, v2
    l = norm((p[0] - 500.0, p[1] - 1240.0))
    if v[0] + v[1] == 0:
        v = l
    n = norm(v)
    h = math.hypot((l[0] + n[0]) / 2, (l[1] + n[1]) / 2)
    e = min(max(1 - min(d, R) / R, 0.0), 1.0)
    s = math.sin(e * math.pi / 2)
    k = max(0.0, math.cos((1 - h) * (1 - e) * math.pi))
    k6 = k ** 6
    k36 = k6 ** 6
    h3 = h ** 3
    lum = min((k6 * light + s * rnd) * (1 - amb), 1 - amb) + amb
    spec = 0.0 if h3 * k36 < 0.45 else 0.4 * h3 * k36
    spec *= high
    return [min(c * lum + spec, 1.0) for c in colour]


def wire_id(name, module, bump):
    h = 0
    for b in name + module:
        sb = b - 256 if b >= 128 else b
        h = (h * 37 + sb) & 0xFFFFFFFF
    h = (h + bump) & 0xFFFFFFFF
    digits = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
    return digits[h % 62] + digits[(h // 62) % 62] + digits[(h // 3844) % 62]


for line in sys.stdin:
    words = line.split()
    if not words:
        continue
    if words[0] == "shade":
        head, tail = line[len("shade"):].split(";")
        nums = [float(x) for x in head.split()]
        R, amb, rnd, light, high = nums[:5]
        colour = nums[5:8]
        pts = nums[8:]
        points = [(pts[i], pts[i + 1]) for i in range(0, len(pts), 2)]
        ps = [float(x) for x in tail.split()]
        out = []
        for i in range(0, len(ps), 2):
            out += shade(points, R, amb, rnd, light, high, colour, (ps[i], ps[i + 1]))
        print(" ".join("%.7f" % x for x in out))
    elif words[0] == "id":
        name = bytes.fromhex(words[1]) if words[1] != "-" else b""
        module = bytes.fromhex(words[2]) if words[2] != "-" else b""
        print(wire_id(name, module, int(words[3])))
    sys.stdout.flush()
