"""The complete protection under 64-bit Wine: the key the vaccine points to, drives seen before, the AutoRun
policy, a removable drive, and the proof through the profile functions, each change seen with `wine reg`."""
import json
import shutil
import sys
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import kvharness  # noqa: E402
from test_cli import KEY, KEY32, VACCINE, cli, clean  # noqa: E402

TARGET = r"HKLM\SOFTWARE\DoesNotExist"
TARGET32 = r"HKLM\SOFTWARE\Wow6432Node\DoesNotExist"
CACHE = r"Software\Microsoft\Windows\CurrentVersion\Explorer\MountPoints2"
USER = r"S-1-5-21-0-0-0-1000"  # the prefix's own user; HKCU is this profile
POLICY = r"HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion\Policies\Explorer"
OWN = r"HKLM\SOFTWARE\Kelvane"
LETTER = "k"


def snapshot(root):
    """Every file and folder below root with its content: what a user finds on the drive."""
    return {str(p.relative_to(root)): ("<folder>" if p.is_dir() else p.read_bytes()) for p in sorted(root.rglob("*"))}


def wmi_volume(env, drive):
    """A drive's label and file system as Windows' management interface (wmic) reports them."""
    def value(prop):  # one column at a time: wmic's columns do not line up with its header
        r = kvharness.run([kvharness.WINE, "wmic", "logicaldisk", "get", "DeviceID," + prop], env, timeout=120)
        for row in r.stdout.decode("utf-16").splitlines()[1:]:
            if row.split()[:1] == [drive]:
                return row.split(None, 1)[1].strip() if len(row.split()) > 1 else ""
        raise kvharness.HarnessError(f"wmic does not list {drive}")
    return value("VolumeName"), value("FileSystem")


