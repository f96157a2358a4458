#!/usr/bin/env python3
"""Kelvane.exe's start against a minimal window's, under the same 64-bit Wine, as a ratio.

    python3 bench/wine/starttime.py [--runs 10] [--kelvane EXE] [--minwindow EXE] [--build build/win64]

Starts Kelvane.exe and minwindow.exe (the same frame, client size and title, one fill on paint)
alternately on a display of its own (Xvfb) with a Wine prefix of its own, after one start of each to
warm Wine up, and measures each start from the moment the process is started to its window being
visible: mapped, with its client area painted (a sample at its centre no longer black, as the window
is before its first paint). Prints both medians and their ratio as one JSON object, and two ratios
steadier when other work competes for the processor: of the first quartiles, and the median of each
start's ratio to the bare window's started next. Absolute times say little on a busy machine; the
ratio says how much more than a bare window the start costs.
"""

import argparse
import ctypes
import ctypes.util
import json
import os
import re
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent.parent
WINE = "/usr/lib/wine/wine64"
WINESERVER = "/usr/lib/wine/wineserver"


class XWindowAttributes(ctypes.Structure):
    _fields_ = [("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int), ("height", ctypes.c_int),
                ("border_width", ctypes.c_int), ("depth", ctypes.c_int), ("visual", ctypes.c_void_p),
                ("root", ctypes.c_ulong), ("class_", ctypes.c_int), ("bit_gravity", ctypes.c_int),
                ("win_gravity", ctypes.c_int), ("backing_store", ctypes.c_int), ("backing_planes", ctypes.c_ulong),
                ("backing_pixel", ctypes.c_ulong), ("save_under", ctypes.c_int), ("colormap", ctypes.c_ulong),
                ("map_installed", ctypes.c_int), ("map_state", ctypes.c_int), ("all_event_masks", ctypes.c_long),
                ("your_event_mask", ctypes.c_long), ("do_not_propagate_mask", ctypes.c_long),
                ("override_redirect", ctypes.c_int), ("screen", ctypes.c_void_p)]


class XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.POINTER(ctypes.c_uint8)), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int)]


IS_VIEWABLE = 2
Z_PIXMAP = 2
SAMPLE = 8  # the square at the client area's centre that has to be painted


class Display:
    """Finds a viewable top-level window by its title and tells whether its centre is painted."""

    def __init__(self, name):
        x = ctypes.cdll.LoadLibrary(ctypes.util.find_library("X11"))
        x.XOpenDisplay.restype = ctypes.c_void_p
        x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x.XDefaultRootWindow.restype = ctypes.c_ulong
        x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                                 ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong)),
                                 ctypes.POINTER(ctypes.c_uint)]
        x.XFetchName.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_char_p)]
        x.XGetWindowAttributes.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(XWindowAttributes)]
        x.XGetImage.restype = ctypes.POINTER(XImage)
        x.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        x.XFree.argtypes = [ctypes.c_void_p]
        # A window that goes away between two calls is no error of ours.
        self._handler = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)(lambda d, e: 0)
        x.XSetErrorHandler(self._handler)
        self.x = x
        self.dpy = x.XOpenDisplay(name.encode())
        if not self.dpy:
            raise RuntimeError(f"cannot open display {name}")
        self.root = x.XDefaultRootWindow(self.dpy)

    def _children(self):
        root, parent = ctypes.c_ulong(), ctypes.c_ulong()
        children, n = ctypes.POINTER(ctypes.c_ulong)(), ctypes.c_uint()
        if not self.x.XQueryTree(self.dpy, self.root, ctypes.byref(root), ctypes.byref(parent), ctypes.byref(children),
                                 ctypes.byref(n)):
            return []
        found = [children[i] for i in range(n.value)]
        if children:
            self.x.XFree(children)
        return found

    def _title(self, window):
        name = ctypes.c_char_p()
        if not self.x.XFetchName(self.dpy, window, ctypes.byref(name)) or not name.value:
            return None
        title = name.value.decode(errors="replace")
        self.x.XFree(name)
        return title

    def visible_window(self, title):
        """(width, height) of the viewable window of that title once its centre is painted, else None."""
        for w in self._children():
            if self._title(w) != title:
                continue
            attrs = XWindowAttributes()
            if not self.x.XGetWindowAttributes(self.dpy, w, ctypes.byref(attrs)) or attrs.map_state != IS_VIEWABLE:
                continue
            if self._painted(w, attrs.width, attrs.height):
                return attrs.width, attrs.height
        return None

    def _painted(self, window, width, height):
        if width < SAMPLE or height < SAMPLE:
            return False
        image = self.x.XGetImage(self.dpy, window, (width - SAMPLE) // 2, (height - SAMPLE) // 2, SAMPLE, SAMPLE,
                                 0xFFFFFFFF, Z_PIXMAP)
        if not image:
            return False
        try:
            im = image.contents
            if im.bits_per_pixel != 32:
                return True  # no way to read it here: mapped has to do
            for y in range(im.height):
                row = ctypes.string_at(ctypes.addressof(im.data.contents) + y * im.bytes_per_line, im.width * 4)
                if any(row[i] or row[i + 1] or row[i + 2] for i in range(0, len(row), 4)):
                    return True
            return False
        finally:
            self.x.XFree(im.data)
            self.x.XFree(image)


def start_xvfb():
    read, write = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1024x768x24", "-nolisten", "tcp"],
                            pass_fds=(write,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write)
    number = b""
    with os.fdopen(read, "rb") as f:
        while not number.endswith(b"\n"):
            chunk = f.read(1)
            if not chunk:
                xvfb.kill()
                raise RuntimeError("Xvfb did not start")
            number += chunk
    return xvfb, ":" + number.decode().strip()


