#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "platform/base/errors.h"
#include "platform/gfx/gdi.h"
#include "platform/gfx/picture.h"
#include "platform/os/eventloop.h"
#include "platform/os/headless/headless.h"
#include "skin/stretchskin.h"
#include "skin/waitbusy.h"
#include "surface_fixture.h"

namespace kv {
namespace {

constexpr Colour kWhite = Rgb(255, 255, 255);
constexpr Colour kGrey = Rgb(152, 152, 152);

using testing::kSentinel;
using testing::Surface;

// A 20 x 20 px skin (299 x 299 twips) cut by 67-twip margins: at 15 twips per pixel the pieces are
// columns and rows 0-3 | 4-14 | 15-19, each piece one colour.
using Pieces = Colour[3][3];
PictureRef NinePieceSkin(const Pieces& c) {
  PixelBuffer px(20, 20);
  auto band = [](int v) { return v < 4 ? 0 : v < 15 ? 1 : 2; };
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x) px.Set(x, y, c[band(y)][band(x)]);
  return Picture::FromPixels(px);
}

const Pieces kDistinct = {
    {Rgb(200, 30, 30), Rgb(30, 200, 30), Rgb(30, 30, 200)},
    {Rgb(200, 200, 30), Rgb(30, 200, 200), Rgb(120, 30, 200)},
    {Rgb(90, 60, 30), Rgb(30, 60, 90), Rgb(60, 90, 30)},
};

struct Args {
  int32_t mx, my, w, h;
};

Args Stretch(const PictureRef& pic, Handle dc, Args a, bool smooth, Colour background = kSysButtonFace) {
  const SkinFit fit = StretchSkin(pic, dc, SkinFit{a.mx, a.my, a.w, a.h}, smooth, background);
  return {fit.marginX, fit.marginY, fit.width, fit.height};
}

// The fit alone, nothing drawn: it must settle on what the stretch settles on.
Args Fit(const PictureRef& pic, Args a, bool smooth) {
  const SkinFit fit = FitSkin(pic, SkinFit{a.mx, a.my, a.w, a.h}, smooth);
  return {fit.marginX, fit.marginY, fit.width, fit.height};
}

// Width 1500 x Height 600 twips with 67-twip margins is 100 x 40 px. Corners at columns 0-3 and
// 96-99, the stretched edge and centre at 4-94 (px(1371) = 91 wide) and column 95 left to the fill;
// rows likewise: 0-3, 4-34, gap 35, 36-39.
int ColumnBand(int x) { return x < 4 ? 0 : x < 95 ? 1 : x == 95 ? -1 : 2; }
int RowBand(int y, bool gap = true) { return y < 4 ? 0 : y < 35 ? 1 : y == 35 ? (gap ? -1 : 1) : 2; }

TEST(StretchSkin, EveryPixelComesFromItsPieceOrTheFill) {
  // Height 604: the centre is px(475) = 32 rows, the 5 extra twips closing the gap at row 35.
  for (const int32_t height : {600, 604}) {
    Surface dst(104, 44);
    const Args out = Stretch(NinePieceSkin(kDistinct), dst.dc(), {67, 67, 1500, height}, false);
    EXPECT_EQ(out.mx, 67);
    EXPECT_EQ(out.my, 67);
    for (int y = 0; y < 44; ++y)
      for (int x = 0; x < 104; ++x) {
        Colour want = kSentinel;
        if (x < 100 && y < 40) {
          const int cb = ColumnBand(x), rb = RowBand(y, height == 600);
          want = cb < 0 || rb < 0 ? kWhite : kDistinct[rb][cb];
        }
        ASSERT_EQ(dst.at(x, y), want) << "height " << height << " (" << x << ", " << y << ")";
      }
  }
}

// Key-coloured skin areas (the top-left corner and the centre here) and the gaps between pieces:
// with a white key neither the skin's key areas nor the white fill reach the destination; with any
// other key the key areas come out white, like the gaps.
TEST(StretchSkin, KeyColourDecidesWhatTheFillShows) {
  const struct {
    Colour key, keyAreas, gaps;
  } cases[] = {
      {kWhite, kSentinel, kSentinel},
      {kGrey, kWhite, kWhite},
  };
  for (const auto& c : cases) {
    Pieces p;
    for (int r = 0; r < 3; ++r)
      for (int col = 0; col < 3; ++col) p[r][col] = kDistinct[r][col];
    p[0][0] = p[1][1] = c.key;
    Surface dst(100, 40);
    Stretch(NinePieceSkin(p), dst.dc(), {67, 67, 1500, 600}, false);
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 100; ++x) {
        const int cb = ColumnBand(x), rb = RowBand(y);
        const Colour want = cb < 0 || rb < 0                               ? c.gaps
                            : (rb == 0 && cb == 0) || (rb == 1 && cb == 1) ? c.keyAreas
                                                                           : kDistinct[rb][cb];
        ASSERT_EQ(dst.at(x, y), want) << std::hex << c.key << " at (" << std::dec << x << ", " << y << ")";
      }
  }
}

