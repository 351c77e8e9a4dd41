#!/usr/bin/env python3
"""Draws the setup programs' pictures at build time: the installer's skin table, its localised pictures and the
uninstaller's table. Flat shapes in the setup's blue. Python 3's standard library only (PNG through zlib).

    make_pictures.py SET FOLDER NAME...

SET is "installer-skin", "installer-loc", "uninstaller-skin", "installer-icon" or "uninstaller-icon"; every
picture of the set is written into FOLDER as a PNG file (the icon sets: one Windows icon file, 16, 32 and 48
pixels, 32-bit colour with an AND mask), and NAME... must be exactly the set's file names (the build's table lists them, so a picture is
never left out of it or embedded when no longer drawn). Other files in FOLDER are removed.

Each picture has the pixel size its window lays out by (buttons and pixmap items take the size of their image).
The bytes depend only on this script: the same input draws the same files, so builds are reproducible.
"""
import math
import os
import struct
import sys
import zlib

BLUE = (66, 147, 210)
BLUE_LIGHT = (104, 172, 226)
BLUE_DARK = (40, 112, 172)
GREY = (200, 205, 210)
WHITE = (255, 255, 255)
# Sub-rows per pixel row when a shape's coverage is measured (across a row, coverage is exact).
SUBROWS = 4


# ---- a small canvas: premultiplied RGBA floats, shapes painted with anti-aliased edges ------------------------

