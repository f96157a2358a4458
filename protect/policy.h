#pragma once
// The AutoRun policy (NoDriveTypeAutoRun, NoAutorun and, when asked, Deny_Execute for removable
// disks): read, applied with the values it replaces saved, restored exactly; and the Command
// Processor's AutoRun value, another place programs start from by themselves.
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/os/registry.h"
#include "protect/outcome.h"

namespace kv::protect {

using backend::RegistryRoot;
using backend::RegistryValue;
using backend::RegistryView;

inline constexpr wchar_t kPolicySubKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Policies\\Explorer";
inline constexpr wchar_t kSavedPolicySubKey[] = L"SOFTWARE\\Kelvane\\Saved policy";
inline constexpr wchar_t kNoDriveTypeAutoRun[] = L"NoDriveTypeAutoRun";
inline constexpr wchar_t kNoAutorun[] = L"NoAutorun";
// The policy that stops programs from running off removable disks, whatever starts them.
inline constexpr wchar_t kRemovableDisksSubKey[] =
    L"SOFTWARE\\Policies\\Microsoft\\Windows\\RemovableStorageDevices\\{53f5630d-b6bf-11d0-94f2-00a0c91efb8b}";
inline constexpr wchar_t kDenyExecute[] = L"Deny_Execute";
// cmd.exe runs this value's command line every time it starts, from HKLM and HKCU alike.
inline constexpr wchar_t kCommandProcessorSubKey[] = L"Software\\Microsoft\\Command Processor";
inline constexpr wchar_t kCommandAutoRun[] = L"AutoRun";

// One value of a policy as read.
struct PolicyValue {
  std::optional<RegistryValue> value;  // absent: not set
  // As Explorer reads it: a DWORD, or four bytes of REG_BINARY as older systems kept it.
  std::optional<uint32_t> number;
};

enum class PolicyApplied { kApplied, kPartly, kNotApplied };

// HKLM, 64-bit view.
struct PolicyState {
  PolicyValue noDriveTypeAutoRun, noAutorun, denyExecute;
  bool saved = false;                                  // earlier values kept by apply
  PolicyApplied applied = PolicyApplied::kNotApplied;  // both values Kelvane's; partly: one of them
  bool denyExecuteApplied = false;                     // programs on removable disks do not run
};
PolicyState ReadPolicy();  // raises when a value cannot be read

// One value read on its own: one that cannot be read does not hide the others.
struct PolicyReading {
  PolicyValue read;
  std::optional<Fault> fault;  // it could not be read
};
// What a report of the whole protection shows of the policy: NoDriveTypeAutoRun from HKLM and, for
// information, from HKCU, NoAutorun, and the state they add up to (saved and Deny_Execute as far
// as they could be read: stateFault says when not).
struct PolicyOverview {
  PolicyReading machineNoDriveTypeAutoRun, userNoDriveTypeAutoRun, noAutorun;
  PolicyState state;
  std::optional<Fault> stateFault;
};
PolicyOverview ReadPolicyOverview();

enum class DenyExecute { kLeave, kSet };
// Saves the values there now (unless an earlier apply saved them), sets both (and Deny_Execute when
// asked), reads them back. Returns false when every value it sets had an earlier saving, kept.
bool ApplyPolicy(DenyExecute denyExecute = DenyExecute::kLeave);
// Puts back exactly the values saved (absent ones deleted again, other types as they were), then
// forgets them. Returns false when nothing was saved.
bool RestorePolicy();

// A Command Processor AutoRun value of HKLM (every view) or HKCU: set (cmd.exe runs it at every
// start), or unreadable (fault). Empty and absent ones are not listed.
struct CommandAutoRun {
  RegistryRoot root;
  RegistryView view;
  std::optional<RegistryValue> value;  // absent: unreadable
  Fault fault;
};
std::vector<CommandAutoRun> ReadCommandAutoRuns();

}  // namespace kv::protect
