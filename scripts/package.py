#!/usr/bin/env python3
"""Release archives and Windows Installer packages from the win32 and win64 build trees, and their check.

    python3 scripts/package.py make  [DIST]   # everything below, in DIST (default build/dist)
    python3 scripts/package.py check [DIST]   # what CI runs after make

Each archive (Kelvane-<version>-win32.zip and -win64.zip) holds Kelvane.exe, kelvane-cli.exe and
README.txt (CR LF), and KelvaneDesigner.exe with a themes folder when that build made one. The
packages Kelvane-<version>-x86.msi and -x64.msi hold the same files, built with wixl from
packaging/kelvane.wxs. SHA256SUMS lists every archive and package; winget/ holds the winget
manifests filled from packaging/winget/. The version is the project's, as "1.00".

Signing: with KV_SIGN_CERT (certificate, PEM) and KV_SIGN_KEY (its key) set, the programs are signed
with osslsigncode before they go into the archives and packages, then the packages are signed. A key
password comes from the file KV_SIGN_PASS_FILE or from KV_SIGN_PASS (handed over on standard input,
never on a command line); KV_SIGN_TIMESTAMP names a time-stamp server. With KV_SIGN_CA set, check
verifies every signature against that CA certificate.
"""
import hashlib
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import uuid
import zipfile
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
BUILD = ROOT / "build"
README = ROOT / "resources" / "release" / "README.txt"
THEMES = ROOT / "resources" / "themes"
ICON = ROOT / "resources" / "images" / "kelvane.ico"
WXS = ROOT / "packaging" / "kelvane.wxs"
WINGET = ROOT / "packaging" / "winget"
STAGE = BUILD / "package"
HOME_PAGE = "https://www.tavro.example/"
# The newest manifest schema the winget-pkgs validation accepts.
WINGET_SCHEMA = "1.12.0"

# arch -> (preset, PE machine)
ARCHES = {"win32": ("win32", 0x014C), "win64": ("win64", 0x8664)}
# arch -> the package's architecture, as Windows Installer and winget name it
MSI_ARCH = {"win32": "x86", "win64": "x64"}
GUI, CONSOLE = 2, 3
# name in the archive -> (path in the build tree, PE subsystem)
PROGRAMS = {"Kelvane.exe": ("app/Kelvane.exe", GUI), "kelvane-cli.exe": ("cli/kelvane-cli.exe", CONSOLE)}
DESIGNER = "KelvaneDesigner.exe"
RUNTIME_DLLS = ("libstdc++", "libgcc_s_", "libwinpthread")


class PackageError(Exception):
    pass


def version():
    """"1.00" from project(Kelvane VERSION 1.0.0): major, then the minor in two digits."""
    text = (ROOT / "CMakeLists.txt").read_text(encoding="utf-8")
    m = re.search(r"project\(\s*Kelvane\s+VERSION\s+(\d+)\.(\d+)", text)
    if not m:
        raise PackageError("no project version in CMakeLists.txt")
    return f"{int(m.group(1))}.{int(m.group(2)):02d}"


def readme_bytes(ver):
    text = README.read_text(encoding="utf-8").replace("\r\n", "\n").replace("{version}", ver)
    return text.replace("\n", "\r\n").encode("utf-8")


def designer(preset):
    """The designer program of a build tree, if it made one."""
    tree = BUILD / preset
    usual = tree / "designer" / DESIGNER
    if usual.is_file():
        return usual
    found = sorted(p for p in tree.rglob(DESIGNER) if "CMakeFiles" not in p.parts and p.is_file())
    return found[0] if found else None


def contents(arch, ver):
    """{name in the archive: bytes}, in archive order."""
    preset = ARCHES[arch][0]
    files = {}
    for name, (path, _) in PROGRAMS.items():
        exe = BUILD / preset / path
        if not exe.is_file():
            raise PackageError(f"{exe} is missing: build the {preset} preset first")
        files[name] = exe.read_bytes()
    d = designer(preset)
    if d:
        files[DESIGNER] = d.read_bytes()
        for theme in sorted(THEMES.glob("*.qsk")):
            files["themes/" + theme.name] = theme.read_bytes()
    files["README.txt"] = readme_bytes(ver)
    return files


