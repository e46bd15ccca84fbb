#!/usr/bin/env python3
"""Draws the plug-in's icons and writes them as 16-colour .ico files.

    tools/make-icons.py [--png DIR]

Writes resources/icons/*.ico (committed); with --png also writes enlarged PNG previews
into DIR, for looking at the pictures. Python 3 standard library only.
"""
import argparse
import pathlib
import struct
import zlib

# The standard 16-colour palette, as (R, G, B).
PALETTE = [
    (0x00, 0x00, 0x00), (0x80, 0x00, 0x00), (0x00, 0x80, 0x00), (0x80, 0x80, 0x00),
    (0x00, 0x00, 0x80), (0x80, 0x00, 0x80), (0x00, 0x80, 0x80), (0xC0, 0xC0, 0xC0),
    (0x80, 0x80, 0x80), (0xFF, 0x00, 0x00), (0x00, 0xFF, 0x00), (0xFF, 0xFF, 0x00),
    (0x00, 0x00, 0xFF), (0xFF, 0x00, 0xFF), (0x00, 0xFF, 0xFF), (0xFF, 0xFF, 0xFF),
]
BLACK, MAROON, GREEN, OLIVE, NAVY, PURPLE, TEAL, SILVER = range(8)
GRAY, RED, LIME, YELLOW, BLUE, FUCHSIA, AQUA, WHITE = range(8, 16)

# 5 x 7 letters: K stands for Vorn-R, W for Windows-1251.
GLYPHS = {
    "K": ["X...X", "X..X.", "X.X..", "XX...", "X.X..", "X..X.", "X...X"],
    "W": ["X...X", "X...X", "X...X", "X.X.X", "X.X.X", "XX.XX", "X...X"],
}


class Canvas:
    def __init__(self, size):
        self.size = size
        self.pixels = [[None] * size for _ in range(size)]  # None is transparent

    def set(self, x, y, colour):
        if 0 <= x < self.size and 0 <= y < self.size:
            self.pixels[y][x] = colour

    def fill(self, x0, y0, x1, y1, colour):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                self.set(x, y, colour)

    def frame(self, x0, y0, x1, y1, colour):
        for x in range(x0, x1 + 1):
            self.set(x, y0, colour)
            self.set(x, y1, colour)
        for y in range(y0, y1 + 1):
            self.set(x0, y, colour)
            self.set(x1, y, colour)

    def line(self, x0, y0, x1, y1, colour):
        dx, dy = abs(x1 - x0), -abs(y1 - y0)
        sx, sy = (1 if x0 < x1 else -1), (1 if y0 < y1 else -1)
        err = dx + dy
        while True:
            self.set(x0, y0, colour)
            if (x0, y0) == (x1, y1):
                return
            e2 = 2 * err
            if e2 >= dy:
                err += dy
                x0 += sx
            if e2 <= dx:
                err += dx
                y0 += sy

    def glyph(self, letter, x0, y0, colour, scale=1):
        for row, bits in enumerate(GLYPHS[letter]):
            for col, bit in enumerate(bits):
                if bit == "X":
                    self.fill(x0 + col * scale, y0 + row * scale,
                              x0 + col * scale + scale - 1, y0 + row * scale + scale - 1, colour)


class Sized:
    """A canvas of size pixels drawn in the 16 units of the smallest picture: each unit's edge
    rounded to the size's pixels, lines one stroke wide (two pixels at 32), so that every size is
    drawn on its own instead of stretched from another."""

    def __init__(self, size):
        self.canvas = Canvas(size)
        self.size = size
        self.unit = size / 16
        self.stroke = 2 if size >= 32 else 1  # the width of a line, in pixels

    def at(self, u):
        """The pixel where unit u begins."""
        return int(round(u * self.unit))

    def set(self, x, y, colour):
        self.fill(x, y, x, y, colour)

    def fill(self, x0, y0, x1, y1, colour):
        self.canvas.fill(self.at(x0), self.at(y0), self.at(x1 + 1) - 1, self.at(y1 + 1) - 1,
                         colour)

    def hline(self, x0, x1, y, colour):
        """A line along a row of units, one stroke thick."""
        top = self.at(y)
        self.canvas.fill(self.at(x0), top, self.at(x1 + 1) - 1, top + self.stroke - 1, colour)

    def frame(self, x0, y0, x1, y1, colour):
        left, top = self.at(x0), self.at(y0)
        right, bottom = self.at(x1 + 1) - 1, self.at(y1 + 1) - 1
        w = self.stroke
        self.canvas.fill(left, top, right, top + w - 1, colour)
        self.canvas.fill(left, bottom - w + 1, right, bottom, colour)
        self.canvas.fill(left, top, left + w - 1, bottom, colour)
        self.canvas.fill(right - w + 1, top, right, bottom, colour)

    def line(self, x0, y0, x1, y1, colour):
        """From the middle of one unit to the middle of another, one stroke thick."""
        centre = lambda u: int((u + 0.5) * self.unit)
        px0, py0, px1, py1 = centre(x0), centre(y0), centre(x1), centre(y1)
        dx, dy = abs(px1 - px0), -abs(py1 - py0)
        sx, sy = (1 if px0 < px1 else -1), (1 if py0 < py1 else -1)
        err = dx + dy
        w = self.stroke
        while True:
            self.canvas.fill(px0 - (w - 1) // 2, py0 - (w - 1) // 2, px0 + w // 2, py0 + w // 2,
                             colour)
            if (px0, py0) == (px1, py1):
                return
            e2 = 2 * err
            if e2 >= dy:
                err += dy
                px0 += sx
            if e2 <= dx:
                err += dx
                py0 += sy

    def pattern(self, rows, x0, y0, colour, dot=None):
        """Letters from rows of "X" and ".", each dot a square of whole pixels."""
        dot = dot or max(1, int(self.unit))
        for row, bits in enumerate(rows):
            for col, bit in enumerate(bits):
                if bit == "X":
                    self.canvas.fill(x0 + col * dot, y0 + row * dot, x0 + col * dot + dot - 1,
                                     y0 + row * dot + dot - 1, colour)


