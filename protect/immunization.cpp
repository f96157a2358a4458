// The vaccine in every view, the key it points to, the cache of drives seen before, the proof.
#include <cwctype>

#include "platform/gfx/errors.h"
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

ViewChange ImmunizeView(RegistryView view) {
  ViewChange change{ReadView(view), {}, false};
  if (change.before.state == ViewState::kImmunized) {
    change.after = change.before;
    return change;
  }
  backend::RegistryWriteDefaultString(VaccineSubKey(), kVaccineValue, view);
  change.wrote = true;
  change.after = ReadView(view);
  return change;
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

bool EndsWithNoCase(const std::wstring& text, const std::wstring& tail) {
  if (text.size() < tail.size()) return false;
  for (size_t i = 0; i < tail.size(); ++i)
    if (std::towlower(text[text.size() - tail.size() + i]) != std::towlower(tail[i])) return false;
  return true;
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

// ---------------------------------------------------------------- the window's commands

void ImmunizeMachine() {
  for (RegistryView view : Views()) {
    const ViewChange change = ImmunizeView(view);
    if (change.after.state != ViewState::kImmunized)
      Raise(kErrPathAccess, L"The vaccine was written but does not read back");
  }
  for (RegistryView view : Views())
    if (!RemoveTarget(view).gone) Raise(kErrPathAccess, L"HKLM\\" + std::wstring(kTargetSubKey) + L" is still there");
  const Proof proof = RunProof();
  if (!ProofHolds(proof)) Raise(kErrPathAccess, L"Windows still answers autorun.inf reads");
}

void RemoveFromMachine() {
  bool any = false;
  for (RegistryView view : Views()) any |= RemoveView(view).removed;
  if (!any)
    Raise(kErrSystemFileNotFound,
          backend::RegistryError(L"Cannot delete", RegistryRoot::kLocalMachine, VaccineSubKey(), RegistryView::k64,
                                 L"The system cannot find the file specified."));
}

}  // namespace kv::protect