def archive_time():
    """The last commit's time, so the same sources make the same archive."""
    stamp = os.environ.get("SOURCE_DATE_EPOCH")
    if not stamp:
        r = subprocess.run(["git", "-C", str(ROOT), "log", "-1", "--format=%ct"], capture_output=True, text=True)
        stamp = r.stdout.strip() if r.returncode == 0 else ""
    import time

    t = time.gmtime(int(stamp)) if stamp.isdigit() else time.gmtime()
    return max((t.tm_year, t.tm_mon, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec & ~1), (1980, 1, 1, 0, 0, 0))


def archive_path(dist, arch, ver):
    return dist / f"Kelvane-{ver}-{arch}.zip"


def msi_path(dist, arch, ver):
    return dist / f"Kelvane-{ver}-{MSI_ARCH[arch]}.msi"


def shown(path):
    return path.relative_to(ROOT) if path.is_relative_to(ROOT) else path


# ---------------------------------------------------------------- signing

class Signer:
    """osslsigncode with the certificate and key named by the environment."""

    def __init__(self, cert, key, pass_file=None, password=None, timestamp=None):
        self.cert, self.key, self.pass_file, self.password, self.timestamp = cert, key, pass_file, password, timestamp

    @classmethod
    def from_env(cls):
        """A signer, or None when no certificate is given."""
        env = os.environ
        cert, key = env.get("KV_SIGN_CERT"), env.get("KV_SIGN_KEY")
        if not cert and not key:
            return None
        if not (cert and key):
            raise PackageError("signing needs both KV_SIGN_CERT and KV_SIGN_KEY")
        pass_file = env.get("KV_SIGN_PASS_FILE") or None
        for what, path in (("KV_SIGN_CERT", cert), ("KV_SIGN_KEY", key), ("KV_SIGN_PASS_FILE", pass_file)):
            if path and not Path(path).is_file():
                raise PackageError(f"{what}: {path} is not a file")
        if shutil.which("osslsigncode") is None:
            raise PackageError("osslsigncode is missing (scripts/setup.sh installs it)")
        return cls(cert, key, pass_file, env.get("KV_SIGN_PASS") or None, env.get("KV_SIGN_TIMESTAMP") or None)

    def sign(self, path, description="Kelvane"):
        signed = path.with_name(path.name + ".signed")
        args = ["osslsigncode", "sign", "-certs", self.cert, "-key", self.key, "-h", "sha256",
                "-n", description, "-i", HOME_PAGE]
        if self.timestamp:
            args += ["-ts", self.timestamp]
        feed = None
        if self.pass_file:
            args += ["-readpass", self.pass_file]
        elif self.password is not None:
            # On standard input, so the password shows in no process list and no log.
            args += ["-readpass", "/dev/stdin"]
            feed = self.password.encode("utf-8")
        signed.unlink(missing_ok=True)
        r = subprocess.run(args + ["-in", str(path), "-out", str(signed)], input=feed, capture_output=True,
                           stdin=None if feed is not None else subprocess.DEVNULL, timeout=300)
        if r.returncode != 0 or not signed.is_file():
            signed.unlink(missing_ok=True)
            said = (r.stderr or r.stdout).decode(errors="replace").strip().splitlines()
            why = said[-1] if said else f"exit {r.returncode}"
            if "password" in why:
                why += " (the key's password: KV_SIGN_PASS_FILE or KV_SIGN_PASS)"
            raise PackageError(f"osslsigncode could not sign {path.name}: {why}")
        signed.replace(path)


def verify_signature(path, ca):
    """Raises unless the file carries an Authenticode signature that chains to the CA certificate."""
    r = subprocess.run(["osslsigncode", "verify", "-CAfile", str(ca), "-in", str(path)], capture_output=True,
                       stdin=subprocess.DEVNULL, timeout=300)
    if r.returncode != 0:
        said = [line for line in r.stdout.decode(errors="replace").splitlines() if line.strip()]
        raise PackageError(f"{path.name}: signature does not verify with {ca} ({said[-1] if said else r.returncode})")


