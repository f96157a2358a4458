#!/usr/bin/env python3
"""Checks a Kelvane Windows Installer package through its tables, read with msitools' msiinfo.

    python3 scripts/msicheck.py PACKAGE.msi x64|x86 VERSION   # the tables alone, from the command line

scripts/package.py check runs check_msi on both packages with the files of the matching archive.
"""
import subprocess
import sys
import tempfile
from pathlib import Path

MAIN = ("Kelvane.exe", "kelvane-cli.exe", "README.txt")
DESIGNER = "KelvaneDesigner.exe"
PROGRAM_FILES = {"x64": "ProgramFiles64Folder", "x86": "ProgramFilesFolder"}
TEMPLATE = {"x64": "x64;1033", "x86": "Intel;1033"}
COMPONENT_64BIT = 0x100
# CustomAction type bits
CA_EXE_FROM_INSTALLED_FILE = 18
CA_CONTINUE, CA_ASYNC, CA_IN_SCRIPT, CA_ROLLBACK, CA_COMMIT, CA_NO_IMPERSONATE = 0x40, 0x80, 0x400, 0x100, 0x200, 0x800
# Upgrade attributes
MIGRATE_FEATURES, ONLY_DETECT, MIN_INCLUSIVE, MAX_INCLUSIVE = 1, 2, 0x100, 0x200
IMMUNIZE_CONDITION = 'IMMUNIZE = "1" AND NOT REMOVE ~= "ALL"'
IMMUNIZE_COMMAND = "immunize --quiet --all-users"
# Where the package remembers INSTALLDIR (HKLM, the package's own registry view).
SAVED_DIR_KEY, SAVED_DIR_VALUE = r"SOFTWARE\Tavro\Kelvane", "InstallDir"
SAVED_DIR_CONDITION = "KV_SAVED_INSTALLDIR AND NOT INSTALLDIR"
HKLM = 2
REG_LOCATOR_RAW, REG_LOCATOR_64BIT = 2, 0x10


class MsiError(Exception):
    pass


def run(args, cwd):
    r = subprocess.run(args, cwd=cwd, capture_output=True, stdin=subprocess.DEVNULL, timeout=300)
    if r.returncode != 0:
        raise MsiError(f"{' '.join(map(str, args))}: {(r.stderr or r.stdout).decode(errors='replace').strip()}")
    return r.stdout.decode("utf-8", errors="replace")


class Package:
    """The tables of one package, each as a list of {column: text} rows."""

    def __init__(self, path):
        self.path = Path(path).resolve()
        self._tables = {}
        self._tmp = tempfile.TemporaryDirectory(prefix="msicheck-")
        self.names = set(run(["msiinfo", "tables", str(self.path)], self._tmp.name).split())

    def close(self):
        self._tmp.cleanup()

    def table(self, name):
        if name not in self._tables:
            if name not in self.names:
                self._tables[name] = []
            else:
                # Binary columns are written as files beside: run where they cannot litter.
                lines = run(["msiinfo", "export", str(self.path), name], self._tmp.name).splitlines()
                columns = lines[0].split("\t")
                self._tables[name] = [dict(zip(columns, line.split("\t"))) for line in lines[3:] if line]
        return self._tables[name]

    def properties(self):
        return {r["Property"]: r["Value"] for r in self.table("Property")}

    def sequence(self, table):
        return {r["Action"]: (int(r["Sequence"]) if r["Sequence"] else None, r["Condition"]) for r in self.table(table)}

    def summary(self):
        out = run(["msiinfo", "suminfo", str(self.path)], self._tmp.name)
        return dict(line.split(": ", 1) for line in out.splitlines() if ": " in line)

    def extract(self):
        """{path under the install folder: bytes} of the files in the package's cabinet."""
        dest = Path(self._tmp.name) / "files"
        run(["msiextract", "-C", str(dest), str(self.path)], self._tmp.name)
        # Where msiextract puts the folder depends on the Program Files folder it knows.
        root = next((p for p in sorted(dest.rglob("Kelvane")) if p.is_dir()), None)
        if root is None:
            raise MsiError(f"{self.path.name}: no Kelvane folder in the package's files")
        return {p.relative_to(root).as_posix(): p.read_bytes() for p in sorted(root.rglob("*")) if p.is_file()}


def long_name(text):
    """The long half of a "short|long" file or folder name."""
    return text.split("|")[-1]


def expect(ok, what):
    if not ok:
        raise MsiError(what)