class Canvas:
    """width x height pixels, each [r, g, b, a] premultiplied, 0..255 floats; starts transparent."""

    def __init__(self, width, height, fill=None):
        self.width, self.height = width, height
        self.px = [[0.0, 0.0, 0.0, 0.0] for _ in range(width * height)]
        if fill is not None:
            self.rect(0, 0, width, height, fill)

    def paint(self, spans_at, top, bottom, color):
        """Paints the opaque color over the area whose spans on a horizontal line y are spans_at(y) (a list of [x0, x1)
        intervals), between the lines top and bottom; each pixel takes the colour by its covered fraction."""
        target = (float(color[0]), float(color[1]), float(color[2]), 255.0)
        y0, y1 = max(0, int(math.floor(top))), min(self.height, int(math.ceil(bottom)))
        for y in range(y0, y1):
            cover = [0.0] * self.width
            touched = False
            for sub in range(SUBROWS):
                for x0, x1 in spans_at(y + (sub + 0.5) / SUBROWS):
                    x0, x1 = max(0.0, x0), min(float(self.width), x1)
                    if x1 <= x0:
                        continue
                    touched = True
                    first, last = int(math.floor(x0)), int(math.ceil(x1)) - 1
                    for x in range(first, last + 1):
                        cover[x] += (min(x1, x + 1.0) - max(x0, float(x))) / SUBROWS
            if not touched:
                continue
            row = y * self.width
            for x, c in enumerate(cover):
                if c <= 0.0:
                    continue
                # The colours are opaque: a covered fraction c takes c of the colour and keeps 1 - c of what
                # was there (premultiplied, so a transparent pixel gets the colour at alpha c).
                if c >= 1.0:
                    self.px[row + x] = list(target)
                    continue
                p = self.px[row + x]
                for i in range(4):
                    p[i] += (target[i] - p[i]) * c

    # Shapes, in pixel coordinates: (x0, y0) is the top-left corner of the area, (x1, y1) its bottom-right one.

    def rect(self, x0, y0, x1, y1, color):
        if all(float(v).is_integer() for v in (x0, y0, x1, y1)):
            # On whole pixels: every pixel inside is covered, nothing to measure.
            x0, x1 = max(0, int(x0)), min(self.width, int(x1))
            for y in range(max(0, int(y0)), min(self.height, int(y1))):
                row = y * self.width
                for x in range(x0, x1):
                    self.px[row + x] = [float(color[0]), float(color[1]), float(color[2]), 255.0]
            return
        self.paint(lambda y: [(x0, x1)] if y0 <= y < y1 else [], y0, y1, color)

    def rounded(self, x0, y0, x1, y1, radius, color):
        def spans(y):
            if not y0 <= y < y1:
                return []
            t = max(y0 + radius - y, y - (y1 - radius), 0.0)
            inset = radius - math.sqrt(max(radius * radius - t * t, 0.0)) if t > 0 else 0.0
            return [(x0 + inset, x1 - inset)]
        self.paint(spans, y0, y1, color)

    def ellipse(self, x0, y0, x1, y1, color, ring=None):
        """A filled ellipse in the box; with ring, only a band that wide inside its edge."""
        self.paint(lambda y: ellipse_spans(x0, y0, x1, y1, y, ring), y0, y1, color)

    def polygon(self, points, color):
        ys = [p[1] for p in points]
        self.paint(lambda y: polygon_spans(points, y), min(ys), max(ys), color)

    def line(self, x0, y0, x1, y1, width, color):
        """A straight stroke of the given width between two points, with square-cut ends."""
        length = math.hypot(x1 - x0, y1 - y0)
        nx, ny = -(y1 - y0) / length * width / 2, (x1 - x0) / length * width / 2
        self.polygon([(x0 + nx, y0 + ny), (x1 + nx, y1 + ny), (x1 - nx, y1 - ny), (x0 - nx, y0 - ny)], color)

    def png(self):
        """The picture as PNG bytes: 8-bit RGBA, not interlaced, rows unfiltered, no ancillary chunks."""
        raw = bytearray()
        for y in range(self.height):
            raw.append(0)
            for p in self.px[y * self.width:(y + 1) * self.width]:
                a = p[3]
                if a >= 255.0:
                    raw += bytes((int(p[0] + 0.5), int(p[1] + 0.5), int(p[2] + 0.5), 255))
                elif a <= 0.0:
                    raw += b"\0\0\0\0"
                else:
                    # Back from premultiplied to straight colour.
                    raw += bytes([min(255, int(c * 255.0 / a + 0.5)) for c in p[:3]] + [int(a + 0.5)])

        def chunk(kind, data):
            return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
        header = struct.pack(">IIBBBBB", self.width, self.height, 8, 6, 0, 0, 0)
        return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(raw), 9)) +
                chunk(b"IEND", b""))


    def ico_image(self):
        """The picture as one icon image: a BITMAPINFOHEADER of twice the height, 32-bit BGRA rows bottom-up in
        straight colour, then the 1-bit AND mask (set where the picture is fully transparent)."""
        header = struct.pack("<IiiHHIIiiII", 40, self.width, self.height * 2, 1, 32, 0, 0, 0, 0, 0, 0)
        colour, mask = bytearray(), bytearray()
        stride = (self.width + 31) // 32 * 4
        for y in reversed(range(self.height)):
            row = bytearray(stride)
            for x in range(self.width):
                p = self.px[y * self.width + x]
                a = p[3]
                if a <= 0.0:
                    colour += b"\0\0\0\0"
                    row[x // 8] |= 0x80 >> (x % 8)
                else:
                    rgb = [min(255, int(c * 255.0 / a + 0.5)) for c in p[:3]]
                    colour += bytes((rgb[2], rgb[1], rgb[0], min(255, int(a + 0.5))))
            mask += row
        return header + bytes(colour) + bytes(mask)


class Icon:
    """A Windows icon file of several sizes of one drawing (draw(size) gives a Canvas of that size)."""

    def __init__(self, draw, sizes=(16, 32, 48)):
        self.images = [draw(s) for s in sizes]

    def png(self):
        """The icon file's bytes (named as the pictures' writer asks for them)."""
        data = [c.ico_image() for c in self.images]
        out = struct.pack("<HHH", 0, 1, len(data))
        offset = 6 + 16 * len(data)
        for c, d in zip(self.images, data):
            out += struct.pack("<BBBBHHII", c.width % 256, c.height % 256, 0, 0, 1, 32, len(d), offset)
            offset += len(d)
        return out + b"".join(data)


def ellipse_spans(x0, y0, x1, y1, y, ring=None):
    cx, cy, a, b = (x0 + x1) / 2, (y0 + y1) / 2, (x1 - x0) / 2, (y1 - y0) / 2
    if a <= 0 or b <= 0 or abs(y - cy) >= b:
        return []
    half = a * math.sqrt(1 - ((y - cy) / b) ** 2)
    if not ring:
        return [(cx - half, cx + half)]
    inner = ellipse_spans(x0 + ring, y0 + ring, x1 - ring, y1 - ring, y)
    if not inner:
        return [(cx - half, cx + half)]
    return [(cx - half, inner[0][0]), (inner[0][1], cx + half)]


def polygon_spans(points, y):
    """Where the line y crosses the polygon's inside (even-odd rule)."""
    crossings = []
    for (xa, ya), (xb, yb) in zip(points, points[1:] + points[:1]):
        if (ya <= y < yb) or (yb <= y < ya):
            crossings.append(xa + (y - ya) * (xb - xa) / (yb - ya))
    crossings.sort()
    return list(zip(crossings[0::2], crossings[1::2]))


# ---- the pictures ------------------------------------------------------------------------------------------

def rounded(w, h, fill, radius=4, outline=None):
    c = Canvas(w, h)
    if outline:
        c.rounded(0, 0, w, h, radius, outline)
        c.rounded(1, 1, w - 1, h - 1, max(radius - 1, 0), fill)
    else:
        c.rounded(0, 0, w, h, radius, fill)
    return c


def solid(w, h, color):
    return Canvas(w, h, color)


def panel(w, h, band):
    """A white panel with a coloured band on top and a thin grey frame."""
    c = Canvas(w, h, WHITE)
    c.rect(0, 0, w, band, BLUE)
    for box in ((0, 0, w, 1), (0, h - 1, w, h), (0, 0, 1, h), (w - 1, 0, w, h)):
        c.rect(*box, GREY)
    return c


def close_icon(color, back):
    c = Canvas(30, 30, back)
    c.line(10, 10, 20, 20, 2, color)
    c.line(20, 10, 10, 20, 2, color)
    return c


def min_icon(color, back):
    c = Canvas(30, 30, back)
    c.rect(10, 15, 20, 17, color)
    return c


def arrow(color, expand):
    c = Canvas(16, 16)
    for box in ((1, 1, 15, 2), (1, 14, 15, 15), (1, 1, 2, 15), (14, 1, 15, 15)):
        c.rect(*box, color)
    c.polygon([(4, 6), (12, 6), (8, 11)] if expand else [(4, 10), (12, 10), (8, 5)], color)
    return c


def install_button(fill, ring):
    c = Canvas(183, 163)
    c.ellipse(8, 8, 175, 155, ring)
    c.ellipse(16, 16, 167, 147, fill)
    # a download arrow
    c.rect(83, 45, 100, 85, WHITE)
    c.polygon([(64, 82), (119, 82), (91, 112)], WHITE)
    c.rect(62, 118, 121, 124, WHITE)
    return c


def picture(w, h, top, bottom, shapes):
    """A vertical gradient with a few light shapes."""
    c = Canvas(w, h)
    for y in range(h):
        t = y / max(h - 1, 1)
        c.rect(0, y, w, y + 1, tuple(int(top[i] + (bottom[i] - top[i]) * t) for i in range(3)))
    for kind, box, color in shapes:
        (c.ellipse if kind == "o" else c.rect)(*box, color)
    return c


def installer_skin():
    return {
        "button_click.png": lambda: rounded(37, 30, BLUE_DARK),
        "button_hover.png": lambda: rounded(37, 30, BLUE_LIGHT),
        "button_normal.png": lambda: rounded(37, 30, BLUE),
        "button_disable.png": lambda: rounded(37, 30, GREY),
        "button_click_custom.png": lambda: rounded(43, 36, BLUE_DARK, 6),
        "button_hover_custom.png": lambda: rounded(43, 36, BLUE_LIGHT, 6),
        "button_normal_custom.png": lambda: rounded(43, 36, BLUE, 6),
        "button_disable_custom.png": lambda: rounded(11, 28, GREY, 3),
        "hover_close.png": lambda: close_icon(WHITE, (232, 80, 64)),
        "normal_close.png": lambda: close_icon((120, 130, 140), None),
        "press_close.png": lambda: close_icon(WHITE, (190, 52, 40)),
        "progressbar.png": lambda: solid(24, 2, BLUE),
        "progressbar_bk.png": lambda: solid(34, 2, (225, 230, 235)),
        "Talvo.png": lambda: picture(520, 276, (52, 132, 200), (120, 190, 240),
                                     [("o", (190, 58, 331, 199), WHITE), ("o", (215, 83, 306, 174), BLUE)]),
        "prompt_bk.png": lambda: panel(340, 200, 4),
        "min_press.png": lambda: min_icon(WHITE, BLUE_DARK),
        "min_normal.png": lambda: min_icon((120, 130, 140), None),
        "min_hover.png": lambda: min_icon(WHITE, BLUE_LIGHT),
        "customize_expand.png": lambda: arrow(BLUE, True),
        "customize_expand_hover.png": lambda: arrow(BLUE_LIGHT, True),
        "customize_expand_click.png": lambda: arrow(BLUE_DARK, True),
        "customize_collapse.png": lambda: arrow(BLUE, False),
        "customize_collapse_hover.png": lambda: arrow(BLUE_LIGHT, False),
        "customize_collapse_click.png": lambda: arrow(BLUE_DARK, False),
        "switch_in_decompress_background_zh-CN.png": lambda: picture(
            440, 279, (236, 245, 252), (200, 226, 246), [("o", (170, 60, 271, 161), BLUE)]),
        "switch_in_decompress_background_2_zh-CN.png": lambda: picture(
            440, 279, (240, 250, 240), (196, 232, 200), [("r", (160, 60, 281, 161), (70, 170, 90))]),
        "switch_in_decompress_background_3_zh-CN.png": lambda: picture(
            440, 279, (252, 246, 236), (246, 226, 196), [("o", (170, 60, 271, 161), (220, 150, 60))]),
        "background.png": lambda: picture(520, 326, (236, 245, 252), (255, 255, 255), []),
        "install_normal.png": lambda: install_button(BLUE, (214, 232, 246)),
        "install_hover.png": lambda: install_button(BLUE_LIGHT, (214, 232, 246)),
        "install_down.png": lambda: install_button(BLUE_DARK, (214, 232, 246)),
        "install_disable.png": lambda: install_button(GREY, (236, 238, 240)),
        "protocol_frame.png": lambda: rounded(35, 63, WHITE, 4, outline=GREY),
        "line.png": lambda: solid(19, 1, (225, 230, 235)),
        "title.png": lambda: rounded(35, 10, BLUE, 2),
        "cancel_disable.png": lambda: rounded(39, 30, GREY),
        "cancel_down.png": lambda: rounded(39, 30, (130, 140, 150)),
        "cancel_hover.png": lambda: rounded(39, 30, (180, 188, 196)),
        "cancel_normal.png": lambda: rounded(39, 30, (160, 168, 176)),
        "browser_click.png": lambda: rounded(10, 24, (200, 204, 208), 2, outline=(150, 156, 162)),
        "browser_hover.png": lambda: rounded(10, 24, (236, 240, 244), 2, outline=BLUE),
        "browser_normal.png": lambda: rounded(10, 24, (246, 247, 248), 2, outline=(180, 186, 192)),
    }


def uninstaller_skin():
    skin = installer_skin()
    names = ["button_click.png", "button_hover.png", "button_normal.png", "hover_close.png", "normal_close.png",
             "press_close.png", "background.png", "button_disable.png", "progressbar.png", "progressbar_bk.png",
             "min_press.png", "min_normal.png", "min_hover.png", "title.png", "prompt_bk.png", "cancel_disable.png",
             "cancel_down.png", "cancel_hover.png", "cancel_normal.png"]
    pics = {n: skin[n] for n in names}

    def bin_picture(color):
        c = Canvas(240, 250)
        c.rect(60, 70, 181, 241, color)
        c.rect(50, 52, 191, 65, color)
        return c

    def check_mark(w, h, color):
        c = Canvas(w, h)
        c.ellipse(10, 10, w - 10, h - 10, color)
        points = [(w * 0.3, h * 0.52), (w * 0.45, h * 0.68), (w * 0.72, h * 0.36)]
        for (xa, ya), (xb, yb) in zip(points, points[1:]):
            c.line(xa, ya, xb, yb, 10, WHITE)
        return c

    def busy(w, h, color):
        c = Canvas(w, h)
        c.ellipse(10, 10, w - 10, h - 10, color, ring=12)
        c.rect(w // 2 - 4, 30, w // 2 + 5, h // 2 + 1, color)
        c.rect(w // 2 - 4, h // 2 - 4, w // 2 + 35, h // 2 + 5, color)
        return c

    def warning(w, h, color):
        """A round sign with an exclamation mark: the end of a refused or incomplete uninstall."""
        c = Canvas(w, h)
        c.ellipse(10, 10, w - 10, h - 10, color)
        c.rect(w // 2 - 6, h // 4, w // 2 + 6, h * 3 // 5, WHITE)
        c.ellipse(w // 2 - 8, h * 2 // 3, w // 2 + 8, h * 2 // 3 + 16, WHITE)
        return c

    pics["retry_icon.png"] = lambda: busy(64, 64, BLUE)
    pics["recycle.png"] = lambda: bin_picture((226, 236, 244))
    pics["confirm_uninstall.png"] = lambda: busy(182, 157, BLUE)
    pics["uninstall_done.png"] = lambda: check_mark(162, 156, (70, 170, 90))
    pics["uninstall_failed.png"] = lambda: warning(162, 156, (200, 64, 40))
    pics["uninstalling.png"] = lambda: busy(176, 157, BLUE)
    return pics


def installer_loc():
    return {
        "switch_in_decompress_zh-CN.png": lambda: picture(480, 246, (236, 245, 252), (200, 226, 246), []),
        "switch_in_decompress_2_zh-CN.png": lambda: picture(480, 246, (240, 250, 240), (196, 232, 200), []),
        "switch_in_decompress_3_zh-CN.png": lambda: picture(480, 246, (252, 246, 236), (246, 226, 196), []),
    }


def program_icon(size, mark):
    """A blue rounded square with a white mark: "install" a downward arrow over a bar, "uninstall" a bin."""
    c = Canvas(size, size)
    c.rounded(0, 0, size, size, size / 5.0, BLUE)
    u = size / 16.0
    if mark == "install":
        c.rect(7 * u, 3 * u, 9 * u, 9 * u, WHITE)
        c.polygon([(4 * u, 8 * u), (12 * u, 8 * u), (8 * u, 12 * u)], WHITE)
        c.rect(4 * u, 12.5 * u, 12 * u, 13.5 * u, WHITE)
    else:
        c.rect(4 * u, 3.5 * u, 12 * u, 5 * u, WHITE)
        c.rect(5 * u, 6 * u, 11 * u, 13 * u, WHITE)
    return c


def installer_icon():
    return {"talvosetup.ico": lambda: Icon(lambda s: program_icon(s, "install"))}


def uninstaller_icon():
    return {"uninstall.ico": lambda: Icon(lambda s: program_icon(s, "uninstall"))}


SETS = {"installer-skin": installer_skin, "installer-loc": installer_loc, "uninstaller-skin": uninstaller_skin,
        "installer-icon": installer_icon, "uninstaller-icon": uninstaller_icon}


def write_if_changed(path, data):
    """Leaves a file with the same bytes untouched, so an unchanged picture does not rebuild its table."""
    try:
        with open(path, "rb") as f:
            if f.read() == data:
                return
    except OSError:
        pass
    tmp = path + ".tmp"
    with open(tmp, "wb") as f:
        f.write(data)
    os.replace(tmp, path)


def main(argv):
    if len(argv) < 3 or argv[1] not in SETS:
        sys.stderr.write("usage: make_pictures.py {%s} FOLDER NAME...\n" % "|".join(sorted(SETS)))
        return 2
    pictures = SETS[argv[1]]()
    folder, names = argv[2], argv[3:]
    if sorted(names) != sorted(pictures):
        sys.stderr.write("make_pictures.py: the build lists %s but the set %s draws %s\n"
                         % (sorted(names), argv[1], sorted(pictures)))
        return 1
    os.makedirs(folder, exist_ok=True)
    # The folder is the set's alone (its table embeds every file in it): anything else in it goes.
    for old in sorted(os.listdir(folder)):
        if old not in pictures and os.path.isfile(os.path.join(folder, old)):
            os.remove(os.path.join(folder, old))
    for name in names:
        write_if_changed(os.path.join(folder, name), pictures[name]().png())
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
