#!/usr/bin/env python3
"""Draws the interactive window's toolbar pictures as bitmap strips, one for each size.

    tools/make-toolbar.py [--png FILE]

Writes resources/icons/toolbar.bmp (16 x 16), toolbar24.bmp and toolbar32.bmp (committed): the
pictures side by side, in the order of the toolbar's buttons, 24 bits a pixel, magenta where the
button shows through. Each size is drawn on its own: the pictures are laid out on a grid of 16
units, each unit's edge rounded to the size's pixels, and strokes stay one pixel wide (two at 32)
instead of being stretched with the rest. With --png also writes an enlarged preview of every
size. Python 3 standard library only; the palette is that of tools/make-icons.py.
"""
import argparse
import importlib.util
import pathlib
import struct

HERE = pathlib.Path(__file__).resolve().parent
_spec = importlib.util.spec_from_file_location("make_icons", HERE / "make-icons.py")
icons = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(icons)
Canvas, Sized, PALETTE = icons.Canvas, icons.Sized, icons.PALETTE
BLACK, MAROON, GREEN, OLIVE, NAVY, PURPLE, TEAL, SILVER = range(8)
GRAY, RED, LIME, YELLOW, BLUE, FUCHSIA, AQUA, WHITE = range(8, 16)
TRANSPARENT = (0xFF, 0x00, 0xFF)

# 3 x 5 letters for the "UTF" button, which shows its caption instead of a picture.
SMALL = {
    "U": ["X.X", "X.X", "X.X", "X.X", "XXX"],
    "T": ["XXX", ".X.", ".X.", ".X.", ".X."],
    "F": ["XXX", "X..", "XX.", "X..", "X.."],
}


SIZES = (16, 24, 32)


def page(c, x0, y0, x1, y1):
    c.fill(x0, y0, x1, y1, WHITE)
    c.frame(x0, y0, x1, y1, GRAY)


def text_lines(c, x0, y0, x1, rows, colour=GRAY):
    for i in range(rows):
        c.hline(x0, x1 - (i % 2) * 2, y0 + 2 * i, colour)


def save_exit(size):
    c = Sized(size)
    c.fill(1, 1, 12, 12, NAVY)  # a disk
    c.fill(3, 1, 10, 5, WHITE)
    c.fill(4, 8, 9, 12, SILVER)
    c.fill(7, 9, 8, 11, NAVY)
    c.hline(10, 15, 13, GREEN)  # and a green arrow leaving it
    c.line(13, 11, 15, 13, GREEN)
    c.line(13, 15, 15, 13, GREEN)
    return c


def discard(size):
    c = Sized(size)
    page(c, 2, 1, 11, 14)
    text_lines(c, 4, 3, 9, 5)
    for i in range(7):  # a red cross over it
        c.fill(7 + i, 7 + i, 8 + i, 7 + i, RED)
        c.fill(7 + i, 13 - i, 8 + i, 13 - i, RED)
    return c


def copy(size):
    c = Sized(size)
    page(c, 1, 1, 9, 11)
    text_lines(c, 3, 3, 7, 4)
    page(c, 6, 4, 14, 14)
    text_lines(c, 8, 6, 12, 4, NAVY)
    return c


def cut(size):
    c = Sized(size)
    c.line(4, 1, 9, 9, GRAY)  # the blades
    c.line(11, 1, 6, 9, GRAY)
    c.line(5, 1, 9, 8, BLACK)
    c.line(10, 1, 6, 8, BLACK)
    for cx in (4, 11):  # the rings
        c.frame(cx - 2, 10, cx + 2, 14, NAVY)
        c.frame(cx - 1, 11, cx + 1, 13, NAVY)
    return c


def paste(size):
    c = Sized(size)
    c.fill(1, 2, 11, 14, OLIVE)  # a clipboard
    c.frame(1, 2, 11, 14, MAROON)
    c.fill(4, 1, 8, 3, GRAY)
    page(c, 6, 6, 14, 15)
    text_lines(c, 8, 8, 12, 4, NAVY)
    return c


def word_wrap(size):
    c = Sized(size)
    c.hline(1, 14, 2, BLACK)
    c.hline(1, 11, 5, BLACK)
    c.line(12, 5, 14, 5, BLUE)  # the line bends round to the next one
    c.line(14, 5, 14, 9, BLUE)
    c.line(14, 9, 6, 9, BLUE)
    c.line(6, 9, 8, 7, BLUE)
    c.line(6, 9, 8, 11, BLUE)
    c.hline(1, 4, 9, BLACK)
    c.hline(1, 10, 13, BLACK)
    return c


