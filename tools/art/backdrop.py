"""Window backdrop: red title band with emblem, name plate and maker logo."""

from PIL import Image, ImageChops, ImageDraw, ImageFilter

import emblem
from draw import font, mask, mix, over, scale_mask, vgradient

W, H = 501, 315
BAND_H = 57
SS = 4

PRODUCT = "Kelvane"
MAKER = "TAVRO"
MAKER_TAG = "antivirus"
LOGO_BOX = (400, 8, 489, 48)  # inclusive; the app treats it as a link
TEXT_DARK = (44, 44, 48)
MAKER_RED = (196, 22, 28)
MAKER_DARK = (52, 52, 58)


def _band(img):
    s = SS
    band = vgradient((W * s, BAND_H * s), (
        (0.0, (226, 62, 56)),
        (0.48, (200, 30, 30)),
        (0.52, (186, 20, 22)),
        (1.0, (140, 10, 14)),
    ))
    img.paste(band, (0, 0))
    # Glassy sheen on the upper half, strongest at the top edge.
    sheen = vgradient((W * s, BAND_H * s), (
        (0.0, (70,) * 3), (0.5, (22,) * 3), (0.5, (0,) * 3)), mode="L")
    full = Image.new("L", img.size, 0)
    full.paste(sheen, (0, 0))
    over(img, (255, 255, 255), full)
    d = ImageDraw.Draw(img)
    d.rectangle([0, 0, W * s, 1 * s - 1], fill=(236, 104, 96))
    d.rectangle([0, (BAND_H - 1) * s, W * s, BAND_H * s - 1], fill=(104, 4, 8))
    # Soft drop shadow from the band onto the white body.
    shadow = vgradient((W * s, 5 * s), ((0.0, (46,) * 3), (1.0, (0,) * 3)), mode="L")
    m = Image.new("L", img.size, 0)
    m.paste(shadow, (0, BAND_H * s))
    over(img, (60, 40, 40), m)


def _soft_shadow(img, box, radius, blur, strength, colour=(70, 0, 0)):
    m, d = mask(img.size)
    d.rounded_rectangle(box, radius=radius, fill=255)
    m = scale_mask(m.filter(ImageFilter.GaussianBlur(blur)), strength)
    over(img, colour, m)


def _plate(img):
    s = SS
    x0, y0, x1, y1 = 62, 11, 250, 46
    box = [x0 * s, y0 * s, (x1 + 1) * s - 1, (y1 + 1) * s - 1]
    _soft_shadow(img, [box[0] + s, box[1] + 2 * s, box[2] + s, box[3] + 2 * s], 7 * s, 1.6 * s, 0.55)
    outer, d = mask(img.size)
    d.rounded_rectangle(box, radius=7 * s, fill=255)
    over(img, (96, 98, 104), outer)

    inner, d = mask(img.size)
    ib = [box[0] + s, box[1] + s, box[2] - s, box[3] - s]
    d.rounded_rectangle(ib, radius=6 * s, fill=255)
    h = (y1 - y0 + 1) * s
    metal = vgradient((img.size[0], h), (
        (0.0, (252, 252, 253)),
        (0.46, (228, 229, 232)),
        (0.50, (214, 216, 220)),
        (1.0, (236, 237, 240)),
    ))
    layer = img.copy()
    layer.paste(metal, (0, y0 * s))
    over(img, layer, inner)
    # Bright inner bevel along the top edge.
    bevel, d = mask(img.size)
    d.rounded_rectangle(ib, radius=6 * s, outline=200, width=s)
    fade = Image.new("L", img.size, 0)
    fade.paste(vgradient((img.size[0], h), ((0.0, (255,) * 3), (0.6, (0,) * 3)), mode="L"), (0, y0 * s))
    over(img, (255, 255, 255), ImageChops.multiply(bevel, fade))

    f = font("DejaVuSans-Bold.ttf", 27 * s)
    d = ImageDraw.Draw(img)
    l, t, r, b = d.textbbox((0, 0), PRODUCT, font=f)
    tx = (x0 + x1 + 1) * s / 2 - (l + r) / 2
    ty = (y0 + y1 + 1) * s / 2 - (t + b) / 2
    # Engraved look: light edge below the dark letters.
    d.text((tx, ty + s), PRODUCT, font=f, fill=(255, 255, 255))
    d.text((tx, ty), PRODUCT, font=f, fill=TEXT_DARK)


