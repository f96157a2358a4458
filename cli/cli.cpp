#include "cli/cli.h"

#include "cli/internal.h"
#include "cli/json.h"
#include "cli/stick.h"

#include <algorithm>
#include <cwctype>

#include "platform/gfx/errors.h"
#include "platform/gfx/littleendian.h"
#include "platform/gfx/text.h"

namespace kv::cli {

const wchar_t kVersion[] = L"1.00";

std::wstring VaccineKeyShown() { return L"HKLM\\" + protect::VaccineSubKey(); }
std::wstring Shown(const wchar_t* machineSubKey) { return L"HKLM\\" + std::wstring(machineSubKey); }

namespace {

using backend::RegistryRoot;
using backend::RegistryValue;
using backend::RegistryView;
using protect::DriveState;
using protect::ProofResult;
using protect::ViewReading;
using protect::ViewState;
// Drive type bits of the policy that matter here.
constexpr uint32_t kRemovableDrives = 0x04;
constexpr uint32_t kCdDrives = 0x20;
// A foreign value is shown this long at the most; --json gives it whole.
constexpr size_t kShownChars = 200;

// ---------------------------------------------------------------- values as text

std::wstring TypeName(uint32_t type) {
  switch (type) {
    case backend::kRegNone: return L"REG_NONE";
    case backend::kRegSz: return L"REG_SZ";
    case backend::kRegExpandSz: return L"REG_EXPAND_SZ";
    case backend::kRegBinary: return L"REG_BINARY";
    case backend::kRegDword: return L"REG_DWORD";
    case backend::kRegMultiSz: return L"REG_MULTI_SZ";
    case backend::kRegQword: return L"REG_QWORD";
    default: return L"type " + std::to_wstring(type);
  }
}

bool IsText(uint32_t type) {
  return type == backend::kRegSz || type == backend::kRegExpandSz || type == backend::kRegMultiSz;
}

// The data without quotes: the text of a string, a number in hex, or the first bytes.
std::wstring DataText(const RegistryValue& v) {
  if (IsText(v.type)) return backend::RegistryText(v);
  if (v.type == backend::kRegDword && v.data.size() == 4) return L"0x" + Hex(ReadLe32(v.data.data()), 8);
  if (v.type == backend::kRegQword && v.data.size() == 8) return L"0x" + Hex(ReadLe64(v.data.data()), 16);
  constexpr size_t kShownBytes = 16;
  std::wstring s;
  for (size_t i = 0; i < v.data.size() && i < kShownBytes; ++i) s += (i ? L" " : L"") + Hex(v.data[i], 2);
  if (v.data.size() > kShownBytes) s += L" ...";
  return s + (s.empty() ? L"" : L" ") + L"(" + std::to_wstring(v.data.size()) + L" bytes)";
}

// "x" (REG_SZ), 0x00000001 (REG_DWORD), 01 02 (2 bytes) (REG_BINARY): safe to print.
std::wstring Describe(const RegistryValue& v) {
  const std::wstring data = DataText(v);
  return (IsText(v.type) ? Quote(data, false, kShownChars) : data) + L" (" + TypeName(v.type) + L")";
}

std::wstring DescribeOrAbsent(const std::optional<RegistryValue>& v) { return v ? Describe(*v) : L"not set"; }

// ---------------------------------------------------------------- views

std::wstring ViewLabel(RegistryView view) {
  if (!backend::IsWindows64Bit()) return L"registry";
  return view == RegistryView::k64 ? L"64-bit registry view" : L"32-bit registry view";
}

std::wstring ViewName(RegistryView view) {
  return view == RegistryView::k64 && backend::IsWindows64Bit() ? L"64-bit" : L"32-bit";
}

const wchar_t* StateName(ViewState state) {
  switch (state) {
    case ViewState::kAbsent: return L"absent";
    case ViewState::kImmunized: return L"immunized";
    case ViewState::kOtherValue: return L"other-value";
    case ViewState::kOtherType: return L"other-type";
  }
  return L"absent";
}

std::wstring StateText(const ViewReading& r) {
  switch (r.state) {
    case ViewState::kAbsent: return L"not set";
    case ViewState::kImmunized: return L"immunized";
    default:
      return L"holds " + Describe(*r.value) + L" instead of " + Quote(protect::kVaccineValue, false) + L" (REG_SZ)";
  }
}

// ---------------------------------------------------------------- the autorun policy

struct PolicyReading {
  std::optional<RegistryValue> value;
  std::wstring error;  // when it could not be read
};

PolicyReading ReadPolicyValue(RegistryRoot root, const wchar_t* name) {
  try {
    return {backend::RegistryRead(root, protect::kPolicySubKey, name, RegistryView::k64), {}};
  } catch (const RuntimeError& e) {
    return {std::nullopt, e.description()};
  }
}

std::wstring PolicyText(const PolicyReading& p) {
  if (!p.error.empty()) return L"could not be read (" + Quote(p.error, false, kShownChars) + L")";
  if (!p.value) return L"not set";
  const auto n = protect::PolicyNumber(p.value);
  if (!n) return L"holds " + Describe(*p.value) + L", not a number";
  const bool removable = *n & kRemovableDrives, cd = *n & kCdDrives;
  std::wstring off = removable && cd ? L"off for removable drives and CDs"
                     : removable     ? L"off for removable drives, on for CDs"
                     : cd            ? L"off for CDs, on for removable drives"
                                     : L"on for removable drives and CDs";
  return L"0x" + Hex(*n, 8) + L" (AutoRun " + off + L")";
}

// Applied when both values are Kelvane's; partly when one is.
ExitCode PolicyExitCode(const protect::PolicyState& p) {
  const int applied = protect::NoDriveTypeApplied(p.noDriveTypeAutoRun) + protect::NoAutorunApplied(p.noAutorun);
  return applied == 2 ? kExitDone : applied == 1 ? kExitPartly : kExitNotImmunized;
}

std::wstring DenyExecuteText(const std::optional<RegistryValue>& v) {
  if (protect::DenyExecuteApplied(v)) return Describe(*v) + L", programs on removable disks do not run";
  return DescribeOrAbsent(v) + L", programs on removable disks may run";
}

const wchar_t* PolicyStateName(ExitCode code) {
  return code == kExitDone ? L"applied" : code == kExitPartly ? L"partly-applied" : L"not-applied";
}

// ---------------------------------------------------------------- the proof

const wchar_t* ProofName(ProofResult r) {
  switch (r) {
    case ProofResult::kBlocked: return L"blocked";
    case ProofResult::kFileRead: return L"file-read";
    case ProofResult::kRegistryText: return L"registry-text";
    case ProofResult::kNotRun: return L"not-run";
  }
  return L"not-run";
}

std::wstring ProofText(const protect::Proof& p) {
  switch (p.result) {
    case ProofResult::kBlocked:
      return L"a test autorun.inf read as Explorer reads one gives nothing: Windows ignores it";
    case ProofResult::kFileRead:
      return L"a test autorun.inf read as Explorer reads one gives " + Quote(p.text, false, kShownChars) +
             L", what the file says: Windows still reads autorun.inf files";
    case ProofResult::kRegistryText:
      return L"a test autorun.inf read as Explorer reads one gives " + Quote(p.text, false, kShownChars) +
             L" from the registry: something answers in the file's place";
    case ProofResult::kNotRun: return L"could not be made (" + Quote(p.error, false, kShownChars) + L")";
  }
  return L"";
}

// ---------------------------------------------------------------- status

const wchar_t kImmunizedHeadline[] =
    L"This PC is immunized: programs on USB sticks, memory cards and CDs no longer start by themselves.";

// What status shows: the immunization as protect reads and judges it, and the AutoRun policy.
struct StatusFacts {
  protect::ImmunizationReport immunization;
  PolicyReading machine, user, noAutorun;  // NoDriveTypeAutoRun from both roots; NoAutorun
  protect::PolicyState policy;
  ExitCode policyCode = kExitNotImmunized;
};

StatusFacts GatherStatus() {
  StatusFacts f{protect::ReadImmunization(),
                ReadPolicyValue(RegistryRoot::kLocalMachine, protect::kNoDriveTypeAutoRun),
                ReadPolicyValue(RegistryRoot::kCurrentUser, protect::kNoDriveTypeAutoRun),
                ReadPolicyValue(RegistryRoot::kLocalMachine, protect::kNoAutorun),
                {},
                kExitNotImmunized};
  f.policy.noDriveTypeAutoRun = f.machine.value;
  f.policy.noAutorun = f.noAutorun.value;
  TryStep([&] {
    const protect::PolicyState read = protect::ReadPolicy();
    f.policy.saved = read.saved;
    f.policy.denyExecute = read.denyExecute;
  });
  f.policyCode = PolicyExitCode(f.policy);
  return f;
}

ExitCode StatusCode(const protect::Verdict& v) {
  switch (v.state) {
    case protect::Immunization::kImmunized: return kExitDone;
    case protect::Immunization::kPartly: return kExitPartly;
    case protect::Immunization::kNotImmunized: break;
  }
  return kExitNotImmunized;
}

Json JsonNumber(const std::optional<RegistryValue>& v) { return JsonOrNull(protect::PolicyNumber(v)); }

Json ViewsJson(const std::vector<ViewReading>& readings) {
  Json views = Json::array();
  for (const ViewReading& r : readings) {
    Json view;
    view["view"] = JsonText(ViewName(r.view));
    view["state"] = JsonText(StateName(r.state));
    view["type"] = r.value ? JsonText(TypeName(r.value->type)) : Json(nullptr);
    view["data"] = r.value ? JsonText(DataText(*r.value)) : Json(nullptr);
    views.push_back(view);
  }
  return views;
}

Json TargetJson(const std::vector<protect::TargetReading>& readings) {
  Json target, views = Json::array();
  bool present = false;
  for (const protect::TargetReading& r : readings) {
    Json view;
    view["view"] = JsonText(ViewName(r.view));
    view["present"] = r.present;
    views.push_back(view);
    present |= r.present;
  }
  target["key"] = JsonText(Shown(protect::kTargetSubKey));
  target["present"] = present;
  target["views"] = views;
  return target;
}

Json PolicyJson(const StatusFacts& f) {
  Json policy;
  policy["state"] = JsonText(PolicyStateName(f.policyCode));
  policy["noDriveTypeAutoRun"] = JsonNumber(f.policy.noDriveTypeAutoRun);
  policy["noAutorun"] = JsonNumber(f.policy.noAutorun);
  policy["saved"] = f.policy.saved;
  policy["denyExecute"] = JsonNumber(f.policy.denyExecute);
  return policy;
}

Json ProofJson(const protect::Proof& p) {
  Json proof;
  proof["result"] = JsonText(ProofName(p.result));
  proof["text"] = p.result == ProofResult::kNotRun ? Json(nullptr) : JsonText(p.text);
  if (!p.error.empty()) proof["error"] = JsonText(p.error);
  return proof;
}

Json StatusJson(const StatusFacts& f) {
  const protect::ImmunizationReport& r = f.immunization;
  static const wchar_t* const kStates[] = {L"immunized", L"not-immunized", L"partly-immunized"};
  const ExitCode code = StatusCode(r.verdict);
  Json j, cache, noDriveTypeAutoRun;
  j["state"] = JsonText(kStates[code]);
  j["immunized"] = code == kExitDone;
  j["exitCode"] = static_cast<int>(code);
  j["windows64"] = backend::IsWindows64Bit();
  j["key"] = JsonText(VaccineKeyShown());
  j["value"] = JsonText(protect::kVaccineValue);
  j["views"] = ViewsJson(r.views);
  j["target"] = TargetJson(r.targets);
  cache["entries"] = JsonOrNull(r.cache.entries);
  if (!r.cache.error.empty()) cache["error"] = JsonText(r.cache.error);
  j["cache"] = cache;
  noDriveTypeAutoRun["hklm"] = JsonNumber(f.machine.value);
  noDriveTypeAutoRun["hkcu"] = JsonNumber(f.user.value);
  j["noDriveTypeAutoRun"] = noDriveTypeAutoRun;
  j["policy"] = PolicyJson(f);
  j["proof"] = ProofJson(r.proof);
  j["version"] = JsonText(kVersion);
  return j;
}

std::wstring StatusHeadline(const protect::Verdict& v) {
  if (v.by == protect::DecidedBy::kTarget)
    return L"This PC is not immunized: " + Shown(protect::kTargetSubKey) +
           L" exists, so it would answer every autorun.inf read.\nRun \"kelvane-cli immunize\" as administrator to "
           L"remove it.\n";
  if (v.by == protect::DecidedBy::kProof)
    return L"This PC is not immunized: Windows still answers autorun.inf reads (see Proof below).\n";
  switch (v.state) {
    case protect::Immunization::kImmunized: return kImmunizedHeadline + std::wstring(L"\n");
    case protect::Immunization::kPartly:
      return L"This PC is partly immunized: run \"kelvane-cli immunize\" as administrator to finish.\n";
    case protect::Immunization::kNotImmunized: break;
  }
  return L"This PC is not immunized.\n";
}

std::wstring StatusText(const StatusFacts& f) {
  const protect::ImmunizationReport& r = f.immunization;
  std::wstring text = StatusHeadline(r.verdict);
  for (const ViewReading& v : r.views) text += L"  " + ViewLabel(v.view) + L": " + StateText(v) + L"\n";
  text += L"Key: " + VaccineKeyShown() + L" (default value)\n";
  std::wstring where;
  for (const protect::TargetReading& t : r.targets)
    if (t.present) where += std::wstring(where.empty() ? L"" : L" and ") + L"the " + ViewLabel(t.view);
  text += L"Key it points to, " + Shown(protect::kTargetSubKey) + L": " +
          (where.empty() ? L"absent, as it must be" : L"present in " + where + L" (it must not exist)") + L"\n";
  text += L"Drives seen before (this user's MountPoints2): " +
          (r.cache.entries ? std::to_wstring(*r.cache.entries) + L" remembered; immunize clears them"
                           : L"could not be read (" + Quote(r.cache.error, false, kShownChars) + L")") +
          L"\n";
  text += L"AutoRun policy NoDriveTypeAutoRun (information only): HKLM " + PolicyText(f.machine) + L"; HKCU " +
          PolicyText(f.user) + L"\n";
  text += L"AutoRun policy NoAutorun: HKLM " +
          PolicyText(f.noAutorun).substr(0, PolicyText(f.noAutorun).find(L" (AutoRun")) + L"; policy " +
          (f.policyCode == kExitDone     ? L"applied"
           : f.policyCode == kExitPartly ? L"partly applied"
                                         : L"not applied") +
          (f.policy.saved ? L" (earlier values saved: \"kelvane-cli policy restore\" puts them back)" : L"") + L"\n";
  text += L"Removable disks policy Deny_Execute: HKLM " + DenyExecuteText(f.policy.denyExecute) + L"\n";
  return text + L"Proof: " + ProofText(r.proof) + L"\n";
}

// Not part of the verdict: cmd.exe starts it, not a drive, but a worm may have put it there.
void WarnCommandAutoRuns(Output& out) {
  for (const protect::CommandAutoRun& a : protect::ReadCommandAutoRuns()) {
    const bool machine = a.root == RegistryRoot::kLocalMachine;
    const std::wstring where =
        std::wstring(machine ? L"HKLM\\" : L"HKCU\\") + protect::kCommandProcessorSubKey +
        (machine && a.view == RegistryView::k32 && backend::IsWindows64Bit() ? L" (32-bit registry view)" : L"");
    out.Err(L"kelvane-cli: warning: " + where + L" " + protect::kCommandAutoRun + L" holds " + Describe(a.value) +
            L": cmd.exe runs it every time it starts, another place programs start from by themselves\n");
  }
}

int Status(const Invocation& how, Output& out) {
  const StatusFacts facts = GatherStatus();
  out.Out(how.json ? JsonLine(StatusJson(facts)) : StatusText(facts));
  WarnCommandAutoRuns(out);
  return StatusCode(facts.immunization.verdict);
}

// ---------------------------------------------------------------- immunize and remove

struct Say {
  const Invocation& how;
  Output& out;
  void operator()(const std::wstring& line) const {
    if (!how.quiet) out.Out(line + L"\n");
  }
};

void ReportCache(const protect::CacheClearing& c, const Say& say, Output& out) {
  const std::wstring whose = c.profile.empty() ? L"this user" : L"profile " + Quote(c.profile, false, 80);
  if (c.error.empty() || c.cleared)
    say(L"Drives seen before (" + whose + L"): " + std::to_wstring(c.cleared) + L" remembered " +
        (c.cleared == 1 ? L"entry" : L"entries") + L" cleared");
  if (!c.error.empty())
    out.Err(L"kelvane-cli: warning: the drives seen before (" + whose + L") could not all be cleared: " + c.error +
            L"\nkelvane-cli: the immunization holds; those drives are forgotten at the next restart.\n");
}

// Each returns false where the run stopped; it says why, unless a raised failure does.
bool ShowViewChanges(const protect::ImmunizeReport& r, const Say& say, Output& out) {
  for (const protect::ViewChange& c : r.views) {
    const std::wstring label = ViewLabel(c.before.view) + L": ";
    if (c.before.state == ViewState::kImmunized) {
      say(label + L"already immunized");
      continue;
    }
    if (c.before.value) say(label + L"holds " + Describe(*c.before.value) + L"; replacing it");
    if (!c.after) return false;
    if (c.after->state != ViewState::kImmunized) {
      out.Err(L"kelvane-cli: " + label + L"written, but it reads back as " + DescribeOrAbsent(c.after->value) + L"\n");
      return false;
    }
    say(label + L"immunized");
  }
  return true;
}

bool ShowTargetRemovals(const protect::ImmunizeReport& r, const Say& say, Output& out) {
  for (const protect::TargetRemoval& t : r.targets) {
    if (!t.gone) {
      out.Err(L"kelvane-cli: " + ViewLabel(t.view) + L": " + Shown(protect::kTargetSubKey) + L" is still there\n");
      return false;
    }
    if (t.wasPresent)
      say(ViewLabel(t.view) + L": " + Shown(protect::kTargetSubKey) +
          L" removed: it would have answered autorun.inf reads");
  }
  return true;
}

int Immunize(const Invocation& how, Output& out) {
  const Say say{how, out};
  const protect::ImmunizeReport r =
      protect::Immunize(how.allUsers ? protect::CacheScope::kAllUsers : protect::CacheScope::kThisUser);
  const bool held = ShowViewChanges(r, say, out) && ShowTargetRemovals(r, say, out);
  if (r.failure) throw *r.failure;
  if (!held || !r.proof) return kExitFailure;
  for (const auto& c : r.caches) ReportCache(c, say, out);
  if (how.allUsers && r.caches.empty()) say(L"Drives seen before: no profiles loaded");
  if (!r.Immunized()) {
    out.Err(L"kelvane-cli: written, but " + ProofText(*r.proof) + L"\n");
    return kExitFailure;
  }
  say(L"Proof: " + ProofText(*r.proof));
  say(kImmunizedHeadline);
  return kExitDone;
}

int Remove(const Invocation& how, Output& out) {
  const Say say{how, out};
  const protect::RemovalReport removal = protect::Remove();
  for (const protect::ViewRemoval& r : removal.views) {
    const std::wstring label = ViewLabel(r.before.view) + L": ";
    if (!r.removed)
      say(label + L"nothing to remove");
    else if (r.before.state == ViewState::kImmunized || !r.before.value)
      say(label + L"immunization removed");
    else
      say(label + L"key removed; it held " + Describe(*r.before.value));
  }
  if (removal.failure) throw *removal.failure;
  say(L"The immunization is removed: Windows treats Autorun.inf files as it did before.");
  return kExitDone;
}

// ---------------------------------------------------------------- the policy command

std::wstring PolicyLines(const protect::PolicyState& p) {
  return L"  " + std::wstring(protect::kNoDriveTypeAutoRun) + L": " + DescribeOrAbsent(p.noDriveTypeAutoRun) + L"\n  " +
         protect::kNoAutorun + L": " + DescribeOrAbsent(p.noAutorun) + L"\nKey: " + Shown(protect::kPolicySubKey) +
         L"\n  " + protect::kDenyExecute + L": " + DenyExecuteText(p.denyExecute) + L"\nKey: " +
         Shown(protect::kRemovableDisksSubKey) + L"\n";
}

int PolicyStatus(const Invocation&, Output& out) {
  const protect::PolicyState p = protect::ReadPolicy();
  const ExitCode code = PolicyExitCode(p);
  std::wstring text = code == kExitDone     ? L"The AutoRun policy is applied: AutoRun is off for every drive type.\n"
                      : code == kExitPartly ? L"The AutoRun policy is partly applied.\n"
                                            : L"The AutoRun policy is not applied.\n";
  text += PolicyLines(p);
  text += p.saved ? L"Values from before \"policy apply\" are saved under " + Shown(protect::kSavedPolicySubKey) +
                        L"; \"kelvane-cli policy restore\" puts them back.\n"
                  : L"No values saved by \"policy apply\".\n";
  out.Out(text);
  return code;
}

int PolicyApply(const Invocation& how, Output& out) {
  const Say say{how, out};
  const bool savedNow =
      protect::ApplyPolicy(how.denyExecute ? protect::DenyExecute::kSet : protect::DenyExecute::kLeave);
  say(savedNow ? L"Values before: saved under " + Shown(protect::kSavedPolicySubKey)
               : L"Values before: kept as an earlier \"policy apply\" saved them");
  say(L"AutoRun policy applied: NoDriveTypeAutoRun = 0x000000FF, NoAutorun = 1 in " + Shown(protect::kPolicySubKey) +
      L" (Explorer reads it at the next logon).");
  if (how.denyExecute)
    say(L"Removable disks policy applied: Deny_Execute = 1 in " + Shown(protect::kRemovableDisksSubKey) +
        L" (Windows runs no program from a removable disk).");
  return kExitDone;
}

int PolicyRestore(const Invocation& how, Output& out) {
  const Say say{how, out};
  if (!protect::RestorePolicy()) {
    say(L"Nothing to restore: \"policy apply\" has saved no values.");
    return kExitDone;
  }
  const protect::PolicyState p = protect::ReadPolicy();
  say(L"AutoRun policy restored to the values from before \"policy apply\":");
  say(PolicyLines(p).substr(0, PolicyLines(p).size() - 1));
  return kExitDone;
}

// ---------------------------------------------------------------- drives

const wchar_t* DriveStateName(DriveState s) {
  switch (s) {
    case DriveState::kAutorunFile: return L"autorun-file";
    case DriveState::kKelvane: return L"protected-by-kelvane";
    case DriveState::kOtherTool: return L"protected-by-other-tool";
    case DriveState::kNotProtected: return L"not-protected";
    case DriveState::kNoMedium: return L"no-medium";
  }
  return L"no-medium";
}

const wchar_t* DriveStateText(DriveState s) {
  switch (s) {
    case DriveState::kAutorunFile: return L"has an autorun.inf file (a risk)";
    case DriveState::kKelvane: return L"protected by Kelvane";
    case DriveState::kOtherTool: return L"protected by another tool";
    case DriveState::kNotProtected: return L"not protected";
    case DriveState::kNoMedium: return L"no medium";
  }
  return L"";
}

std::wstring DriveName(wchar_t letter) { return std::wstring(1, letter) + L":"; }

int Drives(const Invocation& how, Output& out) {
  const auto drives = protect::RemovableDrives();
  if (how.json) {
    Json list = Json::array();
    for (const auto& d : drives) {
      Json drive;
      drive["drive"] = JsonText(DriveName(d.letter));
      drive["label"] = JsonText(d.label);
      drive["fileSystem"] = JsonText(d.fileSystem);
      drive["state"] = JsonText(DriveStateName(d.state));
      list.push_back(drive);
    }
    Json j;
    j["drives"] = list;
    out.Out(JsonLine(j));
    return kExitDone;
  }
  if (drives.empty()) {
    out.Out(L"No removable drives.\n");
    return kExitDone;
  }
  std::wstring text;
  for (const auto& d : drives) {
    text += DriveName(d.letter) + L"  " + DriveStateText(d.state);
    if (d.state != DriveState::kNoMedium)
      text += L"  (label " + Quote(d.label, false, 40) + L", " + Quote(d.fileSystem, false, 20) + L")";
    text += L"\n";
  }
  out.Out(text);
  return kExitDone;
}

int ProtectDrive(const Invocation& how, Output& out) {
  const Say say{how, out};
  const std::wstring drive = DriveName(how.drive);
  const protect::DriveProtection p = protect::ProtectDrive(how.drive, how.force);
  if (p.before == DriveState::kKelvane) {
    say(drive + L" is already protected by Kelvane.");
  } else if (p.before == DriveState::kOtherTool) {
    say(drive + L" is already protected by another tool (" + protect::ProtectionFolder(how.drive) +
        L" is a folder); left as it is.");
  } else {
    if (!p.renamedTo.empty())
      say(drive + L" had an autorun.inf file: renamed to " + p.renamedTo +
          L" (not deleted; look at it before you "
          L"delete it).");
    say(drive + L" is protected: " + protect::ProtectionFolder(how.drive) +
        L" is a folder (hidden, system, read-only), so no program can put an autorun.inf file there.");
  }
  return kExitDone;
}

int UnprotectDrive(const Invocation& how, Output& out) {
  const Say say{how, out};
  const std::wstring drive = DriveName(how.drive);
  switch (protect::UnprotectDrive(how.drive)) {
    case DriveState::kKelvane: say(drive + L" is no longer protected: Kelvane's AUTORUN.INF folder is removed."); break;
    case DriveState::kAutorunFile:
      say(drive + L" is not protected by Kelvane, and its autorun.inf is a file (a risk): left as it is.");
      break;
    default: say(drive + L" is not protected by Kelvane: nothing to remove."); break;
  }
  return kExitDone;
}

// Every text kelvane-cli prints passes here: messages carry names any user chose (a remembered
// drive's key), and this one may run as SYSTEM with its output in a log.
class PrintableOutput : public Output {
 public:
  explicit PrintableOutput(Output& to) : to_(to) {}
  void Out(const std::wstring& lines) override { to_.Out(Printable(lines)); }
  void Err(const std::wstring& lines) override { to_.Err(Printable(lines)); }
  void Progress(const std::wstring& line) override { to_.Progress(Printable(line)); }

