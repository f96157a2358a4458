#pragma once
// Pictures at a display's size: from art made for that scale where the program has it, smoothly
// resampled otherwise (never a nearest-neighbour blow-up).
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

#include "platform/gfx/gdi.h"
#include "platform/gfx/picture.h"

namespace kv {

// Smooth resampling of all of src onto all of dst: area-weighted along an axis that shrinks,
// bilinear along one that grows. With a key pixel value, key pixels take no part in the blend and an
// output pixel keeps the key where they weigh half or more, so keyed copies get no fringe.
void ScalePixels(const PixelBuffer& src, PixelBuffer& dst, std::optional<uint32_t> keyPixel = std::nullopt);

// The display size of something that is `pixels` wide at 96 dpi, by the run time's rounding rule.
int DisplayPixels(int pixels, double twipsPerPixel);

// Art drawn for a display scale: a picture exactly width x height standing for `original`, or null.
// The program installs it; it knows which of its resources have larger variants.
using ArtLookup = std::function<PictureRef(const Picture& original, int width, int height)>;
void SetArtLookup(ArtLookup lookup);

// A bitmap picture as drawn at twipsPerPixel: itself at 15 twips per pixel (and for pictures that are
// no bitmaps), else the art for that size or a smooth copy. Copies are kept while the picture lives.
PictureRef PictureForDisplay(const PictureRef& picture, double twipsPerPixel, std::optional<Colour> key = std::nullopt);
// Tests: how many copies are kept.
size_t DisplayCopiesKept();

}  // namespace kv
