#pragma once
// Removable drives, and their protection: AUTORUN.INF made a folder no program can replace with a
// file. A call refused raises Refused (protect/outcome.h); one that stopped half-way and could not
// put the drive back raises Stopped (protect/stick.h).
#include <optional>
#include <string>
#include <vector>

#include "platform/os/files.h"
#include "protect/outcome.h"

namespace kv::protect {

// "E:" (either case) and nothing else.
std::optional<wchar_t> ParseDrive(const std::wstring& text);

enum class DriveState { kAutorunFile, kKelvane, kOtherTool, kNotProtected, kNoMedium };
struct DriveReport {
  wchar_t letter = L'?';
  backend::DriveType type = backend::DriveType::kUnknown;
  std::wstring label, fileSystem;
  DriveState state = DriveState::kNoMedium;
};
DriveReport InspectDrive(wchar_t letter);
std::vector<DriveReport> RemovableDrives();

std::wstring ProtectionFolder(wchar_t letter);  // E:\AUTORUN.INF

struct DriveProtection {
  DriveState before = DriveState::kNotProtected;  // kKelvane / kOtherTool: left as it was
  std::wstring renamedTo;                         // where an autorun.inf file went
};
// Makes E:\AUTORUN.INF a hidden, system, read-only folder with Kelvane's marker; an autorun.inf file
// is renamed aside first. Refuses the system drive and drives that are not removable unless forced.
// Any failure leaves the drive as it was, or raises Stopped naming the file it could not put back.
DriveProtection ProtectDrive(wchar_t letter, bool force);
// Removes Kelvane's folder, and nothing else; returns the state found.
DriveState UnprotectDrive(wchar_t letter);

}  // namespace kv::protect
