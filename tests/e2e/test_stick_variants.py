"""The shortcut worm as people meet it, on the whole stick, under 64-bit Wine: scripts kept in a hidden
WindowsServices folder, the user's files moved into a hidden folder named "_" or U+00A0, a shortcut in
every folder of a three-level tree, a .url with a file: target and a .pif that is a program. Shortcuts are
written by Wine's own shell link and Internet shortcut objects, attributes set and read through Wine.
Each stick is scanned, repaired (nothing of the worm left visible or runnable, the user's items back
where they were), scanned clean and undone to the same names, bytes and attributes; the first one also
from the drives window."""
import json
import os
import re
import shutil
import sys
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import kvharness  # noqa: E402
from test_cli import cli  # noqa: E402

LETTER, DRIVE = "k", "K:"
READONLY, HIDDEN, SYSTEM, DIRECTORY = 0x1, 0x2, 0x4, 0x10
HS = HIDDEN | SYSTEM
# What a repair may change of an item it keeps: Wine reports a file with no attributes left as normal
# or archive, so only these bits are compared after a repair (the undo is compared in full).
KEPT_BITS = READONLY | HIDDEN | SYSTEM | DIRECTORY
QUARANTINE, PROTECTION, JOURNAL = "KELVANE-QUARANTINE", "AUTORUN.INF", "repair-journal.txt"
# Names Explorer starts something from on a double click: none may be left anywhere after a repair,
# also not inside a folder that was set aside whole.
RUNNABLE = (".exe", ".com", ".bat", ".cmd", ".vbs", ".vbe", ".js", ".jse", ".wsf", ".wsh", ".hta", ".scr", ".pif",
            ".lnk", ".url", ".scf", ".shb", ".appref-ms", ".glk", ".msi", ".ps1")
CMD = r"C:\windows\system32\cmd.exe"
WSCRIPT = r"C:\windows\system32\wscript.exe"
DRIVE_ICON = r"%SystemRoot%\system32\shell32.dll,7"
TITLE = "Kelvane - USB drives"


def probe(env, *args):
    """probe.exe inside Wine: its JSON answer, raising when it failed."""
    r = kvharness.run([kvharness.WINE, str(kvharness.PROBE_EXE), *args], env, timeout=120, check=False)
    answer = json.loads(r.stdout.decode("utf-8").strip().splitlines()[-1])
    if r.returncode != 0:
        raise kvharness.HarnessError(f"probe {args} exited {r.returncode}: {answer}")
    return answer


def under(path, folder):
    return path == folder or path.startswith(folder + "\\")


class Fixture:
    """A stick as one variant leaves it, and what a repair must make of it. Paths are from the root with
    backslashes, as the scan reports them."""

    def __init__(self, name):
        self.name = name
        self.findings = {}    # path: (kind or None when the variant leaves it open, action)
        self.worm = []        # the worm's items: set aside, whole folders with what is in them
        self.moves = {}       # an item of the files' folder: its path after the repair
        self.windows = []     # hidden by Windows itself: kept as they are
        self.may_go = []      # may be gone after the repair when nothing is left in it
        self.hidden = []      # set hidden and system when the stick is made
        self.readonly = []
        self.shortcuts = []   # (path, target, arguments, working folder, icon)
        self.urls = []        # (path, address)
        self.files = {}       # path: bytes (folders are made for them)
        self.folders = []

    def file(self, path, data):
        self.files[path] = data

    def expect(self, path, kind, action):
        self.findings[path] = (kind, action)

    def is_worm(self, path):
        return any(under(path, w) for w in self.worm)

    def moved(self, path):
        for old, new in self.moves.items():
            if under(path, old):
                return new + path[len(old):]
        return path


