#include "skin/stretchskin.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

#include "platform/base/errors.h"
#include "platform/gfx/scaling.h"
#include "platform/gfx/units.h"
#include "skin/keycolour.h"
#include "skin/smoothstretch.h"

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

// Neither a negative size nor more pixels than this make a work bitmap; nothing is drawn then.
constexpr int64_t kMostWorkPixels = int64_t{1} << 28;

// One axis of the table: where the three spans start and how long they are, on the display and in
// the picture. size, margin and pic are twips.
struct Axis {
  std::array<int32_t, 3> destAt, destLength, srcAt, srcLength;
};

template <class ToDisplay, class ToPicture>
Axis CutAxis(int32_t size, int32_t margin, int32_t pic, ToDisplay px, ToPicture sp) {
  Axis a;
  a.destAt = {0, px(margin), px(Sub(size, margin))};
  a.destLength = {px(margin), px(Stretched(size, margin)), px(margin)};
  a.srcAt = {0, sp(margin), sp(Sub(pic, margin))};
  a.srcLength = {sp(margin), sp(Sub(pic, Twice(margin))), sp(margin)};
  return a;
}

// Corners, top and bottom edges, left and right edges, centre.
constexpr std::array<std::pair<int, int>, 9> kPieceOrder = {
    {{0, 0}, {0, 2}, {2, 0}, {2, 2}, {0, 1}, {2, 1}, {1, 0}, {1, 2}, {1, 1}}};

double DisplayScale(double twipsPerPixel) { return twipsPerPixel > 0 ? twipsPerPixel : kTwipsPerPixel; }

}  // namespace

SkinPieces CutSkinPieces(const SkinFit& fit, int32_t picW, int32_t picH, double DisplayTwipsPerPixel) {
  // Each conversion takes its whole expression: px(a - b) is not px(a) - px(b). px: the display's
  // pixels (destination); sp: the picture's own (source).
  const double tpp = DisplayScale(DisplayTwipsPerPixel);
  auto px = [tpp](int32_t twips) { return CLng(static_cast<double>(twips) / tpp); };
  auto sp = [](int32_t twips) { return CLng(static_cast<double>(twips) / kTwipsPerPixel); };
  const Axis x = CutAxis(fit.width, fit.marginX, picW, px, sp);
  const Axis y = CutAxis(fit.height, fit.marginY, picH, px, sp);
  SkinPieces pieces;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c)
      pieces[r][c] = {x.destAt[c], y.destAt[r], x.destLength[c], y.destLength[r],
                      x.srcAt[c],  y.srcAt[r],  x.srcLength[c],  y.srcLength[r]};
  return pieces;
}

void DrawSkinPieces(const PixelBuffer* source, PixelBuffer& dest, const SkinPieces& pieces, PieceCopy copy,
                    Colour key) {
  const bool readable = source && source->width() > 0 && source->height() > 0;
  for (const auto& [r, c] : kPieceOrder) {
    const SkinPiece& p = pieces[r][c];
    switch (copy) {
      case PieceCopy::kKeyed:
        if (source) KeyedCopy(dest, p.xDest, p.yDest, p.wDest, p.hDest, *source, p.xSrc, p.ySrc, p.wSrc, p.hSrc, key);
        break;
      case PieceCopy::kSmooth: {
        // Narrowing raises Overflow before the piece is drawn, with or without a source.
        const int16_t xd = CInt(p.xDest), yd = CInt(p.yDest), wd = CInt(p.wDest), hd = CInt(p.hDest);
        const int16_t xs = CInt(p.xSrc), ys = CInt(p.ySrc), ws = CInt(p.wSrc), hs = CInt(p.hSrc);
        SmoothStretchPixels(source, xs, ys, ws, hs, wd, hd, xd, yd, &dest);
        break;
      }
      case PieceCopy::kDisplay:
        if (readable)
          DisplayPiece(dest, p.xDest, p.yDest, p.wDest, p.hDest, *source, p.xSrc, p.ySrc, p.wSrc, p.hSrc, key);
        break;
    }
  }
}