def envelope(c, x0, y0, x1, y1, flap=GRAY):
    c.fill(x0, y0, x1, y1, WHITE)
    c.frame(x0, y0, x1, y1, BLACK)
    mid = (x0 + x1) // 2
    depth = (y1 - y0) * 3 // 5
    c.line(x0 + 1, y0 + 1, mid, y0 + depth, flap)
    c.line(x1 - 1, y0 + 1, x1 - (mid - x0), y0 + depth, flap)


def arrow(c, x0, y, colour, hollow=False):
    """A right-pointing arrow 4 pixels long, tip at x0 + 3."""
    if hollow:
        c.set(x0, y, colour)
        c.set(x0 + 1, y, colour)
        c.line(x0 + 1, y - 2, x0 + 3, y, colour)
        c.line(x0 + 1, y + 2, x0 + 3, y, colour)
    else:
        c.fill(x0, y, x0 + 3, y, colour)
        c.fill(x0 + 2, y - 1, x0 + 2, y + 1, colour)
        c.set(x0 + 2, y - 2, colour)
        c.set(x0 + 2, y + 2, colour)
        c.set(x0 + 3, y - 1, colour)
        c.set(x0 + 3, y + 1, colour)


def conversion(first, second, first_colour, second_colour, arrow_colour, hollow):
    c = Canvas(16)
    c.glyph(first, 0, 0, first_colour)
    arrow(c, 6, 3, arrow_colour, hollow)
    c.glyph(second, 11, 0, second_colour)
    envelope(c, 1, 9, 14, 15)
    return c


def main_icon():
    c = Canvas(32)
    envelope(c, 1, 5, 30, 27)
    # A stamp in the corner, with a perforated edge.
    c.fill(22, 7, 28, 14, YELLOW)
    for x in range(22, 29, 2):
        c.set(x, 7, WHITE)
        c.set(x, 14, WHITE)
    c.frame(23, 8, 27, 13, RED)
    c.glyph("K", 3, 16, RED)
    c.fill(10, 19, 13, 20, GREEN)
    for i in range(3):
        c.fill(14 + i, 17 + i, 14 + i, 22 - i, GREEN)
    c.glyph("W", 18, 16, BLUE)
    return c


def header_corrector_icon():
    c = Canvas(16)
    envelope(c, 0, 3, 13, 13)
    # A pencil across the corner: the headers get corrected.
    for i in range(6):
        c.set(9 + i, 6 - i, YELLOW)
        c.set(10 + i, 6 - i, OLIVE)
        c.set(9 + i, 5 - i, YELLOW)
    c.set(8, 7, BLACK)
    c.set(8, 6, SILVER)
    c.set(9, 7, SILVER)
    c.set(14, 0, RED)
    c.set(15, 0, RED)
    c.set(15, 1, RED)
    return c


def interactive_icon():
    c = Canvas(16)
    c.fill(0, 1, 15, 14, WHITE)
    c.frame(0, 1, 15, 14, BLACK)
    c.fill(1, 2, 14, 3, NAVY)
    c.set(13, 2, WHITE)
    c.set(12, 3, WHITE)
    c.set(13, 3, SILVER)
    for y, (start, end, colour) in zip(range(5, 14, 2),
                                       [(2, 12, BLACK), (2, 9, BLACK), (2, 13, RED),
                                        (2, 7, BLACK), (2, 11, BLUE)]):
        c.fill(start, y, end, y, colour)
    # The text cursor of the editor.
    c.fill(9, 10, 9, 13, BLACK)
    return c


SIZES = (16, 24, 32)