# ---------------------------------------------------------------- Windows Installer packages

def upgrade_code():
    """The upgrade code every Kelvane package carries, from the package source."""
    m = re.search(r'<\?define\s+UpgradeCode\s*=\s*"([0-9A-Fa-f-]{36})"\s*\?>', WXS.read_text(encoding="utf-8"))
    if not m:
        raise PackageError(f"{WXS.name}: no UpgradeCode")
    return str(uuid.UUID(m.group(1))).upper()


def product_code(arch, ver):
    """A product code of its own for each version and architecture, the same for every build of them:
    deployment tools and the winget manifest name the product by it."""
    return str(uuid.uuid5(uuid.UUID(upgrade_code()), f"Kelvane {ver} {MSI_ARCH[arch]}")).upper()


def msi_id(prefix, name):
    return prefix + re.sub(r"[^A-Za-z0-9_.]", "_", name)


def themes_wxi(theme_names):
    """The themes' components for packaging/kelvane.wxs: one file per component, in THEMESDIR."""
    lines = ['<?xml version="1.0" encoding="utf-8"?>', "<Include>", "  <Fragment>",
             '    <ComponentGroup Id="Themes" Directory="THEMESDIR">']
    for name in theme_names:
        ident = msi_id("theme_", Path(name).stem)
        lines.append(f'      <Component Id="{ident}" Guid="*" Win64="$(var.Win64)">'
                     f'<File Id="{ident}" Name="{name}" Source="themes/{name}" KeyPath="yes"/></Component>')
    lines += ["    </ComponentGroup>", "  </Fragment>", "</Include>", ""]
    return "\n".join(lines)


def msi_query(msi, sql, cwd):
    r = subprocess.run(["msibuild", str(msi), "-q", sql], cwd=cwd, capture_output=True, stdin=subprocess.DEVNULL, timeout=120)
    if r.returncode != 0:
        raise PackageError(f"msibuild {msi.name}: {sql}: {(r.stderr or r.stdout).decode(errors='replace').strip()}")


def build_msi(stage, arch, ver, target, defines=()):
    """Builds the package of one architecture from a staging folder that holds the archive's files."""
    if shutil.which("wixl") is None or shutil.which("msibuild") is None:
        raise PackageError("wixl and msibuild are missing (scripts/setup.sh installs wixl and msitools)")
    themes = sorted(p.name for p in (stage / "themes").glob("*.qsk")) if (stage / "themes").is_dir() else []
    if not (stage / DESIGNER).is_file() or not themes:
        raise PackageError(f"{stage}: the package needs {DESIGNER} and its themes")
    (stage / "themes.wxi").write_text(themes_wxi(themes), encoding="utf-8")
    shutil.copyfile(ICON, stage / "kelvane.ico")
    partial = target.with_name(target.name + ".partial")
    partial.unlink(missing_ok=True)
    args = ["wixl", "-a", MSI_ARCH[arch], "-I", str(stage), "-o", str(partial),
            "-D", f"Arch={MSI_ARCH[arch]}", "-D", f"Version={ver}", "-D", f"ProductCode={product_code(arch, ver)}"]
    for d in defines:
        args += ["-D", d]
    # wixl finds the files relative to the folder it runs in.
    r = subprocess.run(args + [str(WXS)], cwd=stage, capture_output=True, stdin=subprocess.DEVNULL, timeout=600)
    if r.returncode != 0 or not partial.is_file():
        partial.unlink(missing_ok=True)
        raise PackageError(f"wixl failed for {target.name}: {(r.stderr or r.stdout).decode(errors='replace').strip()}")
    # Two things the package source says that wixl 0.101 drops: the upper bound of the same-version
    # row is inclusive (IncludeMaximum), and IMMUNIZE is a secure property, passed to the elevated
    # part of an installation started by a user who is not an administrator.
    code = "{" + upgrade_code() + "}"
    msi_query(partial, "DELETE FROM `Upgrade` WHERE `ActionProperty` = 'KV_OTHER_ARCH_DETECTED'", stage)
    msi_query(partial, "INSERT INTO `Upgrade` (`UpgradeCode`, `VersionMin`, `VersionMax`, `Attributes`, `ActionProperty`) "
                       f"VALUES ('{code}', '{ver}', '{ver}', 769, 'KV_OTHER_ARCH_DETECTED')", stage)
    msi_query(partial, "UPDATE `Property` SET `Value` = 'WIX_DOWNGRADE_DETECTED;WIX_UPGRADE_DETECTED;"
                       "KV_OTHER_ARCH_DETECTED;IMMUNIZE' WHERE `Property` = 'SecureCustomProperties'", stage)
    partial.replace(target)


