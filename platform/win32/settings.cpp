// The per-user settings store: HKEY_CURRENT_USER\Software\<application>\<section>, one REG_SZ
// value per key.
#include <windows.h>

#include "platform/backend.h"
#include "platform/errors.h"
#include "platform/win32/errors.h"
#include "platform/win32/handles.h"

namespace kv::backend {

namespace {

// Relative to HKEY_CURRENT_USER, with the parts joined as given: application "A" and section "B"
// give Software\A\B.
std::wstring SettingsKey(const std::wstring& application, const std::wstring& section) {
  return L"Software\\" + application + L"\\" + section;
}

}  // namespace

// Returns fallback whenever the key cannot be opened, the value is missing or not a string type,
// or a read fails. It never raises and never creates the key.
std::wstring GetSetting(const std::wstring& application, const std::wstring& section, const std::wstring& key,
                        const std::wstring& fallback) {
  HKEY opened = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, SettingsKey(application, section).c_str(), 0, KEY_QUERY_VALUE, &opened) !=
      ERROR_SUCCESS)
    return fallback;
  win32::UniqueHkey k(opened);
  // This first query passes no buffer, so it only reports the value's type and its size in bytes,
  // including the end character if one was stored.
  DWORD type = 0, bytes = 0;
  if (RegQueryValueExW(k.get(), key.c_str(), nullptr, &type, nullptr, &bytes) != ERROR_SUCCESS ||
      (type != REG_SZ && type != REG_EXPAND_SZ))
    return fallback;
  // Room for one extra character, so a value stored without its end still fits. For example, "abc"
  // stored with its end is 8 bytes, which gives 5 characters, or 10 bytes.
  std::wstring value(bytes / sizeof(wchar_t) + 1, L'\0');
  bytes = static_cast<DWORD>(value.size() * sizeof(wchar_t));
  // Fails, and so gives fallback, if the value grew past the buffer since the first query.
  // REG_EXPAND_SZ comes back unexpanded.
  if (RegQueryValueExW(k.get(), key.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(value.data()), &bytes) !=
      ERROR_SUCCESS)
    return fallback;
  // Bytes now counts only what was actually written, so the extra character is dropped here.
  value.resize(bytes / sizeof(wchar_t));
  while (!value.empty() && value.back() == L'\0') value.pop_back();  // stored with or without its end
  return value;
}

// Creates any missing keys on the path. A key created here stays even when the write fails, and
// the error raised carries the system message but not the path.
void SaveSetting(const std::wstring& application, const std::wstring& section, const std::wstring& key,
                 const std::wstring& value) {
  HKEY made = nullptr;
  LONG r = RegCreateKeyExW(HKEY_CURRENT_USER, SettingsKey(application, section).c_str(), 0, nullptr,
                           REG_OPTION_NON_VOLATILE, KEY_SET_VALUE, nullptr, &made, nullptr);
  if (r != ERROR_SUCCESS) Raise(win32::HresultOf(static_cast<DWORD>(r)), win32::SystemMessage(static_cast<DWORD>(r)));
  win32::UniqueHkey k(made);
  // The size includes the end character: "abc" is 4 characters, 8 bytes.
  r = RegSetValueExW(k.get(), key.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                     static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
  if (r != ERROR_SUCCESS) Raise(win32::HresultOf(static_cast<DWORD>(r)), win32::SystemMessage(static_cast<DWORD>(r)));
}

}  // namespace kv::backend
