#pragma once
#include <memory>
#include <string>

#include "platform/gfx/gdi.h"
#include "platform/gfx/picture.h"
#include "platform/gfx/units.h"
#include "platform/os/window.h"

namespace kv {

// The drawing modes and line styles a surface keeps; lines are always drawn as these.
enum DrawModeValue : int { kDrawCopyPen = 13 };
enum DrawStyleValue : int { kDrawSolid = 0 };

// A window's persistent drawing surface. Coordinates in twips at its window's twips per pixel.
class DrawingSurface {
 public:
  explicit DrawingSurface(NativeWindow& window);
  DrawingSurface(const DrawingSurface&) = delete;
  DrawingSurface& operator=(const DrawingSurface&) = delete;

  Handle hDC();
  PixelBuffer& pixels();
  int widthPx() { return pixels().width(); }
  int heightPx() { return pixels().height(); }

  Colour BackColor() const { return backColor_; }
  // Repaints the image in the new colour (with the background picture); drawn graphics are erased.
  void SetBackColor(Colour colour);
  const PictureRef& Picture() const { return picture_; }
  // Shows the picture unscaled at the top-left corner over the background colour.
  void SetPicture(PictureRef picture);
  // Erases drawn graphics, keeping background colour and picture.
  void Cls();

  Colour ForeColor() const { return foreColor_; }
  void SetForeColor(Colour c) { foreColor_ = c; }
  int DrawMode = kDrawCopyPen;
  int DrawStyle = kDrawSolid;
  Font font;  // name, size, bold used by Print
  double CurrentX = 0, CurrentY = 0;

  // A one-pixel line in the fore colour, end point excluded.
  void Line(double x1, double y1, double x2, double y2);
  // Prints at (CurrentX, CurrentY) with a transparent background.
  void Print(const std::wstring& text);
  // A new picture holding the whole persistent image.
  PictureRef Image();

  // The window's resolution, read from the window each time: fonts are made for it, and positions
  // become pixels at its twips per pixel.
  int Dpi() const { return window_.dpi(); }
  double TwipsPerPixel() const { return TwipsPerPixelAt(window_.dpi()); }

  // The window was resized: the image keeps what fits and is extended in the background colour.
  void Resized(int oldWidthPx, int oldHeightPx);
  // Called after every change to the image, so the window repaints from it.
  std::function<void()> onChanged;

 private:
  void PaintBackground();
  void Changed() {
    if (onChanged) onChanged();
  }
  NativeWindow& window_;
  SurfaceStore& store_;
  std::shared_ptr<PixelBuffer> buffer_;
  // A DC with a bitmap over the store's current buffer; a new buffer gets a new bitmap.
  ScopedDC dc_;
  ScopedBitmap bitmap_;
  ScopedSelect selected_;
  Colour backColor_ = kSysButtonFace;
  Colour foreColor_ = kSysButtonText;
  PictureRef picture_;
};

}  // namespace kv
