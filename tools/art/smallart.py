"""Small keyed pictures for the buttons: computer, globe, two flags.

The button code keys out the colour of the top-left pixel, so every
picture has a magenta background and no magenta anywhere else.
"""

from PIL import Image, ImageDraw

from draw import KEY, capsule, mask, matte_to_key, mix, over, vgradient

# Edge pixels are pre-blended with this; it sits between the silver and
# pale-blue button faces the pictures are shown on.
FACE_MATTE = (222, 228, 236)
SS = 8


def computer(scale=1):
    n, s = 48, SS
    img = Image.new("RGBA", (n * s, n * s), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)

    def R(x0, y0, x1, y1):
        return [x0 * s, y0 * s, x1 * s - 1, y1 * s - 1]

    # Keyboard, seen slightly from above.
    kb = [(8 * s, 39 * s), (40 * s, 39 * s), (44 * s, 46 * s), (4 * s, 46 * s)]
    d.polygon(kb, fill=(86, 90, 98, 255))
    kb_in = [(8.8 * s, 40 * s), (39.2 * s, 40 * s), (42.6 * s, 45 * s), (5.4 * s, 45 * s)]
    d.polygon(kb_in, fill=(226, 228, 232, 255))
    for i, y in enumerate((41.2, 42.6, 44.0)):
        # Key rows widen toward the viewer.
        t = (y - 40) / 5.0
        xa = 8.8 - 3.4 * t + 1.2
        xb = 39.2 + 3.4 * t - 1.2
        k = 9 + i
        step = (xb - xa) / k
        for j in range(k):
            d.rectangle([(xa + j * step + 0.25) * s, y * s, (xa + (j + 1) * s / s * step - 0.25) * s,
                         (y + 0.9) * s], fill=(160, 164, 172, 255))
    d.rectangle([(17 * s), 44.0 * s, 31 * s, 44.9 * s], fill=(226, 228, 232, 255))
    d.rectangle([(17.3 * s), 44.0 * s, 30.7 * s, 44.9 * s], fill=(160, 164, 172, 255))

    # Stand.
    d.polygon([(20 * s, 32 * s), (28 * s, 32 * s), (29 * s, 36 * s), (19 * s, 36 * s)],
              fill=(120, 124, 132, 255))
    d.rounded_rectangle(R(14, 35, 34, 38), radius=1.5 * s, fill=(86, 90, 98, 255))
    d.rounded_rectangle(R(14.8, 35.6, 33.2, 37.2), radius=1 * s, fill=(200, 203, 210, 255))

    # Monitor bezel.
    d.rounded_rectangle(R(3, 2, 45, 33), radius=3 * s, fill=(72, 76, 84, 255))
    bez, bd = mask(img.size)
    bd.rounded_rectangle(R(4, 3, 44, 32), radius=2.2 * s, fill=255)
    g = vgradient(img.size, ((0.0, (250, 250, 252)), (0.45, (226, 228, 233)), (0.75, (204, 207, 214)),
                             (1.0, (204, 207, 214))))
    rgb = img.convert("RGB")
    over(rgb, g, bez)
    # Screen: recessed dark frame then a blue desktop.
    d2 = ImageDraw.Draw(rgb)
    d2.rectangle(R(7, 6, 41, 29), fill=(40, 48, 66))
    scr, sd = mask(img.size)
    sd.rectangle(R(8, 7, 40, 28), fill=255)
    over(rgb, vgradient(img.size, ((0.14, (70, 150, 236)), (0.40, (34, 104, 208)), (0.60, (20, 70, 170)))),
         scr)
    # A small window on the desktop gives the screen some life.
    d2.rectangle(R(12, 11, 29, 23), fill=(236, 242, 250))
    d2.rectangle(R(12, 11, 29, 13), fill=(250, 180, 40))
    for y in (15, 17, 19):
        d2.rectangle([13.5 * s, y * s, 26 * s, (y + 0.9) * s], fill=(168, 182, 204))
    d2.rectangle(R(31, 24, 39, 27), fill=(30, 86, 184))
    # Diagonal glare across the glass.
    glare, gd = mask(img.size)
    gd.polygon([(8 * s, 7 * s), (30 * s, 7 * s), (17 * s, 28 * s), (8 * s, 28 * s)], fill=70)
    glare.paste(0, (0, 0), Image.eval(scr, lambda v: 255 - v))
    over(rgb, (255, 255, 255), glare)
    # Power light.
    d2.ellipse([39.6 * s, 29.6 * s, 41.4 * s, 31.4 * s], fill=(60, 200, 90))

    out = rgb.convert("RGBA")
    out.putalpha(img.getchannel("A"))
    out = out.resize((round(n * scale),) * 2, Image.LANCZOS)
    return matte_to_key(out, FACE_MATTE)


