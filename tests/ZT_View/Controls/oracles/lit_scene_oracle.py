#!/usr/bin/env python3
"""Independent transcription of the lit scene: the primitives' ray tests,
cap normals, the soft and hard light with shadows, the Lambert and Blinn
terms and the source-over pixel write, for the lit-scene tests.

Reads one JSON case on stdin:
  {"width": w, "height": h, "scale": s, "origin": [ox, oy],
   "background": [r, g, b, a] (premultiplied bytes of every pixel),
   "lights": [{"bounds": [x, y, w, h], "x":, "y":, "z":, "brightness":,
               "specularity":, "softness":, "size":, "colour": [r, g, b, a]}],
   "primitives": [{"bounds": [...], "specular":, "ambient":, "diffuse":,
                   "baseShape":, "capStyle":, "radius":, "bevel":,
                   "extrusion":, "extent1":, "extent2":,
                   "anisotropy_density":, "anisotropy_height":,
                   "diffuseColour": [r, g, b, a], "specularColour": ...,
                   "ambientColour": ...}],
   "spheres": [{"primitive": index, "centre": [x, y, z], "radius": r}]}
Primitives are drawn in list order, each casting shadows on the others.
Then each entry of "spheres" (optional) is drawn as the primitive's
sphere renderer draws it: its own sphere, 2 x 2 samples per pixel at the
centres of the pixel's quarters, the primitive's colours and terms, every
light a point light of its brightness with nothing in its way; each
sample's colour clamped, the pixel their mean with the share of hits as
alpha, source-over.
Answers one line: the RGBA bytes of the picture as hex, row by row.
"""
import json
import math
import sys


def sub(a, b):
    return (a[0] - b[0], a[1] - b[1], a[2] - b[2])


def add(a, b):
    return (a[0] + b[0], a[1] + b[1], a[2] + b[2])


def mul(a, k):
    return (a[0] * k, a[1] * k, a[2] * k)


def dot(a, b):
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]


def norm(a):
    n = math.sqrt(dot(a, a))
    return mul(a, 1.0 / n) if n > 0 else a


