// status, immunize and remove: the immunization as protect reads, judges and changes it, told as
// text or JSON.
#include "cli/status.h"

#include "cli/internal.h"
#include "cli/json.h"
#include "cli/policy.h"
#include "cli/values.h"
#include "platform/base/errors.h"
#include "protect/immunization.h"
#include "protect/policy.h"

namespace kv::cli {

namespace {

using backend::RegistryRoot;
using backend::RegistryValue;
using backend::RegistryView;
using protect::ProofResult;
using protect::ViewReading;
using protect::ViewState;

// A profile's name in a warning is shown this long at the most.
constexpr size_t kShownProfileChars = 80;

// ---------------------------------------------------------------- views

std::wstring ViewLabel(RegistryView view) {
  // On 32-bit Windows there is only one view, so both views are labelled plain "registry".
  if (!backend::IsWindows64Bit()) return L"registry";
  return view == RegistryView::k64 ? L"64-bit registry view" : L"32-bit registry view";
}

std::wstring ViewName(RegistryView view) {
  // k32, and any view on 32-bit Windows, is named "32-bit" in JSON.
  return view == RegistryView::k64 && backend::IsWindows64Bit() ? L"64-bit" : L"32-bit";
}

const wchar_t* StateName(ViewState state) {
  switch (state) {
    case ViewState::kAbsent: return L"absent";
    case ViewState::kImmunized: return L"immunized";
    case ViewState::kOtherValue: return L"other-value";
    case ViewState::kOtherType: return L"other-type";
  }
  // This is reached only for a value outside the enum.
  return L"absent";
}

std::wstring StateText(const ViewReading& r) {
  switch (r.state) {
    case ViewState::kAbsent: return L"not set";
    case ViewState::kImmunized: return L"immunized";
    // The default case covers kOtherValue and kOtherType, the states that hold a value, so r.value
    // is dereferenced. It is shown next to the expected REG_SZ vaccine value.
    default:
      return L"holds " + Describe(*r.value) + L" instead of " + Quote(protect::kVaccineValue, false) + L" (REG_SZ)";
  }
}

// ---------------------------------------------------------------- the proof

const wchar_t* ProofName(ProofResult r) {
  switch (r) {
    case ProofResult::kBlocked: return L"blocked";
    case ProofResult::kFileRead: return L"file-read";
    case ProofResult::kRegistryText: return L"registry-text";
    case ProofResult::kNotRun: return L"not-run";
  }
  // This is reached only for a value outside the enum.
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
    // When the proof was not run, the fault's description takes the place of the proof text.
    case ProofResult::kNotRun: return L"could not be made (" + Quote(p.fault.description, false, kShownChars) + L")";
  }
  return L"";
}

// ---------------------------------------------------------------- status

const wchar_t kImmunizedHeadline[] =
    L"This PC is immunized: programs on USB sticks, memory cards and CDs no longer start by themselves.";

// What status shows: the immunization as protect reads and judges it, and the AutoRun policy.
struct StatusFacts {
  protect::ImmunizationReport immunization;
  protect::PolicyOverview policy;
  // This is a placeholder until GatherStatus derives it from policy.state.
  ExitCode policyCode = kExitNotImmunized;
};

StatusFacts GatherStatus() {
  // Braced initialisation runs left to right, so the immunization is read before the policy
  // overview. The policy code can only be set once the overview exists.
  StatusFacts f{protect::ReadImmunization(), protect::ReadPolicyOverview(), kExitNotImmunized};
  f.policyCode = PolicyExitCode(f.policy.state);
  return f;
}

ExitCode StatusCode(const protect::Verdict& v) {
  switch (v.state) {
    case protect::Immunization::kImmunized: return kExitDone;
    case protect::Immunization::kPartly: return kExitPartly;
    case protect::Immunization::kNotImmunized: break;
  }
  // kNotImmunized breaks to this return, as does any other value.
  return kExitNotImmunized;
}

// JSON null when the value is absent, could not be read, or is not a number.
Json JsonNumber(const protect::PolicyValue& v) { return JsonOrNull(v.number); }

Json ViewsJson(const std::vector<ViewReading>& readings) {
  Json views = Json::array();
  for (const ViewReading& r : readings) {
    Json view;
    view["view"] = JsonText(ViewName(r.view));
    view["state"] = JsonText(StateName(r.state));
    // Type and data are null for a view with no value at all, that is, an absent one.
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
    // The top-level "present" is true if any view has the key. Example: present in the 64-bit view
    // and absent in the 32-bit view gives true.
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
  policy["noDriveTypeAutoRun"] = JsonNumber(f.policy.state.noDriveTypeAutoRun);
  policy["noAutorun"] = JsonNumber(f.policy.state.noAutorun);
  policy["saved"] = f.policy.state.saved;
  policy["denyExecute"] = JsonNumber(f.policy.state.denyExecute);
  return policy;
}

Json ProofJson(const protect::Proof& p) {
  Json proof;
  proof["result"] = JsonText(ProofName(p.result));
  // On kNotRun, "text" is null and an "error" field is added; other results have no "error" field.
  proof["text"] = p.result == ProofResult::kNotRun ? Json(nullptr) : JsonText(p.text);
  if (p.result == ProofResult::kNotRun) proof["error"] = JsonText(p.fault.description);
  return proof;
}

Json StatusJson(const StatusFacts& f) {
  const protect::ImmunizationReport& r = f.immunization;
  // By exit code: kExitDone, kExitNotImmunized, kExitPartly.
  static const wchar_t* const kStates[] = {L"immunized", L"not-immunized", L"partly-immunized"};
  // kStates is indexed by exit code. The assert ties its size to kExitPartly being the highest of
  // the three codes that StatusCode returns.
  static_assert(std::size(kStates) == kExitPartly + 1);
  const ExitCode code = StatusCode(r.verdict);
  Json j, cache, noDriveTypeAutoRun;
  // StatusCode returns only kExitDone, kExitNotImmunized or kExitPartly, so the index stays within
  // kStates.
  j["state"] = JsonText(kStates[code]);
  j["immunized"] = code == kExitDone;
  j["exitCode"] = static_cast<int>(code);
  j["windows64"] = backend::IsWindows64Bit();
  j["key"] = JsonText(VaccineKeyShown());
  j["value"] = JsonText(protect::kVaccineValue);
  j["views"] = ViewsJson(r.views);
  j["target"] = TargetJson(r.targets);
  // "entries" becomes null when the cache could not be read, and then the error is given beside
  // it.
  cache["entries"] = JsonOrNull(r.cache.entries);
  if (!r.cache.entries) cache["error"] = JsonText(r.cache.fault.description);
  j["cache"] = cache;
  // The machine and user values are shown side by side, because either one may set the policy.
  noDriveTypeAutoRun["hklm"] = JsonNumber(f.policy.machineNoDriveTypeAutoRun.read);
  noDriveTypeAutoRun["hkcu"] = JsonNumber(f.policy.userNoDriveTypeAutoRun.read);
  j["noDriveTypeAutoRun"] = noDriveTypeAutoRun;
  j["policy"] = PolicyJson(f);
  j["proof"] = ProofJson(r.proof);
  j["version"] = JsonText(kVersion);
  return j;
}

std::wstring StatusHeadline(const protect::Verdict& v) {
  // A verdict decided by the target key or by the proof gets its own headline, whatever v.state
  // holds. The target is checked first.
  if (v.by == protect::DecidedBy::kTarget)
    return L"This PC is not immunized: " + Shown(protect::kTargetSubKey) +
           L" exists, so it would answer every autorun.inf read.\nRun \"kelvane-cli immunize\" as administrator to "
           L"remove it.\n";
  if (v.by == protect::DecidedBy::kProof)
    return L"This PC is not immunized: Windows still answers autorun.inf reads (see Proof below).\n";
  // Only verdicts decided by neither the target nor the proof reach this switch on the state.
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
                           : L"could not be read (" + Quote(r.cache.fault.description, false, kShownChars) + L")") +
          L"\n";
  // The text marks this value as information only; it is shown for both HKLM and HKCU.
  text += L"AutoRun policy NoDriveTypeAutoRun (information only): HKLM " +
          DriveTypesText(f.policy.machineNoDriveTypeAutoRun) + L"; HKCU " +
          DriveTypesText(f.policy.userNoDriveTypeAutoRun) + L"\n";
  // The policy word comes from f.policyCode, the same code PolicyJson names.
  text += L"AutoRun policy NoAutorun: HKLM " + PolicyValueText(f.policy.noAutorun) + L"; policy " +
          (f.policyCode == kExitDone     ? L"applied"
           : f.policyCode == kExitPartly ? L"partly applied"
                                         : L"not applied") +
          (f.policy.state.saved ? L" (earlier values saved: \"kelvane-cli policy restore\" puts them back)" : L"") +
          L"\n";
  text += L"Removable disks policy Deny_Execute: HKLM " + DenyExecuteText(f.policy.state) + L"\n";
  return text + L"Proof: " + ProofText(r.proof) + L"\n";
}

// Not part of the verdict: cmd.exe starts it, not a drive, but a worm may have put it there. One that
// cannot be read is no finding.
void WarnCommandAutoRuns(Output& out) {
  for (const protect::CommandAutoRun& a : protect::ReadCommandAutoRuns()) {
    // An entry with no value, whether absent or unreadable, gives no warning.
    if (!a.value) continue;
    const bool machine = a.root == RegistryRoot::kLocalMachine;
    const std::wstring where =
        std::wstring(machine ? L"HKLM\\" : L"HKCU\\") + protect::kCommandProcessorSubKey +
        (machine && a.view == RegistryView::k32 && backend::IsWindows64Bit() ? L" (32-bit registry view)" : L"");
    // Warnings go to standard error, so JSON on standard output stays one parseable line.
    out.Err(L"kelvane-cli: warning: " + where + L" " + protect::kCommandAutoRun + L" holds " + Describe(*a.value) +
            L": cmd.exe runs it every time it starts, another place programs start from by themselves\n");
  }
}

}  // namespace

