#pragma once
// Nine-piece stretching of a skin picture to any size.
#include <cstdint>

#include "platform/gfx/gdi.h"
#include "platform/gfx/picture.h"

namespace kv {

// Paints Picture at Width x Height twips onto DestContext at (0, 0): corners at their own size,
// edges and centre stretched, the key colour left out. MarginX, MarginY, Width and Height are
// written back with the values used. The picture is cut in its own pixels (15 twips each); the
// pieces land in pixels of the display, DisplayTwipsPerPixel twips each, so borders grow with it.
void StretchSkin(const PictureRef& Picture, Handle DestContext, int32_t& MarginX, int32_t& MarginY, int32_t& Width,
                 int32_t& Height, bool Smooth, Colour BackgroundColor, double DisplayTwipsPerPixel = 15);

}  // namespace kv
