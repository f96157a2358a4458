#!/usr/bin/env python3
"""Checks that every layer includes only downwards, and that OS headers stay in the Windows backend.

Each source in a layer (platform/<layer>/ or a module folder: skin/, button/, ..., designer/) may
include the project's headers of its own layer and of the layers LAYERS gives it; each backend of
platform/os keeps its headers to itself. A project header is included with quotes by its path from
the repository's top, or by its bare name from the same folder; never through "..", never in angle
brackets. Any angle-bracket header that is neither the C or C++ library's nor one of THIRD_PARTY is
the OS's: only platform/os/win32 and the programs' entry points and Windows-only tools named in
ENTRY_POINTS include one. Run from anywhere; exits 1 and names every wrong include.
"""
import pathlib
import re
import subprocess
import sys

PLATFORM = {"platform/runtime", "platform/os", "platform/formdata", "platform/gfx", "platform/base"}
# What each layer may include besides itself; cmake/layers.cmake keeps the link lines to the same.
LAYERS = {
    "platform/base": set(),
    "platform/gfx": {"platform/base"},
    "platform/formdata": {"platform/gfx", "platform/base"},
    "platform/os": {"platform/gfx", "platform/base"},
    "platform/runtime": {"platform/os", "platform/formdata", "platform/gfx", "platform/base"},
    "skin": {"platform/os", "platform/gfx", "platform/base"},
    "button": {"skin"} | PLATFORM,
    "stylepage": {"button", "skin"} | PLATFORM,
    "protect": {"platform/os", "platform/gfx", "platform/base"},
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
    "bench/wine/listtree.cpp",
    "tests/e2e/probe/probe.cpp",
}
BACKENDS = {"win32", "headless"}
# The OS headers' home: the Windows backend.
OS_LAYER = "platform/os/win32/"
# Folders whose sources also find headers in another folder by bare name (the build adds it).
SHARED_FOLDERS = {"tests/unit": "tests/unit"}
INCLUDE = re.compile(r'#\s*include\b\s*(?:"([^"]*)"|<([^>]*)>|(.*))')
CXX_HEADERS = set("""
    algorithm any array atomic barrier bit bitset cassert ccomplex cctype cerrno cfenv cfloat charconv chrono cinttypes
    ciso646 climits clocale cmath codecvt compare complex concepts condition_variable coroutine csetjmp csignal
    cstdalign cstdarg cstdbool cstddef cstdint cstdio cstdlib cstring ctgmath ctime cuchar cwchar cwctype deque
    exception execution expected filesystem format forward_list fstream functional future initializer_list iomanip ios
    iosfwd iostream istream iterator latch limits list locale map memory memory_resource mutex new numbers numeric
    optional ostream queue random ranges ratio regex scoped_allocator semaphore set shared_mutex source_location span
    sstream stack stdexcept stop_token streambuf string string_view strstream syncstream system_error thread tuple
    type_traits typeindex typeinfo unordered_map unordered_set utility valarray variant vector version
    assert.h complex.h ctype.h errno.h fenv.h float.h inttypes.h iso646.h limits.h locale.h math.h setjmp.h signal.h
    stdalign.h stdarg.h stdatomic.h stdbool.h stddef.h stdint.h stdio.h stdlib.h stdnoreturn.h string.h tgmath.h
    threads.h time.h uchar.h wchar.h wctype.h
""".split())
# The libraries the build brings besides the OS's: googletest, Google Benchmark, nlohmann/json, stb.
THIRD_PARTY = re.compile(r"(gtest|gmock|benchmark|nlohmann|stb)/|stb_\w+\.h$")


def layer_of(parts: tuple) -> str:
    """The layer a path inside the repository (or an include's path) belongs to, or ""."""
    if len(parts) >= 3 and parts[0] == "platform":
        name = f"platform/{parts[1]}"
        return name if name in LAYERS else ""
    return parts[0] if len(parts) >= 2 and parts[0] in LAYERS else ""


def layer_faults(source: str, layer: str, backend: str, path: str) -> list:
    """What is wrong with a layer's source including the project's header at `path` (from the top)."""
    parts = tuple(path.split("/"))
    target = layer_of(parts)
    if parts[0] == "platform" and not target:
        return [f"{source}: includes {path}, which is in no layer ({', '.join(sorted(PLATFORM))})"]
    if not target:
        if parts[0] in {"tests", "tools", "bench"}:
            return [f"{source}: {layer} includes {parts[0]}/, which builds on it"]
        return []
    faults = []
    if target != layer and target not in LAYERS[layer]:
        faults.append(f"{source}: {layer} includes {target}; it may include only {sorted(LAYERS[layer] | {layer})}")
    if target == "platform/os" and len(parts) > 3 and parts[2] in BACKENDS and parts[2] != backend:
        faults.append(f"{source}: a backend's header outside it ({path})")
    return faults


def is_os_header(path: str) -> bool:
    return path not in CXX_HEADERS and not THIRD_PARTY.match(path)


def include_faults(top: pathlib.Path, name: str, source: str, line: str) -> list:
    """What is wrong with one line of the source `name` (from the top), when it is an include."""
    found = INCLUDE.match(line)
    if not found:
        return []
    quoted, angled, other = found.groups()
    if other is not None:
        return [f"{source}: an include this check cannot read ({line})"]
    path = quoted if quoted is not None else angled
    parts = tuple(path.split("/"))
    if ".." in parts or "." in parts:
        return [f"{source}: a relative include ({line}); name the header by its path from the top"]
    folder = pathlib.PurePosixPath(name).parent.as_posix()
    layer = layer_of(tuple(pathlib.PurePosixPath(name).parts))
    backend = ""
    if layer == "platform/os" and name.count("/") > 2 and name.split("/")[2] in BACKENDS:
        backend = name.split("/")[2]
    project = (top / path).is_file() or (top / parts[0]).is_dir() and len(parts) > 1
    if angled is not None:
        if project:
            faults = [f"{source}: a project header in angle brackets ({line}); include it with quotes"]
            return faults + (layer_faults(source, layer, backend, path) if layer else [])
        if is_os_header(path) and not name.startswith(OS_LAYER) and name not in ENTRY_POINTS:
            return [f"{source}: an OS header outside {OS_LAYER} and the entry points ({line})"]
        return []
    if len(parts) == 1:
        shared = next((f for prefix, f in SHARED_FOLDERS.items() if name.startswith(prefix + "/")), None)
        if (top / folder / path).is_file() or shared and (top / shared / path).is_file():
            return []
        return [f"{source}: {path} is no file of its own folder ({folder}): name a project header by its path from "
                "the top; an OS header goes in angle brackets"]
    if folder != "." and (top / folder / path).is_file():
        return [f"{source}: {path} reaches a file of its own folder ({folder}/{path}) before the one from the top"]
    if not (top / path).is_file():
        return [f"{source}: {path} is no file from the repository's top"]
    return layer_faults(source, layer, backend, path) if layer else []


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
        for number, raw in enumerate((top / name).read_text(encoding="utf-8").splitlines(), 1):
            faults += include_faults(top, name, f"{name}:{number}", raw.strip())
    for fault in faults:
        print(fault, file=sys.stderr)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