int Status(const Invocation& how, Output& out) {
  const StatusFacts facts = GatherStatus();
  // The report is written before the warnings.
  out.Out(how.json ? JsonLine(StatusJson(facts)) : StatusText(facts));
  WarnCommandAutoRuns(out);
  // The exit code comes from the immunization verdict alone; the policy and the cmd.exe warnings
  // do not change it.
  return StatusCode(facts.immunization.verdict);
}

// ---------------------------------------------------------------- immunize and remove

namespace {

void ReportCache(const protect::CacheClearing& c, const ReportLine& say, Output& out) {
  const std::wstring whose =
      c.profile.empty() ? L"this user" : L"profile " + Quote(c.profile, false, kShownProfileChars);
  // The count is printed unless a fault left nothing cleared. Example: a fault after clearing 3
  // entries gives the count line and the warning; a fault with 0 cleared gives only the warning.
  if (!c.fault || c.cleared)
    say(L"Drives seen before (" + whose + L"): " + std::to_wstring(c.cleared) + L" remembered " +
        (c.cleared == 1 ? L"entry" : L"entries") + L" cleared");
  if (c.fault)
    out.Err(L"kelvane-cli: warning: the drives seen before (" + whose + L") could not all be cleared: " +
            c.fault->description +
            L"\nkelvane-cli: the immunization holds; those drives are forgotten at the next restart.\n");
}

// Being noreturn lets a switch case call Fail without a break: the thrown RuntimeError carries the
// fault's number and description out of the command.
[[noreturn]] void Fail(const protect::Fault& fault) { throw RuntimeError(fault.number, fault.description); }

// Each returns false where the run stopped, saying why; a step that failed raises its error.
bool ShowViewChanges(const protect::ImmunizeReport& r, const ReportLine& say, Output& out) {
  for (const protect::ViewChange& c : r.views) {
    const std::wstring label = ViewLabel(c.view) + L": ";
    if (c.outcome == protect::ViewOutcome::kAlreadyThere) {
      say(label + L"already immunized");
      continue;
    }
    // The replaced value is reported before a possible failure, so the user sees what was there
    // even when the write then fails.
    if (c.before && c.before->value) say(label + L"holds " + Describe(*c.before->value) + L"; replacing it");
    if (c.outcome == protect::ViewOutcome::kFailed) Fail(c.fault);
    // The value that was read back is shown, or is reported as absent.
    if (c.outcome == protect::ViewOutcome::kReadsBackOther) {
      out.Err(L"kelvane-cli: " + label + L"written, but it reads back as " + DescribeOrAbsent(c.after->value) + L"\n");
      return false;
    }
    say(label + L"immunized");
  }
  return true;
}

bool ShowTargetRemovals(const protect::ImmunizeReport& r, const ReportLine& say, Output& out) {
  for (const protect::TargetRemoval& t : r.targets) {
    switch (t.outcome) {
      // Fail throws, so this case never falls into kStillThere.
      case protect::TargetOutcome::kFailed: Fail(t.fault);
      case protect::TargetOutcome::kStillThere:
        out.Err(L"kelvane-cli: " + ViewLabel(t.view) + L": " + Shown(protect::kTargetSubKey) + L" is still there\n");
        return false;
      case protect::TargetOutcome::kRemoved:
        say(ViewLabel(t.view) + L": " + Shown(protect::kTargetSubKey) +
            L" removed: it would have answered autorun.inf reads");
        break;
      // A target key that was never there is not reported.
      case protect::TargetOutcome::kAbsent: break;
    }
  }
  return true;
}

}  // namespace

