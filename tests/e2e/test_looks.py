"""What the buttons show, pixel for pixel against their own state images and pictures."""
import sys
import time
import unittest
from pathlib import Path

from PIL import Image

sys.path.insert(0, str(Path(__file__).resolve().parent))
import kvharness  # noqa: E402

IMAGES = kvharness.ROOT / "resources" / "images"
AUTORUN = (144, 200, 209, 53)
FLAG_UK = (56, 288, 41, 21)
FLAG_ES = (8, 288, 41, 21)
PLAIN_BODY = (20, 160)


def state_image(name):
    with Image.open(IMAGES / name) as im:
        return im.convert("RGB")


def mismatches(shot, image, origin, columns):
    """Pixels of the given columns of a state image that the screenshot does not show."""
    ox, oy = origin
    return [(x, y) for x in columns for y in range(image.height)
            if shot.getpixel((ox + x, oy + y)) != image.getpixel((x, y))]


def shows(shot, image):
    """The large button's face, right of its picture and caption, is this state image's."""
    return not mismatches(shot, image, AUTORUN[:2], range(170, 209))


class Looks(kvharness.SessionTest, unittest.TestCase):
    session_name = "looks"

    def test_each_button_shows_its_normal_image_picture_and_caption(self):
        img = state_image("autorun_1.bmp")
        self.s.move(*PLAIN_BODY)
        shot = self.s.screenshot_when("looks-normal", lambda s: shows(s, img))
        # The large button: the right part of the face is clear of picture and caption.
        self.assertEqual(mismatches(shot, img, AUTORUN[:2], range(170, 209)), [])
        # Corners and border all round: the first and last columns and rows.
        edge = [(x, y) for x in range(209) for y in (0, 1, 51, 52)] + [(x, y) for x in (0, 1, 207, 208)
                                                                        for y in range(53)]
        self.assertEqual([p for p in edge if shot.getpixel((144 + p[0], 200 + p[1])) != img.getpixel(p)], [])
        # The computer picture at (10, 2) inside the button: its centre pixel is the GIF's own.
        with Image.open(IMAGES / "computer.gif") as gif:
            computer = gif.convert("RGB")
        self.assertEqual(shot.getpixel((144 + 10 + 24, 200 + 2 + 24)), computer.getpixel((24, 24)))
        self.assertEqual(shot.getpixel((144 + 10 + 24, 200 + 2 + 10)), computer.getpixel((24, 10)))
        # The caption "Vacunar PC" right of the picture: dark text pixels there.
        dark = sum(1 for x in range(144 + 62, 144 + 170) for y in range(200 + 15, 200 + 40)
                   if max(shot.getpixel((x, y))) < 90)
        self.assertGreater(dark, 40)
        # The flags centred on their buttons: x = round((615 - 20 - 239) / 2 / 15) = 12, y = 5.
        for name, rect in (("flag_uk.gif", FLAG_UK), ("flag_es.gif", FLAG_ES)):
            with Image.open(IMAGES / name) as gif:
                flag = gif.convert("RGB")
            for p in ((8, 5), (3, 2), (12, 8)):
                self.assertEqual(shot.getpixel((rect[0] + 12 + p[0], rect[1] + 5 + p[1])), flag.getpixel(p), name)

    def test_hover_press_drag_out_and_leave(self):
        normal, hovered, pressed = (state_image(f"autorun_{n}.bmp") for n in (1, 2, 3))
        x, y = AUTORUN[0] + 190, AUTORUN[1] + 26
        self.s.move(x, y)
        shot = self.s.screenshot_when("looks-hover", lambda s: shows(s, hovered))
        self.assertEqual(mismatches(shot, hovered, AUTORUN[:2], range(170, 209)), [])
        self.s.press_mouse(x, y)
        shot = self.s.screenshot_when("looks-pressed", lambda s: shows(s, pressed))
        self.assertEqual(mismatches(shot, pressed, AUTORUN[:2], range(170, 209)), [])
        # Dragged out, the pressed look stays until the release (given time to change, it does not);
        # then the timer finds the pointer gone.
        self.s.move(*PLAIN_BODY)
        time.sleep(0.3)
        shot = self.s.screenshot("looks-dragging")
        self.assertEqual(mismatches(shot, pressed, AUTORUN[:2], range(170, 209)), [])
        self.s.release_mouse(*PLAIN_BODY)
        shot = self.s.screenshot_when("looks-left", lambda s: shows(s, normal))
        self.assertEqual(mismatches(shot, normal, AUTORUN[:2], range(170, 209)), [])
        self.assertTrue(self.s.no_msgbox(within=1))


if __name__ == "__main__":
    kvharness.main()
