#pragma once
// Units and the run time's number conversions.
#include <cstdint>

namespace kv {

// Twips per pixel at 96 dpi: the pixels of pictures and of saved state images, whatever the display.
constexpr int kTwipsPerPixel = 15;
constexpr int kReferenceDpi = 96;

// A window's twips per pixel: 1440 / its dpi (15 at 96, 12 at 120, 10 at 144, 7.5 at 192).
inline double TwipsPerPixelAt(int dpi) { return 1440.0 / (dpi > 0 ? dpi : kReferenceDpi); }
inline int DpiOf(double twipsPerPixel) { return static_cast<int>(1440.0 / twipsPerPixel + 0.5); }

// Nearest integer, halves to the even neighbour (the run time's CLng/CInt rounding).
double RoundHalfEven(double v);
// CLng / CInt: rounding as above; a result outside the type's range raises Overflow.
int32_t CLng(double v);
int16_t CInt(double v);

// A position or size in twips as whole pixels of a window: nearest, halves to even, no range check.
inline int ToPixels(double twips) { return static_cast<int>(RoundHalfEven(twips / kTwipsPerPixel)); }
// The same at a window's twips per pixel: one rule for every display. Twips on the 96-dpi pixel grid
// (multiples of 15, as every saved layout is) come out exactly twice as many at 192 dpi and within
// half a pixel of one and a half times at 144; others within a pixel of that.
inline int ToPixels(double twips, double twipsPerPixel) {
  return static_cast<int>(RoundHalfEven(twips / twipsPerPixel));
}

// floor(himetric * 567 / 1000): the product in 32-bit signed arithmetic (overflow raises),
// the division in floating point.
int32_t HimetricToTwips(int32_t himetric);

// A picture's natural size: round(pixels * 2540 / 96) hundredths of a millimetre.
int32_t PixelsToHimetric(int32_t pixels);

}  // namespace kv
