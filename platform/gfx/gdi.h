#pragma once
// Device contexts, bitmaps and the pixel functions, over plain 32-bit pixel buffers.
// The same code runs on every backend, so skin and button pixels are identical everywhere.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/gfx/colour.h"
#include "platform/gfx/unique.h"

namespace kv {

// 32 bits per pixel, 0x00RRGGBB, rows top-down. Owns its memory or borrows a backend's (a DIB section).
class PixelBuffer {
 public:
  PixelBuffer(int width, int height);  // black
  PixelBuffer(int width, int height, uint32_t* bits, int strideWords);
  PixelBuffer(const PixelBuffer&) = delete;
  PixelBuffer& operator=(const PixelBuffer&) = delete;

  int width() const { return width_; }
  int height() const { return height_; }
  int stride() const { return stride_; }
  uint32_t* scanline(int y) { return bits_ + static_cast<ptrdiff_t>(y) * stride_; }
  const uint32_t* scanline(int y) const { return bits_ + static_cast<ptrdiff_t>(y) * stride_; }
  bool Contains(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }

  Colour Get(int x, int y) const { return PixelToColour(scanline(y)[x] & 0xFFFFFF); }
  void Set(int x, int y, Colour c) { scanline(y)[x] = ColourToPixel(c); }
  void Fill(Colour c);
  void FillRect(int x, int y, int w, int h, Colour c);
  // Plain copy of src (all of it) to (x, y), clipped.
  void CopyFrom(const PixelBuffer& src, int x, int y);
  // Blackens what lies outside the top-left oldWidth x oldHeight pixels: a view that grew over
  // memory it had before shows black where it is new.
  void ClearOutside(int oldWidth, int oldHeight);
  // Room for a size that keeps changing: a grown surface gets half as much again to spare, so a
  // canvas that grows row by row is not made anew each time.
  static int Room(int needed, int had) { return needed <= had ? had : std::max(needed, had + had / 2); }

 private:
  std::vector<uint32_t> own_;
  uint32_t* bits_;
  int width_, height_, stride_;
};

// Same size and the same colour at every pixel (the unused top byte aside).
bool SamePixels(const PixelBuffer& a, const PixelBuffer& b);

// The system's keyed copy on two buffers: src's rectangle stretched onto dest's by nearest pixel,
// pixels of the key colour left out. False, drawing nothing, when a rectangle is empty or the
// source one leaves src.
bool KeyedCopy(PixelBuffer& dest, int xDest, int yDest, int wDest, int hDest, const PixelBuffer& src, int xSrc,
               int ySrc, int wSrc, int hSrc, Colour key);

using Handle = uint32_t;  // drawing contexts and bitmaps; 0 is none

struct BitmapDesc {
  int32_t type = 0;
  int32_t width = 0;
  int32_t height = 0;
  int32_t widthBytes = 0;
  int16_t planes = 1;
  int16_t bitsPixel = 32;
};

namespace gdi {

Handle CreateCompatibleDC(Handle reference);
Handle CreateCompatibleBitmap(Handle dc, int width, int height);
// A bitmap object over an existing buffer (pictures, window surfaces).
Handle CreateBitmapOver(std::shared_ptr<PixelBuffer> buffer);
Handle SelectObject(Handle dc, Handle object);
int GetObjectA(Handle bitmap, int size, BitmapDesc* out);
bool DeleteObject(Handle object);
bool DeleteDC(Handle dc);
Handle GetDC(Handle window);  // 0: the whole screen
int ReleaseDC(Handle window, Handle dc);

Colour GetPixel(Handle dc, int x, int y);
Colour SetPixel(Handle dc, int x, int y, Colour colour);
bool FloodFill(Handle dc, int x, int y, Colour boundary);  // fills with the DC's brush (white)
bool TransparentBlt(Handle dest, int xDest, int yDest, int wDest, int hDest, Handle src, int xSrc, int ySrc, int wSrc,
                    int hSrc, Colour key);

// Fast paths for per-pixel routines: the buffer of a DC's selected bitmap, or of a bitmap.
PixelBuffer* BufferOf(Handle dc);
PixelBuffer* BitmapBuffer(Handle bitmap);

// DCs and bitmaps alive now (stock objects and the screen excluded).
size_t LiveObjectCount();

}  // namespace gdi

// Owners of DCs and bitmaps: the object goes back in the destructor or reset(), on every path.
template <void (*close)(Handle)>
struct GdiTraits {
  using Handle = kv::Handle;
  static Handle None() { return 0; }
  static void Close(Handle h) { close(h); }
};

namespace gdi {
inline void DeleteDCHandle(Handle dc) { DeleteDC(dc); }
inline void DeleteObjectHandle(Handle object) { DeleteObject(object); }
inline void ReleaseScreenDC(Handle dc) { ReleaseDC(0, dc); }
}  // namespace gdi

using ScopedDC = Unique<GdiTraits<gdi::DeleteDCHandle>>;
using ScopedBitmap = Unique<GdiTraits<gdi::DeleteObjectHandle>>;

class ScopedScreenDC : public Unique<GdiTraits<gdi::ReleaseScreenDC>> {
 public:
  ScopedScreenDC() : Unique(gdi::GetDC(0)) {}
};

// Puts back what SelectObject replaced, when destroyed or reset.
class ScopedSelect {
 public:
  ScopedSelect() = default;
  ScopedSelect(Handle dc, Handle object) : dc_(dc), old_(dc && object ? gdi::SelectObject(dc, object) : 0) {}
  ~ScopedSelect() { reset(); }
  ScopedSelect(ScopedSelect&& o) noexcept : dc_(o.dc_), old_(o.old_) { o.dc_ = o.old_ = 0; }
  ScopedSelect& operator=(ScopedSelect&& o) noexcept {
    if (this != &o) {
      reset();
      dc_ = o.dc_;
      old_ = o.old_;
      o.dc_ = o.old_ = 0;
    }
    return *this;
  }
  ScopedSelect(const ScopedSelect&) = delete;
  ScopedSelect& operator=(const ScopedSelect&) = delete;
  void reset() {
    if (dc_ && old_) gdi::SelectObject(dc_, old_);
    dc_ = old_ = 0;
  }

 private:
  Handle dc_ = 0;
  Handle old_ = 0;
};

}  // namespace kv