def globe(scale=1):
    n, s = 16, 16
    big = n * s
    img = Image.new("RGBA", (big, big), (0, 0, 0, 0))
    cx, cy, r = 7.0 * s, 7.0 * s, 6.6 * s
    disc, dd = mask(img.size)
    dd.ellipse([cx - r, cy - r, cx + r, cy + r], fill=255)
    rgb = Image.new("RGB", img.size, (22, 92, 40))
    # Sea: lit from the upper left.
    rad = Image.radial_gradient("L").resize((int(r * 2.6),) * 2, Image.BILINEAR)
    m = Image.new("L", img.size, 255)
    m.paste(rad, (int(cx - r * 0.45 - rad.size[0] / 2), int(cy - r * 0.45 - rad.size[1] / 2)))
    sea = Image.composite(Image.new("RGB", img.size, (10, 84, 70)),
                          Image.new("RGB", img.size, (52, 168, 132)), m)
    over(rgb, sea, disc)
    # Land masses in bright green.
    land, ld = mask(img.size)
    for poly in (
        [(3.0, 3.0), (6.5, 2.0), (8.0, 3.6), (6.6, 5.6), (5.2, 8.2), (3.4, 7.0), (2.4, 4.8)],
        [(9.0, 5.8), (11.8, 5.0), (13.2, 7.4), (11.6, 10.6), (9.6, 12.6), (8.6, 9.6)],
        [(4.2, 10.0), (6.4, 10.6), (6.0, 12.6), (4.4, 12.0)],
    ):
        ld.polygon([(x * s, y * s) for x, y in poly], fill=255)
    land = Image.composite(land, Image.new("L", img.size, 0), disc)
    over(rgb, vgradient(img.size, ((0.1, (196, 240, 110)), (0.9, (100, 190, 50)))), land)
    # Faint grid lines keep it reading as a globe, not a ball.
    grid, gd = mask(img.size)
    gd.ellipse([cx - r * 0.45, cy - r, cx + r * 0.45, cy + r], outline=50, width=int(0.6 * s))
    gd.line([(cx - r, cy), (cx + r, cy)], fill=50, width=int(0.6 * s))
    grid = Image.composite(grid, Image.new("L", img.size, 0), disc)
    over(rgb, (230, 255, 220), grid)
    # Glint of light on the upper left.
    hl, hd = mask(img.size)
    hd.ellipse([2.6 * s, 1.8 * s, 6.6 * s, 4.6 * s], fill=120)
    over(rgb, (255, 255, 255), hl)
    # Outline.
    ring, rd = mask(img.size)
    rd.ellipse([cx - r, cy - r, cx + r, cy + r], outline=255, width=int(0.9 * s))
    over(rgb, (8, 60, 40), ring)
    out = rgb.convert("RGBA")
    out.putalpha(disc)
    out = out.resize((round(n * scale),) * 2, Image.LANCZOS)
    pic = matte_to_key(out, FACE_MATTE)
    # Pointer arrow drawn pixel by pixel: crisp at this size (each pixel a block at a larger scale).
    arrow = (
        "X.....",
        "XX....",
        "XWX...",
        "XWWX..",
        "XWWWX.",
        "XWWWWX",
        "XWWXXX",
        "XWX...",
        "XX....",
    )
    ox, oy = 9, 7
    d = ImageDraw.Draw(pic)
    for y, row in enumerate(arrow):
        for x, ch in enumerate(row):
            if ch in "XW":
                x0, y0 = round((ox + x) * scale), round((oy + y) * scale)
                x1, y1 = round((ox + x + 1) * scale) - 1, round((oy + y + 1) * scale) - 1
                d.rectangle([x0, y0, x1, y1], fill=(16, 16, 16) if ch == "X" else (255, 255, 255))
    return pic


def _flag(rows, palette):
    h, w = len(rows), len(rows[0])
    img = Image.new("RGB", (w, h), KEY)
    for y, row in enumerate(rows):
        assert len(row) == w
        for x, ch in enumerate(row):
            c = palette[ch]
            edge = x in (0, w - 1) or y in (0, h - 1)
            # Darkened rim stands in for an outline without eating the design.
            img.putpixel((x, y), mix(c, (20, 20, 30), 0.30) if edge else c)
    for x, y in ((0, 0), (w - 1, 0), (0, h - 1), (w - 1, h - 1)):
        img.putpixel((x, y), KEY)
    return img


