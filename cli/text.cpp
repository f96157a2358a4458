// Small texts the commands build from: lower case, hex digits, and how drives and keys are named.
#include <cwctype>

#include "cli/internal.h"
#include "protect/immunization.h"

namespace kv::cli {

std::wstring Hex(uint64_t value, int digits) {
  static const wchar_t kDigits[] = L"0123456789ABCDEF";
  std::wstring s(static_cast<size_t>(digits), L'0');
  for (int i = digits - 1; i >= 0; --i, value >>= 4) s[static_cast<size_t>(i)] = kDigits[value & 0xF];
  return s;
}

std::wstring VaccineKeyShown() { return L"HKLM\\" + protect::VaccineSubKey(); }
std::wstring Shown(const wchar_t* machineSubKey) { return L"HKLM\\" + std::wstring(machineSubKey); }

}  // namespace kv::cli
