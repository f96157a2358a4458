"""Mouse, keyboard, focus, outside resizing and closing, as the real window system delivers them."""
import sys
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import kvharness  # noqa: E402

ANTIVIRUS = "Antivirus Gratis Nod32 Kaspersky AVG Norton Mc Affe y mas..."
PLAIN_BODY = (20, 160)


def face(img, rect):
    """A pixel of a button's face, inside its border and clear of caption and picture."""
    return img.getpixel((rect["x"] + 4, rect["y"] + rect["h"] // 2))


def column(img, x, rect):
    return [img.getpixel((x, y)) for y in range(rect["y"], rect["y"] + rect["h"])]


def deeper_blue(pixel):
    """The pressed face's colour: far more blue than red."""
    return pixel[2] - pixel[0] > 40


class Input(kvharness.SessionTest, unittest.TestCase):
    session_name = "input"

    def focused_x(self):
        """The left edge of the focused button, or None when the window itself has it (a link)."""
        hwnd = self.s.probe("focus", "Kelvane")["hwnd"]
        return next((c["rect"]["x"] for c in self.s.children() if c["hwnd"] == hwnd), None)

    def test_tab_keys_walk_the_tab_order_and_wrap(self):
        # Buttons by their left edge: large button, remove link, antivirus, British flag, Spanish flag, logo.
        order = [144, None, 104, 56, 8, None]
        start = order.index(self.focused_x())  # other tests may have clicked a button
        for step in range(1, 8):
            self.s.key("Tab")
            self.assertEqual(self.focused_x(), order[(start + step) % 6], f"after {step} Tab")
        for step in range(6, -1, -1):
            self.s.key("shift+Tab")
            self.assertEqual(self.focused_x(), order[(start + step) % 6], "after Shift+Tab")

    def test_press_hover_and_leave_looks(self):
        rect = self.s.child(ANTIVIRUS)["rect"]
        inside = (rect["x"] + 30, rect["y"] + rect["h"] // 2)
        normal = face(self.s.screenshot("input-normal"), rect)
        self.s.press_mouse(*inside)  # passes over the button first, which may show the hover look
        pressed = face(self.s.screenshot_when("input-pressed", lambda shot: deeper_blue(face(shot, rect))), rect)
        self.s.release_mouse(*inside)
        hover = face(self.s.screenshot_when("input-hover", lambda shot: face(shot, rect) != pressed), rect)
        self.s.move(*PLAIN_BODY)  # the button's timer notices the pointer has gone
        left = face(self.s.screenshot_when("input-left", lambda shot: face(shot, rect) == normal), rect)
        self.assertLess(abs(normal[0] - normal[2]), 15, f"silver face {normal}")
        self.assertGreater(hover[2] - hover[0], 15, f"light blue hover {hover}")
        self.assertTrue(deeper_blue(pressed), f"deeper blue pressed face {pressed}")
        self.assertLess(sum(pressed), sum(hover))
        self.assertEqual(left, normal)
        self.assertIsNone(self.s.msgbox(timeout=1), "the antivirus button has no command")

    def test_resize_from_outside_recuts_the_face(self):
        rect = self.s.child(ANTIVIRUS)["rect"]
        before = self.s.screenshot("input-before-resize")
        right_edge = column(before, rect["x"] + rect["w"] - 1, rect)
        self.s.probe("resize-child", "Kelvane", ANTIVIRUS, 300, rect["h"])
        self.s.wait_until(lambda: self.s.child(ANTIVIRUS)["rect"]["w"] == 300, 10, "the resize")
        after = self.s.screenshot_when("input-after-resize",
                                       lambda shot: column(shot, rect["x"] + 299, rect) == right_edge)
        self.assertEqual(column(after, rect["x"] + 299, rect), right_edge, "the border follows the new size")
        # No seams: the top border rows keep one colour from the left corner on; only the last stretched
        # block before the right corner blends toward the corner's first column.
        for y in range(rect["y"], rect["y"] + 3):
            row = [after.getpixel((x, y)) for x in range(rect["x"] + 4, rect["x"] + 280)]
            self.assertEqual(set(row), {row[0]}, f"row {y - rect['y']} of the re-cut face")
        self.s.probe("resize-child", "Kelvane", ANTIVIRUS, rect["w"], rect["h"])


class Closing(unittest.TestCase):
    def test_closing_the_window_ends_the_program(self):
        with kvharness.KelvaneSession("closing") as s:
            s.close()
            s.wait_until(lambda: not s.running(), 30, "the program to end")
            self.assertEqual(s.app.returncode, 0)


if __name__ == "__main__":
    kvharness.main()
