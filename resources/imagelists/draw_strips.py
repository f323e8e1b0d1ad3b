#!/usr/bin/env python3
"""Draws the image strips of the shared image lists as 24-bit BMP files.

Each strip holds its images left to right; magenta (255, 0, 255) is the
transparent colour. The pictures are simple glyphs drawn here, in the order
and with the meanings the program's windows address them by. Run it from
any folder; it writes the .bmp files beside itself. Needs only Python 3.
"""
import os
import struct

MAGENTA = (255, 0, 255)
BLACK = (0, 0, 0)
WHITE = (255, 255, 255)
GREY = (128, 128, 128)
LIGHT = (192, 192, 192)
DARK = (64, 64, 64)
RED = (220, 0, 0)
GREEN = (0, 170, 0)
BLUE = (0, 70, 200)
NAVY = (0, 0, 128)
YELLOW = (250, 210, 0)
CYAN = (0, 190, 210)
PURPLE = (140, 40, 170)
BROWN = (150, 90, 30)
ORANGE = (250, 130, 0)
SKIN = (240, 190, 140)
PAPER = (255, 255, 240)

# A 3x5 font for the few letters and digits the pictures show.
FONT = {
    "B": ["110", "101", "110", "101", "110"], "c": ["000", "011", "100", "100", "011"],
    "i": ["010", "000", "010", "010", "010"], "e": ["010", "101", "111", "100", "011"],
    "2": ["110", "001", "010", "100", "111"], "1": ["010", "110", "010", "010", "111"],
    "?": ["110", "001", "010", "000", "010"], "!": ["010", "010", "010", "000", "010"],
}


class Cell:
    """One picture of a strip; drawing outside it is clipped."""

    def __init__(self, w, h):
        self.w, self.h = w, h
        self.px = [[MAGENTA] * w for _ in range(h)]

    def dot(self, x, y, c):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y][x] = c

    def rect(self, x0, y0, x1, y1, fill=None, edge=None):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                border = x in (x0, x1) or y in (y0, y1)
                if border and edge is not None:
                    self.dot(x, y, edge)
                elif fill is not None:
                    self.dot(x, y, fill)

    def line(self, x0, y0, x1, y1, c):
        dx, dy = abs(x1 - x0), -abs(y1 - y0)
        sx, sy = (1 if x0 < x1 else -1), (1 if y0 < y1 else -1)
        err = dx + dy
        while True:
            self.dot(x0, y0, c)
            if x0 == x1 and y0 == y1:
                return
            e2 = 2 * err
            if e2 >= dy:
                err += dy
                x0 += sx
            if e2 <= dx:
                err += dx
                y0 += sy

    def ellipse(self, cx, cy, rx, ry, fill=None, edge=None):
        for y in range(self.h):
            for x in range(self.w):
                d = ((x - cx) / max(rx, 0.5)) ** 2 + ((y - cy) / max(ry, 0.5)) ** 2
                if d <= 1.0:
                    inner = ((x - cx) / max(rx - 1, 0.5)) ** 2 + ((y - cy) / max(ry - 1, 0.5)) ** 2
                    if edge is not None and inner > 1.0:
                        self.dot(x, y, edge)
                    elif fill is not None:
                        self.dot(x, y, fill)

    def polygon(self, pts, fill=None, edge=None):
        if fill is not None:
            for y in range(self.h):
                xs = []
                for (x0, y0), (x1, y1) in zip(pts, pts[1:] + pts[:1]):
                    if (y0 <= y < y1) or (y1 <= y < y0):
                        xs.append(x0 + (y - y0) * (x1 - x0) / (y1 - y0))
                xs.sort()
                for a, b in zip(xs[::2], xs[1::2]):
                    for x in range(int(round(a)), int(round(b)) + 1):
                        self.dot(x, y, fill)
        if edge is not None:
            for (x0, y0), (x1, y1) in zip(pts, pts[1:] + pts[:1]):
                self.line(x0, y0, x1, y1, edge)

    def text(self, x, y, s, c):
        for ch in s:
            for row, bits in enumerate(FONT[ch]):
                for col, bit in enumerate(bits):
                    if bit == "1":
                        self.dot(x + col, y + row, c)
            x += 4


# ---------------------------------------------------------------------------
# Parts the pictures are made of

def page(g, x0=3, y0=1, x1=12, y1=14):
    g.polygon([(x0, y0), (x1 - 3, y0), (x1, y0 + 3), (x1, y1), (x0, y1)], PAPER, BLACK)
    g.line(x1 - 3, y0, x1 - 3, y0 + 3, BLACK)
    g.line(x1 - 3, y0 + 3, x1, y0 + 3, BLACK)


def lines(g, x0=5, x1=10, y0=5, y1=12, c=GREY, step=2):
    for y in range(y0, y1 + 1, step):
        g.line(x0, y, x1, y, c)


def folder(g, c=YELLOW, x0=1, y0=3, x1=14, y1=13):
    g.rect(x0, y0, x0 + 5, y0 + 2, c, BLACK)
    g.rect(x0, y0 + 2, x1, y1, c, BLACK)


