#pragma once
// Numbers in text: the run time's "&H" hex literals.
#include <cstddef>
#include <cstdint>
#include <optional>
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
    if (c >= Char('0') && c <= Char('9')) digit = static_cast<int>(c - Char('0'));
    else if (c >= Char('a') && c <= Char('f')) digit = static_cast<int>(c - Char('a')) + 10;
    else if (c >= Char('A') && c <= Char('F')) digit = static_cast<int>(c - Char('A')) + 10;
    if (digit < 0) break;
    bits = bits * 16 + static_cast<uint32_t>(digit);
    ++hex.digits;
  }
  if (i < text.size() && text[i] == Char('&')) ++i;
  hex.value = static_cast<int32_t>(bits);
  hex.length = i;
  return hex;
}

}  // namespace kv