class Prim:
    def __init__(self, p):
        self.p = p
        x, y, w, h = p["bounds"]
        self.w = w
        self.c = (x + w / 2.0, y + h / 2.0, p["extrusion"])
        self.x0 = self.c[0] - p["extent1"] * w
        self.x1 = self.c[0] + p["extent1"] * w
        self.y0 = self.c[1] - p["extent2"] * h
        self.y1 = self.c[1] + p["extent2"] * h
        self.z0, self.z1 = 0.0, p["extrusion"]
        self.b = w * 0.2 * p["bevel"]
        self.e = (p["specular"] * 0.4) ** 2

    def cap(self, cc, q):
        r = sub(cc, q)
        dist = math.sqrt(dot(r, r))
        style = self.p["capStyle"]
        if style == 0:
            rad = self.w * self.p["radius"]
            e = rad * rad - dist * dist
            return norm((r[0], r[1], math.sqrt(e))) if e >= 0 else (0.0, 0.0, 1.0)
        if style == 1:
            if dist == 0:
                return (0.0, 0.0, 1.0)
            k = self.p["anisotropy_density"] * dist
            s, c = math.sin(k), math.cos(k)
            return norm((s * r[0] / dist, s * r[1] / dist, self.p["anisotropy_height"] * (1 + c)))
        return (0.0, 0.0, 1.0)

    # Each test returns (hit, normal or None, point or None, gap or None).
    def sphere(self, o, d):
        r = self.w * self.p["radius"]
        t = dot(sub(self.c, o), d) / dot(d, d)
        m = add(o, mul(d, t))
        dist = math.sqrt(dot(sub(self.c, m), sub(self.c, m)))
        if dist > r:
            return False, None, m, dist - r
        h = sub(m, mul(d, math.sqrt(r * r - dist * dist)))
        return True, norm(sub(h, self.c)), h, dist - r

    def cylinder(self, o, d):
        r = self.w * self.p["extent2"]
        top = self.p["extrusion"]
        c = self.c
        ax = lambda q: math.hypot(q[0] - c[0], q[1] - c[1])

        def plane(level):
            if abs(d[2]) >= 0.001:
                t = (level - o[2]) / d[2]
                return t, add(o, mul(d, t))
            if o[2] == level:
                return 0.0, o
            return None, None

        tt, pt = plane(top)
        if pt is not None and d == (0.0, 0.0, -1.0) and ax(pt) < r:
            return True, self.cap((c[0], c[1], top), pt), pt, ax(pt) - r
        dxy2 = d[0] * d[0] + d[1] * d[1]
        ts = 0.0 if dxy2 < 0.001 else -((o[0] - c[0]) * d[0] + (o[1] - c[1]) * d[1]) / dxy2
        pc = add(o, mul(d, ts))
        dist = ax(pc)
        gap = dist - r
        tb, pb = plane(0.0)
        side = lambda: sub(pc, mul(d, math.sqrt(max(0.0, r * r - dist * dist))))
        if pt is not None:
            if d[2] < 0 and ax(pt) < r:
                if ts < tt and gap != 0:
                    gap = ax(pt) - r
                return True, None, pt, gap
            if d[2] > 0 and pb is not None and ax(pb) < r:
                if ts < tb and gap != 0:
                    gap = ax(pb) - r
                return True, None, pb, gap
            if pb is not None and min(tt, tb) < ts < max(tt, tb) and gap < 0:
                return True, None, side(), gap
            return False, None, pc, 10000.0
        if 0 <= pc[2] <= top and gap < 0:
            return True, None, side(), gap
        if pc[2] < 0:
            return False, None, pc, max(dist, -pc[2])
        return False, None, pc, dist

    def box(self, o, d):
        x0, x1, y0, y1, z0, z1 = self.x0, self.x1, self.y0, self.y1, self.z0, self.z1
        if d[2] == -1:
            if not (x0 < o[0] < x1 and y0 < o[1] < y1):
                return False, None, None, None
            h = (o[0], o[1], self.p["extrusion"])
            nx, ny, nz = self.cap(self.c, h)
            b = self.b
            if o[0] - x0 < b:
                u = (o[0] - x0) / b
                nx, nz = u - 1, u
            if x1 - o[0] < b:
                u = (x1 - o[0]) / b
                nx, nz = 1 - u, u
            if o[1] - y0 < b:
                u = (o[1] - y0) / b
                nz, ny = nz * u, u - 1
            if y1 - o[1] < b:
                u = (y1 - o[1]) / b
                nz, ny = nz * u, 1 - u
            n = (nx, ny, nz)
            return True, (norm(n) if nz != 1 else n), h, None
        a, e = o, add(o, mul(d, 4000.0))
        lo, hi = (x0, y0, z0), (x1, y1, z1)
        for k in range(3):
            if (a[k] < lo[k] and e[k] < lo[k]) or (a[k] > hi[k] and e[k] > hi[k]):
                return False, None, None, 100.0
        if all(lo[k] < o[k] < hi[k] for k in range(3)):
            return True, (0.0, 0.0, 0.0), o, -100.0
        tries = [(2, z1 if d[2] < 0 else z0, (0.0, 0.0, 1.0 if d[2] < 0 else -1.0)),
                 (0, x0 if d[0] >= 0 else x1, (-1.0 if d[0] >= 0 else 1.0, 0.0, 0.0)),
                 (1, y0 if d[1] >= 0 else y1, (0.0, -1.0 if d[1] >= 0 else 1.0, 0.0))]
        for k, v, n in tries:
            if (a[k] < v < e[k]) or (a[k] > v > e[k]):
                p = add(a, mul(sub(e, a), (v - a[k]) / (e[k] - a[k])))
                others = [j for j in range(3) if j != k]
                if all(lo[j] < p[j] < hi[j] for j in others):
                    return True, n, p, -100.0
        return False, None, None, 100.0

    def intersect(self, o, d):
        s = self.p["baseShape"]
        if s == 2:
            return self.box(o, d)
        if s == 1:
            return self.cylinder(o, d)
        return self.sphere(o, d)


def light_pos(l):
    x, y, w, h = l["bounds"]
    return (l["x"] * abs(l["x"]) + x + w / 2.0, l["y"] * abs(l["y"]) + y + h / 2.0,
            l["z"] * abs(l["z"]))


def soft_light(l, q, prims, asker):
    p = light_pos(l)
    dv = sub(q, p)
    d2 = dot(dv, dv)
    lv = mul(dv, 1.0 / math.sqrt(d2))
    if l["size"] == 1.0:
        for pr in prims:
            if pr is asker:
                continue
            hit, _, x, _ = pr.intersect(p, lv)
            x = x if x is not None else (0.0, 0.0, 0.0)
            if hit and dot(sub(x, p), sub(x, p)) < d2:
                return None
        return lv, l["brightness"]
    gmin, h2 = 1000.0, d2
    for pr in prims:
        if pr is asker:
            continue
        _, _, x, g = pr.intersect(p, lv)
        x = x if x is not None else (0.0, 0.0, 0.0)
        x2 = dot(sub(x, p), sub(x, p))
        if x2 < d2 and g < gmin:
            gmin, h2 = g, x2
    s = (d2 / h2) * (gmin / (l["size"] * l["size"]))
    s = max(-1.0, min(1.0, s))
    i = (s + 1) * l["brightness"] * 0.5
    return (norm(lv), i) if i != 0 else None


