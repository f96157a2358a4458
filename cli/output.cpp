// What reaches the console: quoting and escaping that keep a foreign value from steering the
// terminal or passing for the program's own text.
#include "cli/cli.h"
#include "cli/internal.h"
#include "platform/base/textsafety.h"

namespace kv::cli {

// Line feeds are the output's own line ends; everything else that could mislead is escaped.
std::wstring Printable(const std::wstring& text) {
  const std::wstring_view all(text);
  std::wstring shown;
  shown.reserve(text.size());
  for (size_t start = 0;;) {
    const size_t end = all.find(L'\n', start);
    shown += EscapeMisleading(all.substr(start, end == std::wstring_view::npos ? end : end - start));
    if (end == std::wstring_view::npos) return shown;
    shown += L'\n';
    start = end + 1;
  }
}

std::wstring Quote(const std::wstring& text, bool asciiOnly, size_t maxChars) {
  std::wstring q = L"\"";
  // A pair cut by the limit is a lone surrogate.
  const std::wstring_view shown = std::wstring_view(text).substr(0, maxChars);
  auto escape = [&](uint32_t unit) { q += L"\\u" + Hex(unit, 4); };
  for (size_t i = 0; i < shown.size();) {
    const TextChar c = CharAt(shown, i);
    const size_t at = i;
    i += c.units;
    switch (c.code) {
      case L'"': q += L"\\\""; continue;
      case L'\\': q += L"\\\\"; continue;
      case L'\n': q += L"\\n"; continue;
      case L'\r': q += L"\\r"; continue;
      case L'\t': q += L"\\t"; continue;
      default: break;
    }
    if (asciiOnly && c.code > 0x7E && c.code <= 0x10FFFF) {
      // JSON knows only \u escapes: past the BMP, the two halves of the pair.
      if (c.code > 0xFFFF) {
        escape(0xD800 + ((c.code - 0x10000) >> 10));
        escape(0xDC00 + ((c.code - 0x10000) & 0x3FF));
      } else {
        escape(c.code);
      }
    } else if (IsMisleading(c.code)) {
      q += EscapedChar(c.code);
    } else {
      q.append(shown.substr(at, c.units));
    }
  }
  q += L"\"";
  if (shown.size() < text.size()) q += L"... (" + std::to_wstring(text.size()) + L" characters)";
  return q;
}

}  // namespace kv::cli
