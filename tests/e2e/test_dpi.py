"""Kelvane and its designer on displays of 144 and 192 dpi (Wine's LogPixels): the window and every
control at their scaled places, texts whole and clear of each other, looks like the 96-dpi window
scaled; a window told it moved to a 192-dpi display lays itself out again."""
import sys
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import kvharness  # noqa: E402

# Twips of the main window's parts, from its form data.
CLIENT = (7485, 4725)
BUTTONS = {
    "Vacunar PC": (2160, 3000, 3135, 795),
    "Antivirus Gratis Nod32 Kaspersky AVG Norton Mc Affe y mas...": (1560, 4320, 5775, 315),
}
FLAGS = [(840, 4320, 615, 315), (120, 4320, 615, 315)]
LBL_INFO = (120, 960, 7095, 2175)
LBL_IDIOMA = (120, 4080, 1455, 255)
DESIGNER = "frmindex.frm - Kelvane Designer"
PAGE = "Kelvane - Theme File Selected : 20_collection.qsk , Style Selected : 20"
PAGE_CLIENT = (7020, 5580)
# Room for the page at 192 dpi with its frame; Wine's first start at a new resolution takes a while.
HIGH_DPI = dict(screen=(1600, 1200), start_timeout=240)


def half_even(v):
    return round(v)  # Python rounds halves to the even neighbour, as the program does


def px(twips, dpi):
    return half_even(twips * dpi / 1440)


def rect_px(r, dpi):
    return tuple(px(v, dpi) for v in r)


def as_tuple(c):
    r = c["rect"]
    return r["x"], r["y"], r["w"], r["h"]


def overlap(a, b):
    return a[0] < b[0] + b[2] and b[0] < a[0] + a[2] and a[1] < b[1] + b[3] and b[1] < a[1] + a[3]


def info_above_button(dpi):
    """The part of the welcome text's box above the large button (the box reaches under it)."""
    x, y, w, _ = rect_px(LBL_INFO, dpi)
    return x, y, w, px(BUTTONS["Vacunar PC"][1], dpi) - y


def dark(p):
    return max(p) < 130


def text_lines(img, box):
    """Runs of rows that hold dark text pixels inside a box of the image: (first row, last row) each."""
    x0, y0, w, h = box
    rows = [y for y in range(y0, min(y0 + h, img.size[1])) if any(dark(img.getpixel((x, y))) for x in range(x0, x0 + w))]
    runs = []
    for y in rows:
        if runs and y == runs[-1][1] + 1:
            runs[-1][1] = y
        else:
            runs.append([y, y])
    return runs


def layout_difference(at96, shot):
    """Mean colour difference of the shot brought down to 96 dpi and the 96-dpi shot, both softened so
    that anti-aliasing and letter shapes do not count and the places of things do (moving the 96-dpi
    picture by two pixels gives about 9)."""
    from PIL import Image, ImageChops, ImageFilter, ImageStat

    soft = ImageFilter.GaussianBlur(2)
    small = shot.resize(at96.size, Image.BOX)
    return sum(ImageStat.Stat(ImageChops.difference(at96.filter(soft), small.filter(soft))).mean) / 3


def side_by_side(name, scaled96, shot):
    from PIL import Image

    both = Image.new("RGB", (scaled96.size[0] + shot.size[0] + 10, max(scaled96.size[1], shot.size[1])), (255, 0, 255))
    both.paste(scaled96, (0, 0))
    both.paste(shot, (scaled96.size[0] + 10, 0))
    both.save(kvharness.WORK / "screenshots" / f"{name}.png")


