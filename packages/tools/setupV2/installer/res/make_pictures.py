#!/usr/bin/env python3
"""Draws the setup programs' pictures: the installer's skin table (installer/res/skin), its localised pictures
(installer/res/loc) and the uninstaller's table (uninstaller/res/skin). Flat shapes in the setup's blue.

Run it after changing a picture here; the PNG files it writes are committed and embedded by the build. Each
picture has the pixel size its window lays out by (buttons and pixmap items take the size of their image).
Needs Pillow (Debian's python3-pil: run it with /usr/bin/python3).

    make_pictures.py [SETUPV2_FOLDER]     (default: the folder above installer/)
"""
import os
import sys

from PIL import Image, ImageDraw

BLUE = (66, 147, 210)
BLUE_LIGHT = (104, 172, 226)
BLUE_DARK = (40, 112, 172)
GREY = (200, 205, 210)
WHITE = (255, 255, 255)
SS = 4


def save(img, path):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    img.save(path, format="PNG", compress_level=9)


def smooth(w, h, paint, mode="RGBA", bg=(0, 0, 0, 0)):
    """Draws at SS x the size and scales down, so edges are anti-aliased."""
    big = Image.new(mode, (w * SS, h * SS), bg)
    paint(ImageDraw.Draw(big), SS)
    return big.resize((w, h), Image.LANCZOS)


def rounded(w, h, fill, radius=4, outline=None):
    def paint(d, s):
        d.rounded_rectangle([0, 0, w * s - 1, h * s - 1], radius=radius * s, fill=fill,
                            outline=outline, width=s if outline else 0)
    return smooth(w, h, paint)


def solid(w, h, color):
    return Image.new("RGBA", (w, h), color + (255,))


def panel(w, h, band):
    """A white panel with a coloured band on top and a thin grey frame."""
    img = Image.new("RGBA", (w, h), WHITE + (255,))
    d = ImageDraw.Draw(img)
    d.rectangle([0, 0, w - 1, band - 1], fill=BLUE + (255,))
    d.rectangle([0, 0, w - 1, h - 1], outline=GREY + (255,))
    return img


def close_icon(color, back):
    def paint(d, s):
        if back:
            d.rectangle([0, 0, 30 * s, 30 * s], fill=back)
        d.line([10 * s, 10 * s, 20 * s, 20 * s], fill=color, width=2 * s)
        d.line([20 * s, 10 * s, 10 * s, 20 * s], fill=color, width=2 * s)
    return smooth(30, 30, paint)


def min_icon(color, back):
    def paint(d, s):
        if back:
            d.rectangle([0, 0, 30 * s, 30 * s], fill=back)
        d.line([10 * s, 16 * s, 20 * s, 16 * s], fill=color, width=2 * s)
    return smooth(30, 30, paint)


def arrow(color, expand):
    def paint(d, s):
        d.rectangle([1 * s, 1 * s, 15 * s - 1, 15 * s - 1], outline=color, width=s)
        pts = [(4, 6), (12, 6), (8, 11)] if expand else [(4, 10), (12, 10), (8, 5)]
        d.polygon([(x * s, y * s) for x, y in pts], fill=color)
    return smooth(16, 16, paint)


def install_button(fill, ring):
    def paint(d, s):
        d.ellipse([8 * s, 8 * s, 175 * s, 155 * s], fill=ring)
        d.ellipse([16 * s, 16 * s, 167 * s, 147 * s], fill=fill)
        # a download arrow
        d.rectangle([83 * s, 45 * s, 100 * s, 85 * s], fill=WHITE + (255,))
        d.polygon([(64 * s, 82 * s), (119 * s, 82 * s), (91 * s, 112 * s)], fill=WHITE + (255,))
        d.rectangle([62 * s, 118 * s, 121 * s, 124 * s], fill=WHITE + (255,))
    return smooth(183, 163, paint)


