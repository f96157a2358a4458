#pragma once
// Picture and font objects, shared by reference.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/gfx/gdi.h"

namespace kv {

enum PictureKind : int16_t { kPicNone = 0, kPicBitmap = 1, kPicMetafile = 2, kPicIcon = 3 };

class Picture;
using PictureRef = std::shared_ptr<Picture>;

class Picture {
 public:
  ~Picture();
  Picture(const Picture&) = delete;
  Picture& operator=(const Picture&) = delete;

  // Handle 0, size 0.
  static PictureRef Empty();
  // Decodes BMP, GIF, JPEG or PNG bytes; a BMP is read only as far as its header's file size says.
  // Bad data raises "Invalid picture" (481). The bytes are kept so the picture saves as it came.
  static PictureRef Load(const uint8_t* data, size_t size);
  static PictureRef Load(const std::vector<uint8_t>& bytes) { return Load(bytes.data(), bytes.size()); }
  // A new bitmap picture holding a copy of the pixels (snapshots of drawing surfaces).
  static PictureRef FromPixels(const PixelBuffer& pixels);
  // Tests: a picture of another kind, with a handle but no bitmap.
  static PictureRef NonBitmap(int16_t kind, int32_t widthHimetric, int32_t heightHimetric);

  Handle handle() const { return handle_; }
  int16_t kind() const { return kind_; }
  int32_t widthHimetric() const { return widthHimetric_; }
  int32_t heightHimetric() const { return heightHimetric_; }
  // The bitmap's pixels, or nullptr when the picture is not a bitmap.
  const PixelBuffer* pixels() const;
  // The encoded bytes it was loaded from (empty for snapshots).
  const std::vector<uint8_t>& source() const { return source_; }

 private:
  Picture() = default;
  Handle handle_ = 0;
  int16_t kind_ = kPicNone;
  int32_t widthHimetric_ = 0, heightHimetric_ = 0;
  std::vector<uint8_t> source_;
};

// 24-bit BMP file bytes of a pixel buffer (for saving snapshots).
std::vector<uint8_t> EncodeBmp24(const PixelBuffer& pixels);
// The file extension for a picture's bytes: ".bmp", ".gif", ".jpg", ".png", or ".bin" for others.
std::wstring PictureFileExtension(const std::vector<uint8_t>& bytes);

struct Font {
  std::wstring name = L"MS Sans Serif";
  double size = 8.25;
  bool bold = false;
  bool italic = false;
  bool underline = false;
  bool strikethrough = false;
  int16_t weight() const { return bold ? 700 : 400; }
};
using FontRef = std::shared_ptr<Font>;

inline FontRef MakeFont(std::wstring name, double size, bool bold = false) {
  auto f = std::make_shared<Font>();
  f->name = std::move(name);
  f->size = size;
  f->bold = bold;
  return f;
}

}  // namespace kv
