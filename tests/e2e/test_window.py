"""The main window as a person sees it: frame, size, place, buttons, pointer and looks."""
import sys
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import kvharness  # noqa: E402

# Client rectangles of the four buttons (twips / 15) and the window texts they carry.
BUTTONS = {
    (144, 200, 209, 53): "Vacunar PC",
    (104, 288, 385, 21): "Antivirus Gratis Nod32 Kaspersky AVG Norton Mc Affe y mas...",
    (56, 288, 41, 21): "",  # British flag
    (8, 288, 41, 21): "",  # Spanish flag
}
REMOVE_LINK = (144 + 209 // 2, 256 + 17 // 2)  # lbl_autorun_no
LOGO_AREA = (400 + 89 // 2, 8 + 41 // 2)  # lbl_link
PLAIN_BODY = (20, 160)  # backdrop under lbl_info: no custom pointer


class MainWindow(kvharness.SessionTest, unittest.TestCase):
    session_name = "window"

    def test_frame_is_fixed_centred_and_sized(self):
        info = self.s.probe("window-info", "Kelvane")
        self.assertEqual(info["caption"], "Kelvane")
        self.assertFalse(info["maximizebox"], "no maximize box")
        self.assertFalse(info["thickframe"], "the border cannot be dragged")
        self.assertTrue(info["minimizebox"])
        self.assertTrue(info["sysmenu"])
        self.assertEqual((info["client"]["w"], info["client"]["h"]), (499, 315))
        self.assertTrue(info["centred"], info)
        self.assertIsNotNone(self.s.x_icon_size(), "the window has its icon")

    def test_program_file_carries_a_spanish_version_block(self):
        v = self.s.probe("version", "Z:" + str(kvharness.KELVANE_EXE).replace("/", "\\"))
        self.assertEqual((v["language"], v["codepage"]), (0x0C0A, 1200))
        self.assertEqual(v["fileversion"], [1, 0, 0, 0])
        for key, value in (("FileVersion", "1.00"), ("ProductVersion", "1.00"), ("FileDescription", "Kelvane"),
                           ("ProductName", "Kelvane"), ("InternalName", "Kelvane"),
                           ("OriginalFilename", "Kelvane.exe")):
            self.assertEqual(v.get(key), value, key)

    def test_buttons_are_child_windows_in_place(self):
        children = self.s.children()
        found = {(c["rect"]["x"], c["rect"]["y"], c["rect"]["w"], c["rect"]["h"]): c for c in children}
        self.assertEqual(set(found), set(BUTTONS))
        for rect, text in BUTTONS.items():
            with self.subTest(rect=rect):
                c = found[rect]
                self.assertEqual(c["text"], text)
                self.assertTrue(c["visible"] and c["enabled"] and c["tabstop"])
        self.assertEqual([c["text"] for c in children if c["focused"]], ["Vacunar PC"], "the large button starts focused")

    def test_pointer_is_a_hand_only_over_the_links(self):
        for point, hand in ((REMOVE_LINK, True), (LOGO_AREA, True), (PLAIN_BODY, False)):
            with self.subTest(point=point):
                self.assertEqual(self.s.cursor_is_hand(*point), hand)

    def test_looks(self):
        img = self.s.screenshot("window")
        self.assertEqual(img.size, (499, 315))
        r, g, b = img.getpixel((200, 50))  # the red title band
        self.assertTrue(r > 120 and g < 90 and b < 90, (r, g, b))
        r, g, b = img.getpixel((20, 100))  # white body left of the text
        self.assertTrue(min(r, g, b) > 200, (r, g, b))
        # The welcome text is drawn: dark grey pixels inside lbl_info.
        text_pixels = sum(1 for x in range(8, 481) for y in range(64, 209) if max(img.getpixel((x, y))) < 130)
        self.assertGreater(text_pixels, 2000)


if __name__ == "__main__":
    kvharness.main()
