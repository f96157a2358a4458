/*
 * Compares names after folding each character through towlower, so the result follows the C
 * library's current locale. SameNoCase and EndsWithNoCase build on FoldCase, and
 * HasProgramExtension checks the final extension against its fixed list with SameNoCase.
 */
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

bool HasProgramExtension(std::wstring_view name) {
  static const wchar_t* const kPrograms[] = {L"exe", L"com", L"scr", L"pif", L"bat", L"cmd", L"vbs", L"vbe",
                                             L"js",  L"jse", L"wsf", L"wsh", L"hta", L"ps1", L"cpl"};
  // The last dot, backslash or slash decides, so "a.exe\b" is not a program because its last part
  // has no extension.
  const size_t dot = name.find_last_of(L".\\/");
  if (dot == std::wstring_view::npos || name[dot] != L'.') return false;
  const std::wstring_view ext = name.substr(dot + 1);
  for (const wchar_t* program : kPrograms)
    if (SameNoCase(ext, program)) return true;
  return false;
}

}  // namespace kv
