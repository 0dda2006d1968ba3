#!/usr/bin/env python3
"""Draws the sample package's setting pictures and writes them as BMP files.

    gen_pictures.py PICTURES_DIR [--check]

Every picture the pages show (paper, layout, orientation, folding, colour, the input and
output pictures, the tray-feed marks, the check-list boxes, the slider track, the note
mark and the family's name on the printer-versions dialog) is drawn here from rectangles, lines and a small pixel font, so a change to one is
a change to this script. With --check nothing is written: the command fails when a file
differs from what the script draws (the test GenPictures.FilesAreCurrent).

Pictures are 8-bit (keyed by RGB(204, 0, 51), the compositor's transparent colour) unless
noted: the picture-list entry 6230 is a 4-bit RLE4 picture keyed by its bottom-left pixel
and 6231 a 1-bit line drawing whose colour 0 is the key, as the loaders take both.
"""
import struct
import sys
from pathlib import Path

KEY = (204, 0, 51)
PALETTE = [
    KEY,              # 0 transparent
    (0, 0, 0),        # 1 black
    (255, 255, 255),  # 2 white (paper)
    (240, 240, 240),  # 3 button face (behind base pictures)
    (212, 212, 212),  # 4 light grey
    (160, 160, 160),  # 5 grey
    (96, 96, 96),     # 6 dark grey
    (0, 120, 215),    # 7 selection blue
    (190, 220, 250),  # 8 light blue
    (0, 174, 239),    # 9 cyan
    (236, 0, 140),    # 10 magenta
    (255, 221, 0),    # 11 yellow
    (40, 160, 70),    # 12 green
    (210, 40, 40),    # 13 red
    (236, 230, 210),  # 14 roll paper
    (20, 60, 110),    # 15 dark blue
]
K, BLACK, WHITE, FACE, LGREY, GREY, DGREY, BLUE, LBLUE, CYAN, MAGENTA, YELLOW, GREEN, RED, ROLL, NAVY = range(16)

# A 3 x 5 font for page numbers and a 5 x 7 capital A.
DIGITS = {
    '1': ['010', '110', '010', '010', '111'],
    '2': ['111', '001', '111', '100', '111'],
    '3': ['111', '001', '011', '001', '111'],
    '4': ['101', '101', '111', '001', '001'],
    '5': ['111', '100', '111', '001', '111'],
    '6': ['111', '100', '111', '101', '111'],
    '7': ['111', '001', '010', '010', '010'],
    '8': ['111', '101', '111', '101', '111'],
}
LETTER_A = ['01110', '10001', '10001', '11111', '10001', '10001', '10001']
# The capitals of the family's name, 5 x 7 like the A.
CAPITALS = {
    'A': LETTER_A,
    'E': ['11111', '10000', '10000', '11110', '10000', '10000', '11111'],
    'I': ['11111', '00100', '00100', '00100', '00100', '00100', '11111'],
    'K': ['10001', '10010', '10100', '11000', '10100', '10010', '10001'],
    'L': ['10000', '10000', '10000', '10000', '10000', '10000', '11111'],
    'N': ['10001', '11001', '10101', '10011', '10001', '10001', '10001'],
    'O': ['01110', '10001', '10001', '10001', '10001', '10001', '01110'],
    'R': ['11110', '10001', '10001', '11110', '10100', '10010', '10001'],
    'T': ['11111', '00100', '00100', '00100', '00100', '00100', '00100'],
    'V': ['10001', '10001', '10001', '10001', '01010', '01010', '00100'],
}


