#!/usr/bin/env python3
"""Draws Velto's icon, a stack of hexagonal tiles on a rounded square, as data/velto.svg
and data/velto.png (256 x 256). Run by hand when the design changes; both files are kept
in the repository, so building needs no Python."""
import math
import os
import struct
import zlib

SIZE = 256
BACKGROUND = (70, 78, 104)
CORNER = 48
# Bottom to top, in the tiles' own colours.
TILES = [(56, 132, 240), (46, 184, 110), (242, 201, 76), (235, 87, 87)]
CX, BOTTOM_CY, STEP, THICK, RX, RY = 128, 150, 22, 22, 80, 34.6


def shade(c, f):
    return tuple(max(0, min(255, round(v * f))) for v in c)


def hexagon(cy):
    return [(CX + RX, cy), (CX + RX / 2, cy + RY), (CX - RX / 2, cy + RY),
            (CX - RX, cy), (CX - RX / 2, cy - RY), (CX + RX / 2, cy - RY)]


def side(cy):
    t = THICK
    return [(CX + RX, cy), (CX + RX, cy + t), (CX + RX / 2, cy + RY + t), (CX - RX / 2, cy + RY + t),
            (CX - RX, cy + t), (CX - RX, cy), (CX - RX / 2, cy + RY), (CX + RX / 2, cy + RY)]


def rounded_square():
    pts = []
    for (cx, cy, a0) in [(SIZE - CORNER, CORNER, -90), (SIZE - CORNER, SIZE - CORNER, 0),
                         (CORNER, SIZE - CORNER, 90), (CORNER, CORNER, 180)]:
        for i in range(13):
            a = math.radians(a0 + i * 7.5)
            pts.append((cx + CORNER * math.cos(a), cy + CORNER * math.sin(a)))
    return pts


def shapes():
    out = [(rounded_square(), BACKGROUND)]
    for i, c in enumerate(TILES):
        cy = BOTTOM_CY - i * STEP
        out.append((side(cy), shade(c, 0.68)))
        out.append((hexagon(cy), c if i < len(TILES) - 1 else shade(c, 1.08)))
    return out


def svg():
    parts = [f'<svg xmlns="http://www.w3.org/2000/svg" width="{SIZE}" height="{SIZE}" viewBox="0 0 {SIZE} {SIZE}">']
    bg = shapes()[0][1]
    parts.append(f'  <rect width="{SIZE}" height="{SIZE}" rx="{CORNER}" fill="#{bg[0]:02x}{bg[1]:02x}{bg[2]:02x}"/>')
    for pts, c in shapes()[1:]:
        d = " ".join(f"{x:.1f},{y:.1f}" for x, y in pts)
        parts.append(f'  <polygon points="{d}" fill="#{c[0]:02x}{c[1]:02x}{c[2]:02x}"/>')
    parts.append("</svg>")
    return "\n".join(parts) + "\n"


def png():
    ss = 4  # samples per pixel side
    n = SIZE * ss
    rgba = [[(0, 0, 0, 0)] * SIZE for _ in range(SIZE)]
    acc = [[[0, 0, 0, 0] for _ in range(SIZE)] for _ in range(SIZE)]
    layers = shapes()
    for sy in range(n):
        y = (sy + 0.5) / ss
        row = [None] * n
        for pts, c in layers:
            xs = []
            for (x0, y0), (x1, y1) in zip(pts, pts[1:] + pts[:1]):
                if (y0 <= y < y1) or (y1 <= y < y0):
                    xs.append(x0 + (y - y0) * (x1 - x0) / (y1 - y0))
            xs.sort()
            for a, b in zip(xs[0::2], xs[1::2]):
                for sx in range(max(0, math.ceil(a * ss - 0.5)), min(n, math.floor(b * ss - 0.5) + 1)):
                    row[sx] = c
        for sx, c in enumerate(row):
            if c:
                p = acc[sy // ss][sx // ss]
                p[0] += c[0]; p[1] += c[1]; p[2] += c[2]; p[3] += 1
    raw = bytearray()
    for y in range(SIZE):
        raw.append(0)
        for x in range(SIZE):
            r, g, b, k = acc[y][x]
            if k:
                raw += bytes((round(r / k), round(g / k), round(b / k), round(255 * k / (ss * ss))))
            else:
                raw += bytes(4)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))


if __name__ == "__main__":
    data = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data")
    os.makedirs(data, exist_ok=True)
    with open(os.path.join(data, "velto.svg"), "w") as f:
        f.write(svg())
    with open(os.path.join(data, "velto.png"), "wb") as f:
        f.write(png())
