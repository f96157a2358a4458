#include "platform/gfx/picture.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

#include "platform/base/errors.h"
#include "platform/gfx/imagedecoder.h"
#include "platform/gfx/littleendian.h"
#include "platform/gfx/units.h"

namespace kv {

namespace {
constexpr int64_t kMaxPixels = int64_t{1} << 24;  // 16M pixels: far above any skin, bounds allocations

// The decoder fills missing BMP rows with black, so a header could state any size over a few bytes.
// Returns the bytes up to the end of the last row; more than were read means cut short.
uint64_t BmpBytesNeeded(const uint8_t* data, size_t len, int w, int h) {
  if (len < 30) return UINT64_MAX;
  const uint32_t headerSize = ReadLe32(data + 14);
  const uint32_t bpp = ReadLe16(data + (headerSize == 12 ? 24 : 28));
  const uint64_t stride = ((uint64_t(w) * (bpp ? bpp : 1) + 31) / 32) * 4;
  return std::max<uint64_t>(ReadLe32(data + 10), 14 + uint64_t{headerSize}) + stride * uint64_t(h);
}

// The decoder builds a Huffman table from its 16 code counts without checking that they add up
// to at most 256, and writes past the table when they do not. It may resynchronise on any
// FF C4 in the data, so every one is checked; bytes past the end read as 0, as in the decoder.
bool JpegHuffmanTablesFit(const uint8_t* d, size_t n) {
  auto at = [&](size_t p) -> uint32_t { return p < n ? d[p] : 0; };
  for (size_t i = 0; i + 1 < n; ++i) {
    if (d[i] != 0xFF || d[i + 1] != 0xC4) continue;
    int64_t left = int64_t((at(i + 2) << 8) | at(i + 3)) - 2;
    size_t p = i + 4;
    while (left > 0 && p < n) {
      if ((at(p) >> 4) > 1 || (at(p) & 15) > 3) break;  // refused by the decoder itself
      uint32_t codes = 0;
      for (size_t k = 1; k <= 16; ++k) codes += at(p + k);
      if (codes > 256) return false;
      p += 17 + codes;
      left -= 17 + codes;
    }
  }
  return true;
}
// The decoder's buffer becomes the picture's pixels, each RGBA quad rewritten in place as 0x00RRGGBB:
// a large picture (the window's backdrop) is neither held twice nor copied while it loads.
std::shared_ptr<PixelBuffer> AdoptRgba(decoder::RgbaPixels rgba, int w, int h) {
  struct Decoded {
    Decoded(decoder::RgbaPixels from, int w, int h)
        : bytes(std::move(from)), pixels(w, h, reinterpret_cast<uint32_t*>(bytes.get()), w) {}
    decoder::RgbaPixels bytes;
    PixelBuffer pixels;
  };
  uint8_t* quad = rgba.get();
  const size_t count = static_cast<size_t>(w) * static_cast<size_t>(h);
  for (size_t i = 0; i < count; ++i, quad += 4) {
    const uint32_t pixel = (uint32_t{quad[0]} << 16) | (uint32_t{quad[1]} << 8) | quad[2];
    std::memcpy(quad, &pixel, sizeof pixel);
  }
  auto decoded = std::make_shared<Decoded>(std::move(rgba), w, h);
  return std::shared_ptr<PixelBuffer>(decoded, &decoded->pixels);
}

}  // namespace

Picture::~Picture() {
  if (handle_ && kind_ == kPicBitmap) gdi::DeleteObject(handle_);
}

PictureRef Picture::Empty() { return PictureRef(new Picture()); }

PictureRef Picture::Load(const uint8_t* data, size_t size) {
  if (!data || size < 4 || size > 0x7FFFFFFF) Raise(kErrInvalidPicture);
  size_t len = size;
  bool unsized = false;  // a BMP that states no length: kept only up to its last row
  if (data[0] == 'B' && data[1] == 'M' && size >= 6) {
    const uint32_t stated = ReadLe32(data + 2);
    if (stated > size) Raise(kErrInvalidPicture);  // cut short
    if (stated != 0) len = stated;
    unsized = stated == 0;
  }
  if (data[0] == 0xFF && !JpegHuffmanTablesFit(data, len)) Raise(kErrInvalidPicture);
  int w = 0, h = 0, comp = 0;
  decoder::AllocationLimit allocLimit(2 * uint64_t{len} + (1u << 20));
  if (!decoder::ReadInfo(data, static_cast<int>(len), &w, &h, &comp)) Raise(kErrInvalidPicture);
  if (w <= 0 || h <= 0 || static_cast<int64_t>(w) * h > kMaxPixels) Raise(kErrInvalidPicture);
  size_t keep = len;
  if (data[0] == 'B' && data[1] == 'M') {
    const uint64_t needed = BmpBytesNeeded(data, len, w, h);
    if (needed > len) Raise(kErrInvalidPicture);
    if (unsized) keep = static_cast<size_t>(needed);
  }
  // Output, 16-bit channels, JPEG block padding and an inflate buffer that may double once.
  allocLimit.Set(2 * uint64_t{len} + 16 * uint64_t(w) * uint64_t(h) + 64 * (uint64_t(w) + uint64_t(h)) + (1u << 20));
  decoder::RgbaPixels rgba = decoder::DecodeRgba(data, static_cast<int>(len), &w, &h);
  if (!rgba) Raise(kErrInvalidPicture);
  PictureRef p(new Picture());
  p->handle_ = gdi::CreateBitmapOver(AdoptRgba(std::move(rgba), w, h));
  p->kind_ = kPicBitmap;
  p->widthHimetric_ = PixelsToHimetric(w);
  p->heightHimetric_ = PixelsToHimetric(h);
  p->source_.assign(data, data + keep);
  return p;
}

PictureRef Picture::FromPixels(const PixelBuffer& pixels) {
  auto buffer = std::make_shared<PixelBuffer>(pixels.width(), pixels.height());
  buffer->CopyFrom(pixels, 0, 0);
  PictureRef p(new Picture());
  p->handle_ = gdi::CreateBitmapOver(std::move(buffer));
  p->kind_ = kPicBitmap;
  p->widthHimetric_ = PixelsToHimetric(pixels.width());
  p->heightHimetric_ = PixelsToHimetric(pixels.height());
  return p;
}

PictureRef Picture::NonBitmap(int16_t kind, int32_t widthHimetric, int32_t heightHimetric) {
  static Handle fake = 0x7F000000;
  PictureRef p(new Picture());
  p->handle_ = fake += 4;
  p->kind_ = kind;
  p->widthHimetric_ = widthHimetric;
  p->heightHimetric_ = heightHimetric;
  return p;
}

const PixelBuffer* Picture::pixels() const { return kind_ == kPicBitmap ? gdi::BitmapBuffer(handle_) : nullptr; }

std::vector<uint8_t> EncodeBmp24(const PixelBuffer& px) {
  const int w = px.width(), h = px.height();
  const uint32_t rowBytes = (static_cast<uint32_t>(w) * 3 + 3) & ~3u;
  const uint32_t dataSize = rowBytes * static_cast<uint32_t>(h);
  const uint32_t fileSize = 54 + dataSize;
  std::vector<uint8_t> out(fileSize, 0);
  out[0] = 'B';
  out[1] = 'M';
  WriteLe32(out.data() + 2, fileSize);
  WriteLe32(out.data() + 10, 54);
  WriteLe32(out.data() + 14, 40);
  WriteLe32(out.data() + 18, static_cast<uint32_t>(w));
  WriteLe32(out.data() + 22, static_cast<uint32_t>(h));
  WriteLe16(out.data() + 26, 1);
  WriteLe16(out.data() + 28, 24);
  WriteLe32(out.data() + 34, dataSize);
  WriteLe32(out.data() + 38, 3780);
  WriteLe32(out.data() + 42, 3780);
  for (int y = 0; y < h; ++y) {
    uint8_t* d = out.data() + 54 + static_cast<size_t>(h - 1 - y) * rowBytes;
    const uint32_t* s = px.scanline(y);
    for (int x = 0; x < w; ++x) {
      d[x * 3] = static_cast<uint8_t>(s[x]);
      d[x * 3 + 1] = static_cast<uint8_t>(s[x] >> 8);
      d[x * 3 + 2] = static_cast<uint8_t>(s[x] >> 16);
    }
  }
  return out;
}

std::wstring PictureFileExtension(const std::vector<uint8_t>& b) {
  if (b.size() >= 2 && b[0] == 'B' && b[1] == 'M') return L".bmp";
  if (b.size() >= 3 && b[0] == 'G' && b[1] == 'I' && b[2] == 'F') return L".gif";
  if (b.size() >= 2 && b[0] == 0xFF && b[1] == 0xD8) return L".jpg";
  if (b.size() >= 4 && b[0] == 0x89 && b[1] == 'P') return L".png";
  return L".bin";
}

}  // namespace kv
