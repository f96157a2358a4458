#pragma once
// Units and the run time's number conversions.
#include <cstdint>

namespace kv {

constexpr int kTwipsPerPixel = 15;  // the fixed factor the controls use (96 dpi)

// Nearest integer, halves to the even neighbour (the run time's CLng/CInt rounding).
double RoundHalfEven(double v);
// CLng / CInt: rounding as above; a result outside the type's range raises Overflow.
int32_t CLng(double v);
int16_t CInt(double v);

// A position or size in twips as whole pixels of a window: nearest, halves to even, no range check.
inline int ToPixels(double twips) { return static_cast<int>(RoundHalfEven(twips / kTwipsPerPixel)); }

// floor(himetric * 567 / 1000): the product in 32-bit signed arithmetic (overflow raises),
// the division in floating point.
int32_t HimetricToTwips(int32_t himetric);

// A picture's natural size: round(pixels * 2540 / 96) hundredths of a millimetre.
int32_t PixelsToHimetric(int32_t pixels);

}  // namespace kv
