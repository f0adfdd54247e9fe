#!/usr/bin/python3
"""Draws the error window's two pictures into src/resources/pictures.

erro_fundo.png  479 x 209: a blue vertical band on the left with the word
                mark "ORVEX" in white bold italic capitals, a white message
                area, a light-blue and navy frame around the whole.
erro_alerta.png 48 x 49: a navy disc with a white exclamation mark, on a
                transparent ground.

Run with Debian's Python (PIL and the Liberation fonts installed by
scripts/install-deps.sh): /usr/bin/python3 scripts/draw_error_pictures.py
"""
import os
from PIL import Image, ImageDraw, ImageFont

NAVY = (0, 0, 128)
BLUE = (30, 80, 170)
LIGHT_BLUE = (150, 190, 235)
WHITE = (255, 255, 255)
FONT = "/usr/share/fonts/truetype/liberation/LiberationSans-BoldItalic.ttf"
OUT = os.path.join(os.path.dirname(__file__), "..", "src", "resources", "pictures")

SS = 4  # drawn four times larger, then scaled down: smooth edges


def fundo():
    w, h, band = 479, 209, 140
    img = Image.new("RGB", (w, h), WHITE)
    d = ImageDraw.Draw(img)
    d.rectangle([0, 0, band, h - 1], fill=BLUE)
    font = ImageFont.truetype(FONT, 34)
    text = "ORVEX"
    left, top, right, bottom = d.textbbox((0, 0), text, font=font)
    d.text(((band - (right - left)) / 2 - left, (h - (bottom - top)) / 2 - top), text, font=font, fill=WHITE)
    # frame: navy outside, light blue inside
    d.rectangle([0, 0, w - 1, h - 1], outline=NAVY, width=2)
    d.rectangle([2, 2, w - 3, h - 3], outline=LIGHT_BLUE, width=3)
    img.save(os.path.join(OUT, "erro_fundo.png"))


def alerta():
    w, h = 48, 49
    big = Image.new("RGBA", (w * SS, h * SS), (0, 0, 0, 0))
    d = ImageDraw.Draw(big)
    d.ellipse([1 * SS, 1 * SS, 47 * SS - 1, 48 * SS - 1], fill=NAVY + (255,))
    cx = 24 * SS
    # the stroke, narrowing downwards, and the dot
    d.polygon([(cx - 4 * SS, 9 * SS), (cx + 4 * SS, 9 * SS), (cx + 2 * SS, 31 * SS), (cx - 2 * SS, 31 * SS)],
              fill=WHITE + (255,))
    d.ellipse([cx - 4 * SS, 34 * SS, cx + 4 * SS, 42 * SS], fill=WHITE + (255,))
    big.resize((w, h), Image.LANCZOS).save(os.path.join(OUT, "erro_alerta.png"))


if __name__ == "__main__":
    fundo()
    alerta()
