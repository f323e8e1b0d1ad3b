#!/usr/bin/env python3
"""Draws the six pictures of the snippet pages (our own artwork, 16 x 16
GIF87a): a notepad, a delete cross, a move arrow, a pencil, an envelope and
the program's logo (a lantern).

Usage: scripts/draw-snippet-pictures.py [folder]   (default snippets/pictures)
"""
import importlib
import os
import sys

SIZE = 16
HERE = os.path.dirname(os.path.abspath(__file__))
# The watermark script's GIF writer (its file name is no module name).
sys.path.insert(0, HERE)
watermark = importlib.import_module("draw-watermark")

WHITE, INK, PAPER, RED, GREEN, WOOD, BLUE, GOLD = range(8)
COLOURS = [(255, 255, 255), (40, 40, 60), (255, 244, 176), (200, 30, 30), (0, 140, 40), (200, 140, 60),
           (60, 90, 200), (240, 190, 40)]


def notepad(x, y):
    if 2 <= x <= 13 and 1 <= y <= 14:
        if x in (2, 13) or y in (1, 14):
            return INK
        return INK if y in (4, 7, 10) and 4 <= x <= 11 else PAPER
    return WHITE


def delete(x, y):
    return RED if abs(x - y) <= 1 or abs(x + y - 15) <= 1 else WHITE


def move(x, y):
    if 7 <= y <= 8 and 2 <= x <= 10:
        return GREEN
    return GREEN if 9 <= x <= 13 and abs(y - 7.5) <= 13 - x + 0.5 else WHITE


def edit(x, y):
    d = x + y - 15  # the pencil lies along the other diagonal
    if abs(d) <= 1 and 3 <= x <= 13:
        return GOLD if x > 4 else INK
    return WHITE


def email(x, y):
    if 1 <= x <= 14 and 3 <= y <= 12:
        if x in (1, 14) or y in (3, 12) or abs(y - 3 - min(x - 1, 14 - x) * 0.7) < 0.6:
            return INK
        return PAPER
    return WHITE


def logo(x, y):
    if 6 <= x <= 9 and y <= 2:
        return INK
    if 4 <= x <= 11 and 3 <= y <= 12:
        return INK if x in (4, 11) or y in (3, 12) else GOLD
    return BLUE if 5 <= x <= 10 and y >= 13 else WHITE


PICTURES = {"snip_notepad": notepad, "snip_delete": delete, "snip_move": move, "snip_edit": edit,
            "snip_email": email, "hq_icon": logo}


def gif(draw):
    return watermark.encode_gif(SIZE, SIZE, COLOURS, [draw(x, y) for y in range(SIZE) for x in range(SIZE)])


if __name__ == "__main__":
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "..", "snippets", "pictures")
    for name, draw in PICTURES.items():
        with open(os.path.join(folder, name + ".gif"), "wb") as f:
            f.write(gif(draw))
