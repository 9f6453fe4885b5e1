#!/usr/bin/env python3
"""Draws the built-in pictures from simple shapes and writes them as XPM text
under assets/ (the sprite sheets a frame to a file, under assets/frames/).

The XPM files are what the build embeds and what a person edits to fix a
pixel; this script is only how the first drawing was made. Running it again
overwrites hand edits, so once a pixel has been fixed by hand, fix the shapes
here too (or stop regenerating that picture).

    python3 tools/draw_bear.py            # writes assets/*.xpm, assets/frames/*.xpm
    python3 tools/draw_bear.py --check    # prints each frame's extent, checks the icon's shapes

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


class RoundRect:
    """A rectangle from (x0, y0) to (x1, y1) with corners rounded by r."""

    def __init__(self, x0, y0, x1, y1, r):
        self.x0, self.y0, self.x1, self.y1, self.r = x0, y0, x1, y1, r

    def inside(self, x, y):
        cx = min(max(x, self.x0 + self.r), self.x1 - self.r)
        cy = min(max(y, self.y0 + self.r), self.y1 - self.r)
        return (x - cx) ** 2 + (y - cy) ** 2 <= self.r * self.r

    def bounds(self):
        return (self.x0, self.y0, self.x1, self.y1)


class Arc:
    """A stroke `width` wide along the circle of radius R round (cx, cy), from
    angle a0 to a1 (radians, y down), with round ends."""

    def __init__(self, cx, cy, R, a0, a1, width):
        self.cx, self.cy, self.R, self.a0, self.a1, self.hw = cx, cy, R, a0, a1, width / 2
        self.ends = [(cx + R * math.cos(a), cy + R * math.sin(a)) for a in (a0, a1)]

    def inside(self, x, y):
        if self.a0 <= math.atan2(y - self.cy, x - self.cx) <= self.a1:
            return abs(math.hypot(x - self.cx, y - self.cy) - self.R) <= self.hw
        return any((x - ex) ** 2 + (y - ey) ** 2 <= self.hw ** 2 for ex, ey in self.ends)

    def bounds(self):
        m = self.R + self.hw
        return (self.cx - m, self.cy - m, self.cx + m, self.cy + m)


class RoundPolygon:
    """A convex polygon (corners listed clockwise on the screen) grown by r,
    which rounds its corners."""

    def __init__(self, points, r):
        self.points, self.r = points, r

    def inside(self, x, y):
        within, nearest = True, float("inf")
        for (x1, y1), (x2, y2) in zip(self.points, self.points[1:] + self.points[:1]):
            ex, ey = x2 - x1, y2 - y1
            if ex * (y - y1) - ey * (x - x1) < 0:
                within = False
            t = min(1.0, max(0.0, ((x - x1) * ex + (y - y1) * ey) / (ex * ex + ey * ey)))
            nearest = min(nearest, math.hypot(x - x1 - t * ex, y - y1 - t * ey))
        return within or nearest <= self.r

    def bounds(self):
        xs = [p[0] for p in self.points]
        ys = [p[1] for p in self.points]
        return (min(xs) - self.r, min(ys) - self.r, max(xs) + self.r, max(ys) + self.r)


def bounds(shape):
    """The box (x0, y0, x1, y1) a shape lies in."""
    if isinstance(shape, Ellipse):
        m = max(shape.rx, shape.ry)
        return (shape.cx - m, shape.cy - m, shape.cx + m, shape.cy + m)
    return shape.bounds()


class Part:
    """Shapes painted together: one fill colour, one rim, its own fur."""

    def __init__(self, name, shapes, fill=TAN, fur=0, rim=True, marks=(), shade=None, fur_clear=()):
        self.name = name
        self.fur_clear = list(fur_clear)  # shapes kept free of fur (the face)
        # Limbs on the far side are shaded with a sparse dark hatch so that
        # they read as behind the body; None: by name.
        self.shade = name.startswith("far_") if shade is None else shade
        self.shapes = shapes
        self.fill = fill
        self.fur = fur          # how many fur strokes
        self.rim = rim
        self.marks = list(marks)  # (colour, [design points]) drawn on top

    def inside(self, x, y):
        return any(s.inside(x, y) for s in self.shapes)


def fur_strokes(name, count):
    """Fur tufts of a part, the same in every frame: (u, v) in the local
    coordinates of the part's first shape, the stroke's angle against the
    part's long axis, its length in pixels and a slight bend."""
    rng = random.Random(name)
    strokes = []
    for _ in range(count):
        while True:
            u, v = rng.uniform(-0.8, 0.8), rng.uniform(-0.8, 0.8)
            if u * u + v * v < 0.6:
                break
        ang = rng.gauss(0.0, 0.45) + (math.pi if rng.random() < 0.5 else 0.0)
        length = rng.choice((1.6, 2.0, 2.2, 2.6, 3.0))
        bend = rng.uniform(-0.5, 0.5)
        strokes.append((u, v, ang, length, bend))
    return strokes


def axis_of(shape):
    """Unit vector along a shape's long axis (down the limb or the body)."""
    if isinstance(shape, Capsule):
        n = math.sqrt(shape.len2)
        return (shape.dx / n, shape.dy / n)
    return (-shape.s, shape.c) if shape.ry >= shape.rx else (shape.c, shape.s)


