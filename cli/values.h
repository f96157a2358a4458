#pragma once
// Registry values as kelvane-cli shows them: type names, data as text, safe to print.
#include <cstdint>
#include <optional>
#include <string>

#include "platform/os/registry.h"

namespace kv::cli {

std::wstring TypeName(uint32_t type);  // "REG_SZ", or "type N" for one Windows does not name
// The data without quotes: the text of a string, a number in hex, or the first bytes.
std::wstring DataText(const backend::RegistryValue& v);
// "x" (REG_SZ), 0x00000001 (REG_DWORD), 01 02 (2 bytes) (REG_BINARY): safe to print.
std::wstring Describe(const backend::RegistryValue& v);
std::wstring DescribeOrAbsent(const std::optional<backend::RegistryValue>& v);  // "not set" when absent

}  // namespace kv::cli
