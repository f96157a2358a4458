"""Keyboard only: Tab reaches every command in order, Enter (or Space on a link) runs each."""
import sys
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import kvharness  # noqa: E402
from test_commands import ANTIVIRUS, APPLIED_ES, KEY, REMOVED_ES, same_text  # noqa: E402

HOME = "P\u00e1gina principal de Tavro"
HOME_PAGE = "https://www.tavro.example/"
ANTIVIRUS_PAGE = "https://www.tavro.example/antivirus/"
ORDER = ["Vacunar PC", "Eliminar Vacuna", ANTIVIRUS, "English", "Espa\u00f1ol", HOME]
LINK_BOX = (144, 256, 209, 17)  # the remove link's label, client pixels


class Keyboard(kvharness.SessionTest, unittest.TestCase):
    session_name = "keyboard"

    def focused(self):
        return self.s.probe("acc-focus", "Kelvane")["element"]["name"]

    def tab_to(self, name):
        self.s.key("Tab")
        self.assertEqual(self.focused(), name)

    def answer(self, text, key):
        box = self.s.msgbox()
        self.assertIsNotNone(box, "a message box")
        self.assertTrue(same_text(box["text"], text), box["text"])
        self.s.key(key)
        self.s.wait_until(lambda: self.s.msgbox(timeout=0) is None, 10, "the box to close")

    def test_tab_reaches_every_command_in_order_and_enter_runs_each(self):
        self.s.reg_delete(KEY)
        self.s.move(5, 5)  # the pointer out of the way of every control
        for _ in ORDER:  # the other test may leave the focus anywhere
            if self.focused() == "Vacunar PC":
                break
            self.s.key("Tab")
        self.assertEqual(self.focused(), "Vacunar PC")
        unfocused = self.s.screenshot("keyboard-start")

        self.s.key("Return")
        self.answer(APPLIED_ES, "n")  # No, by its mnemonic
        self.assertEqual(self.s.reg_query(KEY), {"": "@SYS:DoesNotExist"})
        self.assertEqual(self.focused(), "Vacunar PC", "the focus comes back after the box")

        self.tab_to("Eliminar Vacuna")
        shot = self.s.screenshot("keyboard-link-focused")
        changed = [(x, y) for y in range(unfocused.height) for x in range(unfocused.width)
                   if shot.getpixel((x, y)) != unfocused.getpixel((x, y))]
        self.assertGreater(len(changed), 40, "a focus rectangle is drawn")
        x0, y0, w, h = LINK_BOX
        button = self.s.child("Vacunar PC")["rect"]  # its own focus rectangle has gone

        def expected(x, y):
            return (x0 - 2 <= x < x0 + w + 2 and y0 <= y < y0 + h) or (
                button["x"] <= x < button["x"] + button["w"] and button["y"] <= y < button["y"] + button["h"])
        self.assertEqual([p for p in changed if not expected(*p)], [], "only around the link's text")
        self.assertTrue(any(y >= y0 for _, y in changed), "the link's rectangle")
        self.s.key("Return")
        self.answer(REMOVED_ES, "Return")
        self.assertIsNone(self.s.reg_query(KEY))
        self.assertEqual(self.focused(), "Eliminar Vacuna", "the link keeps the focus after the box")

        self.tab_to(ANTIVIRUS)
        self.s.key("Return")
        self.assertTrue(self.s.no_msgbox(within=2))

        self.tab_to("English")
        self.s.key("Return")
        self.s.wait_until(lambda: any(c["text"] == "Immunize PC" for c in self.s.children()), 10, "English")

        self.tab_to("Espa\u00f1ol")
        self.s.key("Return")
        self.s.wait_until(lambda: any(c["text"] == "Vacunar PC" for c in self.s.children()), 10, "Spanish")

        self.tab_to(HOME)
        before = len(self.s.opened_urls())
        self.s.key("Return")
        self.assertEqual(self.s.wait_until(lambda: self.s.opened_urls()[before:], 30, "the home page"),
                         [HOME_PAGE])

        self.tab_to("Vacunar PC")  # round again

    def test_shift_tab_walks_back_and_space_works_on_links(self):
        start = ORDER.index(self.focused())  # the other test may leave the focus anywhere
        for step in range(1, len(ORDER) + 1):
            self.s.key("shift+Tab")
            self.assertEqual(self.focused(), ORDER[(start - step) % len(ORDER)], f"after {step} Shift+Tab")
        while self.focused() != HOME:
            self.s.key("Tab")
        before = len(self.s.opened_urls())
        self.s.key("space")
        self.s.wait_until(lambda: self.s.opened_urls()[before:], 30, "the home page from Space")
        # A second page from the same press could come seconds late: the antivirus page, opened after it,
        # must find the home page alone before it.

        def immunize_and_answer_yes():
            self.tab_to("Vacunar PC")
            self.s.key("Return")
            self.answer(APPLIED_ES, "y")  # Yes, by its mnemonic
        urls = self.s.pages_after(before, immunize_and_answer_yes, ANTIVIRUS_PAGE)
        self.assertEqual(urls, [HOME_PAGE, ANTIVIRUS_PAGE], "one press, one page")


if __name__ == "__main__":
    kvharness.main()