// Smooth pieces: uniform key areas reach the work bitmap unchanged and are left out of the final
// copy; the blends along their borders are drawn.
TEST(StretchSkin, SmoothPiecesKeepUniformKeyAreasTransparent) {
  const Colour X = Rgb(30, 90, 200);
  const Pieces p = {{kGrey, kGrey, kGrey}, {kGrey, X, kGrey}, {kGrey, kGrey, kGrey}};
  Surface dst(100, 40);
  Stretch(NinePieceSkin(p), dst.dc(), {67, 67, 1500, 600}, true);
  EXPECT_EQ(dst.at(0, 0), kSentinel);
  EXPECT_EQ(dst.at(50, 1), kSentinel);   // top edge, all key colour
  EXPECT_EQ(dst.at(97, 20), kSentinel);  // right edge
  EXPECT_EQ(dst.at(50, 20), X);
  // The centre's last block (columns 87-94) runs from X toward the grey beyond it: 7/8 of the way.
  EXPECT_EQ(dst.at(87, 20), X);
  EXPECT_EQ(dst.at(94, 20), Rgb(137, 144, 158));
  EXPECT_EQ(dst.at(95, 20), kWhite);  // the gap keeps the fill
}

// The smooth copy marks SubBusy only while it runs: left set, the next press or draw of a button
// would wait out its 2 seconds.
TEST(StretchSkin, SmoothCutsLeaveSubBusyClear) {
  for (const bool smooth : {true, false}) {
    headless::Reset();
    headless::SetAutoAdvance(7);
    SubBusy = false;
    Surface dst(100, 40);
    Stretch(NinePieceSkin(kDistinct), dst.dc(), {67, 67, 1500, 600}, smooth);
    EXPECT_FALSE(SubBusy) << smooth;
    const uint32_t start = backend::TimeGetTime();
    WaitBusy(kBusyWaitSeconds, BusyFlag::kDrawing);
    EXPECT_EQ(headless::DoEventsPasses(), 1) << smooth;
    EXPECT_LT(backend::TimeGetTime() - start, 2000u) << smooth;
    SubBusy = false;
  }
  headless::Reset();
}

// The table of pieces: rows and columns are the borders and the stretched middle, each position
// and size rounded on its own; a display of 144 dpi widens the borders, the picture is cut the same.
TEST(StretchSkin, PiecesFollowTheBordersAndTheDisplay) {
  const SkinFit fit{67, 67, 1500, 600};
  const struct {
    double tpp;
    int r, c;
    SkinPiece want;
  } cases[] = {
      {15, 0, 0, {0, 0, 4, 4, 0, 0, 4, 4}},
      {15, 0, 1, {4, 0, 91, 4, 4, 0, 11, 4}},  // px(1371) = 91: column 95 is left to the fill
      {15, 0, 2, {96, 0, 4, 4, 16, 0, 4, 4}},
      {15, 1, 0, {0, 4, 4, 31, 0, 4, 4, 11}},
      {15, 1, 1, {4, 4, 91, 31, 4, 4, 11, 11}},
      {15, 2, 2, {96, 36, 4, 4, 16, 16, 4, 4}},
      {10, 0, 0, {0, 0, 7, 7, 0, 0, 4, 4}},
      {10, 0, 1, {7, 0, 137, 7, 4, 0, 11, 4}},
      {10, 2, 1, {7, 53, 137, 7, 4, 16, 11, 4}},
      {0, 0, 2, {96, 0, 4, 4, 16, 0, 4, 4}},  // no display scale: 15 twips a pixel
  };
  for (const auto& c : cases) {
    const SkinPiece got = CutSkinPieces(fit, 300, 300, c.tpp)[c.r][c.c];
    const SkinPiece& w = c.want;
    EXPECT_EQ(
        (std::vector<int32_t>{got.xDest, got.yDest, got.wDest, got.hDest, got.xSrc, got.ySrc, got.wSrc, got.hSrc}),
        (std::vector<int32_t>{w.xDest, w.yDest, w.wDest, w.hDest, w.xSrc, w.ySrc, w.wSrc, w.hSrc}))
        << c.tpp << " [" << c.r << "][" << c.c << "]";
  }
  EXPECT_THROW(CutSkinPieces({1, 60, std::numeric_limits<int32_t>::max(), 300}, 300, 300, 15), RuntimeError);
}

