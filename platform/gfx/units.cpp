/*
 * Implements the run time's number conversions. CLng and CInt round halves to even and raise
 * Overflow on NaN or out of range. The picture-unit helpers convert between pixels, himetric and
 * twips.
 */
#include "platform/gfx/units.h"

#include <cmath>
#include <limits>

#include "platform/base/errors.h"

namespace kv {

double RoundHalfEven(double v) {
  double r = std::round(v);  // halves away from zero
  // Only exact halves are redone: 2.5 gives 2 * round(1.25) = 2, and -3.5 gives 2 * round(-1.75) =
  // -4.
  if (std::fabs(v - std::trunc(v)) == 0.5) r = 2.0 * std::round(v / 2.0);
  return r;
}

int32_t CLng(double v) {
  if (std::isnan(v)) Raise(kErrOverflow);
  const double r = RoundHalfEven(v);
  if (r < std::numeric_limits<int32_t>::min() || r > std::numeric_limits<int32_t>::max()) Raise(kErrOverflow);
  return static_cast<int32_t>(r);
}

int16_t CInt(double v) {
  if (std::isnan(v)) Raise(kErrOverflow);
  const double r = RoundHalfEven(v);
  if (r < -32768.0 || r > 32767.0) Raise(kErrOverflow);
  return static_cast<int16_t>(r);
}

int32_t HimetricToTwips(int32_t himetric) {
  // The product is taken in 64 bits so the range check sees its true value. For example, 1000
  // himetric gives 567000, floored to 567 twips.
  const int64_t product = static_cast<int64_t>(himetric) * 567;
  if (product < std::numeric_limits<int32_t>::min() || product > std::numeric_limits<int32_t>::max())
    Raise(kErrOverflow);
  return static_cast<int32_t>(std::floor(static_cast<double>(product) / 1000.0));
}

int32_t PixelsToHimetric(int32_t pixels) { return CLng(static_cast<double>(pixels) * 2540.0 / 96.0); }

}  // namespace kv
