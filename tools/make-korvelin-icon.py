#!/usr/bin/env python3
"""Draws Korvelin.exe's icon, app/res/korvelin.ico: the page's sun logo (app/ui/index.html).

The picture is drawn afresh at every size Windows asks for (16 to 256 pixels, 4 x 4 supersampling), not
scaled down from one big picture, so the small ones stay sharp; the icon file is written as
tools/make-narvo-icon.py writes Narvo's (the 256-pixel image as PNG, the others as 32-bit bitmaps).
Written with nothing but zlib. Run it again only to change the picture; the file is committed.
"""
import importlib.util
import math
import os

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
OUT = os.path.join(ROOT, "app", "res", "korvelin.ico")


def narvo_tool():
    spec = importlib.util.spec_from_file_location("narvo_icon", os.path.join(ROOT, "tools", "make-narvo-icon.py"))
    mod = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(mod)
    return mod


# ---- Korvelin: the sun of the page's logo (app/ui/index.html, viewBox 0 0 64 64) ----

def hex_colour(h):
    return tuple(int(h[i:i + 2], 16) for i in (1, 3, 5))


SUN_STOPS = [(0, hex_colour("#fff3dc")), (0.36, hex_colour("#ffc27c")), (0.74, hex_colour("#f2853a")),
             (1, hex_colour("#d9601f"))]


def gradient(t):
    t = min(max(t, 0), 1)
    for (a, ca), (b, cb) in zip(SUN_STOPS, SUN_STOPS[1:]):
        if t <= b:
            f = (t - a) / (b - a)
            return tuple(x + (y - x) * f for x, y in zip(ca, cb))
    return SUN_STOPS[-1][1]


def bezier(p0, p1, p2, p3, n=24):
    return [tuple((1 - t) ** 3 * a + 3 * (1 - t) ** 2 * t * b + 3 * (1 - t) * t * t * c + t ** 3 * d
                  for a, b, c, d in zip(p0, p1, p2, p3)) for t in (i / n for i in range(n + 1))]


def wave(start, c1, c2, mid, c4, end):
    """The closed shape "M start C c1, c2, mid S c4, end L 62 62 L 2 62 Z" as a polygon."""
    c3 = (2 * mid[0] - c2[0], 2 * mid[1] - c2[1])  # S reflects the previous control point
    return bezier(start, c1, c2, mid) + bezier(mid, c3, c4, end)[1:] + [(62, 62), (2, 62)]


WAVES = [
    (wave((2, 43), (11, 37), (20, 37), (29, 42), (47, 48), (62, 40)), hex_colour("#fff1dc"), 0.9),
    (wave((2, 51), (13, 46), (22, 47), (32, 51), (50, 55), (62, 49)), hex_colour("#ffe7c8"), 0.75),
]


def inside_polygon(x, y, poly):
    hit = False
    for (x0, y0), (x1, y1) in zip(poly, poly[1:] + poly[:1]):
        if (y0 > y) != (y1 > y) and x < x0 + (y - y0) * (x1 - x0) / (y1 - y0):
            hit = not hit
    return hit


def over(dst, colour, alpha):
    """Paints straight-alpha `colour` at `alpha` over dst (r, g, b, a), both 0..1 alpha."""
    r, g, b, a = dst
    out_a = alpha + a * (1 - alpha)
    if out_a == 0:
        return (0, 0, 0, 0)
    mix = [(c * alpha + d * a * (1 - alpha)) / out_a for c, d in zip(colour, (r, g, b))]
    return (mix[0], mix[1], mix[2], out_a)


ANGLE = math.radians(24)  # the highlight's rotate(-24): undo it on the point


def sun(x, y):
    """Straight RGBA (alpha 0..1) of one point of the 64-unit logo."""
    if (x - 32) ** 2 + (y - 32) ** 2 > 28 * 28:
        return (0, 0, 0, 0)
    # radialGradient cx .36 cy .26 r .85 of the circle's 56-unit box
    t = math.hypot(x - (4 + 0.36 * 56), y - (4 + 0.26 * 56)) / (0.85 * 56)
    px = gradient(t) + (1.0,)
    for poly, colour, alpha in WAVES:
        if inside_polygon(x, y, poly):
            px = over(px, colour, alpha)
    dx, dy = x - 23, y - 15.5
    ex = dx * math.cos(ANGLE) - dy * math.sin(ANGLE)
    ey = dx * math.sin(ANGLE) + dy * math.cos(ANGLE)
    if (ex / 9) ** 2 + (ey / 4.6) ** 2 <= 1:
        px = over(px, (255, 255, 255), 0.72)
    return px


def korvelin(size):
    return draw(size, lambda x, y: sun(x * 64 / size, y * 64 / size))


# ---- the picture and the icon file ----

def draw(size, sample, n=4):
    """size x size straight-alpha RGBA bytes, top row first."""
    out = bytearray()
    for py in range(size):
        for px in range(size):
            acc = [0.0, 0.0, 0.0, 0.0]
            for i in range(n):
                for j in range(n):
                    r, g, b, a = sample(px + (i + 0.5) / n, py + (j + 0.5) / n)
                    acc[0] += r * a
                    acc[1] += g * a
                    acc[2] += b * a
                    acc[3] += a
            if acc[3] == 0:
                out += b"\0\0\0\0"
            else:
                out += bytes([round(acc[0] / acc[3]), round(acc[1] / acc[3]), round(acc[2] / acc[3]),
                              round(255 * acc[3] / (n * n))])
    return bytes(out)


def main():
    def rows_at(size):
        rgba = korvelin(size)
        return [[tuple(rgba[(y * size + x) * 4:(y * size + x) * 4 + 4]) for x in range(size)] for y in range(size)]
    narvo_tool().write_ico(OUT, rows_at)


if __name__ == "__main__":
    main()