def open_folder(g):
    folder(g, YELLOW)
    g.polygon([(3, 7), (15, 7), (13, 13), (1, 13)], (255, 235, 120), BLACK)


def person(g, x=8, y=2, body=BLUE):
    g.ellipse(x, y + 2, 2.5, 2.5, SKIN, BLACK)
    g.polygon([(x - 4, y + 12), (x - 3, y + 6), (x + 3, y + 6), (x + 4, y + 12)], body, BLACK)


def padlock(g, c=RED, x=8, y=3):
    g.ellipse(x, y + 3, 3, 3, None, DARK)
    g.rect(x - 4, y + 5, x + 4, y + 11, c, BLACK)
    g.dot(x, y + 8, BLACK)


def magnifier(g, x=6, y=6, r=4):
    g.ellipse(x, y, r, r, (200, 230, 255), BLACK)
    g.line(x + r - 1, y + r - 1, x + r + 4, y + r + 4, BROWN)
    g.line(x + r, y + r - 1, x + r + 4, y + r + 3, BROWN)


def cross(g, c=RED, x0=2, y0=2, x1=13, y1=13, thick=True):
    g.line(x0, y0, x1, y1, c)
    g.line(x1, y0, x0, y1, c)
    if thick:
        g.line(x0 + 1, y0, x1, y1 - 1, c)
        g.line(x1 - 1, y0, x0, y1 - 1, c)


def computer(g, x=2, y=2):
    g.rect(x, y, x + 11, y + 8, (0, 120, 160), BLACK)
    g.rect(x + 1, y + 1, x + 10, y + 7, CYAN)
    g.rect(x + 3, y + 10, x + 8, y + 11, LIGHT, BLACK)


def globe(g, x=8, y=8, r=5):
    g.ellipse(x, y, r, r, (80, 160, 255), NAVY)
    g.line(x - r + 1, y, x + r - 1, y, GREEN)
    g.line(x, y - r + 1, x, y + r - 1, GREEN)


def triangle(g, up, fill=None, edge=BLACK):
    pts = [(8, 3), (14, 12), (2, 12)] if up else [(2, 4), (14, 4), (8, 13)]
    g.polygon(pts, fill, edge)


