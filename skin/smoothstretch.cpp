// The smooth copy, on the two pixel buffers directly.
#include "skin/smoothstretch.h"

#include <algorithm>
#include <cstdint>

#include "skin/waitbusy.h"

namespace kv {

namespace {

// Positions and sizes are 16-bit: a result outside that range fails its step, which is skipped.
inline bool Fits16(int v) { return v >= -32768 && v <= 32767; }

// Nearest integer, halves to even, for the per-pixel loop: same results as RoundHalfEven without a
// library call per channel. Only for |v| well inside the int range, which the 16-bit values here are.
inline int NearestEven(double v) {
  const int t = static_cast<int>(v);  // toward zero
  const double frac = v - t;          // exact for these magnitudes
  if (frac > 0.5) return t + 1;
  if (frac < -0.5) return t - 1;
  if (frac == 0.5) return t + (t & 1);
  if (frac == -0.5) return t - (t & 1);
  return t;
}

// NearestEven into a 16-bit variable; on overflow (or NaN) the variable keeps its value.
inline void Nearest16(double v, int& out) {
  if (v >= -32768.5 && v < 32767.5) out = NearestEven(v);
}

struct Channels {
  int r, g, b;
  bool operator==(const Channels& o) const { return r == o.r && g == o.g && b == o.b; }
  // red + 256 * green + 65536 * blue, as a pixel of the buffer
  uint32_t Pixel() const { return ColourToPixel(static_cast<Colour>(r + 256 * g + 65536 * b)); }
};

// (to - from) / n per channel, and NearestEven(from + step * i): the division before the multiplication.
struct Steps {
  double r = 0, g = 0, b = 0;
  Steps() = default;
  Steps(const Channels& from, const Channels& to, int n)
      : r(static_cast<double>(to.r - from.r) / n),
        g(static_cast<double>(to.g - from.g) / n),
        b(static_cast<double>(to.b - from.b) / n) {}
  Channels At(const Channels& from, int i) const {
    return {NearestEven(from.r + r * i), NearestEven(from.g + g * i), NearestEven(from.b + b * i)};
  }
};

// Pixel buffers hold 0x00RRGGBB.
inline Channels Split(uint32_t pixel) {
  return {static_cast<int>((pixel >> 16) & 0xFF), static_cast<int>((pixel >> 8) & 0xFF),
          static_cast<int>(pixel & 0xFF)};
}

// The four neighbour reads of the blocks of one source row. Reads outside the surface repeat its
// edge pixel, so blocks along the right and bottom edges of a skin keep its colours instead of fading
// toward black. A coordinate that does not fit 16 bits is a failed read: the value stays as it was.
class NeighbourReads {
 public:
  NeighbourReads(const PixelBuffer& buffer, int xSrc, int ySrc) : b_(buffer), xSrc_(xSrc), ySrc_(ySrc) {}
  uint32_t c00 = 0, c10 = 0, c01 = 0, c11 = 0;

  void Block(int i, int j) {
    Read(xSrc_ + j, ySrc_ + i, c00);
    Read(xSrc_ + j + 1, ySrc_ + i, c10);
    Read(xSrc_ + j, ySrc_ + i + 1, c01);
    Read(xSrc_ + j + 1, ySrc_ + i + 1, c11);
  }
  // Blocks jFrom..jTo that draw nothing: only the last read of each neighbour that succeeded
  // survives them, so the run is settled without visiting every block (reductions and rectangles
  // far off the destination stay cheap).
  void Run(int i, int jFrom, int jTo) {
    if (jFrom > jTo) return;
    Last(i, jFrom, jTo, 0, 0, c00);
    Last(i, jFrom, jTo, 1, 0, c10);
    Last(i, jFrom, jTo, 0, 1, c01);
    Last(i, jFrom, jTo, 1, 1, c11);
  }

 private:
  void Read(int x, int y, uint32_t& out) const {
    if (!Fits16(x) || !Fits16(y)) return;
    x = std::clamp(x, 0, b_.width() - 1);
    y = std::clamp(y, 0, b_.height() - 1);
    out = b_.scanline(y)[x] & 0xFFFFFF;
  }
  void Last(int i, int jFrom, int jTo, int dxRead, int dyRead, uint32_t& out) const {
    const int j = std::min(jTo, 32767 - xSrc_ - dxRead);  // x grows with j: the last j that fits
    if (j >= jFrom) Read(xSrc_ + j + dxRead, ySrc_ + i + dyRead, out);
  }