def windows_services():
    """A hidden WindowsServices folder holding the scripts a root shortcut starts with wscript."""
    f = Fixture("windows-services")
    f.file("Photos\\beach.jpg", b"\xff\xd8\xff\xe0 beach")
    f.file("Photos\\Urlaub\\see.jpg", b"\xff\xd8\xff\xe0 lake")
    f.file("Schule\\Aufsatz.docx", b"PK\x03\x04 essay")
    f.file("notes.txt", b"the user's own notes\r\n")
    f.file("WindowsServices\\movemenoreg.vbs", b"' worm: copies itself, keeps the registry clean")
    f.file("WindowsServices\\helper.vbs", b"' worm: hides the user's folders")
    f.file("System Volume Information\\IndexerVolumeGuid", b"{0000}")
    f.shortcuts.append(("STICK.lnk", WSCRIPT, r"WindowsServices\movemenoreg.vbs", "", DRIVE_ICON))
    f.hidden += ["Photos", "Schule", "WindowsServices", "System Volume Information"]
    f.windows.append("System Volume Information")
    f.worm += ["STICK.lnk", "WindowsServices"]
    f.expect("STICK.lnk", "shortcut", "set-aside")
    f.expect("WindowsServices", "payload-folder", "set-aside")
    f.expect("Photos", "hidden-item", "unhide")
    f.expect("Schule", "hidden-item", "unhide")
    return f


def files_folder(folder, taken=False):
    """The user's items moved into one hidden folder with an invisible name, a root shortcut that opens
    it and starts the worm's script. taken: the root already holds an item of one of their names."""
    f = Fixture("files-folder-" + ("nbsp" if folder == "\u00a0" else folder))
    inside = folder + "\\"
    f.file(inside + "Report.docx", b"PK\x03\x04 the user's report")
    f.file(inside + "notes.txt", b"notes kept in the hidden folder\r\n")
    f.file(inside + "Photos\\beach.jpg", b"\xff\xd8\xff\xe0 beach in the hidden folder")
    f.file(inside + "Photos\\2024\\see.jpg", b"\xff\xd8\xff\xe0 lake in the hidden folder")
    f.file("x.vbs", b"' worm script of the " + f.name.encode() + b" stick")
    f.shortcuts.append(("STICK.lnk", CMD, f"/c start {folder} & start wscript x.vbs & exit", "", DRIVE_ICON))
    f.hidden += [folder, "x.vbs"]
    f.readonly.append(inside + "Report.docx")
    f.worm += ["STICK.lnk", "x.vbs"]
    f.expect("STICK.lnk", "shortcut", "set-aside")
    f.expect("x.vbs", None, "set-aside")
    f.expect(folder, "files-folder", "unhide")
    for name in ("Report.docx", "Photos") + (() if taken else ("notes.txt",)):
        f.expect(inside + name, "user-item", "move-back")
        f.moves[inside + name] = name
    if taken:
        f.file("notes.txt", b"the root's own notes\r\n")
        f.expect(inside + "notes.txt", "user-item", "none")
    else:
        f.may_go.append(folder)
    return f


# The tree: every folder of it holds a hidden item of the user's, a shortcut named as that item that
# starts the worm's copy beside it, and that copy.
TREE = ["", "Docs", "Docs\\2023", "Docs\\2023\\Q1", "Photos", "Photos\\2024", "Photos\\2024\\May"]