def picture(w, h, top, bottom, shapes):
    """A vertical gradient with a few light shapes."""
    img = Image.new("RGBA", (w, h))
    for y in range(h):
        t = y / max(h - 1, 1)
        c = tuple(int(top[i] + (bottom[i] - top[i]) * t) for i in range(3))
        ImageDraw.Draw(img).line([0, y, w, y], fill=c + (255,))
    d = ImageDraw.Draw(img)
    for kind, box, color in shapes:
        (d.ellipse if kind == "o" else d.rectangle)(box, fill=color)
    return img


def installer_skin():
    pics = {
        "button_click.png": rounded(37, 30, BLUE_DARK + (255,)),
        "button_hover.png": rounded(37, 30, BLUE_LIGHT + (255,)),
        "button_normal.png": rounded(37, 30, BLUE + (255,)),
        "button_disable.png": rounded(37, 30, GREY + (255,)),
        "button_click_custom.png": rounded(43, 36, BLUE_DARK + (255,), 6),
        "button_hover_custom.png": rounded(43, 36, BLUE_LIGHT + (255,), 6),
        "button_normal_custom.png": rounded(43, 36, BLUE + (255,), 6),
        "button_disable_custom.png": rounded(11, 28, GREY + (255,), 3),
        "hover_close.png": close_icon(WHITE + (255,), (232, 80, 64, 255)),
        "normal_close.png": close_icon((120, 130, 140, 255), None),
        "press_close.png": close_icon(WHITE + (255,), (190, 52, 40, 255)),
        "progressbar.png": solid(24, 2, BLUE),
        "progressbar_bk.png": solid(34, 2, (225, 230, 235)),
        "Talvo.png": picture(520, 276, (52, 132, 200), (120, 190, 240),
                             [("o", [190, 58, 330, 198], (255, 255, 255, 255)),
                              ("o", [215, 83, 305, 173], BLUE + (255,))]),
        "prompt_bk.png": panel(340, 200, 4),
        "min_press.png": min_icon(WHITE + (255,), BLUE_DARK + (255,)),
        "min_normal.png": min_icon((120, 130, 140, 255), None),
        "min_hover.png": min_icon(WHITE + (255,), BLUE_LIGHT + (255,)),
        "customize_expand.png": arrow(BLUE + (255,), True),
        "customize_expand_hover.png": arrow(BLUE_LIGHT + (255,), True),
        "customize_expand_click.png": arrow(BLUE_DARK + (255,), True),
        "customize_collapse.png": arrow(BLUE + (255,), False),
        "customize_collapse_hover.png": arrow(BLUE_LIGHT + (255,), False),
        "customize_collapse_click.png": arrow(BLUE_DARK + (255,), False),
        "switch_in_decompress_background_zh-CN.png": picture(
            440, 279, (236, 245, 252), (200, 226, 246), [("o", [170, 60, 270, 160], BLUE + (255,))]),
        "switch_in_decompress_background_2_zh-CN.png": picture(
            440, 279, (240, 250, 240), (196, 232, 200), [("r", [160, 60, 280, 160], (70, 170, 90, 255))]),
        "switch_in_decompress_background_3_zh-CN.png": picture(
            440, 279, (252, 246, 236), (246, 226, 196), [("o", [170, 60, 270, 160], (220, 150, 60, 255))]),
        "background.png": picture(520, 326, (236, 245, 252), (255, 255, 255), []),
        "install_normal.png": install_button(BLUE + (255,), (214, 232, 246, 255)),
        "install_hover.png": install_button(BLUE_LIGHT + (255,), (214, 232, 246, 255)),
        "install_down.png": install_button(BLUE_DARK + (255,), (214, 232, 246, 255)),
        "install_disable.png": install_button(GREY + (255,), (236, 238, 240, 255)),
        "protocol_frame.png": rounded(35, 63, WHITE + (255,), 4, outline=GREY + (255,)),
        "line.png": solid(19, 1, (225, 230, 235)),
        "title.png": rounded(35, 10, BLUE + (255,), 2),
        "cancel_disable.png": rounded(39, 30, GREY + (255,)),
        "cancel_down.png": rounded(39, 30, (130, 140, 150, 255)),
        "cancel_hover.png": rounded(39, 30, (180, 188, 196, 255)),
        "cancel_normal.png": rounded(39, 30, (160, 168, 176, 255)),
        "browser_click.png": rounded(10, 24, (200, 204, 208, 255), 2, outline=(150, 156, 162, 255)),
        "browser_hover.png": rounded(10, 24, (236, 240, 244, 255), 2, outline=BLUE + (255,)),
        "browser_normal.png": rounded(10, 24, (246, 247, 248, 255), 2, outline=(180, 186, 192, 255)),
    }
    return pics


