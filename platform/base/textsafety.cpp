#include "platform/base/textsafety.h"

namespace kv {

namespace {

struct Range {
  uint32_t first, last;
};

constexpr Range kMisleading[] = {
    // Controls end a line, steer a terminal (ESC) or show nothing; C1 holds NEL (U+0085), a line end.
    {0x0000, 0x001F},
    {0x007F, 0x009F},
    // Line and paragraph separators break a line by themselves: a name could fake lines of a box.
    {0x2028, 0x2029},
    // Direction marks, embeddings, overrides and isolates reorder what follows: "gpj.exe" reads "exe.jpg".
    {0x061C, 0x061C},
    {0x200E, 0x200F},
    {0x202A, 0x202E},
    {0x2066, 0x2069},
    // Zero-width and other invisible format characters: a name holding one looks like the name without.
    {0x00AD, 0x00AD},
    {0x034F, 0x034F},
    {0x180E, 0x180E},
    {0x200B, 0x200D},
    {0x2060, 0x2065},
    {0x206A, 0x206F},
    {0xFEFF, 0xFEFF},
    // Hangul fillers show as blank space: a name made of them looks empty or like its neighbour.
    {0x115F, 0x1160},
    {0x3164, 0x3164},
    {0xFFA0, 0xFFA0},
    // Variation selectors only change the look of the character before them, and alone show nothing.
    {0xFE00, 0xFE0F},
    {0xE0100, 0xE01EF},
    // Tags show nothing (an emoji flag's tags too: rare in a name, and a hidden text otherwise).
    {0xE0000, 0xE007F},
    // A surrogate reaches here only alone, and a value past Unicode is no character either.
    {0xD800, 0xDFFF},
    {0x110000, 0xFFFFFFFF},
};

bool High(uint32_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool Low(uint32_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

}  // namespace

TextChar CharAt(std::wstring_view text, size_t at) {
  const uint32_t c = static_cast<uint32_t>(text[at]);
  // A 32-bit wchar_t holds code points: two surrogates in it are two lone ones.
  if (sizeof(wchar_t) == 2 && High(c) && at + 1 < text.size()) {
    const uint32_t next = static_cast<uint32_t>(text[at + 1]);
    if (Low(next)) return {0x10000 + ((c - 0xD800) << 10) + (next - 0xDC00), 2};
  }
  return {c, 1};
}

bool IsMisleading(uint32_t code) {
  for (const Range& r : kMisleading)
    if (code >= r.first && code <= r.last) return true;
  return false;
}

bool HasMisleading(std::wstring_view text) {
  for (size_t i = 0; i < text.size();) {
    const TextChar c = CharAt(text, i);
    if (IsMisleading(c.code)) return true;
    i += c.units;
  }
  return false;
}

std::wstring EscapedChar(uint32_t code) {
  static const wchar_t kDigits[] = L"0123456789ABCDEF";
  const int digits = code > 0xFFFF ? 8 : 4;
  std::wstring s = code > 0xFFFF ? L"\\U" : L"\\u";
  for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) s += kDigits[(code >> shift) & 0xF];
  return s;
}

std::wstring EscapeMisleading(std::wstring_view text) {
  std::wstring shown;
  shown.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const TextChar c = CharAt(text, i);
    if (IsMisleading(c.code))
      shown += EscapedChar(c.code);
    else
      shown.append(text.substr(i, c.units));
    i += c.units;
  }
  return shown;
}

}  // namespace kv
