"""The drives window (Kelvane.exe --drives) under 64-bit Wine, with K: a removable drive backed by a
temporary folder: it lists the stick, and its buttons, worked by keyboard and by taps, do to the stick what
kelvane-cli does; it looks right at 96 and 144 dpi."""
import shutil
import sys
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import kvharness  # noqa: E402
from test_protect import LETTER, snapshot, wmi_volume  # noqa: E402

TITLE = "Kelvane - USB drives"
HIGH_DPI = dict(screen=(1600, 1200), start_timeout=240)
LABEL = "KVDRIVES"
# Wine shows files whose names start with a dot as hidden unless told otherwise: its label file
# would read as a hidden item to repair.
WINE_KEY, DOT_FILES = r"HKCU\Software\Wine", "ShowDotFiles"


def overlap(a, b):
    """Whether two rectangles share a pixel: they overlap on both axes."""
    return (a["x"] < b["x"] + b["w"] and b["x"] < a["x"] + a["w"] and
            a["y"] < b["y"] + b["h"] and b["y"] < a["y"] + a["h"])


def inside(r, w, h):
    return r["w"] > 0 and r["h"] > 0 and 0 <= r["x"] and 0 <= r["y"] and r["x"] + r["w"] <= w and r["y"] + r["h"] <= h


def attributes(env, path):
    """The attribute letters `attrib` shows for a path of a Windows drive."""
    r = kvharness.run([kvharness.WINE, "cmd", "/c", "attrib", path], env, timeout=60)
    return r.stdout.decode("utf-8", "replace").split(path[:2])[0]


