"""Small drawing helpers shared by the art modules (Pillow only, no numpy)."""

import os

from PIL import Image, ImageDraw, ImageFont

FONT_DIR = "/usr/share/fonts/truetype/dejavu"
KEY = (255, 0, 255)
WHITE = (255, 255, 255)


def font(name, size):
    return ImageFont.truetype(os.path.join(FONT_DIR, name), int(round(size)))


def clamp(v, lo=0, hi=255):
    return lo if v < lo else hi if v > hi else v


def mix(a, b, t):
    return tuple(clamp(int(round(x + (y - x) * t))) for x, y in zip(a, b))


def sample(stops, t):
    """Piecewise-linear colour lookup; stops is ((pos, rgb), ...) sorted by pos."""
    if t <= stops[0][0]:
        return tuple(stops[0][1])
    for (p0, c0), (p1, c1) in zip(stops, stops[1:]):
        if t <= p1:
            return mix(c0, c1, 0 if p1 == p0 else (t - p0) / (p1 - p0))
    return tuple(stops[-1][1])


def vgradient(size, stops, mode="RGB"):
    w, h = size
    img = Image.new(mode, size)
    d = ImageDraw.Draw(img)
    for y in range(h):
        c = sample(stops, (y + 0.5) / h)
        d.line([(0, y), (w - 1, y)], fill=c if mode != "L" else c[0])
    return img


def solid(size, rgb):
    return Image.new("RGB", size, tuple(rgb))


def mask(size):
    m = Image.new("L", size, 0)
    return m, ImageDraw.Draw(m)


def scale_mask(m, factor):
    return m.point(lambda v: int(round(v * factor)))


def over(base, rgb_or_img, m):
    """Paint a colour (or an RGB image) onto base through an L mask, in place."""
    if isinstance(rgb_or_img, tuple):
        rgb_or_img = solid(base.size, rgb_or_img)
    base.paste(Image.composite(rgb_or_img, base, m), (0, 0))


def capsule(d, p0, p1, width, fill=255):
    """Stroke with round ends; PIL lines have square ends."""
    r = width / 2.0
    d.line([p0, p1], fill=fill, width=int(round(width)))
    for x, y in (p0, p1):
        d.ellipse([x - r, y - r, x + r, y + r], fill=fill)


def matte_to_key(rgba, matte, key=KEY, cutoff=110):
    """Flatten an anti-aliased RGBA drawing onto a colour-key background.

    Edge pixels are pre-blended with the colour they will finally sit on
    (the button face), so no key-coloured fringe survives the keying.
    """
    w, h = rgba.size
    out = Image.new("RGB", (w, h), key)
    src = rgba.load()
    dst = out.load()
    for y in range(h):
        for x in range(w):
            r, g, b, a = src[x, y]
            if a >= cutoff:
                t = a / 255.0
                dst[x, y] = mix(matte, (r, g, b), t)
    return out


def save_gif_keyed(img, path, key=KEY):
    """Save an RGB image as a palette GIF without a transparency flag.

    The key colour must only be used for the background, and the top-left
    pixel must be key because the loader picks the key from there.
    """
    img = img.convert("RGB")
    assert img.getpixel((0, 0)) == key
    colours = [c for _, c in img.getcolors(1 << 24)]
    others = [c for c in colours if c != key]
    if len(others) > 255:
        # Quantise only the artwork so the key survives exactly.
        px = img.load()
        flat = Image.new("RGB", img.size, others[0])
        fp = flat.load()
        for y in range(img.size[1]):
            for x in range(img.size[0]):
                if px[x, y] != key:
                    fp[x, y] = px[x, y]
        q = flat.quantize(255, method=Image.Quantize.MEDIANCUT, dither=Image.Dither.NONE).convert("RGB")
        qp = q.load()
        for y in range(img.size[1]):
            for x in range(img.size[0]):
                if px[x, y] != key:
                    px[x, y] = qp[x, y]
        others = sorted({c for _, c in img.getcolors(1 << 24)} - {key})
    assert key not in others
    palette = [key] + sorted(others)
    index = {c: i for i, c in enumerate(palette)}
    p = Image.new("P", img.size)
    p.putdata([index[c] for c in img.getdata()])
    flat_pal = [v for c in palette for v in c]
    flat_pal += [0] * (768 - len(flat_pal))
    p.putpalette(flat_pal)
    p.info.pop("transparency", None)
    p.save(path, format="GIF", optimize=False)