def lettered(letter, colour, size):
    c = Sized(size)
    page(c, 1, 0, 14, 15)
    dot = max(1, size // 16)
    # The letter in heavy strokes: drawn twice, a dot apart.
    for shift in (0, dot):
        c.pattern(icons.GLYPHS[letter], c.at(3) + shift, c.at(2), colour, dot)
    text_lines(c, 3, 11, 12, 2)
    return c


def utf(size):
    c = Sized(size)
    dot = max(1, size // 16)
    # Three letters of 3 x 5 dots with a gap of two between them, in the middle.
    width = (3 * 3 + 2 * 2) * dot
    x = (size - width) // 2
    for letter in "UTF":
        c.pattern(SMALL[letter], x, (size - 5 * dot + 1) // 2, BLACK, dot)
        x += 5 * dot
    return c


def options(size):
    c = Sized(size)
    for y, knob in ((3, 10), (8, 4), (13, 8)):  # three sliders
        c.hline(1, 14, y, GRAY)
        c.fill(knob - 1, y - 2, knob + 1, y + 2, BLUE)
        c.frame(knob - 1, y - 2, knob + 1, y + 2, NAVY)
    return c


def home(size):
    c = Sized(size)
    for i in range(7):  # the roof
        c.fill(7 - i, 1 + i, 8 + i, 1 + i, MAROON)
    c.fill(3, 8, 12, 14, YELLOW)
    c.frame(3, 8, 12, 14, OLIVE)
    c.fill(6, 10, 8, 14, MAROON)  # the door
    c.fill(10, 10, 11, 11, BLUE)
    return c


def about(size):
    c = Sized(size)
    # A disc of radius 6.5 units (a little less, for a round edge at 16 pixels) round the
    # middle, measured at each pixel's centre.
    middle, radius = size / 2, 42**0.5 * c.unit
    for y in range(size):
        for x in range(size):
            if (x + 0.5 - middle) ** 2 + (y + 0.5 - middle) ** 2 <= radius**2:
                c.canvas.set(x, y, BLUE)
    c.fill(7, 3, 8, 4, WHITE)  # an "i"
    c.fill(7, 6, 8, 12, WHITE)
    c.fill(6, 12, 9, 12, WHITE)
    return c


# In the order of the toolbar's buttons.
PICTURES = [save_exit, discard, copy, cut, paste, word_wrap,
            lambda size: lettered("K", RED, size), lambda size: lettered("W", BLUE, size), utf,
            options, home, about]


def rgb(colour):
    return TRANSPARENT if colour is None else PALETTE[colour]


def bmp_bytes(canvases, size):
    width, height = size * len(canvases), size
    stride = (width * 3 + 3) // 4 * 4
    rows = bytearray()
    for y in reversed(range(height)):  # DIB rows run bottom-up
        line = bytearray()
        for canvas in canvases:
            for x in range(size):
                r, g, b = rgb(canvas.pixels[y][x])
                line += bytes((b, g, r))
        rows += line + bytes(stride - len(line))
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(rows), 0, 0, 0, 0)
    header = struct.pack("<2sIHHI", b"BM", 14 + len(info) + len(rows), 0, 0, 14 + len(info))
    return header + info + bytes(rows)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--png", type=pathlib.Path, help="also write an enlarged preview here")
    args = parser.parse_args()
    strips = []
    for size in SIZES:
        canvases = [draw(size).canvas for draw in PICTURES]
        name = "toolbar.bmp" if size == 16 else f"toolbar{size}.bmp"
        out = HERE.parent / "resources" / "icons" / name
        out.write_bytes(bmp_bytes(canvases, size))
        print(f"{out}: {len(canvases)} pictures of {size}x{size}, 24 bits")
        strips.append((size, canvases))
    if args.png:
        # Each size on a row of its own, at its own pixels.
        width = max(size * len(canvases) for size, canvases in strips)
        sheet = Canvas(width)  # square: the rows below the strips stay transparent
        top = 0
        for size, canvases in strips:
            for i, canvas in enumerate(canvases):
                for y in range(size):
                    for x in range(size):
                        sheet.pixels[top + y][size * i + x] = canvas.pixels[y][x]
            top += size + 4
        args.png.write_bytes(icons.png_bytes(sheet, 3))


if __name__ == "__main__":
    main()
