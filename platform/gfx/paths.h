#pragma once
// Windows paths as texts: joined with one backslash, split at the last separator.
#include <string>

namespace kv {

inline std::wstring JoinPath(const std::wstring& folder, const std::wstring& name) {
  if (folder.empty() || folder.back() == L'\\' || folder.back() == L'/') return folder + name;
  return folder + L"\\" + name;
}

// The folder of a path ("." when it has none) and its last part.
inline std::wstring FolderOf(const std::wstring& path) {
  const size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? L"." : path.substr(0, slash);
}
inline std::wstring FileNameOf(const std::wstring& path) { return path.substr(path.find_last_of(L"\\/") + 1); }

// What to search for to learn whether a folder exists. Windows finds no entry for a name that ends
// in a separator, nor for a drive or share root itself: those are found by their entries.
inline std::wstring FolderSearchPattern(const std::wstring& folder) {
  std::wstring f = folder;
  while (f.size() > 1 && (f.back() == L'\\' || f.back() == L'/')) f.pop_back();
  const bool driveRoot = f.size() == 2 && f[1] == L':';
  const bool separatorOnly = f == L"\\" || f == L"/";
  bool shareRoot = false;
  if (f.size() > 2 && f.compare(0, 2, L"\\\\") == 0) {
    const size_t server = f.find_first_of(L"\\/", 2);
    shareRoot = server != std::wstring::npos && f.find_first_of(L"\\/", server + 1) == std::wstring::npos;
  }
  if (separatorOnly) return f + L"*";
  if (driveRoot || shareRoot) return f + L"\\*";
  return f;
}

}  // namespace kv