def shortcut_in_every_folder():
    f = Fixture("every-folder")
    for depth, folder in enumerate(TREE):
        at = folder + "\\" if folder else ""
        item = f"doc{depth}.txt"
        f.file(at + item, f"the user's document {depth}\r\n".encode())
        f.file(at + "~$WDF1.vbe", f"#@~^worm copy in {folder or 'the root'}^#~@".encode())
        f.shortcuts.append((at + f"doc{depth}.lnk", CMD,
                            f"/c start wscript /e:VBScript.Encode ~$WDF1.vbe & start {item} & exit", "", ""))
        f.hidden += [at + item, at + "~$WDF1.vbe"]
        f.worm += [at + f"doc{depth}.lnk", at + "~$WDF1.vbe"]
        f.expect(at + f"doc{depth}.lnk", "shortcut", "set-aside")
        f.expect(at + "~$WDF1.vbe", None, "set-aside")
        f.expect(at + item, "hidden-item", "unhide")
        if folder:
            f.hidden.append(folder)
            f.expect(folder, "hidden-item", "unhide")
    # What Windows hides below the root stays hidden; a shortcut that opens a document stays.
    f.file("Photos\\desktop.ini", b"[.ShellClassInfo]\r\nIconResource=imageres.dll,-113\r\n")
    f.file("Photos\\2024\\Thumbs.db", b"\xd0\xcf\x11\xe0 thumbnails")
    f.hidden += ["Photos\\desktop.ini", "Photos\\2024\\Thumbs.db"]
    f.windows += ["Photos\\desktop.ini", "Photos\\2024\\Thumbs.db"]
    f.file("Docs\\2023\\Plan.txt", b"the user's plan\r\n")
    f.shortcuts.append(("Docs\\2023\\Plan.lnk", DRIVE + r"\Docs\2023\Plan.txt", "", "", ""))
    f.expect("Docs\\2023\\Plan.lnk", "shortcut", "none")
    return f


def url_and_pif():
    """A .url whose file: address names a hidden program on the stick, and a program named .pif, each
    named as a folder the worm hid."""
    f = Fixture("url-and-pif")
    f.file("Photos\\beach.jpg", b"\xff\xd8\xff\xe0 beach")
    f.file("Music\\song.mp3", b"ID3 a song")
    f.file("x.exe", b"MZ\x90\x00 the worm the .url starts")
    f.file("Music.pif", b"MZ\x90\x00 the worm as a .pif")
    f.urls.append(("Photos.url", f"file:///{DRIVE}/x.exe"))
    f.hidden += ["Photos", "Music", "x.exe"]
    f.worm += ["Photos.url", "Music.pif", "x.exe"]
    f.expect("Photos.url", "shortcut", "set-aside")
    f.expect("Music.pif", None, "set-aside")
    f.expect("x.exe", None, "set-aside")
    f.expect("Photos", "hidden-item", "unhide")
    f.expect("Music", "hidden-item", "unhide")
    return f


