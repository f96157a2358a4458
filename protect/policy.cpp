// The AutoRun policy: applied with the values it replaces saved, restored exactly.
#include "platform/gfx/errors.h"
#include "platform/gfx/littleendian.h"
#include "protect/protect.h"

namespace kv::protect {

using backend::RegistryRoot;

namespace {

constexpr RegistryView k64 = RegistryView::k64;
// Whether the policy key existed before apply made it, so restore can take away an empty one.
const wchar_t kKeyExisted[] = L"Policy key existed";

const wchar_t* const kPolicyNames[] = {kNoDriveTypeAutoRun, kNoAutorun};

std::optional<RegistryValue> Read(const std::wstring& subKey, const std::wstring& name) {
  return backend::RegistryRead(RegistryRoot::kLocalMachine, subKey, name, k64);
}

bool KeyThere(const std::wstring& subKey) {
  return backend::RegistrySubkeys(RegistryRoot::kLocalMachine, subKey, k64).has_value();
}

bool Same(const std::optional<RegistryValue>& a, const std::optional<RegistryValue>& b) {
  return a.has_value() == b.has_value() && (!a || (a->type == b->type && a->data == b->data));
}

bool Saved() { return PolicyNumber(Read(kSavedPolicySubKey, kKeyExisted)).has_value(); }

bool KeyEmpty(const std::wstring& subKey) {
  const auto subkeys = backend::RegistrySubkeys(RegistryRoot::kLocalMachine, subKey, k64);
  return subkeys && subkeys->empty() && backend::RegistryValueNames(RegistryRoot::kLocalMachine, subKey, k64).empty();
}

[[noreturn]] void ReadsBackWrong(const std::wstring& name) {
  Raise(kErrPathAccess,
        L"HKLM\\" + std::wstring(kPolicySubKey) + L" " + name + L" was written but reads back otherwise");
}

}  // namespace

PolicyState ReadPolicy() {
  return {Read(kPolicySubKey, kNoDriveTypeAutoRun), Read(kPolicySubKey, kNoAutorun), Saved()};
}

std::optional<uint32_t> PolicyNumber(const std::optional<RegistryValue>& value) {
  if (!value || value->data.size() != 4) return std::nullopt;
  if (value->type != backend::kRegDword && value->type != backend::kRegBinary) return std::nullopt;
  return ReadLe32(value->data.data());
}

bool NoDriveTypeApplied(const std::optional<RegistryValue>& value) {
  const auto n = PolicyNumber(value);
  return n && (*n & kAllDriveTypes) == kAllDriveTypes;
}

bool NoAutorunApplied(const std::optional<RegistryValue>& value) {
  const auto n = PolicyNumber(value);
  return n && *n == 1;
}

bool ApplyPolicy() {
  // A second apply keeps the first saving: it holds what was there before Kelvane.
  const bool saveNow = !Saved();
  if (saveNow) {
    const bool existed = KeyThere(kPolicySubKey);
    const auto before = ReadPolicy();
    // The marker value goes last: a saving without it is incomplete and is made again.
    backend::RegistryDeleteTree(RegistryRoot::kLocalMachine, kSavedPolicySubKey, k64);
    if (before.noDriveTypeAutoRun)
      backend::RegistryWrite(RegistryRoot::kLocalMachine, kSavedPolicySubKey, kNoDriveTypeAutoRun,
                             *before.noDriveTypeAutoRun, k64);
    if (before.noAutorun)
      backend::RegistryWrite(RegistryRoot::kLocalMachine, kSavedPolicySubKey, kNoAutorun, *before.noAutorun, k64);
    backend::RegistryWrite(RegistryRoot::kLocalMachine, kSavedPolicySubKey, kKeyExisted,
                           backend::RegistryDword(existed ? 1 : 0), k64);
    if (!Same(Read(kSavedPolicySubKey, kNoDriveTypeAutoRun), before.noDriveTypeAutoRun) ||
        !Same(Read(kSavedPolicySubKey, kNoAutorun), before.noAutorun))
      Raise(kErrPathAccess, L"The policy values could not be saved under HKLM\\" + std::wstring(kSavedPolicySubKey));
  }
  backend::RegistryWrite(RegistryRoot::kLocalMachine, kPolicySubKey, kNoDriveTypeAutoRun,
                         backend::RegistryDword(kAllDriveTypes), k64);
  backend::RegistryWrite(RegistryRoot::kLocalMachine, kPolicySubKey, kNoAutorun, backend::RegistryDword(1), k64);
  const PolicyState after = ReadPolicy();
  if (!Same(after.noDriveTypeAutoRun, backend::RegistryDword(kAllDriveTypes))) ReadsBackWrong(kNoDriveTypeAutoRun);
  if (!Same(after.noAutorun, backend::RegistryDword(1))) ReadsBackWrong(kNoAutorun);
  return saveNow;
}

bool RestorePolicy() {
  if (!Saved()) return false;
  const auto existed = PolicyNumber(Read(kSavedPolicySubKey, kKeyExisted));
  for (const wchar_t* name : kPolicyNames) {
    const auto saved = Read(kSavedPolicySubKey, name);
    if (saved)
      backend::RegistryWrite(RegistryRoot::kLocalMachine, kPolicySubKey, name, *saved, k64);
    else
      backend::RegistryDeleteValue(RegistryRoot::kLocalMachine, kPolicySubKey, name, k64);
    if (!Same(Read(kPolicySubKey, name), saved)) ReadsBackWrong(name);
  }
  // A key apply made goes again, if nothing else has come into it since.
  if (existed && *existed == 0 && KeyEmpty(kPolicySubKey)) backend::RegistryDeleteKeyIfPresent(kPolicySubKey, k64);
  backend::RegistryDeleteTree(RegistryRoot::kLocalMachine, kSavedPolicySubKey, k64);
  if (KeyEmpty(kOwnSubKey)) backend::RegistryDeleteKeyIfPresent(kOwnSubKey, k64);
  return true;
}

}  // namespace kv::protect
