"""The Windows Installer packages of build/dist under 64-bit Wine: silent install and uninstall, the
shortcut and the Apps & Features entry, IMMUNIZE=1, upgrades and downgrades, a folder of one's own
through upgrade, repair and uninstall; and the Intune scripts of docs/deploy.md.

The x64 package is the one tested throughout (this machine runs no 32-bit code); of the x86 package,
that it installs its files where 32-bit programs go, and that the two replace each other."""
import os
import re
import shutil
import subprocess
import sys
import unittest
import zipfile
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import kvharness  # noqa: E402

sys.path.insert(0, str(kvharness.ROOT / "scripts"))
import package  # noqa: E402

KEY = r"HKLM\SOFTWARE\Microsoft\Windows NT\CurrentVersion\IniFileMapping\Autorun.inf"
KEY32 = r"HKLM\SOFTWARE\Wow6432Node\Microsoft\Windows NT\CurrentVersion\IniFileMapping\Autorun.inf"
VACCINE = {"": "@SYS:DoesNotExist"}
UNINSTALL = r"HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall" "\\"
DIST = Path(os.environ.get("KV_DIST") or kvharness.ROOT / "build" / "dist")
VERSION = package.version()
MSI = {arch: package.msi_path(DIST, arch, VERSION) for arch in package.ARCHES}
WORK = kvharness.WORK / "msi"
DRIVE_C = kvharness.PREFIX / "drive_c"
INSTALLED = {"win64": DRIVE_C / "Program Files" / "Kelvane", "win32": DRIVE_C / "Program Files (x86)" / "Kelvane"}
MAIN_FILES = ["Kelvane.exe", "README.txt", "kelvane-cli.exe"]
CUSTOM, CUSTOM_WIN = DRIVE_C / "Tools" / "Kelvane", "C:\\Tools\\Kelvane"
PROGRAM_FILES_WIN = "C:\\Program Files\\Kelvane"
SAVED_DIR = r"HKLM\SOFTWARE\Tavro\Kelvane"
CACHE = r"Software\Microsoft\Windows\CurrentVersion\Explorer\MountPoints2"
# A drive remembered by another profile than the installer's own.
OTHER_PROFILE_DRIVE = rf"HKU\.Default\{CACHE}\F"
DEPLOY_MD = kvharness.ROOT / "docs" / "deploy.md"
# ERROR_INSTALL_FAILURE (1603), as Wine hands it to Linux: an exit status keeps the low 8 bits.
INSTALL_FAILURE = 1603 & 0xFF


def product_code(arch, ver=VERSION):
    return "{" + package.product_code(arch, ver) + "}"


# The Start-menu shortcuts, each with the arguments it starts Kelvane.exe with.
LINKS = {"Kelvane": "", "Kelvane - USB drives": "--drives"}


def shortcuts(name):
    """NAME.lnk wherever a Start menu's Programs folder holds it. (Wine puts the shortcuts of a
    per-machine package into the user's Start menu; Windows into the one of all users.)"""
    found = list(DRIVE_C.glob(f"users/*/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/{name}.lnk"))
    return found + list(DRIVE_C.glob(f"ProgramData/Microsoft/Windows/Start Menu/Programs/{name}.lnk"))


def link_fields(path):
    """The link information of a shortcut file as lnkinfo reads it ({"Local path": ..., ...})."""
    r = subprocess.run(["lnkinfo", str(path)], capture_output=True, text=True, timeout=60, stdin=subprocess.DEVNULL)
    if r.returncode != 0:
        raise AssertionError(f"lnkinfo cannot read {path}: {r.stdout}{r.stderr}")
    section = r.stdout.split("Link information:\n", 1)[-1].split("\n\n", 1)[0]
    return dict(m.groups() for m in re.finditer(r"^\t(\w[^\t:]*?)\t*: ?(.*)$", section, re.M))


def files_under(folder):
    return sorted(p.relative_to(folder).as_posix() for p in folder.rglob("*") if p.is_file()) if folder.exists() else []


def clean_registry(env):
    for key in (KEY, KEY32, OTHER_PROFILE_DRIVE):
        kvharness.reg_delete(env, key)


def remove_custom_folder():
    """An uninstall that forgot the folder leaves it; the next test must not find it."""
    shutil.rmtree(CUSTOM.parent, ignore_errors=True)


