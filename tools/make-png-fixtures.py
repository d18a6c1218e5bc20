#!/usr/bin/env python3
"""Writes the small PNG files the picture decoder's tests read (lib/tests/data/*.png).

Each file is encoded here from known pixels with nothing but zlib, so the tests can check exact
bytes. Run it again only to add a fixture; the files are committed.
"""
import os
import struct
import sys
import zlib

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "lib", "tests", "data")


def chunk(kind, data):
    c = struct.pack(">I", len(data)) + kind + data
    return c + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


def pack_row(samples, depth):
    """samples: flat list of sample values for one row (or pass), packed at `depth` bits."""
    if depth == 8:
        return bytes(samples)
    if depth == 16:
        return b"".join(struct.pack(">H", s) for s in samples)
    out, acc, n = bytearray(), 0, 0
    for s in samples:
        acc = (acc << depth) | s
        n += depth
        if n == 8:
            out.append(acc)
            acc, n = 0, 0
    if n:
        out.append(acc << (8 - n))
    return bytes(out)


ADAM7 = [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2)]


def png(width, height, ctype, depth, pixels, extra=(), interlace=False):
    """pixels: rows of pixels; each pixel a tuple of samples (palette index as a 1-tuple)."""
    raw = bytearray()
    if not interlace:
        for row in pixels:
            raw += b"\0" + pack_row([s for p in row for s in p], depth)
    else:
        for x0, y0, dx, dy in ADAM7:
            for y in range(y0, height, dy):
                row = [pixels[y][x] for x in range(x0, width, dx)]
                if row:
                    raw += b"\0" + pack_row([s for p in row for s in p], depth)
    ihdr = struct.pack(">IIBBBBB", width, height, depth, ctype, 0, 0, 1 if interlace else 0)
    body = chunk(b"IHDR", ihdr)
    for kind, data in extra:
        body += chunk(kind, data)
    body += chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b"")
    return b"\x89PNG\r\n\x1a\n" + body


def write(name, data):
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(data)


def main():
    os.makedirs(OUT, exist_ok=True)
    write("rgb_2x1.png", png(2, 1, 2, 8, [[(10, 20, 30), (40, 50, 60)]]))
    write("grey_alpha.png", png(2, 1, 4, 8, [[(100, 50), (200, 255)]]))
    write("rgba_half.png", png(1, 1, 6, 8, [[(200, 100, 50, 128)]]))
    write("rgb16.png", png(1, 1, 2, 16, [[(0x1234, 0xABCD, 0xFF00)]]))
    # 16-bit colour key: only the exact 16-bit match is transparent, not a pixel with the same high bytes
    write("rgb16_trns.png", png(2, 1, 2, 16, [[(0x1234, 0x5678, 0x9ABC), (0x1299, 0x5678, 0x9ABC)]],
                                extra=[(b"tRNS", struct.pack(">HHH", 0x1234, 0x5678, 0x9ABC))]))
    plte = bytes([255, 0, 0, 0, 255, 0, 0, 0, 255, 9, 8, 7])
    write("palette.png", png(2, 2, 3, 8, [[(0,), (1,)], [(2,), (3,)]], extra=[(b"PLTE", plte)]))
    # transparency chunk shorter than the palette: entries 2 and 3 stay opaque
    write("palette_trns.png", png(2, 2, 3, 8, [[(0,), (1,)], [(2,), (3,)]],
                                  extra=[(b"PLTE", plte), (b"tRNS", bytes([0, 128]))]))
    write("grey1.png", png(8, 1, 0, 1, [[(1,), (0,), (1,), (1,), (0,), (0,), (1,), (0,)]]))
    # 2-bit grey with colour key 1: samples 0..3 expand to 0, 85, 170, 255; the key is matched unscaled
    write("grey2_trns.png", png(4, 1, 0, 2, [[(0,), (1,), (2,), (3,)]], extra=[(b"tRNS", struct.pack(">H", 1))]))
    pix = [[((x * 40) % 256, (y * 50) % 256, (x * y * 7) % 256, 255 - x * 10) for x in range(7)] for y in range(5)]
    write("rgba_7x5.png", png(7, 5, 6, 8, pix))
    write("rgba_7x5_interlaced.png", png(7, 5, 6, 8, pix, interlace=True))
    good = png(2, 1, 2, 8, [[(10, 20, 30), (40, 50, 60)]])
    write("truncated.png", good[: len(good) - 20])  # cut inside the image data
    bad = bytearray(good)
    bad[33 + 8 + 4] ^= 0xFF  # a byte of the IDAT data: its CRC no longer matches
    write("bad_crc.png", bytes(bad))
    # the image data intact, only its own checksum wrong: a decoder that stops at the end of the
    # compressed data never reads it
    bad = bytearray(good)
    idat = bad.index(b"IDAT")
    length = struct.unpack(">I", bad[idat - 4 : idat])[0]
    bad[idat + 4 + length] ^= 0xFF
    write("bad_idat_crc.png", bytes(bad))
    # the image whole, then no end chunk
    write("no_end.png", good[:-12])
    # a header that claims 20000 x 20000 pixels (1.6 GB of RGBA) over one row of data
    write("huge_header.png", png(20000, 20000, 6, 8, [[(0, 0, 0, 0)]])[:-12] + chunk(b"IEND", b""))
    return 0


if __name__ == "__main__":
    sys.exit(main())
