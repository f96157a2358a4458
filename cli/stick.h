#pragma once
// kelvane-cli's commands for a stick a shortcut worm has been at: scan-drive, repair-drive and
// undo-repair.
#include "cli/commands.h"
#include "protect/stick.h"

namespace kv::cli {

// 1 when there is something to repair; else 0, or 4 when the scan stopped at its entry limit: the
// rest of the stick was not looked at.
int ScanExitCode(const protect::StickScan& scan);
int ScanDrive(const Invocation& how, Output& out);
int RepairDrive(const Invocation& how, Output& out);
int UndoRepairDrive(const Invocation& how, Output& out);

}  // namespace kv::cli
