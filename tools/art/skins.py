"""Button skins: one face/border renderer driven by named style presets.

The window stretches each picture nine-slice with 4 px margins, so all
horizontal variation (border, rounding, bevels) stays inside 4 px of the
edges and the middle is a pure vertical band that stretches cleanly.

Usage:
    img = render_skin(209, 53, "silver_blue", "hover")
    style = make_style("silver_blue", name="mine", radius=2.0)
    save_skin_set("out/dir", "autorun", 209, 53, style)
"""

import dataclasses
import math
import os

from PIL import Image, ImageDraw

from draw import mix, sample

SS = 8          # box-filtered supersampling: exact area coverage, no ringing
MARGIN = 4      # nine-slice margin used by the window code
STATES = ("normal", "hover", "pressed")


@dataclasses.dataclass(frozen=True)
class Look:
    """Appearance of one button state."""
    stops: tuple                # ((pos 0..1, rgb), ...) vertical face gradient
    border: tuple               # rgb of the 1 px (border_width) outline
    gloss: float = 0.0          # white sheen strength on the upper part
    gloss_end: float = 0.5      # where the sheen stops, fraction of height
    gloss_hard: bool = False    # True: glassy split line; False: soft fade
    glow: float = 0.0           # brightening around glow_pos (hover glow)
    glow_pos: float = 0.55
    glow_width: float = 0.30
    glow_colour: tuple = (255, 255, 255)
    inset: float = 0.0          # darkening below the top edge (pushed in)
    inset_colour: tuple = (0, 0, 0)
    highlight: float = 0.0      # light line just inside the border (bevel)
    highlight_colour: tuple = (255, 255, 255)
    shade_bottom: float = 0.0   # dark line just inside the bottom border


@dataclasses.dataclass(frozen=True)
class SkinStyle:
    name: str
    normal: Look
    hover: Look
    pressed: Look
    radius: float = 4.0         # corner radius in px, 0 gives square corners
    border_width: int = 1
    outside: tuple = (255, 255, 255)  # colour of pixels outside the corners
    hard_outside: bool = False  # True when `outside` is a transparency key

    def look(self, state):
        return getattr(self, _state_name(state))


def _state_name(state):
    if isinstance(state, int):
        return STATES[state - 1]
    if state not in STATES:
        raise ValueError("state must be 1..3 or one of %s" % (STATES,))
    return state


BLUE_BORDER = (28, 63, 122)

_SILVER = Look(
    stops=((0.0, (250, 250, 251)), (0.5, (234, 235, 238)), (1.0, (214, 216, 220))),
    border=(90, 90, 90), gloss=0.55, gloss_end=0.48, highlight=0.75,
    shade_bottom=0.06)
_BLUE_HOVER = Look(
    stops=((0.0, (214, 234, 252)), (0.5, (196, 224, 250)), (1.0, (160, 204, 244))),
    border=BLUE_BORDER, gloss=0.40, gloss_end=0.42, glow=0.70, glow_pos=0.60,
    glow_width=0.24, highlight=0.8)
_BLUE_PRESSED = Look(
    stops=((0.0, (128, 174, 226)), (0.45, (160, 200, 240)), (1.0, (188, 220, 248))),
    border=BLUE_BORDER, inset=0.30, inset_colour=(10, 40, 90), gloss=0.12,
    gloss_end=0.5)

STYLES = {}


def register(style):
    STYLES[style.name] = style
    return style


def get_style(style):
    return STYLES[style] if isinstance(style, str) else style


def make_style(base="silver_blue", **changes):
    """Copy a preset with some fields replaced, e.g. radius=0 or name=...;
    per-state changes go in as normal=..., hover=..., pressed=... Looks."""
    return dataclasses.replace(get_style(base), **changes)


def tint(look, **changes):
    return dataclasses.replace(look, **changes)


register(SkinStyle("silver_blue", _SILVER, _BLUE_HOVER, _BLUE_PRESSED))

# A few further presets showing the range of the parameters.
register(SkinStyle(
    "silver_blue_square", _SILVER, _BLUE_HOVER, _BLUE_PRESSED, radius=0))
register(SkinStyle(
    "silver_blue_keyed", _SILVER, _BLUE_HOVER, _BLUE_PRESSED,
    outside=(255, 0, 255), hard_outside=True))
register(SkinStyle(
    "glossy_blue",
    Look(stops=((0.0, (120, 170, 230)), (1.0, (40, 96, 180))), border=(20, 50, 110),
         gloss=0.55, gloss_end=0.5, gloss_hard=True, highlight=0.5),
    Look(stops=((0.0, (150, 196, 246)), (1.0, (56, 120, 210))), border=(20, 50, 110),
         gloss=0.55, gloss_end=0.5, gloss_hard=True, glow=0.3, glow_pos=0.9,
         glow_colour=(160, 220, 255), highlight=0.6),
    Look(stops=((0.0, (30, 76, 150)), (1.0, (70, 130, 206))), border=(16, 40, 96),
         inset=0.35, gloss=0.15, gloss_end=0.5, gloss_hard=True)))
register(SkinStyle(
    "green",
    Look(stops=((0.0, (236, 248, 232)), (1.0, (196, 228, 188))), border=(70, 110, 60),
         gloss=0.5, highlight=0.7),
    Look(stops=((0.0, (226, 250, 218)), (1.0, (166, 222, 150))), border=(40, 100, 30),
         gloss=0.4, glow=0.5, highlight=0.8),
    Look(stops=((0.0, (130, 196, 112)), (1.0, (178, 224, 164))), border=(40, 100, 30),
         inset=0.3)))
