/*
 * Draws into a 32-bit top-down DIB section that is selected into a memory DC, so GDI text drawing
 * and direct pixel access work on the same memory. Dib owns the bitmap, the DC and the selection.
 * DibSurface holds a shared Dib that may be larger than the visible size, and hands out a
 * PixelBuffer view at the window's size that keeps that Dib alive. Resize allocates only when the
 * size grows past the DIB. Text calls end with GdiFlush so that pixel readers see the drawn text.
 */
#include "platform/os/win32/surface.h"

#include <algorithm>

#include "platform/base/errors.h"
#include "platform/base/text.h"
#include "platform/os/win32/fonts.h"
#include "platform/os/win32/handles.h"

namespace kv {
namespace win32 {

// Members are given back in reverse order: the bitmap is deselected, then the DC and the bitmap go.
struct Dib {
  UniqueHbitmap bitmap;
  UniqueHdc dc;
  UniqueSelect selected;
  PixelBuffer pixels;

  Dib(UniqueHbitmap b, UniqueHdc d, uint32_t* bits, int w, int h)
      : bitmap(std::move(b)), dc(std::move(d)), selected(dc.get(), bitmap.get()), pixels(w, h, bits, std::max(w, 1)) {}

  static std::shared_ptr<Dib> Create(int width, int height) {
    width = std::max(width, 0);
    height = std::max(height, 0);
    // A zero-sized DIB cannot exist: keep one pixel behind an empty buffer.
    const int bw = std::max(width, 1), bh = std::max(height, 1);
    // More than 2^28 pixels, 1 GiB at four bytes each, is refused before asking GDI.
    if (static_cast<int64_t>(bw) * bh > (int64_t{1} << 28)) Raise(kErrOutOfMemory);
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = bw;
    // A negative height makes the DIB top-down, so row 0 comes first in memory.
    bi.bmiHeader.biHeight = -bh;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    UniqueHbitmap bitmap(CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!bitmap || !bits) Raise(kErrOutOfMemory);
    UniqueHdc dc(CreateCompatibleDC(nullptr));
    if (!dc) Raise(kErrOutOfMemory);
    SetBkMode(dc.get(), TRANSPARENT);
    std::fill_n(static_cast<uint32_t*>(bits), static_cast<size_t>(bw) * bh, 0u);
    return std::make_shared<Dib>(std::move(bitmap), std::move(dc), static_cast<uint32_t*>(bits), width, height);
  }
};

namespace {

// The surface's pixels: a view of its DIB at the window's size, keeping the DIB alive.
struct DibView {
  DibView(std::shared_ptr<Dib> d, int w, int h)
      : dib(std::move(d)), pixels(w, h, dib->pixels.scanline(0), dib->pixels.stride()) {}
  std::shared_ptr<Dib> dib;
  PixelBuffer pixels;
};

}  // namespace

DibSurface::DibSurface(int width, int height) { Resize(width, height); }

HDC DibSurface::dc() const { return dib_->dc.get(); }

void DibSurface::Resize(int width, int height) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  if (pixels_ && width == pixels_->width() && height == pixels_->height()) return;
  const int oldW = pixels_ ? pixels_->width() : 0, oldH = pixels_ ? pixels_->height() : 0;
  // Shrinking keeps the DIB; only growth past its width or height allocates a new one.
  if (!dib_ || width > dib_->pixels.width() || height > dib_->pixels.height()) {
    // Room to spare: a window that grows step by step is not given a new DIB at every step.
    const int roomW = dib_ ? PixelBuffer::Room(width, dib_->pixels.width()) : width;
    const int roomH = dib_ ? PixelBuffer::Room(height, dib_->pixels.height()) : height;
    auto fresh = Dib::Create(roomW, roomH);
    // The old visible pixels are copied to the top-left of the new DIB.
    if (pixels_) fresh->pixels.CopyFrom(*pixels_, 0, 0);
    dib_ = std::move(fresh);
  }
  auto view = std::make_shared<DibView>(dib_, width, height);
  // An aliasing pointer: it points at the view's buffer but owns the view, so holders of pixels_
  // keep that DIB alive after a later Resize replaces dib_.
  pixels_ = std::shared_ptr<PixelBuffer>(view, &view->pixels);
  pixels_->ClearOutside(oldW, oldH);
}

void DibSurface::DrawTextAt(int x, int y, const std::wstring& text, const Font& font, Colour colour, int dpi) {
  UniqueSelect selected(dc(), FontFor(font, dpi));
  // COLORREF uses only the low 24 bits, so the top byte of Colour is masked off.
  SetTextColor(dc(), colour & 0xFFFFFF);
  const int lh = LineHeight(dc());
  int yy = y;
  // Each line advances by the font's line height; empty lines are skipped but still take their
  // height.
  for (const std::wstring& line : SplitLines(text)) {
    if (!line.empty()) TextOutW(dc(), x, yy, line.c_str(), static_cast<int>(line.size()));
    yy += lh;
  }
  // GDI may batch drawing, and the flush makes the text reach the bits before anyone reads pixels.
  GdiFlush();
}

void DibSurface::DrawTextInBox(int x, int y, int width, int height, const std::wstring& text, const Font& font,
                               Colour colour, TextAlign align, bool wordWrap, int dpi) {
  if (width <= 0 || height <= 0 || text.empty()) return;
  UniqueSelect selected(dc(), FontFor(font, dpi));
  SetTextColor(dc(), colour & 0xFFFFFF);
  RECT rc{x, y, x + width, y + height};
  UINT format = DT_NOPREFIX | DT_TOP | (wordWrap ? DT_WORDBREAK : 0u);
  format |= align == kAlignCenter ? DT_CENTER : align == kAlignRight ? DT_RIGHT : DT_LEFT;
  DrawTextW(dc(), text.c_str(), static_cast<int>(text.size()), &rc, format);
  GdiFlush();
}

}  // namespace win32
}  // namespace kv
