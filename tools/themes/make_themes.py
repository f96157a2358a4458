#!/usr/bin/python3
"""Renders the theme collection and packs it with the qsk writer.

    /usr/bin/python3 tools/themes/make_themes.py [--qsk build/native/tools/qsk/qsk] [--out resources/themes]

Every style is three pictures (normal, hover, pressed) drawn by tools/art/skins.py, all with
4 px borders (margins 4, 4). Output is deterministic: the same files byte for byte on every run.
File 20 holds the main window's "silver_blue" design as its style 20 (pictures 61 to 63).
"""

import argparse
import colorsys
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(ROOT, "tools", "art"))

import skins  # noqa: E402
from draw import mix  # noqa: E402
from skins import Look, SkinStyle  # noqa: E402

HEADER = "KELVANEQSK01"
MARGIN = skins.MARGIN
WHITE = (255, 255, 255)
BLACK = (0, 0, 0)
# Key colours the button recognises in a picture's top-left pixel.
KEY_MAGENTA = (255, 0, 255)
KEY_PINK = (255, 149, 255)
KEY_GREY = (152, 152, 152)
KEY_CANDIDATES = (KEY_PINK, KEY_GREY, (148, 34, 158), (177, 184, 194), (255, 0, 0), BLACK, WHITE, KEY_MAGENTA)


def light(c, t):
    return mix(c, WHITE, t)


def dark(c, t):
    return mix(c, BLACK, t)


def hsv(h, s, v):
    r, g, b = colorsys.hsv_to_rgb(h % 1.0, s, v)
    return (int(round(r * 255)), int(round(g * 255)), int(round(b * 255)))


def family(name, base, *, border=None, radius=3.0, outside=WHITE, hard=False, finish="soft",
           glow=None, bw=1, hover_base=None, pressed_base=None):
    """A style from one base colour: lighter hover with a glow, darker pushed-in pressed look.
    finish: "soft" (fading sheen), "glassy" (hard sheen line), "flat" (plain), "metal" (bands)."""
    border = border or dark(base, 0.55)
    hover_base = hover_base or light(base, 0.18)
    pressed_base = pressed_base or dark(base, 0.18)
    glow = glow or light(hover_base, 0.6)
    if finish == "flat":
        normal = Look(stops=((0.0, base), (1.0, base)), border=border)
        hover = Look(stops=((0.0, hover_base), (1.0, hover_base)), border=dark(border, 0.2))
        pressed = Look(stops=((0.0, pressed_base), (1.0, pressed_base)), border=dark(border, 0.3))
    elif finish == "metal":
        normal = Look(stops=((0.0, light(base, 0.6)), (0.45, light(base, 0.2)), (0.55, base),
                             (1.0, light(base, 0.35))), border=border, highlight=0.6, shade_bottom=0.1)
        hover = Look(stops=((0.0, light(hover_base, 0.6)), (0.45, light(hover_base, 0.25)), (0.55, hover_base),
                            (1.0, light(hover_base, 0.4))), border=dark(border, 0.2), highlight=0.7,
                     glow=0.35, glow_colour=glow)
        pressed = Look(stops=((0.0, dark(pressed_base, 0.1)), (1.0, light(pressed_base, 0.25))),
                       border=dark(border, 0.3), inset=0.3, inset_colour=dark(base, 0.7))
    else:
        glassy = finish == "glassy"
        normal = Look(stops=((0.0, light(base, 0.45)), (0.5, light(base, 0.15)), (1.0, base)), border=border,
                      gloss=0.5 if glassy else 0.4, gloss_end=0.5, gloss_hard=glassy, highlight=0.55)
        hover = Look(stops=((0.0, light(hover_base, 0.45)), (0.5, light(hover_base, 0.15)), (1.0, hover_base)),
                     border=dark(border, 0.2), gloss=0.45 if glassy else 0.35, gloss_end=0.5, gloss_hard=glassy,
                     glow=0.55, glow_pos=0.62, glow_width=0.26, glow_colour=glow, highlight=0.7)
        pressed = Look(stops=((0.0, dark(pressed_base, 0.15)), (0.5, pressed_base), (1.0, light(pressed_base, 0.2))),
                       border=dark(border, 0.3), inset=0.32, inset_colour=dark(base, 0.75),
                       gloss=0.12, gloss_end=0.5, gloss_hard=glassy)
    return SkinStyle(name, normal, hover, pressed, radius=radius, border_width=bw, outside=outside,
                     hard_outside=hard)


