#pragma once
// A skin's key colour and the keyed copy that leaves it out.
#include <cstdint>

#include "platform/gfx/gdi.h"

namespace kv {

// The colour of the skin's top-left pixel when it is one of the known key colours, else magenta.
Colour GetKeyColor(Handle SourceContext);
// The same for a skin's pixels; null or empty gives magenta.
Colour KeyColourOf(const PixelBuffer* skin);

// Smooth: SmoothStretchBlt with the positions and sizes narrowed to 16 bits (Overflow raised before
// anything is drawn), no key. Otherwise the system's keyed copy.
void TransBlt(Handle DestContext, int32_t XDest, int32_t YDest, int32_t WDest, int32_t HDest, Handle SourceContext,
              int32_t XSrc, int32_t YSrc, int32_t WSrc, int32_t HSrc, Colour KeyColour, bool Smooth);

}  // namespace kv
