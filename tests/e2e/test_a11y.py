"""The main window as a screen reader reads it from another process (Active Accessibility)."""
import json
import subprocess
import sys
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import kvharness  # noqa: E402
from test_commands import ANTIVIRUS, APPLIED_ES, BRITISH_FLAG, KEY, REMOVED_ES, SPANISH_FLAG, same_text  # noqa: E402

HOME_ES = "P\u00e1gina principal de Tavro"
HOME_EN = "Tavro home page"
WELCOME_EN_START = "Welcome Kelvane"


def rows(language):
    """(role, name, states, default action, a window of its own) of each child, in Tab order."""
    es = language == "es"
    return [
        ("pushbutton", "Vacunar PC" if es else "Immunize PC", {"focusable"}, "Press", True),
        ("link", "Eliminar Vacuna" if es else "Delete Immunization", {"focusable", "linked"}, "Jump", False),
        ("pushbutton", ANTIVIRUS, {"focusable"}, "Press", True),
        ("pushbutton", "English", {"focusable"}, "Press", True),
        ("pushbutton", "Espa\u00f1ol", {"focusable"}, "Press", True),
        ("link", HOME_ES if es else HOME_EN, {"focusable", "linked"}, "Jump", False),
        ("statictext", None, {"readonly"}, "", False),
        ("statictext", "Idioma" if es else "Language", {"readonly"}, "", False),
    ]