def preset(name, **changes):
    return skins.make_style(name, **changes) if changes else skins.get_style(name)


SILVER = preset("silver_blue")
SILVER_N = SILVER.normal


def silver_with(name, hover_colour, pressed_colour, border, **shape):
    """Silver at rest, coloured when hovered and pressed, like the main window's buttons."""
    hover = skins.tint(SILVER.hover, stops=((0.0, light(hover_colour, 0.55)), (0.5, light(hover_colour, 0.35)),
                                            (1.0, hover_colour)), border=border, glow_colour=light(hover_colour, 0.7))
    pressed = skins.tint(SILVER.pressed, stops=((0.0, dark(pressed_colour, 0.1)), (0.45, pressed_colour),
                                                (1.0, light(pressed_colour, 0.3))), border=border,
                         inset_colour=dark(pressed_colour, 0.7))
    return SkinStyle(name, SILVER_N, hover, pressed, **shape)


# ---- the themes: (file name, picture size, styles)

def themes():
    t = []
    t.append(("01_silver", (40, 20), [
        SILVER,
        preset("silver_blue_square"),
        silver_with("silver_green", (150, 214, 140), (96, 170, 84), (40, 100, 30)),
        silver_with("silver_orange", (250, 200, 130), (226, 150, 60), (140, 80, 20)),
        silver_with("silver_red", (246, 160, 160), (210, 90, 90), (120, 30, 30), radius=2.0),
        silver_with("silver_violet", (200, 180, 240), (150, 120, 210), (70, 50, 130), radius=4.0),
    ]))
    t.append(("02_blue_glow", (44, 22), [
        family("sky", (120, 176, 236), glow=(220, 244, 255)),
        family("azure", (70, 140, 220), glow=(180, 230, 255), radius=4.0),
        family("navy", (36, 70, 140), glow=(110, 190, 255), finish="glassy"),
        family("steel_blue", (96, 130, 170), glow=(170, 220, 255), radius=2.0),
        family("cobalt", (30, 90, 200), glow=(140, 210, 255), radius=0.0),
        family("powder", (180, 210, 240), glow=(240, 250, 255), finish="flat", radius=2.0),
    ]))
    t.append(("03_green", (40, 20), [
        preset("green"),
        family("leaf", (96, 180, 80), glow=(210, 255, 190)),
        family("mint", (150, 220, 180), glow=(230, 255, 240), radius=4.0),
        family("forest", (40, 110, 50), glow=(150, 230, 140), finish="glassy"),
        family("lime", (170, 216, 60), glow=(240, 255, 170), radius=2.0),
        family("sage", (140, 170, 130), finish="flat", radius=1.0),
    ]))
    t.append(("04_dark", (40, 20), [
        preset("dark"),
        family("graphite", (70, 74, 82), glow=(120, 170, 255)),
        family("night_green", (44, 56, 48), glow=(110, 220, 120), radius=2.0),
        family("ember", (60, 44, 44), glow=(255, 120, 80), radius=4.0),
        family("carbon", (36, 36, 40), glow=(200, 200, 210), finish="glassy", radius=0.0),
        family("slate_keyed", (58, 66, 80), glow=(140, 190, 255), outside=KEY_GREY, hard=True),
    ]))
    t.append(("05_flat", (36, 18), [
        preset("flat"),
        family("flat_blue", (90, 150, 220), finish="flat", radius=0.0),
        family("flat_green", (110, 190, 110), finish="flat", radius=2.0),
        family("flat_orange", (240, 160, 70), finish="flat", radius=3.0),
        family("flat_grey", (200, 200, 204), finish="flat", radius=0.0),
        family("flat_red", (220, 90, 80), finish="flat", radius=2.0),
        family("flat_teal", (60, 170, 170), finish="flat", radius=4.0),
    ]))
    t.append(("06_glossy", (44, 22), [
        preset("glossy_blue"),
        family("glass_red", (200, 40, 40), finish="glassy"),
        family("glass_green", (40, 160, 60), finish="glassy"),
        family("glass_orange", (240, 140, 20), finish="glassy", radius=4.0),
        family("glass_purple", (130, 60, 190), finish="glassy", radius=2.0),
        family("glass_black", (30, 30, 34), finish="glassy", glow=(160, 200, 255)),
        family("glass_aqua", (30, 170, 200), finish="glassy", radius=0.0),
    ]))
    t.append(("07_rounded", (40, 20), [
        family("pill_blue", (130, 180, 240), radius=4.0),
        family("pill_rose", (240, 160, 180), radius=4.0),
        family("pill_sand", (230, 210, 160), radius=4.0),
        family("pill_mint", (160, 226, 196), radius=4.0),
        family("pill_lilac", (196, 170, 236), radius=4.0),
        family("pill_grey", (196, 198, 204), radius=4.0, glow=(200, 230, 255)),
    ]))
    t.append(("08_square", (40, 20), [
        family("classic", (212, 208, 200), finish="metal", radius=0.0, border=(64, 64, 64), glow=(255, 255, 255)),
        family("square_blue", (90, 140, 210), radius=0.0),
        family("square_green", (90, 170, 90), radius=0.0),
        family("square_dark", (60, 62, 68), radius=0.0, glow=(150, 190, 255)),
        family("square_red", (200, 70, 60), radius=0.0, finish="glassy"),
        family("square_silver", (214, 216, 220), radius=0.0, finish="metal", glow=(190, 220, 255)),
    ]))
    t.append(("09_keyed_magenta", (40, 20), [
        preset("silver_blue_keyed"),
        family("keyed_blue", (80, 140, 220), outside=KEY_MAGENTA, hard=True, radius=4.0),
        family("keyed_green", (90, 180, 90), outside=KEY_MAGENTA, hard=True, radius=4.0),
        family("keyed_dark", (56, 58, 64), outside=KEY_MAGENTA, hard=True, glow=(130, 180, 255)),
        family("keyed_orange", (240, 150, 50), outside=KEY_MAGENTA, hard=True, finish="glassy", radius=4.0),
        family("keyed_flat", (200, 200, 206), outside=KEY_MAGENTA, hard=True, finish="flat", radius=3.0),
    ]))
    t.append(("10_sunset", (48, 24), [
        family("sun", (250, 190, 60), glow=(255, 250, 200)),
        family("tangerine", (240, 120, 30), glow=(255, 220, 160), radius=4.0),
        family("coral", (240, 110, 90), glow=(255, 210, 200), radius=2.0),
        family("crimson", (180, 30, 50), glow=(255, 150, 150), finish="glassy"),
        family("amber", (220, 150, 20), finish="metal", radius=2.0),
    ]))
    t.append(("11_ocean", (44, 22), [
        family("teal", (30, 150, 150), glow=(170, 255, 250)),
        family("lagoon", (60, 190, 200), glow=(210, 255, 255), radius=4.0),
        family("deep_sea", (20, 70, 100), glow=(100, 220, 240), finish="glassy"),
        family("seafoam", (140, 220, 200), finish="flat", radius=2.0),
        family("turquoise", (40, 200, 180), glow=(200, 255, 240), radius=0.0),
    ]))
    t.append(("12_purple", (40, 20), [
        family("violet", (140, 90, 210), glow=(230, 200, 255)),
        family("plum", (110, 50, 110), glow=(240, 170, 240), finish="glassy"),
        family("lavender", (190, 170, 230), glow=(245, 235, 255), radius=4.0),
        family("indigo", (70, 50, 150), glow=(170, 160, 255), radius=2.0),
        family("orchid", (200, 110, 200), finish="flat", radius=3.0),
    ]))
    t.append(("13_earth", (40, 20), [
        family("sand", (220, 196, 150)),
        family("clay", (180, 110, 80), radius=2.0),
        family("olive", (130, 130, 60), radius=4.0),
        family("walnut", (100, 70, 50), finish="glassy", glow=(240, 200, 150)),
        family("stone", (150, 146, 136), finish="metal", radius=0.0),
    ]))
    t.append(("14_graphite", (40, 20), [
        family("graphite_blue", (80, 84, 92), glow=(110, 170, 255), radius=3.0),
        family("graphite_orange", (80, 84, 92), glow=(255, 170, 80), hover_base=(96, 92, 88), radius=3.0),
        family("graphite_green", (80, 84, 92), glow=(120, 230, 130), hover_base=(88, 96, 90), radius=3.0),
        family("graphite_square", (72, 76, 84), glow=(180, 200, 230), radius=0.0, finish="metal"),
        family("graphite_flat", (90, 94, 100), finish="flat", radius=2.0),
    ]))
    t.append(("15_gold", (44, 22), [
        family("gold", (220, 176, 60), finish="metal", border=(110, 80, 20)),
        family("brass", (190, 150, 70), finish="metal", radius=2.0),
        family("bronze", (170, 110, 60), finish="metal", radius=4.0),
        family("honey", (240, 190, 80), glow=(255, 245, 200)),
        family("gold_glass", (200, 150, 30), finish="glassy", radius=0.0),
    ]))
    t.append(("16_ice", (40, 20), [
        family("ice", (200, 232, 246), glow=WHITE, border=(90, 150, 190)),
        family("frost", (220, 236, 244), glow=(190, 230, 255), radius=4.0, border=(120, 160, 190)),
        family("glacier", (150, 200, 230), finish="glassy", radius=2.0),
        family("snow", (240, 244, 248), finish="flat", radius=3.0, border=(170, 180, 196)),
        family("arctic", (120, 190, 220), glow=(230, 255, 255), radius=0.0),
    ]))
    t.append(("17_candy_keyed", (40, 20), [
        family("candy_pink", (240, 120, 170), outside=KEY_PINK, hard=True, radius=4.0),
        family("candy_blue", (110, 170, 240), outside=KEY_PINK, hard=True, radius=4.0),
        family("candy_lemon", (240, 220, 90), outside=KEY_PINK, hard=True, radius=4.0, finish="glassy"),
        family("candy_mint", (110, 220, 170), outside=KEY_PINK, hard=True, radius=3.0),
        family("candy_grape", (150, 90, 200), outside=KEY_PINK, hard=True, radius=4.0, finish="glassy"),
    ]))
    t.append(("18_metal", (48, 22), [
        family("chrome", (200, 204, 210), finish="metal", glow=(200, 230, 255)),
        family("titanium", (150, 154, 160), finish="metal", radius=2.0, glow=(190, 210, 240)),
        family("copper", (190, 110, 70), finish="metal", radius=4.0),
        family("gunmetal", (90, 96, 104), finish="metal", radius=0.0, glow=(160, 190, 230)),
        family("aluminium", (220, 222, 226), finish="metal", radius=3.0, glow=(255, 240, 200)),
    ]))
    t.append(("19_mono", (40, 20), [
        family("black", (20, 20, 20), border=(10, 10, 10), glow=(120, 120, 120), finish="flat", radius=0.0),
        family("white", (250, 250, 250), border=(40, 40, 40), finish="flat", radius=0.0,
               hover_base=(230, 230, 230), pressed_base=(200, 200, 200)),
        family("grey_soft", (170, 170, 170), border=(60, 60, 60), radius=3.0, glow=(235, 235, 235)),
        family("ink", (40, 40, 44), border=BLACK, finish="glassy", radius=4.0, glow=(200, 200, 200)),
    ]))
    # File 20: the main window's design at style 20, among one style from each family.
    picks = [s for _, _, styles in t for s in styles[1:2]] + [s for _, _, styles in t[:6] for s in styles[2:3]]
    picks = [s for s in picks if s.name != SILVER.name][:20]
    collection = picks + [SILVER] + [preset("silver_blue_keyed"), preset("glossy_blue"), preset("dark")]
    assert len(collection) >= 21 and collection[20] is SILVER
    t.append(("20_collection", (40, 20), collection))
    # 333 styles, the most whole styles a file can hold: 37 hues by 3 shapes by 3 finishes.
    rainbow = []
    for i in range(37):
        base = hsv(i / 37.0, 0.55 + 0.3 * (i % 3) / 2.0, 0.88 - 0.1 * (i % 2))
        for radius in (0.0, 2.0, 4.0):
            for finish in ("soft", "glassy", "flat"):
                rainbow.append(family("rainbow_%02d_%d_%s" % (i, int(radius), finish), base, radius=radius,
                                       finish=finish))
    assert len(rainbow) == 333
    t.append(("21_rainbow_333", (24, 14), rainbow))
    return t


