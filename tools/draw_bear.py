#!/usr/bin/env python3
"""Draws the built-in pictures from simple shapes and writes them as XPM text
under assets/.

The XPM files are what the build embeds and what a person edits to fix a
pixel; this script is only how the first drawing was made. Running it again
overwrites hand edits, so once a pixel has been fixed by hand, fix the shapes
here too (or stop regenerating that picture).

    python3 tools/draw_bear.py            # writes assets/*.xpm
    python3 tools/draw_bear.py --check    # prints each frame's extent

Every picture is drawn from parts (ellipses and tapered capsules) painted back
to front: each part gets a tan fill and a dark-brown rim, so a limb in front
of the body is outlined against it. Fur strokes are tied to the part they sit
on, so they move with the limb from frame to frame instead of flickering.
"""

import math
import os
import random
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ASSETS = os.path.join(os.path.dirname(HERE), "assets")

CELL = 85

# Colour indices of the sheets.
BLACK, BROWN, TAN, LIGHT, WHITE = 0, 1, 2, 3, 4
SHEET_COLOURS = [  # (char, rgb) in index order
    ("#", "#000000"),
    ("x", "#A5845A"),
    ("+", "#BDA573"),
    ("=", "#D6B584"),
    (".", "#FFFFFF"),
]


# --------------------------------------------------------------------------
# Shapes, in design coordinates (cell pixels, y down). A pixel belongs to a
# shape when its centre does.

class Ellipse:
    def __init__(self, cx, cy, rx, ry, deg=0.0):
        self.cx, self.cy, self.rx, self.ry = cx, cy, rx, ry
        a = math.radians(deg)
        self.c, self.s = math.cos(a), math.sin(a)

    def inside(self, x, y):
        dx, dy = x - self.cx, y - self.cy
        u = dx * self.c + dy * self.s
        v = -dx * self.s + dy * self.c
        return (u / self.rx) ** 2 + (v / self.ry) ** 2 <= 1.0

    def local(self, u, v):
        """Design point of the local coordinates (u, v) in [-1, 1]."""
        x = u * self.rx
        y = v * self.ry
        return (self.cx + x * self.c - y * self.s, self.cy + x * self.s + y * self.c)


class Capsule:
    """A limb: a segment from (x1, y1) to (x2, y2), radius r1 tapering to r2."""

    def __init__(self, x1, y1, r1, x2, y2, r2):
        self.x1, self.y1, self.r1, self.x2, self.y2, self.r2 = x1, y1, r1, x2, y2, r2
        self.dx, self.dy = x2 - x1, y2 - y1
        self.len2 = self.dx * self.dx + self.dy * self.dy or 1e-9

    def inside(self, x, y):
        t = ((x - self.x1) * self.dx + (y - self.y1) * self.dy) / self.len2
        t = min(1.0, max(0.0, t))
        px, py = self.x1 + t * self.dx, self.y1 + t * self.dy
        r = self.r1 + (self.r2 - self.r1) * t
        return (x - px) ** 2 + (y - py) ** 2 <= r * r

    def local(self, u, v):
        t = (u + 1) / 2
        px, py = self.x1 + t * self.dx, self.y1 + t * self.dy
        r = self.r1 + (self.r2 - self.r1) * t
        n = math.sqrt(self.len2)
        nx, ny = -self.dy / n, self.dx / n
        return (px + nx * v * r, py + ny * v * r)


class Part:
    """Shapes painted together: one fill colour, one rim, its own fur."""

    def __init__(self, name, shapes, fill=TAN, fur=0, rim=True, marks=()):
        self.name = name
        self.shapes = shapes
        self.fill = fill
        self.fur = fur          # how many fur strokes
        self.rim = rim
        self.marks = list(marks)  # (colour, [design points]) drawn on top

    def inside(self, x, y):
        return any(s.inside(x, y) for s in self.shapes)