class Accessibility(kvharness.SessionTest, unittest.TestCase):
    session_name = "a11y"

    def setUp(self):
        self.s.reg_delete(KEY)

    def tree(self):
        return self.s.probe("acc", "Kelvane")

    def element(self, name):
        return next(c for c in self.tree()["children"] if c["name"] == name)

    def check_children(self, language):
        tree = self.tree()
        kids = tree["children"]
        expected = rows(language)
        self.assertEqual(len(kids), len(expected), [k["name"] for k in kids])
        windows = self.s.children()
        for kid, (role, name, states, action, own_window) in zip(kids, expected):
            with self.subTest(name=name or kid["name"][:20]):
                self.assertEqual(kid["role_name"], role)
                if name is not None:
                    self.assertEqual(kid["name"], name)
                self.assertEqual(set(kid["states"]) - {"focused", "hottracked"}, states)  # the pointer may be on it
                self.assertEqual(kid["action"], action)
                self.assertEqual(kid["hwnd"] != 0, own_window, "a button is handed out as its own object")
        # Each button where its window is, in screen pixels.
        for kid in kids:
            if kid["hwnd"]:
                match = next(c for c in windows if c["hwnd"] == kid["hwnd"])
                x, y = self.s.screen_point(match["rect"]["x"], match["rect"]["y"])
                self.assertEqual((kid["screen"]["x"], kid["screen"]["y"], kid["screen"]["w"], kid["screen"]["h"]),
                                 (x, y, match["rect"]["w"], match["rect"]["h"]))
        # Each button window asked directly gives the same push button.
        own = {w["hwnd"]: w for w in tree["windows"]}
        for kid in kids:
            if kid["hwnd"]:
                self.assertEqual(own[kid["hwnd"]]["role"], 43)
                self.assertEqual(own[kid["hwnd"]]["name"], kid["name"])
                self.assertEqual(own[kid["hwnd"]]["action"], "Press")
        return tree

    def test_roles_names_states_and_actions_in_spanish_then_english(self):
        tree = self.check_children("es")
        self.assertEqual((tree["self"]["role_name"], tree["self"]["name"]), ("client", "Kelvane"))
        self.assertEqual(sum("focused" in k["states"] for k in tree["children"]), 1, "one element has the focus")
        link = tree["children"][1]["screen"]
        x, y = self.s.screen_point(144, 256)
        self.assertEqual((link["x"], link["y"], link["w"], link["h"]), (x, y, 209, 17))
        self.s.click(*BRITISH_FLAG)
        try:
            self.s.wait_until(lambda: self.tree()["children"][0]["name"] == "Immunize PC", 10, "English names")
            tree = self.check_children("en")
            self.assertTrue(tree["children"][6]["name"].startswith(WELCOME_EN_START))
        finally:
            self.s.click(*SPANISH_FLAG)
        self.s.wait_until(lambda: self.tree()["children"][0]["name"] == "Vacunar PC", 10, "Spanish names again")

    def test_focus_state_and_name_changes_are_announced(self):
        # A screen reader's view: window events of the program, heard from another process.
        watch = subprocess.Popen([kvharness.WINE, str(kvharness.PROBE_EXE), "acc-watch", "Kelvane", "15"], env=self.s.env,
                                 stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL)
        try:
            self.assertIn(b'"watching":true', watch.stdout.readline())
            for _ in range(6):
                self.s.key("Tab")
                if self.s.probe("acc-focus", "Kelvane")["element"]["name"] == "Eliminar Vacuna":
                    break
            self.s.click(*BRITISH_FLAG)
            out, _ = watch.communicate(timeout=90)
        finally:
            if watch.poll() is None:
                watch.kill()
                watch.wait(timeout=10)
            self.s.click(*SPANISH_FLAG)
        events = json.loads(out.decode("utf-8").strip().splitlines()[-1])["events"]
        form = self.s.info["hwnd"]
        flag = next(c["hwnd"] for c in self.s.children() if c["rect"]["x"] == BRITISH_FLAG[0] - 20)
        large = self.s.child("Vacunar PC")["hwnd"]
        said = [(e["event"], e["hwnd"], e["child"], e["name"]) for e in events]
        self.assertIn(("focus", form, 2, "Eliminar Vacuna"), said, "the link, as a child of the window")
        self.assertIn(("state", form, 2, "Eliminar Vacuna"), said)
        self.assertIn(("focus", flag, 0, "English"), said)
        self.assertIn(("state", flag, 0, "English"), said, "hot, pressed, focused")
        names = [(e["hwnd"], e["child"], e["name"]) for e in events if e["event"] == "name"]
        for expected in [(large, 0, "Immunize PC"), (form, 2, "Delete Immunization"), (form, 6, HOME_EN),
                         (form, 8, "Language")]:
            self.assertIn(expected, names)
        self.assertFalse([n for n in names if n[0] == flag], "the flags keep their names")

    def test_pointer_and_press_show_in_the_state(self):
        rect = self.s.child(ANTIVIRUS)["rect"]
        inside = (rect["x"] + 30, rect["y"] + rect["h"] // 2)
        self.s.move(*inside)
        self.s.wait_until(lambda: "hottracked" in self.element(ANTIVIRUS)["states"], 10, "the hot state")
        self.s.press_mouse(*inside)
        try:
            self.s.wait_until(lambda: "pressed" in self.element(ANTIVIRUS)["states"], 10, "the pressed state")
            self.assertIn("focused", self.element(ANTIVIRUS)["states"])
        finally:
            self.s.release_mouse(*inside)
        self.s.move(20, 160)
        self.s.wait_until(lambda: not {"pressed", "hottracked"} & set(self.element(ANTIVIRUS)["states"]), 10,
                          "the normal state")
        hit = self.s.probe("acc-hit", "Kelvane", 150, 262)["element"]
        self.assertEqual((hit["role_name"], hit["name"]), ("link", "Eliminar Vacuna"))
        hit = self.s.probe("acc-hit", "Kelvane", *BRITISH_FLAG)["element"]
        self.assertEqual((hit["role_name"], hit["name"]), ("pushbutton", "English"))

    def test_default_actions_run_the_commands(self):
        self.assertTrue(self.s.probe("acc-do", "Kelvane", "Vacunar PC")["done"])
        box = self.s.msgbox()
        self.assertIsNotNone(box, "the immunize box")
        self.assertTrue(same_text(box["text"], APPLIED_ES), box["text"])
        self.s.press("No")
        self.s.wait_until(lambda: self.s.msgbox(timeout=0) is None, 10, "the box to close")
        self.assertEqual(self.s.reg_query(KEY), {"": "@SYS:DoesNotExist"})

        self.assertTrue(self.s.probe("acc-do", "Kelvane", "Eliminar Vacuna")["done"])
        box = self.s.msgbox()
        self.assertIsNotNone(box, "the remove box")
        self.assertTrue(same_text(box["text"], REMOVED_ES), box["text"])
        self.s.press("OK")
        self.s.wait_until(lambda: self.s.msgbox(timeout=0) is None, 10, "the box to close")
        self.assertIsNone(self.s.reg_query(KEY))

        before = len(self.s.opened_urls())
        self.assertTrue(self.s.probe("acc-do", "Kelvane", HOME_ES)["done"])
        urls = self.s.wait_until(lambda: self.s.opened_urls()[before:], 30, "the home page")
        self.assertEqual(urls, ["https://www.tavro.example/"])

        self.assertTrue(self.s.probe("acc-do", "Kelvane", ANTIVIRUS)["done"])
        self.assertTrue(self.s.no_msgbox(within=2), "the antivirus button has no command")
        # Static texts have nothing to do.
        idioma = self.s.probe("acc-do", "Kelvane", "Idioma", check=False)
        self.assertTrue(idioma["found"], "an element named Idioma")
        self.assertFalse(idioma["done"])


class WithoutActiveAccessibility(unittest.TestCase):
    def test_the_program_runs_and_the_keyboard_works_without_oleacc(self):
        overrides = {"WINEDLLOVERRIDES": "mscoree,mshtml=;oleacc=d"}
        with kvharness.KelvaneSession("a11y-no-oleacc", app_env=overrides) as s:
            # The system describes the window by itself then: no push buttons or links of ours.
            tree = s.probe("acc", "Kelvane")
            self.assertEqual(tree["self"]["role_name"], "client")
            self.assertFalse({"pushbutton", "link"} & {c["role_name"] for c in tree["children"] + tree["windows"]})
            s.reg_delete(KEY)
            s.key("Tab")
            self.assertEqual(s.probe("focus", "Kelvane")["class"], "KelvaneForm", "the remove link has the focus")
            s.key("Return")
            box = s.msgbox()
            self.assertIsNotNone(box, "the remove command ran")
            s.press("OK")


if __name__ == "__main__":
    kvharness.main()