def uninstaller_skin(skin):
    names = ["button_click.png", "button_hover.png", "button_normal.png", "hover_close.png", "normal_close.png",
             "press_close.png", "background.png", "button_disable.png", "progressbar.png", "progressbar_bk.png",
             "min_press.png", "min_normal.png", "min_hover.png", "title.png", "prompt_bk.png", "cancel_disable.png",
             "cancel_down.png", "cancel_hover.png", "cancel_normal.png"]
    pics = {n: skin[n] for n in names}

    def bin_picture(lid_open, color):
        def paint(d, s):
            d.rectangle([60 * s, 70 * s, 180 * s, 240 * s], fill=color)
            if lid_open:
                d.polygon([(50 * s, 60 * s), (190 * s, 30 * s), (192 * s, 44 * s), (52 * s, 74 * s)], fill=color)
            else:
                d.rectangle([50 * s, 52 * s, 190 * s, 64 * s], fill=color)
        return smooth(240, 250, paint)

    def check_mark(w, h, color):
        def paint(d, s):
            d.ellipse([10 * s, 10 * s, (w - 10) * s, (h - 10) * s], fill=color)
            d.line([(w * 0.3 * s, h * 0.52 * s), (w * 0.45 * s, h * 0.68 * s), (w * 0.72 * s, h * 0.36 * s)],
                   fill=WHITE + (255,), width=10 * s)
        return smooth(w, h, paint)

    def busy(w, h, color):
        def paint(d, s):
            d.ellipse([10 * s, 10 * s, (w - 10) * s, (h - 10) * s], outline=color, width=12 * s)
            d.rectangle([(w // 2 - 4) * s, 30 * s, (w // 2 + 4) * s, (h // 2) * s], fill=color)
            d.rectangle([(w // 2 - 4) * s, (h // 2 - 4) * s, (w // 2 + 34) * s, (h // 2 + 4) * s], fill=color)
        return smooth(w, h, paint)

    pics["retry_icon.png"] = busy(64, 64, BLUE + (255,))
    pics["recycle.png"] = bin_picture(False, (226, 236, 244, 255))
    pics["confirm_uninstall.png"] = busy(182, 157, BLUE + (255,))
    pics["uninstall_done.png"] = check_mark(162, 156, (70, 170, 90, 255))
    pics["uninstalling.png"] = busy(176, 157, BLUE + (255,))
    return pics


def localised():
    return {
        "switch_in_decompress_zh-CN.png": picture(480, 246, (236, 245, 252), (200, 226, 246), []),
        "switch_in_decompress_2_zh-CN.png": picture(480, 246, (240, 250, 240), (196, 232, 200), []),
        "switch_in_decompress_3_zh-CN.png": picture(480, 246, (252, 246, 236), (246, 226, 196), []),
    }


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
    skin = installer_skin()
    for name, img in skin.items():
        save(img, os.path.join(root, "installer", "res", "skin", name))
    for name, img in localised().items():
        save(img, os.path.join(root, "installer", "res", "loc", name))
    for name, img in uninstaller_skin(skin).items():
        save(img, os.path.join(root, "uninstaller", "res", "skin", name))


if __name__ == "__main__":
    main()
