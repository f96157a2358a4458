#!/usr/bin/env python3
"""What a stick repair and its undo cost per item under 64-bit Wine, against a plain attribute change.

    python3 bench/wine/stickrepair.py [--files 20000] [--runs 2] [--build build/win64] [--letter K]
    python3 bench/wine/stickrepair.py --files 200 --relay LOG   # the calls of a repair, its undo, a plain change

Makes a stick of FILES empty files, all hidden and system (Wine keeps DOS attributes in the
user.DOSATTRIB extended attribute, written here directly), behind a drive letter of a Wine prefix of
its own that Wine reports as removable. Each run times, on a fresh stick each time but for the undo
(which gives back the repair timed just before it):
  repair  kelvane-cli repair-drive K: --quiet    (scan, journal, one unhide per file)
  undo    kelvane-cli undo-repair K: --quiet     (journal read, one attribute change back per file)
  clear   plainattrs.exe K:\\                    (one listing, SetFileAttributesW per file)
  hide    plainattrs.exe K:\\ hide               (the same on unhidden files, setting hidden+system)
Each time is a whole process's, less the median start of that program doing nothing (kelvane-cli
--version, plainattrs on an empty folder), so what is left is the work on the files. Prints the
median milliseconds per item of each, and the ratios repair/clear and undo/hide, as one JSON object;
a busy machine moves the times, the ratios less.

With --relay LOG, runs one repair, its undo and one plainattrs clearing under WINEDEBUG=+relay instead,
writes their logs to LOG and prints, per item, the program's own calls into the system (those made
half as often as there are items or more) and all calls into ntdll, where Wine's file work is done.
"""

import argparse
import collections
import json
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent.parent
WINE = "/usr/lib/wine/wine64"
WINESERVER = "/usr/lib/wine/wineserver"
WINE_DRIVES = r"HKLM\Software\Wine\Drives"
DOSATTRIB = "user.DOSATTRIB"
HIDDEN_SYSTEM = 0x6


