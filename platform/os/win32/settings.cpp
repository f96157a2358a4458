// Saving to the per-user settings store (reading it is the same on every backend: settings.cpp).
#include <windows.h>

#include "platform/os/backend.h"
#include "platform/base/errors.h"
#include "platform/os/win32/errors.h"
#include "platform/os/win32/handles.h"

namespace kv::backend {

// Creates the settings key under HKEY_CURRENT_USER if needed and stores the value as a REG_SZ
// named by key. Any failure raises with the system's text for the error code.
void SaveSetting(const std::wstring& application, const std::wstring& section, const std::wstring& key,
                 const std::wstring& value) {
  HKEY made = nullptr;
  LONG r = RegCreateKeyExW(HKEY_CURRENT_USER, SettingsKey(application, section).c_str(), 0, nullptr,
                           REG_OPTION_NON_VOLATILE, KEY_SET_VALUE, nullptr, &made, nullptr);
  if (r != ERROR_SUCCESS) Raise(win32::HresultOf(static_cast<DWORD>(r)), win32::SystemMessage(static_cast<DWORD>(r)));
  // The key is closed on every path, including when the write raises.
  win32::UniqueHkey k(made);
  const RegistryValue bytes = RegistryString(value);
  // The byte count is the full size RegistryString produced.
  r = RegSetValueExW(k.get(), key.c_str(), 0, REG_SZ, bytes.data.data(), static_cast<DWORD>(bytes.data.size()));
  if (r != ERROR_SUCCESS) Raise(win32::HresultOf(static_cast<DWORD>(r)), win32::SystemMessage(static_cast<DWORD>(r)));
}

}  // namespace kv::backend
