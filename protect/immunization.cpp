// The vaccine in every view, the key it points to, the cache of drives seen before, the proof, and
// what they add up to.
#include <algorithm>
#include <cwctype>

#include "platform/base/errors.h"
#include "platform/base/names.h"
#include "protect/detail/fault.h"
#include "protect/detail/immunization.h"

namespace kv::protect {

using detail::FaultOf;

using backend::RegistryRoot;

std::wstring VaccineSubKey() { return MachineSubKey(kVaccineKey); }

namespace detail {

std::vector<RegistryView> Views() {
  if (backend::IsWindows64Bit()) return {RegistryView::k64, RegistryView::k32};
  return {RegistryView::k64};
}

ViewState Classify(const std::optional<RegistryValue>& value) {
  if (!value) return ViewState::kAbsent;
  if (value->type != backend::kRegSz) return ViewState::kOtherType;
  return backend::RegistryText(*value) == kVaccineValue ? ViewState::kImmunized : ViewState::kOtherValue;
}

ViewReading ReadView(RegistryView view) {
  auto value = backend::RegistryRead(RegistryRoot::kLocalMachine, VaccineSubKey(), L"", view);
  return {view, value, Classify(value)};
}

bool TargetPresent(RegistryView view) {
  return backend::RegistrySubkeys(RegistryRoot::kLocalMachine, kTargetSubKey, view).has_value();
}

// ---------------------------------------------------------------- drives seen before

namespace {

// Each remembered drive is a subkey; the key itself stays, as Explorer expects it. The whole path
// is in the user's own hive, so every part of it may be a link a user made to a machine key.
CacheClearing ClearCacheAt(RegistryRoot root, const std::wstring& subKey, const std::wstring& profile) {
  CacheClearing result{profile, 0, std::nullopt};
  try {
    const auto cache = backend::RegistryOpenNoLinks(root, subKey, RegistryView::k64);
    if (!cache) return result;
    for (const std::wstring& entry : cache->Subkeys()) {
      try {
        if (cache->DeleteSubtree(entry)) ++result.cleared;
      } catch (const RuntimeError& e) {
        if (!result.fault) result.fault = FaultOf(e);  // the others are still tried
      }
    }
  } catch (const RuntimeError& e) {
    result.fault = FaultOf(e);
  }
  return result;
}

}  // namespace

size_t CacheEntries() {
  const auto cache = backend::RegistryOpenNoLinks(RegistryRoot::kCurrentUser, kCacheSubKey, RegistryView::k64);
  return cache ? cache->Subkeys().size() : 0;
}

CacheClearing ClearCache() { return ClearCacheAt(RegistryRoot::kCurrentUser, kCacheSubKey, L""); }

std::vector<CacheClearing> ClearCacheAllUsers() {
  std::vector<CacheClearing> results;
  std::optional<std::vector<std::wstring>> profiles;
  try {
    profiles = backend::RegistrySubkeys(RegistryRoot::kUsers, L"", RegistryView::k64);
  } catch (const RuntimeError& e) {
    results.push_back({L"HKEY_USERS", 0, FaultOf(e)});
    return results;
  }
  if (!profiles) return results;
  // A profile's "_Classes" hive holds file associations, no Explorer settings.
  for (const std::wstring& profile : *profiles)
    if (!EndsWithNoCase(profile, L"_Classes"))
      results.push_back(ClearCacheAt(RegistryRoot::kUsers, profile + L"\\" + kCacheSubKey, profile));
  return results;
}

// ---------------------------------------------------------------- proof

Proof RunProof() {
  Proof proof;
  std::wstring folder;
  // A folder no other user can reach, so nobody can put a link where the file is written or
  // deleted; a proof that cannot have one is not run.
  try {
    folder = backend::MakePrivateFolder();
  } catch (const RuntimeError& e) {
    proof.fault = FaultOf(e);
    return proof;
  }
  const std::wstring file = folder + L"\\autorun.inf";
  bool written = false;
  try {
    const std::string text = "[AutoRun]\r\nopen=kelvane-proof.exe\r\n";
    backend::WriteNewFile(file, std::vector<uint8_t>(text.begin(), text.end()));
    written = true;
    proof.text = backend::ProfileString(file, L"AutoRun", L"open");
    proof.result = proof.text.empty()            ? ProofResult::kBlocked
                   : proof.text == kProofProgram ? ProofResult::kFileRead
                                                 : ProofResult::kRegistryText;
  } catch (const RuntimeError& e) {
    proof.result = ProofResult::kNotRun;
    proof.fault = FaultOf(e);
  }
  if (written) TryStep([&] { backend::DeleteNoFollow(file); });
  TryStep([&] { backend::DeleteNoFollow(folder); });
  return proof;
}

// ---------------------------------------------------------------- whether the PC is immunized

Verdict Decide(const std::vector<ViewState>& views, bool targetPresent, const Proof& proof) {
  // The value alone is not enough: a key there would answer every autorun.inf read in the file's
  // place, and a proof that came back with something shows that Windows still answers.
  if (targetPresent) return {Immunization::kNotImmunized, DecidedBy::kTarget};
  const size_t immunized = static_cast<size_t>(std::count(views.begin(), views.end(), ViewState::kImmunized));
  if (immunized == 0) return {Immunization::kNotImmunized, DecidedBy::kViews};
  if (immunized < views.size()) return {Immunization::kPartly, DecidedBy::kViews};
  if (!ProofHolds(proof)) return {Immunization::kNotImmunized, DecidedBy::kProof};
  return {Immunization::kImmunized, DecidedBy::kViews};
}

}  // namespace detail

using namespace detail;

ImmunizationReport ReadImmunization() {
  ImmunizationReport report;
  std::vector<ViewState> states;
  bool targetPresent = false;
  for (RegistryView view : Views()) {
    report.views.push_back(ReadView(view));
    states.push_back(report.views.back().state);
    report.targets.push_back({view, TargetPresent(view)});
    targetPresent |= report.targets.back().present;
  }
  try {
    report.cache.entries = CacheEntries();
  } catch (const RuntimeError& e) {
    report.cache.fault = FaultOf(e);
  }
  report.proof = RunProof();
  report.verdict = Decide(states, targetPresent, report.proof);
  return report;
}

// ---------------------------------------------------------------- immunize and remove

namespace {

// Each step returns whether the next may run; a step that raised is its item's outcome.
bool ImmunizeView(RegistryView view, ViewChange& change) {
  change.before = ReadView(view);
  if (change.before->state == ViewState::kImmunized) {
    change.after = change.before;
    change.outcome = ViewOutcome::kAlreadyThere;
    return true;
  }
  backend::RegistryWriteDefaultString(VaccineSubKey(), kVaccineValue, view);
  change.after = ReadView(view);
  change.outcome = change.after->state == ViewState::kImmunized ? ViewOutcome::kWritten : ViewOutcome::kReadsBackOther;
  return change.outcome == ViewOutcome::kWritten;
}

bool ImmunizeViews(ImmunizeReport& report) {
  for (RegistryView view : Views()) {
    report.views.push_back({view, std::nullopt, std::nullopt, ViewOutcome::kFailed, {}});
    ViewChange& change = report.views.back();
    try {
      if (!ImmunizeView(view, change)) return false;
    } catch (const RuntimeError& e) {
      change.after.reset();
      change.outcome = ViewOutcome::kFailed;
      change.fault = FaultOf(e);
      return false;
    }
  }
  return true;
}

bool RemoveTargets(ImmunizeReport& report) {
  for (RegistryView view : Views()) {
    report.targets.push_back({view, TargetOutcome::kFailed, {}});
    TargetRemoval& removal = report.targets.back();
    try {
      const bool wasPresent = TargetPresent(view);
      if (wasPresent) backend::RegistryDeleteTree(RegistryRoot::kLocalMachine, kTargetSubKey, view);
      removal.outcome = TargetPresent(view) ? TargetOutcome::kStillThere
                        : wasPresent        ? TargetOutcome::kRemoved
                                            : TargetOutcome::kAbsent;
    } catch (const RuntimeError& e) {
      removal.fault = FaultOf(e);
    }
    if (removal.outcome == TargetOutcome::kStillThere || removal.outcome == TargetOutcome::kFailed) return false;
  }
  return true;
}

// A view the run did not reach, or whose write failed, counts as not holding the vaccine; a key it
// could not remove, as there.
Verdict DecideRun(const ImmunizeReport& report) {
  std::vector<ViewState> states(Views().size(), ViewState::kAbsent);
  for (size_t i = 0; i < report.views.size() && i < states.size(); ++i)
    if (report.views[i].after) states[i] = report.views[i].after->state;
  const bool targetPresent = std::any_of(report.targets.begin(), report.targets.end(), [](const TargetRemoval& t) {
    return t.outcome == TargetOutcome::kStillThere || t.outcome == TargetOutcome::kFailed;
  });
  return Decide(states, targetPresent, report.proof.value_or(Proof{}));
}

}  // namespace

ImmunizeReport Immunize(CacheScope scope) {
  ImmunizeReport report;
  if (ImmunizeViews(report) && RemoveTargets(report)) {
    if (scope == CacheScope::kAllUsers)
      report.caches = ClearCacheAllUsers();
    else
      report.caches.push_back(ClearCache());
    report.proof = RunProof();
  }
  report.verdict = DecideRun(report);
  return report;
}

bool RemovalReport::AnyRemoved() const {
  return std::any_of(views.begin(), views.end(),
                     [](const ViewRemoval& v) { return v.outcome == RemovalOutcome::kRemoved; });
}

bool RemovalReport::AllDone() const {
  return std::none_of(views.begin(), views.end(),
                      [](const ViewRemoval& v) { return v.outcome == RemovalOutcome::kFailed; });
}

RemovalReport Remove() {
  RemovalReport report;
  for (RegistryView view : Views()) {
    report.views.push_back({view, std::nullopt, RemovalOutcome::kFailed, {}});
    ViewRemoval& removal = report.views.back();
    try {
      removal.before = ReadView(view);
      removal.outcome = backend::RegistryDeleteKeyIfPresent(VaccineSubKey(), view) ? RemovalOutcome::kRemoved
                                                                                   : RemovalOutcome::kNothing;
    } catch (const RuntimeError& e) {
      removal.fault = FaultOf(e);
      break;
    }
  }
  return report;
}

}  // namespace kv::protect