class Protect(unittest.TestCase):
    """kelvane-cli alone in the shared prefix, with K: a removable drive backed by a temporary folder."""

    @classmethod
    def setUpClass(cls):
        kvharness.prepare_prefix()
        cls.env = kvharness.wine_env()
        cls.drive = kvharness.RemovableDrive(cls.env, LETTER, "kv-stick-")
        cls.stick = cls.drive.folder

    @classmethod
    def tearDownClass(cls):
        clean(cls.env)
        for key in (TARGET, TARGET32, OWN, POLICY):
            kvharness.reg_delete(cls.env, key)
        cls.drive.remove()

    def setUp(self):
        clean(self.env)
        for key in (TARGET, TARGET32, OWN, POLICY):
            kvharness.reg_delete(self.env, key)
        for entry in self.stick.iterdir():
            shutil.rmtree(entry) if entry.is_dir() else entry.unlink()

    def run_cli(self, *args, code):
        got, out, err = cli(self.env, *args)
        self.assertEqual(got, code, f"kelvane-cli {' '.join(args)}\n{out}{err}")
        return out, err

    def status(self, code):
        return json.loads(self.run_cli("status", "--json", code=code)[0])

    def test_the_key_the_vaccine_points_to_and_the_proof(self):
        self.assertEqual(self.status(1)["proof"], {"result": "file-read", "text": "kelvane-proof.exe"})
        self.run_cli("immunize", code=0)
        self.assertEqual(self.status(0)["proof"], {"result": "blocked", "text": ""})

        kvharness.reg_add(self.env, TARGET + r"\AutoRun", value="open", data="planted.exe")
        kvharness.reg_add(self.env, TARGET32 + r"\AutoRun", value="open", data="planted32.exe")
        status = self.status(1)
        self.assertEqual(status["target"]["views"], [{"view": "64-bit", "present": True},
                                                     {"view": "32-bit", "present": True}])
        self.assertEqual(status["proof"], {"result": "registry-text", "text": "planted.exe"})
        out, _ = self.run_cli("status", code=1)
        self.assertIn(r"This PC is not immunized: HKLM\SOFTWARE\DoesNotExist exists", out)

        self.run_cli("remove", code=0)
        self.assertEqual(kvharness.reg_query(self.env, TARGET + r"\AutoRun"), {"open": "planted.exe"}, "remove leaves it")

        out, _ = self.run_cli("immunize", code=0)
        self.assertIn(r"64-bit registry view: HKLM\SOFTWARE\DoesNotExist removed", out)
        self.assertIn(r"32-bit registry view: HKLM\SOFTWARE\DoesNotExist removed", out)
        self.assertIsNone(kvharness.reg_query(self.env, TARGET))
        self.assertIsNone(kvharness.reg_query(self.env, TARGET32))
        for key in (KEY, KEY32):
            self.assertEqual(kvharness.reg_query(self.env, key), VACCINE)
        self.assertEqual(self.status(0)["proof"]["result"], "blocked")

    def test_drives_seen_before_of_this_user_and_of_all(self):
        entry = rf"HKCU\{CACHE}\{{5a1b2c3d-0000-1111-2222-333344445555}}"
        kvharness.reg_add(self.env, entry + r"\Shell\AutoRun\command", data=r"E:\evil.exe")
        self.assertEqual(self.status(1)["cache"], {"entries": 1})
        out, _ = self.run_cli("immunize", code=0)
        self.assertIn("Drives seen before (this user): 1 remembered entry cleared", out)
        self.assertIsNone(kvharness.reg_query(self.env, entry))
        self.assertIsNotNone(kvharness.reg_query(self.env, rf"HKCU\{CACHE}"), "the key itself stays")

        default = rf"HKU\.Default\{CACHE}\F"
        kvharness.reg_add(self.env, default, value="BaseClass", data="Drive")
        kvharness.reg_add(self.env, entry, value="BaseClass", data="Drive")
        out, _ = self.run_cli("immunize", "--all-users", code=0)
        self.assertIn(f'(profile "{USER}"): 1 remembered entry cleared', out)
        self.assertIsNone(kvharness.reg_query(self.env, default))
        self.assertIsNone(kvharness.reg_query(self.env, entry))

    def test_policy_apply_and_restore_exactly(self):
        kvharness.reg_add(self.env, POLICY, value="NoDriveTypeAutoRun", data="0x91", kind="REG_DWORD")
        self.run_cli("policy", "status", code=1)
        self.run_cli("policy", "apply", code=0)
        self.assertEqual(sorted(kvharness.reg_entries(self.env, POLICY)),
                         [("NoAutorun", "REG_DWORD", "0x1"), ("NoDriveTypeAutoRun", "REG_DWORD", "0xff")])
        self.assertEqual(self.status(1)["policy"],
                         {"state": "applied", "noDriveTypeAutoRun": 255, "noAutorun": 1, "saved": True,
                          "denyExecute": None})
        self.run_cli("policy", "apply", code=0)
        self.run_cli("policy", "status", code=0)

        self.run_cli("policy", "restore", code=0)
        self.assertEqual(kvharness.reg_entries(self.env, POLICY), [("NoDriveTypeAutoRun", "REG_DWORD", "0x91")])
        self.assertIsNone(kvharness.reg_query(self.env, OWN))
        out, _ = self.run_cli("policy", "restore", code=0)
        self.assertIn("Nothing to restore", out)

        # A key the policy made goes again.
        kvharness.reg_delete(self.env, POLICY)
        self.run_cli("policy", "apply", code=0)
        self.run_cli("policy", "restore", code=0)
        self.assertIsNone(kvharness.reg_query(self.env, POLICY))

    def test_a_removable_drive_is_listed_protected_and_given_back(self):
        (self.stick / "notes.txt").write_text("hello")
        (self.stick / "photos").mkdir()
        (self.stick / "photos" / "a.jpg").write_bytes(b"\xff\xd8jpeg")
        # Wine's label of a folder drive, read when its mount manager starts.
        (self.stick / ".windows-label").write_text("KVSTICK\n")
        kvharness.kill_wineserver(self.env)
        kvharness.start_wine(self.env)
        before = snapshot(self.stick)
        drives = json.loads(self.run_cli("drives", "--json", code=0)[0])["drives"]
        label, file_system = wmi_volume(self.env, "K:")
        self.assertEqual((label, bool(file_system)), ("KVSTICK", True), "what Windows itself says of K:")
        self.assertIn({"drive": "K:", "label": label, "fileSystem": file_system, "state": "not-protected"}, drives)

        self.run_cli("protect-drive", "K:", code=0)
        self.assertTrue((self.stick / "AUTORUN.INF").is_dir())
        self.assertTrue((self.stick / "AUTORUN.INF" / "KELVANE.TXT").read_text().startswith("Kelvane made this folder"))
        r = kvharness.run([kvharness.WINE, "cmd", "/c", "attrib", r"K:\AUTORUN.INF"], self.env, timeout=60)
        flags = r.stdout.decode("utf-8", "replace").split("K:")[0]
        self.assertIn("H", flags)
        self.assertIn("S", flags)
        out, _ = self.run_cli("drives", code=0)
        self.assertIn("K:  protected by Kelvane", out)

        self.run_cli("unprotect-drive", "K:", code=0)
        self.assertEqual(snapshot(self.stick), before)

    def test_an_autorun_inf_is_renamed_never_deleted(self):
        (self.stick / "autorun.inf").write_bytes(b"[autorun]\r\nopen=evil.exe\r\n")
        self.assertIn("K:  has an autorun.inf file (a risk)", self.run_cli("drives", code=0)[0])
        out, _ = self.run_cli("protect-drive", "k:", code=0)
        self.assertIn(r"renamed to K:\autorun.inf.kelvane-disabled", out)
        self.assertEqual((self.stick / "autorun.inf.kelvane-disabled").read_bytes(), b"[autorun]\r\nopen=evil.exe\r\n")
        self.run_cli("unprotect-drive", "K:", code=0)
        self.assertEqual(sorted(p.name for p in self.stick.iterdir()), ["autorun.inf.kelvane-disabled"])

    def test_other_drives_and_bad_letters_are_refused(self):
        c = kvharness.PREFIX / "drive_c"
        _, err = self.run_cli("protect-drive", "C:", code=4)
        self.assertIn("C: is the system drive", err)
        self.assertFalse((c / "AUTORUN.INF").exists())
        for arg in ("K", r"K:\\", "..", "K:x"):
            self.run_cli("protect-drive", arg, code=64)
        (self.stick / "AUTORUN.INF").mkdir()
        (self.stick / "AUTORUN.INF" / "other.txt").write_text("another tool")
        self.assertIn("K:  protected by another tool", self.run_cli("drives", code=0)[0])
        self.run_cli("unprotect-drive", "K:", code=4)
        self.assertTrue((self.stick / "AUTORUN.INF" / "other.txt").exists())


if __name__ == "__main__":
    kvharness.main()
