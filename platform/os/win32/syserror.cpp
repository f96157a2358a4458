// The system's texts and numbers for Win32 error codes. Apart from the error parking, so that a
// console program reporting registry errors does not take in the window run time.
#include <windows.h>

#include <cwctype>
#include <string>

#include "platform/os/win32/errors.h"

namespace kv::win32 {

std::wstring SystemMessage(DWORD code) {
  wchar_t* buffer = nullptr;
  const DWORD n =
      FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                     nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::wstring text = n && buffer ? std::wstring(buffer, n) : L"Error " + std::to_wstring(code);
  if (buffer) LocalFree(buffer);
  while (!text.empty() && std::iswspace(text.back())) text.pop_back();
  return text;
}

int HresultOf(DWORD win32Error) { return static_cast<int>(win32Error == 0 ? 0 : (win32Error & 0xFFFF) | 0x80070000u); }

}  // namespace kv::win32
