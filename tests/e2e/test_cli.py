"""kelvane-cli.exe under 64-bit Wine: exit codes, what it prints, and the registry it leaves in both views."""
import json
import sys
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import kvharness  # noqa: E402

KEY = r"HKLM\SOFTWARE\Microsoft\Windows NT\CurrentVersion\IniFileMapping\Autorun.inf"
KEY32 = r"HKLM\SOFTWARE\Wow6432Node\Microsoft\Windows NT\CurrentVersion\IniFileMapping\Autorun.inf"
VACCINE = {"": "@SYS:DoesNotExist"}


def clean(env):
    for key in (KEY + r"\child", KEY, KEY32):
        kvharness.reg_delete(env, key)


def cli(env, *args):
    """Runs kelvane-cli.exe; returns (exit code, stdout, stderr), the text as the program wrote it."""
    r = kvharness.run([kvharness.WINE, str(kvharness.CLI_EXE), *args], env, timeout=120, check=False)
    return r.returncode, r.stdout.decode("utf-8"), r.stderr.decode("utf-8")


class Cli(unittest.TestCase):
    """The program alone in the shared prefix; each test starts with the key absent in both views."""

    @classmethod
    def setUpClass(cls):
        kvharness.prepare_prefix()
        cls.env = kvharness.wine_env()
        kvharness.kill_wineserver(cls.env)  # nothing of an earlier run may linger in the prefix
        kvharness.start_wine(cls.env)

    @classmethod
    def tearDownClass(cls):
        clean(cls.env)
        kvharness.kill_wineserver(cls.env)

    def setUp(self):
        clean(self.env)

    def run_cli(self, *args, code):
        got, out, err = cli(self.env, *args)
        self.assertEqual(got, code, f"kelvane-cli {' '.join(args)}\n{out}{err}")
        return out, err

    def test_status_immunize_remove_and_again(self):
        out, err = self.run_cli("status", code=1)
        self.assertIn("This PC is not immunized.", out)
        self.assertEqual(err, "")
        self.assertNotIn("\n", out.replace("\r\n", ""), "a pipe gets CR LF line ends")

        out, _ = self.run_cli("immunize", code=0)
        self.assertIn("This PC is immunized", out)
        for key in (KEY, KEY32):
            self.assertEqual(kvharness.reg_query(self.env, key), VACCINE, key)
            self.assertEqual(kvharness.reg_types(self.env, key), {"": "REG_SZ"}, key)

        out, _ = self.run_cli("status", "--json", code=0)
        status = json.loads(out)
        self.assertTrue(status["immunized"])
        self.assertEqual(status["state"], "immunized")
        self.assertEqual([(v["view"], v["state"]) for v in status["views"]], [("64-bit", "immunized"), ("32-bit", "immunized")])
        self.assertTrue(status["windows64"])

        out, _ = self.run_cli("immunize", code=0)
        self.assertIn("64-bit registry view: already immunized", out)
        self.assertEqual(kvharness.reg_query(self.env, KEY), VACCINE)

        out, _ = self.run_cli("remove", code=0)
        self.assertIn("64-bit registry view: immunization removed", out)
        self.assertIsNone(kvharness.reg_query(self.env, KEY))
        self.assertIsNone(kvharness.reg_query(self.env, KEY32))

        out, _ = self.run_cli("remove", code=0)
        self.assertIn("64-bit registry view: nothing to remove", out)
        self.assertIn("32-bit registry view: nothing to remove", out)

    def test_quiet_prints_nothing(self):
        for command in ("immunize", "remove"):
            with self.subTest(command=command):
                self.assertEqual(self.run_cli(command, "--quiet", code=0), ("", ""))

    def test_usage_errors(self):
        for args in ((), ("vaccinate",), ("status", "--quiet"), ("immunize", "now"), ("--version", "status")):
            with self.subTest(args=args):
                out, err = self.run_cli(*args, code=64)
                self.assertEqual(out, "")
                self.assertIn("Usage: kelvane-cli", err)
        self.assertIsNone(kvharness.reg_query(self.env, KEY))

    def test_a_foreign_value_is_reported_then_replaced(self):
        kvharness.reg_add(self.env, KEY, data=r"C:\autorun.cmd")
        out, _ = self.run_cli("status", code=1)
        self.assertIn(r'64-bit registry view: holds "C:\\autorun.cmd" (REG_SZ) instead of', out)
        view = json.loads(self.run_cli("status", "--json", code=1)[0])["views"][0]
        self.assertEqual((view["state"], view["type"], view["data"]), ("other-value", "REG_SZ", r"C:\autorun.cmd"))

        out, _ = self.run_cli("immunize", code=0)
        said = out.index(r'64-bit registry view: holds "C:\\autorun.cmd" (REG_SZ); replacing it')
        self.assertLess(said, out.index("64-bit registry view: immunized"))
        self.assertEqual(kvharness.reg_query(self.env, KEY), VACCINE)

    def test_one_view_or_a_wrong_type_is_partly_immunized(self):
        kvharness.reg_add(self.env, KEY, data="@SYS:DoesNotExist")
        kvharness.reg_add(self.env, KEY32, data="@SYS:DoesNotExist", kind="REG_EXPAND_SZ")
        out, _ = self.run_cli("status", code=2)
        self.assertIn('32-bit registry view: holds "@SYS:DoesNotExist" (REG_EXPAND_SZ)', out)
        self.run_cli("immunize", code=0)
        self.assertEqual(kvharness.reg_types(self.env, KEY32), {"": "REG_SZ"})
        self.run_cli("status", code=0)

    def test_a_key_with_subkeys_is_left_and_said_why(self):
        kvharness.reg_add(self.env, KEY, data="@SYS:DoesNotExist")
        kvharness.reg_add(self.env, KEY + r"\child", data="x")
        _, err = self.run_cli("remove", code=4)
        self.assertIn("the key has subkeys, which are left in place", err)
        self.assertNotIn("elevated", err)
        self.assertEqual(kvharness.reg_query(self.env, KEY), VACCINE)

    def test_help_version_and_the_program_files_version_block(self):
        out, _ = self.run_cli("--help", code=0)
        for line in ("  0   done; status: immunized", "  3   access denied", "  64  usage error"):
            self.assertIn(line, out)
        out, _ = self.run_cli("--version", code=0)
        self.assertEqual(out, "kelvane-cli 1.00\r\n")

        probe = [kvharness.WINE, str(kvharness.PROBE_EXE), "version", kvharness.windows_path(kvharness.CLI_EXE)]
        r = kvharness.run(probe, self.env, timeout=60)
        v = json.loads(r.stdout.decode("utf-8").strip().splitlines()[-1])
        self.assertEqual((v["language"], v["codepage"]), (0x0409, 1200))
        for key, value in (("FileVersion", "1.00"), ("ProductVersion", "1.00"), ("ProductName", "Kelvane"),
                           ("InternalName", "kelvane-cli"), ("OriginalFilename", "kelvane-cli.exe")):
            self.assertEqual(v.get(key), value, key)
        self.assertIn("command line", v.get("FileDescription", ""))


    def test_deny_execute_is_applied_and_restored_and_a_command_processor_autorun_is_warned_of(self):
        removable = r"HKLM\SOFTWARE\Policies\Microsoft\Windows\RemovableStorageDevices"
        keys = [removable + r"\{53f5630d-b6bf-11d0-94f2-00a0c91efb8b}", removable, r"HKLM\SOFTWARE\Kelvane"]
        before = {key: kvharness.reg_entries(self.env, key) for key in keys}
        self.addCleanup(cli, self.env, "policy", "restore")
        self.run_cli("policy", "apply", "--deny-execute", code=0)
        self.assertEqual(kvharness.reg_entries(self.env, keys[0]), [("Deny_Execute", "REG_DWORD", "0x1")])
        out, _ = self.run_cli("policy", "status", code=0)
        self.assertIn("Deny_Execute: 0x00000001 (REG_DWORD), programs on removable disks do not run", out)
        self.assertEqual(json.loads(self.run_cli("status", "--json", code=1)[0])["policy"]["denyExecute"], 1)
        self.run_cli("policy", "restore", code=0)
        self.assertEqual({key: kvharness.reg_entries(self.env, key) for key in keys}, before)

        for root in (r"HKLM\SOFTWARE", r"HKCU\Software"):
            key = root + r"\Microsoft\Command Processor"
            kvharness.reg_add(self.env, key, value="AutoRun", data=r"K:\Photos.exe")
            self.addCleanup(kvharness.run, [kvharness.WINE, "reg", "delete", key, "/v", "AutoRun", "/f"], self.env,
                            timeout=60, check=False)
            _, err = self.run_cli("status", code=1)
            self.assertIn(f'kelvane-cli: warning: {root[:4]}\\Software\\Microsoft\\Command Processor AutoRun holds '
                          f'"K:\\\\Photos.exe" (REG_SZ)', err)
            kvharness.run([kvharness.WINE, "reg", "delete", key, "/v", "AutoRun", "/f"], self.env, timeout=60)
        self.assertEqual(self.run_cli("status", code=1)[1], "")

    def test_a_link_in_the_users_own_hive_never_steers_clearing_drives_seen_before(self):
        # Any user may make a key of their hive a link; a run as SYSTEM must not delete behind it.
        victim = r"HKLM\Software\KelvaneVictim"
        link = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Explorer\MountPoints2"
        kvharness.reg_add(self.env, victim + r"\A", value="x", data="1")
        kvharness.reg_add(self.env, victim + r"\B\Deeper", value="x", data="1")
        kvharness.reg_delete(self.env, link)
        probe("reg-link", link, r"\Registry\Machine\Software\KelvaneVictim", env=self.env)
        try:
            self.assertEqual(kvharness.reg_query(self.env, link + r"\A"), {"x": "1"}, "the link leads there")
            for args in (("immunize",), ("immunize", "--all-users")):
                out, err = self.run_cli(*args, code=0)
                self.assertIn("could not all be cleared", err)
                self.assertIn('Explorer\\MountPoints2": the key is a symbolic link', err)
                self.assertNotIn("2 remembered entries cleared", out)
                for key in ("A", r"B\Deeper"):
                    self.assertIsNotNone(kvharness.reg_query(self.env, victim + "\\" + key), (args, key))
        finally:
            probe("reg-unlink", link, env=self.env)
            kvharness.reg_delete(self.env, victim)


