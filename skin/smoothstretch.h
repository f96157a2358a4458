#pragma once
// The smooth copy: a source rectangle scaled onto a destination with bilinear blends.
#include <cstdint>

#include "platform/gfx/gdi.h"

namespace kv {

// Each source pixel becomes a block that blends toward its right and lower neighbours. Steps that
// fail (a 16-bit overflow, a pixel off the surface) are skipped, never raised. SubBusy is set while
// it runs and clear when it returns.
void SmoothStretchBlt(Handle SourceContext, int16_t XSrc, int16_t YSrc, int16_t WSrc, int16_t HSrc, int16_t WDest,
                      int16_t HDest, int16_t XDest, int16_t YDest, Handle DestContext);
// The same on two buffers; a missing one draws nothing.
void SmoothStretchPixels(const PixelBuffer* Source, int16_t XSrc, int16_t YSrc, int16_t WSrc, int16_t HSrc,
                         int16_t WDest, int16_t HDest, int16_t XDest, int16_t YDest, PixelBuffer* Dest);

}  // namespace kv
