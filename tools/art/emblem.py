"""The round red emblem with the raised open hand.

Geometry lives in a 100 x 100 unit box so one drawing serves the 48 px
title-bar emblem, the icons and the large watermark alike.
"""

from PIL import Image, ImageChops, ImageDraw, ImageFilter

from draw import capsule, mask, mix, over, scale_mask, solid, vgradient

RED_EDGE = (118, 8, 10)
RIM_TOP = (250, 132, 120)
RIM_BOTTOM = (168, 22, 22)
DISC_CENTRE = (232, 52, 44)
DISC_EDGE = (152, 12, 14)

# (base x, base y, tip x, tip y, width): index to little finger, then thumb.
FINGERS = (
    (40.0, 52.0, 37.2, 26.5, 7.4),
    (48.6, 50.0, 48.0, 21.5, 7.6),
    (57.0, 51.0, 58.8, 24.5, 7.4),
    (64.6, 55.0, 68.6, 33.0, 6.6),
)
THUMB = (39.5, 70.5, 23.4, 50.6, 8.2)
# Closed outline of palm and thumb web, smoothed by a Catmull-Rom spline.
PALM = (
    (36.8, 49.0), (48.0, 46.5), (60.0, 47.5), (67.8, 52.0), (69.6, 62.0),
    (68.6, 73.0), (63.5, 81.5), (53.0, 85.5), (43.0, 83.0), (37.0, 76.0),
    (33.0, 67.5), (31.0, 60.5), (34.5, 56.0),
)


def _spline(points, steps=16):
    n = len(points)
    out = []
    for i in range(n):
        p0, p1, p2, p3 = (points[(i + k) % n] for k in (-1, 0, 1, 2))
        for j in range(steps):
            t = j / steps
            t2, t3 = t * t, t * t * t
            out.append(tuple(
                0.5 * (2 * b + (-a + c) * t + (2 * a - 5 * b + 4 * c - d) * t2
                       + (-a + 3 * b - 3 * c + d) * t3)
                for a, b, c, d in zip(p0, p1, p2, p3)))
    return out


def hand_mask(size, ss_scale, dx=0.0, dy=0.0, scale=1.0):
    """White-hand silhouette; ss_scale is pixels per unit."""
    m, d = mask(size)
    s = ss_scale

    def P(x, y):
        # The drawing sits a little left of centre; nudge it onto the axis.
        x, y = x + 2.0, y - 1.0
        x, y = 50 + (x - 50) * scale, 50 + (y - 50) * scale
        return ((x + dx) * s, (y + dy) * s)

    for bx, by, tx, ty, w in FINGERS:
        capsule(d, P(bx, by), P(tx, ty), w * s * scale)
    bx, by, tx, ty, w = THUMB
    capsule(d, P(bx, by), P(tx, ty), w * s * scale)
    pts = _spline(PALM)
    d.polygon([P(x, y) for x, y in pts], fill=255)
    return m


def _disc(d, s, r, fill=255):
    d.ellipse([(50 - r) * s, (50 - r) * s, (50 + r) * s, (50 + r) * s], fill=fill)


def render(diameter, ss=4, shine=True, hand_scale=1.0):
    """RGBA emblem of the given pixel diameter, anti-aliased."""
    big = diameter * ss
    size = (big, big)
    s = big / 100.0
    img = Image.new("RGB", size, RED_EDGE)

    rim_m, d = mask(size)
    _disc(d, s, 48.6)
    over(img, vgradient(size, ((0.0, RIM_TOP), (0.55, (214, 60, 54)), (1.0, RIM_BOTTOM))), rim_m)

    seam_m, d = mask(size)
    _disc(d, s, 44.6)
    over(img, (150, 14, 16), seam_m)

    # Radial body: light spot up and left of centre, dark towards the edge.
    disc_m, d = mask(size)
    _disc(d, s, 43.4)
    rad = Image.radial_gradient("L").resize((int(2.05 * 43.4 * s * 1.35),) * 2, Image.BILINEAR)
    grad = Image.new("L", size, 255)
    cx, cy = 47 * s, 42 * s
    grad.paste(rad, (int(cx - rad.size[0] / 2), int(cy - rad.size[1] / 2)))
    body = Image.composite(solid(size, DISC_EDGE), solid(size, DISC_CENTRE), grad)
    over(img, body, disc_m)

    if shine:
        gl_m, d = mask(size)
        d.ellipse([17 * s, 8.5 * s, 83 * s, 52 * s], fill=255)
        fade = vgradient(size, ((0.08, (120,) * 3), (0.30, (60,) * 3), (0.52, (0,) * 3)), mode="L")
        gl_m = ImageChops.multiply(ImageChops.multiply(gl_m, disc_m), fade)
        over(img, (255, 255, 255), gl_m)

    # Soft shadow gives the hand some lift off the disc.
    sh = hand_mask(size, s, 1.2, 2.0, hand_scale).filter(ImageFilter.GaussianBlur(1.6 * s))
    over(img, (92, 0, 4), ImageChops.multiply(scale_mask(sh, 0.55), disc_m))

    hm = hand_mask(size, s, scale=hand_scale)
    over(img, vgradient(size, ((0.2, (255, 255, 255)), (0.85, (232, 230, 230)))), hm)

    alpha, d = mask(size)
    _disc(d, s, 50)
    out = img.convert("RGBA")
    out.putalpha(alpha)
    if ss != 1:
        out = out.resize((diameter, diameter), Image.LANCZOS)
    return out


def faded(diameter, strength, ss=4):
    """Watermark version: the emblem blended into white at low strength."""
    e = render(diameter, ss)
    white = Image.new("RGBA", e.size, (255, 255, 255, 255))
    blended = Image.blend(white, Image.alpha_composite(white, e), strength)
    a = e.getchannel("A")
    blended.putalpha(a)
    return blended