namespace {

// Everything a stretch decides before it draws, every check that can raise already made.
struct SkinPlan {
  SkinFit fit;
  const PixelBuffer* source = nullptr;
  bool draws = false;  // false: a bitmap whose pixels are gone, nothing to draw
  PieceCopy copy = PieceCopy::kKeyed;
  SkinPieces pieces{};
};

SkinPlan PlanSkin(const PictureRef& Picture, SkinFit fit, bool Smooth, double DisplayTwipsPerPixel) {
  SkinPlan plan;
  if (fit.width <= 0) {
    fit.width = kSkinReferenceWidth;
    fit.height = kSkinReferenceHeight;
  }
  if (fit.marginX <= 0) {
    fit.marginX = kSkinDefaultMargin;
    fit.marginY = kSkinDefaultMargin;
  }
  plan.fit = fit;
  if (!Picture) Raise(kErrObjectRequired);
  const double tpp = DisplayScale(DisplayTwipsPerPixel);

  // Other kinds of picture give no pieces, only the fill; a bitmap whose pixels are gone, nothing.
  if (Picture->kind() == kPicBitmap) {
    plan.source = Picture->pixels();
    if (!plan.source) return plan;
  }
  plan.draws = true;
  const int32_t picW = HimetricToTwips(Picture->widthHimetric());
  const int32_t picH = HimetricToTwips(Picture->heightHimetric());
  LimitMargin(plan.fit.marginX, picW);
  LimitMargin(plan.fit.marginY, picH);

  const PixelBuffer* source = plan.source;
  const bool display = tpp != kTwipsPerPixel && Smooth && source && source->width() > 0 && source->height() > 0;
  plan.copy = display ? PieceCopy::kDisplay : Smooth ? PieceCopy::kSmooth : PieceCopy::kKeyed;
  plan.pieces = CutSkinPieces(plan.fit, picW, picH, tpp);
  // The smooth copy narrows to 16 bits: Overflow before anything is drawn.
  if (plan.copy == PieceCopy::kSmooth)
    for (const auto& row : plan.pieces)
      for (const SkinPiece& p : row)
        for (int32_t v : {p.xDest, p.yDest, p.wDest, p.hDest, p.xSrc, p.ySrc, p.wSrc, p.hSrc}) CInt(v);
  return plan;
}

}  // namespace

SkinFit FitSkin(const PictureRef& Picture, SkinFit asked, bool Smooth, double DisplayTwipsPerPixel) {
  return PlanSkin(Picture, asked, Smooth, DisplayTwipsPerPixel).fit;
}

SkinFit StretchSkin(const PictureRef& Picture, PixelBuffer& dest, SkinFit asked, bool Smooth, Colour BackgroundColor,
                    double DisplayTwipsPerPixel) {
  const SkinPlan plan = PlanSkin(Picture, asked, Smooth, DisplayTwipsPerPixel);
  if (!plan.draws) return plan.fit;
  const double tpp = DisplayScale(DisplayTwipsPerPixel);

  // The work bitmap starts black; white fills it from (1, 1) up to pixels of BackgroundColor, which
  // on an all-black bitmap is all of it, unless that colour is black or the bitmap under 2 pixels.
  const int32_t w = CLng(static_cast<double>(plan.fit.width) / tpp);
  const int32_t h = CLng(static_cast<double>(plan.fit.height) / tpp);
  const bool made = w >= 0 && h >= 0 && int64_t{w} * h <= kMostWorkPixels;
  PixelBuffer work(made ? w : 0, made ? h : 0);
  const bool walls = !IsSystemColour(BackgroundColor) && ColourToPixel(BackgroundColor) == 0;
  if (work.width() >= 2 && work.height() >= 2 && !walls) work.Fill(Rgb(255, 255, 255));

  const Colour key = KeyColourOf(plan.source);
  DrawSkinPieces(plan.source, work, plan.pieces, plan.copy, key);

  // Always keyed, also after smooth pieces: key-coloured areas leave the destination.
  KeyedCopy(dest, 0, 0, w, h, work, 0, 0, w, h, key);
  return plan.fit;
}

SkinFit StretchSkin(const PictureRef& Picture, Handle DestContext, SkinFit asked, bool Smooth, Colour BackgroundColor,
                    double DisplayTwipsPerPixel) {
  PixelBuffer* dest = gdi::BufferOf(DestContext);
  PixelBuffer nowhere(0, 0);  // a context without a bitmap: the work is done, nothing lands
  return StretchSkin(Picture, dest ? *dest : nowhere, asked, Smooth, BackgroundColor, DisplayTwipsPerPixel);
}

}  // namespace kv
