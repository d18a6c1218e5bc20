#!/usr/bin/env python3
"""Draws Narvo's five built-in pictures into companion/res/art/ (8-bit RGBA PNG, written with zlib only).

- cat.png, 137 x 1274: a sleeping orange pixel cat, 14 frames of 137 x 91 stacked from the top; frame 0
  is fully breathed out and frame 13 fully breathed in (the companion plays them forwards and back).
  Cat pixels are opaque, everything else has alpha 0.
- led.png, 548 x 5096: the same frames as LED art: every cat pixel (x, y) becomes a disc of radius 1.7 px
  at (4x + 2, 4y + 2) in its colour; where the cat has no pixel and x and y are even, a faint 2 x 2 dot.
- icon.png, 449 x 424: the logo mask of a sleeping cat's head (shape 265 x 240 at 92, 92): red = the
  shape with the closed eyes and nose cut out, green = the whole silhouette inset by 1 px, blue = glow.
- ball.png, 424 x 424: the ball's mask (a disc 240 px across at the centre), same channels.
- ball_shade.png, 848 x 424: the ball's shading; right frame red = its coverage; left frame, each times
  the coverage, red = place on the shading gradient (0 lightest), green = warm highlight, blue = white
  highlight.

Run it again only to change the pictures; the files are committed.
"""
import math
import os
import struct
import zlib

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "companion", "res", "art")


def write_png(path, w, h, rgba):
    def chunk(kind, data):
        c = struct.pack(">I", len(data)) + kind + data
        return c + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    raw = bytearray()
    stride = w * 4
    for y in range(h):
        raw.append(0)
        raw += rgba[y * stride:(y + 1) * stride]
    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


# ---- the pixel cat -------------------------------------------------------------------------------

CW, CH, FRAMES = 137, 91, 14
FUR = (236, 146, 66)
STRIPE = (200, 104, 42)
CREAM = (252, 222, 182)
LINE = (74, 40, 24)
PINK = (236, 128, 128)


def inside_ellipse(x, y, cx, cy, rx, ry):
    return ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2 <= 1.0