class StickVariants(unittest.TestCase):
    """kelvane-cli (and once the drives window) in the shared prefix, K: a removable drive backed by a
    temporary folder emptied before each stick."""

    @classmethod
    def setUpClass(cls):
        kvharness.prepare_prefix()
        cls.env = kvharness.wine_env()
        cls.drive = kvharness.RemovableDrive(cls.env, LETTER, "kv-variants-")
        cls.stick = cls.drive.folder

    @classmethod
    def tearDownClass(cls):
        cls.drive.remove()

    def clear(self):
        for entry in self.stick.iterdir():
            shutil.rmtree(entry) if entry.is_dir() and not entry.is_symlink() else entry.unlink()

    def local(self, path):
        return self.stick.joinpath(*path.split("\\"))

    def windows_name(self, path):
        return DRIVE + "\\" + path

    # ------------------------------------------------------------ the stick

    def make(self, f):
        self.clear()
        for path, data in f.files.items():
            self.local(path).parent.mkdir(parents=True, exist_ok=True)
            self.local(path).write_bytes(data)
        for path, target, arguments, folder, icon in f.shortcuts:
            self.local(path).parent.mkdir(parents=True, exist_ok=True)
            probe(self.env, "make-shortcut", self.windows_name(path), target, arguments, folder, icon)
        for path, address in f.urls:
            probe(self.env, "make-url", self.windows_name(path), address)
            self.assertIn(f"URL={address}".encode(), self.local(path).read_bytes(), "the .url as Wine wrote it")
        # Deepest first: a hidden folder is still set through its path.
        for path in sorted(f.hidden, key=lambda p: -p.count("\\")):
            attributes = probe(self.env, "file-attributes", self.windows_name(path))["attributes"]
            probe(self.env, "file-attributes", self.windows_name(path), f"{(attributes & ~0x80) | HS:x}")
        for path in f.readonly:
            probe(self.env, "file-attributes", self.windows_name(path), f"{READONLY:x}")
        before = self.snapshot()
        for path in f.hidden:
            self.assertEqual(before[path][1] & HS, HS, f"{path}: Wine keeps hidden and system")
        for path in f.readonly:
            self.assertEqual(before[path][1] & (READONLY | HS), READONLY, path)
        for path, *_ in f.shortcuts:
            self.assertEqual(self.local(path).read_bytes()[:4], b"L\0\0\0", f"{path}: a shell link")
        return before

    def snapshot(self, skip=()):
        """Every entry below the root as Wine lists it: path -> (bytes or "<folder>", attributes)."""
        entries = probe(self.env, "tree", DRIVE + "\\")["entries"]
        found = {}
        for e in entries:
            path = e["path"]
            if any(under(path, s) for s in skip):
                continue
            directory = e["attributes"] & DIRECTORY
            found[path] = ("<folder>" if directory else self.local(path).read_bytes(), e["attributes"])
        return found

    # ------------------------------------------------------------ the commands

    def run_cli(self, *args, code):
        got, out, err = cli(self.env, *args)
        self.assertNotIn("Unhandled", err)
        self.assertEqual(got, code, f"kelvane-cli {' '.join(args)}\n{out}{err}")
        return out, err

    def scan(self, code):
        report = json.loads(self.run_cli("scan-drive", DRIVE, "--json", code=code)[0])
        self.assertEqual(report["exitCode"], code)
        self.assertTrue(report["complete"], "the stick is small")
        for finding in report["findings"]:
            self.assertIn("path", finding, "each finding says where it is")
        return report, {finding["path"]: finding for finding in report["findings"]}

    def check_scan(self, f, before):
        report, found = self.scan(1)
        self.assertTrue(report["needsRepair"])
        # What Windows keeps in its own folders is not the worm's: the walk does not go into them.
        inside_windows = [p for p in before if any(under(p, w) and p != w for w in f.windows)]
        self.assertGreaterEqual(report["entries"], len(before) - len(inside_windows),
                                "every entry of the stick was looked at")
        for path, (kind, action) in f.findings.items():
            with self.subTest(finding=path):
                self.assertIn(path, found, sorted(found))
                if kind is not None:
                    self.assertEqual(found[path]["kind"], kind, found[path])
                self.assertEqual(found[path]["action"], action, found[path])
        for path, finding in found.items():
            if not f.is_worm(path) and path not in f.findings:
                self.assertNotEqual(finding["action"], "set-aside", f"the user's {path} stays: {finding}")
            if any(under(path, w) for w in f.windows):
                self.assertEqual(finding["action"], "none", f"Windows hid {path}: {finding}")
        self.assertEqual(self.snapshot(), before, "the scan changes nothing")
        return found

    def expected_after(self, f, before):
        """The stick after the repair, less its quarantine and protection: the worm gone, the user's
        items where they were and visible, what Windows hid as it was."""
        want = {}
        for path, (data, attributes) in before.items():
            if f.is_worm(path):
                continue
            if not any(under(path, w) for w in f.windows) and attributes & HS == HS:
                attributes &= ~HS
            want[f.moved(path)] = (data, attributes & KEPT_BITS)
        return want

    def check_repaired(self, f, before, repair):
        quarantine = self.stick / QUARANTINE / repair
        self.assertTrue(quarantine.is_dir(), sorted(os.listdir(self.stick)))
        aside = [p for p in quarantine.rglob("*") if p.is_file() and p.name != JOURNAL]
        aside_bytes = [p.read_bytes() for p in aside]
        for path, (data, _) in before.items():
            if f.is_worm(path) and data != "<folder>":
                self.assertIn(data, aside_bytes, f"{path} is set aside with its bytes")
        for p in aside:
            self.assertFalse(p.name.lower().endswith(RUNNABLE), f"{p.relative_to(self.stick)} can still be run")

        after = self.snapshot(skip=(QUARANTINE, PROTECTION))
        want = self.expected_after(f, before)
        for path in f.may_go:
            if path not in after:
                want.pop(path, None)
        self.assertEqual(sorted(after), sorted(want), "nothing of the worm left, the user's items back")
        for path, (data, attributes) in after.items():
            self.assertEqual(data, want[path][0], f"{path} keeps its bytes")
            self.assertEqual(attributes & KEPT_BITS, want[path][1], f"{path}: attributes 0x{attributes:x}")
        self.assertTrue((self.stick / PROTECTION).is_dir(), "the repair protects the stick")

    def check_clean_and_undo(self, before, repair):
        report, found = self.scan(0)
        self.assertFalse(report["needsRepair"])
        self.assertEqual({p: x["action"] for p, x in found.items() if x["action"] != "none"}, {})
        out, _ = self.run_cli("undo-repair", DRIVE, code=0)
        self.assertIn(f"Repair {repair} on {DRIVE} undone", out)
        self.assertEqual(self.snapshot(), before, "names, bytes and attributes given back exactly")

    def round_trip(self, f):
        before = self.make(f)
        self.check_scan(f, before)
        out, _ = self.run_cli("repair-drive", DRIVE, code=0)
        self.assertIn(f"Repaired {DRIVE}", out)
        repair = re.search(rf"Undo: kelvane-cli undo-repair {DRIVE} (\S+)", out).group(1)
        self.check_repaired(f, before, repair)
        self.check_clean_and_undo(before, repair)

    # ------------------------------------------------------------ the variants

    def test_scripts_in_a_hidden_windows_services_folder(self):
        self.round_trip(windows_services())

    def test_the_users_files_in_a_hidden_folder(self):
        for folder, taken in (("_", False), ("\u00a0", True)):
            with self.subTest(folder=folder, name_taken=taken):
                self.round_trip(files_folder(folder, taken))

    def test_a_shortcut_in_every_folder_of_a_tree(self):
        self.round_trip(shortcut_in_every_folder())

    def test_a_url_and_a_pif(self):
        self.round_trip(url_and_pif())

    def test_scripts_in_a_hidden_folder_from_the_drives_window(self):
        f = windows_services()
        before = self.make(f)
        with kvharness.KelvaneSession("variants-drives", args=["--drives"], title=TITLE) as s:
            def state():
                rows = [r for r in s.probe("listview", TITLE)["rows"] if r[:1] == [DRIVE]]
                return rows[0][3] if rows else None

            s.wait_until(lambda: state() == "needs repair", 60, "K: shown as needing repair")
            s.key("Tab", "Tab", "Tab")
            self.assertEqual(s.focused(), "&Check and repair...")
            s.key("Return")
            box = s.wait_until(lambda: s.msgbox(timeout=30), 60, "the repair's confirmation")
            for name in ("STICK.lnk", "WindowsServices", "Photos", "Schule"):
                self.assertIn(name, box["text"], "the box shows what the repair will do")
            s.press("Yes")
            self.assertIsNotNone(s.wait_until(lambda: s.msgbox(timeout=30), 120, "the repair's result"))
            s.press("OK")
            s.wait_until(lambda: state() == "protected", 60, "K: shown as protected")
            repairs = os.listdir(self.stick / QUARANTINE)
            self.assertEqual(len(repairs), 1, repairs)
            self.check_repaired(f, before, repairs[0])

            s.key("Tab")
            self.assertEqual(s.focused(), "Undo last &repair")
            s.key("Return")
            self.assertIsNotNone(s.wait_until(lambda: s.msgbox(timeout=30), 60, "the undo's result"))
            s.press("OK")
            s.wait_until(lambda: state() == "needs repair", 60, "K: shown as needing repair again")
            self.assertEqual(self.snapshot(), before, "names, bytes and attributes given back exactly")


if __name__ == "__main__":
    kvharness.main()
