// policy status|apply|restore, and the policy's values as status shows them.
#include "cli/policy.h"

#include "cli/internal.h"
#include "cli/values.h"
#include "platform/base/errors.h"

namespace kv::cli {

namespace {

// Drive type bits of the policy that matter here.
constexpr uint32_t kRemovableDrives = 0x04;
// DriveTypesText tests only these two bits of NoDriveTypeAutoRun; the other bits of the value
// change none of the text it builds.
constexpr uint32_t kCdDrives = 0x20;

// The values the policies are read from and their keys, one to a line, with no line end after the last.
std::wstring PolicyLines(const protect::PolicyState& p) {
  // Each "Key:" line comes after the values it names: the two AutoRun values are under the policy
  // key and Deny_Execute is under the removable disks key. Callers add the final line end
  // themselves.
  return L"  " + std::wstring(protect::kNoDriveTypeAutoRun) + L": " + DescribeOrAbsent(p.noDriveTypeAutoRun.value) +
         L"\n  " + protect::kNoAutorun + L": " + DescribeOrAbsent(p.noAutorun.value) + L"\nKey: " +
         Shown(protect::kPolicySubKey) + L"\n  " + protect::kDenyExecute + L": " + DenyExecuteText(p) + L"\nKey: " +
         Shown(protect::kRemovableDisksSubKey);
}

}  // namespace

std::wstring PolicyValueText(const protect::PolicyReading& p) {
  // A fault is checked first, so a value that could not be read is never shown as "not set". The
  // system's message is cut to kShownChars.
  if (p.fault) return L"could not be read (" + Quote(p.fault->description, false, kShownChars) + L")";
  if (!p.read.value) return L"not set";
  // A value that is present but is not a number, such as a string, is described as it is and not
  // shown in hex.
  if (!p.read.number) return L"holds " + Describe(*p.read.value) + L", not a number";
  // Shown as eight hex digits with leading zeros, so 0xFF reads "0x000000FF".
  return L"0x" + Hex(*p.read.number, 8);
}

std::wstring DriveTypesText(const protect::PolicyReading& p) {
  const std::wstring value = PolicyValueText(p);
  // The number counts only when there is no fault; a reading that failed gets no drive-type
  // suffix, even if it holds a number.
  const auto n = p.fault ? std::nullopt : p.read.number;
  if (!n) return value;
  // Example: 0x000000FF has both bits set and gives "0x000000FF (AutoRun off for removable drives
  // and CDs)"; 0x00000004 gives "off for removable drives, on for CDs".
  const bool removable = *n & kRemovableDrives, cd = *n & kCdDrives;
  const wchar_t* off = removable && cd ? L"off for removable drives and CDs"
                       : removable     ? L"off for removable drives, on for CDs"
                       : cd            ? L"off for CDs, on for removable drives"
                                       : L"on for removable drives and CDs";
  return value + L" (AutoRun " + off + L")";
}

ExitCode PolicyExitCode(const protect::PolicyState& p) {
  // kNotApplied breaks out to the final return, as does any value outside the enum, so both give
  // kExitNotImmunized.
  switch (p.applied) {
    case protect::PolicyApplied::kApplied: return kExitDone;
    case protect::PolicyApplied::kPartly: return kExitPartly;
    case protect::PolicyApplied::kNotApplied: break;
  }
  return kExitNotImmunized;
}

std::wstring DenyExecuteText(const protect::PolicyState& p) {
  // This branch dereferences the value, so it counts on denyExecuteApplied being set only when a
  // value was read. The other branch shows an absent value through DescribeOrAbsent.
  if (p.denyExecuteApplied) return Describe(*p.denyExecute.value) + L", programs on removable disks do not run";
  return DescribeOrAbsent(p.denyExecute.value) + L", programs on removable disks may run";
}

const wchar_t* PolicyStateName(ExitCode code) {
  // This reverses PolicyExitCode for JSON. Any other code, kExitFailure included, reads
  // "not-applied".
  return code == kExitDone ? L"applied" : code == kExitPartly ? L"partly-applied" : L"not-applied";
}

int PolicyStatus(const Invocation&, Output& out) {
  const protect::PolicyState p = protect::ReadPolicy();
  // The command's exit code is the policy's state, so a script can test for "applied" without
  // parsing the text.
  const ExitCode code = PolicyExitCode(p);
  std::wstring text = code == kExitDone     ? L"The AutoRun policy is applied: AutoRun is off for every drive type.\n"
                      : code == kExitPartly ? L"The AutoRun policy is partly applied.\n"
                                            : L"The AutoRun policy is not applied.\n";
  text += PolicyLines(p) + L"\n";
  text += p.saved ? L"Values from before \"policy apply\" are saved under " + Shown(protect::kSavedPolicySubKey) +
                        L"; \"kelvane-cli policy restore\" puts them back.\n"
                  : L"No values saved by \"policy apply\".\n";
  out.Out(text);
  return code;
}

int PolicyApply(const Invocation& how, Output& out) {
  const ReportLine say{how, out};
  // ApplyPolicy's result tells whether it saved the old values on this run. False means values
  // saved by an earlier apply are kept, and this run's values are not saved over them.
  const bool savedNow =
      protect::ApplyPolicy(how.denyExecute ? protect::DenyExecute::kSet : protect::DenyExecute::kLeave);
  say(savedNow ? L"Values before: saved under " + Shown(protect::kSavedPolicySubKey)
               : L"Values before: kept as an earlier \"policy apply\" saved them");
  // This line states the values that were written; they are not read back here.
  say(L"AutoRun policy applied: NoDriveTypeAutoRun = 0x000000FF, NoAutorun = 1 in " + Shown(protect::kPolicySubKey) +
      L" (Explorer reads it at the next logon).");
  if (how.denyExecute)
    say(L"Removable disks policy applied: Deny_Execute = 1 in " + Shown(protect::kRemovableDisksSubKey) +
        L" (Windows runs no program from a removable disk).");
  return kExitDone;
}

int PolicyRestore(const Invocation& how, Output& out) {
  const ReportLine say{how, out};
  // When there is nothing saved to restore, the command reports it and still returns kExitDone.
  if (!protect::RestorePolicy()) {
    say(L"Nothing to restore: \"policy apply\" has saved no values.");
    return kExitDone;
  }
  // The policy is read again after the restore, so the lines show the values now in the registry.
  const protect::PolicyState p = protect::ReadPolicy();
  say(L"AutoRun policy restored to the values from before \"policy apply\":");
  say(PolicyLines(p));
  return kExitDone;
}

}  // namespace kv::cli