def _shield(d, x, y, w, h, s):
    """Small heater shield: dark outline, red field, white tick."""
    def shape(inset):
        i = inset
        return [
            ((x + i) * s, (y + i + 1.5) * s),
            ((x + w / 2) * s, (y + i) * s),
            ((x + w - i) * s, (y + i + 1.5) * s),
            ((x + w - i) * s, (y + h * 0.50) * s),
            ((x + w / 2) * s, (y + h - i * 1.4) * s),
            ((x + i) * s, (y + h * 0.50) * s),
        ]

    def rounded(poly):
        # Soften the lower sides into curves.
        a, top, b, c, tip, e = poly
        out = [a, top, b, c]
        for k in range(1, 8):
            t = k / 8
            out.append((c[0] + (tip[0] - c[0]) * t, c[1] + (tip[1] - c[1]) * (t ** 1.6)))
        out.append(tip)
        for k in range(1, 8):
            t = k / 8
            out.append((tip[0] + (e[0] - tip[0]) * t, tip[1] + (e[1] - tip[1]) * (1 - (1 - t) ** 1.6)))
        out.append(e)
        return out

    d.polygon(rounded(shape(0)), fill=(110, 8, 12))
    d.polygon(rounded(shape(1.2)), fill=MAKER_RED)
    # Lighter left half reads as a bevelled, faceted shield.
    half = [p for p in rounded(shape(1.2)) if p[0] <= (x + w / 2) * s + 0.1]
    d.polygon(half, fill=(222, 58, 58))
    tick = [((x + w * 0.27) * s, (y + h * 0.47) * s), ((x + w * 0.45) * s, (y + h * 0.65) * s),
            ((x + w * 0.76) * s, (y + h * 0.28) * s)]
    d.line(tick, fill=(255, 255, 255), width=int(2.1 * s), joint="curve")


def _logo(img):
    s = SS
    x0, y0, x1, y1 = LOGO_BOX
    box = [x0 * s, y0 * s, (x1 + 1) * s - 1, (y1 + 1) * s - 1]
    _soft_shadow(img, [box[0] + s, box[1] + 2 * s, box[2] + s, box[3] + 2 * s], 4 * s, 1.4 * s, 0.5)
    d = ImageDraw.Draw(img)
    d.rounded_rectangle(box, radius=3 * s, fill=(255, 255, 255))

    fw = font("DejaVuSans-Bold.ttf", 16 * s)
    ft = font("DejaVuSans.ttf", 9.5 * s)
    l, t, r, b = d.textbbox((0, 0), MAKER, font=fw)
    word_w = (r - l) / s
    shield_w, gap = 16, 4
    # Centre shield + word as one group inside the box.
    gx = x0 + ((x1 - x0 + 1) - (shield_w + gap + word_w)) / 2
    _shield(d, gx, y0 + 9.5, shield_w, 21, s)
    tx = (gx + shield_w + gap) * s
    d.text((tx - l, (y0 + 9) * s - t), MAKER, font=fw, fill=MAKER_DARK)
    # Red first letter ties the wordmark to the shield.
    d.text((tx - l, (y0 + 9) * s - t), MAKER[0], font=fw, fill=MAKER_RED)
    l2, t2, r2, b2 = d.textbbox((0, 0), MAKER_TAG, font=ft)
    d.text((tx + (word_w * s - (r2 - l2)) / 2 - l2, (y0 + 27) * s - t2), MAKER_TAG, font=ft,
           fill=(120, 120, 126))


def _watermark(img_final, scale=1):
    e = emblem.faded(round(220 * scale), 0.10)
    img_final.paste(e.convert("RGB"), (round((380 - 110) * scale), round((185 - 110) * scale)), e.getchannel("A"))


def size(scale=1):
    """The picture's size for a display scale, rounded as the program rounds (halves to even)."""
    return round(W * scale), round(H * scale)


def render(scale=1):
    """The backdrop for a display scale (1, 1.5, 2): the same drawing, brought down to that size."""
    s = SS
    big = Image.new("RGB", (W * s, H * s), (255, 255, 255))
    _band(big)
    _plate(big)
    _logo(big)
    w, h = size(scale)
    img = big.resize((w, h), Image.LANCZOS)
    _watermark(img, scale)
    # Emblem is drawn at its own resolution so its edge stays crisp.
    # A faint dark halo keeps it from melting into the red band.
    e = emblem.render(round(48 * scale))
    halo = e.getchannel("A").filter(ImageFilter.GaussianBlur(1.2 * scale))
    pad = Image.new("L", (w, h), 0)
    pad.paste(halo, (round(6 * scale), round(5 * scale)))
    over(img, (90, 0, 0), scale_mask(pad, 0.6))
    img.paste(e.convert("RGB"), (round(6 * scale), round(4 * scale)), e.getchannel("A"))
    return img


def save(path, scale=1):
    render(scale).save(path, format="JPEG", quality=90, subsampling=0, optimize=False)