def stroke_points(shape, stroke):
    u, v, ang, length, bend = stroke
    x0, y0 = shape.local(u, v)
    ax, ay = axis_of(shape)
    c, s = math.cos(ang), math.sin(ang)
    dx, dy = ax * c - ay * s, ax * s + ay * c
    nx, ny = -dy, dx
    mid = (x0 + dx * length / 2 + nx * bend, y0 + dy * length / 2 + ny * bend)
    return line_points([(x0, y0), mid, (x0 + dx * length, y0 + dy * length)])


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
            if part.shade and (c + 2 * r) % 5 == 0:
                grid[r][c] = BROWN
        if part.rim:
            # rim "outer": only against the surround, so the part merges into
            # what lies behind it (an ear growing out of the head).
            inside = (figure if part.rim == "outer" else cells)
            for (c, r) in cells:
                if ((c - 1, r) not in inside or (c + 1, r) not in inside or
                        (c, r - 1) not in inside or (c, r + 1) not in inside):
                    grid[r][c] = BROWN
        # Fur: short strokes on the fill, away from the rim.
        n = int(round(part.fur * fur_scale))
        if n:
            base = part.shapes[0]
            for stroke in fur_strokes(part.name, part.fur)[:n]:
                for (x, y) in stroke_points(base, stroke):
                    if any(shape.inside(x, y) for shape in part.fur_clear):
                        continue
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
    # The silhouette's outline is closed also across diagonal steps, so that
    # it reads as one unbroken line (1 to 2 pixels wide).
    for (c, r) in figure:
        if grid[r][c] in (TAN, LIGHT) and any(
                (c + dc, r + dr) not in figure for dc in (-1, 0, 1) for dr in (-1, 0, 1)
                if 0 <= c + dc < w and 0 <= r + dr < h):
            grid[r][c] = BROWN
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

def profile_face(dy):
    """Eye, nose at the snout's tip and the smiling mouth line under it,
    placed with the head (the frame's transform moves them with it)."""
    face = Face(lambda x, y: (x, y + dy))
    face.add(45.5, 14.5, [(0, 0), (1, 0), (0, 1), (1, 1), (0, 2), (1, 2)])
    face.add(52.5, 16.5, [(0, 0), (1, 0), (0, 1), (1, 1), (0, 2), (1, 2), (0, 3), (1, 3)])
    face.add(52.5, 21.5, [(0, 0), (-1, 1), (-2, 2), (-3, 2), (-4, 2), (-5, 1)])
    return face


def small_profile_face(dy):
    """The profile face for the small dialog bear: a 1 x 2 eye, a 1 x 2 nose
    at the snout's tip and a two-pixel smile."""
    face = Face(lambda x, y: (x, y + dy))
    face.add(45.6, 15.0, [(0, 0), (0, 1)])
    face.add(53.2, 17.2, [(0, 0), (0, 1)])
    face.add(51.4, 21.6, [(0, 0), (-1, 0)])
    return face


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


# --------------------------------------------------------------------------
# The parts of the bear. Points are (column, row) in the 85 x 85 cell.

def ellipse_points(cx, cy, rx, ry, deg=0.0):
    e = Ellipse(cx, cy, rx, ry, deg)
    pts = []
    y = cy - max(rx, ry)
    while y <= cy + max(rx, ry):
        x = cx - max(rx, ry)
        while x <= cx + max(rx, ry):
            if e.inside(x, y):
                pts.append((x, y))
            x += 0.25
        y += 0.25
    return pts


def arm(name, shoulder, paw, r=5.0, paw_r=5.6, side=None, fur=4):
    """An arm from the shoulder to a round paw. side: 'pad' shows the light
    paw pad, 'back' the back of the paw with its toe seams."""
    (sx, sy), (px, py) = shoulder, paw
    marks = []
    if side == "pad":
        marks.append((LIGHT, ellipse_points(px, py, paw_r * 0.55, paw_r * 0.6)))
    elif side == "back":
        ang = math.atan2(py - sy, px - sx)
        # Two toe seams across the tip of the paw.
        for off in (-0.35, 0.35):
            nx, ny = -math.sin(ang), math.cos(ang)
            a = (px + math.cos(ang) * paw_r * 0.3 + nx * off * paw_r, py + math.sin(ang) * paw_r * 0.3 + ny * off * paw_r)
            b = (px + math.cos(ang) * paw_r * 0.95 + nx * off * paw_r * 1.1, py + math.sin(ang) * paw_r * 0.95 + ny * off * paw_r * 1.1)
            marks.append((BROWN, line_points([a, b])))
    return Part(name, [Capsule(sx, sy, r, px, py, r * 0.95), Ellipse(px, py, paw_r, paw_r)], fur=fur, marks=marks)


def leg(name, hip, ankle, foot, foot_rx=7.6, foot_ry=4.1, foot_deg=0.0, r=6.8, fur=5, sole=False, knee=None):
    (hx, hy), (ax, ay), (fx, fy) = hip, ankle, foot
    marks = []
    if sole:  # the sole turned up: an oval seam
        pts = []
        for i in range(40):
            t = 2 * math.pi * i / 40
            e = Ellipse(fx, fy, foot_rx * 0.6, foot_ry * 0.6, foot_deg)
            pts.append(e.local(math.cos(t), math.sin(t)))
        marks.append((BROWN, pts))
    if knee:
        kx, ky = knee
        limb = [Capsule(hx, hy, r, kx, ky, r * 0.92), Capsule(kx, ky, r * 0.92, ax, ay, r * 0.85)]
    else:
        limb = [Capsule(hx, hy, r, ax, ay, r * 0.9)]
    return Part(name, limb + [Ellipse(fx, fy, foot_rx, foot_ry, foot_deg)], fur=fur, marks=marks)


