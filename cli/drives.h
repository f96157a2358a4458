#pragma once
// kelvane-cli's commands for removable drives: drives, protect-drive and unprotect-drive.
#include "cli/commands.h"
#include "protect/drives.h"

namespace kv::cli {

// For JSON and scan-drive: "autorun-file", "protected-by-kelvane", ...
const wchar_t* DriveStateName(protect::DriveState s);

int Drives(const Invocation& how, Output& out);
int ProtectDrive(const Invocation& how, Output& out);
int UnprotectDrive(const Invocation& how, Output& out);

}  // namespace kv::cli
