"""End-to-end harness: the real Kelvane.exe under 64-bit Wine on its own Xvfb display.

    with KelvaneSession("immunize") as s:
        s.click(*s.centre_of("Vacunar PC"))       # client coordinates
        box = s.msgbox()                           # {"title", "text", "icon", "buttons"}
        s.press("Yes")
        s.wait_until(lambda: s.opened_urls())
        s.reg_query(r"HKLM\\SOFTWARE\\...")        # {"": "value"} or None
        img = s.screenshot("after")                # PIL image of the client area

Paths come from the environment (set by tests/e2e/CMakeLists.txt): KV_KELVANE_EXE, KV_PROBE_EXE and
KV_E2E_WORK (the build-tree folder for the Wine prefix, logs and screenshots). Everything that waits has
a timeout. A test whose tools or executables are missing exits with SKIP (77).
"""

import ctypes
import ctypes.util
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
from pathlib import Path

SKIP = 77
WINE = "/usr/lib/wine/wine64"
WINESERVER = "/usr/lib/wine/wineserver"
HERE = Path(__file__).resolve().parent
ROOT = HERE.parent.parent
HAND_CURSOR_FILE = ROOT / "resources" / "images" / "hand.cur"


class HarnessError(RuntimeError):
    pass


def _env_path(name, default):
    return Path(os.environ.get(name) or default)


KELVANE_EXE = _env_path("KV_KELVANE_EXE", ROOT / "build" / "win64" / "app" / "Kelvane.exe")
DESIGNER_EXE = _env_path("KV_DESIGNER_EXE", ROOT / "build" / "win64" / "designer" / "KelvaneDesigner.exe")
PROBE_EXE = _env_path("KV_PROBE_EXE", ROOT / "build" / "win64" / "tests" / "e2e" / "probe" / "probe.exe")
CLI_EXE = _env_path("KV_CLI_EXE", ROOT / "build" / "win64" / "cli" / "kelvane-cli.exe")
WORK = _env_path("KV_E2E_WORK", ROOT / "build" / "native" / "e2e")
PREFIX = WORK / "wineprefix"
PREFIX_READY = PREFIX / ".kelvane-ready"
# Present while the shared prefix's display resolution is not the usual 96 dpi.
PREFIX_DPI_CHANGED = WORK / "prefix-dpi-changed"


def missing_requirements():
    """What this machine lacks to run the end-to-end tests (empty when all is there)."""
    missing = [tool for tool in ("Xvfb", "xdotool", "import", "xprop") if not shutil.which(tool)]
    missing += [str(p) for p in (Path(WINE), Path(WINESERVER), KELVANE_EXE, DESIGNER_EXE, PROBE_EXE, CLI_EXE)
                if not p.exists()]
    return missing


def required():
    """Whether this run must run every test (the full test command sets KV_E2E_REQUIRED=1): then what
    would skip fails instead."""
    return os.environ.get("KV_E2E_REQUIRED", "") not in ("", "0")


def skip_whole(why):
    """Ends a test script that cannot run here: SKIP (77) with the reason, or a failure when required."""
    print(f"{'FAIL' if required() else 'SKIP'}: {why}")
    sys.exit(1 if required() else SKIP)


def skip_if_unavailable():
    missing = missing_requirements()
    if missing:
        skip_whole("missing " + ", ".join(missing))


def wine_env(display=None, extra_path=None):
    env = dict(os.environ)
    env.update(
        WINEPREFIX=str(PREFIX),
        WINEDLLOVERRIDES="mscoree,mshtml=",
        WINEDEBUG="-all",
        WINEARCH="win64",
        LC_ALL="C.UTF-8",
        LANG="C.UTF-8",
    )
    if display is not None:
        env["DISPLAY"] = display
    if extra_path:
        env["PATH"] = str(extra_path) + os.pathsep + env.get("PATH", "")
    return env


# What Wine's loader says when it could not start a program at all (seen now and then for its own
# reg.exe on a busy machine): nothing ran, so starting it again is safe.
NOT_STARTED = b"Application could not be started"


