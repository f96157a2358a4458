#pragma once
// What the parts of kelvane-cli share among themselves.
#include <cstdint>
#include <string>

namespace kv::cli {

extern const wchar_t kUsage[];
std::wstring HelpText();
std::wstring Lower(std::wstring s);
std::wstring Hex(uint64_t value, int digits);  // upper-case digits, zero-padded
// How the key is named to people: "HKLM\..."
std::wstring VaccineKeyShown();
std::wstring Shown(const wchar_t* machineSubKey);

}  // namespace kv::cli
