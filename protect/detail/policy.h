#pragma once
// The policy's building blocks: what its values mean.
#include <optional>

#include "protect/policy.h"

namespace kv::protect::detail {

inline constexpr uint32_t kAllDriveTypes = 0xFF;
inline constexpr wchar_t kOwnSubKey[] = L"SOFTWARE\\Kelvane";

std::optional<uint32_t> PolicyNumber(const std::optional<RegistryValue>& value);
bool NoDriveTypeApplied(const std::optional<RegistryValue>& value);  // AutoRun off for every drive type
bool NoAutorunApplied(const std::optional<RegistryValue>& value);
bool DenyExecuteApplied(const std::optional<RegistryValue>& value);

}  // namespace kv::protect::detail