def body(cx, cy, rx=16.0, ry=21.5, deg=0.0, fur=30, extra=(), chest=True):
    """The trunk; `chest` adds the shoulders that reach up under the chin."""
    main = Ellipse(cx, cy, rx, ry, deg)
    shapes = [main] + list(extra)
    if chest:
        x, y = main.local(-0.05, -0.8)
        shapes.append(Ellipse(x, y, rx * 0.72, ry * 0.5, deg))
    return Part("body", shapes, fur=fur,
                marks=[(BROWN, line_points([Ellipse(cx, cy, rx, ry, deg).local(0.55, -0.5),
                                            Ellipse(cx, cy, rx, ry, deg).local(0.75, 0.0),
                                            Ellipse(cx, cy, rx, ry, deg).local(0.6, 0.5)]))])


def profile_head(dx=0.0, dy=0.0):
    """The head seen from the side: a round skull, a short snout pushed out
    to the right under the eye, one round ear at the back."""
    head = Ellipse(37.0 + dx, 13.2 + dy, 11.8, 12.0)
    snout = Ellipse(47.2 + dx, 18.6 + dy, 6.7, 5.2)
    ear = Ellipse(29.6 + dx, 5.5 + dy, 5.5, 5.5)
    inner = line_points([(26.9 + dx, 7.6 + dy), (27.3 + dx, 4.6 + dy), (29.5 + dx, 2.9 + dy), (32.0 + dx, 3.6 + dy)])
    # The seam where the snout is sewn on, and the line of the cheek.
    seam = line_points([(43.5 + dx, 13.6 + dy), (42.4 + dx, 17 + dy), (42.8 + dx, 20.5 + dy)])
    return [
        Part("ear", [ear], marks=[(BROWN, inner)]),
        Part("head", [head, snout], fur=9, marks=[(BROWN, seam)],
             fur_clear=[Ellipse(46.5 + dx, 17.5 + dy, 8.5, 7.5)]),
    ]


class Face:
    """Face features given in the design coordinates of a tilted head: each
    is a point and a pattern of pixels around it, placed once the frame's
    transform is known."""

    def __init__(self, at):
        self.at = at
        self.items = []

    def add(self, x, y, offsets):
        self.items.append((self.at(x, y), offsets))
        return self

    def pixels(self, tf):
        """Each pattern as it is, around its mapped point (mirrored with the
        picture when the transform mirrors)."""
        out = []
        flip = -1 if tf.sx < 0 else 1
        for (x, y), offsets in self.items:
            c, r = tf.to_cell(x, y)
            out += [(c + flip * dc, r + dr) for (dc, dr) in offsets]
        return out


CROSS = [(0, 0), (-1, 0), (1, 0), (0, -1), (0, 1)]
EYE = [(0, 0), (1, 0), (0, 1), (1, 1)]
NOSE = [(0, 0), (1, 0), (0, 1), (1, 1), (0, 2), (1, 2)]
OPEN_MOUTH = [(0, 0), (1, 0), (-1, 1), (0, 1), (1, 1), (0, 2)]


def tilted_head(cx, cy, deg, name="head"):
    """The profile head turned by `deg` degrees about its centre (positive:
    snout down). Returns the parts and the head's local-to-design mapping,
    with the same local geometry as the upright profile head."""
    a = math.radians(deg)
    c, s = math.cos(a), math.sin(a)

    def at(x, y):  # offsets from the head's centre, as in the upright head
        return (cx + x * c - y * s, cy + x * s + y * c)
    sx, sy = at(10.2, 5.4)
    ex, ey = at(-6.2, -7.2)
    inner = line_points([at(-8.4, -5.2), at(-7.8, -8.2), at(-5.4, -9.4), at(-3.4, -7.9)])
    seam = line_points([at(6.5, 0.4), at(5.4, 3.8), at(5.8, 7.3)])
    return [
        Part(name + "_ear", [Ellipse(ex, ey, 5.8, 5.8)], marks=[(BROWN, inner)]),
        Part(name, [Ellipse(cx, cy, 11.8, 12.0, deg), Ellipse(sx, sy, 6.7, 5.2, deg)], fur=9,
             marks=[(BROWN, seam)], fur_clear=[Ellipse(*at(9.5, 4.3), 8.5, 7.5)]),
    ], at


def dazed_face(at):
    """Cross eye, nose at the snout's tip, mouth open under it."""
    return Face(at).add(8.6, 2.2, CROSS).add(15.6, 3.4, NOSE).add(12.6, 8.2, OPEN_MOUTH)


