// stb_image compiled alone: this file is built without UBSan's nonnull check (platform/CMakeLists.txt).
#include "platform/gfx/imagedecoder.h"

#include <cstdint>
#include <cstdlib>

namespace {
// The decoder's allocations are held to what the picture being decoded can need: a few input
// bytes would otherwise let a PNG's compressed stream inflate to gigabytes. They start zeroed: a
// JPEG scan may use a Huffman table no segment defined, and the decoder then indexes with
// whatever the memory held; an all-zero table stays in bounds.
size_t g_allocationLimit = SIZE_MAX;
void* DecoderMalloc(size_t n) { return n > g_allocationLimit ? nullptr : std::calloc(1, n); }
void* DecoderRealloc(void* p, size_t n) { return n > g_allocationLimit ? nullptr : std::realloc(p, n); }
}  // namespace

#define STBI_MALLOC(sz) DecoderMalloc(sz)
#define STBI_REALLOC(p, sz) DecoderRealloc(p, sz)
#define STBI_FREE(p) std::free(p)

#define STBI_NO_STDIO
#define STBI_NO_HDR
#define STBI_NO_LINEAR
#define STBI_NO_PSD
#define STBI_NO_TGA
#define STBI_NO_PIC
#define STBI_NO_PNM
#define STBI_MAX_DIMENSIONS 16384
#define STBI_ONLY_BMP
#define STBI_ONLY_GIF
#define STBI_ONLY_JPEG
#define STBI_ONLY_PNG
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"  // memory input never reaches the read callback
#endif
#endif
#include <stb_image.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace kv::decoder {

AllocationLimit::~AllocationLimit() { g_allocationLimit = SIZE_MAX; }

void AllocationLimit::Set(uint64_t bytes) {
  g_allocationLimit = bytes < SIZE_MAX ? static_cast<size_t>(bytes) : SIZE_MAX;
}

bool ReadInfo(const uint8_t* data, int size, int* width, int* height, int* channels) {
  return stbi_info_from_memory(data, size, width, height, channels) != 0;
}

void PixelsDeleter::operator()(uint8_t* pixels) const { stbi_image_free(pixels); }

RgbaPixels DecodeRgba(const uint8_t* data, int size, int* width, int* height) {
  int channels = 0;
  return RgbaPixels(stbi_load_from_memory(data, size, width, height, &channels, 4));
}

}  // namespace kv::decoder