def add_light_terms(pr, col, l, lv, i, v, n):
    # Light l's Lambert and Blinn terms for direction lv and intensity i.
    p = pr.p
    dc, sc = p["diffuseColour"], p["specularColour"]
    lc = l["colour"]
    i *= lc[3]
    dl = p["diffuse"] * dc[3] * -dot(lv, n)
    if dl > 0:
        for k in range(3):
            col[k] += dc[k] * lc[k] * (i * dl * p["diffuse"])
    h = norm(add(lv, v))
    s = -dot(h, n)
    if s > 0:
        t = s ** (pr.e * (1.0 / 2 ** l["softness"])) * i * l["specularity"] * sc[3]
        for k in range(3):
            col[k] += sc[k] * lc[k] * t


def ambient_term(pr):
    p = pr.p
    return [p["ambient"] * p["ambientColour"][k] for k in range(3)]


def shade(pr, v, q, n, lights, prims):
    col = ambient_term(pr)
    for l in lights:
        lit = soft_light(l, q, prims, pr)
        if lit is not None:
            add_light_terms(pr, col, l, lit[0], lit[1], v, n)
    return col


def sphere_sample(pr, centre, r, o, lights):
    # The ray straight down from o against the sphere: hit point, normal.
    dx, dy = centre[0] - o[0], centre[1] - o[1]
    dist = math.sqrt(dx * dx + dy * dy)
    if dist > r:
        return None
    q = (o[0], o[1], centre[2] + math.sqrt(r * r - dist * dist))
    n = norm(sub(q, centre))
    col = ambient_term(pr)
    for l in lights:
        add_light_terms(pr, col, l, norm(sub(q, light_pos(l))), l["brightness"], (0.0, 0.0, -1.0), n)
    return [min(1.0, max(0.0, c)) for c in col]


def draw_sphere(px, w, h, s, ox, oy, pr, centre, r, lights):
    byte = lambda v: int(math.floor(v * 255 + 0.5))
    for j in range(h):
        for i in range(w):
            total, hits = [0.0, 0.0, 0.0], 0
            for sy in (0.25, 0.75):
                for sx in (0.25, 0.75):
                    o = ((i + sx - ox) / s, (j + sy - oy) / s, 1000.0)
                    c = sphere_sample(pr, centre, r, o, lights)
                    if c is None:
                        continue
                    total = [total[k] + c[k] for k in range(3)]
                    hits += 1
            if hits == 0:
                continue
            a = byte(hits / 4.0)
            at = (j * w + i) * 4
            for k in range(3):
                px[at + k] = ((px[at + k] * (255 - a) + 127) >> 8) + min(a, byte(total[k] / 4.0))
            px[at + 3] = ((px[at + 3] * (255 - a) + 127) >> 8) + a


def main():
    case = json.load(sys.stdin)
    w, h, s = case["width"], case["height"], case["scale"]
    ox, oy = math.trunc(case["origin"][0]), math.trunc(case["origin"][1])
    px = bytearray(bytes(case["background"]) * (w * h))
    prims = [Prim(p) for p in case["primitives"]]
    down = (0.0, 0.0, -1.0)
    for pr in prims:
        for j in range(h):
            for i in range(w):
                o = ((i - ox) / s, (j - oy) / s, 1000.0)
                hit, n, q, _ = pr.intersect(o, down)
                if not hit:
                    continue
                c = shade(pr, down, q, n, case["lights"], prims)
                a = 255
                at = (j * w + i) * 4
                for k in range(3):
                    v = min(1.0, max(0.0, c[k]))
                    px[at + k] = ((px[at + k] * (255 - a) + 127) >> 8) + int(math.floor(v * a + 0.5))
                px[at + 3] = ((px[at + 3] * (255 - a) + 127) >> 8) + a
    for sp in case.get("spheres", []):
        draw_sphere(px, w, h, s, ox, oy, prims[sp["primitive"]], tuple(sp["centre"]),
                    sp["radius"], case["lights"])
    print(px.hex())


if __name__ == "__main__":
    main()