QUIET = dict(stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def run(args, env, timeout=1200, check=True):
    r = subprocess.run(args, env=env, stdin=subprocess.DEVNULL, capture_output=True, timeout=timeout)
    if check and r.returncode != 0:
        raise RuntimeError(f"{' '.join(map(str, args))} exited {r.returncode}: "
                           f"{r.stdout.decode(errors='replace')}{r.stderr.decode(errors='replace')}")
    return r


def timed(args, env):
    t0 = time.perf_counter()
    r = run(args, env)
    return time.perf_counter() - t0, r


def dos_attributes(path):
    """The DOS attributes Wine keeps for a file: its user.DOSATTRIB as Wine writes it ("0x22")."""
    try:
        return int(os.getxattr(path, DOSATTRIB).rstrip(b"\0").decode(), 16)
    except OSError:
        return 0


def make_stick(folder, files, attributes):
    """FILES empty files in a folder emptied first; attributes 0 leaves them as Wine makes them."""
    if folder.exists():
        shutil.rmtree(folder)
    folder.mkdir()
    value = f"0x{attributes:x}".encode()
    for i in range(files):
        path = folder / f"file{i:06d}.txt"
        path.touch()
        if attributes:
            os.setxattr(path, DOSATTRIB, value)


def count_hidden(folder, files):
    return sum(1 for i in range(files) if dos_attributes(folder / f"file{i:06d}.txt") & HIDDEN_SYSTEM)


def check_format(stick, env, plainattrs, drive):
    """Wine's own way of writing the attribute must be the one written here."""
    make_stick(stick, 1, 0)
    run([WINE, plainattrs, drive, "hide"], env)
    written = os.getxattr(stick / "file000000.txt", DOSATTRIB).rstrip(b"\0")
    if written != f"0x{HIDDEN_SYSTEM:x}".encode() and written != f"0x{HIDDEN_SYSTEM | 0x20:x}".encode():
        raise RuntimeError(f"Wine writes {DOSATTRIB} as {written!r}, not as this benchmark does")
    return written.decode()


class Prefix:
    """A Wine prefix of the benchmark's own with drive LETTER on the stick folder, removable ("floppy"),
    and one wineserver for the whole run so every program finds Wine equally warm."""

    def __init__(self, path, letter, stick):
        self.env = dict(os.environ, WINEPREFIX=str(path), WINEARCH="win64", WINEDEBUG="-all",
                        WINEDLLOVERRIDES="mscoree,mshtml=", LC_ALL="C.UTF-8")
        self.env.pop("DISPLAY", None)  # console programs only
        self.server = None
        # Wine's background programs start with the first program run and would hold any output pipe
        # it has: they are started here with none.
        if not (path / "system.reg").exists():
            subprocess.run([WINE, "wineboot", "-u"], env=self.env, timeout=900, check=True, **QUIET)
        self.stop()
        link = path / "dosdevices" / f"{letter.lower()}:"
        if link.is_symlink() or link.exists():
            link.unlink()
        link.symlink_to(stick)
        subprocess.run([WINE, "reg", "add", WINE_DRIVES, "/v", f"{letter}:", "/t", "REG_SZ", "/d", "floppy", "/f"],
                       env=self.env, timeout=300, check=True, **QUIET)
        # The mount manager reads the drive types when it starts.
        self.stop()
        self.server = subprocess.Popen([WINESERVER, "-f", "-p"], env=self.env, **QUIET)
        subprocess.run([WINE, "cmd", "/c", "exit"], env=self.env, timeout=300, check=True, **QUIET)

    def stop(self):
        subprocess.run([WINESERVER, "-k"], env=self.env, capture_output=True, timeout=60)
        if self.server:
            self.server.wait(timeout=60)
            self.server = None
        subprocess.run([WINESERVER, "-w"], env=self.env, capture_output=True, timeout=60)


def start_cost(args, env, runs=3):
    run(args, env)  # warming up
    return statistics.median(timed(args, env)[0] for _ in range(runs))


def one_run(a, env, stick, cli, plainattrs, drive, base):
    """Seconds of work on the files for each of the four, the program's start taken off."""
    letter = drive[0]
    times = {}
    make_stick(stick, a.files, HIDDEN_SYSTEM)
    times["repair"] = timed([WINE, cli, "repair-drive", f"{letter}:", "--quiet"], env)[0] - base["cli"]
    if count_hidden(stick, a.files):
        raise RuntimeError("the repair left files hidden")
    times["undo"] = timed([WINE, cli, "undo-repair", f"{letter}:", "--quiet"], env)[0] - base["cli"]
    if count_hidden(stick, a.files) != a.files:
        raise RuntimeError("the undo did not hide every file again")
    make_stick(stick, a.files, HIDDEN_SYSTEM)
    elapsed, r = timed([WINE, plainattrs, drive], env)
    times["clear"] = elapsed - base["plain"]
    if json.loads(r.stdout)["count"] != a.files or count_hidden(stick, a.files):
        raise RuntimeError(f"plainattrs did not unhide every file: {r.stdout!r}")
    make_stick(stick, a.files, 0)
    elapsed, r = timed([WINE, plainattrs, drive, "hide"], env)
    times["hide"] = elapsed - base["plain"]
    if count_hidden(stick, a.files) != a.files:
        raise RuntimeError(f"plainattrs did not hide every file: {r.stdout!r}")
    return times


CALL = re.compile(r"^[0-9a-f]+:Call ([\w.]+)\(.*\) ret=([0-9a-f]+)$")
# Where mingw-w64 loads a 64-bit program: calls returning there are the program's own.
PROGRAM_IMAGE = range(0x140000000, 0x150000000)


def relay_counts(log):
    """The calls the program makes itself, and all calls into ntdll (from the system's DLLs too)."""
    program, ntdll = collections.Counter(), collections.Counter()
    with open(log, encoding="utf-8", errors="replace") as f:
        for line in f:
            m = CALL.match(line.rstrip("\n"))
            if not m:
                continue
            name, back = m.group(1), int(m.group(2), 16)
            if back in PROGRAM_IMAGE and not name.startswith("msvcrt."):
                program[name] += 1
            if name.startswith("ntdll."):
                ntdll[name] += 1
    return program, ntdll


def relay_profile(a, env, stick, cli, plainattrs, drive):
    """One repair, its undo, and plainattrs clearing the same files, each under +relay."""
    letter = drive[0]
    relay = dict(env, WINEDEBUG="+relay,+tid")
    result = {"files": a.files}
    runs = {"repair": [cli, "repair-drive", f"{letter}:", "--quiet"],
            "undo": [cli, "undo-repair", f"{letter}:", "--quiet"],
            "clear": [plainattrs, drive]}
    with open(a.relay, "w", encoding="utf-8") as log:
        for name, args in runs.items():
            if name != "undo":
                make_stick(stick, a.files, HIDDEN_SYSTEM)
            one = Path(f"{a.relay}.{name}")
            with open(one, "wb") as out:
                subprocess.run([WINE, *args], env=relay, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                               stderr=out, timeout=3600, check=True)
            program, ntdll = relay_counts(one)

            def per(counts):
                return {k: round(v / a.files, 2) for k, v in counts.most_common() if v >= a.files / 2}

            result[name] = {"program_calls_per_item": per(program), "ntdll_calls_per_item": per(ntdll),
                            "ntdll_calls_all_per_item": round(sum(ntdll.values()) / a.files, 1)}
            log.write(f"### {name}: {' '.join(map(str, args))}\n")
            log.write(one.read_text(encoding="utf-8", errors="replace"))
            one.unlink()
    print(json.dumps(result, indent=1))


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--files", type=int, default=20000, help="hidden files on the stick (default 20000)")
    ap.add_argument("--runs", type=int, default=2, help="runs of the four (default 2)")
    ap.add_argument("--build", type=Path, default=ROOT / "build" / "win64", help="the win64 build folder")
    ap.add_argument("--cli", type=Path, help="kelvane-cli.exe (default: BUILD/cli/kelvane-cli.exe)")
    ap.add_argument("--plainattrs", type=Path, help="plainattrs.exe (default: BUILD/tools/plainattrs.exe)")
    ap.add_argument("--prefix", type=Path, help="the Wine prefix (default: BUILD/stickrepair-prefix)")
    ap.add_argument("--letter", default="K", help="the stick's drive letter (default K)")
    ap.add_argument("--relay", type=Path, help="write a +relay log of one repair and undo here instead")
    a = ap.parse_args()
    cli = (a.cli or a.build / "cli" / "kelvane-cli.exe").resolve()
    plainattrs = (a.plainattrs or a.build / "tools" / "plainattrs.exe").resolve()
    prefix = (a.prefix or a.build / "stickrepair-prefix").resolve()
    for needed in (cli, plainattrs, Path(WINE)):
        if not needed.exists():
            sys.exit(f"stickrepair: {needed} is missing (build the win64 preset)")
    letter = a.letter.upper()
    drive = f"{letter}:\\"
    with tempfile.TemporaryDirectory(prefix="stickrepair-") as work:
        stick, empty = Path(work) / "stick", Path(work) / "empty"
        stick.mkdir()
        empty.mkdir()
        wine = Prefix(prefix, letter, stick)
        try:
            written = check_format(stick, wine.env, plainattrs, drive)
            if a.relay:
                relay_profile(a, wine.env, stick, cli, plainattrs, drive)
                return
            base = {"cli": start_cost([WINE, cli, "--version"], wine.env),
                    "plain": start_cost([WINE, plainattrs, str(empty)], wine.env)}
            runs = [one_run(a, wine.env, stick, cli, plainattrs, drive, base) for _ in range(a.runs)]
        finally:
            wine.stop()
    ms = {k: statistics.median(r[k] for r in runs) * 1000 / a.files for k in runs[0]}
    result = {"files": a.files, "runs": a.runs, "wine_dosattrib": written,
              "start_s": {k: round(v, 3) for k, v in base.items()},
              **{f"{k}_ms_per_item": round(v, 4) for k, v in ms.items()},
              "repair_over_clear": round(ms["repair"] / ms["clear"], 2),
              "undo_over_hide": round(ms["undo"] / ms["hide"], 2),
              "all_s": {k: [round(r[k], 3) for r in runs] for k in runs[0]}}
    print(json.dumps(result))


if __name__ == "__main__":
    main()
