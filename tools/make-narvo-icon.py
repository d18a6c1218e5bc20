#!/usr/bin/env python3
"""Draws the companion's icon: app/res/narvo-icon.png (449 x 424, 8-bit RGBA) for the Narvo-only window
of the main program, and companion/res/narvo.ico for Narvo.exe itself (resource 1: 16, 20, 24, 32, 40,
48, 64 and 256 pixels, 32-bit, the tile centred on a square).

A rounded dusk-coloured tile with a cream crescent moon and a small sleeping cat curled below it, drawn
with supersampling and written with nothing but zlib. Run it again only to change the picture; the files
are committed.
"""
import math
import os
import struct
import zlib

W, H = 449, 424
ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
OUT = os.path.join(ROOT, "app", "res", "narvo-icon.png")
ICO = os.path.join(ROOT, "companion", "res", "narvo.ico")
ICO_SIZES = (16, 20, 24, 32, 40, 48, 64, 256)


def rounded_rect(x, y, x0, y0, x1, y1, r):
    cx = min(max(x, x0 + r), x1 - r)
    cy = min(max(y, y0 + r), y1 - r)
    return (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def inside_circle(x, y, cx, cy, r):
    return (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def inside_ellipse(x, y, cx, cy, rx, ry):
    return ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2 <= 1


def sample(x, y):
    """Straight RGBA of one point, or None outside the tile."""
    if not rounded_rect(x, y, 8, 8, W - 8, H - 8, 92):
        return None
    t = y / H  # dusk: deep violet at the top to warm orange at the bottom
    top, bottom = (58, 36, 86), (242, 138, 58)
    colour = tuple(round(a + (b - a) * t) for a, b in zip(top, bottom))
    # crescent moon
    if inside_circle(x, y, 250, 150, 86) and not inside_circle(x, y, 292, 122, 74):
        return (255, 241, 220, 255)
    # sleeping cat: a curled body, a head and two ears, in the ink colour of the page
    ink = (59, 33, 20, 255)
    if inside_ellipse(x, y, 210, 322, 104, 50) or inside_circle(x, y, 300, 300, 40):
        return ink
    for ear in (((272, 276), (286, 236), (300, 268)), ((304, 266), (326, 236), (332, 276))):
        (ax, ay), (bx, by), (cx, cy) = ear
        d1 = (x - bx) * (ay - by) - (ax - bx) * (y - by)
        d2 = (x - cx) * (by - cy) - (bx - cx) * (y - cy)
        d3 = (x - ax) * (cy - ay) - (cx - ax) * (y - ay)
        if not (min(d1, d2, d3) < 0 < max(d1, d2, d3)):  # all on one side: inside the triangle
            return ink
    # stars
    for sx, sy in ((110, 90), (150, 170), (370, 210), (90, 230), (360, 70)):
        if inside_circle(x, y, sx, sy, 5):
            return (255, 241, 220, 255)
    return colour + (255,)


def pixel(px, py, scale=1.0, dy=0.0, n=4):
    """Straight RGBA of one output pixel, the design seen at `scale` output pixels per unit, moved down by dy."""
    acc = [0, 0, 0, 0]
    for i in range(n):
        for j in range(n):
            c = sample((px + (i + 0.5) / n) / scale, (py + (j + 0.5) / n - dy) / scale)
            if c is None:
                continue
            a = c[3]
            acc[0] += c[0] * a
            acc[1] += c[1] * a
            acc[2] += c[2] * a
            acc[3] += a
    if acc[3] == 0:
        return (0, 0, 0, 0)
    return (round(acc[0] / acc[3]), round(acc[1] / acc[3]), round(acc[2] / acc[3]), round(acc[3] / (n * n)))


def chunk(kind, data):
    c = struct.pack(">I", len(data)) + kind + data
    return c + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


def encode_png(w, h, rows):
    raw = bytearray()
    for row in rows:
        raw += b"\0"
        for p in row:
            raw += bytes(p)
    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0))
    return png + chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b"")


def icon_rows(size):
    """The tile fitted into a size x size square, centred vertically."""
    scale = size / W
    dy = (size - H * scale) / 2
    n = 4 if size >= 64 else 8
    return [[pixel(x, y, scale, dy, n) for x in range(size)] for y in range(size)]


def bmp_entry(size, rows):
    """A 32-bit icon image: the header, the colours bottom-up (blue, green, red, alpha), an empty mask."""
    head = struct.pack("<IiiHHIIiiII", 40, size, 2 * size, 1, 32, 0, 0, 0, 0, 0, 0)
    colours = bytearray()
    for row in reversed(rows):
        for r, g, b, a in row:
            colours += bytes((b, g, r, a))
    mask = bytes(((size + 31) // 32) * 4 * size)
    return head + bytes(colours) + mask


def main():
    png = encode_png(W, H, [[pixel(x, y) for x in range(W)] for y in range(H)])
    os.makedirs(os.path.dirname(OUT), exist_ok=True)
    with open(OUT, "wb") as f:
        f.write(png)
    print(OUT, len(png), "bytes")

    write_ico(ICO, icon_rows)


def write_ico(path, rows_at):
    """An icon file of every size in ICO_SIZES; rows_at(size) gives that size's picture as rows of pixels."""
    images = []
    for size in ICO_SIZES:
        rows = rows_at(size)
        images.append(encode_png(size, size, rows) if size == 256 else bmp_entry(size, rows))
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, data in zip(ICO_SIZES, images):
        side = 0 if size == 256 else size
        out += struct.pack("<BBBBHHII", side, side, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    out += b"".join(images)
    with open(path, "wb") as f:
        f.write(out)
    print(os.path.normpath(path), len(out), "bytes")


if __name__ == "__main__":
    main()
