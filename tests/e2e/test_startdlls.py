"""The DLLs in Kelvane.exe's process by the time its main window has painted, under 64-bit Wine, against
those of a bare window (tools/minwindow.exe of the same build: the same frame and title, one fill on
paint). Each DLL loaded before the first paint delays it; any other is loaded when first used. The import
table (checked by scripts/test.sh) is only part of it: what the system loads for those DLLs, and what
the program loads itself, count too."""
import re
import subprocess
import sys
import time
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import kvharness  # noqa: E402

sys.path.insert(0, str(kvharness.ROOT / "bench" / "wine"))
from starttime import Display  # noqa: E402

MINWINDOW_EXE = kvharness._env_path("KV_MINWINDOW_EXE", kvharness.KELVANE_EXE.parent.parent / "tools" / "minwindow.exe")
TITLE = "Kelvane"
# Under Wine the bare window's input method starts COM when the window is first activated; Kelvane
# turns the input method off before its first window, so these must not come with it either.
INPUT_METHOD_DLLS = {"ole32.dll", "combase.dll", "rpcrt4.dll"}
# Wine's trace of each module mapped: "pid:tid:trace:loaddll:build_module Loaded L"path" at ...".
LOADED = re.compile(r'^([0-9a-f]+):[0-9a-f]+:trace:loaddll:\w+ Loaded L"([^"]+)"', re.M)


def loaded_before_paint(exe, log):
    """The DLLs (lower-case file names) that exe's own process had loaded when its window first showed
    painted, on a display of its own, with Wine's services already running."""
    xvfb = kvharness.Xvfb()
    env = kvharness.wine_env(xvfb.display)
    app = None
    try:
        kvharness.kill_wineserver(env)
        kvharness.start_wine(env)
        display = Display(xvfb.display)
        with open(log, "wb") as out:
            app = subprocess.Popen([kvharness.WINE, str(exe)], env={**env, "WINEDEBUG": "+pid,+loaddll"},
                                   stdin=subprocess.DEVNULL, stdout=out, stderr=out)
            deadline = time.monotonic() + 60
            while not display.visible_window(TITLE):
                if app.poll() is not None or time.monotonic() > deadline:
                    raise kvharness.HarnessError(f"{exe.name} showed no painted window {TITLE!r} "
                                                 f"(exit code {app.poll()}); see {log}")
                time.sleep(0.01)
            # What the process wrote until now came before the paint; a later load is a first use.
            shown = log.stat().st_size
        text = log.read_bytes()[:shown].decode("utf-8", errors="replace")
    finally:
        kvharness.kill_wineserver(env)
        if app is not None:
            try:
                app.wait(timeout=10)
            except subprocess.TimeoutExpired:
                app.kill()
                app.wait(timeout=10)
        xvfb.stop()
    modules = [(pid, path.replace("\\\\", "\\").rsplit("\\", 1)[-1].lower()) for pid, path in LOADED.findall(text)]
    own = {pid for pid, name in modules if name == exe.name.lower()}
    if len(own) != 1:
        raise kvharness.HarnessError(f"no single process loaded {exe.name} in {log}: {sorted(own)}")
    return {name for pid, name in modules if pid in own}


class StartDlls(unittest.TestCase):
    def test_main_window_loads_nothing_a_bare_window_does_not(self):
        kvharness.prepare_prefix()
        work = kvharness.WORK / "startdlls"
        work.mkdir(parents=True, exist_ok=True)
        bare = loaded_before_paint(MINWINDOW_EXE, work / "minwindow.log")
        kelvane = loaded_before_paint(kvharness.KELVANE_EXE, work / "kelvane.log")
        # The trace works: both show the system's window DLLs.
        for name in ("kernel32.dll", "user32.dll", "gdi32.dll"):
            self.assertIn(name, bare)
            self.assertIn(name, kelvane)
        allowed = (bare - INPUT_METHOD_DLLS - {MINWINDOW_EXE.name.lower()}) | {kvharness.KELVANE_EXE.name.lower()}
        self.assertEqual(sorted(kelvane - allowed), [],
                         f"loaded before the main window painted (a bare window loads {sorted(bare)}): load them "
                         "when first used (platform/os/win32/systemlibrary.h)")


if __name__ == "__main__":
    if not MINWINDOW_EXE.is_file():
        kvharness.skip_whole(f"missing {MINWINDOW_EXE} (the win64 build makes it)")
    kvharness.main()
