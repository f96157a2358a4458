#!/usr/bin/env python3
"""Checks that every layer includes only downwards, and that OS headers stay in the OS layer.

Each source in a layer (platform/<layer>/ or a module folder: skin/, button/, ..., designer/) may
include the project's headers of its own layer and of the layers LAYERS gives it; each backend of
platform/os keeps its headers to itself. No source outside platform/os includes an OS header,
except the programs' entry points and the Windows-only tools named in ENTRY_POINTS. Run from
anywhere; exits 1 and names every wrong-way include.
"""
import pathlib
import re
import subprocess
import sys

PLATFORM = {"platform/runtime", "platform/os", "platform/formdata", "platform/gfx"}
# What each layer may include besides itself; cmake/layers.cmake keeps the link lines to the same.
LAYERS = {
    "platform/gfx": set(),
    "platform/formdata": {"platform/gfx"},
    "platform/os": {"platform/gfx"},
    "platform/runtime": {"platform/os", "platform/formdata", "platform/gfx"},
    "skin": {"platform/os", "platform/gfx"},
    "button": {"skin"} | PLATFORM,
    "stylepage": {"button", "skin"} | PLATFORM,
    "protect": {"platform/os", "platform/gfx"},
    "app": {"button", "skin", "protect"} | PLATFORM,
    "cli": {"protect"} | PLATFORM,
    "designer": {"stylepage", "button", "skin"} | PLATFORM,
}
# The sources that talk to Windows themselves: the three programs' entry points, and tools that run
# only under Windows or Wine.
ENTRY_POINTS = {
    "app/main.cpp",
    "cli/main.cpp",
    "designer/main.cpp",
    "bench/wine/pagetime.cpp",
    "bench/wine/minwindow.cpp",
    "bench/wine/plainattrs.cpp",
    "tests/e2e/probe/probe.cpp",
}
BACKENDS = {"win32", "headless"}
OS_HEADER = re.compile(r"#\s*include\s*<(windows|windowsx|commctrl|commdlg|shellapi|shlobj|oleacc|mmsystem|unistd)\.h>",
                       re.IGNORECASE)
PROJECT_INCLUDE = re.compile(r'#\s*include\s*"([^"]+/[^"]+)"')


def layer_of(parts: tuple) -> str:
    """The layer a path inside the repository (or an include's path) belongs to, or ""."""
    if len(parts) >= 3 and parts[0] == "platform":
        name = f"platform/{parts[1]}"
        return name if name in LAYERS else ""
    return parts[0] if len(parts) >= 2 and parts[0] in LAYERS else ""


def include_faults(source: str, layer: str, backend: str, line: str) -> list:
    found = PROJECT_INCLUDE.match(line)
    if not found:
        return []
    parts = tuple(found.group(1).split("/"))
    target = layer_of(parts)
    if parts[0] == "platform" and not target:
        return [f"{source}: includes {'/'.join(parts)}, which is in no layer ({', '.join(sorted(PLATFORM))})"]
    if not target:
        if parts[0] in {"tests", "tools", "bench"}:
            return [f"{source}: {layer} includes {parts[0]}/, which builds on it"]
        return []
    faults = []
    if target != layer and target not in LAYERS[layer]:
        faults.append(f"{source}: {layer} includes {target}; it may include only {sorted(LAYERS[layer] | {layer})}")
    if target == "platform/os" and len(parts) > 3 and parts[2] in BACKENDS and parts[2] != backend:
        faults.append(f"{source}: a backend's header outside it ({line})")
    return faults


def tracked_sources(top: pathlib.Path) -> list:
    """The C++ sources git knows (new ones too), or every one on disk outside a git checkout."""
    try:
        listed = subprocess.run(["git", "ls-files", "--cached", "--others", "--exclude-standard", "*.cpp", "*.h"],
                                cwd=top, capture_output=True, text=True, check=True).stdout.split()
        return sorted({p for p in listed if (top / p).is_file()})
    except (OSError, subprocess.CalledProcessError):
        return sorted(str(p.relative_to(top)) for p in top.rglob("*")
                      if p.suffix in {".cpp", ".h"} and "build" not in p.relative_to(top).parts)


def main() -> int:
    top = pathlib.Path(__file__).resolve().parent.parent
    faults = []
    for name in tracked_sources(top):
        parts = tuple(pathlib.PurePosixPath(name).parts)
        layer = layer_of(parts)
        if parts[0] == "platform" and not layer:
            faults.append(f"{name}: a platform source outside the layers ({', '.join(sorted(PLATFORM))})")
            continue
        backend = parts[2] if layer == "platform/os" and len(parts) > 3 and parts[2] in BACKENDS else ""
        for number, raw in enumerate((top / name).read_text(encoding="utf-8").splitlines(), 1):
            line = raw.strip()
            source = f"{name}:{number}"
            if layer:
                faults += include_faults(source, layer, backend, line)
            if layer != "platform/os" and name not in ENTRY_POINTS and OS_HEADER.match(line):
                faults.append(f"{source}: an OS header outside the os layer and the entry points ({line})")
    for fault in faults:
        print(fault, file=sys.stderr)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