int Immunize(const Invocation& how, Output& out) {
  const ReportLine say{how, out};
  const protect::ImmunizeReport r =
      protect::Immunize(how.allUsers ? protect::CacheScope::kAllUsers : protect::CacheScope::kThisUser);
  // The && skips the target removals when a view did not hold, so at most one stop reason is
  // printed.
  const bool held = ShowViewChanges(r, say, out) && ShowTargetRemovals(r, say, out);
  // A missing proof counts as failure, just as a stopped run does, and no caches are reported.
  if (!held || !r.proof) return kExitFailure;
  for (const auto& c : r.caches) ReportCache(c, say, out);
  // With --all-users and no profile cleared, this says so rather than printing nothing.
  if (how.allUsers && r.caches.empty()) say(L"Drives seen before: no profiles loaded");
  // Even when each write held, a proof that Windows still answers turns the run into a failure,
  // sent to standard error.
  if (!r.Immunized()) {
    out.Err(L"kelvane-cli: written, but " + ProofText(*r.proof) + L"\n");
    return kExitFailure;
  }
  say(L"Proof: " + ProofText(*r.proof));
  say(kImmunizedHeadline);
  return kExitDone;
}

int Remove(const Invocation& how, Output& out) {
  const ReportLine say{how, out};
  const protect::RemovalReport removal = protect::Remove();
  for (const protect::ViewRemoval& r : removal.views) {
    const std::wstring label = ViewLabel(r.view) + L": ";
    switch (r.outcome) {
      // Fail throws, so the closing line is reached only when each view was removed or had nothing
      // to remove.
      case protect::RemovalOutcome::kFailed: Fail(r.fault);
      case protect::RemovalOutcome::kNothing: say(label + L"nothing to remove"); break;
      case protect::RemovalOutcome::kRemoved:
        // A removed key that held the vaccine, or no value at all, reads as a plain removal; any
        // other value is shown, so the user knows what was lost.
        if (r.before->state == ViewState::kImmunized || !r.before->value)
          say(label + L"immunization removed");
        else
          say(label + L"key removed; it held " + Describe(*r.before->value));
        break;
    }
  }
  say(L"The immunization is removed: Windows treats Autorun.inf files as it did before.");
  return kExitDone;
}

}  // namespace kv::cli