# ---------------------------------------------------------------- making

def stage_files(arch, files):
    """Writes the archive's files into build/package/<arch>, where they are signed and packaged."""
    stage = STAGE / arch
    if stage.exists():
        shutil.rmtree(stage)
    for name, data in files.items():
        path = stage / name
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_bytes(data)
    return stage


def write_zip(target, files, when):
    partial = target.with_suffix(".zip.partial")
    with zipfile.ZipFile(partial, "w", zipfile.ZIP_DEFLATED, compresslevel=9) as z:
        for name, data in files.items():
            info = zipfile.ZipInfo(name, date_time=when)
            info.compress_type = zipfile.ZIP_DEFLATED
            info.external_attr = 0o644 << 16
            z.writestr(info, data)
    partial.replace(target)


def sha256(path):
    h = hashlib.sha256()
    with open(path, "rb") as f:
        for block in iter(lambda: f.read(1 << 20), b""):
            h.update(block)
    return h.hexdigest()


def released(dist, ver):
    """The archives and packages of this version, in SHA256SUMS order."""
    return sorted([archive_path(dist, a, ver) for a in ARCHES] + [msi_path(dist, a, ver) for a in ARCHES])


def winget_values(dist, ver, when):
    base = os.environ.get("KV_DOWNLOAD_URL", HOME_PAGE + "download/").rstrip("/") + "/"
    values = {"version": ver, "upgrade_code": "{" + upgrade_code() + "}",
              "release_date": "%04d-%02d-%02d" % when[:3], "home_page": HOME_PAGE}
    for arch, name in MSI_ARCH.items():
        path = msi_path(dist, arch, ver)
        values[f"{name}_url"] = base + path.name
        values[f"{name}_sha256"] = sha256(path).upper()
        values[f"{name}_product_code"] = "{" + product_code(arch, ver) + "}"
    return values


def write_winget(dist, ver, when):
    """Fills the templates of packaging/winget/ into DIST/winget/."""
    out = dist / "winget"
    if out.exists():
        shutil.rmtree(out)
    out.mkdir()
    values = winget_values(dist, ver, when)
    for template in sorted(WINGET.glob("*.yaml")):
        text = template.read_text(encoding="utf-8")
        text = "".join(line for line in text.splitlines(keepends=True) if not line.startswith("# Template:"))
        text = re.sub(r"\{\{(\w+)\}\}", lambda m: values[m.group(1)], text)
        (out / template.name).write_text(text, encoding="utf-8")
    return out


def make(dist):
    ver = version()
    dist.mkdir(parents=True, exist_ok=True)
    when = archive_time()
    signer = Signer.from_env()
    if signer is None:
        print("package: NOT SIGNED: KV_SIGN_CERT and KV_SIGN_KEY are not set; the programs and packages carry no signature")
    for arch in ARCHES:
        files = contents(arch, ver)
        stage = stage_files(arch, files)
        if signer:
            for name in files:
                if name.endswith(".exe"):
                    signer.sign(stage / name)
                    files[name] = (stage / name).read_bytes()
        target = archive_path(dist, arch, ver)
        write_zip(target, files, when)
        print(shown(target))
        package = msi_path(dist, arch, ver)
        build_msi(stage, arch, ver, package)
        if signer:
            signer.sign(package, "Kelvane installer")
        print(shown(package))
    if signer:
        print(f"package: signed the programs and packages with {signer.cert}")
    sums = dist / "SHA256SUMS"
    sums.write_text("".join(f"{sha256(p)}  {p.name}\n" for p in released(dist, ver)), encoding="utf-8")
    print(shown(sums))
    print(f"{shown(write_winget(dist, ver, when))}/")