def form_window(frm):
    """The main window's title and client size in pixels at 96 dpi, from its saved form data."""
    text = frm.read_text(encoding="utf-8", errors="replace")

    def value(key):
        m = re.search(rf"^\s*{key}\s*=\s*(.+?)\s*$", text, re.MULTILINE | re.IGNORECASE)
        if not m:
            raise RuntimeError(f"{frm} has no {key}")
        return m.group(1)

    title = value("Caption").strip('"')
    return title, round(float(value("ClientWidth")) / 15), round(float(value("ClientHeight")) / 15)


def time_start(args, display, env, title, timeout):
    """Seconds from starting the program to its window visible, and that window's size."""
    t0 = time.perf_counter()
    p = subprocess.Popen(args, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                         stderr=subprocess.DEVNULL)
    try:
        while True:
            size = display.visible_window(title)
            elapsed = time.perf_counter() - t0
            if size:
                return elapsed, size
            if p.poll() is not None:
                raise RuntimeError(f"{args[-1]} ended ({p.returncode}) before its window showed")
            if elapsed > timeout:
                raise RuntimeError(f"{args[-1]}: no visible window '{title}' after {timeout}s")
            time.sleep(0.002)
    finally:
        p.kill()
        p.wait()
        # The next start must not find this window still there.
        deadline = time.perf_counter() + 10
        while display.visible_window(title) and time.perf_counter() < deadline:
            time.sleep(0.01)


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--runs", type=int, default=10, help="starts of each program, alternating (default 10)")
    ap.add_argument("--build", type=Path, default=ROOT / "build" / "win64", help="the win64 build folder")
    ap.add_argument("--kelvane", type=Path, help="Kelvane.exe (default: BUILD/app/Kelvane.exe)")
    ap.add_argument("--minwindow", type=Path, help="minwindow.exe (default: BUILD/tools/minwindow.exe)")
    ap.add_argument("--prefix", type=Path, help="the Wine prefix (default: BUILD/starttime-prefix)")
    ap.add_argument("--timeout", type=float, default=60)
    a = ap.parse_args()
    kelvane = (a.kelvane or a.build / "app" / "Kelvane.exe").resolve()
    minwindow = (a.minwindow or a.build / "tools" / "minwindow.exe").resolve()
    prefix = (a.prefix or a.build / "starttime-prefix").resolve()
    for needed in (kelvane, minwindow, Path(WINE)):
        if not needed.exists():
            sys.exit(f"starttime: {needed} is missing (build the win64 preset)")
    if not shutil.which("Xvfb"):
        sys.exit("starttime: Xvfb is missing")
    title, width, height = form_window(ROOT / "resources" / "frmindex.frm")

    env = dict(os.environ, WINEPREFIX=str(prefix), WINEARCH="win64", WINEDEBUG="-all",
               WINEDLLOVERRIDES="mscoree,mshtml=")
    xvfb, display_name = start_xvfb()
    env["DISPLAY"] = display_name
    wineserver = None
    try:
        if not (prefix / "system.reg").exists():
            subprocess.run([WINE, "wineboot", "-u"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                           timeout=600)
        # One server for the whole run: every start finds Wine as warm as the one before.
        wineserver = subprocess.Popen([WINESERVER, "-f", "-p"], env=env, stdout=subprocess.DEVNULL,
                                      stderr=subprocess.DEVNULL)
        display = Display(display_name)
        with tempfile.TemporaryDirectory() as work:
            # Kelvane from a folder of its own, as it is shipped (no build files beside it).
            exe = Path(work) / "Kelvane.exe"
            shutil.copy2(kelvane, exe)
            programs = {"kelvane": [WINE, str(exe)],
                        "minwindow": [WINE, str(minwindow), str(width), str(height), title]}
            sizes = {}
            for name, args in programs.items():  # warming up, not counted
                sizes[name] = time_start(args, display, env, title, a.timeout)[1]
            times = {name: [] for name in programs}
            for _ in range(a.runs):
                for name, args in programs.items():
                    elapsed, sizes[name] = time_start(args, display, env, title, a.timeout)
                    times[name].append(elapsed)
        med = {name: statistics.median(t) for name, t in times.items()}
        # Starts that had to wait for the processor make a second, slower cluster on a busy machine:
        # the first quartiles compare the starts that did not.
        q1 = {name: statistics.quantiles(t, n=4)[0] if len(t) > 1 else t[0] for name, t in times.items()}
        result = {"runs": a.runs, "kelvane_s": round(med["kelvane"], 4), "minwindow_s": round(med["minwindow"], 4),
                  "ratio": round(med["kelvane"] / med["minwindow"], 3),
                  "ratio_q1": round(q1["kelvane"] / q1["minwindow"], 3),
                  # Each start against the bare window's started right after it, in the same load.
                  "ratio_paired": round(statistics.median(k / m for k, m in zip(times["kelvane"], times["minwindow"])),
                                        3),
                  "kelvane_all_s": [round(t, 4) for t in times["kelvane"]],
                  "minwindow_all_s": [round(t, 4) for t in times["minwindow"]]}
        if sizes["kelvane"] != sizes["minwindow"]:
            result["warning"] = f"window sizes differ: {sizes}"
        print(json.dumps(result))
    finally:
        if wineserver:
            subprocess.run([WINESERVER, "-k"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                           timeout=60)
            wineserver.wait(timeout=30)
        xvfb.send_signal(signal.SIGTERM)
        xvfb.wait(timeout=30)


if __name__ == "__main__":
    main()
