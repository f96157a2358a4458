"""kelvane-cli scan-drive, repair-drive and undo-repair under 64-bit Wine, on a removable drive laid out as a
shortcut worm leaves a stick: its shortcuts written by Wine's own shell link object, its attributes set and
read through Wine."""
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

LETTER = "k"
DRIVE = "K:"
HIDDEN, SYSTEM, READONLY, DIRECTORY = 0x2, 0x4, 0x1, 0x10
WORM_ARGS = "/c start wscript.exe /e:VBScript.Encode ~$WDF1.vbs & start explorer Photos & exit"
# What the scan must say of each entry at the root; nothing else is a finding.
FINDINGS = {
    "Photos": ("hidden-item", "unhide"),
    "Schule": ("hidden-item", "unhide"),
    "~$WDF1.vbs": ("payload", "set-aside"),
    "Photos.lnk": ("shortcut", "set-aside"),
    "Photos.exe": ("mimic", "set-aside"),
    "autorun.inf": ("autorun-inf", "set-aside"),
    "Notes.lnk": ("shortcut", "none"),
}
SET_ASIDE = sorted(name for name, (_, action) in FINDINGS.items() if action == "set-aside")


def probe(env, *args):
    """probe.exe inside Wine: its JSON answer, raising when it failed."""
    r = kvharness.run([kvharness.WINE, str(kvharness.PROBE_EXE), *args], env, timeout=60, check=False)
    answer = json.loads(r.stdout.decode("utf-8").strip().splitlines()[-1])
    if r.returncode != 0:
        raise kvharness.HarnessError(f"probe {args} exited {r.returncode}: {answer}")
    return answer


def windows_name(relative):
    return DRIVE + "\\" + str(relative).replace("/", "\\")


