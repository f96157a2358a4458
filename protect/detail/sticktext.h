#pragma once
// Small text tests the stick's readers share.
#include <algorithm>
#include <initializer_list>
#include <string>

namespace kv::protect::detail {

// Without the spaces and tabs around it.
inline std::wstring TrimBlanks(const std::wstring& s) {
  const size_t a = s.find_first_not_of(L" \t");
  if (a == std::wstring::npos) return L"";
  return s.substr(a, s.find_last_not_of(L" \t") - a + 1);
}

inline bool OneOf(const std::wstring& s, std::initializer_list<const wchar_t*> list) {
  return std::any_of(list.begin(), list.end(), [&](const wchar_t* x) { return s == x; });
}

}  // namespace kv::protect::detail