def front_head(back=False):
    """The head turned to the viewer (or away): round, both ears."""
    head = Ellipse(36, 14.2, 14.0, 12.6)
    ears = [Part("ear_far", [Ellipse(27.6, 5.8, 5.4, 5.4)],
                 marks=[] if back else [(BROWN, line_points([(25.5, 7.5), (26, 5), (28.5, 3.8), (30.2, 5)]))]),
            Part("ear_near", [Ellipse(44.4, 5.8, 5.4, 5.4)],
                 marks=[] if back else [(BROWN, line_points([(41.8, 5), (43.5, 3.8), (46, 5), (46.5, 7.5)]))])]
    if back:
        marks = [(BROWN, line_points([(36, 3), (36.5, 10), (36, 18), (36.5, 25)]))]
    else:
        # The muzzle: a rounded patch sewn on round the nose and mouth.
        marks = [(BROWN, line_points([(30, 23.0), (29.6, 20.5), (31, 17.6), (33.5, 16.6), (36, 16.4),
                                      (38.5, 16.6), (41, 17.6), (42.4, 20.5), (42, 23.0), (40, 25.0),
                                      (36, 25.8), (32, 25.0), (30, 23.0)]))]
    return ears + [Part("head", [head], fur=8, marks=marks,
                        fur_clear=[] if back else [Ellipse(36, 19.0, 9.5, 8.5)])]


def standing_body(head_parts, near_arm=None, far_arm=None, feet_dx=0.0):
    """Frames 0, 9, 10, 11: upright, feet together, arms down."""
    parts = [
        far_arm or arm("far_arm", (40, 33), (47, 51), r=4.6, paw_r=5.0, fur=0),
        leg("far_leg", (37.5, 66), (37.5 + feet_dx, 78), (37.6 + feet_dx, 80.6), foot_rx=7.3),
        body(42, 51, 16.0, 22.0),
        leg("near_leg", (41, 65), (41 + feet_dx, 78), (40.6 + feet_dx, 80.6), foot_rx=7.8),
    ] + head_parts + [
        near_arm or arm("near_arm", (43, 32), (55, 53), r=5.2, paw_r=6.0),
    ]
    return parts


def frame0(feet_dx=0.0):
    return (standing_body(profile_head(), feet_dx=feet_dx), (25, 61, 0, 84),
            [(BLACK, profile_face(0))])


def stride_legs(near_leads, narrow=False):
    """Long stride: the leading foot flat, the trailing one pushing off with
    its heel raised behind."""
    # The small dialog bear takes shorter steps, so that its feet land where
    # the dialog's layout wants them.
    k = 0.0 if narrow else 1.0
    lead = lambda name: leg(name, (46, 63), (50 + k, 77.5), (51.5 + 1.5 * k, 80.6))
    trail = lambda name: leg(name, (39, 63), (27 - 3.5 * k, 75), (25.5 - 4.5 * k, 79.1),
                             foot_rx=8.8, foot_ry=4.0, foot_deg=30)
    if near_leads:
        return trail("far_leg"), lead("near_leg")
    return lead("far_leg"), trail("near_leg")


def frame1():
    # Long stride, leaning forward; both arms forward, backs of the paws.
    far_leg, near_leg = stride_legs(near_leads=True)
    parts = [
        arm("far_arm", (45, 35), (59, 37.5), r=4.6, paw_r=5.2, fur=0),
        far_leg,
        body(43, 52, 15.5, 21.5, deg=10),
        near_leg,
    ] + profile_head(0, 2) + [
        arm("near_arm", (46, 36), (62, 40), r=5.0, paw_r=5.8, side="back"),
    ]
    return parts, (14, 68, 2, 84), [(BLACK, profile_face(2))]


def frame2(narrow=False):
    # Long stride as 1 with the other leg leading, the near arm raised
    # forward showing its pad.
    far_leg, near_leg = stride_legs(near_leads=False, narrow=narrow)
    parts = [
        arm("far_arm", (44, 36), (57, 44), r=4.6, paw_r=5.2, fur=0),
        far_leg,
        body(43, 52, 15.5, 21.5, deg=10),
        near_leg,
    ] + profile_head(0, 2) + [
        arm("near_arm", (46, 35), (63, 37), r=5.0, paw_r=6.0, side="pad"),
    ]
    return parts, (14, 69, 2, 84), [(BLACK, profile_face(2))]


def short_stride(near_leads):
    lead = lambda name: leg(name, (45, 65), (52, 78), (54.0, 80.6))
    trail = lambda name: leg(name, (39, 65), (29, 78), (26.6, 80.6), foot_deg=-5)
    if near_leads:
        return trail("far_leg"), lead("near_leg")
    return lead("far_leg"), trail("near_leg")


def frame3():
    # Short stride, upright, the near paw forward at the waist with its pad
    # showing; the far leg leads (the leg opposite the swinging arm).
    far_leg, near_leg = short_stride(near_leads=False)
    parts = [
        arm("far_arm", (40, 34), (36, 51), r=4.6, paw_r=5.0, fur=0),
        far_leg,
        body(42, 52, 16.0, 21.5, deg=3),
        near_leg,
    ] + profile_head(0, 1) + [
        arm("near_arm", (44, 34), (64, 53), r=5.2, paw_r=6.0, side="pad"),
    ]
    return parts, (20, 70, 1, 84), [(BLACK, profile_face(1))]


def frame4():
    # As 3 with the other leg leading, the back of the paw showing.
    far_leg, near_leg = short_stride(near_leads=True)
    parts = [
        arm("far_arm", (40, 34), (36, 51), r=4.6, paw_r=5.0, fur=0),
        far_leg,
        body(42, 52, 16.0, 21.5, deg=3),
        near_leg,
    ] + profile_head(0, 1) + [
        arm("near_arm", (44, 34), (64, 53), r=5.2, paw_r=6.0, side="back"),
    ]
    return parts, (20, 70, 1, 84), [(BLACK, profile_face(1))]


