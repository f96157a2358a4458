#!/usr/bin/env python3
"""What a whole-stick scan costs under 64-bit Wine, against one plain listing of the same tree.

    python3 bench/wine/stickwalk.py [--entries 100000] [--folders 1000] [--rounds 5] [--build build/win64]

Makes a stick of ENTRIES entries in FOLDERS folders (ten at the root, the rest below them, the files
shared out evenly, all empty and visible) behind a drive letter of a Wine prefix of its own that Wine
reports as removable. Each round runs, in turn, on the same tree:
  scan  kelvane-cli scan-drive K: --json     (the whole walk, every entry judged)
  list  listtree.exe K:\\                     (FindFirstFileExW, FindExInfoBasic, large fetches)
Each round also starts each program doing nothing (kelvane-cli --version, listtree on an empty
folder); a time is the median of a whole process's less the median of that start. A first round
warms the caches and is not counted.
Prints the medians, the ratio scan/list (goal: 1.5 at most) and the peak memory of the scan's Wine
process (goal: under 64 MB), beside that of kelvane-cli --version and of the listing, as one JSON object.
"""

import argparse
import json
import os
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from stickrepair import ROOT, WINE, Prefix  # noqa: E402

GOAL_RATIO = 1.5
GOAL_PEAK_MB = 64
TOP_FOLDERS = 10


def make_tree(stick, entries, folders):
    """TOP_FOLDERS folders at the root, the other folders shared out below them, then the files shared
    out over all folders, so that the tree holds exactly `entries` entries."""
    if folders < TOP_FOLDERS or entries < folders:
        sys.exit("stickwalk: need at least 10 folders and as many entries as folders")
    paths = [stick / f"Folder{t:02d}" for t in range(TOP_FOLDERS)]
    paths += [paths[i % TOP_FOLDERS] / f"Album{i:04d}" for i in range(folders - TOP_FOLDERS)]
    for p in paths:
        p.mkdir()
    files = entries - folders
    for i in range(files):
        (paths[i % folders] / f"IMG_{i:06d}.jpg").touch()


def measure(args, env):
    """One run: (seconds, peak resident MB, exit code, stdout). The peak is the process's VmHWM, read
    every 5 ms while it runs: Wine's loader becomes the program in the same process, and the kernel's
    maximum resident set of the whole process counts the loader's own before that."""
    t0 = time.perf_counter()
    p = subprocess.Popen(args, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                         stderr=subprocess.DEVNULL)
    out = b""
    hwm_kb = 0
    os.set_blocking(p.stdout.fileno(), False)
    while True:
        try:
            with open(f"/proc/{p.pid}/status") as f:
                for line in f:
                    if line.startswith("VmHWM:"):
                        hwm_kb = max(hwm_kb, int(line.split()[1]))
        except OSError:
            pass
        chunk = p.stdout.read()
        if chunk:
            out += chunk
        pid, status, _ = os.wait4(p.pid, os.WNOHANG)
        if pid:
            break
        time.sleep(0.005)
    elapsed = time.perf_counter() - t0
    p.returncode = os.waitstatus_to_exitcode(status)
    out += p.stdout.read() or b""
    p.stdout.close()
    return elapsed, hwm_kb / 1024, p.returncode, out


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--entries", type=int, default=100000, help="entries on the stick (default 100000)")
    ap.add_argument("--folders", type=int, default=1000, help="folders among them (default 1000)")
    ap.add_argument("--rounds", type=int, default=5, help="rounds, each program in turn (default 5)")
    ap.add_argument("--build", type=Path, default=ROOT / "build" / "win64", help="the win64 build folder")
    ap.add_argument("--prefix", type=Path, help="the Wine prefix (default: BUILD/stickwalk-prefix)")
    ap.add_argument("--letter", default="K", help="the stick's drive letter (default K)")
    a = ap.parse_args()
    cli = (a.build / "cli" / "kelvane-cli.exe").resolve()
    listtree = (a.build / "tools" / "listtree.exe").resolve()
    prefix = (a.prefix or a.build / "stickwalk-prefix").resolve()
    for needed in (cli, listtree, Path(WINE)):
        if not needed.exists():
            sys.exit(f"stickwalk: {needed} is missing (build the win64 preset)")
    letter = a.letter.upper()
    with tempfile.TemporaryDirectory(prefix="stickwalk-") as work:
        stick, empty = Path(work) / "stick", Path(work) / "empty"
        stick.mkdir()
        empty.mkdir()
        make_tree(stick, a.entries, a.folders)
        wine = Prefix(prefix, letter, stick)
        try:
            runs = {"version": [WINE, cli, "--version"], "scan": [WINE, cli, "scan-drive", f"{letter}:", "--json"],
                    "empty": [WINE, listtree, str(empty)], "list": [WINE, listtree, f"{letter}:\\"]}
            for args in runs.values():  # warming up: the tree in the kernel's caches, Wine's too
                measure(args, wine.env)
            rounds = []
            for _ in range(a.rounds):
                one = {name: measure(args, wine.env) for name, args in runs.items()}
                if one["scan"][2] not in (0, 1) or any(one[k][2] != 0 for k in ("version", "empty", "list")):
                    raise RuntimeError(f"a run failed: { {k: v[2] for k, v in one.items()} }")
                rounds.append(one)
        finally:
            wine.stop()

    def median(name, field=0):
        return statistics.median(r[name][field] for r in rounds)

    def work(r, name, start):
        return r[name][0] - r[start][0]

    report, listed = json.loads(rounds[-1]["scan"][3]), json.loads(rounds[-1]["list"][3])
    scan_s, list_s = median("scan") - median("version"), median("list") - median("empty")
    peak = max(r["scan"][1] for r in rounds)
    result = {
        "entries": a.entries, "folders": a.folders, "rounds": a.rounds,
        "scan_entries": report.get("entries"), "scan_complete": report.get("complete"),
        "listed_entries": listed["entries"], "listed_folders": listed["folders"],
        "start_ms": {"cli": round(median("version") * 1000, 1), "list": round(median("empty") * 1000, 1)},
        "scan_ms": round(scan_s * 1000, 1), "list_ms": round(list_s * 1000, 1),
        "list_inner_ms": round(statistics.median(json.loads(r["list"][3])["ms"] for r in rounds), 1),
        "scan_over_list": round(scan_s / list_s, 2),
        # The same, round by round: holds better when other programs compete for the processor.
        "scan_over_list_paired": round(statistics.median(work(r, "scan", "version") / work(r, "list", "empty")
                                                         for r in rounds), 2),
        "goal_ratio": GOAL_RATIO,
        "scan_peak_mb": round(peak, 1), "version_peak_mb": round(max(r["version"][1] for r in rounds), 1),
        "list_peak_mb": round(max(r["list"][1] for r in rounds), 1), "goal_peak_mb": GOAL_PEAK_MB,
        "all_ms": {k: [round(r[k][0] * 1000) for r in rounds] for k in runs},
    }
    # A scan that looked at less than the listing did is not measured against it.
    result["whole_stick"] = report.get("complete") is True and report.get("entries") == listed["entries"]
    result["within_goals"] = result["whole_stick"] and result["scan_over_list"] <= GOAL_RATIO and peak < GOAL_PEAK_MB
    print(json.dumps(result))


if __name__ == "__main__":
    main()