def run(args, env, timeout, check=True):
    for attempt in range(3):
        try:
            r = subprocess.run(args, env=env, timeout=timeout, capture_output=True, stdin=subprocess.DEVNULL)
        except subprocess.TimeoutExpired as e:
            raise HarnessError(f"timed out after {timeout}s: {' '.join(map(str, args))}") from e
        if r.returncode == 0 or NOT_STARTED not in r.stdout + r.stderr:
            break
        time.sleep(1 + attempt)
    if check and r.returncode != 0:
        raise HarnessError(
            f"{' '.join(map(str, args))} exited {r.returncode}: {r.stdout.decode(errors='replace')}"
            f"{r.stderr.decode(errors='replace')}"
        )
    return r


def reg_entries(env, key):
    """(name, type, data) of each value of a key ("" names the default value), or None when absent. Only
    reg's own "not found" counts as absent: a query that fails otherwise is tried again, then raised."""
    for _ in range(3):
        r = run([WINE, "reg", "query", key], env, timeout=60, check=False)
        if r.returncode == 0:
            break
        if b"Unable to find the specified registry key" in r.stdout + r.stderr:
            return None
        time.sleep(1)
    else:
        raise HarnessError(f"reg query {key} exited {r.returncode}: {r.stdout.decode(errors='replace')}"
                           f"{r.stderr.decode(errors='replace')}")
    entries = []
    for line in r.stdout.decode("utf-8", errors="replace").splitlines():
        parts = re.split(r"\s{4}", line.strip(), maxsplit=2)
        if len(parts) >= 2 and parts[1].startswith("REG_"):
            entries.append(("" if parts[0] == "(Default)" else parts[0], parts[1], parts[2] if len(parts) > 2 else ""))
    return entries


def reg_query(env, key):
    """Values of a registry key as {name: data}, or None when the key is absent."""
    entries = reg_entries(env, key)
    return None if entries is None else {name: data for name, _, data in entries}


def reg_types(env, key):
    """Types of a key's values as {name: "REG_SZ", ...}, or None when the key is absent."""
    entries = reg_entries(env, key)
    return None if entries is None else {name: kind for name, kind, _ in entries}


def reg_delete(env, key):
    """Deletes a key (and its values) when present."""
    run([WINE, "reg", "delete", key, "/f"], env, timeout=60, check=False)


def reg_add(env, key, value=None, data="", kind="REG_SZ"):
    args = [WINE, "reg", "add", key, "/f"]
    args += ["/ve"] if value is None else ["/v", value]
    run(args + ["/t", kind, "/d", data], env, timeout=60)


def set_log_pixels(env, dpi):
    """Sets the display resolution Wine's programs see (HKCU\\Control Panel\\Desktop LogPixels) and stops
    the prefix's wineserver, so the next program starts with it. Anything but 96 is marked, so that the
    next session puts the prefix back even after a test that never got to."""
    run([WINE, "reg", "add", r"HKCU\Control Panel\Desktop", "/v", "LogPixels", "/t", "REG_DWORD", "/d", str(dpi), "/f"],
        env, timeout=120)
    subprocess.run([WINESERVER, "-k"], env=env, timeout=30, capture_output=True, stdin=subprocess.DEVNULL)
    subprocess.run([WINESERVER, "-w"], env=env, timeout=60, capture_output=True, stdin=subprocess.DEVNULL)
    if dpi == 96:
        PREFIX_DPI_CHANGED.unlink(missing_ok=True)
    else:
        PREFIX_DPI_CHANGED.write_text(f"{dpi}\n")


