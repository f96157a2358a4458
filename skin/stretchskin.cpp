#include "skin/stretchskin.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "platform/os/backend.h"
#include "platform/gfx/errors.h"
#include "platform/gfx/scaling.h"
#include "platform/gfx/units.h"
#include "skin/keycolour.h"

namespace kv {

namespace {

// Twips arithmetic is 32-bit; leaving that range is an Overflow for the caller.
int32_t Checked(int64_t v) {
  if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max()) Raise(kErrOverflow);
  return static_cast<int32_t>(v);
}
int32_t Sub(int32_t a, int32_t b) { return Checked(int64_t{a} - b); }
int32_t Twice(int32_t a) { return Checked(int64_t{a} * 2); }
// a - 2 * b + 5, one checked operation at a time.
int32_t Stretched(int32_t a, int32_t b) { return Checked(int64_t{Sub(a, Twice(b))} + 5); }

// Keeps more than a fifth of the picture for the centre: one twip less while the centre is too narrow.
void LimitMargin(int32_t& margin, int32_t picSize) {
  const double fifth = picSize / 5.0;
  auto tooWide = [&](int32_t m) { return static_cast<double>(Sub(picSize, Twice(m))) <= fifth; };
  if (!tooWide(margin)) return;
  // A huge margin would take up to a billion single steps: start a little above the limit instead.
  // The result is the same, since every margin between here and the limit is too wide as well.
  const double nearLimit = std::ceil((picSize - fifth) / 2.0) + 2.0;
  if (nearLimit < margin && tooWide(static_cast<int32_t>(nearLimit))) margin = static_cast<int32_t>(nearLimit);
  while (tooWide(margin)) margin = Sub(margin, 1);
}

// A piece scaled for another display: smooth, and keyed so no key colour bleeds into its edges.
// Key pixels are copied as they are; the final keyed copy leaves them out.
void DisplayPiece(PixelBuffer& dst, int xd, int yd, int wd, int hd, const PixelBuffer& src, int xs, int ys, int ws,
                  int hs, Colour key) {
  if (wd <= 0 || hd <= 0 || ws <= 0 || hs <= 0 || wd > 32767 || hd > 32767) return;
  PixelBuffer from(ws, hs);
  for (int y = 0; y < hs; ++y)
    for (int x = 0; x < ws; ++x) {
      const int sx = std::clamp(xs + x, 0, src.width() - 1), sy = std::clamp(ys + y, 0, src.height() - 1);
      from.scanline(y)[x] = src.scanline(sy)[sx];
    }
  PixelBuffer to(wd, hd);
  ScalePixels(from, to, ColourToPixel(key));
  for (int y = std::max(0, -yd); y < hd && yd + y < dst.height(); ++y)
    for (int x = std::max(0, -xd); x < wd && xd + x < dst.width(); ++x)
      dst.scanline(yd + y)[xd + x] = to.scanline(y)[x];
}

// Settles the borders and size in `fit` as it goes, so a failure part way leaves what was settled.
void Stretch(const PictureRef& Picture, Handle DestContext, SkinFit& fit, bool Smooth, Colour BackgroundColor,
             double DisplayTwipsPerPixel) {
  int32_t& MarginX = fit.marginX;
  int32_t& MarginY = fit.marginY;
  int32_t& Width = fit.width;
  int32_t& Height = fit.height;
  if (Width <= 0) {
    Width = 1000;
    Height = 300;
  }
  if (MarginX <= 0) {
    MarginX = 60;
    MarginY = 60;
  }
  if (!Picture) Raise(kErrObjectRequired);

  // Each conversion takes its whole expression: px(a - b) is not px(a) - px(b). px: the display's
  // pixels (destination); sp: the picture's own (source).
  const double tpp = DisplayTwipsPerPixel > 0 ? DisplayTwipsPerPixel : kTwipsPerPixel;
  auto px = [tpp](int32_t twips) { return CLng(static_cast<double>(twips) / tpp); };
  auto sp = [](int32_t twips) { return CLng(static_cast<double>(twips) / kTwipsPerPixel); };

  // Objects are given back in reverse order of making, on every way out.
  ScopedDC source(Picture->kind() == kPicBitmap ? gdi::CreateCompatibleDC(0) : 0);
  ScopedSelect sourceBitmap(source.get(), Picture->handle());
  if (source.get()) {
    BitmapDesc desc;
    if (gdi::GetObjectA(Picture->handle(), static_cast<int>(sizeof desc), &desc) == 0) return;
  }

  ScopedDC work(gdi::CreateCompatibleDC(0));
  ScopedScreenDC screen;
  ScopedBitmap workBitmap(gdi::CreateCompatibleBitmap(screen.get(), px(Width), px(Height)));
  ScopedSelect workSelect(work.get(), workBitmap.get());

  // A new bitmap is black; the fill makes it white unless BackgroundColor is black.
  gdi::FloodFill(work.get(), 1, 1, BackgroundColor);

  const int32_t picW = HimetricToTwips(Picture->widthHimetric());
  const int32_t picH = HimetricToTwips(Picture->heightHimetric());
  const Colour key = GetKeyColor(source.get());
  LimitMargin(MarginX, picW);
  LimitMargin(MarginY, picH);

  const int32_t W = Width, H = Height, MX = MarginX, MY = MarginY;
  const Handle dst = work.get(), src = source.get();
  PixelBuffer* const srcPixels = src ? gdi::BufferOf(src) : nullptr;
  PixelBuffer* const workPixels = gdi::BufferOf(dst);
  const bool scaled =
      tpp != kTwipsPerPixel && Smooth && srcPixels && workPixels && srcPixels->width() > 0 && srcPixels->height() > 0;
  auto piece = [&](int32_t xd, int32_t yd, int32_t wd, int32_t hd, int32_t xs, int32_t ys, int32_t ws, int32_t hs) {
    if (scaled)
      DisplayPiece(*workPixels, xd, yd, wd, hd, *srcPixels, xs, ys, ws, hs, key);
    else
      TransBlt(dst, xd, yd, wd, hd, src, xs, ys, ws, hs, key, Smooth);
  };
  // Corners at their own size, edges stretched along their length, the centre both ways. The later
  // piece wins where neighbours overlap by a pixel.
  piece(0, 0, px(MX), px(MY), 0, 0, sp(MX), sp(MY));
  piece(px(Sub(W, MX)), 0, px(MX), px(MY), sp(Sub(picW, MX)), 0, sp(MX), sp(MY));
  piece(0, px(Sub(H, MY)), px(MX), px(MY), 0, sp(Sub(picH, MY)), sp(MX), sp(MY));
  piece(px(Sub(W, MX)), px(Sub(H, MY)), px(MX), px(MY), sp(Sub(picW, MX)), sp(Sub(picH, MY)), sp(MX), sp(MY));
  piece(px(MX), 0, px(Stretched(W, MX)), px(MY), sp(MX), 0, sp(Sub(picW, Twice(MX))), sp(MY));
  piece(px(MX), px(Sub(H, MY)), px(Stretched(W, MX)), px(MY), sp(MX), sp(Sub(picH, MY)), sp(Sub(picW, Twice(MX))),
        sp(MY));
  piece(0, px(MY), px(MX), px(Stretched(H, MY)), 0, sp(MY), sp(MX), sp(Sub(picH, Twice(MY))));
  piece(px(Sub(W, MX)), px(MY), px(MX), px(Stretched(H, MY)), sp(Sub(picW, MX)), sp(MY), sp(MX),
        sp(Sub(picH, Twice(MY))));
  piece(px(MX), px(MY), px(Stretched(W, MX)), px(Stretched(H, MY)), sp(MX), sp(MY), sp(Sub(picW, Twice(MX))),
        sp(Sub(picH, Twice(MY))));

  // Always the keyed system copy, also after smooth pieces: key-coloured areas leave the destination.
  gdi::TransparentBlt(DestContext, 0, 0, px(W), px(H), dst, 0, 0, px(W), px(H), key);
}

}  // namespace

SkinFit StretchSkin(const PictureRef& Picture, Handle DestContext, SkinFit asked, bool Smooth, Colour BackgroundColor,
                    double DisplayTwipsPerPixel) {
  Stretch(Picture, DestContext, asked, Smooth, BackgroundColor, DisplayTwipsPerPixel);
  return asked;
}

}  // namespace kv