def fur_strokes(name, count):
    """Stroke shapes in the local coordinates of a part's first shape; the
    same for a part in every frame."""
    rng = random.Random(name)
    strokes = []
    for _ in range(count):
        while True:
            u, v = rng.uniform(-0.7, 0.7), rng.uniform(-0.7, 0.7)
            if u * u + v * v < 0.5:
                break
        ang = rng.uniform(0, math.pi)
        length = rng.choice((0.18, 0.25, 0.3))
        du, dv = math.cos(ang) * length, math.sin(ang) * length
        bend = rng.uniform(-0.08, 0.08)
        strokes.append([(u, v), (u + du / 2 + bend, v + dv / 2 - bend), (u + du, v + dv)])
    return strokes


# --------------------------------------------------------------------------
# Rendering.

class Transform:
    """Cell pixel (column, row) centre -> design point, the inverse of
    x_cell = sx * x_design + tx, y_cell = sy * y_design + ty."""

    def __init__(self, sx=1.0, tx=0.0, sy=1.0, ty=0.0):
        self.sx, self.tx, self.sy, self.ty = sx, tx, sy, ty

    def to_design(self, col, row):
        return ((col + 0.5 - self.tx) / self.sx, (row + 0.5 - self.ty) / self.sy)

    def to_cell(self, x, y):
        return (int(math.floor(self.sx * x + self.tx)), int(math.floor(self.sy * y + self.ty)))


def rasterise(part, tf, w, h):
    cells = set()
    # Only look inside the part's rough box.
    for row in range(h):
        for col in range(w):
            x, y = tf.to_design(col, row)
            if part.inside(x, y):
                cells.add((col, row))
    return cells


def line_points(pts, steps_per_px=3):
    out = []
    for (x1, y1), (x2, y2) in zip(pts, pts[1:]):
        n = max(1, int(math.hypot(x2 - x1, y2 - y1) * steps_per_px))
        for i in range(n + 1):
            out.append((x1 + (x2 - x1) * i / n, y1 + (y2 - y1) * i / n))
    return out


def render(parts, tf, w, h, fur_scale=1.0):
    """Paints the parts back to front; returns (grid of colour indices,
    figure set)."""
    grid = [[WHITE] * w for _ in range(h)]
    figure = set()
    for part in parts:
        cells = rasterise(part, tf, w, h)
        if not cells:
            continue
        figure |= cells
        for (c, r) in cells:
            grid[r][c] = part.fill
        if part.rim:
            for (c, r) in cells:
                if ((c - 1, r) not in cells or (c + 1, r) not in cells or
                        (c, r - 1) not in cells or (c, r + 1) not in cells):
                    grid[r][c] = BROWN
        # Fur: short strokes on the fill, away from the rim.
        n = int(round(part.fur * fur_scale))
        if n:
            base = part.shapes[0]
            for stroke in fur_strokes(part.name, part.fur)[:n]:
                design = [base.local(u, v) for (u, v) in stroke]
                for (x, y) in line_points(design):
                    c, r = tf.to_cell(x, y)
                    if (c, r) in cells and all(
                            (c + dc, r + dr) in cells for dc in (-1, 0, 1) for dr in (-1, 0, 1)):
                        if grid[r][c] == part.fill:
                            grid[r][c] = BROWN
        for colour, pts in part.marks:
            for (x, y) in pts:
                c, r = tf.to_cell(x, y)
                if (c, r) in cells:
                    grid[r][c] = colour
    return grid, figure


def extent(grid):
    cols = [c for row in grid for c, v in enumerate(row) if v != WHITE]
    rows = [r for r, row in enumerate(grid) if any(v != WHITE for v in row)]
    if not cols:
        return None
    return (min(cols), max(cols), min(rows), max(rows))


