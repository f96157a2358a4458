#pragma once
// Device contexts, bitmaps and the pixel functions, over plain 32-bit pixel buffers.
// The same code runs on every backend, so skin and button pixels are identical everywhere.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/colour.h"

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

 private:
  std::vector<uint32_t> own_;
  uint32_t* bits_;
  int width_, height_, stride_;
};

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
bool TransparentBlt(Handle dest, int xDest, int yDest, int wDest, int hDest, Handle src, int xSrc, int ySrc,
                    int wSrc, int hSrc, Colour key);

// Fast paths for per-pixel routines: the buffer of a DC's selected bitmap, or of a bitmap.
PixelBuffer* BufferOf(Handle dc);
PixelBuffer* BitmapBuffer(Handle bitmap);

// DCs and bitmaps alive now (stock objects and the screen excluded).
size_t LiveObjectCount();

}  // namespace gdi

// Owning wrappers: the object goes back on every path.
class ScopedDC {
 public:
  explicit ScopedDC(Handle dc = 0) : dc_(dc) {}
  ~ScopedDC() { if (dc_) gdi::DeleteDC(dc_); }
  ScopedDC(const ScopedDC&) = delete;
  ScopedDC& operator=(const ScopedDC&) = delete;
  Handle get() const { return dc_; }
 private:
  Handle dc_;
};

class ScopedBitmap {
 public:
  explicit ScopedBitmap(Handle bmp = 0) : bmp_(bmp) {}
  ~ScopedBitmap() { if (bmp_) gdi::DeleteObject(bmp_); }
  ScopedBitmap(const ScopedBitmap&) = delete;
  ScopedBitmap& operator=(const ScopedBitmap&) = delete;
  Handle get() const { return bmp_; }
 private:
  Handle bmp_;
};

// Puts back what SelectObject replaced.
class ScopedSelect {
 public:
  ScopedSelect(Handle dc, Handle object) : dc_(dc), old_(dc && object ? gdi::SelectObject(dc, object) : 0) {}
  ~ScopedSelect() { if (dc_ && old_) gdi::SelectObject(dc_, old_); }
  ScopedSelect(const ScopedSelect&) = delete;
  ScopedSelect& operator=(const ScopedSelect&) = delete;
 private:
  Handle dc_;
  Handle old_;
};

class ScopedScreenDC {
 public:
  ScopedScreenDC() : dc_(gdi::GetDC(0)) {}
  ~ScopedScreenDC() { if (dc_) gdi::ReleaseDC(0, dc_); }
  ScopedScreenDC(const ScopedScreenDC&) = delete;
  ScopedScreenDC& operator=(const ScopedScreenDC&) = delete;
  Handle get() const { return dc_; }
 private:
  Handle dc_;
};

}  // namespace kv
