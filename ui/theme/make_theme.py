#!/usr/bin/env python3
"""Draws the framework's theme pictures (ui/theme/gui/*.png): plain, flat skins in one blue accent.

Run it after changing a picture here; the PNG files it writes are committed (the test theme_pictures checks that
they are what this script draws), and the build embeds the folder as the "dll:///theme/gui" table. Shapes are
anti-aliased by supersampling; Pillow (Debian's python3-pil) writes the PNG files.

    make_theme.py [OUTPUT_FOLDER]     (default: ui/theme/gui)
"""
import math
import os
import sys

from PIL import Image

ACCENT = (45, 140, 240)
ACCENT_LIGHT = (88, 166, 246)
ACCENT_DARK = (28, 108, 196)
WHITE = (255, 255, 255)
SS = 4  # supersampling per axis


def write_png(path, w, h, pixels):
    """pixels: list of rows of (r, g, b, a) tuples, straight alpha."""
    raw = bytes(v for row in pixels for px in row for v in px)
    # Fixed encoder settings and no metadata, so the same pictures always give the same bytes.
    Image.frombytes("RGBA", (w, h), raw).save(path, format="PNG", compress_level=9)


class Canvas:
    def __init__(self, w, h):
        self.w, self.h = w, h
        # premultiplied floats 0..1
        self.px = [[(0.0, 0.0, 0.0, 0.0) for _ in range(w)] for _ in range(h)]

    def blend(self, x, y, color, alpha, cover):
        if cover <= 0:
            return
        a = alpha / 255.0 * min(cover, 1.0)
        r, g, b = (c / 255.0 * a for c in color)
        dr, dg, db, da = self.px[y][x]
        k = 1.0 - a
        self.px[y][x] = (r + dr * k, g + dg * k, b + db * k, a + da * k)

    def shape(self, inside, color, alpha=255, shade=None):
        """inside(x, y) -> bool on continuous coordinates; shade(y) -> colour overrides color."""
        for y in range(self.h):
            for x in range(self.w):
                n = 0
                for sy in range(SS):
                    for sx in range(SS):
                        if inside(x + (sx + 0.5) / SS, y + (sy + 0.5) / SS):
                            n += 1
                if n:
                    self.blend(x, y, shade(y) if shade else color, alpha, n / (SS * SS))

    def round_rect(self, x0, y0, x1, y1, r, color, alpha=255, shade=None):
        def inside(x, y):
            if x < x0 or x > x1 or y < y0 or y > y1:
                return False
            cx = min(max(x, x0 + r), x1 - r)
            cy = min(max(y, y0 + r), y1 - r)
            return (x - cx) ** 2 + (y - cy) ** 2 <= r * r
        self.shape(inside, color, alpha, shade)

    def frame(self, x0, y0, x1, y1, r, border, fill, alpha=255, width=1.0, shade=None):
        """A rounded box with a border of the given width and an inner fill."""
        self.round_rect(x0, y0, x1, y1, r, border, alpha)
        self.round_rect(x0 + width, y0 + width, x1 - width, y1 - width, max(r - width, 0), fill, alpha, shade)

    def line(self, pts, width, color, alpha=255):
        hw = width / 2.0

        def dist(px, py, a, b):
            ax, ay = a
            bx, by = b
            dx, dy = bx - ax, by - ay
            t = ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)
            t = min(max(t, 0.0), 1.0)
            return math.hypot(px - ax - t * dx, py - ay - t * dy)

        segs = list(zip(pts, pts[1:]))
        self.shape(lambda x, y: any(dist(x, y, a, b) <= hw for a, b in segs), color, alpha)

    def circle(self, cx, cy, r, color, alpha=255):
        self.shape(lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r, color, alpha)

    def rows(self):
        out = []
        for row in self.px:
            o = []
            for r, g, b, a in row:
                if a <= 0:
                    o.append((0, 0, 0, 0))
                else:
                    o.append(tuple(int(round(min(c / a, 1.0) * 255)) for c in (r, g, b)) + (int(round(a * 255)),))
            out.append(o)
        return out


