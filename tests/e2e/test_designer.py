"""The designer end to end: open the main window's form data, pick a style for the large button on
the style page, save, and find the new look in the saved data and on screen when opened again."""
import re
import shutil
import sys
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import kvharness  # noqa: E402

DESIGNER = "frmindex.frm - Kelvane Designer"
CHANGED = "frmindex.frm* - Kelvane Designer"
PAGE = "Kelvane - Theme File Selected : 20_collection.qsk , Style Selected : 20"
AUTORUN = (144, 200, 209, 53)  # the large button in the form's client area


def face(img):
    """A pixel of the large button's face, clear of its picture and caption."""
    return img.getpixel((AUTORUN[0] + 190, AUTORUN[1] + 8))


def green(pixel):
    return pixel[1] > pixel[0] + 20


def block(text, name):
    """The lines of one control in saved form data."""
    return re.search(r"Begin ctlButton " + name + r"\n(.*?)\n\s*End", text, re.S).group(1)


class Designer(unittest.TestCase):
    def test_style_page_saves_a_new_look(self):
        work = kvharness.WORK / "designer-form"
        shutil.rmtree(work, ignore_errors=True)
        shutil.copytree(kvharness.ROOT / "resources", work, ignore=shutil.ignore_patterns("themes", "*.rc", "*.manifest"))
        form = work / "frmindex.frm"
        before_text = form.read_text()
        args = [kvharness.windows_path(form)]
        with kvharness.KelvaneSession("designer", exe=kvharness.DESIGNER_EXE, args=args, title=DESIGNER) as s:
            s.move(5, 5)
            before = face(s.screenshot("designer-before"))
            s.tap(AUTORUN[0] + 100, AUTORUN[1] + 26)
            s.key("F4")
            s.wait_until(lambda: s.x_window_shown(PAGE), 30, "the style page for the button's theme and style")

            page = s.probe("window-info", PAGE)
            children = s.children(PAGE)
            files = next(c for c in children if c["class"] == "ListBox")
            self.assertEqual(len(files["items"]), 21)
            self.assertEqual(files["items"][19], "20_collection.qsk")
            self.assertEqual(files["selected"], 19)
            folder = next(c for c in children if c["class"] == "Edit")
            self.assertEqual(folder["value"], kvharness.windows_path(kvharness.DESIGNER_EXE.parent / "themes"))
            self.assertTrue(any(c["class"] == "ScrollBar" for c in children))

            # A key in the folder box re-reads the folder it shows: the theme file stays selected.
            ox, oy = page["client_origin"]["x"], page["client_origin"]["y"]
            r = folder["rect"]
            s.tap_screen(ox + r["x"] + r["w"] // 2, oy + r["y"] + r["h"] // 2)
            s.key("End")
            s.wait_until(lambda: next(c for c in s.children(PAGE) if c["class"] == "ListBox")["selected"] == 19, 10,
                         "the theme file still selected after a key in the folder box")

            # Style 2: third cell of the first row (the viewport starts 135, 2280 twips into the page).
            s.tap_screen(ox + (135 + 120 + 2 * 1385) // 15 + 40, oy + (2280 + 120) // 15 + 10)
            s.wait_until(lambda: s.x_window_shown(CHANGED), 15, "the designer to see the change")
            s.probe("close", PAGE)
            s.wait_until(lambda: not s.x_window_shown(PAGE), 15, "the page to close")

            s.TITLE = CHANGED
            # The page's pixels stay on the screen until the designer repaints what the page covered.
            after = face(s.screenshot_when("designer-after", lambda shot: green(face(shot))))
            self.assertNotEqual(after, before)
            self.assertTrue(green(after), f"a green face {after}")
            s.key("ctrl+s")
            s.wait_until(lambda: s.x_window_shown(DESIGNER), 15, "the saved title")

        saved = block(form.read_text(), "cmd_autorun")
        self.assertRegex(saved, r"\n\s*theme_no\s+= 2\n")
        self.assertRegex(saved, r"\n\s*theme_file_no\s+= 19\n")
        self.assertRegex(saved, r'skin_cords\s+= "3135,795,\d+,\d+,\d+,\d+,\d+,\d+"')
        for n in (1, 2, 3):
            self.assertIn(f'picstate{n}     = Picture("cmd_autorun_{n}.bmp")', saved)
            self.assertTrue((work / "images" / f"cmd_autorun_{n}.bmp").exists())
        self.assertEqual(block(form.read_text(), "cmd_antivirus"), block(before_text, "cmd_antivirus"))

        # Read back into the buttons: opened again, the large button wears the saved look.
        with kvharness.KelvaneSession("designer-again", exe=kvharness.DESIGNER_EXE, args=args, title=DESIGNER) as s:
            s.move(5, 5)
            self.assertEqual(face(s.screenshot_when("designer-again", lambda shot: face(shot) == after)), after)


if __name__ == "__main__":
    kvharness.main()
