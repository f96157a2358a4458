#pragma once
// Window surfaces: a top-down 32-bit DIB section in its own memory DC, so GDI draws text into the
// same pixels the portable drawing code works on, and the window paints from it.
#include <windows.h>

#include <memory>

#include "platform/os/backend.h"

namespace kv::win32 {

struct Dib;

class DibSurface : public SurfaceStore {
 public:
  DibSurface(int width, int height);
  std::shared_ptr<PixelBuffer> pixels() override { return pixels_; }
  HDC dc() const;

  void Resize(int width, int height) override;
  void DrawTextAt(int x, int y, const std::wstring& text, const Font& font, Colour colour, int dpi) override;
  void DrawTextInBox(int x, int y, int width, int height, const std::wstring& text, const Font& font, Colour colour,
                     TextAlign align, bool wordWrap, int dpi) override;

 private:
  std::shared_ptr<Dib> dib_;
  std::shared_ptr<PixelBuffer> pixels_;
};

}  // namespace kv::win32
