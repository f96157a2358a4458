#pragma once
// Exact-pixel tests: a memory drawing context with a bitmap of its own, and buffer comparison.
#include <gtest/gtest.h>

#include <vector>

#include "platform/gfx/gdi.h"

namespace kv::testing {

constexpr Colour kSentinel = Rgb(1, 2, 3);  // a colour no routine writes by itself

class Surface {
 public:
  Surface(int w, int h, Colour fill = kSentinel)
      : dc_(gdi::CreateCompatibleDC(0)),
        bmp_(gdi::CreateCompatibleBitmap(screen_.get(), w, h)),
        select_(dc_.get(), bmp_.get()) {
    buffer().Fill(fill);
  }
  Handle dc() const { return dc_.get(); }
  PixelBuffer& buffer() const { return *gdi::BufferOf(dc_.get()); }
  Colour at(int x, int y) const { return buffer().Get(x, y); }
  void set(int x, int y, Colour c) { buffer().Set(x, y, c); }
  std::vector<Colour> all() const {
    std::vector<Colour> out;
    for (int y = 0; y < buffer().height(); ++y)
      for (int x = 0; x < buffer().width(); ++x) out.push_back(at(x, y));
    return out;
  }

 private:
  ScopedScreenDC screen_;
  ScopedDC dc_;
  ScopedBitmap bmp_;
  ScopedSelect select_;
};

// The surface shows the whole image with its top-left corner at (x0, y0); a failure tells how many
// pixels differ and the first one.
inline ::testing::AssertionResult ShowsAt(const PixelBuffer& surface, int x0, int y0, const PixelBuffer& image) {
  if (x0 < 0 || y0 < 0 || x0 + image.width() > surface.width() || y0 + image.height() > surface.height())
    return ::testing::AssertionFailure() << "a " << image.width() << " x " << image.height() << " image at (" << x0
                                         << ", " << y0 << ") leaves the " << surface.width() << " x "
                                         << surface.height() << " surface";
  int differing = 0, firstX = 0, firstY = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (surface.Get(x0 + x, y0 + y) != image.Get(x, y) && differing++ == 0) firstX = x, firstY = y;
  if (differing == 0) return ::testing::AssertionSuccess();
  ::testing::Message colours;
  colours << std::hex << "0x" << surface.Get(x0 + firstX, y0 + firstY) << " instead of 0x" << image.Get(firstX, firstY);
  return ::testing::AssertionFailure() << differing << " pixels differ, the first at (" << firstX << ", " << firstY
                                       << ") of the image: " << colours;
}

// Same size and colours.
inline ::testing::AssertionResult SamePixels(const PixelBuffer* got, const PixelBuffer* want) {
  if (!got || !want) return ::testing::AssertionFailure() << "no pixels";
  if (got->width() != want->width() || got->height() != want->height())
    return ::testing::AssertionFailure() << got->width() << " x " << got->height() << " pixels instead of "
                                         << want->width() << " x " << want->height();
  return ShowsAt(*got, 0, 0, *want);
}

}  // namespace kv::testing