register(SkinStyle(
    "dark",
    Look(stops=((0.0, (88, 90, 96)), (1.0, (48, 50, 54))), border=(20, 20, 22),
         gloss=0.18, highlight=0.25),
    Look(stops=((0.0, (100, 108, 122)), (1.0, (56, 62, 74))), border=(20, 40, 80),
         gloss=0.2, glow=0.25, glow_colour=(120, 170, 255), highlight=0.3),
    Look(stops=((0.0, (30, 32, 36)), (1.0, (58, 60, 66))), border=(10, 10, 12),
         inset=0.4), radius=3.0, outside=(255, 255, 255)))
register(SkinStyle(
    "flat",
    Look(stops=((0.0, (236, 236, 238)), (1.0, (236, 236, 238))), border=(150, 150, 156)),
    Look(stops=((0.0, (220, 234, 250)), (1.0, (220, 234, 250))), border=(60, 110, 190)),
    Look(stops=((0.0, (188, 212, 242)), (1.0, (188, 212, 242))), border=(40, 80, 150)),
    radius=2.0))


def _face_row(look, y, h, bw):
    """Colour of row y of the face; purely a function of y."""
    t = (y + 0.5) / h
    c = sample(look.stops, t)
    if look.gloss > 0 and t < look.gloss_end:
        k = 1.0 if look.gloss_hard else (1.0 - t / look.gloss_end) ** 0.8
        c = mix(c, (255, 255, 255), look.gloss * k)
    if look.glow > 0:
        g = math.exp(-((t - look.glow_pos) / look.glow_width) ** 2)
        c = mix(c, look.glow_colour, look.glow * g)
    if look.inset > 0:
        # In pixels, so tall and short buttons look pushed in alike.
        depth = max(0.0, y + 0.5 - bw)
        c = mix(c, look.inset_colour, look.inset * math.exp(-depth / 2.2))
    return c


def _coverage(size, box, radius):
    """Anti-aliased L mask of a rounded rectangle given in final pixels."""
    w, h = size
    big = Image.new("L", (w * SS, h * SS), 0)
    d = ImageDraw.Draw(big)
    x0, y0, x1, y1 = (v * SS for v in box)
    r = max(0.0, radius * SS)
    if r <= 0:
        d.rectangle([x0, y0, x1 - 1, y1 - 1], fill=255)
    else:
        d.rounded_rectangle([x0, y0, x1 - 1, y1 - 1], radius=r, fill=255)
    return big.reduce(SS)


def render_skin(width, height, style="silver_blue", state="normal"):
    """RGB image of one button state; style is a preset name or SkinStyle."""
    st = get_style(style)
    look = st.look(state)
    bw = st.border_width
    r = st.radius
    assert r <= MARGIN and bw + 1 < MARGIN, "rounding must fit the nine-slice margin"
    size = (width, height)

    face = Image.new("RGB", size)
    fd = ImageDraw.Draw(face)
    for y in range(height):
        fd.line([(0, y), (width - 1, y)], fill=_face_row(look, y, height, bw))

    outer = _coverage(size, (0, 0, width, height), r)
    if st.hard_outside:
        outer = outer.point(lambda v: 255 if v >= 128 else 0)
    inner = _coverage(size, (bw, bw, width - bw, height - bw), max(0.0, r - bw))

    out = Image.new("RGB", size, tuple(st.outside))
    out = Image.composite(Image.new("RGB", size, tuple(look.border)), out, outer)

    if look.highlight > 0 or look.shade_bottom > 0:
        ring_in = _coverage(size, (bw + 1, bw + 1, width - bw - 1, height - bw - 1),
                            max(0.0, r - bw - 1))
        ring = Image.composite(Image.new("L", size, 0), inner, ring_in)
        if look.highlight > 0:
            # Only the upper part of the bevel is lit.
            lit = Image.new("L", size, 0)
            ld = ImageDraw.Draw(lit)
            for y in range(height):
                t = (y + 0.5) / height
                ld.line([(0, y), (width - 1, y)],
                        fill=int(round(255 * look.highlight * max(0.25, 1.0 - t))))
            m = Image.composite(lit, Image.new("L", size, 0), ring)
            face = Image.composite(Image.new("RGB", size, look.highlight_colour), face, m)
        if look.shade_bottom > 0:
            dark = Image.new("L", size, 0)
            dd = ImageDraw.Draw(dark)
            dd.line([(0, height - bw - 1), (width - 1, height - bw - 1)],
                    fill=int(round(255 * look.shade_bottom)))
            m = Image.composite(dark, Image.new("L", size, 0), ring)
            face = Image.composite(Image.new("RGB", size, (0, 0, 0)), face, m)

    out = Image.composite(face, out, inner)
    _check_stretchable(out)
    return out


def _check_stretchable(img):
    w, h = img.size
    if w <= 2 * MARGIN:
        return
    ref = img.crop((MARGIN, 0, MARGIN + 1, h)).tobytes()
    for x in range(MARGIN + 1, w - MARGIN):
        assert img.crop((x, 0, x + 1, h)).tobytes() == ref, "centre is not a plain vertical band"


def save_skin_set(directory, prefix, width, height, style="silver_blue"):
    """Write prefix_1.bmp (normal), _2 (hover), _3 (pressed) as 24-bit BMP."""
    paths = []
    for i in (1, 2, 3):
        p = os.path.join(directory, "%s_%d.bmp" % (prefix, i))
        render_skin(width, height, style, i).save(p, format="BMP")
        paths.append(p)
    return paths
