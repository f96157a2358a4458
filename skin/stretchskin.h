#pragma once
// Nine-piece stretching of a skin picture to any size.
#include <cstdint>

#include "platform/gfx/gdi.h"
#include "platform/gfx/picture.h"
#include "platform/gfx/units.h"

namespace kv {

// Borders and size of a stretched skin, in twips.
struct SkinFit {
  int32_t marginX = 0, marginY = 0, width = 0, height = 0;
};

// Paints Picture at asked.width x asked.height twips onto DestContext at (0, 0): corners at their
// own size, edges and centre stretched, the key colour left out. Returns the borders and size
// used: a size or border of 0 or less takes the default, a border leaving too little centre shrinks.
// The picture is cut in its own pixels (kTwipsPerPixel twips each); the pieces land in pixels of
// the display, DisplayTwipsPerPixel twips each, so borders grow with it.
SkinFit StretchSkin(const PictureRef& Picture, Handle DestContext, SkinFit asked, bool Smooth, Colour BackgroundColor,
                    double DisplayTwipsPerPixel = kTwipsPerPixel);

}  // namespace kv
