#pragma once
// A headless window's surface in memory. Internal to platform/os/headless.
#include <algorithm>
#include <memory>
#include <string>

#include "platform/os/window.h"

namespace kv::headless::internal {

// Text is drawn as one block per character (text.cpp), so tests can predict every size.
class MemorySurface : public SurfaceStore {
 public:
  MemorySurface(int w, int h) { Resize(std::max(w, 0), std::max(h, 0)); }
  std::shared_ptr<PixelBuffer> pixels() override { return px_; }
  void Resize(int w, int h) override;
  void DrawTextAt(int x, int y, const std::wstring& text, const Font& font, Colour colour, int dpi) override;
  void DrawTextInBox(int x, int y, int width, int height, const std::wstring& text, const Font& font, Colour colour,
                     TextAlign align, bool wordWrap, int dpi) override;

 private:
  struct View {
    View(std::shared_ptr<PixelBuffer> m, int w, int h, int stride)
        : memory(std::move(m)), pixels(w, h, memory->scanline(0), stride) {}
    std::shared_ptr<PixelBuffer> memory;
    PixelBuffer pixels;
  };
  std::shared_ptr<PixelBuffer> memory_;
  int roomW_ = 0, roomH_ = 0;
  std::shared_ptr<PixelBuffer> px_;
};

}  // namespace kv::headless::internal
