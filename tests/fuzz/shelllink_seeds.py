#!/usr/bin/env python3
"""Writes the seed shortcuts of fuzz_shelllink to corpus/shelllink: our own bytes, one shortcut per
way its parts can be laid out, and the 124-byte file whose LinkInfo claims almost 4 GB."""
import pathlib
import struct

CLSID = bytes([0x01, 0x14, 0x02, 0, 0, 0, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46])
ID_LIST, LINK_INFO, NAME, RELATIVE, WORKING, ARGUMENTS, ICON, UNICODE = (1 << i for i in range(8))


def header(flags, icon_index=0):
    return (struct.pack("<I", 0x4C) + CLSID + struct.pack("<II", flags, 0x20) + bytes(24)
            + struct.pack("<IiIH", 4096, icon_index, 1, 0) + bytes(10))


def id_list(names):
    items = b"".join(struct.pack("<HB", 2 + 1 + len(n) + 1, 0x32) + n.encode() + b"\0" for n in names)
    items += b"\0\0"
    return struct.pack("<H", len(items)) + items


def ansi(s):
    return s.encode("latin-1") + b"\0"


def wide(s):
    return s.encode("utf-16-le") + b"\0\0"


def link_info_local(path, unicode):
    head = 0x24 if unicode else 0x1C
    volume = struct.pack("<IIII", 0x10 + 6, 3, 0x1234ABCD, 0x10) + ansi("STICK")
    body = volume
    local = head + len(body)
    body += ansi(path)
    suffix = head + len(body)
    body += ansi("")
    offsets = [1, head, local, 0, suffix]
    if unicode:
        local_w = head + len(body)
        body += wide(path)
        suffix_w = head + len(body)
        body += wide("")
        offsets += [local_w, suffix_w]
    return struct.pack("<I", head + len(body)) + struct.pack("<I", head) + struct.pack(f"<{len(offsets)}I", *offsets) + body


def link_info_network(share, suffix):
    net = struct.pack("<IIIII", 0x14 + len(share) + 1 + 3, 0x3, 0x14, 0x14 + len(share) + 1, 0x00020000)
    net += ansi(share) + ansi("Z:")
    head = 0x1C
    body = net + ansi(suffix)
    offsets = [2, 0, 0, head, head + len(net)]
    return struct.pack("<II", head + len(body), head) + struct.pack("<5I", *offsets) + body


def strings(values, unicode):
    out = b""
    for s in values:
        out += struct.pack("<H", len(s)) + (s.encode("utf-16-le") if unicode else s.encode("latin-1"))
    return out


def tracker():
    return struct.pack("<IIII", 0x60, 0xA0000003, 0x58, 0) + b"kelvane-pc".ljust(16, b"\0") + bytes(range(64))


def main():
    out = pathlib.Path(__file__).resolve().parent / "corpus" / "shelllink"
    out.mkdir(parents=True, exist_ok=True)
    cmd = "C:\\Windows\\System32\\cmd.exe"
    worm = ["C:\\Windows\\System32", "/c start wscript ~$WDF1.vbs & start explorer Photos",
            "%SystemRoot%\\system32\\shell32.dll"]
    f = ID_LIST | LINK_INFO | WORKING | ARGUMENTS | ICON
    seeds = {
        "worm_unicode.lnk": header(f | UNICODE, 4) + id_list(["Windows", "cmd.exe"]) + link_info_local(cmd, True)
        + strings(worm, True) + tracker() + bytes(4),
        "worm_ansi.lnk": header(f, 4) + id_list(["cmd.exe"]) + link_info_local(cmd, False) + strings(worm, False)
        + bytes(4),
        "network_share.lnk": header(LINK_INFO | NAME | RELATIVE | UNICODE) + link_info_network("\\\\server\\share", "docs")
        + strings(["Shared documents", "..\\docs"], True) + bytes(4),
        "header_only.lnk": header(0),
        "linkinfo_4gb.lnk": header(LINK_INFO) + struct.pack("<II", 0xFFFFFFF0, 0x1C) + bytes(40),
    }
    for name, data in seeds.items():
        (out / name).write_bytes(data)


if __name__ == "__main__":
    main()
