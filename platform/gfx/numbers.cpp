#include "platform/gfx/numbers.h"

#include <cmath>

namespace kv {

std::optional<double> ReadDecimal(std::string_view text) {
  size_t i = 0;
  const bool negative = !text.empty() && text[0] == '-';
  if (!text.empty() && (text[0] == '-' || text[0] == '+')) ++i;  // from_chars takes no "+"
  const size_t unsignedFrom = i;
  // The power of ten of the first non-zero digit, to tell which end of the range a number left by.
  long long scale = -1;
  bool point = false, nonZero = false;
  size_t digits = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '.' && !point) {
      point = true;
      continue;
    }
    if (c < '0' || c > '9') break;
    ++digits;
    nonZero = nonZero || c != '0';
    if (nonZero && !point) ++scale;
    if (!nonZero && point) --scale;
  }
  if (digits == 0) return std::nullopt;
  long long exponent = 0;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    size_t e = i + 1;
    const bool down = e < text.size() && text[e] == '-';
    if (e < text.size() && (text[e] == '-' || text[e] == '+')) ++e;
    const size_t exponentFrom = e;
    for (; e < text.size() && text[e] >= '0' && text[e] <= '9'; ++e)
      if (exponent < 100000) exponent = exponent * 10 + (text[e] - '0');
    if (e == exponentFrom) return std::nullopt;
    if (down) exponent = -exponent;
    i = e;
  }
  if (i != text.size()) return std::nullopt;

  double v = 0;
  const auto r = std::from_chars(text.data() + unsignedFrom, text.data() + text.size(), v);
  if (r.ec == std::errc::result_out_of_range) {
    v = scale + exponent > 0 ? HUGE_VAL : 0.0;
  } else if (r.ec != std::errc() || r.ptr != text.data() + text.size()) {
    return std::nullopt;
  }
  return negative ? -v : v;
}

std::string FormatDecimal(double value, std::chars_format format, int precision) {
  char buffer[512];  // a double in full, fixed, with the few decimals asked for here
  const auto r = std::to_chars(buffer, buffer + sizeof buffer, value, format, precision);
  return std::string(buffer, r.ec == std::errc() ? r.ptr : buffer);
}

}  // namespace kv