def check_msi(path, arch, ver, files, product_code, upgrade_code):
    """Raises MsiError when the package is not what packaging/kelvane.wxs describes for these files
    ({path under the install folder: bytes}, the matching archive's), or returns a one-line summary."""
    pkg = Package(path)
    try:
        return _check(pkg, arch, ver, files, "{" + product_code + "}", "{" + upgrade_code + "}")
    finally:
        pkg.close()


def _check(pkg, arch, ver, files, product_code, upgrade_code):
    name = pkg.path.name
    summary = pkg.summary()
    expect(summary.get("Template") == TEMPLATE[arch], f"{name}: template {summary.get('Template')!r}, expected {TEMPLATE[arch]!r}")

    # Identity, per-machine scope, the Apps & Features entry and the property that asks for immunizing.
    props = pkg.properties()
    for prop, value in (("ProductCode", product_code), ("UpgradeCode", upgrade_code), ("ProductVersion", ver),
                        ("ProductName", "Kelvane"), ("Manufacturer", "Tavro"), ("ALLUSERS", "1")):
        expect(props.get(prop) == value, f"{name}: property {prop} is {props.get(prop)!r}, expected {value!r}")
    icons = {r["Name"] for r in pkg.table("Icon")}
    expect(props.get("ARPPRODUCTICON") in icons, f"{name}: ARPPRODUCTICON {props.get('ARPPRODUCTICON')!r} is not in the Icon table")
    expect(props.get("ARPHELPLINK", "").startswith("https://"), f"{name}: no help link (ARPHELPLINK)")
    expect("IMMUNIZE" not in props, f"{name}: IMMUNIZE has a default value; it must be off unless given")
    secure = set(props.get("SecureCustomProperties", "").split(";"))
    for prop in ("IMMUNIZE", "WIX_UPGRADE_DETECTED", "WIX_DOWNGRADE_DETECTED", "KV_OTHER_ARCH_DETECTED"):
        expect(prop in secure, f"{name}: {prop} is not a secure property")

    # Folders: Program Files\Kelvane (the 32-bit one in the x86 package), themes below it.
    dirs = {r["Directory"]: (r["Directory_Parent"], long_name(r["DefaultDir"])) for r in pkg.table("Directory")}
    expect(dirs.get("INSTALLDIR") == (PROGRAM_FILES[arch], "Kelvane"), f"{name}: INSTALLDIR is {dirs.get('INSTALLDIR')}")
    expect(dirs.get("THEMESDIR") == ("INSTALLDIR", "themes"), f"{name}: THEMESDIR is {dirs.get('THEMESDIR')}")
    expect(dirs.get(PROGRAM_FILES[arch], ("",))[0] == "TARGETDIR", f"{name}: {PROGRAM_FILES[arch]} is not a root folder")
    folder = {"INSTALLDIR": "", "THEMESDIR": "themes/"}

    # Files and components: exactly the archive's files, one per component, each its component's key.
    components = {r["Component"]: r for r in pkg.table("Component")}
    by_path, keys = {}, {}
    for row in pkg.table("File"):
        comp = components.get(row["Component_"])
        expect(comp is not None, f"{name}: file {row['File']} has no component")
        expect(comp["Directory_"] in folder, f"{name}: {row['File']} goes to {comp['Directory_']}")
        rel = folder[comp["Directory_"]] + long_name(row["FileName"])
        expect(rel not in by_path, f"{name}: {rel} twice")
        by_path[rel] = row
        keys[rel] = row["File"]
        expect(comp["KeyPath"] == row["File"], f"{name}: {rel} is not the key of its component")
        expect(comp["ComponentId"].startswith("{"), f"{name}: component {comp['Component']} has no GUID")
        is64 = bool(int(comp["Attributes"]) & COMPONENT_64BIT)
        expect(is64 == (arch == "x64"), f"{name}: component {comp['Component']} 64-bit is {is64}")
        expect(int(row["FileSize"]) == len(files.get(rel, b"")), f"{name}: {rel} size {row['FileSize']}")
    expect(sorted(by_path) == sorted(files), f"{name} holds {sorted(by_path)}, expected {sorted(files)}")
    ids = [c["ComponentId"] for c in components.values()]
    expect(len(set(ids)) == len(ids), f"{name}: two components share a GUID")
    expect(pkg.extract() == files, f"{name}: the files in the package differ from the archive's")

    # Features: the programs by default; the designer and its themes only when asked for.
    features = {r["Feature"]: int(r["Level"]) for r in pkg.table("Feature")}
    expect(features.get("Main") == 1, f"{name}: feature Main has level {features.get('Main')}")
    expect(features.get("Designer", 0) > 1, f"{name}: feature Designer is installed by default (level {features.get('Designer')})")
    owner = {r["Component_"]: r["Feature_"] for r in pkg.table("FeatureComponents")}
    for rel, row in by_path.items():
        want = "Main" if rel in MAIN else "Designer"
        expect(owner.get(row["Component_"]) == want, f"{name}: {rel} is in feature {owner.get(row['Component_'])}, expected {want}")

    # The Start-menu shortcuts: not advertised, to the installed Kelvane.exe, with the icon: the main
    # window, and the drives window (--drives).
    shortcuts = {long_name(r["Name"]): r for r in pkg.table("Shortcut")}
    expect(sorted(shortcuts) == ["Kelvane", "Kelvane - USB drives"], f"{name}: shortcuts {sorted(shortcuts)}")
    exe = by_path["Kelvane.exe"]
    for title, arguments in (("Kelvane", ""), ("Kelvane - USB drives", "--drives")):
        sc = shortcuts.get(title)
        if sc is None:
            continue
        for column, value in (("Directory_", "ProgramMenuFolder"), ("Target", f"[#{exe['File']}]"),
                              ("Component_", exe["Component_"]), ("Icon_", props["ARPPRODUCTICON"]),
                              ("WkDir", "INSTALLDIR"), ("Arguments", arguments)):
            expect((sc[column] or "") == value, f"{name}: shortcut {title!r} {column} is {sc[column]!r}, expected {value!r}")
    expect(dirs.get("ProgramMenuFolder", ("",))[0] == "TARGETDIR", f"{name}: no ProgramMenuFolder")

    # Upgrades: older versions are removed, a newer one stops the installation, the other
    # architecture of this version is replaced.
    rows = {(r["UpgradeCode"], r["VersionMin"], r["VersionMax"], int(r["Attributes"]), r["ActionProperty"])
            for r in pkg.table("Upgrade")}
    want = {(upgrade_code, "", ver, MIGRATE_FEATURES, "WIX_UPGRADE_DETECTED"),
            (upgrade_code, ver, "", ONLY_DETECT, "WIX_DOWNGRADE_DETECTED"),
            (upgrade_code, ver, ver, MIGRATE_FEATURES | MIN_INCLUSIVE | MAX_INCLUSIVE, "KV_OTHER_ARCH_DETECTED")}
    expect(rows == want, f"{name}: Upgrade rows {sorted(rows)}, expected {sorted(want)}")
    launch = {r["Condition"]: r["Description"] for r in pkg.table("LaunchCondition")}
    expect("newer version of Kelvane" in launch.get("NOT WIX_DOWNGRADE_DETECTED", ""), f"{name}: no downgrade message")
    expect(any("IMMUNIZE" in c for c in launch), f"{name}: no launch condition for the value of IMMUNIZE")

    # The immunizing action: the installed kelvane-cli.exe, deferred, as the installer's own account,
    # its exit code checked.
    actions = {r["Action"]: r for r in pkg.table("CustomAction")}
    expect(set(actions) == {"Immunize", "UseSavedInstallDir", "SetInstallLocation"}, f"{name}: custom actions {sorted(actions)}")
    ca = actions["Immunize"]
    kind = int(ca["Type"])
    expect(kind & 0x3F == CA_EXE_FROM_INSTALLED_FILE, f"{name}: Immunize type {kind} does not run an installed program")
    expect(kind & CA_IN_SCRIPT and not kind & (CA_ROLLBACK | CA_COMMIT), f"{name}: Immunize type {kind} is not deferred")
    expect(kind & CA_NO_IMPERSONATE, f"{name}: Immunize type {kind} impersonates the user")
    expect(not kind & (CA_CONTINUE | CA_ASYNC), f"{name}: Immunize type {kind} ignores the exit code")
    expect(ca["Source"] == keys["kelvane-cli.exe"], f"{name}: Immunize runs {ca['Source']}")
    expect(ca["Target"] == IMMUNIZE_COMMAND, f"{name}: Immunize runs with {ca['Target']!r}")

    seq = pkg.sequence("InstallExecuteSequence")
    at = {action: entry[0] for action, entry in seq.items()}
    for action in ("InstallFiles", "InstallFinalize", "InstallValidate", "InstallInitialize", "FindRelatedProducts",
                   "LaunchConditions", "RemoveExistingProducts", "CreateShortcuts", "Immunize"):
        expect(isinstance(at.get(action), int), f"{name}: {action} is not in InstallExecuteSequence")
    expect(seq["Immunize"][1] == IMMUNIZE_CONDITION, f"{name}: Immunize runs when {seq['Immunize'][1]!r}")
    expect(at["InstallFiles"] < at["Immunize"] < at["InstallFinalize"], f"{name}: Immunize at {at['Immunize']} is not after InstallFiles")
    expect(at["InstallValidate"] < at["RemoveExistingProducts"] < at["InstallInitialize"],
           f"{name}: RemoveExistingProducts at {at['RemoveExistingProducts']}")
    expect(at["FindRelatedProducts"] < at["LaunchConditions"], f"{name}: the downgrade check runs before the search")
    expect("Immunize" not in pkg.sequence("InstallUISequence"), f"{name}: Immunize in the UI sequence")
    _check_saved_installdir(pkg, arch, name, actions, components, owner)

    return (f"{name}: {len(by_path)} files, shortcut, {len(rows)} upgrade rows, Immunize type {kind} at {at['Immunize']} "
            f"(after InstallFiles {at['InstallFiles']}), product code {product_code}")