# ---- pictures and packing

def bmp_bytes(img):
    import io
    b = io.BytesIO()
    img.save(b, format="BMP")
    return bytearray(b.getvalue())


def without_bm(img):
    """The reader finds records by the bytes "BM": a pixel byte 0x42 before 0x4D becomes 0x43,
    one step of one channel, which no eye sees."""
    w, h = img.size
    stride = (w * 3 + 3) & ~3
    while True:
        data = bmp_bytes(img)
        offset = int.from_bytes(data[10:14], "little")
        hits = [q for q in range(2, len(data) - 1) if data[q] == 0x42 and data[q + 1] == 0x4D]
        if not hits:
            return bytes(data)
        px = img.load()
        for q in hits:
            if q < offset:
                raise SystemExit("a BMP header holds \"BM\" (%dx%d); choose another size" % (w, h))
            row, col = divmod(q - offset, stride)
            x, channel = divmod(col, 3)  # channels stored blue, green, red
            c = list(px[x, h - 1 - row])
            c[2 - channel] = 0x43
            px[x, h - 1 - row] = tuple(c)


def check_key(img, style):
    """The button takes the top-left pixel as the transparent colour when it is one of the key
    candidates (else magenta): that must be the outside colour, and the face must not hold it."""
    w, h = img.size
    top_left = img.getpixel((0, 0))
    key = top_left if top_left in KEY_CANDIDATES else KEY_MAGENTA
    if top_left in KEY_CANDIDATES and top_left != tuple(style.outside):
        raise SystemExit("%s: its top-left pixel %s would be transparent" % (style.name, top_left))
    if style.hard_outside and top_left != tuple(style.outside):
        raise SystemExit("%s: the key colour must be the top-left pixel" % style.name)
    px = img.load()
    for y in range(1, h - 1):
        for x in range(MARGIN, w - MARGIN):
            if px[x, y] == key:
                raise SystemExit("%s: face pixel (%d, %d) has the key colour %s" % (style.name, x, y, key))


