#pragma once
// Exact-pixel tests: a memory drawing context with a bitmap of its own, and buffer comparison.
#include <gtest/gtest.h>

#include <vector>

#include "platform/gdi.h"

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

// Same size and colours; a failure tells the sizes, or how many pixels differ and the first one.
inline ::testing::AssertionResult SamePixels(const PixelBuffer* got, const PixelBuffer* want) {
  if (!got || !want) return ::testing::AssertionFailure() << "no pixels";
  if (kv::SamePixels(*got, *want)) return ::testing::AssertionSuccess();
  if (got->width() != want->width() || got->height() != want->height())
    return ::testing::AssertionFailure() << got->width() << " x " << got->height() << " pixels instead of "
                                         << want->width() << " x " << want->height();
  int differing = 0, firstX = 0, firstY = 0;
  for (int y = 0; y < got->height(); ++y)
    for (int x = 0; x < got->width(); ++x)
      if (got->Get(x, y) != want->Get(x, y) && differing++ == 0) firstX = x, firstY = y;
  return ::testing::AssertionFailure() << differing << " pixels differ, the first at (" << firstX << ", " << firstY
                                       << "): " << std::hex << got->Get(firstX, firstY) << " instead of "
                                       << want->Get(firstX, firstY);
}

}  // namespace kv::testing
