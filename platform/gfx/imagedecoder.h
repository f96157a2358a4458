#pragma once
// The image decoder behind pictures: BMP, GIF, JPEG and PNG bytes to RGBA pixels.
#include <cstddef>
#include <cstdint>
#include <memory>

namespace kv::decoder {

// While one lives, a decoder allocation above this many bytes fails (and the decoding with it).
class AllocationLimit {
 public:
  explicit AllocationLimit(uint64_t bytes) { Set(bytes); }
  ~AllocationLimit();
  AllocationLimit(const AllocationLimit&) = delete;
  AllocationLimit& operator=(const AllocationLimit&) = delete;
  void Set(uint64_t bytes);
};

// Size and channel count from the header alone; false when the data is no image the decoder reads.
bool ReadInfo(const uint8_t* data, int size, int* width, int* height, int* channels);

struct PixelsDeleter {
  void operator()(uint8_t* pixels) const;
};
// Four bytes a pixel (red, green, blue, alpha), rows top-down.
using RgbaPixels = std::unique_ptr<uint8_t[], PixelsDeleter>;

// Empty when the data does not decode.
RgbaPixels DecodeRgba(const uint8_t* data, int size, int* width, int* height);

}  // namespace kv::decoder
