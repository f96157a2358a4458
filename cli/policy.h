#pragma once
// The AutoRun policy: the policy command, and the readings status shows of it.
#include <optional>
#include <string>

#include "cli/commands.h"

namespace kv::cli {

struct PolicyReading {
  std::optional<backend::RegistryValue> value;
  std::wstring error;  // when it could not be read
};
PolicyReading ReadPolicyValue(backend::RegistryRoot root, const wchar_t* name);

// "0x00000001", "not set", or why it is no number.
std::wstring PolicyValueText(const PolicyReading& p);
// NoDriveTypeAutoRun's value and, when it is a number, the drive types it turns AutoRun off for.
std::wstring DriveTypesText(const PolicyReading& p);
std::wstring DenyExecuteText(const std::optional<backend::RegistryValue>& v);

// Applied when both values are Kelvane's; partly when one is.
ExitCode PolicyExitCode(const protect::PolicyState& p);
const wchar_t* PolicyStateName(ExitCode code);  // for JSON: "applied", "partly-applied", "not-applied"

int PolicyStatus(const Invocation& how, Output& out);
int PolicyApply(const Invocation& how, Output& out);
int PolicyRestore(const Invocation& how, Output& out);

}  // namespace kv::cli