def envelope(g, x0=1, y0=4, x1=14, y1=12):
    g.rect(x0, y0, x1, y1, WHITE, BLACK)
    g.line(x0, y0, (x0 + x1) // 2, (y0 + y1) // 2, BLACK)
    g.line(x1, y0, (x0 + x1) // 2, (y0 + y1) // 2, BLACK)


def pen(g, c=RED):
    g.line(14, 2, 6, 10, c)
    g.line(15, 3, 7, 11, c)
    g.dot(5, 11, BLACK)


def arrow_down(g, c):
    g.polygon([(6, 2), (10, 2), (10, 8), (13, 8), (8, 13), (3, 8), (6, 8)], c, BLACK)


def prohibition(g, x=8, y=8, r=6):
    g.ellipse(x, y, r, r, None, RED)
    g.ellipse(x, y, r - 1, r - 1, None, RED)
    g.line(x - r + 2, y - r + 2, x + r - 2, y + r - 2, RED)


def bubble(g, c=WHITE):
    g.ellipse(8, 6, 6.5, 4.5, c, BLACK)
    g.polygon([(4, 9), (7, 10), (3, 14)], c, BLACK)


def hand(g, c=SKIN):
    g.rect(2, 6, 10, 12, c, BLACK)
    g.rect(10, 6, 15, 8, c, BLACK)
    g.line(5, 6, 5, 9, BLACK)


def calendar(g, text=None):
    g.rect(2, 2, 13, 14, WHITE, BLACK)
    g.rect(2, 2, 13, 5, RED, BLACK)
    if text:
        g.text(4, 8, text, BLACK)
    else:
        lines(g, 4, 11, 8, 13, GREY)


def message_sign(g):
    g.rect(1, 2, 14, 11, CYAN, BLACK)
    g.polygon([(4, 11), (8, 11), (4, 14)], CYAN, BLACK)
    lines(g, 3, 12, 5, 8, WHITE, 3)


def flames(g):
    g.polygon([(9, 15), (10, 9), (12, 12), (13, 8), (15, 15)], RED, ORANGE)


def tile(g, text):
    g.rect(1, 1, 14, 14, (230, 230, 255), NAVY)
    g.text(8 - 2 * len(text), 5, text, NAVY)


def box_with_sheet(g):
    g.rect(1, 6, 14, 14, LIGHT, BLACK)
    g.rect(4, 2, 11, 8, WHITE, BLACK)


def briefcase(g):
    g.rect(1, 5, 14, 13, BROWN, BLACK)
    g.rect(5, 2, 10, 5, None, BLACK)
    g.line(1, 8, 14, 8, BLACK)


def speech_quotes(g):
    bubble(g)
    g.text(4, 4, "!", BLACK)
    g.text(8, 4, "!", BLACK)


def smiley(g):
    g.ellipse(8, 8, 6, 6, YELLOW, BLACK)
    g.dot(6, 6, BLACK)
    g.dot(10, 6, BLACK)
    g.line(5, 10, 11, 10, BLACK)
    g.dot(4, 9, BLACK)
    g.dot(12, 9, BLACK)


def camera(g):
    g.rect(1, 5, 14, 13, DARK, BLACK)
    g.rect(5, 3, 9, 5, DARK, BLACK)
    g.ellipse(8, 9, 3, 3, (120, 170, 255), BLACK)


def satellite(g):
    g.ellipse(7, 7, 5, 5, LIGHT, BLACK)
    g.line(7, 7, 12, 2, BLACK)
    g.rect(6, 12, 9, 14, DARK)


def newspaper(g):
    g.rect(1, 2, 14, 13, WHITE, BLACK)
    g.rect(3, 4, 12, 5, BLACK)
    lines(g, 3, 7, 7, 12, GREY)
    lines(g, 9, 12, 7, 12, GREY)


def note_pad(g):
    g.rect(2, 2, 13, 14, (255, 255, 160), BLACK)
    g.rect(2, 2, 13, 4, BLUE, BLACK)
    lines(g, 4, 11, 7, 12, GREY)


def clipboard(g):
    g.rect(2, 3, 13, 14, BROWN, BLACK)
    g.rect(4, 5, 11, 13, WHITE)
    g.rect(6, 1, 9, 4, LIGHT, BLACK)


def lamp(g, c):
    g.ellipse(8, 8, 5, 5, c, BLACK)
    g.dot(6, 6, WHITE)
    g.dot(7, 5, WHITE)


def gear(g):
    g.ellipse(8, 8, 5, 5, GREY, BLACK)
    g.ellipse(8, 8, 2, 2, WHITE, BLACK)
    for x, y in ((8, 1), (8, 15), (1, 8), (15, 8)):
        g.rect(x - 1, y - 1, x + 1, y + 1, GREY, BLACK)


def key(g, x=9, y=9):
    g.ellipse(x + 3, y + 3, 2, 2, YELLOW, BLACK)
    g.line(x - 3, y - 3, x + 2, y + 2, BLACK)
    g.line(x - 3, y - 3, x - 3, y - 1, BLACK)


def check_mark(g, c=GREEN, x=3, y=8):
    g.line(x, y, x + 3, y + 4, c)
    g.line(x + 3, y + 4, x + 10, y - 4, c)
    g.line(x, y + 1, x + 3, y + 5, c)


def star(g, c=RED, x=11, y=11):
    g.polygon([(x, y - 4), (x + 1, y - 1), (x + 4, y - 1), (x + 2, y + 1), (x + 3, y + 4), (x, y + 2),
               (x - 3, y + 4), (x - 2, y + 1), (x - 4, y - 1), (x - 1, y - 1)], c, None)


def monitor_small(g):
    g.rect(7, 7, 14, 12, CYAN, BLACK)
    g.rect(9, 13, 12, 14, GREY)


def arrows_pair(g):
    g.line(5, 9, 11, 9, RED)
    g.polygon([(11, 7), (13, 9), (11, 11)], RED)
    g.line(5, 11, 11, 11, BLUE)
    g.polygon([(5, 9), (3, 11), (5, 13)], BLUE)


def glasses(g):
    g.ellipse(4, 9, 3, 3, (200, 230, 255), BLACK)
    g.ellipse(11, 9, 3, 3, (200, 230, 255), BLACK)
    g.line(7, 8, 8, 8, BLACK)


def zigzag(g):
    g.line(1, 10, 4, 4, RED)
    g.line(4, 4, 8, 12, RED)
    g.line(8, 12, 11, 4, RED)
    g.line(11, 4, 14, 10, RED)


# ---------------------------------------------------------------------------
# The pictures of each list, index by index

def shape(*draws):
    def draw(g):
        for d in draws:
            d(g)
    return draw


def nothing(g):
    pass


PROJECT = [
    shape(lambda g: folder(g, BLUE)),                                  # 0 closed folder (blue)
    shape(lambda g: folder(g, LIGHT)),                                 # 1 closed folder (grey)
    shape(prohibition),                                                # 2 prohibition circle
    shape(folder, arrows_pair),                                        # 3 folder with two arrows
    shape(computer),                                                   # 4 computer
    shape(person),                                                     # 5 person
    shape(box_with_sheet),                                             # 6 grey box with a sheet
    nothing,                                                           # 7 empty
    shape(page, lambda g: globe(g, 8, 9, 4)),                          # 8 page with a globe
    shape(lambda g: cross(g, RED, 1, 1, 14, 14)),                      # 9 large red cross
    shape(page, lambda g: g.text(6, 6, "?", BLUE)),                    # 10 page with a question mark
    shape(folder, lambda g: magnifier(g, 9, 9, 3)),                    # 11 folder with a magnifier
    shape(lambda g: g.rect(3, 3, 12, 12, WHITE, BLACK),
          lambda g: cross(g, RED, 5, 5, 10, 10, False)),               # 12 small red cross in a box
    shape(lambda g: triangle(g, True)),                                # 13 triangle up (outline)
    shape(lambda g: triangle(g, False)),                               # 14 triangle down (outline)
    shape(lambda g: person(g, 5, 1, GREEN), lambda g: person(g, 10, 3)),  # 15 two persons
    shape(folder, lambda g: star(g, ORANGE)),                          # 16 folder with a spark
    shape(lambda g: g.rect(1, 1, 6, 5, CYAN, BLACK), lambda g: g.rect(9, 9, 14, 13, CYAN, BLACK),
          lambda g: g.line(4, 6, 11, 9, BLACK)),                       # 17 networked computers
    shape(padlock),                                                    # 18 red padlock
    shape(lambda g: page(g, 1, 3, 9, 14), lambda g: page(g, 5, 1, 13, 12), pen),  # 19 pages with a pen
    shape(open_folder, lambda g: g.rect(6, 2, 11, 8, WHITE, BLACK)),   # 20 open folder with a page
    shape(lambda g: padlock(g, RED), lambda g: g.ellipse(8, 6, 3, 3, None, BLACK)),  # 21 red padlock (closed)
    shape(lambda g: g.rect(6, 1, 9, 10, CYAN, BLACK), lambda g: g.rect(6, 12, 9, 14, CYAN, BLACK)),  # 22 cyan !
    shape(lambda g: g.ellipse(8, 8, 7, 7, YELLOW, BLACK), lambda g: g.text(7, 5, "?", BLACK)),  # 23 yellow ?
    shape(lambda g: cross(g, RED, 8, 8, 15, 15)),                      # 24 red cross (the overlay)
    shape(zigzag),                                                     # 25 red zig-zag line
    shape(page, lines),                                                # 26 page with lines
    shape(page, arrows_pair),                                          # 27 page with red arrows
    shape(page, lambda g: padlock(g, YELLOW, 8, 4)),                   # 28 page with a padlock
    shape(page, lambda g: [g.line(x, 5, x, 12, GREY) for x in (5, 8, 10)]),  # 29 page with columns
    shape(envelope),                                                   # 30 envelope
    shape(satellite),                                                  # 31 satellite dish
    shape(newspaper),                                                  # 32 newspaper
    shape(note_pad),                                                   # 33 note pad
    shape(lambda g: page(g, 7, 1, 15, 14), lambda g: person(g, 5, 3)),  # 34 person at a page
    shape(lambda g: person(g, 6, 2), lambda g: g.rect(9, 7, 14, 14, WHITE, BLACK)),  # 35 person with a page
    shape(page, lambda g: g.ellipse(8, 9, 3, 2, None, RED)),           # 36 page with a red ellipse
    shape(lambda g: magnifier(g, 6, 6, 3)),                            # 37 small magnifier
    shape(page, lambda g: g.rect(5, 6, 10, 11, GREEN, BLUE)),          # 38 page with a picture
    shape(lambda g: page(g, 1, 1, 10, 12), lambda g: page(g, 5, 3, 14, 15)),  # 39 two pages
    shape(folder, lambda g: star(g, RED)),                             # 40 folder with a red star
    shape(page, lambda g: g.polygon([(4, 9), (9, 9), (9, 6), (12, 10), (9, 14), (9, 11), (4, 11)], RED)),  # 41
    shape(lambda g: hand(g, RED)),                                     # 42 red hand
    shape(briefcase),                                                  # 43 briefcase
    shape(hand),                                                       # 44 pointing hand
    shape(speech_quotes),                                              # 45 speech bubble with quotes
    shape(smiley),                                                     # 46 smiling face
    shape(folder, monitor_small),                                      # 47 folder with a monitor
    shape(page, lambda g: [g.dot(x, y, BLUE if x == 5 else GREY) for y in (5, 8, 11) for x in range(5, 11, 2)]),  # 48
    shape(page, lambda g: g.text(6, 6, "B", BLUE)),                    # 49 page with a letter B
    shape(lambda g: folder(g, GREY)),                                  # 50 grey folder
    shape(folder, flames),                                             # 51 folder with red flames
    shape(folder, lambda g: g.text(7, 6, "!", RED)),                   # 52 folder with an exclamation mark
    shape(person, prohibition),                                        # 53 person behind a prohibition sign
    shape(lambda g: person(g, 6, 4, GREY), lambda g: g.text(11, 0, "?", BLUE)),  # 54 sleeping person
    shape(message_sign),                                               # 55 cyan message sign
    shape(message_sign, flames),                                       # 56 the same with red flames
    shape(message_sign, lambda g: check_mark(g, GREEN, 6, 11)),        # 57 the same with a hook
    shape(page, pen),                                                  # 58 page with a pencil
    shape(page, lambda g: g.rect(9, 0, 11, 7, None, GREY)),            # 59 page with a paper clip
    shape(lambda g: arrow_down(g, GREY)),                              # 60 grey down arrow
    shape(lambda g: arrow_down(g, PURPLE)),                            # 61 purple down arrow
    shape(lambda g: arrow_down(g, YELLOW)),                            # 62 yellow down arrow
    shape(lambda g: calendar(g, "21")),                                # 63 calendar sheet showing 21
    shape(camera),                                                     # 64 camera
    shape(lambda g: padlock(g, YELLOW)),                               # 65 yellow padlock
    shape(lambda g: tile(g, "c")),                                     # 66 tile with the letter c
    shape(lambda g: tile(g, "ie")),                                    # 67 tile with the letters ie
]

LEDS = [shape(lambda g, c=c: lamp(g, c)) for c in (YELLOW, RED, GREEN, GREY, CYAN)]

MARKER_COLOURS = (YELLOW, RED, GREEN, GREY, CYAN)
MARKERS = (
    [shape(lambda g, c=c: g.polygon([(0, 0), (6, 3), (0, 6)], c, BLACK)) for c in MARKER_COLOURS]
    + [shape(lambda g, c=c: g.polygon([(6, 0), (0, 3), (6, 6)], c, BLACK)) for c in MARKER_COLOURS]
    + [shape(lambda g: g.polygon([(0, 0), (6, 0), (3, 6)], YELLOW, BLACK)),
       shape(lambda g: g.rect(0, 0, 6, 6, BLACK), lambda g: g.polygon([(1, 1), (5, 1), (3, 5)], YELLOW))]
)

SERVER = [
    shape(lambda g: folder(g, LIGHT)),                                 # 0 grey folder
    shape(lambda g: g.rect(4, 5, 11, 11, LIGHT, BLACK), lambda g: g.rect(5, 1, 6, 5, DARK),
          lambda g: g.rect(9, 1, 10, 5, DARK), lambda g: g.line(8, 11, 8, 15, BLACK)),  # 1 network plug
    shape(person),                                                     # 2 person
    shape(lambda g: g.polygon([(8, 1), (15, 14), (1, 14)], YELLOW, BLACK), lambda g: g.text(7, 6, "!", BLACK)),  # 3
    shape(lambda g: g.rect(1, 5, 7, 10, LIGHT, BLACK), lambda g: g.rect(9, 5, 14, 10, LIGHT, BLACK),
          lambda g: g.line(7, 7, 9, 7, BLACK)),                        # 4 connector
    shape(calendar, lambda g: g.ellipse(11, 11, 4, 4, WHITE, BLACK), lambda g: g.line(11, 11, 11, 8, BLACK)),  # 5
    shape(page, lambda g: lines(g, 5, 10, 5, 12, BLUE)),               # 6 data page
]

TABICONS = [
    shape(lambda g: magnifier(g, 5, 5, 3)),                            # 0 magnifier
    shape(lambda g: page(g, 1, 0, 9, 11), lambda g: g.line(11, 2, 5, 8, RED)),  # 1 page with a red pen
    shape(lambda g: g.polygon([(1, 1), (10, 6), (1, 11)], CYAN, BLACK)),  # 2 large cyan triangle
    shape(lambda g: g.polygon([(3, 3), (8, 6), (3, 9)], CYAN, BLACK)),    # 3 small cyan triangle
    shape(lambda g: padlock(g, RED, 6, 0)),                            # 4 red padlock
    nothing,                                                           # 5 empty
]

ARROWS = [
    shape(lambda g: g.polygon([(3, 0), (7, 3), (3, 6)], BLACK)),       # 0 right (collapsed)
    shape(lambda g: g.polygon([(1, 1), (9, 1), (5, 5)], BLACK)),       # 1 down (expanded)
    shape(lambda g: g.polygon([(1, 5), (9, 5), (5, 1)], BLACK)),       # 2 up
]

MENU = [
    shape(open_folder),                                                # 0 open
    shape(page, lambda g: star(g, YELLOW, 11, 4)),                     # 1 new
    shape(lambda g: g.rect(1, 1, 14, 14, NAVY, BLACK), lambda g: g.rect(4, 1, 11, 6, WHITE),
          lambda g: g.rect(4, 9, 11, 14, LIGHT)),                      # 2 save
    shape(lambda g: cross(g, DARK, 3, 3, 12, 12)),                     # 3 close
    shape(lambda g: g.ellipse(4, 12, 2, 2, None, BLACK), lambda g: g.ellipse(11, 12, 2, 2, None, BLACK),
          lambda g: g.line(5, 10, 10, 1, GREY), lambda g: g.line(10, 10, 5, 1, GREY)),  # 4 cut
    shape(lambda g: page(g, 1, 1, 9, 11), lambda g: page(g, 6, 4, 14, 15)),  # 5 copy
    shape(clipboard, lambda g: page(g, 7, 6, 14, 15)),                 # 6 paste
    shape(lambda g: cross(g, RED, 3, 3, 12, 12)),                      # 7 delete
    shape(globe, lambda g: g.line(10, 14, 15, 9, BROWN)),              # 8 web tools
    shape(page, lambda g: g.rect(5, 5, 10, 6, BLUE), lambda g: g.rect(5, 9, 10, 10, BLUE)),  # 9 properties
    shape(lambda g: g.rect(2, 1, 9, 14, BROWN, BLACK), lambda g: g.polygon([(9, 5), (14, 8), (9, 11)], GREEN)),  # 10
    shape(lambda g: g.ellipse(8, 8, 7, 7, BLUE, BLACK), lambda g: g.rect(7, 7, 8, 12, WHITE),
          lambda g: g.rect(7, 4, 8, 5, WHITE)),                        # 11 information
    shape(lambda g: g.ellipse(8, 8, 7, 7, YELLOW, BLACK), lambda g: g.text(7, 5, "?", BLUE)),  # 12 help
    shape(lambda g: g.polygon([(1, 8), (8, 2), (8, 5), (14, 5), (14, 11), (8, 11), (8, 14)], GREEN, BLACK)),  # 13
    shape(lambda g: g.polygon([(14, 8), (7, 2), (7, 5), (1, 5), (1, 11), (7, 11), (7, 14)], GREEN, BLACK)),  # 14
    shape(lambda g: g.polygon([(8, 1), (15, 8), (13, 8), (13, 14), (3, 14), (3, 8), (1, 8)], RED, BLACK)),  # 15
    shape(lambda g: g.ellipse(8, 8, 6, 6, None, GREEN), lambda g: g.polygon([(10, 1), (14, 4), (10, 6)], GREEN)),  # 16
    shape(lambda g: g.rect(1, 1, 14, 14, WHITE, BLACK),
          lambda g: g.polygon([(4, 11), (10, 5), (10, 9), (12, 9), (12, 3), (6, 3), (6, 5), (10, 5)], BLUE)),  # 17
    shape(folder, lambda g: star(g, YELLOW, 12, 4)),                   # 18 new folder
    shape(lambda g: padlock(g, YELLOW)),                               # 19 lock
    shape(globe, lambda g: magnifier(g, 10, 10, 2)),                   # 20 web search
    shape(lambda g: magnifier(g, 6, 6, 4), lambda g: globe(g, 6, 6, 3)),  # 21 web search
    shape(lambda g: folder(g, BLUE), lambda g: g.rect(5, 7, 10, 11, WHITE)),  # 22 project folder
    shape(page, lambda g: globe(g, 8, 9, 3)),                          # 23 web page
    shape(page, lambda g: g.polygon([(4, 9), (9, 9), (9, 6), (12, 10), (9, 14), (9, 11), (4, 11)], GREEN)),  # 24
    shape(page, lambda g: g.polygon([(5, 4), (10, 4), (10, 12), (7, 9), (5, 12)], RED)),  # 25 bookmark page
    shape(page, lambda g: g.rect(5, 6, 10, 11, BROWN, BLACK)),         # 26 resource page
    shape(folder, gear),                                               # 27 folder tools
    shape(bubble, lambda g: lines(g, 4, 11, 5, 7, GREY)),              # 28 chat
    shape(lambda g: g.text(2, 3, "B", BLACK), lines),                  # 29 text
    shape(page, lambda g: g.text(6, 6, "B", RED)),                     # 30 page with a letter B
    shape(page, pen),                                                  # 31 edit
    shape(person, key),                                                # 32 user with key
    shape(lambda g: bubble(g, (255, 255, 180))),                       # 33 comment
    shape(note_pad),                                                   # 34 notes
    shape(gear),                                                       # 35 options
    shape(page, lambda g: check_mark(g, RED, 4, 8)),                   # 36 marked page
    shape(lambda g: g.rect(1, 1, 14, 14, WHITE, BLACK), lambda g: g.rect(1, 1, 14, 3, NAVY),
          lambda g: check_mark(g, GREEN, 3, 9)),                       # 37 checked window
    shape(briefcase),                                                  # 38 briefcase
    shape(page, lambda g: [check_mark(g, GREEN, 4, y) for y in (5,)], lambda g: lines(g, 6, 10, 10, 12, GREY)),  # 39
    shape(envelope),                                                   # 40 mail
    shape(envelope, pen),                                              # 41 write
    shape(glasses),                                                    # 42 glasses
    shape(hand),                                                       # 43 pointing hand
    shape(clipboard),                                                  # 44 clip board
]

# The first page's section pictures (30x29), in look-out order: research
# summary, project bookmarks, navigation history, resources, snippets,
# scrapbook.

def big(draw, scale=2, dx=-1, dy=0):
    """A 16x16 picture drawn at twice its size into a 30x29 cell."""
    def paint(g):
        small = Cell(16, 16)
        draw(small)
        for y in range(16):
            for x in range(16):
                c = small.px[y][x]
                if c != MAGENTA:
                    for sy in range(scale):
                        for sx in range(scale):
                            g.dot(x * scale + sx + dx, y * scale + sy + dy, c)
    return paint


LARGE = [
    big(shape(page, lambda g: [g.line(x, 12 - h, x, 12, c) for x, h, c in ((5, 3, BLUE), (7, 6, RED), (9, 4, GREEN))])),  # 0 research summary: a chart
    big(shape(lambda g: folder(g, BLUE), lambda g: g.polygon([(6, 5), (11, 5), (11, 12), (8, 10), (6, 12)], RED))),  # 1 bookmarks
    big(shape(lambda g: g.ellipse(8, 8, 6.5, 6.5, WHITE, BLACK), lambda g: g.line(8, 8, 8, 4, BLACK),
              lambda g: g.line(8, 8, 11, 9, BLACK), lambda g: g.polygon([(1, 3), (5, 3), (1, 7)], GREEN))),  # 2 history: a clock
    big(shape(lambda g: folder(g, BROWN), lambda g: g.rect(5, 6, 11, 11, WHITE, BLACK), lambda g: lines(g, 6, 10, 8, 10, GREY))),  # 3 resources
    big(shape(lambda g: page(g, 2, 1, 11, 14), lambda g: g.rect(7, 6, 14, 12, (255, 255, 160), BLACK), pen)),  # 4 snippets
    big(shape(lambda g: g.rect(1, 3, 14, 14, (200, 170, 110), BLACK), lambda g: g.rect(3, 1, 9, 6, WHITE, BLACK),
              lambda g: g.rect(7, 5, 13, 10, (200, 230, 255), BLACK))),  # 5 scrapbook
]


# ---------------------------------------------------------------------------
# The view frame's toolbar strip. Its top band (28 rows) holds the three
# panels the toolbar is painted with: left (0, 0, 175, 28), middle (195, 0,
# 50, 28) and right (245, 0, 50, 28). Below it each button has a row of 26
# pixels (row r at y = 28 + 26 r) holding its frames side by side from x 0
# (idle, hover, pressed, disabled; the Keywords button: downloading, hover,
# pressed, nothing found, keywords found, disabled) and its hit mask at x 200
# (white where the button takes the mouse, black elsewhere).

TOOLBAR_W = 300
PANEL_H = 28
ROW_H = 26
MASK_X = 200
PANEL_TOP = (226, 232, 242)
PANEL_BOTTOM = (176, 188, 208)


def panel(g, x0, x1):
    for y in range(PANEL_H):
        t = y / (PANEL_H - 1)
        c = tuple(int(a + (b - a) * t) for a, b in zip(PANEL_TOP, PANEL_BOTTOM))
        g.line(x0, y, x1, y, c)
    g.line(x0, PANEL_H - 1, x1, PANEL_H - 1, (120, 130, 150))
    g.line(x0, 0, x1, 0, WHITE)


def arrow(g, left, c=GREEN):
    pts = [(2, 10), (10, 2), (10, 6), (18, 6), (18, 14), (10, 14), (10, 18)]
    if not left:
        pts = [(20 - x, y) for x, y in pts]
    g.polygon(pts, c, (0, 90, 0))


def stop_sign(g):
    g.polygon([(6, 1), (14, 1), (19, 6), (19, 14), (14, 19), (6, 19), (1, 14), (1, 6)], RED, (120, 0, 0))
    cross(g, WHITE, 6, 6, 14, 14)


def refresh(g):
    g.ellipse(10, 10, 8, 8, None, GREEN)
    g.ellipse(10, 10, 7, 7, None, GREEN)
    g.rect(10, 0, 19, 9, MAGENTA)
    g.polygon([(10, 0), (16, 4), (10, 8)], GREEN, (0, 90, 0))


def explorer_bar(g):
    g.rect(1, 2, 18, 17, WHITE, BLACK)
    g.rect(1, 2, 18, 4, NAVY)
    g.rect(2, 5, 7, 16, (255, 235, 120))
    g.line(8, 5, 8, 16, BLACK)
    lines(g, 10, 16, 7, 15, GREY)


def go_arrow(g):
    g.polygon([(2, 6), (11, 6), (11, 2), (18, 9), (11, 16), (11, 12), (2, 12)], BLUE, NAVY)
    g.polygon([(13, 17), (19, 17), (16, 19)], BLACK)


def keywords(g, c):
    g.rect(1, 1, 12, 15, WHITE, BLACK)
    lines(g, 3, 10, 4, 13, GREY, 3)
    g.ellipse(13, 12, 4.5, 4.5, c, BLACK)
    g.line(16, 15, 19, 19, BROWN)
    g.line(17, 15, 19, 18, BROWN)


def project_search(g):
    g.rect(1, 5, 7, 7, BLUE, BLACK)
    g.rect(1, 7, 16, 17, BLUE, BLACK)
    g.ellipse(12, 9, 5, 5, (200, 230, 255), BLACK)
    g.line(15, 13, 19, 18, BROWN)
    g.line(16, 13, 19, 17, BROWN)


def greyed(c):
    if c == MAGENTA:
        return c
    v = (c[0] * 30 + c[1] * 59 + c[2] * 11) // 100
    return (96, 96, 96) if v < 100 else (150, 150, 150) if v < 200 else (200, 200, 200)


def faces(glyph, width, extra=()):
    """The frames of one button: idle, hover, pressed, disabled (with extra
    idle faces inserted after pressed)."""
    def frame(kind, draw=glyph):
        g = Cell(width, ROW_H)
        pic = Cell(20, 20)
        draw(pic)
        shift = 1 if kind == "pressed" else 0
        ox, oy = (width - 20) // 2 + shift, 3 + shift
        if kind in ("hover", "pressed"):
            g.rect(0, 0, width - 1, ROW_H - 1, (236, 240, 248))
            light, dark = (WHITE, GREY) if kind == "hover" else (GREY, WHITE)
            g.line(0, 0, width - 1, 0, light)
            g.line(0, 0, 0, ROW_H - 1, light)
            g.line(width - 1, 0, width - 1, ROW_H - 1, dark)
            g.line(0, ROW_H - 1, width - 1, ROW_H - 1, dark)
        for y in range(20):
            for x in range(20):
                c = pic.px[y][x]
                if c != MAGENTA:
                    g.dot(ox + x, oy + y, greyed(c) if kind == "disabled" else c)
        return g
    frames = [frame("idle"), frame("hover"), frame("pressed")]
    frames += [frame("idle", d) for d in extra]
    frames.append(frame("disabled"))
    return frames


def mask(width):
    g = Cell(width, ROW_H)
    g.rect(0, 0, width - 1, ROW_H - 1, BLACK)
    g.rect(1, 1, width - 2, ROW_H - 2, WHITE)
    for x, y in ((1, 1), (width - 2, 1), (1, ROW_H - 2), (width - 2, ROW_H - 2)):
        g.dot(x, y, BLACK)
    return g


TOOLBAR_BUTTONS = [
    # row: glyph, frame width, extra idle faces
    (explorer_bar, 32, ()),                                            # 0 Explorer bar
    (lambda g: arrow(g, True), 32, ()),                                # 1 Back
    (lambda g: arrow(g, False), 32, ()),                               # 2 Forward
    (stop_sign, 32, ()),                                               # 3 Stop
    (refresh, 32, ()),                                                 # 4 Refresh
    (go_arrow, 24, ()),                                                # 5 Go
    (lambda g: keywords(g, YELLOW), 24,
     (lambda g: keywords(g, LIGHT), lambda g: keywords(g, GREEN))),    # 6 Keywords
    (project_search, 32, ()),                                          # 7 project search
]


def toolbar_rows():
    height = PANEL_H + ROW_H * len(TOOLBAR_BUTTONS)
    rows = [[MAGENTA] * TOOLBAR_W for _ in range(height)]
    top = Cell(TOOLBAR_W, PANEL_H)
    for x0, x1 in ((0, 174), (195, 244), (245, 294)):
        panel(top, x0, x1)
    for y in range(PANEL_H):
        rows[y] = top.px[y][:]
    for r, (glyph, width, extra) in enumerate(TOOLBAR_BUTTONS):
        y0 = PANEL_H + r * ROW_H
        cells = faces(glyph, width, extra) + [None] * 0
        for i, cell in enumerate(cells):
            for y in range(ROW_H):
                rows[y0 + y][i * width:(i + 1) * width] = cell.px[y]
        m = mask(width)
        for y in range(ROW_H):
            rows[y0 + y][MASK_X:MASK_X + width] = m.px[y]
    return rows


STRIPS = [
    # file, image width, height, strip height, pictures
    ("projectpics.bmp", 16, 16, 17, PROJECT),
    ("leds.bmp", 16, 16, 16, LEDS),
    ("markers.bmp", 7, 7, 7, MARKERS),
    ("serverpics.bmp", 16, 16, 16, SERVER),
    ("tabicons.bmp", 12, 12, 12, TABICONS),
    ("arrows.bmp", 11, 7, 7, ARROWS),
    ("menu.bmp", 16, 16, 16, MENU),
    ("largepics.bmp", 30, 29, 29, LARGE),
]


def write_bmp(path, rows):
    """A bottom-up 24-bit BMP; rows are lists of (r, g, b)."""
    h, w = len(rows), len(rows[0])
    stride = (w * 3 + 3) & ~3
    body = bytearray()
    for row in reversed(rows):
        line = bytearray()
        for r, g, b in row:
            line += bytes((b, g, r))
        body += line + bytes(stride - len(line))
    header = struct.pack("<2sIHHI", b"BM", 54 + len(body), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 24, 0, len(body), 2835, 2835, 0, 0)
    with open(path, "wb") as f:
        f.write(header + info + body)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    for name, w, h, strip_h, pictures in STRIPS:
        rows = [[MAGENTA] * (w * len(pictures)) for _ in range(strip_h)]
        for i, draw in enumerate(pictures):
            cell = Cell(w, h)
            draw(cell)
            for y in range(h):
                rows[y][i * w:(i + 1) * w] = cell.px[y]
        write_bmp(os.path.join(here, name), rows)
        print(f"{name}: {len(pictures)} images of {w}x{h}")
    write_bmp(os.path.join(here, "toolbarimagelist.bmp"), toolbar_rows())
    print(f"toolbarimagelist.bmp: panels and {len(TOOLBAR_BUTTONS)} buttons")


if __name__ == "__main__":
    main()
