#!/usr/bin/env python3
"""Checks that the platform's layers include only downwards.

Each file in platform/<layer>/ may include platform headers of its own layer and of the layers
below it; only the OS layer includes OS headers, and each backend keeps to itself. skin/ sits on os
and gfx alone: no forms, no saved form data. Run from anywhere; exits 1 and names every wrong-way
include.
"""
import pathlib
import re
import sys

ALLOWED = {
    "gfx": {"gfx"},
    "formdata": {"formdata", "gfx"},
    "os": {"os", "gfx"},
    "runtime": {"runtime", "os", "formdata", "gfx"},
}
BACKENDS = {"win32", "headless"}
OS_HEADER = re.compile(r"#\s*include\s*<(windows|windowsx|commctrl|commdlg|shellapi|shlobj|oleacc|mmsystem|unistd)\.h>",
                       re.IGNORECASE)
PLATFORM_INCLUDE = re.compile(r'#\s*include\s*"platform/([^/"]+)(?:/([^/"]+))?')
SKIN_ALLOWED = {"os", "gfx"}
PROJECT_INCLUDE = re.compile(r'#\s*include\s*"([^/"]+)/')


def skin_faults(skin: pathlib.Path) -> list:
    faults = []
    for path in sorted(skin.rglob("*")):
        if path.suffix not in {".h", ".cpp"}:
            continue
        for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
            where = f"{path}:{number}"
            found = PLATFORM_INCLUDE.match(line.strip())
            if found and found.group(1) not in SKIN_ALLOWED:
                faults.append(f"{where}: skin includes platform/{found.group(1)}; it may include only {sorted(SKIN_ALLOWED)}")
            project = PROJECT_INCLUDE.match(line.strip())
            if project and project.group(1) not in {"platform", "skin"}:
                faults.append(f"{where}: skin includes {project.group(1)}/, a layer above it")
            if OS_HEADER.match(line.strip()):
                faults.append(f"{where}: an OS header outside the os layer ({line.strip()})")
    return faults


def main() -> int:
    top = pathlib.Path(__file__).resolve().parent.parent
    root = top / "platform"
    faults = skin_faults(top / "skin")
    for path in sorted(root.rglob("*")):
        if path.suffix not in {".h", ".cpp"}:
            continue
        parts = path.relative_to(root).parts
        if len(parts) < 2 or parts[0] not in ALLOWED:
            faults.append(f"{path}: a platform source outside the layers ({', '.join(ALLOWED)})")
            continue
        layer = parts[0]
        backend = parts[1] if layer == "os" and len(parts) > 2 and parts[1] in BACKENDS else None
        for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
            where = f"{path}:{number}"
            found = PLATFORM_INCLUDE.match(line.strip())
            if found:
                target, sub = found.group(1), found.group(2)
                if target not in ALLOWED[layer]:
                    faults.append(f"{where}: {layer} includes {target}; it may include only {sorted(ALLOWED[layer])}")
                elif target == "os" and sub in BACKENDS and sub != backend:
                    faults.append(f"{where}: a backend's header outside it ({line.strip()})")
            if layer != "os" and OS_HEADER.match(line.strip()):
                faults.append(f"{where}: an OS header outside the os layer ({line.strip()})")
    for fault in faults:
        print(fault, file=sys.stderr)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