TEST(StretchSkin, DefaultsAndMarginLimitsAreWrittenBack) {
  const struct {
    int32_t hmW, hmH;  // natural size in HIMETRIC
    Args in, out;
  } cases[] = {
      // picW 900, picH 300: 300 - 2 * 120 = 60 is not more than 300 / 5; 119 leaves 62.
      {1588, 530, {150, 150, 1500, 600}, {150, 119, 1500, 600}},
      // picW 150: 150 - 120 = 30 equals 150 / 5.
      {265, 530, {60, 60, 1500, 600}, {59, 60, 1500, 600}},
      {1588, 530, {0, 33, 1500, 600}, {60, 60, 1500, 600}},
      {1588, 530, {-5, 200, 1500, 600}, {60, 60, 1500, 600}},
      {1588, 530, {60, 60, 0, 77}, {60, 60, 1000, 300}},
      {1588, 530, {60, 60, -3, 5000}, {60, 60, 1000, 300}},
      {1588, 530, {60, 60, 500, -20}, {60, 60, 500, -20}},  // only Width brings the default Height
      // A huge margin ends where single steps would: 900 - 2 * 359 = 182 > 180.
      {1588, 530, {1000000, 60, 1500, 600}, {359, 60, 1500, 600}},
      // Odd sizes end where the loop would as well: picW -567 needs -567 - 2 * m > -113.4.
      {-1000, 0, {60, 60, 1500, 600}, {-227, -1, 1500, 600}},
  };
  for (const auto& c : cases) {
    Surface dst(8, 8);
    const PictureRef pic = Picture::NonBitmap(kPicMetafile, c.hmW, c.hmH);
    for (const Args& out : {Stretch(pic, dst.dc(), c.in, false), Fit(pic, c.in, false)}) {
      EXPECT_EQ(out.mx, c.out.mx) << c.hmW << " x " << c.hmH << ", margin " << c.in.mx;
      EXPECT_EQ(out.my, c.out.my) << c.hmW << " x " << c.hmH << ", margin " << c.in.my;
      EXPECT_EQ(out.w, c.out.w);
      EXPECT_EQ(out.h, c.out.h);
    }
  }
  // The same limit on a real bitmap: 10 px wide is 150 twips.
  PixelBuffer narrow(10, 40);
  Surface dst(8, 8);
  EXPECT_EQ(Stretch(Picture::FromPixels(narrow), dst.dc(), {60, 60, 1500, 600}, true).mx, 59);
  SubBusy = false;
}

// Without a bitmap to copy from the result is the filled work bitmap: white, or black where the
// fill cannot run (a black boundary, a bitmap under 2 px).
TEST(StretchSkin, WithoutASourceBitmapTheFillIsDrawn) {
  const struct {
    PictureRef pic;
    bool smooth;
    Colour background;
    int32_t w, h;
    Colour fill;
    int pxW, pxH;
  } cases[] = {
      {Picture::NonBitmap(kPicIcon, 1000, 1000), false, kSysButtonFace, 1500, 600, kWhite, 100, 40},
      {Picture::NonBitmap(kPicMetafile, 1000, 1000), true, Rgb(240, 240, 240), 1500, 600, kWhite, 100, 40},
      {Picture::Empty(), false, kSysButtonFace, 1500, 600, kWhite, 100, 40},
      {Picture::NonBitmap(kPicIcon, 1000, 1000), false, Rgb(0, 0, 0), 1500, 600, Rgb(0, 0, 0), 100, 40},
      {Picture::NonBitmap(kPicIcon, 1000, 1000), false, kSysButtonFace, 15, 600, Rgb(0, 0, 0), 1, 40},
      {Picture::NonBitmap(kPicIcon, 1000, 1000), true, kSysButtonFace, 0, 0, kWhite, 67, 20},
      {Picture::NonBitmap(kPicIcon, 1000, 1000), false, kSysButtonFace, 500, -20, kSentinel, 0, 0},
  };
  for (const auto& c : cases) {
    Surface dst(110, 45);
    Stretch(c.pic, dst.dc(), {60, 60, c.w, c.h}, c.smooth, c.background);
    for (int y = 0; y < 45; ++y)
      for (int x = 0; x < 110; ++x)
        ASSERT_EQ(dst.at(x, y), x < c.pxW && y < c.pxH ? c.fill : kSentinel)
            << c.w << " x " << c.h << " at (" << x << ", " << y << ")";
  }
  SubBusy = false;
}

