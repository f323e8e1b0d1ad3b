#!/usr/bin/env python3
"""Draws the set-up wizard's watermark: a 120 x 360 GIF87a (our own artwork:
a night-blue gradient with a lantern's light falling from the top).

Usage: scripts/draw-watermark.py [output]   (default ui/watermark/watermark.gif)
"""
import math
import os
import sys

WIDTH, HEIGHT = 120, 360
SHADES = 32  # gradient steps; light adds as many again


def palette():
    colours = []
    for i in range(SHADES):  # dark blue to teal, top to bottom
        t = i / (SHADES - 1)
        colours.append((int(12 + 20 * t), int(24 + 90 * t), int(70 + 80 * t)))
    for i in range(SHADES):  # the light: warm white fading into the gradient
        t = i / (SHADES - 1)
        colours.append((int(255 - 90 * t), int(236 - 80 * t), int(170 - 40 * t)))
    while len(colours) < 256:
        colours.append((0, 0, 0))
    return colours


def pixel(x, y):
    shade = min(SHADES - 1, y * SHADES // HEIGHT)
    # A narrow cone of light from a lantern at the top, fading downwards.
    dx, dy = x - WIDTH / 2, y + 20
    angle = abs(math.atan2(dx, dy))
    fade = int(y / HEIGHT * SHADES * 1.6 + angle * 60)
    if angle < 0.16 and fade < SHADES:
        edge = angle > 0.12
        if not edge or (x + y) % 2:  # dithered edge
            return SHADES + fade
    # The lantern itself.
    if (x - WIDTH / 2) ** 2 + (y - 18) ** 2 < 81:
        return SHADES
    return shade


def lzw(indices, min_size=8):
    clear, end = 1 << min_size, (1 << min_size) + 1
    out, bits, nbits = bytearray(), 0, 0

    def emit(code, size):
        nonlocal bits, nbits
        bits |= code << nbits
        nbits += size
        while nbits >= 8:
            out.append(bits & 0xFF)
            bits >>= 8
            nbits -= 8

    size = min_size + 1
    table = {(i,): i for i in range(clear)}
    emit(clear, size)
    current = ()
    for p in indices:
        key = current + (p,)
        if key in table:
            current = key
            continue
        emit(table[current], size)
        if len(table) + 2 < 4095:
            table[key] = len(table) + 2
            if len(table) + 1 >= (1 << size) and size < 12:
                size += 1
        else:
            emit(clear, size)
            table = {(i,): i for i in range(clear)}
            size = min_size + 1
        current = (p,)
    emit(table[current], size)
    emit(end, size)
    if nbits:
        out.append(bits & 0xFF)
    return bytes(out)


def encode_gif(width, height, colours, indices):
    """A GIF87a of one picture: 256 colours (the table filled up with black)
    and the pixels' colour indices, row by row."""
    colours = list(colours) + [(0, 0, 0)] * (256 - len(colours))
    data = bytearray(b"GIF87a")
    data += width.to_bytes(2, "little") + height.to_bytes(2, "little")
    data += bytes([0xF7, 0, 0])  # global table of 256 colours, background 0
    for r, g, b in colours:
        data += bytes([r, g, b])
    data += b"," + (0).to_bytes(2, "little") * 2 + width.to_bytes(2, "little") + height.to_bytes(2, "little") + b"\0"
    data.append(8)
    stream = lzw(indices)
    for i in range(0, len(stream), 255):
        chunk = stream[i:i + 255]
        data.append(len(chunk))
        data += chunk
    data += b"\0;"
    return bytes(data)


def gif():
    return encode_gif(WIDTH, HEIGHT, palette(), [pixel(x, y) for y in range(HEIGHT) for x in range(WIDTH)])


if __name__ == "__main__":
    target = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "ui", "watermark", "watermark.gif")
    with open(target, "wb") as f:
        f.write(gif())