def fit(parts, target, w, h, mirror=False, scale=1.0):
    """Finds the transform that puts the figure exactly on the target extent
    (left, right, top, bottom), starting from the design scale."""
    L, R, T, B = target
    sx = -scale if mirror else scale
    tx = (w if mirror else 0.0)
    sy, ty = scale, 0.0
    best = None
    for _ in range(12):
        tf = Transform(sx, tx, sy, ty)
        grid, _ = render(parts, tf, w, h, fur_scale=0)
        l, r, t, b = extent(grid)
        if (l, r, t, b) == (L, R, T, B):
            return tf
        err = abs(l - L) + abs(r - R) + abs(t - T) + abs(b - B)
        if best is None or err < best[0]:
            best = (err, tf)
        # Design-space extent of what was drawn (pixel edges), mapped anew.
        def inv(cell_lo, cell_hi, s, t0):
            a = (cell_lo - t0) / s
            b_ = (cell_hi + 1 - t0) / s
            return min(a, b_), max(a, b_)
        dl, dr = inv(l, r, sx, tx)
        dt, db = inv(t, b, sy, ty)
        want_w = R - L + 1
        want_h = B - T + 1
        mag_x = want_w / (dr - dl)
        mag_y = want_h / (db - dt)
        if mirror:
            sx = -mag_x
            tx = R + 1 - sx * dl  # design left edge maps to the right edge
        else:
            sx = mag_x
            tx = L - sx * dl
        sy = mag_y
        ty = T - sy * dt
    # Local search around the best candidate.
    err0, tf0 = best
    for dsx in (0, -0.004, 0.004, -0.008, 0.008):
        for dtx in (0, -0.3, 0.3, -0.15, 0.15):
            for dsy in (0, -0.004, 0.004, -0.008, 0.008):
                for dty in (0, -0.3, 0.3, -0.15, 0.15):
                    tf = Transform(tf0.sx + dsx, tf0.tx + dtx, tf0.sy + dsy, tf0.ty + dty)
                    grid, _ = render(parts, tf, w, h, fur_scale=0)
                    if extent(grid) == (L, R, T, B):
                        return tf
    raise SystemExit("cannot fit %s (best error %d)" % (target, err0))


def put(grid, colour, pixels):
    for (c, r) in pixels:
        grid[r][c] = colour


# --------------------------------------------------------------------------
# Face features, in cell pixels. Profile face (frames 0 to 4) for a head
# lowered by `dy` rows.

def profile_eye(dy):
    return [(45, 14 + dy), (46, 14 + dy), (45, 15 + dy), (46, 15 + dy), (45, 16 + dy), (46, 16 + dy)]


def profile_nose(dy):
    return [(c, r + dy) for c in (52, 53) for r in (16, 17, 18, 19)]


def profile_mouth(dy):
    return [(52, 21 + dy), (51, 22 + dy), (50, 23 + dy), (49, 23 + dy), (48, 23 + dy), (47, 22 + dy)]


def front_eyes_open():
    return [(c, r) for c in (31, 32, 33, 41, 42, 43) for r in (13, 14, 15)]


def front_eyes_closed():
    px = []
    for c0 in (31, 41):
        px += [(c0, 15), (c0, 14), (c0 + 1, 13), (c0 + 2, 14), (c0 + 2, 15)]
    return px


def front_nose_mouth():
    nose = [(c, 18) for c in range(35, 40)] + [(c, 19) for c in range(36, 39)] + [(37, 20)]
    mouth = [(37, 21), (36, 22), (35, 22), (34, 22), (33, 21),
             (38, 22), (39, 22), (40, 22), (41, 21)]
    return nose + mouth


def cross(c, r):
    return [(c, r), (c - 1, r), (c + 1, r), (c, r - 1), (c, r + 1)]


# --------------------------------------------------------------------------
# The poses. Each returns (parts, extent, features) where features is a list
# of (colour, [cell pixels]) painted after the fit.