def deploy_script(name):
    """The text of a script of docs/deploy.md, from the code block after its name."""
    m = re.search(rf"^`{re.escape(name)}`.*?:\n\n```\w*\n(.*?)^```", DEPLOY_MD.read_text(encoding="utf-8"), re.M | re.S)
    if not m:
        raise AssertionError(f"{name} is not in {DEPLOY_MD.name}")
    return m.group(1).replace("\n", "\r\n")


class Packages(unittest.TestCase):
    """Each test starts with no Kelvane installed and the PC not immunized, and leaves it so."""

    @classmethod
    def setUpClass(cls):
        kvharness.prepare_prefix()
        cls.env = kvharness.wine_env()
        kvharness.kill_wineserver(cls.env)  # nothing of an earlier run may linger in the prefix
        kvharness.start_wine(cls.env)
        if WORK.exists():
            shutil.rmtree(WORK)
        WORK.mkdir(parents=True)
        with zipfile.ZipFile(package.archive_path(DIST, "win64", VERSION)) as z:
            cls.archived = {n: z.read(n) for n in z.namelist()}
        # A run that was cut short may have left a package installed.
        codes = [product_code(a) for a in package.ARCHES] + [product_code("win64", v) for v in ("0.99", "9.99")]
        if any(folder.exists() for folder in [*INSTALLED.values(), CUSTOM]) or any(
                kvharness.reg_query(cls.env, UNINSTALL + c) is not None for c in codes):
            for c in codes:
                kvharness.run([kvharness.WINE, "msiexec", "/x", c, "/qn"], cls.env, timeout=300, check=False)
        remove_custom_folder()

    @classmethod
    def tearDownClass(cls):
        clean_registry(cls.env)
        kvharness.kill_wineserver(cls.env)

    def setUp(self):
        clean_registry(self.env)
        for folder in [*INSTALLED.values(), CUSTOM]:
            self.assertFalse(folder.exists(), f"{folder} is left installed by an earlier test")
        self.addCleanup(clean_registry, self.env)

    def msiexec(self, *args, log=None):
        """Runs msiexec; returns its exit code and, with log, the text of its verbose log."""
        extra = []
        if log:
            log_path = WORK / f"{log}.log"
            log_path.unlink(missing_ok=True)
            extra = ["/l*v", kvharness.windows_path(log_path)]
        r = kvharness.run([kvharness.WINE, "msiexec", *map(str, args), *extra], self.env, timeout=300, check=False)
        if not log:
            return r.returncode
        data = log_path.read_bytes() if log_path.exists() else b""
        text = data.decode("utf-16") if data.startswith(b"\xff\xfe") else data.decode("latin-1")
        return r.returncode, text

    def install(self, msi, *props, code):
        """Installs silently and uninstalls again at the end of the test (code: the product code)."""
        got = self.msiexec("/i", kvharness.windows_path(msi), "/qn", *props)
        self.addCleanup(self.msiexec, "/x", code, "/qn")
        return got

    def assert_shortcuts(self, folder):
        """Each Start-menu shortcut there once, starting the Kelvane.exe installed in folder (as Windows
        names it) with its arguments, in that folder."""
        for name, arguments in LINKS.items():
            links = shortcuts(name)
            self.assertEqual(len(links), 1, f"{name}.lnk: {links}")
            info = link_fields(links[0])
            self.assertEqual(info.get("Local path"), folder + "\\Kelvane.exe", f"{name}.lnk: {info}")
            self.assertEqual(info.get("Command line arguments", ""), arguments, f"{name}.lnk: {info}")
            self.assertEqual(info.get("Working directory", "").rstrip("\\"), folder, f"{name}.lnk: {info}")

    def assert_no_shortcuts(self):
        for name in LINKS:
            self.assertEqual(shortcuts(name), [], name)

    def arp(self, code):
        return kvharness.reg_query(self.env, UNINSTALL + code)

    def cli(self, *args):
        exe = "C:\\Program Files\\Kelvane\\kelvane-cli.exe"
        r = kvharness.run([kvharness.WINE, exe, *args], self.env, timeout=120, check=False)
        return r.returncode, r.stdout.decode("utf-8", errors="replace")

    def variant(self, ver, name):
        """A package of the staged x64 files under another version (an older or newer release)."""
        target = WORK / name
        package.build_msi(package.STAGE / "win64", "win64", ver, target)
        return target

    # ------------------------------------------------------------------ tests

    def test_silent_install_shortcut_entry_status_and_uninstall(self):
        code = product_code("win64")
        self.assertEqual(self.install(MSI["win64"], code=code), 0)

        folder = INSTALLED["win64"]
        self.assertEqual(files_under(folder), MAIN_FILES, "the designer is not installed by default")
        for name in MAIN_FILES:
            self.assertEqual((folder / name).read_bytes(), self.archived[name], name)
        self.assert_shortcuts(PROGRAM_FILES_WIN)

        entry = self.arp(code)
        self.assertIsNotNone(entry, "no Apps & Features entry")
        for name, value in (("DisplayName", "Kelvane"), ("Publisher", "Tavro"), ("DisplayVersion", VERSION),
                            ("HelpLink", package.HOME_PAGE)):
            self.assertEqual(entry.get(name), value, name)
        # The entry's icon: Windows Installer keeps the product icon in its cache for the product.
        icon = DRIVE_C / "windows" / "Installer" / code / "kelvane.ico"
        self.assertEqual(icon.read_bytes(), package.ICON.read_bytes())

        status, out = self.cli("status")
        self.assertEqual(status, 1, out)
        self.assertIn("This PC is not immunized.", out)
        self.assertIsNone(kvharness.reg_query(self.env, KEY), "installing without IMMUNIZE changes nothing")

        self.assertEqual(self.msiexec("/x", kvharness.windows_path(MSI["win64"]), "/qn"), 0)
        self.assertFalse(folder.exists(), files_under(folder))
        self.assert_no_shortcuts()
        self.assertIsNone(self.arp(code))
        self.assertFalse(icon.exists())

    def test_designer_feature_on_request(self):
        self.assertEqual(self.install(MSI["win64"], "ADDLOCAL=ALL", code=product_code("win64")), 0)
        self.assertEqual(files_under(INSTALLED["win64"]), sorted(self.archived))

    def test_immunize_property_immunizes_and_uninstalling_keeps_it(self):
        kvharness.reg_add(self.env, OTHER_PROFILE_DRIVE, value="BaseClass", data="Drive")
        code = product_code("win64")
        self.assertEqual(self.install(MSI["win64"], "IMMUNIZE=1", code=code), 0)
        status = self.cli("status")
        for key in (KEY, KEY32):
            self.assertEqual(kvharness.reg_query(self.env, key), VACCINE, f"{key}; status says: {status[1]}")
        self.assertEqual(status[0], 0, status[1])
        # The installer runs as SYSTEM on Windows: the users' remembered drives are in other profiles.
        self.assertIsNone(kvharness.reg_query(self.env, OTHER_PROFILE_DRIVE), "another profile's drives stay remembered")

        self.assertEqual(self.msiexec("/x", code, "/qn"), 0)
        self.assertFalse(INSTALLED["win64"].exists())
        for key in (KEY, KEY32):
            self.assertEqual(kvharness.reg_query(self.env, key), VACCINE, key)

    def test_immunize_failures_fail_the_installation(self):
        # Another value than 1 is refused before anything is done.
        code, log = self.msiexec("/i", kvharness.windows_path(MSI["win64"]), "/qn", "IMMUNIZE=yes", log="immunize-yes")
        self.assertEqual(code, INSTALL_FAILURE)
        # Wine logs no launch condition's message (the table check reads it); it stopped there.
        self.assertIn("LaunchConditions", log)
        self.assertNotIn("InstallFiles", log)
        self.assertFalse(INSTALLED["win64"].exists())

        # The command failing (here with a usage error) rolls the installation back.
        broken = WORK / "broken-action.msi"
        shutil.copyfile(MSI["win64"], broken)
        package.msi_query(broken, "UPDATE `CustomAction` SET `Target` = 'vaccinate' WHERE `Action` = 'Immunize'", WORK)
        self.addCleanup(self.msiexec, "/x", product_code("win64"), "/qn")
        # Windows ends such an installation with 1603, Wine with 1627 (ERROR_FUNCTION_FAILED).
        self.assertIn(self.msiexec("/i", kvharness.windows_path(broken), "/qn", "IMMUNIZE=1"), (INSTALL_FAILURE, 1627 & 0xFF))
        self.assertFalse(INSTALLED["win64"].exists(), files_under(INSTALLED["win64"]))
        self.assertIsNone(self.arp(product_code("win64")))
        self.assert_no_shortcuts()
        self.assertIsNone(kvharness.reg_query(self.env, KEY))

    def test_upgrade_replaces_older_and_downgrade_is_refused(self):
        older, newer = self.variant("0.99", "Kelvane-0.99-x64.msi"), self.variant("9.99", "Kelvane-9.99-x64.msi")
        old_code, code, new_code = product_code("win64", "0.99"), product_code("win64"), product_code("win64", "9.99")

        self.assertEqual(self.install(older, code=old_code), 0)
        self.assertEqual(self.arp(old_code)["DisplayVersion"], "0.99")
        self.assertEqual(self.install(MSI["win64"], code=code), 0)
        self.assertIsNone(self.arp(old_code), "the older version stays installed")
        self.assertEqual(self.arp(code)["DisplayVersion"], VERSION)
        self.assertEqual(files_under(INSTALLED["win64"]), MAIN_FILES)
        self.assert_shortcuts(PROGRAM_FILES_WIN)

        self.assertEqual(self.install(newer, code=new_code), 0)
        self.assertIsNone(self.arp(code))
        result, log = self.msiexec("/i", kvharness.windows_path(MSI["win64"]), "/qn", log="downgrade")
        self.assertEqual(result, INSTALL_FAILURE)
        self.assertIn(f"WIX_DOWNGRADE_DETECTED = {new_code}", log)
        self.assertNotIn("InstallFiles", log)
        self.assertIsNone(self.arp(code))
        self.assertEqual(self.arp(new_code)["DisplayVersion"], "9.99")
        self.assertEqual(files_under(INSTALLED["win64"]), MAIN_FILES)

    def test_own_folder_kept_through_upgrade_and_repair_and_removed_by_uninstall(self):
        self.addCleanup(remove_custom_folder)
        older = self.variant("0.99", "Kelvane-0.99-x64.msi")
        old_code, code = product_code("win64", "0.99"), product_code("win64")
        self.assertEqual(self.install(older, f"INSTALLDIR={CUSTOM_WIN}", code=old_code), 0)
        self.assertEqual(files_under(CUSTOM), MAIN_FILES)
        self.assertFalse(INSTALLED["win64"].exists())
        self.assertEqual(kvharness.reg_query(self.env, SAVED_DIR), {"InstallDir": CUSTOM_WIN + "\\"})

        # The newer version, given no folder, goes where the older one was.
        self.assertEqual(self.install(MSI["win64"], code=code), 0)
        self.assertIsNone(self.arp(old_code))
        self.assertEqual(files_under(CUSTOM), MAIN_FILES)
        self.assertFalse(INSTALLED["win64"].exists(), "the upgrade moved Kelvane back to Program Files")
        self.assertEqual(self.arp(code).get("InstallLocation"), CUSTOM_WIN + "\\")
        self.assert_shortcuts(CUSTOM_WIN)

        # A repair puts a lost file back there, and with IMMUNIZE=1 immunizes an installed PC.
        (CUSTOM / "README.txt").unlink()
        repair = ("/i", kvharness.windows_path(MSI["win64"]), "/qn", "REINSTALL=ALL", "REINSTALLMODE=vomus", "IMMUNIZE=1")
        self.assertEqual(self.msiexec(*repair), 0)
        self.assertEqual(files_under(CUSTOM), MAIN_FILES)
        self.assertFalse(INSTALLED["win64"].exists(), "the repair put Kelvane into Program Files")
        self.assertEqual(kvharness.reg_query(self.env, KEY), VACCINE)

        self.assertEqual(self.msiexec("/x", code, "/qn"), 0)
        self.assertFalse(CUSTOM.exists(), files_under(CUSTOM))
        self.assertIsNone(kvharness.reg_query(self.env, SAVED_DIR))
        self.assert_no_shortcuts()

    def test_intune_scripts_install_immunize_and_uninstall_with_the_installed_program(self):
        folder = WORK / "intune"
        shutil.rmtree(folder, ignore_errors=True)
        folder.mkdir()
        for name in ("install.cmd", "uninstall.cmd"):
            (folder / name).write_bytes(deploy_script(name).encode("ascii"))
        (folder / "kelvane-cli.exe").write_bytes(self.archived["kelvane-cli.exe"])
        self.addCleanup(shutil.rmtree, INSTALLED["win64"], ignore_errors=True)

        def script(name):
            cmd = [kvharness.WINE, "cmd", "/c", kvharness.windows_path(folder / name)]
            return kvharness.run(cmd, self.env, timeout=120, check=False).returncode

        self.assertEqual(script("install.cmd"), 0)
        self.assertEqual(files_under(INSTALLED["win64"]), ["kelvane-cli.exe"])
        self.assertEqual(kvharness.reg_query(self.env, KEY), VACCINE)
        # Intune keeps the app's content only for the run: the uninstall may find another copy or none.
        (folder / "kelvane-cli.exe").unlink()
        self.assertEqual(script("uninstall.cmd"), 0)
        self.assertIsNone(kvharness.reg_query(self.env, KEY))
        self.assertFalse(INSTALLED["win64"].exists(), files_under(INSTALLED["win64"]))

    def test_x86_package_installs_its_files_and_the_architectures_replace_each_other(self):
        x86, x64 = product_code("win32"), product_code("win64")
        self.assertEqual(self.install(MSI["win32"], code=x86), 0)
        with zipfile.ZipFile(package.archive_path(DIST, "win32", VERSION)) as z:
            for name in MAIN_FILES:
                self.assertEqual((INSTALLED["win32"] / name).read_bytes(), z.read(name), name)
        self.assertEqual(files_under(INSTALLED["win32"]), MAIN_FILES)
        self.assertFalse(INSTALLED["win64"].exists())

        self.assertEqual(self.install(MSI["win64"], code=x64), 0)
        self.assertFalse(INSTALLED["win32"].exists(), "the x86 package stays beside the x64 one")
        self.assertEqual(files_under(INSTALLED["win64"]), MAIN_FILES)
        self.assert_shortcuts(PROGRAM_FILES_WIN)