def cat_frame(breath):
    """breath from -1 (out) to +1 (in); gives a CW x CH list of colours or None."""
    lift = (breath + 1) / 2  # 0..1
    # a cat curled up on its side: the body behind, the head resting in front, the tail round the bottom
    body = (82, 58 - 1.5 * lift, 42 + 0.5 * lift, 21 + 1.6 * lift)
    head = (40, 59, 19, 16.5)
    px = [[None] * CW for _ in range(CH)]

    def shape(x, y):
        if inside_ellipse(x, y, *head):
            return "head"
        # ears: triangles standing on the head, tips slightly outwards
        for bx0, bx1, tx, ty in ((24, 38, 25, 36), (40, 54, 52, 36.5)):
            if ty <= y <= 47:
                f = (y - ty) / (47 - ty)
                left = tx + (bx0 - tx) * f
                right = tx + (bx1 - tx) * f
                if left <= x <= right:
                    return "ear"
        if inside_ellipse(x, y, 32, 74, 9, 4.2) or inside_ellipse(x, y, 48, 75, 8, 4):
            return "paw"
        if inside_ellipse(x, y, *body):
            return "body"
        # the tail: a band hugging the bottom of the body, ending in front under the paws
        if inside_ellipse(x, y, body[0] - 5, body[1] + 5, body[2] + 7, body[3] + 3.5) and y > body[1] + 6 and x > 44:
            return "tail"
        return None

    kind = [[shape(x + 0.5, y + 0.5) for x in range(CW)] for y in range(CH)]
    for y in range(CH):
        for x in range(CW):
            k = kind[y][x]
            if k is None:
                continue
            edge = False
            for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)):
                if not (0 <= y + dy < CH and 0 <= x + dx < CW):
                    edge = True
                    continue
                n = kind[y + dy][x + dx]
                # a line round the outside, and between the head (or paws, tail) and the body behind
                if n is None or (k in ("head", "paw", "tail") and n == "body") or (k == "paw" and n == "head"):
                    edge = True
            if edge:
                c = LINE
            elif k == "body":
                c = FUR
                if y > body[1] + body[3] * 0.5:
                    c = CREAM
                elif (x - int(y * 0.55)) % 10 < 3 and y < body[1] + body[3] * 0.2:
                    c = STRIPE
            elif k == "tail":
                c = STRIPE if (x // 5) % 2 == 0 else FUR
            elif k == "paw":
                c = CREAM
            elif k == "ear":
                inner = (x < 40 and 27 <= x <= 34 and y >= 41) or (x >= 40 and 44 <= x <= 51 and y >= 41)
                c = PINK if inner else FUR
            else:  # head
                c = FUR
                if inside_ellipse(x + 0.5, y + 0.5, 40, 68.5, 10, 5.5):
                    c = CREAM
                if 44 <= y <= 49 and (x in (36, 37, 42, 43)):
                    c = STRIPE
            px[y][x] = c
    # closed eyes: two short downward curves; a small pink nose with a mouth line below
    for x0 in (28, 44):
        for i, dy in enumerate((0, 1, 1, 1, 0)):
            px[57 + dy][x0 + i] = LINE
    for x in (39, 40, 41):
        px[62][x] = PINK
    px[63][40] = LINE
    px[64][39] = LINE
    px[64][41] = LINE
    return px


def cat_frames():
    return [cat_frame(-math.cos(math.pi * i / (FRAMES - 1))) for i in range(FRAMES)]


def make_cat(frames):
    w, h = CW, CH * FRAMES
    out = bytearray(w * h * 4)
    for i, f in enumerate(frames):
        for y in range(CH):
            for x in range(CW):
                c = f[y][x]
                if c is None:
                    continue
                o = ((i * CH + y) * w + x) * 4
                out[o:o + 4] = bytes((c[0], c[1], c[2], 255))
    write_png(os.path.join(OUT, "cat.png"), w, h, out)


def make_led(frames):
    w, h = CW * 4, CH * 4 * FRAMES
    # coverage of the 4 x 4 pixels of one cell by a disc of radius 1.7 at the cell's centre
    cov = [[0.0] * 4 for _ in range(4)]
    n = 16
    for j in range(4):
        for i in range(4):
            hits = 0
            for sy in range(n):
                for sx in range(n):
                    px = i + (sx + 0.5) / n - 2
                    py = j + (sy + 0.5) / n - 2
                    hits += px * px + py * py <= 1.7 * 1.7
            cov[j][i] = hits / (n * n)
    out = bytearray(w * h * 4)
    dot = bytes((255, 214, 170, round(255 * 0.07)))
    for f_i, f in enumerate(frames):
        base = f_i * CH * 4
        for y in range(CH):
            for x in range(CW):
                c = f[y][x]
                if c is None:
                    if x % 2 == 0 and y % 2 == 0:
                        for dy in (1, 2):
                            o = ((base + 4 * y + dy) * w + 4 * x + 1) * 4
                            out[o:o + 8] = dot + dot
                    continue
                for j in range(4):
                    for i in range(4):
                        a = cov[j][i]
                        if a <= 0:
                            continue
                        o = ((base + 4 * y + j) * w + 4 * x + i) * 4
                        out[o:o + 4] = bytes((c[0], c[1], c[2], round(255 * a)))
    write_png(os.path.join(OUT, "led.png"), w, h, out)


# ---- masks ---------------------------------------------------------------------------------------


def blur(a, w, h, sigma):
    """Gaussian blur of a float plane, by three box blurs each way."""
    # box sizes for three passes (the usual approximation)
    wi = math.sqrt(12 * sigma * sigma / 3 + 1)
    lo = int(wi) - (int(wi) % 2 == 0)
    m = round((12 * sigma * sigma - 3 * lo * lo - 12 * lo - 9) / (-4 * lo - 4))
    sizes = [lo if i < m else lo + 2 for i in range(3)]
    cur = list(a)
    for size in sizes:
        r = size // 2
        for horizontal in (True, False):
            nxt = [0.0] * (w * h)
            lines, length = (h, w) if horizontal else (w, h)
            for line in range(lines):
                idx = (lambda k: line * w + k) if horizontal else (lambda k: k * w + line)
                vals = [cur[idx(k)] for k in range(length)]
                acc = sum(vals[0:min(r + 1, length)])
                for k in range(length):
                    nxt[idx(k)] = acc / size
                    add = k + r + 1
                    sub = k - r
                    if add < length:
                        acc += vals[add]
                    if sub >= 0:
                        acc -= vals[sub]
            cur = nxt
    return cur


def glow_of(shape, w, h):
    """The page's glow: the shape under three white shadows (blur 84, 40, 16 at 240 px, so standard
    deviations 42, 20, 8), composited source-over."""
    keep = [1.0] * (w * h)
    for sigma in (42, 20, 8):
        b = blur(shape, w, h, sigma)
        keep = [k * (1 - min(1.0, v)) for k, v in zip(keep, b)]
    keep = [k * (1 - s) for k, s in zip(keep, shape)]
    return [1 - k for k in keep]


def coverage(w, h, inside, n=4):
    """Anti-aliased coverage of a shape given by inside(x, y), n x n samples per pixel near edges."""
    out = [0.0] * (w * h)
    for y in range(h):
        for x in range(w):
            corners = [inside(x + dx, y + dy) for dx in (0.0, 1.0) for dy in (0.0, 1.0)]
            centre = inside(x + 0.5, y + 0.5)
            if all(corners) and centre:
                out[y * w + x] = 1.0
                continue
            if not any(corners) and not centre:
                # a thin feature could slip between corners; sample the middle of the edges too
                if not any(inside(x + 0.5, y + dy) or inside(x + dy, y + 0.5) for dy in (0.0, 1.0)):
                    continue
            hits = 0
            for sy in range(n):
                for sx in range(n):
                    hits += inside(x + (sx + 0.5) / n, y + (sy + 0.5) / n)
            out[y * w + x] = hits / (n * n)
    return out


def pack(w, h, r, g, b):
    out = bytearray(w * h * 4)
    for i in range(w * h):
        out[i * 4] = max(0, min(255, round(r[i] * 255)))
        out[i * 4 + 1] = max(0, min(255, round(g[i] * 255)))
        out[i * 4 + 2] = max(0, min(255, round(b[i] * 255)))
        out[i * 4 + 3] = 255
    return out


def make_icon():
    w, h = 449, 424
    # a cat's head in the 265 x 240 box at (92, 92): a wide face with two ears
    cx, cy = 92 + 132.5, 92 + 140

    def silhouette(x, y):
        if inside_ellipse(x, y, cx, cy, 128, 98):
            return True
        for side in (-1, 1):
            # ear: triangle from the crown up to a rounded tip
            tx, ty = cx + side * 82, 96
            bx0, bx1 = cx + side * 20, cx + side * 124
            by = cy - 40
            # barycentric test
            def sign(ax, ay, bx, bY, px, py):
                return (px - bx) * (ay - bY) - (ax - bx) * (py - bY)
            d1 = sign(x, y, tx, ty, bx0, by)
            d2 = sign(x, y, bx0, by, bx1, by)
            d3 = sign(x, y, bx1, by, tx, ty)
            neg = d1 < 0 or d2 < 0 or d3 < 0
            pos = d1 > 0 or d2 > 0 or d3 > 0
            if not (neg and pos):
                return True
        return False

    def cut(x, y):
        # closed eyes: two thick downward arcs; a small nose
        for ex in (cx - 52, cx + 52):
            d = math.hypot(x - ex, y - (cy - 14))
            if 18 <= d <= 27 and y > cy - 14:
                return True
        return inside_ellipse(x, y, cx, cy + 26, 12, 8)

    full = coverage(w, h, silhouette)
    inset = coverage(w, h, lambda x, y: all(silhouette(x + dx, y + dy) for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1))))
    holes = coverage(w, h, cut)
    shape = [max(0.0, f - c) for f, c in zip(full, holes)]
    glow = glow_of(shape, w, h)
    write_png(os.path.join(OUT, "icon.png"), w, h, pack(w, h, shape, inset, glow))