def _check_saved_installdir(pkg, arch, name, actions, components, owner):
    """INSTALLDIR is written to the registry with the programs and read back before the folders are
    resolved, in both sequences, in the registry view the package writes to."""
    values = [r for r in pkg.table("Registry")
              if (int(r["Root"]), r["Key"], r["Name"]) == (HKLM, SAVED_DIR_KEY, SAVED_DIR_VALUE)]
    expect(len(values) == 1 and values[0]["Value"] == "[INSTALLDIR]", f"{name}: INSTALLDIR is not written to the registry")
    comp = components.get(values[0]["Component_"], {})
    expect(owner.get(comp.get("Component")) == "Main", f"{name}: the remembered INSTALLDIR is not in feature Main")
    is64 = bool(int(comp.get("Attributes") or 0) & COMPONENT_64BIT)
    expect(is64 == (arch == "x64"), f"{name}: the remembered INSTALLDIR goes to the wrong registry view")
    search = {r["Property"]: r["Signature_"] for r in pkg.table("AppSearch")}
    locators = {r["Signature_"]: r for r in pkg.table("RegLocator")}
    loc = locators.get(search.get("KV_SAVED_INSTALLDIR"))
    expect(loc is not None, f"{name}: no search for the remembered INSTALLDIR")
    want_type = REG_LOCATOR_RAW | (REG_LOCATOR_64BIT if arch == "x64" else 0)
    expect((int(loc["Root"]), loc["Key"], loc["Name"], int(loc["Type"])) == (HKLM, SAVED_DIR_KEY, SAVED_DIR_VALUE, want_type),
           f"{name}: the search for INSTALLDIR reads {loc}")
    ca = actions["UseSavedInstallDir"]
    expect((int(ca["Type"]) & 0x3F, ca["Source"], ca["Target"]) == (51, "INSTALLDIR", "[KV_SAVED_INSTALLDIR]"),
           f"{name}: UseSavedInstallDir is {ca}")
    for table in ("InstallUISequence", "InstallExecuteSequence"):
        seq = pkg.sequence(table)
        at = seq.get("UseSavedInstallDir", (None, ""))
        expect(at[1] == SAVED_DIR_CONDITION, f"{name}: {table}: UseSavedInstallDir runs when {at[1]!r}")
        expect(isinstance(at[0], int) and seq["AppSearch"][0] < at[0] < seq["CostInitialize"][0],
               f"{name}: {table}: UseSavedInstallDir at {at[0]} is not between AppSearch and CostInitialize")


def main(argv):
    if len(argv) != 3 or argv[1] not in PROGRAM_FILES:
        print(__doc__.strip(), file=sys.stderr)
        return 64
    sys.path.insert(0, str(Path(__file__).resolve().parent))
    import package

    arch = {v: k for k, v in package.MSI_ARCH.items()}[argv[1]]
    pkg = Package(argv[0])
    try:
        files = pkg.extract()
        print(_check(pkg, argv[1], argv[2], files, "{" + package.product_code(arch, argv[2]) + "}",
                     "{" + package.upgrade_code() + "}"))
    except MsiError as e:
        print(f"msicheck: {e}", file=sys.stderr)
        return 1
    finally:
        pkg.close()
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