def probe(*args, env):
    r = kvharness.run([kvharness.WINE, str(kvharness.PROBE_EXE), *args], env, timeout=60, check=False)
    assert r.returncode == 0, r.stdout.decode("utf-8", "replace")


class WindowThenCli(kvharness.SessionTest, unittest.TestCase):
    """What the window's button writes is what status reads."""

    session_name = "cli-window"

    def setUp(self):
        clean(self.s.env)

    def tearDown(self):
        clean(self.s.env)

    def test_status_sees_the_windows_immunization(self):
        self.s.click(*self.s.centre_of("Vacunar PC"))
        self.assertIsNotNone(self.s.msgbox(), "the success box")
        self.s.press("No")
        self.assertEqual(self.s.reg_query(KEY), VACCINE)
        self.assertEqual(self.s.reg_query(KEY32), VACCINE)

        # The window and kelvane-cli immunize alike: both views, and Windows shown to ignore autorun.inf.
        code, out, err = cli(self.s.env, "status", "--json")
        self.assertEqual(code, 0, out + err)
        status = json.loads(out)
        self.assertEqual({v["view"]: v["state"] for v in status["views"]}, {"64-bit": "immunized", "32-bit": "immunized"})
        self.assertEqual(status["proof"]["result"], "blocked")


if __name__ == "__main__":
    kvharness.main()