class TableCheck(unittest.TestCase):
    """The package check of scripts/package.py catches a package whose tables went wrong."""

    def test_broken_tables_are_caught(self):
        import msicheck

        with zipfile.ZipFile(package.archive_path(DIST, "win64", VERSION)) as z:
            files = {n: z.read(n) for n in z.namelist()}
        args = ("x64", VERSION, files, package.product_code("win64", VERSION), package.upgrade_code())
        msicheck.check_msi(MSI["win64"], *args)  # the real one passes
        cases = {
            "ignores the exit code": "UPDATE `CustomAction` SET `Type` = 3154 WHERE `Action` = 'Immunize'",
            "impersonates the user": "UPDATE `CustomAction` SET `Type` = 1042 WHERE `Action` = 'Immunize'",
            "runs without being asked": "UPDATE `InstallExecuteSequence` SET `Condition` = 'NOT REMOVE' WHERE `Action` = 'Immunize'",
            "runs before the files": "UPDATE `InstallExecuteSequence` SET `Sequence` = 3999 WHERE `Action` = 'Immunize'",
            "designer by default": "UPDATE `Feature` SET `Level` = 1 WHERE `Feature` = 'Designer'",
            "immunizes by default": "INSERT INTO `Property` (`Property`, `Value`) VALUES ('IMMUNIZE', '1')",
            "downgrades allowed": "DELETE FROM `Upgrade` WHERE `ActionProperty` = 'WIX_DOWNGRADE_DETECTED'",
            "a file less": "DELETE FROM `File` WHERE `FileName` = 'README.txt'",
            "an advertised shortcut": "UPDATE `Shortcut` SET `Target` = 'Main' WHERE `Shortcut` = 'KelvaneShortcut'",
            "immunizes its own profile only": "UPDATE `CustomAction` SET `Target` = 'immunize --quiet' WHERE `Action` = 'Immunize'",
            "forgets the folder": "DELETE FROM `Registry` WHERE `Name` = 'InstallDir'",
            "looks for the folder in the other view": "UPDATE `RegLocator` SET `Type` = 2 WHERE `Signature_` = 'SavedInstallDir'",
            "takes the folder after costing": "UPDATE `InstallExecuteSequence` SET `Sequence` = 1002 WHERE `Action` = 'UseSavedInstallDir'",
            "overrides the folder given": "UPDATE `InstallUISequence` SET `Condition` = 'KV_SAVED_INSTALLDIR' WHERE `Action` = 'UseSavedInstallDir'",
        }
        WORK.mkdir(parents=True, exist_ok=True)
        for what, sql in cases.items():
            with self.subTest(what):
                broken = WORK / "broken-table.msi"
                shutil.copyfile(MSI["win64"], broken)
                package.msi_query(broken, sql, WORK)
                with self.assertRaises(msicheck.MsiError):
                    msicheck.check_msi(broken, *args)


def main():
    if not shutil.which("lnkinfo"):
        kvharness.skip_whole("missing lnkinfo (liblnk-utils: bash scripts/setup.sh installs it)")
    missing = [str(p) for p in MSI.values() if not p.is_file()]
    if missing:
        kvharness.skip_whole(f"missing {', '.join(missing)} (bash scripts/package.sh makes them)")
    kvharness.main()


if __name__ == "__main__":
    main()