class Stick(unittest.TestCase):
    """kelvane-cli alone in the shared prefix, with K: a removable drive backed by a temporary folder."""

    @classmethod
    def setUpClass(cls):
        kvharness.prepare_prefix()
        cls.env = kvharness.wine_env()
        cls.drive = kvharness.RemovableDrive(cls.env, LETTER, "kv-worm-")
        cls.stick = cls.drive.folder

    @classmethod
    def tearDownClass(cls):
        cls.drive.remove()

    def setUp(self):
        for entry in self.stick.iterdir():
            shutil.rmtree(entry) if entry.is_dir() else entry.unlink()

    def run_cli(self, *args, code):
        got, out, err = cli(self.env, *args)
        self.assertEqual(got, code, f"kelvane-cli {' '.join(args)}\n{out}{err}")
        return out, err

    def attributes(self, relative):
        return probe(self.env, "file-attributes", windows_name(relative))["attributes"]

    def hide(self, relative, extra=0):
        probe(self.env, "file-attributes", windows_name(relative), f"{HIDDEN | SYSTEM | extra:x}")

    def snapshot(self):
        """Every entry on the stick with its bytes and its attributes as Windows reports them."""
        return {str(p.relative_to(self.stick)): ("<folder>" if p.is_dir() else p.read_bytes(),
                                                  self.attributes(p.relative_to(self.stick)))
                for p in sorted(self.stick.rglob("*"))}

    def infect(self):
        """The stick as a shortcut worm leaves it, the user's files inside the folders it hid."""
        s = self.stick
        (s / "Photos").mkdir()
        (s / "Photos" / "beach.jpg").write_bytes(b"\xff\xd8\xff\xe0 beach")
        (s / "Photos" / "Urlaub").mkdir()
        (s / "Photos" / "Urlaub" / "see.jpg").write_bytes(b"\xff\xd8\xff\xe0 lake")
        (s / "Schule").mkdir()
        (s / "Schule" / "Aufsatz.docx").write_bytes(b"PK\x03\x04 essay")
        (s / "notes.txt").write_text("the user's own notes\r\n")
        (s / "~$WDF1.vbs").write_bytes(b"#@~^worm script^#~@")
        (s / "Photos.exe").write_bytes(b"MZ\x90\x00 a copy of the worm")
        (s / "autorun.inf").write_bytes(b"[autorun]\r\nopen=Photos.exe\r\nicon=Photos.exe,0\r\n")
        (s / "System Volume Information").mkdir()
        (s / "System Volume Information" / "IndexerVolumeGuid").write_bytes(b"{0000}")
        for name in ("Photos", "Schule", "~$WDF1.vbs", "autorun.inf", "System Volume Information"):
            self.hide(name)
        probe(self.env, "make-shortcut", windows_name("Photos.lnk"), r"C:\windows\system32\cmd.exe", WORM_ARGS, "",
              r"%SystemRoot%\system32\shell32.dll,4")
        probe(self.env, "make-shortcut", windows_name("Notes.lnk"), windows_name("notes.txt"), "", DRIVE + "\\", "")
        for name in ("Photos", "Schule", "System Volume Information"):
            self.assertEqual(self.attributes(name), DIRECTORY | HIDDEN | SYSTEM, f"{name}: Wine keeps what was set")

    def scan(self, code):
        report = json.loads(self.run_cli("scan-drive", DRIVE, "--json", code=code)[0])
        self.assertEqual(report["exitCode"], code)
        return report

    def test_scan_repair_scan_undo(self):
        self.infect()
        before = self.snapshot()

        out, _ = self.run_cli("scan-drive", DRIVE, code=1)
        for name in FINDINGS:
            self.assertIn(f'"{name}"', out)
        self.assertIn(f"To repair: kelvane-cli repair-drive {DRIVE}", out)
        report = self.scan(1)
        self.assertEqual(report["drive"], DRIVE)
        self.assertTrue(report["needsRepair"])
        self.assertTrue(report["complete"])
        found = {f["name"]: f for f in report["findings"]}
        self.assertEqual({name: (f["kind"], f["action"]) for name, f in found.items()}, FINDINGS)
        shortcut = found["Photos.lnk"]["shortcut"]
        self.assertEqual(shortcut["target"].lower(), r"c:\windows\system32\cmd.exe", "as Wine's shell link wrote it")
        self.assertEqual(shortcut["arguments"], WORM_ARGS)
        self.assertTrue(shortcut["icon"].lower().endswith(r"\system32\shell32.dll"), shortcut)
        self.assertEqual(shortcut["iconIndex"], 4)
        self.assertIn("wscript.exe", found["Photos.lnk"]["runs"])
        self.assertEqual(found["Notes.lnk"]["shortcut"]["target"].lower(), r"k:\notes.txt")
        self.assertEqual(found["autorun.inf"]["runs"], "Photos.exe")
        self.assertEqual(found["Photos"]["attributes"], f"0x{DIRECTORY | HIDDEN | SYSTEM:08X}")
        self.assertEqual(self.snapshot(), before, "the scan changes nothing")

        out, _ = self.run_cli("repair-drive", DRIVE, code=0)
        self.assertIn(f"Repaired {DRIVE}", out)
        repair = re.search(rf"Undo: kelvane-cli undo-repair {DRIVE} (\S+)", out).group(1)
        self.check_repaired(repair, before)

        after = self.scan(0)
        self.assertFalse(after["needsRepair"])
        self.assertEqual([f["name"] for f in after["findings"] if f["action"] != "none"], [])

        out, _ = self.run_cli("undo-repair", DRIVE, code=0)
        self.assertIn(f"Repair {repair} on {DRIVE} undone", out)
        self.assertEqual(self.snapshot(), before, "names, bytes and attributes given back exactly")
        self.scan(1)

    def check_repaired(self, repair, before):
        s = self.stick
        quarantine = s / "KELVANE-QUARANTINE" / repair
        self.assertEqual(sorted(p.name for p in quarantine.iterdir() if p.name.endswith(".quarantined")),
                         sorted(name + ".quarantined" for name in SET_ASIDE))
        for name in SET_ASIDE:
            self.assertFalse((s / name).exists(), name)
            self.assertEqual((quarantine / (name + ".quarantined")).read_bytes(), before[name][0], name)
        for name in ("Photos", "Schule"):
            self.assertEqual(self.attributes(name) & (HIDDEN | SYSTEM), 0, f"{name} is visible again")
        for relative in ("Photos/beach.jpg", "Photos/Urlaub/see.jpg", "Schule/Aufsatz.docx", "notes.txt",
                         "Notes.lnk", "System Volume Information/IndexerVolumeGuid"):
            self.assertEqual((s / relative).read_bytes(), before[relative][0], relative)
        self.assertEqual(self.attributes("System Volume Information"), before["System Volume Information"][1])
        self.assertEqual(self.attributes("Notes.lnk"), before["Notes.lnk"][1], "the document shortcut stays")
        protection = s / "AUTORUN.INF"
        self.assertTrue(protection.is_dir(), sorted(os.listdir(s)))
        # Wine keeps no read-only bit on a folder, so that one is not looked for here.
        self.assertEqual(self.attributes("AUTORUN.INF") & ~READONLY, DIRECTORY | HIDDEN | SYSTEM)
        self.assertTrue((protection / "KELVANE.TXT").is_file())


if __name__ == "__main__":
    kvharness.main()