def pack(qsk, out_path, size, styles, work):
    lines = []
    for n, style in enumerate(styles):
        for state in (1, 2, 3):
            img = skins.render_skin(size[0], size[1], style, state)
            check_key(img, style)
            name = "%03d_%d.bmp" % (n, state)
            with open(os.path.join(work, name), "wb") as f:
                f.write(without_bm(img))
            lines.append("%d %d %s\n" % (MARGIN, MARGIN, name))
    listing = os.path.join(work, "list.txt")
    with open(listing, "w") as f:
        f.writelines(lines)
    subprocess.run([qsk, "pack", out_path, "--header", HEADER, "--list", listing], check=True)


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--qsk", default=os.path.join(ROOT, "build", "native", "tools", "qsk", "qsk"))
    ap.add_argument("--out", default=os.path.join(ROOT, "resources", "themes"))
    args = ap.parse_args()
    if not os.access(args.qsk, os.X_OK):
        raise SystemExit("qsk not found at %s: build it first (cmake --build build/native --target qsk)" % args.qsk)
    os.makedirs(args.out, exist_ok=True)
    for name, size, styles in themes():
        with tempfile.TemporaryDirectory() as work:
            pack(args.qsk, os.path.join(args.out, name + ".qsk"), size, styles, work)


if __name__ == "__main__":
    main()