# ---------------------------------------------------------------- checking

def pe_header(data, name):
    """(machine, subsystem, [imported DLL names, lower case]) of a PE image."""
    try:
        if data[:2] != b"MZ":
            raise PackageError(f"{name}: not a Windows program")
        pe = struct.unpack_from("<I", data, 0x3C)[0]
        if data[pe:pe + 4] != b"PE\0\0":
            raise PackageError(f"{name}: no PE header")
        machine, sections, _, _, _, optional_size, _ = struct.unpack_from("<HHIIIHH", data, pe + 4)
        optional = pe + 24
        magic = struct.unpack_from("<H", data, optional)[0]
        subsystem = struct.unpack_from("<H", data, optional + 68)[0]
        directories = optional + (96 if magic == 0x10B else 112)
        import_rva = struct.unpack_from("<I", data, directories + 8)[0]
        table = []
        for i in range(sections):
            _, vsize, vaddr, rawsize, rawptr = struct.unpack_from("<8sIIII", data, optional + optional_size + 40 * i)
            table.append((vaddr, max(vsize, rawsize), rawptr))

        def offset(rva):
            for vaddr, size, rawptr in table:
                if vaddr <= rva < vaddr + size:
                    return rva - vaddr + rawptr
            raise PackageError(f"{name}: address {rva:#x} is in no section")

        dlls = []
        at = offset(import_rva) if import_rva else None
        while at is not None:
            name_rva = struct.unpack_from("<IIIII", data, at)[3]
            if name_rva == 0:
                break
            start = offset(name_rva)
            dlls.append(data[start:data.index(b"\0", start)].decode("ascii", "replace").lower())
            at += 20
        return machine, subsystem, dlls
    except struct.error as e:
        raise PackageError(f"{name}: damaged PE image ({e})") from e


def version_string(data, key):
    """A string of the program's version block, found by its UTF-16 key."""
    marker = (key + "\0").encode("utf-16-le")
    at = data.find(marker)
    if at < 0:
        return None
    at += len(marker)
    at += (-at) % 4  # values start on a 32-bit boundary of the block
    end = at
    while end + 1 < len(data) and data[end:end + 2] != b"\0\0":
        end += 2
    return data[at:end].decode("utf-16-le")


def icon_images(path):
    """The images of an .ico file, as they are stored in a program's icon resources."""
    data = path.read_bytes()
    _, kind, count = struct.unpack_from("<HHH", data, 0)
    if kind != 1:
        raise PackageError(f"{path}: not an icon file")
    images = []
    for i in range(count):
        size, offset = struct.unpack_from("<II", data, 6 + 16 * i + 8)
        images.append(data[offset:offset + size])
    return images


def check_program(name, data, machine, subsystem):
    """The right processor and kind of program, and no compiler run time DLL beside Windows' own."""
    got_machine, got_subsystem, dlls = pe_header(data, name)
    if got_machine != machine:
        raise PackageError(f"{name}: machine {got_machine:#06x}, expected {machine:#06x}")
    if got_subsystem != subsystem:
        raise PackageError(f"{name}: subsystem {got_subsystem}, expected {subsystem}")
    runtime = [d for d in dlls if d.startswith(RUNTIME_DLLS)]
    if runtime:
        raise PackageError(f"{name}: needs {', '.join(runtime)}, not linked statically")


def check_identity(name, data, ver):
    """The version block and the icon that tell our programs apart in Explorer."""
    if version_string(data, "FileVersion") != ver:
        raise PackageError(f"{name}: FileVersion {version_string(data, 'FileVersion')!r}, the archive says {ver}")
    if version_string(data, "OriginalFilename") != name:
        raise PackageError(f"{name}: OriginalFilename is {version_string(data, 'OriginalFilename')!r}")
    if not all(image in data for image in icon_images(ICON)):
        raise PackageError(f"{name}: does not carry the Kelvane icon")