def start_wine(env, linger=30):
    """Starts the prefix's wineserver and background programs with none of our pipes: a console program
    run later then ends for us when it ends, not when the background programs (which would inherit its
    output pipes) do. The server stops by itself `linger` seconds after the last program, should the
    test not get to kill it."""
    quiet = dict(stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    subprocess.run([WINESERVER, f"-p{linger}"], env=env, timeout=30, **quiet)
    subprocess.run([WINE, "cmd", "/c", "exit"], env=env, timeout=300, **quiet)


def kill_wineserver(env):
    try:
        subprocess.run([WINESERVER, "-k"], env=env, timeout=30, capture_output=True, stdin=subprocess.DEVNULL)
    except subprocess.TimeoutExpired:
        pass


WINE_DRIVES = r"HKLM\Software\Wine\Drives"


class RemovableDrive:
    """A drive letter of the shared prefix backed by a temporary folder that Wine reports as removable.
    Wine's mount manager reads the drive types when it starts, so the server is stopped after the
    type is set; `start` starts it again at once."""

    def __init__(self, env, letter, prefix, start=True):
        self.env, self.letter = env, letter
        kill_wineserver(env)
        self.folder = Path(tempfile.mkdtemp(prefix=prefix, dir=WORK))
        self.link = PREFIX / "dosdevices" / f"{letter}:"
        if self.link.is_symlink() or self.link.exists():
            self.link.unlink()
        self.link.symlink_to(self.folder)
        reg_add(env, WINE_DRIVES, value=f"{letter}:", data="floppy")
        kill_wineserver(env)
        if start:
            start_wine(env)

    def remove(self):
        run([WINE, "reg", "delete", WINE_DRIVES, "/v", f"{self.letter}:", "/f"], self.env, timeout=60, check=False)
        kill_wineserver(self.env)
        if self.link.is_symlink():
            self.link.unlink()
        shutil.rmtree(self.folder, ignore_errors=True)


class Xvfb:
    """One Xvfb on a free display, stopped by its own process id."""

    def __init__(self, width=1024, height=768):
        self.proc = None
        self.display = None
        for n in range(90, 190):
            if Path(f"/tmp/.X{n}-lock").exists() or Path(f"/tmp/.X11-unix/X{n}").exists():
                continue
            proc = subprocess.Popen(
                ["Xvfb", f":{n}", "-screen", "0", f"{width}x{height}x24", "-nolisten", "tcp"],
                stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            )
            deadline = time.monotonic() + 10
            while time.monotonic() < deadline and proc.poll() is None:
                if Path(f"/tmp/.X11-unix/X{n}").exists() and self._answers(f":{n}"):
                    self.proc, self.display = proc, f":{n}"
                    return
                time.sleep(0.1)
            self._stop(proc)
        raise HarnessError("no free X display for Xvfb")

    @staticmethod
    def _answers(display):
        r = subprocess.run(["xdotool", "getdisplaygeometry"], env=dict(os.environ, DISPLAY=display),
                           capture_output=True, timeout=5, stdin=subprocess.DEVNULL)
        return r.returncode == 0

    @staticmethod
    def _stop(proc):
        if proc.poll() is None:
            proc.terminate()
            try:
                proc.wait(timeout=5)
            except subprocess.TimeoutExpired:
                proc.kill()
                proc.wait(timeout=5)

    def stop(self):
        if self.proc:
            self._stop(self.proc)
            self.proc = None


def prepare_prefix(force=False):
    """Creates the shared Wine prefix once (first boot takes a while); later calls reuse it."""
    if PREFIX_READY.exists() and not force:
        return
    WORK.mkdir(parents=True, exist_ok=True)
    if PREFIX.exists():
        kill_wineserver(wine_env())
        shutil.rmtree(PREFIX)
    x = Xvfb()
    env = wine_env(x.display)
    try:
        run([WINE, "wineboot", "-u"], env, timeout=600)
        # Wine draws the window frames itself: there is no window manager on the display.
        run([WINE, "reg", "add", r"HKCU\Software\Wine\X11 Driver", "/v", "Managed", "/t", "REG_SZ", "/d", "N", "/f"],
            env, timeout=120)
    finally:
        kill_wineserver(env)
        x.stop()
    PREFIX_READY.write_text("ok\n")


class _XFixesCursorImage(ctypes.Structure):
    _fields_ = [
        ("x", ctypes.c_short), ("y", ctypes.c_short),
        ("width", ctypes.c_ushort), ("height", ctypes.c_ushort),
        ("xhot", ctypes.c_ushort), ("yhot", ctypes.c_ushort),
        ("cursor_serial", ctypes.c_ulong),
        ("pixels", ctypes.POINTER(ctypes.c_ulong)),
        ("atom", ctypes.c_ulong),
        ("name", ctypes.c_char_p),
    ]


def x_cursor_image(display):
    """The X cursor now shown on a display: (width, height, (xhot, yhot), [ARGB pixels])."""
    x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
    xfixes = ctypes.CDLL(ctypes.util.find_library("Xfixes") or "libXfixes.so.3")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    x11.XFree.argtypes = [ctypes.c_void_p]
    xfixes.XFixesGetCursorImage.restype = ctypes.POINTER(_XFixesCursorImage)
    xfixes.XFixesGetCursorImage.argtypes = [ctypes.c_void_p]
    dpy = x11.XOpenDisplay(display.encode())
    if not dpy:
        raise HarnessError(f"cannot open display {display}")
    try:
        img = xfixes.XFixesGetCursorImage(dpy)
        if not img:
            raise HarnessError("XFixesGetCursorImage failed")
        c = img.contents
        pixels = [c.pixels[i] & 0xFFFFFFFF for i in range(c.width * c.height)]
        result = (c.width, c.height, (c.xhot, c.yhot), pixels)
        x11.XFree(img)
        return result
    finally:
        x11.XCloseDisplay(dpy)


def _hand_cursor_mask():
    """Opaque pixels of the hand pointer the program ships, by (x, y)."""
    from PIL import Image

    with Image.open(HAND_CURSOR_FILE) as im:
        im = im.convert("RGBA")
        w, h = im.size
        px = im.load()
        return w, h, {(x, y) for y in range(h) for x in range(w) if px[x, y][3] > 0 and px[x, y][:3] != (0, 0, 0)}


def windows_path(path):
    """A path of this machine as Wine's programs see it (drive Z: is the root)."""
    return "Z:" + str(Path(path).resolve()).replace("/", "\\")


class KelvaneSession:
    """Kelvane.exe (or another of our programs) running on a fresh Xvfb with the shared prefix; torn
    down on exit. TITLE is the caption of the window it waits for.

    One at a time: sessions share the prefix, and ending one stops that prefix's wineserver."""

    TITLE = "Kelvane"
    _active = None

    def __init__(self, name, start_timeout=60, screen=(1024, 768), exe=None, args=(), title=None, app_env=None,
                 dpi=None):
        self.exe = exe or KELVANE_EXE
        self.dpi = dpi  # the display resolution to run at (None: the usual 96)
        self.args = list(args)
        self.app_env = dict(app_env or {})  # for the program only, not for the probes
        if title is not None:
            self.TITLE = title
        self.name = name
        self.start_timeout = start_timeout
        self.screen = screen
        self.dir = WORK / "sessions" / name
        self.shots = WORK / "screenshots"
        self.urls_file = self.dir / "opened-urls.txt"
        self.xvfb = None
        self.app = None
        self.env = None
        self.origin = (0, 0)
        self.info = {}

    # ------------------------------------------------------------ lifetime

    def __enter__(self):
        try:
            self.start()
        except BaseException:
            self.stop()
            raise
        return self

    def __exit__(self, *exc):
        self.stop()
        return False

    def start(self):
        if KelvaneSession._active is not None:
            raise HarnessError(f"session {KelvaneSession._active.name!r} is still running")
        KelvaneSession._active = self
        prepare_prefix()
        if self.dir.exists():
            shutil.rmtree(self.dir)
        (self.dir / "bin").mkdir(parents=True)
        self.shots.mkdir(parents=True, exist_ok=True)
        self._install_browser_stub()
        self.xvfb = Xvfb(*self.screen)
        self.env = wine_env(self.xvfb.display, self.dir / "bin")
        kill_wineserver(self.env)  # nothing of an earlier run may linger in the prefix
        if self.dpi not in (None, 96) or PREFIX_DPI_CHANGED.exists():
            set_log_pixels(self.env, self.dpi or 96)
        self.log = open(self.dir / "kelvane.log", "wb")
        self.app = subprocess.Popen([WINE, str(self.exe), *self.args], cwd=self.dir, env={**self.env, **self.app_env},
                                    stdin=subprocess.DEVNULL,
                                    stdout=self.log, stderr=subprocess.STDOUT, start_new_session=True)
        # A probe started while the program is still coming up can hang: wait for X to show the window.
        self.wait_until(self._x_window_shown, self.start_timeout, "the Kelvane window to appear")
        self.info = self.probe("window-info", self.TITLE)
        self.origin = (self.info["client_origin"]["x"], self.info["client_origin"]["y"])

    def stop(self):
        if self.env is not None:
            kill_wineserver(self.env)
            if self.dpi not in (None, 96):
                try:
                    set_log_pixels(self.env, 96)
                except (HarnessError, subprocess.TimeoutExpired):
                    pass  # the next session puts it back
        if self.app is not None:
            try:
                self.app.wait(timeout=10)
            except subprocess.TimeoutExpired:
                os.killpg(self.app.pid, signal.SIGKILL)
                self.app.wait(timeout=10)
            self.app = None
        if self.xvfb is not None:
            self.xvfb.stop()
            self.xvfb = None
        if getattr(self, "log", None):
            self.log.close()
            self.log = None
        if KelvaneSession._active is self:
            KelvaneSession._active = None

    def _install_browser_stub(self):
        # Wine's explorer.exe hands a web address to winebrowser, which runs xdg-open from PATH.
        stub = self.dir / "bin" / "xdg-open"
        stub.write_text('#!/bin/sh\nfor a in "$@"; do printf \'%s\\n\' "$a" >> "' + str(self.urls_file) + '"; done\n')
        stub.chmod(0o755)

    def _x_window_shown(self):
        return self.x_window_shown(self.TITLE)

    def x_window_shown(self, title):
        r = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", f"^{re.escape(title)}$"], env=self.env,
                           capture_output=True, timeout=10, stdin=subprocess.DEVNULL)
        return r.returncode == 0 and r.stdout.strip() != b""

    def running(self):
        return self.app is not None and self.app.poll() is None

    # ------------------------------------------------------------ looking

    def probe(self, *args, timeout=60, check=True):
        """Runs probe.exe and returns its JSON answer (check: raise when it reports not found)."""
        r = run([WINE, str(PROBE_EXE), *map(str, args)], self.env, timeout=timeout, check=False)
        out = r.stdout.decode("utf-8", errors="replace").strip().splitlines()
        if not out:
            raise HarnessError(f"probe {args} printed nothing (exit {r.returncode}): {r.stderr.decode(errors='replace')}")
        answer = json.loads(out[-1])
        if check and r.returncode != 0:
            raise HarnessError(f"probe {args} exited {r.returncode}: {answer}")
        return answer

    def children(self, title=None):
        """A window's child windows (the four buttons): class, text, rect in client pixels, state."""
        return self.probe("children", title or self.TITLE)["children"]

    def child(self, text):
        for c in self.children():
            if c["text"] == text:
                return c
        raise HarnessError(f"no child window with text {text!r}")

    def centre_of(self, text):
        r = self.child(text)["rect"]
        return r["x"] + r["w"] // 2, r["y"] + r["h"] // 2

    def focused(self):
        """Window text of the window that has the keyboard focus."""
        return self.probe("focus", self.TITLE)["text"]

    def msgbox(self, timeout=10):
        """The message box shown now (waiting up to timeout), or None. Raises when the program is gone:
        then "no box" would prove nothing."""
        answer = self.probe("msgbox", timeout, timeout=timeout + 60, check=False)
        if answer.get("found"):
            return answer
        if not self.running():
            raise HarnessError(f"no message box: the program has ended (exit code {self.app.poll()})")
        if not answer.get("window"):
            raise HarnessError(f"no message box: the program's window is gone ({answer})")
        return None

    def press(self, button, timeout=10):
        """Clicks a message box button by its text."""
        self.probe("press", button, timeout, timeout=timeout + 60)

    def tap_box_button(self, text):
        """Taps a button of the message box shown now with the mouse, as a user answers it."""
        box = self.msgbox()
        if box is None:
            raise HarnessError("no message box to answer")
        r = next((b["screen"] for b in box["buttons"] if b["text"].lower() == text.lower()), None)
        if r is None:
            raise HarnessError(f"the message box has no button {text!r}")
        self.tap_screen(r["x"] + r["w"] // 2, r["y"] + r["h"] // 2)

    def no_msgbox(self, within=2.0):
        """True when no message box shows up within the given time."""
        return self.msgbox(timeout=within) is None

    def screenshot(self, name, window=None):
        """Saves the whole screen and the client area (PNG) and returns the client area as a PIL image: of
        the session's window, or of another one (window: its window-info answer)."""
        from PIL import Image

        full = self.shots / f"{name}-screen.png"
        run(["import", "-window", "root", str(full)], self.env, timeout=30)
        info = window or self.info
        x, y = (info["client_origin"]["x"], info["client_origin"]["y"]) if window else self.origin
        with Image.open(full) as im:
            client = im.convert("RGB").crop((x, y, x + info["client"]["w"], y + info["client"]["h"]))
        client.save(self.shots / f"{name}.png")
        return client

    def cursor_at(self, x, y, settle=0.5):
        """Points at (x, y) in client coordinates and returns the X cursor image shown there."""
        self.move(x, y)
        time.sleep(settle)
        return x_cursor_image(self.xvfb.display)

    def cursor_is_hand(self, x, y):
        """Whether pointing at (x, y) shows the program's hand pointer (compared pixel by pixel)."""
        w, h, _, pixels = self.cursor_at(x, y)
        hw, hh, opaque = _hand_cursor_mask()
        if (w, h) != (hw, hh) or not opaque:
            return False
        shown = {(i % w, i // w) for i, p in enumerate(pixels) if (p >> 24) > 0 and (p & 0xFFFFFF) != 0}
        return len(shown ^ opaque) <= len(opaque) // 10

    def x_icon_size(self):
        """Size of the icon the window gives X (_NET_WM_ICON), or None."""
        wid = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", f"^{re.escape(self.TITLE)}$"], env=self.env,
                             capture_output=True, timeout=10).stdout.split()
        if not wid:
            return None
        out = run(["xprop", "-id", wid[0].decode(), "_NET_WM_ICON"], self.env, timeout=10, check=False)
        text = out.stdout.decode(errors="replace")
        marker = "Icon ("
        if marker not in text:
            return None
        w, h = text.split(marker, 1)[1].split(")", 1)[0].split(" x ")
        return int(w), int(h)

    # ------------------------------------------------------------ doing

    def screen_point(self, x, y):
        return self.origin[0] + int(x), self.origin[1] + int(y)

    def move(self, x, y):
        sx, sy = self.screen_point(x, y)
        run(["xdotool", "mousemove", str(sx), str(sy)], self.env, timeout=10)

    def click(self, x, y, button=1, hold=0.15, pause=0.2):
        """Moves to (x, y) in client coordinates and clicks there, holding the button for a moment."""
        self.move(x, y)
        time.sleep(pause)
        run(["xdotool", "mousedown", str(button)], self.env, timeout=10)
        time.sleep(hold)
        run(["xdotool", "mouseup", str(button)], self.env, timeout=10)
        time.sleep(pause)

    def tap_screen(self, x, y, button=1, pause=0.2):
        """A tap at a point of the screen (for windows other than the session's own)."""
        run(["xdotool", "mousemove", str(int(x)), str(int(y))], self.env, timeout=10)
        time.sleep(pause)
        run(["xdotool", "click", str(button)], self.env, timeout=10)
        time.sleep(pause)

    def tap(self, x, y, button=1, pause=0.2):
        """Moves to (x, y) in client coordinates and clicks without holding: press and release reach the
        program back to back, as from a touchpad tap, a pen or a remote session."""
        self.tap_screen(*self.screen_point(x, y), button=button, pause=pause)

    def press_mouse(self, x, y, button=1):
        self.move(x, y)
        time.sleep(0.2)
        run(["xdotool", "mousedown", str(button)], self.env, timeout=10)

    def release_mouse(self, x, y, button=1):
        self.move(x, y)
        time.sleep(0.2)
        run(["xdotool", "mouseup", str(button)], self.env, timeout=10)

    def key(self, *keys, pause=0.2):
        """Sends X key names to the focused window ("Tab", "shift+Tab", "Return", "space")."""
        for k in keys:
            run(["xdotool", "key", k], self.env, timeout=10)
            time.sleep(pause)

    def close(self):
        self.probe("close", self.TITLE)

    @staticmethod
    def _poll(look, done, timeout, interval):
        """Calls look() until done(value) holds or the timeout has passed: (last value, whether it held)."""
        deadline = time.monotonic() + timeout
        while True:
            value = look()
            if done(value):
                return value, True
            if time.monotonic() >= deadline:
                return value, False
            time.sleep(interval)

    def wait_until(self, predicate, timeout=10, what="a condition", interval=0.2):
        value, held = self._poll(predicate, bool, timeout, interval)
        if not held:
            raise HarnessError(f"timed out after {timeout}s waiting for {what}")
        return value

    def screenshot_when(self, name, shows, timeout=10, interval=0.2, window=None):
        """Takes screenshots until shows(shot) holds and returns that one; after the timeout the last
        one, so that the test's own assertions say what the screen showed instead."""
        return self._poll(lambda: self.screenshot(name, window), shows, timeout, interval)[0]

    # ------------------------------------------------------------ outside effects

    def opened_urls(self):
        """Web addresses handed to the browser so far, in order."""
        if not self.urls_file.exists():
            return []
        return [line for line in self.urls_file.read_text(encoding="utf-8").splitlines() if line]

    def pages_after(self, before, open_page, page, timeout=30):
        """The addresses opened since the first `before`, after open_page() has opened `page` and as long
        again has passed. It proves that a step before opened nothing: a page that step started takes the
        same way to the browser and comes before `page`, or at least not much later."""
        start = time.monotonic()
        open_page()
        self.wait_until(lambda: page in self.opened_urls()[before:], timeout, page)
        time.sleep(time.monotonic() - start)
        return self.opened_urls()[before:]

    def reg_query(self, key):
        return reg_query(self.env, key)

    def reg_types(self, key):
        return reg_types(self.env, key)

    def reg_delete(self, key):
        reg_delete(self.env, key)

    def reg_add(self, key, value=None, data=""):
        reg_add(self.env, key, value, data)


class SessionTest:
    """Mixin for unittest.TestCase: one Kelvane session (self.s) shared by the tests of a class."""

    session_name = "session"

    @classmethod
    def setUpClass(cls):
        cls.s = KelvaneSession(cls.session_name)
        cls.s.__enter__()

    @classmethod
    def tearDownClass(cls):
        cls.s.__exit__(None, None, None)


def main():
    """Runs the calling test module's unittest cases; SKIP when the machine cannot run them."""
    import unittest

    skip_if_unavailable()
    program = unittest.main(module="__main__", exit=False, verbosity=2)
    sys.exit(verdict(program.result))


def verdict(result):
    """The exit code for a unittest result: 0, 1, or SKIP when every test skipped itself and the run is
    not required. Every skip is named with its reason; a skip without one fails."""
    for test, reason in result.skipped:
        print(f"SKIP: {test.id()}: {reason.strip() or '(no reason given)'}")
    if not result.wasSuccessful():
        return 1
    # A filter that matches nothing, or tests that all skip themselves, must not read as a pass.
    if result.testsRun == 0:
        print("FAIL: no test ran")
        return 1
    if any(not reason.strip() for _, reason in result.skipped):
        print("FAIL: a test skipped without saying why")
        return 1
    if result.skipped and required():
        print(f"FAIL: {len(result.skipped)} test(s) skipped in a run that must run them all")
        return 1
    if len(result.skipped) == result.testsRun:
        print("SKIP: every test was skipped")
        return SKIP
    return 0


if __name__ == "__main__":
    if len(sys.argv) > 1 and sys.argv[1] == "prepare":
        skip_if_unavailable()
        prepare_prefix(force="--force" in sys.argv)
        print("Wine prefix ready:", PREFIX)
    else:
        print("usage: kvharness.py prepare [--force]")
        sys.exit(2)
