#!/usr/bin/env python3
"""Draws the program's icon, a grey open-end wrench, as 16-colour XPM images
at 32 x 32 and 16 x 16 pixels (ui/icons/wrench32.xpm and ui/icons/wrench16.xpm)
and as the same shape in SVG for every larger size (ui/icons/wrench.svg), from
one geometry."""
import math
import pathlib

# Colours from the standard 16-colour palette.
PALETTE = {" ": "None", "k": "#000000", "d": "#808080", "l": "#C0C0C0", "w": "#FFFFFF"}


# The wrench in a 32-unit square: a handle (a capsule from A to B of radius
# HANDLE) up to a head (a disc about C of radius HEAD) with an open jaw of
# half-width JAW along the handle's axis.
AX, AY, BX, BY = 5.5, 26.5, 20.0, 12.0
HANDLE = 2.9
CX, CY, HEAD = 22.0, 10.0, 7.8
JAW = 2.3


def inside(x, y):
    """The wrench in a 32-unit square: a handle up to an open jaw at the top right."""
    # The handle: a capsule along the diagonal.
    ax, ay, bx, by = AX, AY, BX, BY
    t = max(0.0, min(1.0, ((x - ax) * (bx - ax) + (y - ay) * (by - ay)) / ((bx - ax) ** 2 + (by - ay) ** 2)))
    px, py = ax + t * (bx - ax), ay + t * (by - ay)
    handle = math.hypot(x - px, y - py) <= HANDLE
    # The head with its jaw, opening along the handle's axis.
    cx, cy = CX, CY
    head = math.hypot(x - cx, y - cy) <= HEAD
    ux, uy = (bx - ax), (by - ay)
    norm = math.hypot(ux, uy)
    ux, uy = ux / norm, uy / norm
    along = (x - cx) * ux + (y - cy) * uy
    across = -(x - cx) * uy + (y - cy) * ux
    jaw = along > -0.5 and abs(across) <= JAW
    return (handle or head) and not jaw


def covered(i, j, scale):
    """Whether at least half of pixel (i, j)'s 4 x 4 samples fall on the wrench."""
    hits = sum(inside((i + (a + 0.5) / 4) * scale, (j + (b + 0.5) / 4) * scale)
               for a in range(4) for b in range(4))
    return hits >= 8


def draw(size):
    scale = 32.0 / size
    mask = [[covered(i, j, scale) for i in range(size)] for j in range(size)]

    def at(i, j):
        return 0 <= i < size and 0 <= j < size and mask[j][i]

    def shade(i, j):
        if not at(i, j):
            return " "
        if size < 32:  # small: a light body, lit from the top left
            if not (at(i + 1, j) and at(i, j + 1)):
                return "k"
            return "w" if not (at(i - 1, j) and at(i, j - 1)) else "l"
        if not (at(i - 1, j) and at(i + 1, j) and at(i, j - 1) and at(i, j + 1)):
            return "k"
        if not at(i - 2, j) or not at(i, j - 2):
            return "w"
        if not at(i + 2, j) or not at(i, j + 2):
            return "d"
        return "l"

    return ["".join(shade(i, j) for i in range(size)) for j in range(size)]


def xpm(name, rows):
    size = len(rows)
    lines = [f'"{size} {size} {len(PALETTE)} 1",']
    lines += [f'"{key} c {colour}",' for key, colour in PALETTE.items()]
    lines += [f'"{row}",' for row in rows]
    lines[-1] = lines[-1].rstrip(",")
    return "/* XPM */\nstatic const char* const " + name + "[] = {\n" + "\n".join(lines) + "\n};\n"


def svg():
    """The same wrench as vectors: a light grey body lit from the top left
    inside a black outline, in the XPMs' palette. The jaw is cut into the
    head's outline itself, so that renderers of SVG Tiny (no masks) draw it."""
    ux, uy = BX - AX, BY - AY
    norm = math.hypot(ux, uy)
    ux, uy = ux / norm, uy / norm
    angle = math.degrees(math.atan2(uy, ux))
    # The handle ends inside the head, short of the jaw's back.
    ex, ey = CX - 3.6 * ux, CY - 3.6 * uy

    def head(inset):
        r, j, back = HEAD - inset, JAW + inset, -0.5 - inset
        edge = math.sqrt(r * r - j * j)
        return (f'<path d="M {edge:.4f} {j:g} A {r:g} {r:g} 0 1 1 {edge:.4f} {-j:g} '
                f'L {back:g} {-j:g} L {back:g} {j:g} Z" '
                f'transform="translate({CX:g} {CY:g}) rotate({angle:.4f})"/>')

    def body(colour, inset, shift=0.0):
        return (f'<g fill="{colour}" transform="translate({shift:g} {shift:g})">'
                f'<line x1="{AX:g}" y1="{AY:g}" x2="{ex:.4f}" y2="{ey:.4f}" stroke="{colour}" '
                f'stroke-width="{2 * (HANDLE - inset):g}" stroke-linecap="round"/>'
                f'{head(inset)}</g>')

    return f"""<?xml version="1.0" encoding="UTF-8"?>
<!-- Drawn by tools/draw-icon.py: edit that, not this. -->
<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" viewBox="0 0 32 32">
  <title>PID Controller Model</title>
  {body("#000000", 0.0)}
  {body("#FFFFFF", 0.8, -0.4)}
  {body("#808080", 0.8, 0.4)}
  {body("#C0C0C0", 1.3)}
</svg>
"""


here = pathlib.Path(__file__).resolve().parent.parent / "ui" / "icons"
here.mkdir(parents=True, exist_ok=True)
for size in (32, 16):
    (here / f"wrench{size}.xpm").write_text(xpm(f"wrench{size}_xpm", draw(size)))
(here / "wrench.svg").write_text(svg())
