#!/usr/bin/env python3
"""The setup programs' pictures as the build draws them (res/make_pictures.py): every picture of each set is a
well-formed PNG of the pixel size its window lays out by, each program's icon a well-formed icon file, drawing twice gives the same bytes (builds are
reproducible), and a list of names that is not the set's fails without drawing."""
import os
import struct
import subprocess
import sys
import tempfile
import unittest
import zlib

SCRIPT = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "res", "make_pictures.py")

BUTTONS = {"button_click.png": (37, 30), "button_hover.png": (37, 30), "button_normal.png": (37, 30),
           "button_disable.png": (37, 30), "hover_close.png": (30, 30), "normal_close.png": (30, 30),
           "press_close.png": (30, 30), "progressbar.png": (24, 2), "progressbar_bk.png": (34, 2),
           "min_press.png": (30, 30), "min_normal.png": (30, 30), "min_hover.png": (30, 30),
           "background.png": (520, 326), "prompt_bk.png": (340, 200), "title.png": (35, 10),
           "cancel_disable.png": (39, 30), "cancel_down.png": (39, 30), "cancel_hover.png": (39, 30),
           "cancel_normal.png": (39, 30)}
SETS = {
    "installer-skin": dict(BUTTONS, **{
        "button_click_custom.png": (43, 36), "button_hover_custom.png": (43, 36),
        "button_normal_custom.png": (43, 36), "button_disable_custom.png": (11, 28), "Talvo.png": (520, 276),
        "customize_expand.png": (16, 16), "customize_expand_hover.png": (16, 16),
        "customize_expand_click.png": (16, 16), "customize_collapse.png": (16, 16),
        "customize_collapse_hover.png": (16, 16), "customize_collapse_click.png": (16, 16),
        "switch_in_decompress_background_zh-CN.png": (440, 279),
        "switch_in_decompress_background_2_zh-CN.png": (440, 279),
        "switch_in_decompress_background_3_zh-CN.png": (440, 279), "install_normal.png": (183, 163),
        "install_hover.png": (183, 163), "install_down.png": (183, 163), "install_disable.png": (183, 163),
        "protocol_frame.png": (35, 63), "line.png": (19, 1), "browser_click.png": (10, 24),
        "browser_hover.png": (10, 24), "browser_normal.png": (10, 24)}),
    "installer-loc": {"switch_in_decompress_zh-CN.png": (480, 246), "switch_in_decompress_2_zh-CN.png": (480, 246),
                      "switch_in_decompress_3_zh-CN.png": (480, 246)},
    "uninstaller-skin": dict(BUTTONS, **{
        "retry_icon.png": (64, 64), "recycle.png": (240, 250), "confirm_uninstall.png": (182, 157),
        "uninstall_done.png": (162, 156), "uninstall_failed.png": (162, 156), "uninstalling.png": (176, 157)}),
}
ICONS = {"installer-icon": "talvosetup.ico", "uninstaller-icon": "uninstall.ico"}


def draw(picture_set, folder, names):
    return subprocess.run([sys.executable, SCRIPT, picture_set, folder] + names, capture_output=True, text=True)


def png_size(data):
    """(width, height) of an 8-bit RGBA PNG, its chunks' checksums and its pixel data's length checked."""
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
    pos, chunks, idat = 8, [], b""
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        assert struct.unpack(">I", data[pos + 8 + length:pos + 12 + length])[0] == zlib.crc32(kind + body), kind
        chunks.append(kind)
        if kind == b"IDAT":
            idat += body
        pos += 12 + length
    assert chunks[0] == b"IHDR" and chunks[-1] == b"IEND", chunks
    width, height, depth, colour = struct.unpack(">IIBB", data[16:26])
    assert (depth, colour) == (8, 6), (depth, colour)
    assert len(zlib.decompress(idat)) == height * (1 + 4 * width)
    return width, height


def ico_sizes(data):
    """The sizes of a Windows icon file's images, each checked as a 32-bit DIB of twice its height followed by
    its colour rows and a 1-bit AND mask, lying where its directory entry says."""
    reserved, kind, count = struct.unpack("<HHH", data[:6])
    assert (reserved, kind) == (0, 1) and count > 0, (reserved, kind, count)
    sizes = []
    for i in range(count):
        w, h, _, _, planes, bits, length, offset = struct.unpack("<BBBBHHII", data[6 + 16 * i:22 + 16 * i])
        w, h = w or 256, h or 256
        header = struct.unpack("<IiiHHI", data[offset:offset + 20])
        assert header == (40, w, 2 * h, 1, 32, 0), header
        assert (planes, bits) == (1, 32) and length == 40 + w * h * 4 + (w + 31) // 32 * 4 * h, (w, length)
        assert offset + length <= len(data)
        sizes.append((w, h))
    return sizes


class PicturesTest(unittest.TestCase):
    def test_the_programs_icons_hold_three_sizes_and_the_same_bytes_twice(self):
        for icon_set, name in ICONS.items():
            with self.subTest(icon_set), tempfile.TemporaryDirectory() as out:
                drawn = []
                for folder in ("first", "second"):
                    r = draw(icon_set, os.path.join(out, folder), [name])
                    self.assertEqual(r.returncode, 0, r.stderr)
                    with open(os.path.join(out, folder, name), "rb") as f:
                        drawn.append(f.read())
                self.assertEqual(ico_sizes(drawn[0]), [(16, 16), (32, 32), (48, 48)])
                self.assertEqual(drawn[0], drawn[1], name + " is drawn with the same bytes again")

    def test_each_set_draws_its_pictures_at_their_sizes_and_the_same_bytes_twice(self):
        for picture_set, sizes in SETS.items():
            with self.subTest(picture_set), tempfile.TemporaryDirectory() as out:
                first, second = os.path.join(out, "first"), os.path.join(out, "second")
                names = sorted(sizes)
                for folder in (first, second):
                    r = draw(picture_set, folder, names)
                    self.assertEqual(r.returncode, 0, r.stderr)
                self.assertEqual(sorted(os.listdir(first)), names)
                for name in names:
                    with open(os.path.join(first, name), "rb") as f:
                        data = f.read()
                    self.assertEqual(png_size(data), sizes[name], name)
                    with open(os.path.join(second, name), "rb") as f:
                        self.assertEqual(f.read(), data, name + " is drawn with the same bytes again")

    def test_a_list_that_is_not_the_sets_fails_and_stale_files_go(self):
        names = sorted(SETS["installer-loc"])
        with tempfile.TemporaryDirectory() as out:
            for wrong in (names[:-1], names + ["gone.png"]):
                r = draw("installer-loc", out, wrong)
                self.assertEqual(r.returncode, 1)
                self.assertIn("the build lists", r.stderr)
            self.assertEqual(os.listdir(out), [])
            for stale in ("gone.png", "switch_in_decompress_zh-CN.png.tmp"):
                with open(os.path.join(out, stale), "wb") as f:
                    f.write(b"old")
            self.assertEqual(draw("installer-loc", out, names).returncode, 0)
            self.assertEqual(sorted(os.listdir(out)), names)
        self.assertEqual(draw("no-such-set", "x", []).returncode, 2)


if __name__ == "__main__":
    unittest.main()
