#!/usr/bin/env python3
"""The setup programs' pictures as the build draws them (res/make_pictures.py): every picture of each set is a
well-formed PNG of the pixel size its window lays out by, drawing twice gives the same bytes (builds are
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
        "uninstall_done.png": (162, 156), "uninstalling.png": (176, 157)}),
}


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


class PicturesTest(unittest.TestCase):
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
