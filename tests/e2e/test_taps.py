"""Unheld clicks (press and release back to back) on every clickable part of the window."""
import sys
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import kvharness  # noqa: E402
from test_commands import (ANTIVIRUS, APPLIED_EN, APPLIED_ES, BRITISH_FLAG, KEY, REMOVE_LINK, REMOVED_ES,  # noqa: E402
                           SPANISH_FLAG, same_text)

LOGO = (6000 // 15 + 40, 120 // 15 + 20)
PLAIN_BODY = (20, 160)


def face(img, rect):
    """A pixel of a button's face, inside its border and clear of caption and picture."""
    return img.getpixel((rect["x"] + 4, rect["y"] + rect["h"] // 2))


class Taps(kvharness.SessionTest, unittest.TestCase):
    session_name = "taps"

    def setUp(self):
        self.s.reg_delete(KEY)

    def caption_shown(self, text):
        return self.s.wait_until(lambda: any(c["text"] == text for c in self.s.children()), 10, repr(text))

    def expect_box(self, text, answer):
        box = self.s.msgbox()
        self.assertIsNotNone(box, "a message box")
        self.assertTrue(same_text(box["text"], text), box["text"])
        self.s.tap_box_button(answer)
        self.s.wait_until(lambda: self.s.msgbox(timeout=0) is None, 10, "the box to close")

    def test_each_control_does_its_job(self):
        self.s.tap(*BRITISH_FLAG)
        self.caption_shown("Immunize PC")
        self.s.tap(*SPANISH_FLAG)
        self.caption_shown("Vacunar PC")

        before = len(self.s.opened_urls())
        self.s.tap(*self.s.centre_of("Vacunar PC"))
        self.expect_box(APPLIED_ES, "Yes")
        urls = self.s.wait_until(lambda: self.s.opened_urls()[before:], 30, "the antivirus page")
        self.assertEqual(urls, ["https://www.tavro.example/antivirus/"])
        self.assertEqual(self.s.reg_query(KEY), {"": "@SYS:DoesNotExist"})

        # Right after the box: the link answers a tap at once.
        self.s.tap(*REMOVE_LINK)
        self.expect_box(REMOVED_ES, "OK")
        self.assertIsNone(self.s.reg_query(KEY))

        before = len(self.s.opened_urls())
        self.s.tap(*LOGO)
        urls = self.s.wait_until(lambda: self.s.opened_urls()[before:], 30, "the home page")
        self.assertEqual(urls, ["https://www.tavro.example/"])

        self.s.tap(*self.s.centre_of(ANTIVIRUS))
        self.assertTrue(self.s.no_msgbox(within=2), "the antivirus button has no command")

    def test_two_taps_in_a_row_then_hover_and_a_held_click(self):
        # No pause between the two: the second tap lands while the first one's work may still run.
        large_button = self.s.centre_of("Vacunar PC")
        self.s.tap(*BRITISH_FLAG, pause=0.05)
        self.s.tap(*large_button, pause=0.05)
        self.expect_box(APPLIED_EN, "No")
        self.caption_shown("Immunize PC")

        rect = self.s.child(ANTIVIRUS)["rect"]
        self.s.move(*PLAIN_BODY)
        normal = self.s.wait_until(lambda: face(self.s.screenshot("taps-normal"), rect), 10, "a screenshot")
        self.s.move(rect["x"] + 30, rect["y"] + rect["h"] // 2)

        def hovering():
            hover = face(self.s.screenshot("taps-hover"), rect)
            return hover if hover[2] - hover[0] > 15 else None
        hover = self.s.wait_until(hovering, 10, "the hover look")
        self.assertNotEqual(hover, normal)

        self.s.click(*SPANISH_FLAG)
        self.caption_shown("Vacunar PC")
        self.s.move(*PLAIN_BODY)
        self.s.wait_until(lambda: face(self.s.screenshot("taps-left"), rect) == normal, 10, "the normal look again")


if __name__ == "__main__":
    kvharness.main()
