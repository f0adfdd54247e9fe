#!/usr/bin/python3
"""Draws the lookup dialogs' pictures into src/resources/pictures, each
16 x 16 and 32 x 32 (the "@2x" file, which Qt picks on screens scaled
twice), on a transparent ground.

janela_pesquisa.png  the dialogs' window icon: a list with a navy title
                     band and a magnifying glass over its lower right

The multi-select lookup's three marking buttons:

Each shows two rows of a list: a tick box and a grey text line.
marcar_todos.png     both boxes ticked (green check marks)
desmarcar_todos.png  both boxes empty
inverter_selecao.png the upper box ticked, the lower empty, and a navy
                     up-and-down arrow in the place of the text lines

Run with Debian's Python (PIL, installed by scripts/install-deps.sh):
/usr/bin/python3 scripts/draw_lookup_pictures.py
"""
import os
from PIL import Image, ImageDraw

NAVY = (0, 0, 128, 255)
FRAME = (70, 80, 100, 255)
WHITE = (255, 255, 255, 255)
GREEN = (20, 140, 40, 255)
GREY = (150, 150, 150, 255)
OUT = os.path.join(os.path.dirname(__file__), "..", "src", "resources", "pictures")

SS = 8  # drawn eight times larger, then scaled down: smooth edges
ROWS = (1, 9)  # tops of the two rows, in 16-pixel units


def box(d, top, ticked, unit):
    """A 7 x 7 tick box at left 1; a check mark inside when ticked."""
    u = unit
    d.rectangle([1 * u, top * u, 8 * u - 1, (top + 7) * u - 1], fill=WHITE, outline=FRAME, width=u)
    if ticked:
        d.line([(2.4 * u, (top + 3.6) * u), (4.0 * u, (top + 5.3) * u), (6.9 * u, (top + 1.2) * u)],
               fill=GREEN, width=int(1.7 * u), joint="curve")


def text_line(d, top, unit):
    u = unit
    d.rectangle([10 * u, (top + 3) * u, 15 * u - 1, (top + 4) * u - 1], fill=GREY)


def arrow(d, unit):
    """A vertical arrow with a head at each end, right of the boxes."""
    u = unit
    x = 12.5 * u
    d.line([(x, 3.5 * u), (x, 12.5 * u)], fill=NAVY, width=int(1.4 * u))
    d.polygon([(x, 0.5 * u), (x - 2.8 * u, 4.2 * u), (x + 2.8 * u, 4.2 * u)], fill=NAVY)
    d.polygon([(x, 15.5 * u), (x - 2.8 * u, 11.8 * u), (x + 2.8 * u, 11.8 * u)], fill=NAVY)


def window_icon():
    for size, suffix in ((16, ""), (32, "@2x")):
        u = size // 16 * SS
        big = Image.new("RGBA", (16 * u, 16 * u), (0, 0, 0, 0))
        d = ImageDraw.Draw(big)
        d.rectangle([0, 1 * u, 13 * u - 1, 14 * u - 1], fill=WHITE, outline=FRAME, width=u)
        d.rectangle([u, 2 * u, 12 * u - 1, 4 * u - 1], fill=NAVY)
        for top in (6, 8, 10, 12):
            d.rectangle([2 * u, top * u, 11 * u - 1, (top + 1) * u - 1], fill=GREY)
        # the glass: a light lens in a navy ring, a dark handle
        d.line([(12.2 * u, 12.2 * u), (15.3 * u, 15.3 * u)], fill=(40, 40, 40, 255), width=int(2.2 * u))
        d.ellipse([6 * u, 6 * u, 13.5 * u, 13.5 * u], fill=(200, 225, 255, 255), outline=NAVY, width=int(1.4 * u))
        big.resize((size, size), Image.LANCZOS).save(os.path.join(OUT, "janela_pesquisa" + suffix + ".png"))


def picture(name, ticks, swap):
    for size, suffix in ((16, ""), (32, "@2x")):
        unit = size // 16 * SS
        big = Image.new("RGBA", (16 * unit, 16 * unit), (0, 0, 0, 0))
        d = ImageDraw.Draw(big)
        for top, ticked in zip(ROWS, ticks):
            box(d, top, ticked, unit)
            if not swap:
                text_line(d, top, unit)
        if swap:
            arrow(d, unit)
        big.resize((size, size), Image.LANCZOS).save(os.path.join(OUT, name + suffix + ".png"))


if __name__ == "__main__":
    window_icon()
    picture("marcar_todos", (True, True), False)
    picture("desmarcar_todos", (False, False), False)
    picture("inverter_selecao", (True, False), True)
