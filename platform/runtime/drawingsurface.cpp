/*
 * Keeps drawing state over a window's SurfaceStore, using a GDI memory DC whose bitmap wraps the
 * store's current pixel buffer. Every drawing call reaches the pixels through pixels(), which
 * rebinds the DC when the store hands out a new buffer. Twips are converted at the window's
 * current resolution, and each change ends in Changed so that onChanged can repaint the window.
 */
#include "platform/runtime/drawingsurface.h"

#include <algorithm>
#include <cmath>

#include "platform/base/errors.h"
#include "platform/gfx/scaling.h"
#include "platform/gfx/units.h"

namespace kv {

DrawingSurface::DrawingSurface(NativeWindow& window) : window_(window), store_(window.surface()) { PaintBackground(); }

Handle DrawingSurface::hDC() {
  auto current = store_.pixels();
  // A resize makes the store replace its buffer, and comparing the buffer pointers catches that.
  // The DC is created once and then reused.
  if (current != buffer_ || !dc_) {
    if (!dc_) dc_.reset(gdi::CreateCompatibleDC(0));
    ScopedBitmap fresh(gdi::CreateBitmapOver(current));
    selected_.reset();  // the old bitmap goes out before it is deleted
    selected_ = ScopedSelect(dc_.get(), fresh.get());
    bitmap_ = std::move(fresh);
    buffer_ = current;
  }
  return dc_.get();
}

PixelBuffer& DrawingSurface::pixels() {
  hDC();
  return *buffer_;
}

void DrawingSurface::PaintBackground() {
  PixelBuffer& px = pixels();
  px.Fill(ResolveColour(backColor_));
  if (picture_)
    if (const PixelBuffer* pic = picture_->pixels()) px.CopyFrom(*pic, 0, 0);
  Changed();
}

void DrawingSurface::SetBackColor(Colour colour) {
  backColor_ = colour;
  PaintBackground();
}

void DrawingSurface::SetPicture(PictureRef picture) {
  picture_ = std::move(picture);
  PaintBackground();
}

void DrawingSurface::Cls() {
  PaintBackground();
  CurrentX = CurrentY = 0;
}

void DrawingSurface::Line(double x1, double y1, double x2, double y2) {
  PixelBuffer& px = pixels();
  const Colour c = ResolveColour(foreColor_);
  const double tpp = TwipsPerPixel();
  int ax = ToPixels(x1, tpp), ay = ToPixels(y1, tpp), bx = ToPixels(x2, tpp), by = ToPixels(y2, tpp);
  // Bresenham, end point excluded as GDI's LineTo does.
  int dx = std::abs(bx - ax), sx = ax < bx ? 1 : -1;
  int dy = -std::abs(by - ay), sy = ay < by ? 1 : -1;
  int err = dx + dy;
  // Example from (0,0) to (3,1): err starts at 2, and the pixels set are (0,0), (1,0) and (2,1);
  // the end point is excluded. A zero-length line draws nothing.
  while (!(ax == bx && ay == by)) {
    if (px.Contains(ax, ay)) px.Set(ax, ay, c);
    int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      ax += sx;
    }
    if (e2 <= dx) {
      err += dx;
      ay += sy;
    }
  }
  CurrentX = x2;
  CurrentY = y2;
  Changed();
}

void DrawingSurface::Print(const std::wstring& text) {
  const int dpi = Dpi();
  const double tpp = TwipsPerPixelAt(dpi);
  if (!text.empty())
    store_.DrawTextAt(ToPixels(CurrentX, tpp), ToPixels(CurrentY, tpp), text, font, ResolveColour(foreColor_), dpi);
  // The cursor moves down by the measured text height, converted back to twips, and returns to the
  // left edge even when the text is empty.
  const TextExtent e = MeasureText(font, text, dpi);
  CurrentY += static_cast<double>(e.height) * tpp;
  CurrentX = 0;
  Changed();
}

PictureRef DrawingSurface::Image() { return Picture::FromPixels(pixels()); }

void DrawingSurface::Resized(int oldWidthPx, int oldHeightPx) {
  PixelBuffer& px = pixels();
  const Colour bg = ResolveColour(backColor_);
  // Only the new strips are filled. Example: from 100x50 to 120x60, columns 100 to 119 are filled
  // at full height, then rows 50 to 59 at full width.
  if (px.width() > oldWidthPx) px.FillRect(oldWidthPx, 0, px.width() - oldWidthPx, px.height(), bg);
  if (px.height() > oldHeightPx) px.FillRect(0, oldHeightPx, px.width(), px.height() - oldHeightPx, bg);
  Changed();
}

}  // namespace kv
