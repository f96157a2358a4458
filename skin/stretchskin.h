#pragma once
// Nine-piece stretching of a skin picture to any size.
#include <array>
#include <cstdint>

#include "platform/gfx/gdi.h"
#include "platform/gfx/picture.h"
#include "platform/gfx/units.h"

namespace kv {

// Borders and size of a stretched skin, in twips.
struct SkinFit {
  int32_t marginX = 0, marginY = 0, width = 0, height = 0;
};

// What a size or border of 0 or less stands for, in twips: the size skins are made at, and their
// borders.
constexpr int32_t kSkinReferenceWidth = 1000, kSkinReferenceHeight = 300;
constexpr int32_t kSkinDefaultMargin = 60;

// One piece of a skin: where it lands, in the display's pixels, and where it is cut from, in the
// picture's own.
struct SkinPiece {
  int32_t xDest, yDest, wDest, hDest;
  int32_t xSrc, ySrc, wSrc, hSrc;
};
// [row][column]: top, middle, bottom by left, middle, right.
using SkinPieces = std::array<std::array<SkinPiece, 3>, 3>;

// The pieces of a picture picW x picH twips cut by fit's borders (already limited) at fit's size.
// Corners keep their size; edges and centre are 5 twips longer than the gap between the corners.
// Every position and size is rounded on its own, so neighbours may overlap or part by a pixel.
// Twips arithmetic that leaves 32 bits raises Overflow.
SkinPieces CutSkinPieces(const SkinFit& fit, int32_t picW, int32_t picH, double DisplayTwipsPerPixel);

// How the pieces are copied. Keyed: stretched by nearest pixel, key pixels left out. Smooth: the
// smooth copy, positions and sizes narrowed to 16 bits (Overflow raised before the piece is drawn).
// Display: smoothly rescaled with the key kept out of the blends, for a display other than 96 dpi.
enum class PieceCopy { kKeyed, kSmooth, kDisplay };

// Copies the nine pieces from source (null: nothing to copy) onto dest: the corners, the top and
// bottom edges, the left and right edges, then the centre; the later piece wins where they overlap.
void DrawSkinPieces(const PixelBuffer* source, PixelBuffer& dest, const SkinPieces& pieces, PieceCopy copy, Colour key);

// Paints Picture at asked.width x asked.height twips onto dest at (0, 0): corners at their own
// size, edges and centre stretched, the key colour left out. Returns the borders and size used: a
// size or border of 0 or less takes the default, a border leaving too little centre shrinks. The
// picture is cut in its own pixels (kTwipsPerPixel twips each); the pieces land in pixels of the
// display, DisplayTwipsPerPixel twips each, so borders grow with it.
SkinFit StretchSkin(const PictureRef& Picture, PixelBuffer& dest, SkinFit asked, bool Smooth, Colour BackgroundColor,
                    double DisplayTwipsPerPixel = kTwipsPerPixel);
// The borders and size StretchSkin would use, every check it makes already made (the same errors
// raised), nothing drawn: the drawing can then wait until it is needed.
SkinFit FitSkin(const PictureRef& Picture, SkinFit asked, bool Smooth, double DisplayTwipsPerPixel = kTwipsPerPixel);
// The same onto the bitmap selected into DestContext, for callers that draw through a context.
SkinFit StretchSkin(const PictureRef& Picture, Handle DestContext, SkinFit asked, bool Smooth, Colour BackgroundColor,
                    double DisplayTwipsPerPixel = kTwipsPerPixel);

}  // namespace kv
