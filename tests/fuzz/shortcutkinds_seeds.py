#!/usr/bin/env python3
"""Writes the seeds of fuzz_shortcutkinds to corpus/shortcutkinds: our own files, one per kind and
way of writing it. The first byte picks the kind: 0 .url, 1 .pif, 2 .scf, 3 .shb, 4 .appref-ms, 5 .glk."""
import pathlib

URL, PIF, SCF, SHB, APPREF, GLK = range(6)


def pif(program, folder=b"", parameters=b""):
    b = bytearray(0x171)
    b[0x24:0x24 + len(program)] = program
    b[0x65:0x65 + len(folder)] = folder
    b[0xA5:0xA5 + len(parameters)] = parameters
    return bytes(b) + b"MICROSOFT PIFEX\0" + bytes(6)


def compound(sectors):
    header = bytearray(512)
    header[0:8] = bytes([0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1])
    header[0x1A], header[0x1C], header[0x1D], header[0x1E] = 3, 0xFE, 0xFF, 9
    return bytes(header) + sectors


SEEDS = {
    "url_file": (URL, b"[InternetShortcut]\r\nURL=file:///E:/My%20Photos/x.exe\r\nWorkingDirectory=E:\\\r\n"
                      b"IconFile=\\\\srv\\s\\i.ico\r\nIconIndex=3\r\n"),
    "url_share": (URL, b"[InternetShortcut]\r\nURL=file://server/share/x.exe\r\n"),
    "url_web": (URL, b"[InternetShortcut]\r\nURL=https://example.com/\r\n"
                     b"[InternetShortcut.W]\r\nURL=file:///E:/+AOk-.exe\r\n"),
    "url_utf16": (URL, "\ufeff[InternetShortcut]\r\nURL=search-ms:query=x\r\n".encode("utf-16-le")),
    "pif_program": (PIF, pif(b"E:\\RUN.EXE", b"E:\\", b"/S")),
    "pif_executable": (PIF, b"MZ\x90\x00\x03\x00\x00\x00\x04\x00\x00\x00\xff\xff"),
    "scf_share_icon": (SCF, b"[Shell]\r\nCommand=2\r\nIconFile=\\\\10.0.0.1\\s\\x.ico,3\r\n"
                            b"[Taskbar]\r\nCommand=ToggleDesktop\r\n"),
    "shb_paths": (SHB, compound(bytes(16) + "E:\\Photos\\run.exe".encode("utf-16-le") + b"\0\0cmd /c w.vbs\0")),
    "appref_web": (APPREF, ("\ufeffhttps://host/App.application#App.application, Culture=neutral, "
                            "PublicKeyToken=0123456789abcdef, processorArchitecture=msil").encode("utf-16-le")),
    "appref_file": (APPREF, "file:///E:/d/App.application#App.application".encode("utf-16-le")),
    "glk_link": (GLK, b"<?xml version=\"1.0\"?>\n<!-- link -->\n<link xmlns=\"urn:example\" a=\"https://host/\">"
                      b"<open href='file:///E:/&#120;.exe'/><p>E:\\a &amp; b\\x.exe</p></link>"),
}

if __name__ == "__main__":
    out = pathlib.Path(__file__).parent / "corpus" / "shortcutkinds"
    out.mkdir(parents=True, exist_ok=True)
    for name, (kind, data) in SEEDS.items():
        (out / f"{name}.bin").write_bytes(bytes([kind]) + data)
