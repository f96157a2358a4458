#pragma once
// Numbers in text: the run time's "&H" hex literals, decimal reading and writing. Independent of
// the C locale and the same on every toolchain.
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kv {

// A hex literal at the start of a text: "&H" (or "&h"), hex digits, and an optional "&" after them.
struct HexLiteral {
  int32_t value = 0;  // the low 32 bits of the digits as a signed number: &HFFFFFFFF is -1
  size_t digits = 0;  // every hex digit after "&H"; a literal holds 1 to 8
  size_t length = 0;  // characters taken, the closing "&" included
};

// Nothing when the text does not start with "&H".
template <class Char>
std::optional<HexLiteral> ReadHexLiteral(std::basic_string_view<Char> text) {
  if (text.size() < 2 || text[0] != Char('&') || (text[1] != Char('H') && text[1] != Char('h'))) return std::nullopt;
  HexLiteral hex;
  uint32_t bits = 0;
  size_t i = 2;
  for (; i < text.size(); ++i) {
    const Char c = text[i];
    int digit = -1;
    if (c >= Char('0') && c <= Char('9'))
      digit = static_cast<int>(c - Char('0'));
    else if (c >= Char('a') && c <= Char('f'))
      digit = static_cast<int>(c - Char('a')) + 10;
    else if (c >= Char('A') && c <= Char('F'))
      digit = static_cast<int>(c - Char('A')) + 10;
    if (digit < 0) break;
    bits = bits * 16 + static_cast<uint32_t>(digit);
    ++hex.digits;
  }
  if (i < text.size() && text[i] == Char('&')) ++i;
  hex.value = static_cast<int32_t>(bits);
  hex.length = i;
  return hex;
}

// The whole text as a decimal number: an optional sign, digits with at most one point (".5" and
// "5." too), an optional exponent. Correctly rounded; a number too large for a double reads as an
// infinity and one too small as zero, as strtod gives them.
std::optional<double> ReadDecimal(std::string_view text);

// printf's "%.*g" (general), "%.*e" (scientific) or "%.*f" (fixed), with "." for the point in
// any locale.
std::string FormatDecimal(double value, std::chars_format format, int precision);

// The first text from `fewest` to `most` digits of precision that reads back as the same Real;
// the one with `most` when none does.
template <class Real>
std::string ShortestDecimal(Real value, std::chars_format format, int fewest, int most) {
  std::string text;
  for (int precision = fewest; precision <= most; ++precision) {
    text = FormatDecimal(static_cast<double>(value), format, precision);
    const std::optional<double> back = ReadDecimal(text);
    if (back && static_cast<Real>(*back) == value) break;
  }
  return text;
}

}  // namespace kv
