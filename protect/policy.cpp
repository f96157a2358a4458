// The AutoRun policy: applied with the values it replaces saved, restored exactly.
#include "platform/base/errors.h"
#include "platform/gfx/littleendian.h"
#include "protect/detail/fault.h"
#include "protect/detail/immunization.h"
#include "protect/detail/policy.h"

namespace kv::protect {

using detail::FaultOf;

using detail::DenyExecuteApplied;
using detail::kAllDriveTypes;
using detail::kOwnSubKey;
using detail::NoAutorunApplied;
using detail::NoDriveTypeApplied;
using detail::PolicyNumber;

namespace {

constexpr RegistryView k64 = RegistryView::k64;
// Whether the policy key existed before apply made it, so restore can take away an empty one.
const wchar_t kKeyExisted[] = L"Policy key existed";
// How many keys of the Deny_Execute path apply made, deepest last; also marks that value as saved.
const wchar_t kDenyKeysMade[] = L"Deny_Execute keys made";

// The two AutoRun values, saved and put back together under the policy key; Deny_Execute is saved
// and restored apart, by SaveDenyExecute and RestoreDenyExecute.
const wchar_t* const kPolicyNames[] = {kNoDriveTypeAutoRun, kNoAutorun};

// Every read and write in this file goes to HKEY_LOCAL_MACHINE, in the 64-bit view only.
std::optional<RegistryValue> Read(const std::wstring& subKey, const std::wstring& name) {
  return backend::RegistryRead(RegistryRoot::kLocalMachine, subKey, name, k64);
}

bool KeyThere(const std::wstring& subKey) {
  return backend::RegistrySubkeys(RegistryRoot::kLocalMachine, subKey, k64).has_value();
}

// Equal when both are absent, or both are present with the same type and the same bytes; a present
// value never equals an absent one.
bool Same(const std::optional<RegistryValue>& a, const std::optional<RegistryValue>& b) {
  return a.has_value() == b.has_value() && (!a || (a->type == b->type && a->data == b->data));
}

// A saving counts only once its marker reads back as a 4-byte number, so a saving cut off before
// the marker was written counts as none.
bool Saved() { return PolicyNumber(Read(kSavedPolicySubKey, kKeyExisted)).has_value(); }
bool DenySaved() { return PolicyNumber(Read(kSavedPolicySubKey, kDenyKeysMade)).has_value(); }

// Drops the last backslash-separated part: A\B\C gives A\B, and a key with no backslash gives "",
// which ends the walks toward the root below.
std::wstring ParentKey(const std::wstring& subKey) {
  const size_t cut = subKey.rfind(L'\\');
  return cut == std::wstring::npos ? L"" : subKey.substr(0, cut);
}

// Empty means the key exists and holds neither subkeys nor values; a missing key is not empty, so
// nothing is deleted for it.
bool KeyEmpty(const std::wstring& subKey) {
  const auto subkeys = backend::RegistrySubkeys(RegistryRoot::kLocalMachine, subKey, k64);
  return subkeys && subkeys->empty() && backend::RegistryValueNames(RegistryRoot::kLocalMachine, subKey, k64).empty();
}

[[noreturn]] void ReadsBackWrong(const std::wstring& subKey, const std::wstring& name) {
  Raise(kErrPathAccess, L"HKLM\\" + subKey + L" " + name + L" was written but reads back otherwise");
}

// An absent value writes nothing, so the saving then lacks the name; the read back must match
// exactly, absence included, or the saving raises.
void SaveValue(const wchar_t* name, const std::optional<RegistryValue>& value) {
  if (value) backend::RegistryWrite(RegistryRoot::kLocalMachine, kSavedPolicySubKey, name, *value, k64);
  if (!Same(Read(kSavedPolicySubKey, name), value))
    Raise(kErrPathAccess, L"The policy values could not be saved under HKLM\\" + std::wstring(kSavedPolicySubKey));
}

void SetValue(const std::wstring& subKey, const wchar_t* name, const RegistryValue& value) {
  backend::RegistryWrite(RegistryRoot::kLocalMachine, subKey, name, value, k64);
  if (!Same(Read(subKey, name), value)) ReadsBackWrong(subKey, name);
}

// Writes the saved copy back, or deletes the value when none was saved; either way the live value
// must then equal the saved one, or this raises.
void PutBack(const std::wstring& subKey, const wchar_t* name) {
  const auto saved = Read(kSavedPolicySubKey, name);
  if (saved)
    backend::RegistryWrite(RegistryRoot::kLocalMachine, subKey, name, *saved, k64);
  else
    backend::RegistryDeleteValue(RegistryRoot::kLocalMachine, subKey, name, k64);
  if (!Same(Read(subKey, name), saved)) ReadsBackWrong(subKey, name);
}

// Deny_Execute's saving is its own: an apply without it may have saved the others long before.
bool SaveDenyExecute() {
  // An earlier Deny_Execute saving is kept, and false tells the caller nothing new was saved.
  if (DenySaved()) return false;
  uint32_t made = 0;
  // Counts the keys missing from kRemovableDisksSubKey upward, which the later write will create:
  // with the path's last two keys missing and their parent present, made is 2.
  for (std::wstring key = kRemovableDisksSubKey; !key.empty() && !KeyThere(key); key = ParentKey(key)) ++made;
  SaveValue(kDenyExecute, Read(kRemovableDisksSubKey, kDenyExecute));
  // Written after the value, so DenySaved only sees a complete saving.
  backend::RegistryWrite(RegistryRoot::kLocalMachine, kSavedPolicySubKey, kDenyKeysMade, backend::RegistryDword(made),
                         k64);
  return true;
}

void RestoreDenyExecute() {
  const auto made = PolicyNumber(Read(kSavedPolicySubKey, kDenyKeysMade));
  // No Deny_Execute saving: neither the value nor any key is touched.
  if (!made) return;
  PutBack(kRemovableDisksSubKey, kDenyExecute);
  // The keys apply made go again, deepest first, each only while nothing else has come into it.
  std::wstring key = kRemovableDisksSubKey;
  // Walks up at most made keys and stops at the first that is missing or no longer empty, so a key
  // someone has filled since stays, along with every key above it.
  for (uint32_t i = 0; i < *made && !key.empty() && KeyEmpty(key); ++i, key = ParentKey(key))
    backend::RegistryDeleteKeyIfPresent(key, k64);
}

// Keeps the raw value beside its number, which is empty for anything but a 4-byte DWORD or binary
// value.
PolicyValue ValueOf(std::optional<RegistryValue> value) {
  const auto number = PolicyNumber(value);
  return {std::move(value), number};
}

// Counts the two AutoRun values that are applied: both give kApplied, one kPartly, none
// kNotApplied; Deny_Execute is reported beside them and is not part of that count.
PolicyState StateOf(PolicyValue noDriveTypeAutoRun, PolicyValue noAutorun, PolicyValue denyExecute, bool saved) {
  const int applied = NoDriveTypeApplied(noDriveTypeAutoRun.value) + NoAutorunApplied(noAutorun.value);
  const bool deny = DenyExecuteApplied(denyExecute.value);
  return {std::move(noDriveTypeAutoRun),
          std::move(noAutorun),
          std::move(denyExecute),
          saved,
          applied == 2   ? PolicyApplied::kApplied
          : applied == 1 ? PolicyApplied::kPartly
                         : PolicyApplied::kNotApplied,
          deny};
}

// A read that raises becomes this reading's fault, so one unreadable root does not stop the
// overview.
PolicyReading ReadOnItsOwn(RegistryRoot root, const wchar_t* name) {
  try {
    return {ValueOf(backend::RegistryRead(root, kPolicySubKey, name, k64)), std::nullopt};
  } catch (const RuntimeError& e) {
    return {{}, FaultOf(e)};
  }
}

}  // namespace

// Unlike ReadPolicyOverview, a read that raises here raises from the call.
PolicyState ReadPolicy() {
  return StateOf(ValueOf(Read(kPolicySubKey, kNoDriveTypeAutoRun)), ValueOf(Read(kPolicySubKey, kNoAutorun)),
                 ValueOf(Read(kRemovableDisksSubKey, kDenyExecute)), Saved() || DenySaved());
}

// The current user's NoDriveTypeAutoRun is only shown; the state is judged from the machine
// values. If reading Deny_Execute or the saving raises, the state is still built, with an empty
// Deny_Execute and saved false, and stateFault says why.
PolicyOverview ReadPolicyOverview() {
  PolicyOverview o{ReadOnItsOwn(RegistryRoot::kLocalMachine, kNoDriveTypeAutoRun),
                   ReadOnItsOwn(RegistryRoot::kCurrentUser, kNoDriveTypeAutoRun),
                   ReadOnItsOwn(RegistryRoot::kLocalMachine, kNoAutorun),
                   {},
                   std::nullopt};
  PolicyValue denyExecute;
  bool saved = false;
  try {
    denyExecute = ValueOf(Read(kRemovableDisksSubKey, kDenyExecute));
    saved = Saved() || DenySaved();
  } catch (const RuntimeError& e) {
    o.stateFault = FaultOf(e);
  }
  o.state = StateOf(o.machineNoDriveTypeAutoRun.read, o.noAutorun.read, denyExecute, saved);
  return o;
}

// Only a 4-byte DWORD or binary value gives a number, read little-endian: bytes 01 00 00 00 give
// 1. A string, or data of any other length, gives none.
std::optional<uint32_t> detail::PolicyNumber(const std::optional<RegistryValue>& value) {
  if (!value || value->data.size() != 4) return std::nullopt;
  if (value->type != backend::kRegDword && value->type != backend::kRegBinary) return std::nullopt;
  return ReadLe32(value->data.data());
}

// Applied when every bit of kAllDriveTypes is set; further bits set beside them do not matter.
bool detail::NoDriveTypeApplied(const std::optional<RegistryValue>& value) {
  const auto n = PolicyNumber(value);
  return n && (*n & kAllDriveTypes) == kAllDriveTypes;
}

// Only exactly 1 counts as applied.
bool detail::NoAutorunApplied(const std::optional<RegistryValue>& value) {
  const auto n = PolicyNumber(value);
  return n && *n == 1;
}

bool detail::DenyExecuteApplied(const std::optional<RegistryValue>& value) {
  const auto n = PolicyNumber(value);
  return n && *n == 1;
}

// Returns whether this call made a new saving, of the AutoRun values or of Deny_Execute.
bool ApplyPolicy(DenyExecute denyExecute) {
  // A second apply keeps the first saving: it holds what was there before Kelvane.
  const bool saveNow = !Saved();
  if (saveNow) {
    // Read before anything is written, so restore can tell a key that apply made.
    const bool existed = KeyThere(kPolicySubKey);
    const PolicyState before = ReadPolicy();
    // The marker value goes last: a saving without it is incomplete and is made again.
    backend::RegistryDeleteTree(RegistryRoot::kLocalMachine, kSavedPolicySubKey, k64);
    SaveValue(kNoDriveTypeAutoRun, before.noDriveTypeAutoRun.value);
    SaveValue(kNoAutorun, before.noAutorun.value);
    backend::RegistryWrite(RegistryRoot::kLocalMachine, kSavedPolicySubKey, kKeyExisted,
                           backend::RegistryDword(existed ? 1 : 0), k64);
  }
  // The && runs SaveDenyExecute only for kSet, so Deny_Execute is saved only when it will be set.
  const bool denySavedNow = denyExecute == DenyExecute::kSet && SaveDenyExecute();
  // Each value is written and read back; a mismatch raises, leaving the values set so far in place
  // and the saving there for restore.
  SetValue(kPolicySubKey, kNoDriveTypeAutoRun, backend::RegistryDword(kAllDriveTypes));
  SetValue(kPolicySubKey, kNoAutorun, backend::RegistryDword(1));
  if (denyExecute == DenyExecute::kSet) SetValue(kRemovableDisksSubKey, kDenyExecute, backend::RegistryDword(1));
  return saveNow || denySavedNow;
}

bool RestorePolicy() {
  if (!Saved() && !DenySaved()) return false;
  // The AutoRun values are put back only when their marker is saved; a saving that holds only
  // Deny_Execute skips them.
  const auto existed = PolicyNumber(Read(kSavedPolicySubKey, kKeyExisted));
  if (existed) {
    for (const wchar_t* name : kPolicyNames) PutBack(kPolicySubKey, name);
    // A key apply made goes again, if nothing else has come into it since.
    if (*existed == 0 && KeyEmpty(kPolicySubKey)) backend::RegistryDeleteKeyIfPresent(kPolicySubKey, k64);
  }
  // PutBack raises on a mismatch, so the saving is deleted only after every value is back, and a
  // failed restore can be tried again.
  RestoreDenyExecute();
  backend::RegistryDeleteTree(RegistryRoot::kLocalMachine, kSavedPolicySubKey, k64);
  // The key named kOwnSubKey is deleted only when nothing is left in it.
  if (KeyEmpty(kOwnSubKey)) backend::RegistryDeleteKeyIfPresent(kOwnSubKey, k64);
  return true;
}

// Looks in each machine view and in the current user's 64-bit view; a place that cannot be read is
// listed with its fault, and the other places are still read.
std::vector<CommandAutoRun> ReadCommandAutoRuns() {
  std::vector<std::pair<RegistryRoot, RegistryView>> places;
  for (RegistryView view : detail::Views()) places.emplace_back(RegistryRoot::kLocalMachine, view);
  places.emplace_back(RegistryRoot::kCurrentUser, k64);
  std::vector<CommandAutoRun> found;
  for (const auto& [root, view] : places) {
    std::optional<RegistryValue> value;
    try {
      value = backend::RegistryRead(root, kCommandProcessorSubKey, kCommandAutoRun, view);
    } catch (const RuntimeError& e) {
      found.push_back({root, view, std::nullopt, FaultOf(e)});
      continue;
    }
    // An empty command line runs nothing.
    const bool text = value && (value->type == backend::kRegSz || value->type == backend::kRegExpandSz);
    // Only values that are set are listed; an empty text is left out, while an empty value of
    // another type is still listed.
    if (value && !(text && backend::RegistryText(*value).empty())) found.push_back({root, view, *value, {}});
  }
  return found;
}

}  // namespace kv::protect
