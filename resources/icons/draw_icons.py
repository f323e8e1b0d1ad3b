#!/usr/bin/env python3
"""Draws the program's small file icons as PNG files (16 x 16, RGBA).

docicon.png: the project document's icon, a white page with a folded
corner and blue text lines. Needs nothing but Python 3.
"""
import struct
import zlib

SIZE = 16
CLEAR = (0, 0, 0, 0)
EDGE = (64, 64, 64, 255)
PAPER = (255, 255, 255, 255)
FOLD = (200, 200, 200, 255)
LINE = (0, 68, 153, 255)


def docicon():
    px = [[CLEAR] * SIZE for _ in range(SIZE)]
    left, right, top, bottom, fold = 2, 13, 0, 15, 4
    for y in range(top, bottom + 1):
        for x in range(left, right + 1):
            # The folded corner cuts the top right.
            if x > right - fold and y < top + fold and (x - (right - fold)) > y - top:
                continue
            edge = x in (left, right) or y in (top, bottom)
            px[y][x] = EDGE if edge else PAPER
    for i in range(fold + 1):  # the fold's edge and face
        px[top + i][right - fold + i] = EDGE
        for x in range(right - fold, right - fold + i):
            px[top + i][x] = FOLD if i < fold else EDGE
        px[top + fold][right - fold + i] = EDGE
    for y in (6, 8, 10, 12):
        for x in range(left + 2, right - 1 - (3 if y == 12 else 0)):
            px[y][x] = LINE
    return px


def png(px):
    raw = b"".join(b"\x00" + bytes(c for p in row for c in p) for row in px)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


if __name__ == "__main__":
    with open("docicon.png", "wb") as out:
        out.write(png(docicon()))
