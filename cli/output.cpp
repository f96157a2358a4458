// What reaches the console: quoting and escaping that keep a foreign value from steering the
// terminal or passing for the program's own text.
#include <utility>
#include <vector>

#include "cli/cli.h"
#include "cli/internal.h"
#include "platform/base/textsafety.h"

namespace kv::cli {

namespace {

// Columns a console gives a character: two for the wide scripts of East Asia, else one.
size_t Columns(uint32_t code) {
  const bool wide = (code >= 0x1100 && code <= 0x115F) || (code >= 0x2E80 && code <= 0xA4CF && code != 0x303F) ||
                    (code >= 0xAC00 && code <= 0xD7A3) || (code >= 0xF900 && code <= 0xFAFF) ||
                    (code >= 0xFE30 && code <= 0xFE4F) || (code >= 0xFF00 && code <= 0xFF60) ||
                    (code >= 0xFFE0 && code <= 0xFFE6) || (code >= 0x1F300 && code <= 0x1F64F) ||
                    (code >= 0x20000 && code <= 0x3FFFD);
  return wide ? 2 : 1;
}

}  // namespace

std::wstring FittedProgress(const std::wstring& lead, const std::wstring& folder, size_t width) {
  const std::wstring in = L", in ", cut = L"...";
  // The last column would wrap the line on some consoles.
  const size_t room = width == 0 ? std::wstring::npos : width - 1;
  if (lead.size() >= room) return lead.substr(0, room);
  if (folder.empty()) return lead;
  // Each character as it is shown, so a cut never splits an escape or a pair.
  std::vector<std::pair<std::wstring, size_t>> shown;  // text, columns
  size_t columns = 0;
  for (size_t i = 0; i < folder.size();) {
    const TextChar c = CharAt(folder, i);
    shown.push_back(IsMisleading(c.code) ? std::make_pair(EscapedChar(c.code), EscapedChar(c.code).size())
                                         : std::make_pair(folder.substr(i, c.units), Columns(c.code)));
    columns += shown.back().second;
    i += c.units;
  }
  const size_t left = room - lead.size();
  if (columns + in.size() <= left) {
    std::wstring line = lead + in;
    for (const auto& [text, n] : shown) line += text;
    return line;
  }
  if (left < in.size() + cut.size() + 1) return lead;
  std::wstring tail;
  for (size_t n = 0, i = shown.size(); i-- > 0;) {
    n += shown[i].second;
    if (n > left - in.size() - cut.size()) break;
    tail.insert(0, shown[i].first);
  }
  return lead + in + cut + tail;
}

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
