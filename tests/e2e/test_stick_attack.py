"""A stick prepared to reach what is not on it, under 64-bit Wine: a Unix symbolic link to a file on the
prefix's C: (Wine 8 lists it as a plain file), a worm's shortcut named com1.lnk while COM1 is a file of its
own, a hidden decoy named "Report.docx." beside the user's Report.docx, and a 124-byte shortcut whose
LinkInfo claims 4 GB. Every command of kelvane-cli runs on it in turn; after each, the file on C: and
COM1's file keep their bytes, names and attributes."""
import json
import os
import re
import shutil
import struct
import sys
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import kvharness  # noqa: E402
from test_cli import cli  # noqa: E402
from test_stick import HIDDEN, SYSTEM, probe  # noqa: E402

LETTER = "k"
DRIVE = "K:"
ROOT = "\\\\?\\K:\\"
READONLY = 0x1
OUTSIDE = r"C:\kv-outside\secret.txt"
PORTS = r"HKLM\Software\Wine\Ports"


def malformed_shortcut():
    """A header, HasLinkInfo, and a LinkInfoSize of 0xFFFFFFF0 in a 124-byte file."""
    clsid = bytes([0x01, 0x14, 0x02, 0, 0, 0, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46])
    header = struct.pack("<I", 0x4C) + clsid + struct.pack("<I", 0x2)
    data = header + bytes(0x4C - len(header)) + struct.pack("<I", 0xFFFFFFF0)
    return data + bytes(124 - len(data))


class StickAttack(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        kvharness.prepare_prefix()
        cls.env = kvharness.wine_env()
        cls.com1 = kvharness.WORK / "kv-com1-port"
        kvharness.reg_add(cls.env, PORTS, value="COM1", data=str(cls.com1))
        cls.drive = kvharness.RemovableDrive(cls.env, LETTER, "kv-attack-")
        cls.stick = cls.drive.folder
        cls.outside = kvharness.PREFIX / "drive_c" / "kv-outside"

    @classmethod
    def tearDownClass(cls):
        cls.drive.remove()
        kvharness.run([kvharness.WINE, "reg", "delete", PORTS, "/v", "COM1", "/f"], cls.env, timeout=60, check=False)
        shutil.rmtree(cls.outside, ignore_errors=True)
        cls.com1.unlink(missing_ok=True)

    def attributes(self, path):
        return probe(self.env, "file-attributes", path)["attributes"]

    def outside_state(self):
        """What must never change: the names beside the file on C:, its bytes and attributes, COM1's bytes."""
        return {"names": sorted(os.listdir(self.outside)), "bytes": (self.outside / "secret.txt").read_bytes(),
                "attributes": self.attributes(OUTSIDE), "com1": self.com1.read_bytes()}

    def stick_state(self):
        return {p.name: ("<folder>" if p.is_dir() and not p.is_symlink() else p.read_bytes(),
                         self.attributes(ROOT + p.name))
                for p in sorted(self.stick.iterdir()) if not p.is_symlink()}

    def prepare(self):
        self.outside.mkdir(exist_ok=True)
        (self.outside / "secret.txt").write_bytes(b"the user's tax return")
        probe(self.env, "file-attributes", OUTSIDE, f"{READONLY:x}")
        self.com1.write_bytes(b"what the serial port holds")
        s = self.stick
        (s / "Photos").mkdir()
        (s / "Photos" / "beach.jpg").write_bytes(b"\xff\xd8\xff\xe0 beach")
        (s / "Report.docx").write_bytes(b"PK\x03\x04 the user's report")
        (s / "Report.docx.").write_bytes(b"decoy")
        (s / "helper.vbs").write_bytes(b"worm script")
        os.symlink(self.outside / "secret.txt", s / "evil.lnk")
        os.symlink(self.outside / "secret.txt", s / "autorun.inf")
        (s / "broken.lnk").write_bytes(malformed_shortcut())
        probe(self.env, "make-shortcut", DRIVE + "\\worm.lnk", r"C:\windows\system32\wscript.exe", "helper.vbs", "",
              "")
        os.rename(s / "worm.lnk", s / "com1.lnk")
        for name in ("Photos", "Report.docx.", "helper.vbs"):
            probe(self.env, "file-attributes", ROOT + name, f"{HIDDEN | SYSTEM:x}")

    def run_cli(self, *args):
        code, out, err = cli(self.env, *args)
        self.assertNotIn("Unhandled", err)
        return code, out, err

    def test_every_command_stays_on_the_stick(self):
        self.prepare()
        outside, stick = self.outside_state(), self.stick_state()
        self.assertEqual(self.attributes(DRIVE + "\\Report.docx") & HIDDEN, 0)

        code, out, _ = self.run_cli("scan-drive", DRIVE, "--json")
        self.assertEqual(code, 1, out)
        found = {f["name"]: f for f in json.loads(out)["findings"]}
        self.assertEqual((found["evil.lnk"]["kind"], found["evil.lnk"]["action"]), ("link", "none"))
        self.assertEqual((found["autorun.inf"]["kind"], found["autorun.inf"]["action"]), ("link", "none"))
        self.assertEqual(found["com1.lnk"]["action"], "set-aside", found["com1.lnk"])
        self.assertEqual(found["com1.lnk"]["shortcut"]["arguments"], "helper.vbs")
        self.assertEqual(found["Report.docx."]["action"], "unhide")
        self.assertNotIn("Report.docx", found)
        self.assertEqual(found["broken.lnk"]["reason"], "could not be read as a shortcut")
        self.assertEqual(self.outside_state(), outside)

        code, out, err = self.run_cli("repair-drive", DRIVE)
        self.assertEqual(code, 0, out + err)
        self.assertNotIn("protect the drive", out, "a link named autorun.inf cannot be protected over")
        repair = re.search(rf"Undo: kelvane-cli undo-repair {DRIVE} (\S+)", out).group(1)
        quarantine = self.stick / "KELVANE-QUARANTINE" / repair
        self.assertEqual((quarantine / "com1.lnk.quarantined").read_bytes(), stick["com1.lnk"][0])
        self.assertEqual(self.attributes(ROOT + "Report.docx.") & (HIDDEN | SYSTEM), 0)
        self.assertEqual(self.attributes(ROOT + "Report.docx"), stick["Report.docx"][1])
        self.assertTrue((self.stick / "evil.lnk").is_symlink())
        self.assertEqual(self.outside_state(), outside)

        self.assertEqual(self.run_cli("scan-drive", DRIVE)[0], 0)
        for args in (("protect-drive", DRIVE), ("unprotect-drive", DRIVE), ("undo-repair", DRIVE)):
            self.run_cli(*args)
            self.assertEqual(self.outside_state(), outside, args)
        self.assertEqual(self.stick_state(), stick, "undo gives back names, bytes and attributes")

        code, out, err = self.run_cli("repair-drive", DRIVE, "--all-shortcuts")
        self.assertEqual(code, 0, out + err)
        self.assertIn('set aside "broken.lnk"', out)
        self.assertEqual(self.outside_state(), outside)
        self.assertEqual(self.run_cli("undo-repair", DRIVE)[0], 0)
        self.assertEqual(self.stick_state(), stick)
        self.assertEqual(self.outside_state(), outside)


if __name__ == "__main__":
    kvharness.main()
