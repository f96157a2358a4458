// Whole registry keys and typed values, for the protection beyond the vaccine value.
#include <windows.h>

#include <memory>
#include <utility>

#include "platform/os/backend.h"
#include "platform/base/errors.h"
#include "platform/os/win32/errors.h"
#include "platform/os/win32/handles.h"
#include "platform/os/win32/registrykeys.h"

namespace kv::backend {

namespace {

using win32::RootKey;
using win32::ViewFlag;

// Raises with the HRESULT for the Win32 code and the system's text for it; this never returns.
[[noreturn]] void Fail(LONG code, const wchar_t* action, RegistryRoot root, const std::wstring& subKey,
                       RegistryView view) {
  Raise(win32::HresultOf(static_cast<DWORD>(code)),
        RegistryError(action, root, subKey, view, win32::SystemMessage(static_cast<DWORD>(code))));
}

// Key names are at most 255 characters.
LONG SubkeyNames(HKEY key, std::vector<std::wstring>& names) {
  // Indexes are read in turn until ERROR_NO_MORE_ITEMS. Any other error is returned, and the names
  // read so far stay in the vector.
  for (DWORD i = 0;; ++i) {
    wchar_t name[256];
    // The buffer holds 255 characters plus the terminator. On return, n holds the name's length
    // without the terminator.
    DWORD n = 256;
    const LONG r = RegEnumKeyExW(key, i, name, &n, nullptr, nullptr, nullptr, nullptr);
    if (r == ERROR_NO_MORE_ITEMS) return ERROR_SUCCESS;
    if (r != ERROR_SUCCESS) return r;
    names.emplace_back(name, n);
  }
}

// A key opened with REG_OPTION_OPEN_LINK shows its link as the SymbolicLinkValue value, and only
// the REG_LINK type counts as a link.
bool IsLink(HKEY key) {
  DWORD type = REG_NONE;
  return RegQueryValueExW(key, L"SymbolicLinkValue", nullptr, &type, nullptr, nullptr) == ERROR_SUCCESS &&
         type == REG_LINK;
}

// NtDeleteKey deletes what the handle names, a link as a link; RegDeleteKey would open it by name
// and so follow it.
LONG DeleteOpened(HKEY key, HKEY parent, const std::wstring& name, RegistryView view) {
  using NtDeleteKey = LONG(NTAPI*)(HANDLE);
  using StatusToError = ULONG(NTAPI*)(LONG);
  // The ntdll entry points are looked up once for the run.
  static const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  static const auto deleteKey =
      ntdll ? reinterpret_cast<NtDeleteKey>(reinterpret_cast<void*>(GetProcAddress(ntdll, "NtDeleteKey"))) : nullptr;
  static const auto toError =
      ntdll ? reinterpret_cast<StatusToError>(reinterpret_cast<void*>(GetProcAddress(ntdll, "RtlNtStatusToDosError")))
            : nullptr;
  // If NtDeleteKey is not found, the key is deleted by name through its parent.
  if (!deleteKey) return RegDeleteKeyW(parent, name.c_str());
  const LONG status = deleteKey(key);
  // A non-negative NTSTATUS means success.
  if (status >= 0) return ERROR_SUCCESS;
  // If the status cannot be turned into a Win32 code, the failure is reported as access denied.
  return toError ? static_cast<LONG>(toError(status)) : ERROR_ACCESS_DENIED;
}

// The registry is at most 512 keys deep.
LONG DeleteTree(HKEY parent, const std::wstring& name, RegistryView view, int depth) {
  // Recursion stops past depth 512 with ERROR_BAD_LENGTH.
  if (depth > 512) return ERROR_BAD_LENGTH;
  HKEY opened = nullptr;
  // REG_OPTION_OPEN_LINK opens a link itself rather than its target, and DELETE access is what
  // DeleteOpened needs later.
  LONG r = RegOpenKeyExW(parent, name.c_str(), REG_OPTION_OPEN_LINK,
                         KEY_ENUMERATE_SUB_KEYS | KEY_QUERY_VALUE | DELETE | ViewFlag(view), &opened);
  if (r != ERROR_SUCCESS) return r;
  win32::UniqueHkey key(opened);
  // A link's subkeys belong to its target, so a link is deleted without walking into it.
  if (!IsLink(key.get())) {
    std::vector<std::wstring> children;
    // All child names are gathered before any child is deleted, so deleting does not disturb the
    // index-based enumeration.
    r = SubkeyNames(key.get(), children);
    if (r != ERROR_SUCCESS) return r;
    for (const std::wstring& child : children) {
      r = DeleteTree(key.get(), child, view, depth + 1);
      // A child that is already gone does not count as a failure. Any other error stops the walk,
      // leaving the children not yet deleted in place.
      if (r != ERROR_SUCCESS && r != ERROR_FILE_NOT_FOUND) return r;
    }
  }
  // A key is deleted only after all its children.
  return DeleteOpened(key.get(), parent, name, view);
}

// Joins a path with a backslash: Below(L"A", L"B") gives A\B, and an empty key gives the name
// alone.
std::wstring Below(const std::wstring& key, const std::wstring& name) {
  return key.empty() ? name : key + L"\\" + name;
}

// Owns the opened key. It keeps the root, path and view only to name them in errors.
class Win32Key : public RegistryKeyHandle {
 public:
  Win32Key(win32::UniqueHkey key, RegistryRoot root, std::wstring subKey, RegistryView view)
      : key_(std::move(key)), root_(root), subKey_(std::move(subKey)), view_(view) {}
  std::vector<std::wstring> Subkeys() override {
    std::vector<std::wstring> names;
    const LONG r = SubkeyNames(key_.get(), names);
    if (r != ERROR_SUCCESS) Fail(r, L"Cannot read", root_, subKey_, view_);
    return names;
  }
  bool DeleteSubtree(const std::wstring& name) override {
    // The name must be exactly one level deep: an empty name or one containing a backslash raises
    // ERROR_INVALID_PARAMETER.
    if (name.empty() || name.find(L'\\') != std::wstring::npos)
      Fail(ERROR_INVALID_PARAMETER, L"Cannot delete", root_, Below(subKey_, name), view_);
    const LONG r = DeleteTree(key_.get(), name, view_, 0);
    // Returns false if the subkey was absent and true once the whole tree has been deleted.
    if (r == ERROR_FILE_NOT_FOUND) return false;
    if (r != ERROR_SUCCESS) Fail(r, L"Cannot delete", root_, Below(subKey_, name), view_);
    return true;
  }