def gradient(top, bottom, h):
    def shade(y):
        t = y / max(h - 1, 1)
        return tuple(int(round(a + (b - a) * t)) for a, b in zip(top, bottom))
    return shade


def lighter(c, k):
    return tuple(int(round(v + (255 - v) * k)) for v in c)


def darker(c, k):
    return tuple(int(round(v * (1 - k))) for v in c)


def accent_button(w, h, base):
    c = Canvas(w, h)
    c.frame(0, 0, w, h, 3, darker(base, 0.15), base, shade=gradient(lighter(base, 0.12), base, h))
    return c


def plain_button(w, h, border, top, bottom):
    c = Canvas(w, h)
    c.frame(0, 0, w, h, 3, border, top, shade=gradient(top, bottom, h))
    return c


def checkbox(state, selected):
    c = Canvas(16, 16)
    if selected:
        base = {"normal": ACCENT, "hover": ACCENT_LIGHT, "pressdown": ACCENT_DARK, "disable": (170, 190, 214)}[state]
        c.frame(0.5, 0.5, 15.5, 15.5, 2.5, darker(base, 0.12), base)
        c.line([(4, 8.2), (6.8, 11), (12, 5.2)], 1.8, WHITE)
    else:
        border = {"normal": (160, 160, 160), "hover": ACCENT, "pressdown": ACCENT_DARK, "disable": (205, 205, 205)}
        fill = {"normal": WHITE, "hover": WHITE, "pressdown": (226, 236, 248), "disable": (240, 240, 240)}
        c.frame(0.5, 0.5, 15.5, 15.5, 2.5, border[state], fill[state])
    return c


def caption_button(glyph, state):
    c = Canvas(28, 24)
    if glyph == "close":
        bg = {"normal": None, "hover": (232, 17, 35), "down": (180, 12, 26)}[state]
    else:
        bg = {"normal": None, "hover": (226, 226, 226), "down": (200, 200, 200)}[state]
    ink = WHITE if (glyph == "close" and bg) else (80, 80, 80)
    if bg:
        c.round_rect(0, 0, 28, 24, 2, bg)
    if glyph == "close":
        c.line([(9.5, 7.5), (18.5, 16.5)], 1.3, ink)
        c.line([(18.5, 7.5), (9.5, 16.5)], 1.3, ink)
    elif glyph == "min":
        c.line([(9, 12.5), (19, 12.5)], 1.2, ink)
    elif glyph == "max":
        c.shape(lambda x, y: 9 <= x <= 19 and 7 <= y <= 17 and not (10.2 <= x <= 17.8 and 8.2 <= y <= 15.8), ink)
    elif glyph == "restore":
        def ring(x0, y0, x1, y1):
            return lambda x, y: x0 <= x <= x1 and y0 <= y <= y1 and not (x0 + 1.2 <= x <= x1 - 1.2 and y0 + 1.2 <= y <= y1 - 1.2)
        back, front = ring(11, 6, 20, 15), ring(8, 9, 17, 18)
        c.shape(lambda x, y: (back(x, y) and not (8 <= x <= 17 and 9 <= y <= 18)) or front(x, y), ink)
    return c


def edit(state):
    border = {"normal": (200, 200, 200), "hover": (150, 180, 214), "focus": ACCENT, "pressdown": ACCENT_DARK,
              "disable": (220, 220, 220)}[state]
    fill = (244, 244, 244) if state == "disable" else WHITE
    c = Canvas(20, 20)
    c.frame(0, 0, 20, 20, 2, border, fill)
    return c


def shadow():
    # 30 x 30, nine-grid margins 12, laid over the window with the window's edge 8 pixels in (the frame's
    # shadow margin) and its corners rounded by 5. The shadow lies only outside that edge, fading out over the
    # 8 pixels; under the window the picture is clear, because it is drawn above the window's content. Every
    # pixel outside keeps an alpha of at least 1: pixels of alpha 0 let the mouse through, and the outer
    # 4 pixels are the window's resize border.
    c = Canvas(30, 30)
    edge, radius, reach = 8.0, 5.0, 8.0
    for y in range(30):
        for x in range(30):
            px, py = x + 0.5, y + 0.5
            cx = min(max(px, edge + radius), 30 - edge - radius)
            cy = min(max(py, edge + radius), 30 - edge - radius)
            d = math.hypot(px - cx, py - cy) - radius
            if d <= 0:
                continue
            t = max(0.0, 1.0 - d / reach)
            c.px[y][x] = (0.0, 0.0, 0.0, max(1.0 / 255, 0.28 * t * t))
    return c


