#pragma once
// Small text tests the stick's readers share: names, extensions and what a shortcut's target is.
#include <algorithm>
#include <initializer_list>
#include <string>

#include "platform/base/names.h"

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

// Lower case, without the dot; "" when there is none.
inline std::wstring Extension(const std::wstring& name) {
  const size_t dot = name.rfind(L'.');
  return dot == std::wstring::npos ? L"" : Lower(name.substr(dot + 1));
}

inline std::wstring Stem(const std::wstring& name) {
  const size_t dot = name.rfind(L'.');
  return dot == std::wstring::npos ? name : name.substr(0, dot);
}

// The last part of a path as a shortcut stores it, quotes and spaces around it gone, lower case.
inline std::wstring FileNameOf(std::wstring path) {
  while (!path.empty() && (path.back() == L' ' || path.back() == L'"')) path.pop_back();
  const size_t slash = path.find_last_of(L"\\/");
  std::wstring name = slash == std::wstring::npos ? path : path.substr(slash + 1);
  name.erase(0, name.find_first_not_of(L" \""));
  return Lower(name);
}

inline bool IsDocumentExtension(const std::wstring& ext) {
  return OneOf(ext, {L"jpg", L"jpeg", L"png", L"gif", L"bmp", L"tif", L"tiff", L"doc", L"docx", L"xls", L"xlsx",
                     L"ppt", L"pptx", L"pdf", L"txt", L"rtf", L"odt", L"ods",  L"odp", L"mp3",  L"mp4", L"avi",
                     L"mkv", L"mov",  L"wav", L"wmv", L"zip", L"rar", L"7z",   L"htm", L"html", L"csv"});
}

// Command interpreters and script hosts: given arguments, they run whatever the arguments say.
inline bool IsHost(const std::wstring& fileName) {
  const std::wstring stem = Extension(fileName) == L"exe" ? Stem(fileName) : fileName;
  return OneOf(stem, {L"cmd", L"%comspec%", L"powershell", L"pwsh", L"wscript", L"cscript", L"mshta"});
}

inline bool IsSystemRunner(const std::wstring& fileName) {
  const std::wstring stem = Extension(fileName) == L"exe" ? Stem(fileName) : fileName;
  return IsHost(fileName) || OneOf(stem, {L"rundll32", L"regsvr32"});
}

}  // namespace kv::protect::detail
