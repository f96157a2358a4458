// Pictures: BMP, GIF, JPEG and PNG bytes as the forms run time loads them.
#include <cstdint>
#include <cstdlib>

#include "platform/base/errors.h"
#include "platform/gfx/picture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  try {
    const kv::PictureRef p = kv::Picture::Load(data, size);
    const kv::PixelBuffer* px = p->pixels();
    if (!px || px->width() <= 0 || px->height() <= 0 || int64_t{px->width()} * px->height() > (int64_t{1} << 24))
      std::abort();
    if (p->source().size() > size) std::abort();
    volatile uint32_t sink = px->scanline(px->height() - 1)[px->width() - 1];  // every row is there
    (void)sink;
  } catch (const kv::RuntimeError&) {
  }
  return 0;
}