 private:
  win32::UniqueHkey key_;
  RegistryRoot root_;
  std::wstring subKey_;
  RegistryView view_;
};

}  // namespace

// REG_OPTION_OPEN_LINK guards only the last part of a path, so each part is opened on its own.
std::unique_ptr<RegistryKeyHandle> RegistryOpenNoLinks(RegistryRoot root, const std::wstring& subKey,
                                                       RegistryView view) {
  // Every part of the path is opened with only the rights to enumerate and query.
  constexpr REGSAM kAccess = KEY_ENUMERATE_SUB_KEYS | KEY_QUERY_VALUE;
  win32::UniqueHkey key;
  HKEY opened = nullptr;
  // Opening the root with an empty path gives a handle to the root in the requested view, which is
  // where the walk starts.
  LONG r = RegOpenKeyExW(RootKey(root), L"", 0, kAccess | ViewFlag(view), &opened);
  if (r != ERROR_SUCCESS) Fail(r, L"Cannot read", root, L"", view);
  key.reset(opened);
  std::wstring walked;
  for (size_t at = 0; at <= subKey.size();) {
    size_t end = subKey.find(L'\\', at);
    if (end == std::wstring::npos) end = subKey.size();
    const std::wstring part = subKey.substr(at, end - at);
    at = end + 1;
    if (part.empty()) continue;
    walked = Below(walked, part);
    opened = nullptr;
    r = RegOpenKeyExW(key.get(), part.c_str(), REG_OPTION_OPEN_LINK, kAccess | ViewFlag(view), &opened);
    // If any part of the path is missing, the result is null rather than an error.
    if (r == ERROR_FILE_NOT_FOUND) return nullptr;
    if (r != ERROR_SUCCESS) Fail(r, L"Cannot read", root, walked, view);
    key.reset(opened);
    // A link anywhere along the path raises kErrRegistryLink, naming the path up to and including
    // the link.
    if (IsLink(key.get()))
      Raise(kErrRegistryLink, RegistryError(L"Cannot open", root, walked, view, kRegistryLinkReason));
  }
  // The handle is named by the rebuilt path, without empty parts.
  return std::make_unique<Win32Key>(std::move(key), root, walked, view);
}

std::optional<std::vector<std::wstring>> RegistrySubkeys(RegistryRoot root, const std::wstring& subKey,
                                                         RegistryView view) {
  // An absent key gives std::nullopt, which tells it apart from a key with no subkeys.
  const win32::UniqueHkey key = win32::OpenKeyIfPresent(root, subKey, KEY_ENUMERATE_SUB_KEYS, view, L"Cannot read");
  if (!key) return std::nullopt;
  std::vector<std::wstring> names;
  const LONG r = SubkeyNames(key.get(), names);
  if (r != ERROR_SUCCESS) Fail(r, L"Cannot read", root, subKey, view);
  return names;
}

std::vector<std::wstring> RegistryValueNames(RegistryRoot root, const std::wstring& subKey, RegistryView view) {
  std::vector<std::wstring> names;
  const win32::UniqueHkey key = win32::OpenKeyIfPresent(root, subKey, KEY_QUERY_VALUE, view, L"Cannot read");
  // An absent key gives an empty list, the same as a key with no values.
  if (!key) return names;
  std::vector<wchar_t> name(16384);  // the longest value name
  for (DWORD i = 0;; ++i) {
    // The length is reset on every pass, because RegEnumValueW overwrites it with the length of
    // the name it read.
    DWORD n = static_cast<DWORD>(name.size());
    const LONG r = RegEnumValueW(key.get(), i, name.data(), &n, nullptr, nullptr, nullptr, nullptr);
    if (r == ERROR_NO_MORE_ITEMS) break;
    if (r != ERROR_SUCCESS) Fail(r, L"Cannot read", root, subKey, view);
    names.emplace_back(name.data(), n);
  }
  return names;
}

void RegistryWrite(RegistryRoot root, const std::wstring& subKey, const std::wstring& name, const RegistryValue& value,
                   RegistryView view) {
  HKEY made = nullptr;
  // Creates the key and any missing parents, or opens the key if it exists.
  LONG r = RegCreateKeyExW(RootKey(root), subKey.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                           KEY_SET_VALUE | ViewFlag(view), nullptr, &made, nullptr);
  if (r != ERROR_SUCCESS) Fail(r, L"Cannot create", root, subKey, view);
  win32::UniqueHkey key(made);
  // An empty name writes the key's default value; the type and bytes are written as given.
  r = RegSetValueExW(key.get(), name.empty() ? nullptr : name.c_str(), 0, value.type,
                     value.data.empty() ? nullptr : value.data.data(), static_cast<DWORD>(value.data.size()));
  if (r != ERROR_SUCCESS) Fail(r, L"Cannot write", root, subKey, view);
}

bool RegistryDeleteValue(RegistryRoot root, const std::wstring& subKey, const std::wstring& name, RegistryView view) {
  // Returns false if either the key or the value is absent, and true once the value is deleted.
  const win32::UniqueHkey key = win32::OpenKeyIfPresent(root, subKey, KEY_SET_VALUE, view, L"Cannot write");
  if (!key) return false;
  const LONG r = RegDeleteValueW(key.get(), name.empty() ? nullptr : name.c_str());
  if (r == ERROR_FILE_NOT_FOUND) return false;
  if (r != ERROR_SUCCESS) Fail(r, L"Cannot write", root, subKey, view);
  return true;
}

}  // namespace kv::backend
