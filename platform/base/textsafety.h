#pragma once
// One rule for the characters that make a text show as another one. A name on a stick is the
// attacker's: the scan flags a name holding one, and whatever shows such a name (console, JSON, a
// window's list or message box) writes each one escaped.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kv {

// One character of a text: a code point, a UTF-16 pair made one, or a lone surrogate as it stands.
struct TextChar {
  uint32_t code;
  size_t units;  // wchar_t it takes: 2 only for a UTF-16 pair
};
TextChar CharAt(std::wstring_view text, size_t at);

// Controls, line separators, direction marks, invisible characters, and no character at all (a
// lone surrogate, a value past Unicode).
bool IsMisleading(uint32_t code);
bool HasMisleading(std::wstring_view text);

// \uXXXX, or \UXXXXXXXX past the Basic Multilingual Plane (upper-case digits).
std::wstring EscapedChar(uint32_t code);
// Each misleading character written as its escape, everything else as it stands. A backslash stays:
// the names shown here cannot hold one.
std::wstring EscapeMisleading(std::wstring_view text);

}  // namespace kv
