#!/usr/bin/env python3
"""Draws the built-in banner the control bar shows while no downloaded banner
is ready (our own artwork, 468 x 60 GIF87a): a night-blue field with a gold
frame, a lantern at the left and light rays fanning out to the right.

Usage: scripts/draw-default-banner.py [file]   (default resources/banners/defaultbanner.gif)
"""
import importlib
import os
import sys

WIDTH, HEIGHT = 468, 60
HERE = os.path.dirname(os.path.abspath(__file__))
# The watermark script's GIF writer (its file name is no module name).
sys.path.insert(0, HERE)
watermark = importlib.import_module("draw-watermark")

NIGHT, DEEP, GOLD, LIGHT, INK, WHITE = range(6)
COLOURS = [(20, 30, 70), (35, 50, 110), (240, 190, 40), (255, 236, 150), (40, 40, 60), (255, 255, 255)]


def pixel(x, y):
    if x < 2 or y < 2 or x >= WIDTH - 2 or y >= HEIGHT - 2:
        return GOLD
    # the lantern: a cap, a glowing glass body and a base
    if 20 <= x <= 40 and 10 <= y <= 13:
        return INK
    if 22 <= x <= 38 and 14 <= y <= 44:
        return LIGHT if 25 <= x <= 35 and 17 <= y <= 41 else GOLD
    if 18 <= x <= 42 and 45 <= y <= 48:
        return INK
    # rays from the lantern's glass across the field
    if x > 44:
        slope = (y - 29) / (x - 30)
        for ray in (-0.12, -0.06, 0.0, 0.06, 0.12):
            if abs(slope - ray) < 0.008:
                return LIGHT if x < 200 else GOLD
    return DEEP if (x // 24 + y // 20) % 2 else NIGHT


def main():
    target = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "..", "resources", "banners", "defaultbanner.gif")
    os.makedirs(os.path.dirname(target), exist_ok=True)
    data = watermark.encode_gif(WIDTH, HEIGHT, COLOURS, [pixel(x, y) for y in range(HEIGHT) for x in range(WIDTH)])
    with open(target, "wb") as f:
        f.write(data)


if __name__ == "__main__":
    main()
