#pragma once
// System DLLs looked up by name: those a program needs only for some commands load when first
// used, not with the program (each one Windows loads at start delays the first window).
#include <windows.h>

#include <string>

namespace kv::win32 {

// From the system folder only: a DLL of the same name beside the program is never loaded.
inline HMODULE LoadSystemLibrary(const wchar_t* name) {
  wchar_t dir[MAX_PATH];
  const UINT n = GetSystemDirectoryW(dir, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return nullptr;
  const std::wstring path = std::wstring(dir, n) + L"\\" + name;
  return LoadLibraryW(path.c_str());
}

template <class F>
F ProcOf(HMODULE module, const char* name) {
  return module ? reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name))) : nullptr;
}

}  // namespace kv::win32
