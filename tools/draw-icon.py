#!/usr/bin/env python3
"""Draws the program's icon, a grey open-end wrench, as 16-colour XPM images
at 32 x 32 and 16 x 16 pixels: ui/icons/wrench32.xpm and ui/icons/wrench16.xpm."""
import math
import pathlib

# Colours from the standard 16-colour palette.
PALETTE = {" ": "None", "k": "#000000", "d": "#808080", "l": "#C0C0C0", "w": "#FFFFFF"}


def inside(x, y):
    """The wrench in a 32-unit square: a handle up to an open jaw at the top right."""
    # The handle: a capsule along the diagonal.
    ax, ay, bx, by = 5.5, 26.5, 20.0, 12.0
    t = max(0.0, min(1.0, ((x - ax) * (bx - ax) + (y - ay) * (by - ay)) / ((bx - ax) ** 2 + (by - ay) ** 2)))
    px, py = ax + t * (bx - ax), ay + t * (by - ay)
    handle = math.hypot(x - px, y - py) <= 2.9
    # The head with its jaw, opening along the handle's axis.
    cx, cy = 22.0, 10.0
    head = math.hypot(x - cx, y - cy) <= 7.8
    ux, uy = (bx - ax), (by - ay)
    norm = math.hypot(ux, uy)
    ux, uy = ux / norm, uy / norm
    along = (x - cx) * ux + (y - cy) * uy
    across = -(x - cx) * uy + (y - cy) * ux
    jaw = along > -0.5 and abs(across) <= 2.3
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


here = pathlib.Path(__file__).resolve().parent.parent / "ui" / "icons"
here.mkdir(parents=True, exist_ok=True)
for size in (32, 16):
    (here / f"wrench{size}.xpm").write_text(xpm(f"wrench{size}_xpm", draw(size)))