  const PixelBuffer& b_;
  const int xSrc_, ySrc_;
};

}  // namespace

// Works on the two buffers directly, block by block in the same order as reading and writing one
// pixel at a time would, so a copy within one surface sees the same pixels too. Every step that
// could fail (a 16-bit overflow, a write off the surface) is checked and skipped, never thrown.
void SmoothStretchPixels(const PixelBuffer* src, int16_t XSrc, int16_t YSrc, int16_t WSrc, int16_t HSrc, int16_t WDest,
                         int16_t HDest, int16_t XDest, int16_t YDest, PixelBuffer* dst) {
  // Nothing here lets events run, so no one waits on the flag meanwhile; left set, it would make
  // the next WaitBusy on it wait out its limit.
  BusyScope busy(SubBusy);
  // Reads alone leave no trace: without a block to draw there is nothing to do.
  if (WSrc <= 0 || HSrc <= 0 || WDest <= 0 || HDest <= 0) return;
  // No pixel to read (or to write to): every block would be made of failed steps.
  if (!src || !dst || src->width() <= 0 || src->height() <= 0) return;
  NeighbourReads n(*src, XSrc, YSrc);

  // When no neighbour read can fail, a block of one pixel is just its source pixel (row 0 and
  // column 0 of a block are exact), and the other three reads cannot matter later.
  const bool readsSucceed = XSrc + WSrc + 1 <= 32767 && YSrc + HSrc + 1 <= 32767;
  if (readsSucceed && WDest == WSrc && HDest == HSrc) {
    // Same size: every block is one pixel, so the copy is the source rectangle as it is.
    for (int i = std::max(0, -YDest); i < HSrc && YDest + i < dst->height(); ++i) {
      const uint32_t* from = src->scanline(std::clamp(YSrc + i, 0, src->height() - 1));
      uint32_t* to = dst->scanline(YDest + i);
      for (int j = std::max(0, -XDest); j < WSrc && XDest + j < dst->width(); ++j)
        to[XDest + j] = from[std::clamp(XSrc + j, 0, src->width() - 1)] & 0xFFFFFF;
    }
    return;
  }
  const double rowScale = static_cast<double>(HDest) / HSrc;
  const double colScale = static_cast<double>(WDest) / WSrc;
  int y1 = 0, dx = 0, dy = 0;
  for (int i = 0; i < HSrc; ++i) {
    const int y0 = y1;
    Nearest16(rowScale * (i + 1), y1);
    if (Fits16(y1 - y0)) dy = y1 - y0;
    // Destination rows whose writes would succeed: on the surface, positions 16-bit.
    const int rowBase = YDest + y0;
    const int kFirst = std::max(0, -rowBase);
    const int kEnd = std::min({dy, dst->height() - rowBase, 32767 - rowBase + 1});
    if (!Fits16(rowBase) || kFirst >= kEnd) {
      n.Run(i, 0, WSrc - 1);
      continue;
    }

    int x1 = 0, idleFrom = 0;
    for (int j = 0; j < WSrc; ++j) {
      const int x0 = x1;
      Nearest16(colScale * (j + 1), x1);
      if (Fits16(x1 - x0)) dx = x1 - x0;
      const int colBase = XDest + x0;
      if (colBase >= dst->width() || colBase > 32767) break;  // so are all blocks to its right
      const int lFirst = std::max(0, -colBase);
      const int lEnd = std::min({dx, dst->width() - colBase, 32767 - colBase + 1});
      if (!Fits16(colBase) || lFirst >= lEnd) continue;
      if (readsSucceed && dx == 1 && dy == 1) {
        const int sx = std::clamp(XSrc + j, 0, src->width() - 1), sy = std::clamp(YSrc + i, 0, src->height() - 1);
        dst->scanline(rowBase)[colBase] = src->scanline(sy)[sx] & 0xFFFFFF;
        idleFrom = j + 1;
        continue;
      }
      n.Run(i, idleFrom, j - 1);
      idleFrom = j + 1;
      n.Block(i, j);

      const Channels a = Split(n.c00), b = Split(n.c10), c = Split(n.c01), d = Split(n.c11);
      // Row 0 and column 0 of a block are exact (the step times 0 adds nothing), so blocks one pixel
      // high or wide skip the divisions.
      const bool down = kEnd > 1, across = lEnd > 1;
      const Steps leftSide = down ? Steps(a, c, dy) : Steps(), rightSide = down ? Steps(b, d, dy) : Steps();
      for (int k = kFirst; k < kEnd; ++k) {
        const Channels L = k == 0 ? a : leftSide.At(a, k), R = k == 0 ? b : rightSide.At(b, k);
        uint32_t* row = dst->scanline(rowBase + k) + colBase;
        if (L == R || !across) {
          std::fill(row + lFirst, row + lEnd, L.Pixel());
          continue;
        }
        const Steps toRight(L, R, dx);
        for (int l = lFirst; l < lEnd; ++l) row[l] = toRight.At(L, l).Pixel();
      }
    }
    n.Run(i, idleFrom, WSrc - 1);
  }
}

void SmoothStretchBlt(Handle SourceContext, int16_t XSrc, int16_t YSrc, int16_t WSrc, int16_t HSrc, int16_t WDest,
                      int16_t HDest, int16_t XDest, int16_t YDest, Handle DestContext) {
  SmoothStretchPixels(SourceContext ? gdi::BufferOf(SourceContext) : nullptr, XSrc, YSrc, WSrc, HSrc, WDest, HDest,
                      XDest, YDest, gdi::BufferOf(DestContext));
}

}  // namespace kv