 private:
  Output& to_;
};

}  // namespace

int Run(const std::vector<std::wstring>& args, Output& printed) {
  PrintableOutput output(printed);
  const ParsedArguments parsed = ParseArguments(args);
  if (!parsed.invocation) {
    output.Err(L"kelvane-cli: " + parsed.error + L"\n" + kUsage);
    return kExitUsage;
  }
  const Invocation& how = *parsed.invocation;
  try {
    switch (how.command) {
      case Command::kHelp: output.Out(HelpText()); return kExitDone;
      case Command::kShowVersion: output.Out(std::wstring(L"kelvane-cli ") + kVersion + L"\n"); return kExitDone;
      case Command::kStatus: return Status(how, output);
      case Command::kImmunize: return Immunize(how, output);
      case Command::kRemove: return Remove(how, output);
      case Command::kPolicyStatus: return PolicyStatus(how, output);
      case Command::kPolicyApply: return PolicyApply(how, output);
      case Command::kPolicyRestore: return PolicyRestore(how, output);
      case Command::kDrives: return Drives(how, output);
      case Command::kProtectDrive: return ProtectDrive(how, output);
      case Command::kUnprotectDrive: return UnprotectDrive(how, output);
      case Command::kScanDrive: return ScanDrive(how, output);
      case Command::kRepairDrive: return RepairDrive(how, output);
      case Command::kUndoRepair: return UndoRepairDrive(how, output);
    }
  } catch (const RuntimeError& e) {
    output.Err(L"kelvane-cli: " + e.description() + L"\n");
    if (e.number() == kErrSystemAccessDenied) {
      output.Err(L"kelvane-cli: run it elevated: as administrator, or as SYSTEM from a deployment tool.\n");
      return kExitAccessDenied;
    }
    return kExitFailure;
  } catch (const std::exception& e) {
    output.Err(L"kelvane-cli: " + FromUtf8(e.what()) + L"\n");
  }
  return kExitFailure;
}

}  // namespace kv::cli