def unsigned_image(data):
    """A PE image without its Authenticode signature and the header fields that signing sets."""
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    optional = pe + 24
    magic = struct.unpack_from("<H", data, optional)[0]
    security = optional + (96 if magic == 0x10B else 112) + 4 * 8
    offset, size = struct.unpack_from("<II", data, security)
    image = bytearray(data[:offset] if size and offset <= len(data) else data)
    struct.pack_into("<I", image, optional + 64, 0)  # checksum
    struct.pack_into("<II", image, security, 0, 0)
    return bytes(image)


def same_program(built, shipped):
    """The shipped program is the built one, or the built one with a signature added."""
    if shipped == built:
        return True
    try:
        a, b = unsigned_image(built), unsigned_image(shipped)
    except struct.error:
        return False
    # Signing pads the image with zeros to an 8-byte boundary before the certificate table.
    return b[:len(a)] == a and not b[len(a):].strip(b"\0")


def check_signatures(dist, ver, ca):
    """Every program in the archives and every package verifies against the CA certificate."""
    with tempfile.TemporaryDirectory(prefix="kv-verify-") as tmp:
        for arch in ARCHES:
            with zipfile.ZipFile(archive_path(dist, arch, ver)) as z:
                for name in z.namelist():
                    if name.endswith(".exe"):
                        exe = Path(tmp) / f"{arch}-{name}"
                        exe.write_bytes(z.read(name))
                        verify_signature(exe, ca)
            verify_signature(msi_path(dist, arch, ver), ca)
    print(f"signatures: the programs of both archives and both packages verify with {ca}")


def check_sums(dist, ver):
    sums = dist / "SHA256SUMS"
    if not sums.is_file():
        raise PackageError(f"{sums} is missing")
    listed = sorted(line.split("  ", 1)[1] for line in sums.read_text(encoding="utf-8").splitlines() if "  " in line)
    want = sorted(p.name for p in released(dist, ver))
    if listed != want:
        raise PackageError(f"SHA256SUMS lists {listed}, expected {want}")
    r = subprocess.run(["sha256sum", "-c", "--strict", "SHA256SUMS"], cwd=dist, capture_output=True, stdin=subprocess.DEVNULL)
    if r.returncode != 0:
        raise PackageError(f"sha256sum -c SHA256SUMS: {(r.stdout + r.stderr).decode(errors='replace').strip()}")
    print(f"SHA256SUMS: {len(listed)} files, sha256sum -c passes")


def check_winget(dist, ver):
    """The filled manifests: one schema version, this version, each package's real hash and product code."""
    out = dist / "winget"
    templates = sorted(p.name for p in WINGET.glob("*.yaml"))
    if sorted(p.name for p in out.glob("*.yaml")) != templates:
        raise PackageError(f"{out} does not hold the manifests {templates}")
    texts = {name: (out / name).read_text(encoding="utf-8") for name in templates}
    kinds = set()
    for name, text in texts.items():
        if "{{" in text:
            raise PackageError(f"winget/{name}: a template field is left unfilled")
        fields = dict(re.findall(r"^(\w+): (.*)$", text, re.M))
        if fields.get("ManifestVersion") != WINGET_SCHEMA or f".{WINGET_SCHEMA}.schema.json" not in text:
            raise PackageError(f"winget/{name}: manifest version {fields.get('ManifestVersion')}, expected {WINGET_SCHEMA}")
        if fields.get("PackageVersion") != f'"{ver}"' or fields.get("PackageIdentifier") != "Tavro.Kelvane":
            raise PackageError(f"winget/{name}: not Tavro.Kelvane {ver}")
        kinds.add(fields.get("ManifestType"))
    if kinds != {"version", "installer", "defaultLocale"}:
        raise PackageError(f"winget: manifest types {sorted(kinds)}")
    installer = next(t for t in texts.values() if "ManifestType: installer" in t)
    entries = re.split(r"^  - Architecture: ", installer, flags=re.M)[1:]
    found = {}
    for entry in entries:
        arch = entry.split("\n", 1)[0].strip()
        sha = re.search(r"^    InstallerSha256: (\S+)$", entry, re.M)
        code = re.search(r'^    ProductCode: "(\{[0-9A-F-]+\})"$', entry, re.M)
        found[arch] = (sha and sha.group(1), code and code.group(1))
    for arch, name in MSI_ARCH.items():
        want = (sha256(msi_path(dist, arch, ver)).upper(), "{" + product_code(arch, ver) + "}")
        if found.get(name) != want:
            raise PackageError(f"winget: the {name} installer says {found.get(name)}, the package is {want}")
    print(f"winget: {', '.join(templates)} ({WINGET_SCHEMA}), hashes and product codes match the packages")


