// Texts for the console and for JSON: lower case, hex digits, and quoting that keeps a foreign
// value from steering the terminal.
#include <algorithm>
#include <cwctype>

#include "cli/cli.h"
#include "cli/internal.h"

namespace kv::cli {

std::wstring Lower(std::wstring s) {
  for (auto& c : s) c = static_cast<wchar_t>(std::towlower(c));
  return s;
}

std::wstring Hex(uint64_t value, int digits) {
  static const wchar_t kDigits[] = L"0123456789ABCDEF";
  std::wstring s(static_cast<size_t>(digits), L'0');
  for (int i = digits - 1; i >= 0; --i, value >>= 4) s[static_cast<size_t>(i)] = kDigits[value & 0xF];
  return s;
}

namespace {

// Controls could end a line or steer the terminal; direction marks could make the text read as
// something else.
bool Misleads(uint32_t c) {
  const bool control = c < 0x20 || (c >= 0x7F && c < 0xA0) || c == 0x2028 || c == 0x2029;
  const bool direction =
      c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
  // Invisible: a name holding one looks like another name.
  const bool invisible = (c >= 0x200B && c <= 0x200D) || (c >= 0x2060 && c <= 0x2064) || c == 0xFEFF || c == 0x00AD;
  return control || direction || invisible;
}

bool HighSurrogate(uint32_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool LowSurrogate(uint32_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

}  // namespace

std::wstring Printable(const std::wstring& text) {
  std::wstring shown;
  shown.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const uint32_t c = static_cast<uint32_t>(text[i]);
    const bool surrogate = HighSurrogate(c) || LowSurrogate(c);
    const bool pair = HighSurrogate(c) && sizeof(wchar_t) == 2 && i + 1 < text.size() &&
                      LowSurrogate(static_cast<uint32_t>(text[i + 1]));
    if (c != L'\n' && (Misleads(c) || (surrogate && !pair))) {
      shown += L"\\u" + Hex(c, 4);
    } else if (pair) {
      shown += text[i];
      shown += text[++i];
    } else {
      shown += text[i];
    }
  }
  return shown;
}

std::wstring Quote(const std::wstring& text, bool asciiOnly, size_t maxChars) {
  std::wstring q = L"\"";
  const size_t shown = std::min(text.size(), maxChars);
  auto escape = [&](uint32_t unit) { q += L"\\u" + Hex(unit, 4); };
  for (size_t i = 0; i < shown; ++i) {
    const uint32_t c = static_cast<uint32_t>(text[i]);
    switch (c) {
      case L'"': q += L"\\\""; continue;
      case L'\\': q += L"\\\\"; continue;
      case L'\n': q += L"\\n"; continue;
      case L'\r': q += L"\\r"; continue;
      case L'\t': q += L"\\t"; continue;
      default: break;
    }
    // A lone surrogate is no character.
    const bool surrogate = c >= 0xD800 && c <= 0xDFFF;
    if (Misleads(c) || (surrogate && sizeof(wchar_t) == 4)) {
      escape(c);
    } else if (surrogate) {
      const bool pair = c <= 0xDBFF && i + 1 < shown && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF;
      if (!pair) {
        escape(c);
      } else if (asciiOnly) {
        escape(c);
        escape(static_cast<uint32_t>(text[++i]));
      } else {
        q += text[i];
        q += text[++i];
      }
    } else if (asciiOnly && c > 0x7E) {
      if (c > 0xFFFF) {
        escape(0xD800 + ((c - 0x10000) >> 10));
        escape(0xDC00 + ((c - 0x10000) & 0x3FF));
      } else {
        escape(c);
      }
    } else {
      q += static_cast<wchar_t>(c);
    }
  }
  q += L"\"";
  if (shown < text.size()) q += L"... (" + std::to_wstring(text.size()) + L" characters)";
  return q;
}

}  // namespace kv::cli
