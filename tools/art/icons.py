"""Application icon and link cursor, written as classic 24-bit BI_RGB DIBs.

Pillow's ICO writer only emits 32-bit or PNG entries; the app wants the
old layout (XOR colour rows plus a 1-bit AND mask), so we write it here.
"""

import struct

from PIL import Image

import emblem
from draw import mix


def _dib(rgb, opaque):
    """BITMAPINFOHEADER + bottom-up BGR rows + bottom-up AND mask rows."""
    w, h = rgb.size
    px = rgb.load()
    op = opaque.load()
    xor_stride = (w * 3 + 3) & ~3
    and_stride = ((w + 31) // 32) * 4
    xor = bytearray()
    andm = bytearray()
    for y in range(h - 1, -1, -1):
        row = bytearray()
        bits = bytearray(and_stride)
        for x in range(w):
            if op[x, y]:
                r, g, b = px[x, y][:3]
                row += bytes((b, g, r))
            else:
                # Transparent: black XOR pixel and AND bit set.
                row += b"\0\0\0"
                bits[x >> 3] |= 0x80 >> (x & 7)
        row += b"\0" * (xor_stride - len(row))
        xor += row
        andm += bits
    header = struct.pack("<IiiHHIIiiII", 40, w, 2 * h, 1, 24, 0,
                         len(xor) + len(andm), 0, 0, 0, 0)
    return header + bytes(xor) + bytes(andm)


def write_icon_file(path, images, cursor_hotspot=None):
    """images: list of (rgb Image, opaque L/1 Image). A hotspot makes a .cur."""
    kind = 2 if cursor_hotspot else 1
    blobs = [_dib(rgb, op) for rgb, op in images]
    out = bytearray(struct.pack("<HHH", 0, kind, len(blobs)))
    offset = 6 + 16 * len(blobs)
    for (rgb, _), blob in zip(images, blobs):
        w, h = rgb.size
        if cursor_hotspot:
            f1, f2 = cursor_hotspot
        else:
            f1, f2 = 1, 24  # planes, bit count
        out += struct.pack("<BBBBHHII", w & 0xFF, h & 0xFF, 0, 0, f1, f2, len(blob), offset)
        offset += len(blob)
    for blob in blobs:
        out += blob
    with open(path, "wb") as fh:
        fh.write(out)
    return len(out)


def _from_emblem(size, hand_scale):
    # A 1 px margin keeps the raster circle from flattening on the edges.
    e = Image.new("RGBA", (size, size), (0, 0, 0, 0))
    e.paste(emblem.render(size - 2, ss=8, hand_scale=hand_scale), (1, 1))
    # A 1-bit mask cannot blend, so cut the disc at half coverage.
    opaque = e.getchannel("A").point(lambda v: 255 if v >= 128 else 0)
    return e.convert("RGB"), opaque


# 16 px: drawn by hand, a scaled-down hand turns into a smudge.
# o outline, d dark red, r red, l light red, h highlight, W white, s shadow
ICON16 = (
    ".....oooooo.....",
    "...oohhhhhhoo...",
    "..ollllWlllllo..",
    ".olllWlWlWllllo.",
    ".orrrWrWrWrrrro.",
    "orrrrWrWrWrWrrro",
    "orWrrWrWrWrWrrdo",
    "orWWrWWWWWWWsrdo",
    "orrWWWWWWWWWsrdo",
    "orrrWWWWWWWWsrdo",
    "ordrrWWWWWWWsddo",
    ".oddrWWWWWWWsdo.",
    ".odddrWWWWWsddo.",
    "..oddddddddddo..",
    "...ooddddddoo...",
    ".....oooooo.....",
)
PAL16 = {
    "o": (120, 8, 10), "d": (168, 18, 20), "r": (204, 34, 32), "l": (228, 84, 76),
    "h": (240, 130, 122), "W": (255, 255, 255), "s": (150, 14, 16),
}


def _pixel_art(rows, palette):
    h, w = len(rows), len(rows[0])
    rgb = Image.new("RGB", (w, h), (0, 0, 0))
    opaque = Image.new("L", (w, h), 0)
    for y, row in enumerate(rows):
        assert len(row) == w
        for x, ch in enumerate(row):
            if ch != ".":
                rgb.putpixel((x, y), palette[ch])
                opaque.putpixel((x, y), 255)
    return rgb, opaque


def icon_images():
    return [_from_emblem(48, 1.06), _from_emblem(32, 1.12), _pixel_art(ICON16, PAL16)]


# Link cursor: index finger up, hotspot on the fingertip.
# X black outline, W white, g light grey shading on the curled fingers.
CURSOR = (
    ".....XX.........................",
    "....XWWX........................",
    "....XWWX........................",
    "....XWWX........................",
    "....XWWX........................",
    "....XWWXXX......................",
    "....XWWXWWXXX...................",
    "....XWWXWWXWWXX.................",
    ".XX.XWWXWWXWWXWX................",
    "XWWXXWWWWWWWWXWWX...............",
    "XWWWXWWWWWWWWWWWX...............",
    ".XWWXWWWWWWWWWWWX...............",
    "..XWWWWWWWWWWWWWX...............",
    "..XWWWWWWWWWWWWWX...............",
    "...XWWWWWWWWWWWWX...............",
    "...XWWWWWWWWWWWX................",
    "....XWWWWWWWWWWX................",
    "....XWWWWWWWWWX.................",
    ".....XWWWWWWWWX.................",
    ".....XWWWWWWWWX.................",
    ".....XXXXXXXXXX.................",
) + ("." * 32,) * 11
CURSOR_HOTSPOT = (5, 0)
PAL_CUR = {"X": (0, 0, 0), "W": (255, 255, 255), "g": (200, 200, 200)}


def cursor_image():
    return _pixel_art(CURSOR, PAL_CUR)


def save_icon(path):
    n = write_icon_file(path, icon_images())
    assert n == 11502, n


def save_cursor(path):
    n = write_icon_file(path, [cursor_image()], cursor_hotspot=CURSOR_HOTSPOT)
    assert n == 3262, n
