#include "platform/base/names.h"

#include <cwctype>

namespace kv {

wchar_t FoldCase(wchar_t c) { return static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c))); }

std::wstring Lower(std::wstring s) {
  for (auto& c : s) c = FoldCase(c);
  return s;
}

bool SameNoCase(std::wstring_view a, std::wstring_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (FoldCase(a[i]) != FoldCase(b[i])) return false;
  return true;
}

bool EndsWithNoCase(std::wstring_view text, std::wstring_view tail) {
  return text.size() >= tail.size() && SameNoCase(text.substr(text.size() - tail.size()), tail);
}

std::wstring DriveName(wchar_t letter) { return std::wstring(1, letter) + L":"; }

}  // namespace kv
