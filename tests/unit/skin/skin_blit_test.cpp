#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/base/errors.h"
#include "platform/gfx/gdi.h"
#include "platform/gfx/units.h"
#include "skin/keycolour.h"
#include "skin/smoothstretch.h"
#include "skin/waitbusy.h"
#include "surface_fixture.h"

namespace kv {
namespace {

constexpr Colour kMagenta = Rgb(255, 0, 255);

using testing::kSentinel;
using testing::Surface;

TEST(GetKeyColor, TopLeftPixelMustBeACandidateElseMagenta) {
  const struct {
    Colour topLeft, key;
  } cases[] = {
      {Rgb(152, 152, 152), Rgb(152, 152, 152)},
      {Rgb(10, 20, 30), kMagenta},
      {Rgb(255, 149, 255), Rgb(255, 149, 255)},
      {Rgb(148, 34, 158), Rgb(148, 34, 158)},
      {Rgb(177, 184, 194), Rgb(177, 184, 194)},
      {Rgb(255, 0, 0), Rgb(255, 0, 0)},
      {Rgb(0, 0, 0), Rgb(0, 0, 0)},
      {Rgb(255, 255, 255), Rgb(255, 255, 255)},
      {Rgb(255, 0, 255), kMagenta},
      {Rgb(0, 0, 255), kMagenta},  // blue, not red: byte order
      {Rgb(177, 184, 195), kMagenta},
  };
  for (const auto& c : cases) {
    Surface s(3, 2, Rgb(255, 255, 255));
    s.set(0, 0, c.topLeft);
    EXPECT_EQ(GetKeyColor(s.dc()), c.key) << std::hex << c.topLeft;
  }
}

TEST(GetKeyColor, UnreadableContextGivesMagenta) {
  EXPECT_EQ(GetKeyColor(0), kMagenta);
  Surface empty(0, 0);
  EXPECT_EQ(GetKeyColor(empty.dc()), kMagenta);
  Handle gone = gdi::CreateCompatibleDC(0);
  gdi::DeleteDC(gone);
  EXPECT_EQ(GetKeyColor(gone), kMagenta);
}

// Enlarging one source pixel: one block, starting exactly at the source colour and moving toward the
// right and lower neighbours without reaching them; halves go to the even neighbour (15.5 -> 16).
TEST(SmoothStretchBlt, EnlargesOnePixelIntoABlendedBlock) {
  Surface src(2, 2);
  src.set(0, 0, Rgb(30, 60, 90));
  src.set(1, 0, Rgb(90, 0, 210));
  src.set(0, 1, Rgb(1, 120, 30));
  src.set(1, 1, Rgb(60, 180, 150));
  Surface dst(5, 4);
  SmoothStretchBlt(src.dc(), 0, 0, 1, 1, 3, 2, 1, 1, dst.dc());

  const Colour S = kSentinel;
  const std::vector<Colour> expected = {
      S,
      S,
      S,
      S,
      S,  //
      S,
      Rgb(30, 60, 90),
      Rgb(50, 40, 130),
      Rgb(70, 20, 170),
      S,  // 2/3 of the way in the third column
      S,
      Rgb(16, 90, 60),
      Rgb(36, 90, 100),
      Rgb(55, 90, 140),
      S,  //
      S,
      S,
      S,
      S,
      S,
  };
  EXPECT_EQ(dst.all(), expected);
}

// Block j ends before column RoundHalfEven(WDest / WSrc * (j + 1)); its first pixel is its source pixel.
TEST(SmoothStretchBlt, BlockBoundariesAndReduction) {
  const struct {
    int wSrc, wDest;
    std::vector<int> reds;  // destination columns; the source's column x has red 40 * x + 10
  } cases[] = {
      // 4 -> 6: blocks of 2, 1, 1, 2 columns; the second column of a block is halfway to the next.
      {4, 6, {10, 30, 50, 90, 130, 130}},
      // 6 -> 3: x1 = 0, 1, 2, 2, 2, 3: source columns 1, 2 and 5 only, no averaging.
      {6, 3, {50, 90, 210}},
      // 2 -> 5: x1 = 2 (2.5), 5.
      {2, 5, {10, 30, 50, 50, 50}},
  };
  for (const auto& c : cases) {
    // Exactly as wide as the rectangle: the last block's right neighbour repeats the edge pixel.
    Surface src(c.wSrc, 1);
    for (int x = 0; x < c.wSrc; ++x) src.set(x, 0, Rgb(40 * x + 10, 7, 200));
    Surface dst(c.wDest + 1, 1);
    SmoothStretchBlt(src.dc(), 0, 0, static_cast<int16_t>(c.wSrc), 1, static_cast<int16_t>(c.wDest), 1, 0, 0, dst.dc());
    for (int x = 0; x < c.wDest; ++x)
      EXPECT_EQ(dst.at(x, 0), Rgb(c.reds[x], 7, 200)) << c.wSrc << " -> " << c.wDest << " column " << x;
    EXPECT_EQ(dst.at(c.wDest, 0), kSentinel);
  }
}

// Neighbours beyond the surface repeat the edge pixel instead of fading toward black.
TEST(SmoothStretchBlt, EdgeOfTheSurfaceRepeatsItsPixels) {
  Surface src(2, 2);
  const Colour c00 = Rgb(200, 10, 10), c10 = Rgb(10, 200, 10), c01 = Rgb(10, 10, 200), c11 = Rgb(250, 250, 250);
  src.set(0, 0, c00);
  src.set(1, 0, c10);
  src.set(0, 1, c01);
  src.set(1, 1, c11);
  Surface dst(4, 4);
  SmoothStretchBlt(src.dc(), 0, 0, 2, 2, 4, 4, 0, 0, dst.dc());
  EXPECT_EQ(dst.at(1, 0), Rgb(105, 105, 10));  // inside: halfway to the right neighbour
  EXPECT_EQ(dst.at(3, 0), c10);
  EXPECT_EQ(dst.at(0, 3), c01);
  EXPECT_EQ(dst.at(3, 3), c11);
  EXPECT_EQ(dst.at(2, 3), c11);
  EXPECT_EQ(dst.at(3, 1), Rgb(130, 225, 130));  // down the right edge: halfway c10 -> c11
}

TEST(SmoothStretchBlt, EmptyRectanglesAndNoSourceDrawNothingAndLeaveSubBusyClear) {
  Surface src(4, 4, Rgb(9, 9, 9));
  Surface dst(6, 6);
  const Handle deleted = [] {
    Handle h = gdi::CreateCompatibleDC(0);
    gdi::DeleteDC(h);
    return h;
  }();
  const struct {
    Handle source;
    int16_t wSrc, hSrc, wDest, hDest;
  } cases[] = {
      {src.dc(), 0, 2, 4, 4},  {src.dc(), 2, 0, 4, 4}, {src.dc(), -2, 2, 4, 4},
      {src.dc(), 2, -1, 4, 4}, {src.dc(), 2, 2, 0, 4}, {src.dc(), 2, 2, 4, 0},
      {src.dc(), 2, 2, -4, 4}, {0, 2, 2, 4, 4},        {deleted, 2, 2, 4, 4},
  };
  for (const auto& c : cases) {
    SubBusy = false;
    SmoothStretchBlt(c.source, 0, 0, c.wSrc, c.hSrc, c.wDest, c.hDest, 1, 1, dst.dc());
    EXPECT_FALSE(SubBusy);
    EXPECT_EQ(dst.all(), std::vector<Colour>(36, kSentinel))
        << c.wSrc << "x" << c.hSrc << " -> " << c.wDest << "x" << c.hDest;
  }
  SubBusy = false;
}

// The smooth copy the slow way: one context call per pixel, every step through the 16-bit
// conversions and skipped when it fails, source reads clamped to the surface.
void PixelByPixelSmoothStretch(Handle s, int16_t XSrc, int16_t YSrc, int16_t WSrc, int16_t HSrc, int16_t WDest,
                               int16_t HDest, int16_t XDest, int16_t YDest, Handle d) {
  const PixelBuffer* sb = gdi::BufferOf(s);
  auto read = [&](int x, int y, int32_t& c) {
    TryStep([&] {
      const int cx = CInt(x), cy = CInt(y);
      c = static_cast<int32_t>(
          gdi::GetPixel(s, std::clamp(cx, 0, sb->width() - 1), std::clamp(cy, 0, sb->height() - 1)));
    });
  };
  int32_t c00 = 0, c10 = 0, c01 = 0, c11 = 0;
  int16_t y0 = 0, y1 = 0, x0 = 0, x1 = 0, dx = 0, dy = 0;
  for (int i = 0; i <= HSrc - 1; ++i) {
    y0 = y1;
    TryStep([&] { y1 = CInt(static_cast<double>(HDest) / HSrc * (i + 1)); });
    x1 = 0;
    for (int j = 0; j <= WSrc - 1; ++j) {
      x0 = x1;
      TryStep([&] { x1 = CInt(static_cast<double>(WDest) / WSrc * (j + 1)); });
      read(XSrc + j, YSrc + i, c00);
      read(XSrc + j + 1, YSrc + i, c10);
      read(XSrc + j, YSrc + i + 1, c01);
      read(XSrc + j + 1, YSrc + i + 1, c11);
      const int32_t c[4] = {c00, c10, c01, c11};
      int ch[4][3];
      for (int n = 0; n < 4; ++n) {
        ch[n][0] = c[n] % 256;
        ch[n][1] = (c[n] / 256) % 256;
        ch[n][2] = (c[n] / 65536) % 256;
      }
      TryStep([&] { dx = CInt(x1 - x0); });
      TryStep([&] { dy = CInt(y1 - y0); });
      for (int k = 0; k <= dy - 1; ++k) {
        int L[3], R[3];
        for (int q = 0; q < 3; ++q) {
          L[q] = CInt(ch[0][q] + static_cast<double>(ch[2][q] - ch[0][q]) / dy * k);
          R[q] = CInt(ch[1][q] + static_cast<double>(ch[3][q] - ch[1][q]) / dy * k);
        }
        for (int l = 0; l <= dx - 1; ++l) {
          int v[3];
          for (int q = 0; q < 3; ++q) v[q] = CInt(L[q] + static_cast<double>(R[q] - L[q]) / dx * l);
          TryStep([&] {
            const int px = CInt(CInt(XDest + x0) + l), py = CInt(CInt(YDest + y0) + k);
            gdi::SetPixel(d, px, py, static_cast<Colour>(v[0] + 256 * v[1] + 65536 * v[2]));
          });
        }
      }
    }
  }
}

void Scribble(Surface& s, uint32_t seed, bool twoTone) {
  for (int y = 0; y < s.buffer().height(); ++y)
    for (int x = 0; x < s.buffer().width(); ++x) {
      seed = seed * 1664525u + 1013904223u;
      const Colour c = twoTone ? ((seed >> 28) & 1 ? Rgb(240, 20, 90) : Rgb(17, 200, 255)) : (seed >> 8) & 0xFFFFFF;
      s.set(x, y, c);
    }
}

// The buffer-based copy against the pixel-by-pixel one: offsets, clipping, ratios with halves,
// sources off the surface, 16-bit overflow of positions, and a copy within one surface.
TEST(SmoothStretchBlt, MatchesThePixelByPixelCopy) {
  const struct {
    int srcW, srcH, dstW, dstH;
    int16_t xs, ys, ws, hs, wd, hd, xd, yd;
    bool twoTone;
  } cases[] = {
      {5, 4, 20, 14, 0, 0, 5, 4, 17, 11, 1, 2, false},
      {13, 9, 6, 5, 0, 0, 13, 9, 5, 4, 0, 0, false},
      {7, 3, 8, 6, 0, 0, 7, 3, 10, 7, -3, 2, false},
      {9, 9, 30, 30, 2, 3, 6, 5, 27, 23, 0, 0, true},
      {8, 8, 12, 12, -2, -1, 5, 4, 11, 9, 0, 0, false},
      {6, 6, 12, 12, 3, 3, 6, 6, 12, 12, 0, 0, false},
      {4, 4, 12, 12, 0, 0, 4, 4, 6, 10, 0, 0, true},
      {4, 4, 12, 12, 0, 0, 2, 2, 5, 3, 4, 4, false},
      {4, 4, 8, 8, 0, 0, 3, 2, 8, 8, 32765, 0, false},
      {6, 6, 10, 10, 32764, 0, 6, 4, 10, 7, 0, 0, false},
      {6, 6, 10, 10, 0, 32766, 5, 3, 9, 9, 0, 0, true},
      {5, 5, 40, 4, 0, 0, 5, 1, 37, 4, 0, 0, false},
      {3, 3, 8, 8, 0, 0, 3, 3, -6, 5, 0, 0, false},
      {40, 2, 13, 2, 0, 0, 40, 2, 13, 2, 0, 0, false},
      // Reductions whose reads leave 16 bits part of the way: later blocks keep the last values read.
      {8, 8, 12, 12, 31500, 0, 2000, 12, 10, 9, 1, -2, false},
      {8, 8, 12, 12, 2, 32740, 50, 60, 9, 11, 0, 1, true},
      // ... on a surface wide enough that the last values read differ from block to block.
      {32800, 3, 7, 8, 32000, 32766, 1000, 4, 10, 8, 1, -2, false},
      {32800, 3, 8, 8, 31990, 0, 900, 3, 6, 5, 0, 0, false},
  };
  for (const auto& c : cases) {
    Surface src(c.srcW, c.srcH);
    Scribble(src, 7u + c.srcW * 31u + c.xd, c.twoTone);
    Surface fast(c.dstW, c.dstH), slow(c.dstW, c.dstH);
    SmoothStretchBlt(src.dc(), c.xs, c.ys, c.ws, c.hs, c.wd, c.hd, c.xd, c.yd, fast.dc());
    PixelByPixelSmoothStretch(src.dc(), c.xs, c.ys, c.ws, c.hs, c.wd, c.hd, c.xd, c.yd, slow.dc());
    EXPECT_EQ(fast.all(), slow.all()) << c.ws << "x" << c.hs << " -> " << c.wd << "x" << c.hd << " at " << c.xd << ","
                                      << c.yd;
  }
  // Source and destination the same surface, overlapping: later blocks read what earlier ones wrote.
  Surface a(10, 10), b(10, 10);
  Scribble(a, 99, false);
  Scribble(b, 99, false);
  SmoothStretchBlt(a.dc(), 1, 1, 4, 3, 8, 7, 2, 2, a.dc());
  PixelByPixelSmoothStretch(b.dc(), 1, 1, 4, 3, 8, 7, 2, 2, b.dc());
  EXPECT_EQ(a.all(), b.all());
  SubBusy = false;
}

// The largest rectangles finish: reduced onto the surface, every neighbour read lands on the
// source's last pixel; at full size from the lowest position, every block lies off the surface.
TEST(SmoothStretchBlt, LargestRectanglesFinish) {
  Surface src(4, 4, Rgb(9, 9, 9));
  src.set(3, 3, Rgb(77, 88, 99));
  Surface dst(8, 8);
  SmoothStretchBlt(src.dc(), 3, 3, 32767, 32767, 8, 8, 0, 0, dst.dc());
  EXPECT_EQ(dst.all(), std::vector<Colour>(64, Rgb(77, 88, 99)));
  dst.buffer().Fill(kSentinel);
  SmoothStretchBlt(src.dc(), 32767, 32767, 32767, 32767, 32767, 32767, -32768, -32768, dst.dc());
  EXPECT_EQ(dst.all(), std::vector<Colour>(64, kSentinel));
  SubBusy = false;
}

TEST(TransBlt, KeyedCopyOrSmoothCopyInItsOwnArgumentOrder) {
  const Colour key = Rgb(152, 152, 152);
  Surface src(3, 2);
  src.set(0, 0, key);
  src.set(1, 0, Rgb(0, 0, 255));
  src.set(2, 0, Rgb(0, 255, 0));
  src.set(0, 1, Rgb(255, 0, 0));
  src.set(1, 1, key);
  src.set(2, 1, Rgb(40, 50, 60));

  // Keyed: key pixels leave the destination as it was.
  Surface keyed(5, 4);
  TransBlt(keyed.dc(), 1, 1, 2, 2, src.dc(), 0, 0, 2, 2, key, false);
  EXPECT_EQ(keyed.at(1, 1), kSentinel);
  EXPECT_EQ(keyed.at(2, 1), Rgb(0, 0, 255));
  EXPECT_EQ(keyed.at(1, 2), Rgb(255, 0, 0));
  EXPECT_EQ(keyed.at(2, 2), kSentinel);

  // Smooth: no key, and the same pixels as calling SmoothStretchBlt with its own order; every
  // position and size differs, so a swapped pair shows.
  Surface viaTrans(12, 12), direct(12, 12);
  SubBusy = false;
  TransBlt(viaTrans.dc(), 3, 1, 7, 5, src.dc(), 1, 0, 2, 1, key, true);
  EXPECT_FALSE(SubBusy);
  SmoothStretchBlt(src.dc(), 1, 0, 2, 1, 7, 5, 3, 1, direct.dc());
  EXPECT_EQ(viaTrans.all(), direct.all());
  Surface smoothKey(2, 2);
  TransBlt(smoothKey.dc(), 0, 0, 1, 1, src.dc(), 0, 0, 1, 1, key, true);
  EXPECT_EQ(smoothKey.at(0, 0), key);
  SubBusy = false;
}

TEST(TransBlt, SmoothPathRaisesOverflowWhenAPositionOrSizeLeaves16Bits) {
  Surface src(4, 4, Rgb(9, 9, 9));
  Surface dst(4, 4);
  for (int arg = 0; arg < 8; ++arg) {
    for (int32_t bad : {32768, -32769, 100000}) {
      int32_t v[8] = {0, 0, 2, 2, 0, 0, 2, 2};  // XDest YDest WDest HDest XSrc YSrc WSrc HSrc
      v[arg] = bad;
      SubBusy = false;
      try {
        TransBlt(dst.dc(), v[0], v[1], v[2], v[3], src.dc(), v[4], v[5], v[6], v[7], 0, true);
        ADD_FAILURE() << "argument " << arg << " = " << bad;
      } catch (const RuntimeError& e) {
        EXPECT_EQ(e.number(), kErrOverflow);
      }
      EXPECT_FALSE(SubBusy) << "raised before the smooth copy starts";
      EXPECT_NO_THROW(TransBlt(dst.dc(), v[0], v[1], v[2], v[3], src.dc(), v[4], v[5], v[6], v[7], 0, false));
    }
    int32_t edge[8] = {0, 0, 2, 2, 0, 0, 2, 2};
    edge[arg] = arg % 2 ? 32767 : -32768;
    EXPECT_NO_THROW(
        TransBlt(dst.dc(), edge[0], edge[1], edge[2], edge[3], src.dc(), edge[4], edge[5], edge[6], edge[7], 0, true));
  }
  SubBusy = false;
}

}  // namespace
}  // namespace kv
