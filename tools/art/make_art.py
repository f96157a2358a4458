#!/usr/bin/env python3
"""Regenerate every picture the window uses.

    python3 tools/art/make_art.py resources/images [--style NAME]

Deterministic: no randomness, so reruns give byte-identical files.
"""

import argparse
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import backdrop  # noqa: E402
import icons  # noqa: E402
import skins  # noqa: E402
import smallart  # noqa: E402
from draw import KEY, save_gif_keyed  # noqa: E402

DEFAULT_STYLE = "silver_blue"

SCALES = ((1.5, "150"), (2, "200"))

# Button picture sizes are fixed by the window layout.
BUTTONS = (
    ("autorun", 209, 53),
    ("antivirus", 385, 21),
    ("english", 41, 21),
    ("spanish", 41, 21),
)


def _check_keyed(img, name):
    # The loader takes its key from the top-left pixel.
    px = img.load()
    w, h = img.size
    inside = [(x, y) for y in range(h) for x in range(w) if px[x, y] == KEY]
    assert inside, name
    assert px[0, 0] == KEY, name


def main(argv):
    ap = argparse.ArgumentParser(description="Regenerate the window pictures.")
    ap.add_argument("output_dir")
    ap.add_argument("--style", default=DEFAULT_STYLE, choices=sorted(skins.STYLES),
                    help="button skin preset (default %(default)s)")
    args = ap.parse_args(argv[1:])
    out = args.output_dir
    os.makedirs(out, exist_ok=True)

    def p(name):
        return os.path.join(out, name)

    backdrop.save(p("backdrop.jpg"))
    icons.save_icon(p("kelvane.ico"))
    icons.save_cursor(p("hand.cur"))

    for name, img in (
        ("computer.gif", smallart.computer()),
        ("globe.gif", smallart.globe()),
        ("flag_uk.gif", smallart.flag_uk()),
        ("flag_es.gif", smallart.flag_es()),
    ):
        _check_keyed(img, name)
        save_gif_keyed(img, p(name))

    for prefix, w, h in BUTTONS:
        skins.save_skin_set(out, prefix, w, h, args.style)

    # Larger displays: the same pictures drawn at 1.5 and 2 times their size, named <name>_150 and
    # <name>_200; the program takes them where a display needs exactly that size.
    for scale, suffix in SCALES:
        backdrop.save(p("backdrop_%s.jpg" % suffix), scale)
        for name, img in (
            ("computer", smallart.computer(scale)),
            ("globe", smallart.globe(scale)),
            ("flag_uk", smallart.flag_uk(scale)),
            ("flag_es", smallart.flag_es(scale)),
        ):
            file = "%s_%s.gif" % (name, suffix)
            _check_keyed(img, file)
            save_gif_keyed(img, p(file))

    for name in sorted(os.listdir(out)):
        print("%-18s %6d bytes" % (name, os.path.getsize(p(name))))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