class Canvas:
    def __init__(self, width, height, fill=K):
        self.w, self.h = width, height
        self.px = [[fill] * width for _ in range(height)]

    def dot(self, x, y, c):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y][x] = c

    def fill(self, x0, y0, x1, y1, c):
        """Fills the rectangle from (x0, y0) to (x1, y1), both corners included."""
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                self.dot(x, y, c)

    def frame(self, x0, y0, x1, y1, c):
        self.line(x0, y0, x1, y0, c)
        self.line(x0, y1, x1, y1, c)
        self.line(x0, y0, x0, y1, c)
        self.line(x1, y0, x1, y1, c)

    def box(self, x0, y0, x1, y1, inside, edge):
        self.fill(x0, y0, x1, y1, inside)
        self.frame(x0, y0, x1, y1, edge)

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

    def ellipse(self, cx, cy, rx, ry, inside, edge=None):
        for y in range(cy - ry, cy + ry + 1):
            for x in range(cx - rx, cx + rx + 1):
                d = ((x - cx) / max(rx, 0.5)) ** 2 + ((y - cy) / max(ry, 0.5)) ** 2
                if d <= 1.0:
                    self.dot(x, y, inside)
                    if edge is not None and d > (1 - 1.6 / max(min(rx, ry), 1)):
                        self.dot(x, y, edge)

    def glyph(self, rows, x, y, c, scale=1):
        for j, row in enumerate(rows):
            for i, bit in enumerate(row):
                if bit == '1':
                    self.fill(x + i * scale, y + j * scale, x + i * scale + scale - 1, y + j * scale + scale - 1, c)

    def arrow_down(self, cx, y0, y1, c):
        self.line(cx, y0, cx, y1, c)
        for k in range(3):
            self.line(cx - k, y1 - k, cx + k, y1 - k, c)

    def arrow_right(self, x0, x1, cy, c):
        self.line(x0, cy, x1, cy, c)
        for k in range(3):
            self.line(x1 - k, cy - k, x1 - k, cy + k, c)


# ---------------------------------------------------------------- documents and paper