def make_ball():
    w = h = 424
    cx = cy = 212.0
    r = 120.0
    disc = coverage(w, h, lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r)
    glow = glow_of(disc, w, h)
    zero = [0.0] * (w * h)
    write_png(os.path.join(OUT, "ball.png"), w, h, pack(w, h, disc, zero, glow))

    # shading: light from the upper left
    lx, ly, lz = -0.48, -0.58, 0.66
    n = math.sqrt(lx * lx + ly * ly + lz * lz)
    lx, ly, lz = lx / n, ly / n, lz / n
    out = bytearray(2 * w * h * 4)
    for y in range(h):
        for x in range(w):
            c = disc[y * w + x]
            o_right = (y * 2 * w + w + x) * 4
            out[o_right:o_right + 4] = bytes((round(c * 255), 0, 0, 255))
            o = (y * 2 * w + x) * 4
            if c <= 0:
                out[o:o + 4] = bytes((0, 0, 0, 255))
                continue
            nx, ny = (x + 0.5 - cx) / r, (y + 0.5 - cy) / r
            d2 = min(1.0, nx * nx + ny * ny)
            nz = math.sqrt(1 - d2)
            diffuse = max(0.0, nx * lx + ny * ly + nz * lz)
            shade = 1 - diffuse
            shade = min(1.0, shade * 0.9 + d2 ** 3 * 0.25)  # a darker rim
            warm = max(0.0, (diffuse - 0.6) / 0.4) ** 2 * 0.55
            hx, hy = nx + 0.36, ny + 0.42
            white = math.exp(-(hx * hx + hy * hy) / 0.018) * 0.9
            vals = [shade * c, warm * c, white * c]
            out[o:o + 4] = bytes([max(0, min(255, round(v * 255))) for v in vals] + [255])
    write_png(os.path.join(OUT, "ball_shade.png"), 2 * w, h, out)


if __name__ == "__main__":
    os.makedirs(OUT, exist_ok=True)
    frames = cat_frames()
    make_cat(frames)
    make_led(frames)
    make_ball()
    make_icon()
    for name in sorted(os.listdir(OUT)):
        print(name, os.path.getsize(os.path.join(OUT, name)))
