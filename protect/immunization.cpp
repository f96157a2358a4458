// The vaccine in every view, the key it points to, the cache of drives seen before, the proof, and
// what they add up to.
#include <algorithm>
#include <cwctype>

#include "platform/base/errors.h"
#include "platform/base/names.h"
#include "protect/protect.h"

namespace kv::protect {

using backend::RegistryRoot;

std::wstring VaccineSubKey() { return MachineSubKey(kVaccineKey); }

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

ViewRemoval RemoveView(RegistryView view) {
  ViewRemoval removal{ReadView(view), false};
  removal.removed = backend::RegistryDeleteKeyIfPresent(VaccineSubKey(), view);
  return removal;
}

bool TargetPresent(RegistryView view) {
  return backend::RegistrySubkeys(RegistryRoot::kLocalMachine, kTargetSubKey, view).has_value();
}

TargetRemoval RemoveTarget(RegistryView view) {
  TargetRemoval removal{view, TargetPresent(view), false};
  if (removal.wasPresent) backend::RegistryDeleteTree(RegistryRoot::kLocalMachine, kTargetSubKey, view);
  removal.gone = !TargetPresent(view);
  return removal;
}

// ---------------------------------------------------------------- drives seen before

namespace {

// Each remembered drive is a subkey; the key itself stays, as Explorer expects it. The whole path
// is in the user's own hive, so every part of it may be a link a user made to a machine key.
CacheClearing ClearCacheAt(RegistryRoot root, const std::wstring& subKey, const std::wstring& profile) {
  CacheClearing result{profile, 0, {}};
  try {
    const auto cache = backend::RegistryOpenNoLinks(root, subKey, RegistryView::k64);
    if (!cache) return result;
    for (const std::wstring& entry : cache->Subkeys()) {
      try {
        if (cache->DeleteSubtree(entry)) ++result.cleared;
      } catch (const RuntimeError& e) {
        if (result.error.empty()) result.error = e.description();  // the others are still tried
      }
    }
  } catch (const RuntimeError& e) {
    result.error = e.description();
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
    results.push_back({L"HKEY_USERS", 0, e.description()});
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
    proof.error = e.description();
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
    proof.error = e.description();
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
    report.cache.error = e.description();
  }
  report.proof = RunProof();
  report.verdict = Decide(states, targetPresent, report.proof);
  return report;
}

// ---------------------------------------------------------------- immunize and remove

namespace {

// Each step returns whether the next may run; what it did is in the report even when it raises.
bool ImmunizeViews(ImmunizeReport& report) {
  for (RegistryView view : Views()) {
    report.views.push_back({ReadView(view), std::nullopt, false});
    ViewChange& change = report.views.back();
    if (change.before.state != ViewState::kImmunized) {
      backend::RegistryWriteDefaultString(VaccineSubKey(), kVaccineValue, view);
      change.wrote = true;
    }
    change.after = change.wrote ? ReadView(view) : change.before;
    if (change.after->state != ViewState::kImmunized) return false;
  }
  return true;
}

bool RemoveTargets(ImmunizeReport& report) {
  for (RegistryView view : Views()) {
    report.targets.push_back(RemoveTarget(view));
    if (!report.targets.back().gone) return false;
  }
  return true;
}

// A view the run did not reach, or whose write raised, counts as not holding the vaccine.
Verdict DecideRun(const ImmunizeReport& report) {
  std::vector<ViewState> states(Views().size(), ViewState::kAbsent);
  for (size_t i = 0; i < report.views.size() && i < states.size(); ++i)
    if (report.views[i].after) states[i] = report.views[i].after->state;
  const bool targetPresent =
      std::any_of(report.targets.begin(), report.targets.end(), [](const TargetRemoval& t) { return !t.gone; });
  return Decide(states, targetPresent, report.proof.value_or(Proof{}));
}

}  // namespace

ImmunizeReport Immunize(CacheScope scope) {
  ImmunizeReport report;
  try {
    if (ImmunizeViews(report) && RemoveTargets(report)) {
      if (scope == CacheScope::kAllUsers)
        report.caches = ClearCacheAllUsers();
      else
        report.caches.push_back(ClearCache());
      report.proof = RunProof();
    }
  } catch (const RuntimeError& e) {
    report.failure = e;
  }
  report.verdict = DecideRun(report);
  return report;
}

bool RemovalReport::AnyRemoved() const {
  return std::any_of(views.begin(), views.end(), [](const ViewRemoval& v) { return v.removed; });
}

RemovalReport Remove() {
  RemovalReport report;
  try {
    for (RegistryView view : Views()) report.views.push_back(RemoveView(view));
  } catch (const RuntimeError& e) {
    report.failure = e;
  }
  return report;
}

}  // namespace kv::protect