class MainWindowAtHighDpi(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        with kvharness.KelvaneSession("dpi96") as s:
            s.move(2, 2)
            cls.at96 = s.screenshot("dpi96")
            cls.lines96 = text_lines(cls.at96, info_above_button(96))

    def check_window(self, s, dpi):
        info = s.probe("window-info", "Kelvane")
        client = (info["client"]["w"], info["client"]["h"])
        want = (749, 473) if dpi == 144 else (998, 630)
        self.assertLessEqual(abs(client[0] - want[0]), 1, client)
        self.assertLessEqual(abs(client[1] - want[1]), 1, client)
        self.assertEqual(client, (px(CLIENT[0], dpi), px(CLIENT[1], dpi)))

        children = s.children()
        rects = {}
        for c in children:
            rects.setdefault(c["text"], []).append(as_tuple(c))
        for text, twips in BUTTONS.items():
            self.assertEqual(rects[text], [rect_px(twips, dpi)], text)
        self.assertEqual(sorted(rects[""]), sorted(rect_px(r, dpi) for r in FLAGS))
        every = [as_tuple(c) for c in children]
        for i, a in enumerate(every):
            for b in every[i + 1:]:
                self.assertFalse(overlap(a, b), (a, b))
        return children

    def check_looks(self, s, dpi, name):
        s.move(2, 2)
        shot = s.screenshot(name)
        scaled96 = self.at96.resize(shot.size)
        side_by_side(name + "-beside-96", scaled96, shot)
        # The same picture at a finer grain: the same parts in the same places.
        self.assertLess(layout_difference(self.at96, shot), 7)

        # The welcome and the warning paragraphs whole: the text reaches as far down as at 96 dpi
        # scaled, less than half a line off, and ends clear of the large button (nothing runs under it).
        self.check_paragraphs(shot, dpi)
        # "Idioma" stays above the flags.
        x, y, w, _ = rect_px(LBL_IDIOMA, dpi)
        flags_top = px(FLAGS[0][1], dpi)
        idioma_lines = text_lines(shot, (x, y, w, flags_top - y))
        self.assertEqual(len(idioma_lines), 1, "the language caption is drawn, one line")
        self.assertLess(idioma_lines[-1][1], flags_top - 1)
        return shot

    def check_paragraphs(self, shot, dpi):
        s = dpi / 96
        lines = text_lines(shot, info_above_button(dpi))
        self.assertTrue(lines)
        self.assertLess(abs(lines[0][0] - self.lines96[0][0] * s), 6.5 * s, (lines, self.lines96))
        self.assertLess(abs(lines[-1][1] + 1 - (self.lines96[-1][1] + 1) * s), 6.5 * s, (lines, self.lines96))
        gaps = sum(1 for a, b in zip(lines, lines[1:]) if b[0] - a[1] > 8 * s)
        self.assertEqual(gaps, 1, lines)  # two paragraphs
        self.assertLess(lines[-1][1], px(BUTTONS["Vacunar PC"][1], dpi) - 4, lines)

    def test_144_dpi(self):
        with kvharness.KelvaneSession("dpi144", dpi=144, **HIGH_DPI) as s:
            self.check_window(s, 144)
            self.check_looks(s, 144, "dpi144")

    def test_192_dpi_and_back_from_a_move(self):
        with kvharness.KelvaneSession("dpi192", dpi=192, **HIGH_DPI) as s:
            self.check_window(s, 192)
            self.check_looks(s, 192, "dpi192")

        # At 96 dpi, told it moved to a 192-dpi display: the suggested rectangle is taken and the window
        # lays itself out as one started there.
        with kvharness.KelvaneSession("dpi-moved") as s:
            info = s.info
            frame_w = info["window"]["w"] - info["client"]["w"]
            frame_h = info["window"]["h"] - info["client"]["h"]
            x, y = 10, 10
            moved = s.probe("dpi-changed", "Kelvane", 192, x, y, 998 + frame_w, 630 + frame_h)
            # The page the probe lends the program for the message's rectangle goes back: a test that
            # sends many would otherwise see the program grow by it.
            self.assertTrue(moved["freed"], moved)
            s.wait_until(lambda: s.probe("window-info", "Kelvane")["client"]["w"] == 998, 15, "the new size")
            s.info = s.probe("window-info", "Kelvane")
            s.origin = (s.info["client_origin"]["x"], s.info["client_origin"]["y"])
            self.assertEqual((s.info["window"]["x"], s.info["window"]["y"]), (x, y))
            self.assertEqual((s.info["client"]["w"], s.info["client"]["h"]), (998, 630))
            for text, twips in BUTTONS.items():
                self.assertEqual(as_tuple(s.child(text)), rect_px(twips, 192), text)
            s.move(2, 2)
            moved = s.screenshot("dpi-moved")
            scaled96 = self.at96.resize(moved.size)
            side_by_side("dpi-moved-beside-96", scaled96, moved)
            self.assertLess(layout_difference(self.at96, moved), 7)
            self.check_paragraphs(moved, 192)


class DesignerAtHighDpi(unittest.TestCase):
    def form_shot(self, s, dpi, name):
        """The form inside the designer, from a screenshot: its buttons at their scaled places."""
        form = next(c for c in s.children() if c["class"] == "KelvaneControl" and c["rect"]["w"] == px(CLIENT[0], dpi))
        self.assertEqual(form["rect"]["h"], px(CLIENT[1], dpi))
        s.move(5, 5)
        x, y, w, h = as_tuple(form)
        return s.screenshot(name).crop((x, y, x + w, y + h))

    def test_page_at_144_and_192(self):
        import shutil

        work = kvharness.WORK / "dpi-designer-form"
        shutil.rmtree(work, ignore_errors=True)
        shutil.copytree(kvharness.ROOT / "resources", work, ignore=shutil.ignore_patterns("themes", "*.rc", "*.manifest"))
        args = [kvharness.windows_path(work / "frmindex.frm")]
        with kvharness.KelvaneSession("dpi-designer96", exe=kvharness.DESIGNER_EXE, args=args, title=DESIGNER) as s:
            form96 = self.form_shot(s, 96, "dpi-designer96")
        self.assertGreater(len(form96.getcolors(1 << 16) or ()), 16, "the form is drawn at 96 dpi")
        for dpi in (144, 192):
            with self.subTest(dpi=dpi), kvharness.KelvaneSession(f"dpi-designer{dpi}", exe=kvharness.DESIGNER_EXE,
                                                                  args=args, title=DESIGNER, dpi=dpi,
                                                                  **HIGH_DPI) as s:
                # The form looks like the one at 96 dpi, at a finer grain.
                form = self.form_shot(s, dpi, f"dpi-designer{dpi}")
                side_by_side(f"dpi-designer{dpi}-beside-96", form96.resize(form.size), form)
                self.assertLess(layout_difference(form96, form), 7)
                autorun = rect_px(BUTTONS["Vacunar PC"], dpi)
                s.tap(autorun[0] + autorun[2] // 2, autorun[1] + autorun[3] // 2)
                s.key("F4")
                s.wait_until(lambda: s.x_window_shown(PAGE), 30, "the style page")
                page = s.probe("window-info", PAGE)
                self.assertEqual((page["client"]["w"], page["client"]["h"]),
                                 (px(PAGE_CLIENT[0], dpi), px(PAGE_CLIENT[1], dpi)))
                if dpi == 144:
                    self.assertEqual((page["client"]["w"], page["client"]["h"]), (702, 558))
                children = s.children(PAGE)
                folder = next(c for c in children if c["class"] == "Edit")
                files = next(c for c in children if c["class"] == "ListBox")
                self.assertEqual(as_tuple(folder), rect_px((120, 240, 6735, 285), dpi))
                self.assertEqual(as_tuple(files), rect_px((120, 840, 6735, 1005), dpi))
                self.assertEqual(files["items"][19], "20_collection.qsk")

                # The preview cells show whole styles: each cell of the first row has its style's right
                # border at its right edge, which a style cut at the wrong scale would leave white.
                def edges(shot):
                    for k in range(4):
                        cell = rect_px((135 + 120 + k * 1385, 2280 + 120, 1335, 300), dpi)
                        right = cell[0] + cell[2]
                        mid = cell[1] + cell[3] // 2
                        yield k, [shot.getpixel((x, mid)) for x in range(right - 4, right)]

                def bordered(edge):
                    return any(max(p) < 200 for p in edge)

                # The page paints its cells after it shows.
                shot = s.screenshot_when(f"dpi-page{dpi}", lambda shot: all(bordered(e) for _, e in edges(shot)),
                                         window=page)
                for k, edge in edges(shot):
                    self.assertTrue(bordered(edge), (k, edge))
                s.probe("close", PAGE)
                s.wait_until(lambda: not s.x_window_shown(PAGE), 15, "the page to close")


if __name__ == "__main__":
    kvharness.main()
