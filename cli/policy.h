#pragma once
// The AutoRun policy: the policy command, and the readings status shows of it.
#include <optional>
#include <string>

#include "cli/commands.h"
#include "protect/policy.h"

namespace kv::cli {

// "0x00000001", "not set", or why it is no number or could not be read.
std::wstring PolicyValueText(const protect::PolicyReading& p);
// NoDriveTypeAutoRun's value and, when it is a number, the drive types it turns AutoRun off for.
std::wstring DriveTypesText(const protect::PolicyReading& p);
std::wstring DenyExecuteText(const protect::PolicyState& p);

// Applied when both values are Kelvane's; partly when one is.
ExitCode PolicyExitCode(const protect::PolicyState& p);
const wchar_t* PolicyStateName(ExitCode code);  // for JSON: "applied", "partly-applied", "not-applied"

int PolicyStatus(const Invocation& how, Output& out);
int PolicyApply(const Invocation& how, Output& out);
int PolicyRestore(const Invocation& how, Output& out);

}  // namespace kv::cli