def frame5():
    # Tripping: the front foot caught, the body pitched forward, the back leg
    # flung up behind, both arms thrown out ahead under the head, dazed and
    # open-mouthed.
    head, at = tilted_head(59.5, 28.5, 18)
    parts = [
        arm("far_arm", (56, 44), (72.5, 40), r=4.4, paw_r=5.0, fur=0),
        leg("far_leg", (40, 61), (22, 52), (15.0, 48.0), foot_rx=4.4, foot_ry=7.2, foot_deg=20, sole=True),
        body(48.0, 54, 12.8, 21.0, deg=45),
        leg("near_leg", (43, 64), (45, 77.5), (47.5, 80.6)),
        arm("near_arm", (54, 48), (71.5, 51), r=5.0, paw_r=5.6, side="back"),
    ] + head
    return parts, (9, 76, 14, 84), [(BLACK, dazed_face(at))]


def frame6():
    # Lying flat on its front along the ground: face pressed down out of
    # sight, the ear up at the right, the rump a low hump, the legs stretched
    # out to the left with the soles showing, the far foot lifted.
    parts = [
        leg("far_leg", (25, 70), (10, 65.5), (5.8, 64.0), foot_rx=3.9, foot_ry=6.2, foot_deg=25, r=5.4, sole=True),
        body(43, 75.5, 23.0, 9.2, fur=26, chest=False, extra=[Ellipse(27, 72.5, 10.5, 8.5)]),
        leg("near_leg", (25, 78), (9, 79.5), (4.6, 77.5), foot_rx=4.2, foot_ry=6.8, foot_deg=-5, r=5.8, sole=True),
        Part("ear", [Ellipse(77.5, 61.5, 5.4, 5.4)],
             marks=[(BROWN, line_points([(75, 62.5), (76.5, 59.5), (79.5, 59.5), (80.5, 62)]))]),
        Part("head", [Ellipse(70.5, 71.0, 13.3, 13.0)], fur=9,
             marks=[(BROWN, line_points([(61, 66), (64, 63.5), (68, 62.5)]))]),
        arm("near_arm", (58, 75), (46, 80.5), r=4.6, paw_r=4.3),
    ]
    return parts, (0, 84, 56, 84), []


def frame7():
    # Pushing up on all fours: knees and shins on the ground, arms straight,
    # the head hanging low at the right with its eye and nose showing.
    head, at = tilted_head(70.5, 66.5, 38)
    parts = [
        arm("far_arm", (55, 60), (58, 79.5), r=4.6, paw_r=5.0, fur=0),
        leg("far_leg", (30, 54), (20, 78.5), (14.0, 80.6), foot_rx=5.5, foot_ry=4.0, knee=(24, 77)),
        body(43, 57, 20.5, 12.5, deg=14, chest=False, extra=[Ellipse(32, 51, 11, 10.5)]),
        leg("near_leg", (34, 57), (22, 79), (15.5, 80.6), foot_rx=6.2, foot_ry=4.0, knee=(30, 78)),
    ] + head + [
        arm("near_arm", (58, 59), (62, 79.5), r=5.2, paw_r=5.4),
    ]
    face = Face(at).add(8.4, 1.8, EYE).add(15.6, 3.4, NOSE)
    return parts, (8, 83, 40, 84), [(BLACK, face)]


def frame8():
    # Half risen: crouched on bent legs, bent forward, arms hanging in front,
    # still dazed.
    head, at = tilted_head(51.5, 28.5, 12)
    parts = [
        arm("far_arm", (50, 41), (58, 57), r=4.6, paw_r=5.0, fur=0),
        leg("far_leg", (32, 64), (39, 77.5), (41.5, 80.6), knee=(41, 66)),
        body(40, 52, 15.0, 19.5, deg=35, extra=[Ellipse(31, 64, 13, 11)]),
        leg("near_leg", (35, 66), (45, 77.5), (47.5, 80.6), knee=(47, 68)),
    ] + head + [
        arm("near_arm", (51, 42), (62.5, 58), r=5.0, paw_r=5.6, side="back"),
    ]
    return parts, (17, 68, 14, 84), [(BLACK, dazed_face(at))]


def frame9():
    return (standing_body(front_head()), (23, 61, 0, 84),
            [(BLACK, front_eyes_open() + front_nose_mouth())])


def frame10():
    return standing_body(front_head(back=True)), (23, 61, 0, 84), []


def frame11():
    wave = arm("far_arm", (44, 32), (59, 11), r=4.6, paw_r=5.6, side="pad", fur=3)
    wave.shade = False  # raised clear of the body, in full light
    return (standing_body(front_head(), far_arm=wave), (23, 65, 0, 84),
            [(BLACK, front_eyes_closed() + front_nose_mouth())])


def frames():
    return {0: frame0, 1: frame1, 2: frame2, 3: frame3, 4: frame4, 5: frame5, 6: frame6,
            7: frame7, 8: frame8, 9: frame9, 10: frame10, 11: frame11}


# --------------------------------------------------------------------------
# Output.

