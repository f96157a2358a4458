"""The immunize and remove commands end to end: registry, message boxes, browser, languages."""
import sys
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import kvharness  # noqa: E402
from test_cli import KEY32, cli  # noqa: E402

KEY = r"HKLM\SOFTWARE\Microsoft\Windows NT\CurrentVersion\IniFileMapping\Autorun.inf"
REMOVE_LINK = (144 + 209 // 2, 256 + 17 // 2)
BRITISH_FLAG = (56 + 20, 288 + 10)
SPANISH_FLAG = (8 + 20, 288 + 10)
ANTIVIRUS = "Antivirus Gratis Nod32 Kaspersky AVG Norton Mc Affe y mas..."
HOME = "P\u00e1gina principal de Tavro"  # the logo's accessible name
HOME_PAGE = "https://www.tavro.example/"

SUCCESS_ES = ("Ahora su sistema no ejecutara mas los virus que traten de ejecutarse autom\u00e1ticamente desde un "
              "dispositivo de almacenamiento extra\u00edble, pero es recomendable contar con un buen antivirus residente "
              "y la protecci\u00f3n de Tavro Antivirus que esta dise\u00f1ado especialmente para los virus USB.")
QUESTION_ES = "\u00bf Desea visitar la pagina Web de Tavro Antivirus ?"
APPLIED_ES = "Vacuna Aplicada Exitosamente \r\n\r\n" + SUCCESS_ES + "\r\n\r\n" + QUESTION_ES
APPLIED_EN = "Immunization Add \r\n\r\n" + SUCCESS_ES + "\r\n\r\n" + QUESTION_ES
FAILED_ES = "Un error ocurri\u00f3 y fue imposible ejecutar la tarea se\u00f1alada."
REMOVED_ES = "Vacuna eliminada\r\n\r\nEsto puedo hacer mas vulnerable a su equipo."


def same_text(shown, expected):
    # A static control may report its line breaks as CR LF or LF alone.
    return shown.replace("\r\n", "\n") == expected.replace("\r\n", "\n")


class Commands(kvharness.SessionTest, unittest.TestCase):
    """One session; each test leaves the key absent and the language Spanish."""

    session_name = "commands"

    def setUp(self):
        self.s.reg_delete(KEY)
        self.s.reg_delete(KEY32)

    def expect_box(self, text, icon, buttons):
        box = self.s.msgbox()
        self.assertIsNotNone(box, "a message box")
        self.assertEqual(box["title"], "Kelvane")
        self.assertTrue(same_text(box["text"], text), box["text"])
        self.assertEqual(box["icon"], icon)
        self.assertEqual([b["text"].replace("&", "") for b in box["buttons"]], buttons)
        return box

    def test_immunize_answer_yes_opens_the_antivirus_page(self):
        self.s.click(*self.s.centre_of("Vacunar PC"))
        self.expect_box(APPLIED_ES, "information", ["Yes", "No"])
        before = len(self.s.opened_urls())  # other tests of the session open pages too
        self.s.press("Yes")
        urls = self.s.wait_until(lambda: self.s.opened_urls()[before:], 30, "the browser")
        self.assertEqual(urls, ["https://www.tavro.example/antivirus/"])
        self.assertEqual(self.s.reg_query(KEY), {"": "@SYS:DoesNotExist"})  # no value named Autorun.inf
        self.assertEqual(self.s.reg_types(KEY), {"": "REG_SZ"})
        self.assertEqual(self.s.reg_types(KEY32), {"": "REG_SZ"})
        self.assertEqual(cli(self.s.env, "status")[0], 0, "both views, as kelvane-cli immunizes")

    def test_enter_on_the_focused_button_immunizes_and_no_opens_nothing(self):
        for _ in range(6):  # the Tab order has six stops
            if self.s.focused() == "Vacunar PC":
                break
            self.s.key("Tab")
        self.assertEqual(self.s.focused(), "Vacunar PC")
        self.s.key("Return")
        self.expect_box(APPLIED_ES, "information", ["Yes", "No"])
        before = len(self.s.opened_urls())
        self.s.press("No")
        self.s.wait_until(lambda: self.s.msgbox(timeout=0) is None, 10, "the box to close")
        self.assertEqual(self.s.reg_query(KEY), {"": "@SYS:DoesNotExist"})
        # Opening takes seconds, so "nothing yet" proves little: a page opened after the answer must come alone.
        urls = self.s.pages_after(before, lambda: self.assertTrue(self.s.probe("acc-do", "Kelvane", HOME)["done"]),
                                  HOME_PAGE)
        self.assertEqual(urls, [HOME_PAGE], "No opened nothing")

    def test_remove_then_remove_again_fails(self):
        self.s.reg_add(KEY, data="@SYS:DoesNotExist")
        self.s.reg_add(KEY32, data="@SYS:DoesNotExist")
        self.s.click(*REMOVE_LINK)
        self.expect_box(REMOVED_ES, "exclamation", ["OK"])
        self.s.press("OK")
        self.assertIsNone(self.s.reg_query(KEY))
        self.assertIsNone(self.s.reg_query(KEY32))
        self.assertEqual(cli(self.s.env, "status")[0], 1)
        self.s.click(*REMOVE_LINK)
        self.expect_box(FAILED_ES, "critical", ["OK"])
        self.s.press("OK")

    def test_english_texts_in_the_button_and_the_boxes(self):
        self.s.click(*BRITISH_FLAG)
        self.s.wait_until(lambda: self.s.children() and any(c["text"] == "Immunize PC" for c in self.s.children()),
                          10, "the English caption")
        try:
            self.s.click(*self.s.centre_of("Immunize PC"))
            self.expect_box(APPLIED_EN, "information", ["Yes", "No"])
            self.s.press("No")
            self.s.reg_delete(KEY)
            self.s.reg_delete(KEY32)
            self.s.click(*REMOVE_LINK)
            self.expect_box("Error", "critical", ["OK"])
            self.s.press("OK")
        finally:
            self.s.click(*SPANISH_FLAG)
        self.s.wait_until(lambda: any(c["text"] == "Vacunar PC" for c in self.s.children()), 10, "Spanish again")

    def test_drag_out_release_raises_nothing(self):
        x, y = self.s.centre_of("Vacunar PC")
        self.s.press_mouse(x, y)
        self.s.move(x + 200, y + 80)
        self.s.release_mouse(x + 200, y + 80)
        self.assertTrue(self.s.no_msgbox(within=2))
        self.assertIsNone(self.s.reg_query(KEY))

    def test_antivirus_button_only_gives_press_feedback(self):
        self.s.click(*self.s.centre_of(ANTIVIRUS))
        self.assertTrue(self.s.no_msgbox(within=2))
        self.assertIsNone(self.s.reg_query(KEY))


if __name__ == "__main__":
    kvharness.main()