UK = (
    "WWBBBBWRRWBBBRWW",
    "RWWBBBWRRWBBRWWB",
    "BBRWWBWRRWRWWBBB",
    "BBBRWWWRRWWWBBBB",
    "WWWWWWWRRWWWWWWW",
    "RRRRRRRRRRRRRRRR",
    "WWWWWWWRRWWWWWWW",
    "BBBBWWWRRWWWRBBB",
    "BBBWWRWRRWBWWRBB",
    "BWWRBBWRRWBBBWWR",
    "WWRBBBWRRWBBBBWW",
)
UK_PAL = {"W": (255, 255, 255), "R": (206, 20, 44), "B": (22, 50, 130)}

ES = (
    "RRRRRRRRRRRRRRRR",
    "RRRRRRRRRRRRRRRR",
    "RRRRRRRRRRRRRRRR",
    "YYYYYYYYYYYYYYYY",
    "YYYYCCYYYYYYYYYY",
    "YYYCcdCYYYYYYYYY",
    "YYYCddCYYYYYYYYY",
    "YYYYCCYYYYYYYYYY",
    "RRRRRRRRRRRRRRRR",
    "RRRRRRRRRRRRRRRR",
    "RRRRRRRRRRRRRRRR",
)
ES_PAL = {"R": (200, 16, 30), "Y": (255, 198, 0), "C": (186, 90, 40), "c": (206, 40, 40),
          "d": (230, 150, 60)}


def flag_uk(scale=1):
    if scale != 1:
        return _flag_drawn(scale, _draw_uk)
    return _flag(UK, UK_PAL)


def flag_es(scale=1):
    if scale != 1:
        return _flag_drawn(scale, _draw_es)
    return _flag(ES, ES_PAL)


# Larger displays get the flags drawn, not their 16 x 11 pixels blown up.
def _flag_drawn(scale, draw):
    w, h = round(16 * scale), round(11 * scale)
    s = SS
    big = Image.new("RGB", (w * s, h * s), KEY)
    draw(ImageDraw.Draw(big), w * s, h * s)
    img = big.resize((w, h), Image.LANCZOS)
    px = img.load()
    rim = max(1, round(scale))
    for y in range(h):
        for x in range(w):
            if x < rim or y < rim or x >= w - rim or y >= h - rim:
                px[x, y] = mix(px[x, y], (20, 20, 30), 0.30)
    for x, y in ((0, 0), (w - 1, 0), (0, h - 1), (w - 1, h - 1)):
        px[x, y] = KEY
    assert all(px[x, y] != KEY for y in range(1, h - 1) for x in range(1, w - 1))
    return img


def _draw_uk(d, w, h):
    white, red, blue = UK_PAL["W"], UK_PAL["R"], UK_PAL["B"]
    d.rectangle([0, 0, w, h], fill=blue)
    t = h / 11
    for a, b in (((0, 0), (w, h)), ((0, h), (w, 0))):
        d.line([a, b], fill=white, width=round(2.6 * t))
        d.line([a, b], fill=red, width=round(1.0 * t))
    d.rectangle([w / 2 - 1.7 * t, 0, w / 2 + 1.7 * t, h], fill=white)
    d.rectangle([0, h / 2 - 1.7 * t, w, h / 2 + 1.7 * t], fill=white)
    d.rectangle([w / 2 - 1.0 * t, 0, w / 2 + 1.0 * t, h], fill=red)
    d.rectangle([0, h / 2 - 1.0 * t, w, h / 2 + 1.0 * t], fill=red)


def _draw_es(d, w, h):
    pal = ES_PAL
    d.rectangle([0, 0, w, h], fill=pal["R"])
    d.rectangle([0, h * 3 / 11, w, h * 8 / 11], fill=pal["Y"])
    # The arms, simplified: a small shield left of centre.
    u = h / 11
    d.rounded_rectangle([3 * u, 4 * u, 7 * u, 8 * u], radius=u, fill=pal["C"])
    d.rounded_rectangle([3.7 * u, 4.7 * u, 6.3 * u, 7.3 * u], radius=0.6 * u, fill=pal["c"])
    d.rectangle([5 * u, 5.6 * u, 6.3 * u, 7.3 * u], fill=pal["d"])