def check(dist):
    ver = version()
    archived = {}
    for arch, (preset, machine) in ARCHES.items():
        path = archive_path(dist, arch, ver)
        if not path.is_file():
            raise PackageError(f"{path} is missing")
        expected = contents(arch, ver)
        with zipfile.ZipFile(path) as z:
            bad = z.testzip()
            if bad:
                raise PackageError(f"{path.name}: {bad} is damaged")
            names = z.namelist()
            if sorted(names) != sorted(expected):
                raise PackageError(f"{path.name} holds {sorted(names)}, expected {sorted(expected)}")
            files = {n: z.read(n) for n in names}
        for name, data in files.items():
            same = same_program(expected[name], data) if name.endswith(".exe") else data == expected[name]
            if not same:
                raise PackageError(f"{path.name}: {name} differs from the build (make the archives again)")
        archived[arch] = files
        for name, (_, subsystem) in PROGRAMS.items():
            check_program(name, files[name], machine, subsystem)
            check_identity(name, files[name], ver)
        if b'level="asInvoker"' not in files["kelvane-cli.exe"]:
            raise PackageError(f"{path.name}: kelvane-cli.exe does not run as invoker")
        if DESIGNER in files:
            check_program(DESIGNER, files[DESIGNER], machine, GUI)
            check_identity(DESIGNER, files[DESIGNER], ver)
            if not any(n.startswith("themes/") for n in names):
                raise PackageError(f"{path.name}: the designer comes without its themes")
        readme = files["README.txt"]
        if readme.count(b"\n") != readme.count(b"\r\n") or not readme.endswith(b"\r\n"):
            raise PackageError(f"{path.name}: README.txt lines must end in CR LF")
        for code in (b"  0 ", b"  1 ", b"  2 ", b"  3 ", b"  4 ", b"  64 "):
            if code not in readme:
                raise PackageError(f"{path.name}: README.txt does not explain exit code {code.strip().decode()}")
        print(f"{path.name}: {', '.join(n for n in names if not n.startswith('themes/'))}"
              + (f", themes/ ({sum(n.startswith('themes/') for n in names)} files)" if DESIGNER in files else ""))

    import msicheck

    for arch in ARCHES:
        path = msi_path(dist, arch, ver)
        if not path.is_file():
            raise PackageError(f"{path} is missing")
        try:
            print(msicheck.check_msi(path, MSI_ARCH[arch], ver, archived[arch], product_code(arch, ver), upgrade_code()))
        except msicheck.MsiError as e:
            raise PackageError(str(e)) from e
    ca = os.environ.get("KV_SIGN_CA")
    if ca:
        check_signatures(dist, ver, ca)
    check_sums(dist, ver)
    check_winget(dist, ver)


def main(argv):
    if not argv or argv[0] not in ("make", "check") or len(argv) > 2:
        print(__doc__.strip(), file=sys.stderr)
        return 64
    dist = Path(argv[1]) if len(argv) > 1 else BUILD / "dist"
    try:
        (make if argv[0] == "make" else check)(dist.resolve())
    except PackageError as e:
        print(f"package: {e}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