def xpm(name, w, h, colours, rows, comment):
    comments = [comment] if isinstance(comment, str) else comment
    lines = ["/* XPM */"] + ["/* %s */" % c for c in comments] + ["static char *%s[] = {" % name,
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
    if "--check" in sys.argv:
        print("  frame %d fit: x %.3f %+.2f, y %.3f %+.2f" % (f, tf.sx, tf.tx, tf.sy, tf.ty))
    grid, _ = render(parts, tf, CELL, CELL)
    for colour, px in features:
        put(grid, colour, px.pixels(tf) if isinstance(px, Face) else px)
    return grid


DIALOG = 49
PALE_GREEN = 5  # colour number used only while drawing the dialog pictures


def draw_dialog(frame, target, **variant):
    """The bear of `frame` at 49/85 of its size, mirrored to face left, on
    pale green."""
    parts, _, features = frames()[frame](**variant)
    features = [(BLACK, small_profile_face(2 if frame in (1, 2) else 0))]
    tf = fit(parts, target, DIALOG, DIALOG, mirror=True, scale=DIALOG / CELL)
    grid, _ = render(parts, tf, DIALOG, DIALOG, fur_scale=0.35)
    # Face features: the cell pixels mapped through the same transform.
    for colour, px in features:
        if isinstance(px, Face):
            put(grid, colour, px.pixels(tf))
        else:
            put(grid, colour, [tf.to_cell(c + 0.5, r + 0.5) for (c, r) in px])
    return [[PALE_GREEN if v == WHITE else v for v in row] for row in grid]


def draw_icon():
    """A white bear's face seen from the front, 32 x 32, on a transparent
    square."""
    N, K, W, G, S, R, D = ".", "#", "w", "g", "s", "r", "d"
    g = [[N] * 32 for _ in range(32)]

    def disc(cx, cy, rx, ry, colour, deg=0.0):
        e = Ellipse(cx, cy, rx, ry, deg)
        for r in range(32):
            for c in range(32):
                if e.inside(c + 0.5, r + 0.5):
                    g[r][c] = colour

    # Ears: black rim, silver just inside it, grey inner circle, black centre.
    for cx in (6.0, 26.0):
        disc(cx, 6.5, 5.6, 5.6, K)
        disc(cx, 6.5, 4.6, 4.6, S)
        disc(cx, 6.5, 3.8, 3.8, W)
        disc(cx, 6.5, 2.6, 2.6, G)
        disc(cx, 6.5, 1.5, 1.5, K)
    # The round head.
    disc(16.0, 17.5, 14.4, 13.9, K)
    disc(16.0, 17.5, 13.3, 12.8, W)
    # The face, drawn by hand over the white head: brows, large eyes with
    # grey irises, the black muzzle with whisker marks, and the wide-open
    # mouth with its red tongue edged in dark red. ' ' keeps what is below.
    face = [
        # 0         1         2         3
        # 01234567890123456789012345678901
        "                                ",  # 6
        "         ####      ####         ",  # 7
        "        #    #    #    #        ",  # 8
        "                                ",  # 9
        "         ####      ####         ",  # 10
        "        #wwww#    #wwww#        ",  # 11
        "        #wggw#    #wggw#        ",  # 12
        "        #g##g#    #g##g#        ",  # 13
        "        #g##g#    #g##g#        ",  # 14
        "        #wggw#    #wggw#        ",  # 15
        "        #wwww#    #wwww#        ",  # 16
        "         ####      ####         ",  # 17
        "             ######             ",  # 18
        "      #       ####       #      ",  # 19
        "        #      ##      #         ",  # 20
        "      #        ##        #      ",  # 21
        "            ########            ",  # 22
        "           #dddddddd#           ",  # 23
        "          #ddrrrrrrdd#          ",  # 24
        "          #drrrrrrrrd#          ",  # 25
        "          #drrrrrrrrd#          ",  # 26
        "           #drrrrrrd#           ",  # 27
        "            #dddddd#            ",  # 28
        "             ######             ",  # 29
    ]
    for r, text in enumerate(face):
        for c, ch in enumerate(text):
            if ch != " ":
                g[6 + r][c] = {"#": K, "w": W, "g": G, "r": R, "d": D}[ch]
    return ["".join(row) for row in g]


# The window icon's colours, by their characters in assets/window_icon.xpm.
ICON_COLOURS = [("#", "#000000"), ("w", "#FFFFFF"), ("g", "#808080"), ("s", "#C0C0C0"),
                ("r", "#FF0000"), ("d", "#800000")]
# Where two of them meet, a pixel of the large icon takes one of three steps
# between them (a quarter, a half, three quarters of the way from the first
# to the second), each with a capital letter of its own.
ICON_EDGES = [("#", "w", "ABC"), ("#", "g", "DEF"), ("#", "s", "GHI"), ("g", "w", "JKL"),
              ("s", "w", "MNO"), ("#", "d", "PQR"), ("d", "r", "STU")]
# The opacity of a pixel of the large icon: the sixteenths of it that the
# face covers, '.' none, '1' to 'f' one to fifteen, '#' all.
OPACITY_CHARS = ".123456789abcdef#"
LARGE_ICON = 256
LARGE_ICON_SAMPLES = 4  # a pixel is sampled 4 x 4 times


def icon_face():
    """The window icon's face as shapes, back to front, in the coordinates of
    the 32 x 32 icon (a pixel is a unit square, y down): sampled at the pixel
    centres they give the icon exactly (main checks this), and drawn larger
    they give the same face with smooth edges. The left half is given; the
    right half is its mirror image about x = 16."""
    K, W, G, S, R, D = "#", "w", "g", "s", "r", "d"
    shapes = []
    for cx in (6.0, 26.0):  # the ears, as draw_icon draws them
        for radius, colour in ((5.6, K), (4.6, S), (3.8, W), (2.6, G), (1.5, K)):
            shapes.append((Ellipse(cx, 6.5, radius, radius), colour))
    shapes.append((Ellipse(16.0, 17.5, 14.4, 13.9), K))
    shapes.append((Ellipse(16.0, 17.5, 13.3, 12.8), W))
    for side in (1, -1):
        def mx(x):
            return 16 + side * (x - 16)
        eye = mx(11)
        # The brow: an arch one pixel wide over the eye.
        half = math.radians(43.6)
        shapes.append((Arc(eye, 11.125, 3.625, -math.pi / 2 - half, -math.pi / 2 + half, 1.0), K))
        # The eye: a rounded square outlined in black, the grey iris touching
        # its sides, the black pupil.
        shapes.append((RoundRect(eye - 3, 10, eye + 3, 18, 2.0), K))
        shapes.append((RoundRect(eye - 2, 11, eye + 2, 17, 1.0), W))
        shapes.append((Ellipse(eye, 14, 2.0, 2.0), G))
        shapes.append((Ellipse(eye, 14, 1.05, 1.05), K))
        # Three whisker dots beside the muzzle.
        for (x, y) in ((6.5, 19.5), (8.5, 20.5), (6.5, 21.5)):
            shapes.append((Ellipse(mx(x), y, 0.55, 0.55), K))
    # The nose, a rounded triangle, and the line down to the mouth.
    shapes.append((RoundPolygon([(13.5, 18.5), (18.5, 18.5), (16, 20.55)], 0.5), K))
    shapes.append((RoundRect(15, 19, 17, 22.3, 0.3), K))
    # The open mouth: black edge, dark red inside, the red tongue.
    shapes.append((Ellipse(16, 25.7, 5.8, 4.3), K))
    shapes.append((Ellipse(16, 25.8, 4.9, 3.3), D))
    shapes.append((Ellipse(16, 26.0, 4.1, 2.2), R))
    return shapes


def sample_face(shapes, n):
    """The face sampled on an n x n grid over the icon: the character of the
    last shape at each sample's centre, '.' outside them all. The right half
    mirrors the left, so the face stays symmetric to the pixel."""
    unit = n / 32.0
    grid = [["."] * n for _ in range(n)]
    for shape, colour in shapes:
        x0, y0, x1, y1 = bounds(shape)
        for row in range(max(0, int(y0 * unit) - 1), min(n, int(y1 * unit) + 2)):
            y = (row + 0.5) / unit
            line = grid[row]
            for col in range(max(0, int(x0 * unit) - 1), min(n // 2, int(x1 * unit) + 2)):
                if shape.inside((col + 0.5) / unit, y):
                    line[col] = colour
    for line in grid:
        line[n // 2:] = line[:n // 2][::-1]
    return grid


def rgb_of(value):
    return tuple(int(value[i:i + 2], 16) for i in (1, 3, 5))


def icon_large_palette():
    """The large icon's colours: the window icon's, then the steps between
    two of them, as (char, "#RRGGBB"). A step that is already a colour of
    the list (half way from black to white is the icon's grey) keeps that
    colour's character."""
    rgb = {ch: rgb_of(v) for ch, v in ICON_COLOURS}
    palette = [(".", "None")] + ICON_COLOURS
    for a, b, steps in ICON_EDGES:
        for k, ch in enumerate(steps, 1):
            mix = "#%02X%02X%02X" % tuple(int(math.floor(p + (q - p) * k / 4 + 0.5)) for p, q in zip(rgb[a], rgb[b]))
            if all(value != mix for _, value in palette):
                palette.append((ch, mix))
    return palette


def draw_icon_large():
    """The face at 256 x 256: (colour rows, opacity rows). Each pixel's colour
    is the palette colour nearest to the mean of the samples inside the face;
    its opacity, the share of its samples inside."""
    n = LARGE_ICON * LARGE_ICON_SAMPLES
    grid = sample_face(icon_face(), n)
    palette = [(ch, rgb_of(v)) for ch, v in icon_large_palette() if v != "None"]
    rgb = dict(palette)
    colour_rows, opacity_rows = [], []
    for y in range(LARGE_ICON):
        colours, opacities = [], []
        for x in range(LARGE_ICON):
            inside = [grid[y * LARGE_ICON_SAMPLES + dy][x * LARGE_ICON_SAMPLES + dx]
                      for dy in range(LARGE_ICON_SAMPLES) for dx in range(LARGE_ICON_SAMPLES)]
            inside = [ch for ch in inside if ch != "."]
            opacities.append(OPACITY_CHARS[len(inside)])
            if not inside:
                colours.append(".")
                continue
            mean = [sum(rgb[ch][i] for ch in inside) / len(inside) for i in range(3)]
            colours.append(min(palette, key=lambda e: sum((e[1][i] - mean[i]) ** 2 for i in range(3)))[0])
        colour_rows.append("".join(colours))
        opacity_rows.append("".join(opacities))
    return colour_rows, opacity_rows


def check_icon_face():
    """The shapes of the large face, sampled at the centres of the 32 x 32
    icon's pixels, must give the icon itself; else they drew another face."""
    grid = sample_face(icon_face(), 32)
    small = draw_icon()
    wrong = [(c, r) for r in range(32) for c in range(32) if grid[r][c] != small[r][c]]
    if wrong:
        raise SystemExit("the large icon's shapes differ from the 32 x 32 icon at %s" % wrong[:10])


def write(name, w, h, colours, rows, comment, symbol=None):
    with open(os.path.join(ASSETS, name + ".xpm"), "w") as fh:
        fh.write(xpm(symbol or name, w, h, colours, rows, comment))


POSES = [
    "standing upright in profile, feet together, arms down",
    "long stride, leaning forward, both arms forward showing the backs of the paws",
    "long stride, the near arm reaching forward with its light pad showing",
    "short stride, the near paw forward at the waist with its pad showing",
    "short stride, the near paw forward showing its back",
    "tripping: pitched forward, arms out ahead, dazed cross eye, mouth open",
    "lying flat on its front, face hidden, legs to the left",
    "pushing up on all fours, the head low at the right",
    "half risen, crouched and bent forward, dazed",
    "standing, the head turned to face the viewer",
    "standing, the head turned away: the back of the head",
    "standing, facing the viewer with closed smiling eyes, waving",
]


def main():
    check = "--check" in sys.argv
    cells = {}
    for f in sorted(frames()):
        cells[f] = draw_cell(f)
        print("frame", f, extent(cells[f]))
    check_icon_face()
    print("the large icon's shapes give the 32 x 32 icon")
    if check:
        return
    # The sheets are kept a frame to a file, 85 characters a row, so that
    # each frame can be read and edited as a picture; the build lays them
    # side by side.
    frames_dir = os.path.join(ASSETS, "frames")
    os.makedirs(frames_dir, exist_ok=True)
    for f in range(12):
        grid = cells[f]
        colour_rows = ["".join(SHEET_COLOURS[v][0] for v in row) for row in grid]
        mask_rows = ["".join("." if v == WHITE else "#" for v in row) for row in grid]
        write(os.path.join("frames", "colour_%02d" % f), CELL, CELL, SHEET_COLOURS, colour_rows,
              "frame %d of the colour sheet (columns %d to %d): %s" % (f, 85 * f, 85 * f + 84, POSES[f]),
              symbol="colour_%02d" % f)
        write(os.path.join("frames", "mask_%02d" % f), CELL, CELL, [("#", "#000000"), (".", "#FFFFFF")],
              mask_rows, "frame %d of the mask sheet: black exactly where the colour frame is not white" % f,
              symbol="mask_%02d" % f)

    unused = [(ch, "#FFFFFF") for ch in "abcdefghijklmnop"]
    d1 = draw_dialog(0, (15, 35, 0, 48), feet_dx=2.0)
    chars1 = {BLACK: "#", BROWN: "x", TAN: "+", PALE_GREEN: ","}
    write("dialog_picture1", DIALOG, DIALOG,
          [("#", "#000000"), ("x", "#A5845A"), ("+", "#BDA573"), (",", "#D6F7A5")] + unused[:12],
          ["".join(chars1[v] for v in row) for row in d1],
          "the small bear standing, facing left, on pale green")
    d2 = draw_dialog(2, (9, 41, 1, 48), narrow=True)
    chars2 = {BLACK: "#", BROWN: "x", TAN: "+", LIGHT: "=", PALE_GREEN: ","}
    write("dialog_picture2", DIALOG, DIALOG,
          [("#", "#000000"), ("x", "#A5845A"), ("+", "#BDA573"), ("=", "#D6B584"), (",", "#D6F7A5")] + unused[:11],
          ["".join(chars2[v] for v in row) for row in d2],
          "the small bear striding, facing left, its near paw raised with the pad showing, on pale green")
    write("window_icon", 32, 32,
          [(".", "None"), ("#", "#000000"), ("w", "#FFFFFF"), ("g", "#808080"), ("s", "#C0C0C0"),
           ("r", "#FF0000"), ("d", "#800000")],
          draw_icon(), "a white bear's face; the corners outside the round head are transparent")
    colour_rows, opacity_rows = draw_icon_large()
    write("window_icon_256", LARGE_ICON, LARGE_ICON, icon_large_palette(), colour_rows,
          ["the window icon's face drawn at 256 x 256 from the same shapes, for the icon file's",
           "largest image; A to U are the steps where two colours meet, '.' is where",
           "window_icon_256_alpha.xpm says the face covers nothing"])
    write("window_icon_256_alpha", LARGE_ICON, LARGE_ICON,
          [(ch, "#%02X%02X%02X" % ((255 - int(math.floor(255 * k / 16 + 0.5)),) * 3))
           for k, ch in enumerate(OPACITY_CHARS)], opacity_rows,
          ["the opacity of window_icon_256.xpm: how much of each pixel the face covers, in",
           "sixteenths ('.' none, '1' to 'f', '#' all), drawn as grey (opacity 255 minus the grey level)"])
    write("pointer_picture", 32, 32, [(".", "None")], ["." * 32] * 32,
          "the saver window's mouse pointer: every pixel transparent, so it draws nothing")
    write("background_design", 30, 30, [("#", "#000000")], ["#" * 30] * 30,
          "the background buffer's design picture: every pixel black")


if __name__ == "__main__":
    main()