def app_icon(size):
    c = Canvas(size, size)
    k = size / 16.0
    c.round_rect(0, 0, size, size, 3.5 * k, ACCENT, shade=gradient(ACCENT_LIGHT, ACCENT_DARK, size))
    c.line([(4.5 * k, 4.8 * k), (11.5 * k, 4.8 * k)], 2.0 * k, WHITE)
    c.line([(8 * k, 4.8 * k), (8 * k, 12 * k)], 2.0 * k, WHITE)
    return c


def notice_icon():
    c = Canvas(32, 32)
    c.circle(16, 16, 15, (245, 166, 35))
    c.line([(16, 8), (16, 18.5)], 3.0, WHITE)
    c.circle(16, 23.5, 1.9, WHITE)
    return c


def soft_square(color, alpha):
    c = Canvas(24, 24)
    c.round_rect(0, 0, 24, 24, 4, color, alpha)
    return c


def mask(alpha):
    c = Canvas(30, 30)
    c.round_rect(0, 0, 30, 30, 4, (0, 0, 0), alpha)
    return c


def bar(w, h, color):
    c = Canvas(w, h)
    c.round_rect(0, 0, w, h, w / 2.0, color)
    return c


def theme():
    t = {
        "btn_4word_hover.png": accent_button(80, 30, ACCENT_LIGHT),
        "btn_4word_normal.png": accent_button(80, 30, ACCENT),
        "btn_4word_pushed.png": accent_button(80, 30, ACCENT_DARK),
        "button_disable.png": plain_button(40, 28, (215, 215, 215), (242, 242, 242), (236, 236, 236)),
        "button_focus.png": plain_button(40, 28, ACCENT, (255, 255, 255), (240, 240, 240)),
        "button_hover.png": plain_button(40, 28, (150, 180, 214), (255, 255, 255), (234, 242, 252)),
        "button_normal.png": plain_button(40, 28, (190, 190, 190), (255, 255, 255), (238, 238, 238)),
        "button_pressdown.png": plain_button(40, 28, ACCENT_DARK, (222, 232, 246), (232, 240, 250)),
        "checkbox_normal.png": checkbox("normal", False),
        "checkbox_selected.png": checkbox("normal", True),
        "head.png": app_icon(16),
        "icon.png": app_icon(32),
        "icon_background_hover.png": soft_square((255, 255, 255), 60),
        "icon_background_pressdown.png": soft_square((0, 0, 0), 40),
        "icon_notice.png": notice_icon(),
        "mask_dialog.png": mask(110),
        "mask_mainframe.png": mask(70),
        "mask_popup.png": mask(40),
        "shadow.png": shadow(),
        "scroll_bk.png": bar(8, 20, (232, 232, 232)),
        "slider_hover.png": bar(8, 30, (160, 160, 160)),
        "slider_normal.png": bar(8, 30, (192, 192, 192)),
        "slider_pressdown.png": bar(8, 30, (128, 128, 128)),
    }
    for state in ("normal", "hover", "pressdown", "disable"):
        t["checkbox_default_%s.png" % state] = checkbox(state, False)
        t["checkbox_selected_%s.png" % state] = checkbox(state, True)
    for glyph in ("close", "max", "min", "restore"):
        for state in ("normal", "hover", "down"):
            t["%s_%s.png" % (glyph, state)] = caption_button(glyph, state)
    for state in ("normal", "hover", "focus", "pressdown", "disable"):
        t["edit_%s.png" % state] = edit(state)
    return t


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "gui")
    os.makedirs(out, exist_ok=True)
    pictures = theme()
    for name, canvas in sorted(pictures.items()):
        write_png(os.path.join(out, name), canvas.w, canvas.h, canvas.rows())
    print("%d pictures in %s" % (len(pictures), out))


if __name__ == "__main__":
    main()
