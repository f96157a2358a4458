#pragma once
// kelvane-cli's commands for a stick a shortcut worm has been at: scan-drive, repair-drive and
// undo-repair.
#include "cli/cli.h"

namespace kv::cli {

int ScanDrive(const Invocation& how, Output& out);
int RepairDrive(const Invocation& how, Output& out);
int UndoRepairDrive(const Invocation& how, Output& out);

}  // namespace kv::cli