def profile_head(dy=0.0, dx=0.0, tilt=0.0):
    """Head seen from the side, snout to the right."""
    head = Ellipse(38 + dx, 13.5 + dy, 13.6, 12.2)
    snout = Ellipse(46.5 + dx, 18.5 + dy, 7.2, 5.6)
    ear = Ellipse(31 + dx, 6 + dy, 5.6, 5.6)
    inner = line_points([(29 + dx, 7 + dy), (30 + dx, 4.5 + dy), (32.5 + dx, 4 + dy), (34 + dx, 6 + dy)])
    return [
        Part("ear", [ear], marks=[(BROWN, inner)]),
        Part("head", [head, snout], fur=10,
             marks=[(BROWN, line_points([(41 + dx, 12.5 + dy), (40 + dx, 18 + dy), (42 + dx, 23.5 + dy)]))]),
    ]


def frame0():
    parts = [
        Part("far_arm", [Capsule(40, 33, 4.5, 47, 50, 4.5)]),
        Part("far_leg", [Capsule(38, 66, 6, 39, 79, 5.5), Ellipse(40, 80.6, 7.5, 4.0)]),
        Part("body", [Ellipse(42, 52, 15.5, 20.5)], fur=22),
        Part("near_leg", [Capsule(42, 64, 7, 42, 78, 6.5), Ellipse(42.5, 80.6, 7.8, 4.0)], fur=5),
    ] + profile_head() + [
        Part("near_arm", [Capsule(43, 32, 5.2, 53, 50, 5.0), Ellipse(55, 53, 6, 6)], fur=5),
    ]
    return parts, (25, 61, 0, 84), [(BLACK, profile_eye(0) + profile_nose(0) + profile_mouth(0))]


def frames():
    return {0: frame0}


# --------------------------------------------------------------------------
# Output.

def xpm(name, w, h, colours, rows, comment):
    lines = ["/* XPM */", "/* %s */" % comment, "static char *%s[] = {" % name,
             "/* columns rows colours chars-per-pixel */",
             '"%d %d %d 1 ",' % (w, h, len(colours))]
    for ch, value in colours:
        lines.append('"%s c %s",' % (ch, value))
    lines.append("/* pixels */")
    for i, row in enumerate(rows):
        lines.append('"%s"%s' % (row, "," if i + 1 < len(rows) else ""))
    lines.append("};")
    return "\n".join(lines) + "\n"


def draw_cell(f):
    parts, target, features = frames()[f]()
    tf = fit(parts, target, CELL, CELL)
    grid, _ = render(parts, tf, CELL, CELL)
    for colour, px in features:
        put(grid, colour, px)
    return grid


def main():
    check = "--check" in sys.argv
    cells = {}
    for f in sorted(frames()):
        cells[f] = draw_cell(f)
        print("frame", f, extent(cells[f]))
    if check:
        return
    # Sheets: frames side by side; frames not drawn yet stay blank.
    rows_colour, rows_mask = [], []
    for r in range(CELL):
        line_c, line_m = [], []
        for f in range(12):
            grid = cells.get(f)
            for c in range(CELL):
                v = grid[r][c] if grid else WHITE
                line_c.append(SHEET_COLOURS[v][0])
                line_m.append("." if v == WHITE else "#")
        rows_colour.append("".join(line_c))
        rows_mask.append("".join(line_m))
    with open(os.path.join(ASSETS, "colour_sheet.xpm"), "w") as fh:
        fh.write(xpm("colour_sheet", 1020, CELL, SHEET_COLOURS, rows_colour,
                     "twelve 85 x 85 frames of the bear, side by side, facing right"))
    with open(os.path.join(ASSETS, "mask_sheet.xpm"), "w") as fh:
        fh.write(xpm("mask_sheet", 1020, CELL, [("#", "#000000"), (".", "#FFFFFF")], rows_mask,
                     "the silhouettes of the twelve frames: black exactly where the colour sheet is not white"))


if __name__ == "__main__":
    main()
