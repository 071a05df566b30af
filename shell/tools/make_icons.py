#!/usr/bin/env python3
"""Draws the application's brand mark and writes the icon set into shell/icons/.

    python3 shell/tools/make_icons.py

The mark: a rounded square shading from indigo to teal, a white four-pointed star and a pale
whetstone bar beneath it. Only the standard library is used (PNG via zlib/struct). Output:
32x32.png, 128x128.png, 128x128@2x.png (256 px), icon.icns and icon.ico.
"""

import math
import struct
import zlib
from pathlib import Path

OUT = Path(__file__).resolve().parent.parent / "icons"
SAMPLES = 4  # per axis, for anti-aliasing

TOP_LEFT = (30, 58, 138)  # indigo
BOTTOM_RIGHT = (13, 148, 136)  # teal
STAR = (255, 255, 255)
BAR = (204, 251, 241)


def star_polygon(cx, cy, outer, inner, points=4):
    vertices = []
    for i in range(points * 2):
        radius = outer if i % 2 == 0 else inner
        angle = -math.pi / 2 + i * math.pi / points
        vertices.append((cx + radius * math.cos(angle), cy + radius * math.sin(angle)))
    return vertices


STAR_SHAPE = star_polygon(0.5, 0.44, 0.33, 0.085)


def inside_polygon(x, y, vertices):
    hit = False
    j = len(vertices) - 1
    for i, (xi, yi) in enumerate(vertices):
        xj, yj = vertices[j]
        if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
            hit = not hit
        j = i
    return hit


def inside_rounded_square(x, y, margin=0.04, radius=0.2):
    lo, hi = margin, 1 - margin
    if not (lo <= x <= hi and lo <= y <= hi):
        return False
    cx = min(max(x, lo + radius), hi - radius)
    cy = min(max(y, lo + radius), hi - radius)
    return (x - cx) ** 2 + (y - cy) ** 2 <= radius**2


def inside_bar(x, y):
    return 0.3 <= x <= 0.7 and 0.79 <= y <= 0.84


def shade(x, y):
    t = (x + y) / 2
    return tuple(round(a + (b - a) * t) for a, b in zip(TOP_LEFT, BOTTOM_RIGHT))


def sample(x, y):
    """Colour (r, g, b, a) of the mark at the unit-square point (x, y)."""
    if not inside_rounded_square(x, y):
        return (0, 0, 0, 0)
    if inside_polygon(x, y, STAR_SHAPE):
        return (*STAR, 255)
    if inside_bar(x, y):
        return (*BAR, 255)
    return (*shade(x, y), 255)


def render(size):
    rows = []
    step = 1 / (size * SAMPLES)
    for py in range(size):
        row = bytearray()
        for px in range(size):
            total = [0, 0, 0, 0]
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    r, g, b, a = sample((px * SAMPLES + sx + 0.5) * step,
                                        (py * SAMPLES + sy + 0.5) * step)
                    total[0] += r * a
                    total[1] += g * a
                    total[2] += b * a
                    total[3] += a
            alpha = total[3]
            if alpha == 0:
                row += bytes(4)
            else:
                row += bytes((round(total[0] / alpha), round(total[1] / alpha),
                              round(total[2] / alpha), round(alpha / SAMPLES**2)))
        rows.append(bytes(row))
    return rows


def png(size, rows):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    raw = b"".join(b"\x00" + row for row in rows)
    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)  # 8-bit RGBA
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def icns(entries):
    body = b"".join(kind + struct.pack(">I", len(data) + 8) + data for kind, data in entries)
    return b"icns" + struct.pack(">I", len(body) + 8) + body


def ico(images):
    header = struct.pack("<HHH", 0, 1, len(images))
    offset = len(header) + 16 * len(images)
    directory = b""
    for size, data in images:
        side = 0 if size >= 256 else size
        directory += struct.pack("<BBBBHHII", side, side, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    return header + directory + b"".join(data for _, data in images)


def main():
    OUT.mkdir(parents=True, exist_ok=True)
    images = {size: png(size, render(size)) for size in (32, 128, 256)}
    (OUT / "32x32.png").write_bytes(images[32])
    (OUT / "128x128.png").write_bytes(images[128])
    (OUT / "128x128@2x.png").write_bytes(images[256])
    (OUT / "icon.icns").write_bytes(
        icns([(b"icp5", images[32]), (b"ic07", images[128]), (b"ic13", images[256])]))
    (OUT / "icon.ico").write_bytes(ico([(32, images[32]), (128, images[128]), (256, images[256])]))


if __name__ == "__main__":
    main()