def header_line_sheet(size):
    """A sheet with header lines, the picture the three custom-header buttons share."""
    c = Sized(size)
    c.fill(2, 1, 11, 14, WHITE)
    c.frame(2, 1, 11, 14, GRAY)
    for y in (4, 7, 10):
        c.hline(4, 5, y, NAVY)  # the header's name
        c.hline(7, 9, y, GRAY)  # its value
    return c


def header_new_icon(size):
    c = header_line_sheet(size)
    # A star in the corner: a new header.
    for x, y in [(12, 9), (12, 10), (12, 11), (12, 12), (12, 13), (10, 11), (11, 11),
                 (13, 11), (14, 11), (10, 9), (14, 9), (10, 13), (14, 13)]:
        c.set(x, y, YELLOW if (x, y) != (12, 11) else OLIVE)
    return c.canvas


def header_edit_icon(size):
    c = header_line_sheet(size)
    # A pencil across the sheet: the header is edited.
    c.line(8, 14, 14, 8, YELLOW)
    c.line(9, 14, 15, 8, OLIVE)
    c.set(7, 15, BLACK)
    c.set(15, 7, RED)
    return c.canvas


def header_delete_icon(size):
    c = header_line_sheet(size)
    # A red cross: the header goes.
    for dx in (0, 1):
        c.line(9 + dx, 9, 14 + dx, 14, RED)
        c.line(15 - dx, 9, 10 - dx, 14, RED)
    return c.canvas


ICONS = {
    "MAINICON": main_icon,
    "SMALLICON": header_corrector_icon,
    "INTERACTIVE": interactive_icon,
    # Translator 3: Vorn-R to Windows-1251, a solid arrow.
    "Vorn": lambda: conversion("K", "W", RED, BLUE, GREEN, hollow=False),
    # Translator 4: Windows-1251 to Vorn-R, a hollow arrow.
    "WIN": lambda: conversion("W", "K", BLUE, RED, TEAL, hollow=True),
    # The Options dialog's custom-header buttons, drawn at each size the dpi may ask for.
    "HeaderNew": lambda: [header_new_icon(size) for size in SIZES],
    "HeaderEdit": lambda: [header_edit_icon(size) for size in SIZES],
    "HeaderDelete": lambda: [header_delete_icon(size) for size in SIZES],
}


def ico_image(c):
    size = c.size
    xor_stride = (size * 4 + 31) // 32 * 4
    and_stride = (size + 31) // 32 * 4
    xor = bytearray()
    mask = bytearray()
    for y in reversed(range(size)):  # DIB rows run bottom-up
        row = c.pixels[y]
        line = bytearray(xor_stride)
        bits = bytearray(and_stride)
        for x, colour in enumerate(row):
            index = 0 if colour is None else colour
            line[x // 2] |= index << (4 if x % 2 == 0 else 0)
            if colour is None:
                bits[x // 8] |= 0x80 >> (x % 8)
        xor += line
        mask += bits
    palette = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in PALETTE)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 4, 0, len(xor) + len(mask),
                         0, 0, 16, 0)
    return header + palette + bytes(xor) + bytes(mask)


def ico_bytes(canvases):
    """An icon file of one image for each canvas, the system picking the size it needs."""
    images = [ico_image(c) for c in canvases]
    directory = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    entries = b""
    for c, image in zip(canvases, images):
        entries += struct.pack("<BBBBHHII", c.size, c.size, 16, 0, 1, 4, len(image), offset)
        offset += len(image)
    return directory + entries + b"".join(images)


def png_bytes(c, zoom):
    rows = bytearray()
    for y in range(c.size * zoom):
        rows.append(0)
        for x in range(c.size * zoom):
            colour = c.pixels[y // zoom][x // zoom]
            if colour is None:  # a checkerboard shows the transparent pixels
                shade = 0xE0 if ((x // (zoom * 2)) + (y // (zoom * 2))) % 2 else 0xB0
                rows += bytes((shade, shade, 0xFF if shade == 0xE0 else shade))
            else:
                rows += bytes(PALETTE[colour])

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data
                + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))

    side = c.size * zoom
    return (b"\x89PNG\r\n\x1a\n"
            + chunk(b"IHDR", struct.pack(">IIBBBBB", side, side, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b""))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--png", type=pathlib.Path, help="also write enlarged PNG previews here")
    args = parser.parse_args()
    out = pathlib.Path(__file__).resolve().parent.parent / "resources" / "icons"
    out.mkdir(parents=True, exist_ok=True)
    for name, draw in ICONS.items():
        drawn = draw()
        canvases = drawn if isinstance(drawn, list) else [drawn]
        (out / f"{name}.ico").write_bytes(ico_bytes(canvases))
        for canvas in canvases:
            if args.png:
                args.png.mkdir(parents=True, exist_ok=True)
                suffix = "" if canvas is canvases[0] else f"-{canvas.size}"
                (args.png / f"{name}{suffix}.png").write_bytes(png_bytes(canvas, 256 // canvas.size))
            print(f"{out / name}.ico: {canvas.size}x{canvas.size}, 16 colours")


if __name__ == "__main__":
    main()
