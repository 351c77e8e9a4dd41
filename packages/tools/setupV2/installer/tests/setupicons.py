"""The setup programs' window icons, read as the window manager gets them and checked at known pixels; shared by
the installer's and the uninstaller's end-to-end tests."""
from talvotest import check, wait_until
from talvotest.screen import near


def check_icon(screen, win, name, mark):
    """The window's icon is the program's own drawing (16 units a side): a blue rounded square whose white mark
    is a downward arrow ("install": white on the shaft at (8, 5.5), blue left of the arrow at (5.5, 10)) or a bin
    ("uninstall": blue between lid and body at (8, 5.5), white on the body at (5.5, 10)); its corners are clear."""
    icon = wait_until(lambda: screen.icon(win, name), "the icon of the %s window" % name)
    u = icon.width / 16.0
    check(icon.width == icon.height and icon.width >= 32, "a 32-pixel icon or larger: %dx%d" % (icon.width,
                                                                                                  icon.height))
    white, blue = (255, 255, 255), (66, 147, 210)
    shaft, body = icon.pixel(int(8 * u), int(5.5 * u)), icon.pixel(int(5.5 * u), int(10 * u))
    expected = (white, blue) if mark == "install" else (blue, white)
    check(near(shaft[:3], expected[0], 8) and near(body[:3], expected[1], 8) and shaft[3] == body[3] == 255,
          "the %s mark at known pixels: %r, %r (%s)" % (mark, shaft, body, icon.path))
    check(near(icon.pixel(int(2 * u), int(8 * u))[:3], blue, 8), "the blue square (%s)" % icon.path)
    check(icon.pixel(0, 0)[3] == 0, "a clear corner (%s)" % icon.path)
