/*
 * Reads per-user settings as REG_SZ or REG_EXPAND_SZ values of
 * HKEY_CURRENT_USER\Software\<application>\<section>, always through the 64-bit view, and builds
 * that subkey path for any code that writes there.
 */
#include "platform/os/backend.h"
#include "platform/base/errors.h"

namespace kv::backend {

std::wstring SettingsKey(const std::wstring& application, const std::wstring& section) {
  return L"Software\\" + application + L"\\" + section;
}

std::wstring GetSetting(const std::wstring& application, const std::wstring& section, const std::wstring& key,
                        const std::wstring& fallback) {
  std::optional<RegistryValue> value;
  // A read that TryStep reports as failed gives the fallback, as an absent value does.
  if (!TryStep([&] {
        value = RegistryRead(RegistryRoot::kCurrentUser, SettingsKey(application, section), key, RegistryView::k64);
      }))
    return fallback;
  // Any other type, such as a DWORD, gives the fallback; an expand string comes back with its text
  // unexpanded.
  if (!value || (value->type != kRegSz && value->type != kRegExpandSz)) return fallback;
  return RegistryText(*value);
}

}  // namespace kv::backend
