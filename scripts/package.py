#!/usr/bin/env python3
"""Release archives from the win32 and win64 build trees, and their check.

    python3 scripts/package.py make  [DIST]   # DIST/Kelvane-<version>-win32.zip and -win64.zip
    python3 scripts/package.py check [DIST]   # what CI runs after make

Each archive holds Kelvane.exe, kelvane-cli.exe and README.txt (CR LF), and KelvaneDesigner.exe
with a themes folder when that build made one. The version is the project's, as "1.00".
"""
import os
import re
import struct
import subprocess
import sys
import zipfile
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
BUILD = ROOT / "build"
README = ROOT / "resources" / "release" / "README.txt"
THEMES = ROOT / "resources" / "themes"
ICON = ROOT / "resources" / "images" / "kelvane.ico"

# arch -> (preset, PE machine)
ARCHES = {"win32": ("win32", 0x014C), "win64": ("win64", 0x8664)}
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


def make(dist):
    ver = version()
    dist.mkdir(parents=True, exist_ok=True)
    when = archive_time()
    for arch in ARCHES:
        target = archive_path(dist, arch, ver)
        partial = target.with_suffix(".zip.partial")
        with zipfile.ZipFile(partial, "w", zipfile.ZIP_DEFLATED, compresslevel=9) as z:
            for name, data in contents(arch, ver).items():
                info = zipfile.ZipInfo(name, date_time=when)
                info.compress_type = zipfile.ZIP_DEFLATED
                info.external_attr = 0o644 << 16
                z.writestr(info, data)
        partial.replace(target)
        print(f"{target.relative_to(ROOT) if target.is_relative_to(ROOT) else target}")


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


def check(dist):
    ver = version()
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
            if data != expected[name]:
                raise PackageError(f"{path.name}: {name} differs from the build (make the archives again)")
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
