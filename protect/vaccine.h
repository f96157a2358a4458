#pragma once
// The registry value that immunizes a PC.
#include <string>

namespace kv {

// The trailing backslash names the key itself, so its default value is written, not a value
// called "Autorun.inf".
inline constexpr wchar_t kVaccineKey[] =
    L"HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\IniFileMapping\\Autorun.inf\\";
inline constexpr wchar_t kVaccineValue[] = L"@SYS:DoesNotExist";

// "HKEY_LOCAL_MACHINE\A\B\" -> "A\B": the key below the machine-wide root.
inline std::wstring MachineSubKey(const std::wstring& fullKey) {
  const std::wstring root = L"HKEY_LOCAL_MACHINE\\";
  std::wstring key = fullKey.compare(0, root.size(), root) == 0 ? fullKey.substr(root.size()) : fullKey;
  while (!key.empty() && key.back() == L'\\') key.pop_back();
  return key;
}

}  // namespace kv