def document(cv, x0, y0, x1, y1, number=None, detail=True):
    """A printed page: white with a grey edge, a heading, text lines and a picture."""
    cv.box(x0, y0, x1, y1, WHITE, GREY)
    w, h = x1 - x0, y1 - y0
    if number is not None:
        cv.glyph(DIGITS[number], x0 + w // 2 - 1, y0 + h // 2 - 2, NAVY)
        return
    m = max(2, w // 10)
    cv.fill(x0 + m, y0 + m, x0 + m + (w - 2 * m) * 2 // 3, y0 + m + max(1, h // 24), NAVY)
    top = y0 + m + max(1, h // 24) + 3
    if detail and h > 30:
        # a colour photograph beside the first lines of text
        pw, ph = (w - 2 * m) * 2 // 5, h // 4
        px, py = x1 - m - pw, top
        cv.fill(px, py, px + pw, py + ph // 2, CYAN)
        cv.fill(px, py + ph // 2 + 1, px + pw, py + ph, GREEN)
        cv.ellipse(px + pw * 2 // 3, py + ph // 3, max(1, pw // 6), max(1, ph // 6), YELLOW)
        cv.line(px, py + ph, px + pw // 2, py + ph // 2, DGREY)
        cv.line(px + pw // 2, py + ph // 2, px + pw, py + ph, DGREY)
    y = top
    while y < y1 - m:
        right = x1 - m
        if detail and h > 30 and y <= top + h // 4 + 1:
            right = x1 - m - (w - 2 * m) * 2 // 5 - 3
        if (y - top) // 3 % 5 == 4:
            right = x0 + m + (right - x0 - m) * 3 // 5  # a paragraph ends
        cv.line(x0 + m, y, right, y, LGREY if h < 30 else GREY)
        y += 3 if h >= 30 else 2


def paper(width, height, pages=1):
    """A paper picture: the sheet as a whole, or n smaller pages laid on it."""
    cv = Canvas(width, height, WHITE)
    if pages == 1:
        document(cv, 0, 0, width - 1, height - 1)
        return cv
    cv.box(0, 0, width - 1, height - 1, WHITE, GREY)
    cols = 2 if (pages == 4 or width > height) else 1
    rows = pages // cols
    cw, ch = (width - 2) // cols, (height - 2) // rows
    for r in range(rows):
        for c in range(cols):
            x0, y0 = 1 + c * cw + 2, 1 + r * ch + 2
            document(cv, x0, y0, x0 + cw - 4, y0 + ch - 4, detail=False)
    return cv


def orientation(landscape):
    """The orientation mark: a page with a capital A that stays upright."""
    w, h = (45, 34) if landscape else (34, 45)
    cv = Canvas(w, h)
    cv.box(0, 0, w - 1, h - 1, WHITE, DGREY)
    cv.fill(w - 6, 1, w - 2, 5, LGREY)  # the turned corner
    cv.line(w - 6, 1, w - 2, 5, GREY)
    cv.glyph(LETTER_A, (w - 15) // 2, (h - 21) // 2, NAVY, 3)
    return cv


def nup_entry(order, pages):
    """A picture-list entry: a sheet with its pages numbered in the printing order."""
    cv = Canvas(77, 78)
    sx0, sy0, sx1, sy1 = 18, 4, 58, 60
    cv.box(sx0, sy0, sx1, sy1, WHITE, DGREY)
    if pages == 1:
        document(cv, sx0 + 4, sy0 + 4, sx1 - 4, sy1 - 4)
    else:
        cols = 2 if pages == 4 else 1
        rows = 2
        cw, ch = (sx1 - sx0 - 2) // cols, (sy1 - sy0 - 2) // rows
        for i, n in enumerate(order):
            r, c = i // cols, i % cols
            x0, y0 = sx0 + 2 + c * cw, sy0 + 2 + r * ch
            cv.box(x0 + 1, y0 + 1, x0 + cw - 2, y0 + ch - 2, WHITE, GREY)
            cv.glyph(DIGITS[n], x0 + cw // 2 - 2, y0 + ch // 2 - 3, NAVY, 1)
    # the reading direction under the sheet
    cv.arrow_right(24, 52, 68, BLUE)
    return cv


def nup_line_drawing(order):
    """A 1-bit picture-list entry: the same layout as outlines only (colour 1 black)."""
    cv = Canvas(77, 78)
    cv.frame(18, 4, 58, 60, BLACK)
    for i, n in enumerate(order):
        y0 = 6 + i * 27
        cv.frame(21, y0, 55, y0 + 24, BLACK)
        cv.glyph(DIGITS[n], 36, y0 + 10, BLACK, 1)
    cv.arrow_right(24, 52, 68, BLACK)
    return cv


# ---------------------------------------------------------------- the printer

def input_printer():
    """The input picture's base: engine on its stand with the roll 1 drawer (83 x 67)."""
    cv = Canvas(83, 67, FACE)
    cv.box(2, 2, 80, 18, LGREY, DGREY)           # engine
    cv.fill(3, 3, 79, 6, GREY)                    # top cover
    cv.line(8, 12, 60, 12, DGREY)                 # paper exit
    cv.box(66, 8, 76, 14, NAVY, DGREY)            # operation panel
    cv.dot(69, 11, GREEN)
    roll_drawer(cv, 20)
    cv.fill(8, 35, 10, 62, DGREY)                 # stand legs
    cv.fill(72, 35, 74, 62, DGREY)
    cv.ellipse(9, 64, 2, 2, BLACK)
    cv.ellipse(73, 64, 2, 2, BLACK)
    return cv


def roll_drawer(cv, top, edge=DGREY, inside=LGREY):
    cv.box(6, top, 76, top + 13, inside, edge)
    cv.fill(14, top + 4, 68, top + 9, ROLL)       # the roll seen from the front
    cv.ellipse(14, top + 6, 2, 3, WHITE, GREY)
    cv.ellipse(68, top + 6, 2, 3, WHITE, GREY)
    cv.line(36, top + 11, 46, top + 11, DGREY)    # handle


def sheet_tray(cv, top, edge=DGREY, inside=LGREY):
    cv.box(20, top, 62, top + 10, inside, edge)
    cv.fill(24, top + 2, 58, top + 6, WHITE)      # sheets in the tray
    cv.line(24, top + 6, 58, top + 6, GREY)


def overlay():
    return Canvas(83, 67)


def highlight(cv, x0, y0, x1, y1):
    cv.frame(x0 - 1, y0 - 1, x1 + 1, y1 + 1, BLUE)
    cv.frame(x0 - 2, y0 - 2, x1 + 2, y1 + 2, BLUE)


def output_printer():
    """The output picture's base: engine with the top stacker and the rear basket (83 x 91)."""
    cv = Canvas(83, 91, FACE)
    cv.box(30, 8, 74, 24, LGREY, DGREY)           # top stacker on the engine
    cv.fill(34, 12, 70, 16, WHITE)
    cv.fill(36, 25, 37, 27, DGREY)                # its brackets on the engine
    cv.fill(67, 25, 68, 27, DGREY)
    cv.box(6, 28, 80, 46, LGREY, DGREY)           # engine
    cv.fill(7, 29, 79, 32, GREY)
    cv.box(68, 36, 76, 42, NAVY, DGREY)
    cv.fill(14, 48, 16, 84, DGREY)                # stand
    cv.fill(70, 48, 72, 84, DGREY)
    cv.ellipse(15, 86, 2, 2, BLACK)
    cv.ellipse(71, 86, 2, 2, BLACK)
    # the rear basket: a cloth between the legs
    cv.line(10, 56, 40, 74, GREY)
    cv.line(40, 74, 76, 56, GREY)
    cv.line(10, 56, 76, 56, DGREY)
    for x in range(12, 76, 6):
        cv.line(x, 57, 40 + (x - 40) // 2, 72, LGREY)
    return cv


# ---------------------------------------------------------------- finishing and quality

def folding(fan):
    """The folding picture: a long print flat, or folded like a fan by the folder."""
    cv = Canvas(120, 80)
    if not fan:
        document(cv, 12, 14, 108, 66)
        return cv
    # a fan: panels alternating light and shade, seen from the side and above
    x = 20
    for i in range(6):
        top = 16 + (4 if i % 2 else 0)
        cv.fill(x, top, x + 12, 62 - (4 if i % 2 else 0), WHITE if i % 2 == 0 else LGREY)
        cv.line(x, top, x + 12, top + (4 if i % 2 == 0 else -4), GREY)
        cv.line(x, 62 - (4 if i % 2 else 0), x + 12, 62 - (4 if i % 2 == 0 else 0), GREY)
        cv.line(x, top, x, 62, DGREY)
        x += 13
    cv.line(x, 16, x, 62, DGREY)
    cv.arrow_right(24, 96, 72, BLUE)
    return cv


def colour_mode(colour):
    """Colour or greyscale: three overlapping ink drops."""
    cv = Canvas(42, 42)
    inks = (CYAN, MAGENTA, YELLOW) if colour else (LGREY, GREY, DGREY)
    cv.ellipse(15, 15, 10, 10, inks[0], DGREY)
    cv.ellipse(27, 15, 10, 10, inks[1], DGREY)
    cv.ellipse(21, 26, 10, 10, inks[2], DGREY)
    return cv


def user_quality(number, greyed):
    """An entry of the user-quality list (24 x 24): a print with its colour bars and the
    entry's number on a badge; greyed while the list is."""
    cv = Canvas(24, 24)
    inks = (LGREY, GREY, DGREY, GREY) if greyed else (CYAN, MAGENTA, YELLOW, NAVY)
    cv.box(2, 1, 17, 21, WHITE, GREY if greyed else DGREY)
    for k in range(3):
        cv.fill(4 + k * 4, 4, 6 + k * 4, 9, inks[k])
    for y in (12, 15, 18):
        cv.line(4, y, 15, y, LGREY if greyed else GREY)
    cv.box(13, 14, 22, 22, inks[3], inks[3])
    cv.glyph(DIGITS[str(number)], 16, 16, FACE if greyed else WHITE)
    return cv


def density_sample(kind):
    """One row of the toner-saving sample (84 x 36): text, line art or a photograph, drawn
    at full density; the dialog lightens each by its slider."""
    cv = Canvas(84, 36, WHITE)
    cv.frame(0, 0, 83, 35, LGREY)
    if kind == 'text':
        for y, width in ((5, 60), (11, 72), (17, 66), (23, 70), (29, 40)):
            for x in range(5, 5 + width, 6):
                cv.fill(x, y, x + 3 + (x % 3 == 0), y + 2, BLACK)
    elif kind == 'line':
        cv.frame(6, 5, 50, 30, NAVY)
        cv.line(6, 18, 30, 18, NAVY)
        cv.line(30, 5, 30, 30, NAVY)
        cv.line(36, 30, 44, 22, NAVY)
        cv.line(56, 30, 78, 8, RED)
        cv.line(56, 8, 78, 30, RED)
        cv.ellipse(67, 19, 5, 5, WHITE, NAVY)
    else:
        cv.fill(1, 1, 82, 20, CYAN)
        cv.fill(1, 21, 82, 34, GREEN)
        cv.ellipse(64, 9, 5, 5, YELLOW)
        for x in range(6, 50):
            top = 21 - abs(x - 26) * 2 // 3
            cv.fill(x, max(top, 4), x, 21, DGREY)
    return cv


def tray_feed(long_edge):
    """The feed direction beside a tray label (16 x 16): a sheet entering by an edge."""
    cv = Canvas(16, 16)
    if long_edge:
        cv.box(1, 6, 14, 14, WHITE, DGREY)
    else:
        cv.box(4, 4, 11, 14, WHITE, DGREY)
    cv.arrow_down(8 if not long_edge else 7, 0, 4 if not long_edge else 6, BLUE)
    return cv


def check_box(checked, greyed):
    cv = Canvas(16, 16)
    edge, inside, mark = (GREY, FACE, GREY) if greyed else (DGREY, WHITE, BLACK)
    cv.box(1, 1, 13, 13, inside, edge)
    if checked:
        for k in range(2):
            cv.line(4, 6 + k, 6, 8 + k, mark)
            cv.line(6, 8 + k, 10, 4 + k, mark)
    return cv


def slider_track():
    """The colour-balance track: dark to light, stretched over the slider's track."""
    cv = Canvas(128, 10, FACE)
    greys = [DGREY, GREY, LGREY, WHITE]
    for x in range(128):
        cv.fill(x, 2, x, 7, greys[min(3, x * 4 // 128)])
    cv.frame(0, 1, 127, 8, DGREY)
    return cv


def note_mark():
    """The note shown beside a greyed control: an i in a blue circle (20 x 20)."""
    cv = Canvas(20, 20)
    cv.ellipse(9, 9, 8, 8, BLUE, NAVY)
    cv.fill(9, 4, 10, 5, WHITE)
    cv.fill(9, 8, 10, 14, WHITE)
    cv.fill(8, 8, 8, 8, WHITE)
    cv.fill(8, 14, 11, 14, WHITE)
    return cv


def brand():
    """The family's name on the printer-versions dialog (180 x 32): a roll feeding a sheet
    beside TAVIK VORNEL on the dark band, the three toner colours under the name."""
    cv = Canvas(180, 32, NAVY)
    cv.box(4, 6, 25, 25, NAVY, LBLUE)
    cv.ellipse(11, 12, 5, 5, ROLL, WHITE)
    cv.ellipse(11, 12, 1, 1, DGREY)
    cv.fill(11, 17, 21, 22, WHITE)
    cv.line(16, 12, 21, 17, WHITE)
    x = 34
    for word, colour in (('TAVIK', WHITE), ('VORNEL', LBLUE)):
        for letter in word:
            cv.glyph(CAPITALS[letter], x, 5, colour, 2)
            x += 12
        x += 8
    for k, colour in enumerate((CYAN, MAGENTA, YELLOW)):
        cv.fill(34 + k * 46, 24, 34 + k * 46 + 45, 25, colour)
    return cv


# ---------------------------------------------------------------- files

def bmp(cv, bits=8, rle=False):
    """The picture as a BMP file: bits 1, 4 or 8; rle only with 4."""
    colours = {1: 2, 4: 16, 8: 16}[bits]
    palette = [KEY, (0, 0, 0)] if bits == 1 else PALETTE
    rows = []
    for y in range(cv.h - 1, -1, -1):  # bottom-up
        line = cv.px[y]
        if bits == 1:
            line = [1 if c == BLACK else 0 for c in line]
        rows.append(line)
    if rle:
        data = bytearray()
        for line in rows:
            i = 0
            while i < len(line):
                n = 1
                while i + n < len(line) and n < 254 and line[i + n] == line[i]:
                    n += 1
                data += bytes([n, (line[i] << 4) | line[i]])
                i += n
            data += b'\x00\x00'
        data += b'\x00\x01'
        compression = 2
    else:
        data = bytearray()
        for line in rows:
            if bits == 8:
                raw = bytes(line)
            elif bits == 4:
                raw = bytes(((line[i] << 4) | (line[i + 1] if i + 1 < len(line) else 0)) for i in range(0, len(line), 2))
            else:
                raw = bytes(sum(line[i + k] << (7 - k) for k in range(8) if i + k < len(line)) for i in range(0, len(line), 8))
            data += raw + b'\x00' * ((4 - len(raw) % 4) % 4)
        compression = 0
    table = b''.join(bytes([b, g, r, 0]) for r, g, b in palette)
    offset = 14 + 40 + len(table)
    header = struct.pack('<IiiHHIIiiII', 40, cv.w, cv.h, 1, bits, compression, len(data), 3780, 3780, colours, 0)
    return struct.pack('<2sIHHI', b'BM', offset + len(data), 0, 0, offset) + header + table + bytes(data)


def pictures():
    """File name -> (canvas, bits, rle)."""
    out = {
        # paper pictures of the preview (50 x 69 portrait, 68 x 50 landscape)
        'paper_portrait.bmp': (paper(50, 69), 8, False),
        'paper_landscape.bmp': (paper(68, 50), 8, False),
        'paper_landscape_2up.bmp': (paper(68, 50, 2), 8, False),
        'paper_portrait_2up.bmp': (paper(50, 69, 2), 8, False),
        'paper_portrait_4up.bmp': (paper(50, 69, 4), 8, False),
        'paper_landscape_4up.bmp': (paper(68, 50, 4), 8, False),
        'orientation_portrait.bmp': (orientation(False), 8, False),
        'orientation_landscape.bmp': (orientation(True), 8, False),
        # the pages-per-sheet list, by value
        'nup_off_rle4.bmp': (nup_entry([], 1), 4, True),
        'nup_2in1_left_mono.bmp': (nup_line_drawing(['1', '2']), 1, False),
        'nup_2in1_right.bmp': (nup_entry(['2', '1'], 2), 8, False),
        'nup_4in1_leftdown.bmp': (nup_entry(['1', '2', '3', '4'], 4), 8, False),
        'nup_4in1_rightdown.bmp': (nup_entry(['2', '1', '4', '3'], 4), 8, False),
        'nup_4in1_downright.bmp': (nup_entry(['1', '3', '2', '4'], 4), 8, False),
        'nup_4in1_downleft.bmp': (nup_entry(['3', '1', '4', '2'], 4), 8, False),
        'input_printer.bmp': (input_printer(), 8, False),
        'output_printer.bmp': (output_printer(), 8, False),
        'folding_none.bmp': (folding(False), 8, False),
        'folding_fan.bmp': (folding(True), 8, False),
        'colour_colour.bmp': (colour_mode(True), 8, False),
        'colour_grey.bmp': (colour_mode(False), 8, False),
        'tray_feed_short.bmp': (tray_feed(False), 8, False),
        'tray_feed_long.bmp': (tray_feed(True), 8, False),
        'check_off.bmp': (check_box(False, False), 8, False),
        'check_off_grey.bmp': (check_box(False, True), 8, False),
        'check_on.bmp': (check_box(True, False), 8, False),
        'check_on_grey.bmp': (check_box(True, True), 8, False),
        'slider_track.bmp': (slider_track(), 8, False),
        'note.bmp': (note_mark(), 8, False),
        'brand.bmp': (brand(), 8, False),
    }
    # the toner-saving sample: text, line art and a photograph
    for kind in ('text', 'line', 'image'):
        out[f'density_{kind}.bmp'] = (density_sample(kind), 8, False)
    # the user-quality list: each entry's picture, and the same greyed
    for n in range(1, 9):
        out[f'user_quality{n}.bmp'] = (user_quality(n, False), 8, False)
        out[f'user_quality{n}_grey.bmp'] = (user_quality(n, True), 8, False)
    # the input picture's overlays: the second roll drawer, the sheet feed in its two
    # places, and the blue frame of the chosen feed
    roll2 = overlay()
    roll_drawer(roll2, 35)
    out['input_roll2.bmp'] = (roll2, 8, False)
    for name, top in (('input_sheetfeed.bmp', 36), ('input_sheetfeed_low.bmp', 50)):
        cv = overlay()
        sheet_tray(cv, top)
        out[name] = (cv, 8, False)
    for name, rect in (('input_roll1_chosen.bmp', (6, 20, 76, 33)), ('input_roll2_chosen.bmp', (6, 35, 76, 48)),
                       ('input_sheetfeed_chosen.bmp', (20, 36, 62, 46)),
                       ('input_sheetfeed_low_chosen.bmp', (20, 50, 62, 60))):
        cv = overlay()
        highlight(cv, *rect)
        out[name] = (cv, 8, False)
    for name, rect in (('output_stacker_chosen.bmp', (30, 8, 74, 24)), ('output_basket_chosen.bmp', (10, 56, 76, 74))):
        cv = Canvas(83, 91)
        highlight(cv, *rect)
        out[name] = (cv, 8, False)
    return out


def main(argv):
    if len(argv) < 2:
        sys.stderr.write(__doc__)
        return 2
    folder = Path(argv[1])
    check = '--check' in argv[2:]
    stale = []
    for name, (cv, bits, rle) in sorted(pictures().items()):
        data = bmp(cv, bits, rle)
        path = folder / name
        if check:
            if not path.exists() or path.read_bytes() != data:
                stale.append(name)
        else:
            path.write_bytes(data)
    if stale:
        sys.stderr.write('gen_pictures.py: not what the script draws (run it on package/pictures): '
                         + ', '.join(stale) + '\n')
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
