#!/usr/bin/env python3
"""Draws Brennik's class icon and cursor and writes them as .ico and .cur files.

The icon: one 16x16 image, 16 colours, with a transparency mask: the blue Earth
with green land. The cursor: one 32x32 image, 32 bits with alpha, hot spot
(16, 16): a thin white crosshair with a small hollow square at its centre.
"""
import argparse
import os
import sys
import struct
from pathlib import Path
sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))),
                                "tools"))
from lib.arguments import ArgumentParser  # noqa: E402

TRANSPARENT = None

# Icon palette (index: blue, green, red), the rest black.
ICON_PALETTE = [(0, 0, 0), (255, 0, 0), (0, 170, 0)]
SEA, LAND = 1, 2


def earth_pixel(x, y):
    """Palette index of icon pixel (x, y), or TRANSPARENT outside the disc."""
    cx = cy = 7.5
    if (x - cx) ** 2 + (y - cy) ** 2 > 7.6 ** 2:
        return TRANSPARENT
    continents = [(5.0, 5.0, 3.0, 2.2), (10.0, 10.0, 2.4, 3.2), (11.0, 4.0, 1.5, 1.2)]
    for lx, ly, rx, ry in continents:
        if ((x - lx) / rx) ** 2 + ((y - ly) / ry) ** 2 <= 1.0:
            return LAND
    return SEA


def crosshair_pixel(x, y):
    """(blue, green, red, alpha) of cursor pixel (x, y)."""
    white = (255, 255, 255, 255)
    on_square = 13 <= x <= 19 and 13 <= y <= 19 and (x in (13, 19) or y in (13, 19))
    inside_square = 13 < x < 19 and 13 < y < 19
    on_cross = (x == 16 or y == 16) and not inside_square
    return white if on_square or on_cross else (0, 0, 0, 0)


def bitmap_header(width, height, bits, colours, image_bytes):
    # Height counts the colour image and the mask together.
    return struct.pack("<IiiHHIIiiII", 40, width, 2 * height, 1, bits, 0, image_bytes, 0, 0, colours, 0)


def mask_rows(width, height, transparent):
    """The AND mask, bottom row first, rows padded to four bytes: 1 where transparent."""
    stride = ((width + 31) // 32) * 4
    rows = bytearray()
    for y in reversed(range(height)):
        row = bytearray(stride)
        for x in range(width):
            if transparent(x, y):
                row[x // 8] |= 0x80 >> (x % 8)
        rows += row
    return bytes(rows)


def icon_file():
    size = 16
    palette = b"".join(struct.pack("<BBBB", b, g, r, 0) for b, g, r in ICON_PALETTE)
    palette += bytes(4 * (16 - len(ICON_PALETTE)))
    pixels = bytearray()
    for y in reversed(range(size)):
        for x in range(0, size, 2):
            high, low = (earth_pixel(x, y) or 0), (earth_pixel(x + 1, y) or 0)
            pixels.append(high << 4 | low)
    mask = mask_rows(size, size, lambda x, y: earth_pixel(x, y) is TRANSPARENT)
    image = bitmap_header(size, size, 4, 16, len(pixels) + len(mask)) + palette + bytes(pixels) + mask
    directory = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", size, size, 16, 0, 1, 4, len(image), 6 + 16)
    return directory + entry + image


def cursor_file():
    size, hot_x, hot_y = 32, 16, 16
    pixels = b"".join(struct.pack("<BBBB", *crosshair_pixel(x, y)) for y in reversed(range(size)) for x in range(size))
    mask = mask_rows(size, size, lambda x, y: crosshair_pixel(x, y)[3] == 0)
    image = bitmap_header(size, size, 32, 0, len(pixels) + len(mask)) + pixels + mask
    directory = struct.pack("<HHH", 0, 2, 1)
    entry = struct.pack("<BBBBHHII", size, size, 0, 0, hot_x, hot_y, len(image), 6 + 16)
    return directory + entry + image


def main():
    parser = ArgumentParser(prog="cmake/steps/make_art.py", description=__doc__,
                            formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("folder", nargs="?", default=".",
                        help="where to write brennik.ico and brennik.cur (default: the current folder)")
    out = Path(parser.parse_args().folder)
    out.mkdir(parents=True, exist_ok=True)
    (out / "brennik.ico").write_bytes(icon_file())
    (out / "brennik.cur").write_bytes(cursor_file())


if __name__ == "__main__":
    main()
