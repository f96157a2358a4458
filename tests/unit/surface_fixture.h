#pragma once
// A memory drawing context with a bitmap of its own, for exact-pixel tests of the drawing routines.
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

}  // namespace kv::testing