class DrivesWindow(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        kvharness.prepare_prefix()
        cls.env = kvharness.wine_env()
        kvharness.reg_add(cls.env, WINE_KEY, value=DOT_FILES, data="Y")
        cls.drive = kvharness.RemovableDrive(cls.env, LETTER, "kv-drives-", start=False)
        cls.stick = cls.drive.folder

    @classmethod
    def tearDownClass(cls):
        cls.drive.remove()
        kvharness.run([kvharness.WINE, "reg", "delete", WINE_KEY, "/v", DOT_FILES, "/f"], cls.env, timeout=60,
                      check=False)
        kvharness.kill_wineserver(cls.env)

    def setUp(self):
        for entry in self.stick.iterdir():
            shutil.rmtree(entry) if entry.is_dir() else entry.unlink()
        # Wine's label of a folder drive, read when its mount manager starts.
        (self.stick / ".windows-label").write_text(LABEL + "\n")

    def expected_row(self):
        """The drive's letter, label and file system as Windows' management interface reports them."""
        label, file_system = wmi_volume(self.env, "K:")
        self.assertEqual(label, LABEL, "the label the test gave K:")
        self.assertTrue(file_system, "a file system for K:")
        return ["K:", LABEL, file_system]

    @staticmethod
    def row(s):
        rows = [r for r in s.probe("listview", TITLE)["rows"] if r[:1] == ["K:"]]
        return rows[0] if rows else None

    def wait_state(self, s, state):
        s.wait_until(lambda: (self.row(s) or [None] * 4)[3] == state, 30, f"K: shown as {state!r}")

    def answer(self, s, contains, button):
        box = s.msgbox(timeout=30)
        self.assertIsNotNone(box, f"a message box saying {contains!r}")
        self.assertIn(contains, box["text"])
        s.press(button)
        return box

    def test_repair_undo_and_protect_by_keyboard_and_taps(self):
        (self.stick / "Photos").mkdir()
        (self.stick / "Photos" / "a.jpg").write_bytes(b"\xff\xd8jpeg")
        (self.stick / "autorun.inf").write_bytes(b"[autorun]\r\nopen=evil.exe\r\n")
        kvharness.start_wine(self.env)
        kvharness.run([kvharness.WINE, "cmd", "/c", "attrib", "+h", r"K:\Photos"], self.env, timeout=60)
        self.assertIn("H", attributes(self.env, r"K:\Photos"))
        before = snapshot(self.stick)
        expected = self.expected_row()
        with kvharness.KelvaneSession("drives", args=["--drives"], title=TITLE) as s:
            self.assertEqual(s.info["caption"], TITLE)
            self.wait_state(s, "needs repair")
            self.assertEqual(self.row(s)[:3], expected)
            s.screenshot("drives-96")
            self.assertEqual(s.focused(), "Removable drives:", "the list has the focus")
            windows = s.probe("acc", TITLE)["windows"]
            listed = max(windows, key=lambda w: w["screen"]["h"])  # the list is the tallest
            self.assertEqual(listed["name"], "Removable drives:", "a screen reader names the list")

            s.key("Tab", "Tab", "Tab")  # Protect, Unprotect, Check and repair...
            self.assertEqual(s.focused(), "&Check and repair...")
            s.key("Return")
            s.wait_until(lambda: s.msgbox(timeout=30), 40, "the repair's confirmation")
            s.screenshot("drives-confirm")
            box = self.answer(s, "Photos: hidden item", "No")
            self.assertIn("autorun.inf: autorun.inf file", box["text"])
            self.assertIn(r"set aside 1 item(s) into K:\KELVANE-QUARANTINE", box["text"])
            self.wait_state(s, "needs repair")
            self.assertEqual(snapshot(self.stick), before, "No changes nothing")

            s.key("Return")
            self.answer(s, "Repair K: now?", "Yes")
            self.answer(s, "K: was repaired: 1 item(s) set aside", "OK")
            self.wait_state(s, "protected")
            self.assertFalse((self.stick / "autorun.inf").is_file())
            self.assertNotIn("H", attributes(s.env, r"K:\Photos"))

            s.key("Tab")  # Undo last repair
            self.assertEqual(s.focused(), "Undo last &repair")
            s.key("Return")
            self.answer(s, "everything is back as it was", "OK")
            self.wait_state(s, "needs repair")
            self.assertEqual(snapshot(self.stick), before)
            self.assertIn("H", attributes(s.env, r"K:\Photos"))

            shutil.rmtree(self.stick / "Photos")
            (self.stick / "autorun.inf").unlink()
            s.probe("device-change", TITLE)
            self.wait_state(s, "not protected")
            s.tap(*s.centre_of("&Protect"))
            self.wait_state(s, "protected")
            self.assertTrue((self.stick / "AUTORUN.INF" / "KELVANE.TXT").is_file())
            s.key("alt+d")  # the caption's & key
            s.wait_until(lambda: s.focused() == "Removable drives:", 10, "Alt+D to move the focus to the list")

            s.key("Escape")
            s.wait_until(lambda: not s.running(), 30, "Esc to close the window and end the program")

    def test_looks_right_at_96_and_144_dpi(self):
        sizes = {}
        kvharness.start_wine(self.env)
        expected = self.expected_row()
        for dpi in (96, 144):
            extra = HIGH_DPI if dpi != 96 else {}
            with self.subTest(dpi=dpi), kvharness.KelvaneSession(f"drives{dpi}", args=["--drives"], title=TITLE,
                                                                 dpi=dpi, **extra) as s:
                self.wait_state(s, "not protected")
                s.screenshot(f"drives-look-{dpi}")
                client = s.info["client"]
                sizes[dpi] = (client["w"], client["h"])
                kids = s.children()
                # The list view's header is the list's own part, inside it; the rest are the window's.
                header = [c for c in kids if c["class"] == "SysHeader32"]
                kids = [c for c in kids if c["class"] != "SysHeader32"]
                listed = next(c for c in kids if c["class"] == "SysListView32")
                for h in header:
                    self.assertTrue(inside({**h["rect"], "x": h["rect"]["x"] - listed["rect"]["x"],
                                            "y": h["rect"]["y"] - listed["rect"]["y"]},
                                           listed["rect"]["w"], listed["rect"]["h"]), (h, listed))
                for c in kids:  # every control inside the client area, none on top of another
                    self.assertTrue(inside(c["rect"], client["w"], client["h"]), (c, client))
                for i, a in enumerate(kids):
                    for b in kids[i + 1:]:
                        self.assertFalse(overlap(a["rect"], b["rect"]), (a, b))
                buttons = [c for c in kids if c["class"] == "Button"]
                self.assertEqual([b["text"] for b in buttons],
                                 ["&Protect", "&Unprotect", "&Check and repair...", "Undo last &repair", "Cancel",
                                  "Close"])
                for a, b in zip(buttons, buttons[1:]):
                    self.assertLess(a["rect"]["y"] + a["rect"]["h"], b["rect"]["y"])
                self.assertEqual(self.row(s)[:3], expected)
        self.assertEqual(sizes[144], (round(sizes[96][0] * 1.5), round(sizes[96][1] * 1.5)))


if __name__ == "__main__":
    kvharness.main()