struct Failure {
  const char* what;
  PictureRef pic;
  Args in;
  bool smooth;
  int error;  // 0: returns normally without drawing
};

std::vector<Failure> Failures() {
  PixelBuffer skin(20, 20);
  skin.Fill(Rgb(10, 20, 30));
  PictureRef lost = Picture::FromPixels(skin);
  gdi::DeleteObject(lost->handle());  // its description can no longer be read
  const int32_t big = std::numeric_limits<int32_t>::max();
  return {
      {"no picture", nullptr, {60, 60, 1500, 600}, true, kErrObjectRequired},
      {"2 * MarginX", Picture::FromPixels(skin), {1 << 30, 60, 1500, 600}, false, kErrOverflow},
      {"natural size", Picture::NonBitmap(kPicMetafile, 4000000, 100), {60, 60, 1500, 600}, false, kErrOverflow},
      {"Width - 2 * MarginX + 5", Picture::FromPixels(skin), {1, 60, big, 0}, false, kErrOverflow},
      {"16-bit narrowing", Picture::FromPixels(skin), {60, 60, 600000, 15}, true, kErrOverflow},
      {"unreadable bitmap", lost, {60, 60, 1500, 600}, false, 0},
  };
}

TEST(StretchSkin, FailuresGiveEveryObjectBackAndDrawNothing) {
  Surface dst(30, 30);
  const std::vector<Colour> untouched = dst.all();
  for (const Failure& f : Failures()) {
    const size_t before = gdi::LiveObjectCount();
    int raised = 0;
    try {
      Stretch(f.pic, dst.dc(), f.in, f.smooth);
    } catch (const RuntimeError& e) {
      raised = e.number();
    }
    EXPECT_EQ(raised, f.error) << f.what;
    EXPECT_EQ(gdi::LiveObjectCount(), before) << f.what;
    EXPECT_EQ(dst.all(), untouched) << f.what;
    // A fit made first raises what the stretch would, so a caller can draw later without a surprise.
    raised = 0;
    try {
      Fit(f.pic, f.in, f.smooth);
    } catch (const RuntimeError& e) {
      raised = e.number();
    }
    EXPECT_EQ(raised, f.error) << "fit: " << f.what;
  }
  // The narrowing belongs to the smooth path only.
  PixelBuffer skin(20, 20);
  EXPECT_NO_THROW(Stretch(Picture::FromPixels(skin), dst.dc(), {60, 60, 600000, 15}, false));
  SubBusy = false;
}

TEST(StretchSkin, ThousandsOfCallsLeaveNoObjectBehind) {
  Surface dst(100, 40);
  const PictureRef skin = NinePieceSkin(kDistinct);
  const PictureRef icon = Picture::NonBitmap(kPicIcon, 1000, 1000);
  const std::vector<Failure> failures = Failures();
  const size_t start = gdi::LiveObjectCount();
  for (int n = 0; n < 3000; ++n) {
    try {
      switch (n % 4) {
        case 0: Stretch(skin, dst.dc(), {67, 67, 1500, 600}, true); break;
        case 1: Stretch(skin, dst.dc(), {67, 67, 1500, 600}, false); break;
        case 2: Stretch(icon, dst.dc(), {67, 67, 900, 300}, n % 8 == 2); break;
        default: {
          const Failure& f = failures[(n / 4) % failures.size()];
          Stretch(f.pic, dst.dc(), f.in, f.smooth);
        }
      }
    } catch (const RuntimeError&) {
    }
    ASSERT_EQ(gdi::LiveObjectCount(), start) << "call " << n;
  }
  BitmapDesc desc;
  EXPECT_NE(gdi::GetObjectA(skin->handle(), static_cast<int>(sizeof desc), &desc), 0) << "the picture keeps its bitmap";
  SubBusy = false;
}

}  // namespace
}  // namespace kv
