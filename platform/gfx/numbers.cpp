#include "platform/gfx/numbers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace kv {

std::optional<double> ReadDecimal(std::string_view text) {
  size_t i = 0;
  const bool negative = !text.empty() && text[0] == '-';
  if (!text.empty() && (text[0] == '-' || text[0] == '+')) ++i;
  // strtod rounds correctly (from_chars would too, at 30 KB of a static libstdc++) but reads the
  // C locale's point, so it gets the significant digits alone and the point goes into the
  // exponent. Past 800 digits a double's rounding no longer turns on which digits follow, only on
  // whether one is not zero: a 1 stands for them all, and the exponent stays small.
  constexpr size_t kMostDigits = 800;
  std::string significant;
  long long shift = 0;  // the power of ten the significant digits are multiplied by
  bool point = false, digits = false, dropped = false;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '.' && !point) {
      point = true;
      continue;
    }
    if (c < '0' || c > '9') break;
    digits = true;
    if (point) --shift;
    if (significant.empty() && c == '0') continue;
    if (significant.size() < kMostDigits) {
      significant += c;
    } else {
      ++shift;
      dropped = dropped || c != '0';
    }
  }
  if (!digits) return std::nullopt;
  long long exponent = 0;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    size_t e = i + 1;
    const bool down = e < text.size() && text[e] == '-';
    if (e < text.size() && (text[e] == '-' || text[e] == '+')) ++e;
    const size_t exponentFrom = e;
    for (; e < text.size() && text[e] >= '0' && text[e] <= '9'; ++e)
      if (exponent < 1'000'000'000'000'000) exponent = exponent * 10 + (text[e] - '0');
    if (e == exponentFrom) return std::nullopt;
    if (down) exponent = -exponent;
    i = e;
  }
  if (i != text.size()) return std::nullopt;
  if (dropped) {
    significant += '1';
    --shift;
  }
  if (significant.empty()) significant = "0";
  // Beyond a double's range an infinity or zero, as strtod gives them; the sign goes on after.
  const long long power = std::clamp(exponent + shift, -100000LL, 100000LL);
  const double v = std::strtod((significant + 'e' + std::to_string(power)).c_str(), nullptr);
  return negative ? -v : v;
}

std::string FormatDecimal(double value, std::chars_format format, int precision) {
  // printf in place of to_chars, whose tables weigh 170 KB in a static libstdc++; what to_chars
  // writes for the numbers that are no numbers, and "." whatever the C locale's point.
  if (std::isnan(value)) return std::signbit(value) ? "-nan" : "nan";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  const char* pattern = format == std::chars_format::fixed        ? "%.*f"
                        : format == std::chars_format::scientific ? "%.*e"
                                                                  : "%.*g";
  char buffer[512];  // a double in full, fixed, with the few decimals asked for here
  const int n = std::snprintf(buffer, sizeof buffer, pattern, precision, value);
  if (n < 0 || static_cast<size_t>(n) >= sizeof buffer) return std::string();
  std::string text;
  for (int k = 0; k < n; ++k) {
    const char c = buffer[k];
    if ((c >= '0' && c <= '9') || c == '-' || c == '+' || c == 'e')
      text += c;
    else if (text.empty() || text.back() != '.')
      text += '.';
  }
  return text;
}

}  // namespace kv
