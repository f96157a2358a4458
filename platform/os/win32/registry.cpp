// The registry: HKEY_LOCAL_MACHINE in either view, and reading the values of the other roots.
#include <windows.h>

#include "platform/os/backend.h"
#include "platform/base/errors.h"
#include "platform/os/win32/errors.h"
#include "platform/os/win32/handles.h"
#include "platform/os/win32/registrykeys.h"

namespace kv::backend {

namespace {

using win32::ViewFlag;

// The reason is the system's text for the code unless given.
[[noreturn]] void RaiseRegistry(LONG code, const wchar_t* action, const std::wstring& subKey, RegistryView view,
                                RegistryRoot root = RegistryRoot::kLocalMachine, std::wstring reason = {}) {
  if (reason.empty()) reason = win32::SystemMessage(static_cast<DWORD>(code));
  Raise(win32::HresultOf(static_cast<DWORD>(code)), RegistryError(action, root, subKey, view, reason));
}

// RegDeleteKeyEx exists from Vista on; older systems have one registry view only.
LONG DeleteMachineKey(const std::wstring& subKey, RegistryView view) {
  using DeleteKeyEx = LONG(WINAPI*)(HKEY, LPCWSTR, REGSAM, DWORD);
  static const auto deleteKeyEx = [] {
    HMODULE advapi = GetModuleHandleW(L"advapi32.dll");
    return advapi ? reinterpret_cast<DeleteKeyEx>(reinterpret_cast<void*>(GetProcAddress(advapi, "RegDeleteKeyExW")))
                  : nullptr;
  }();
  return deleteKeyEx ? deleteKeyEx(HKEY_LOCAL_MACHINE, subKey.c_str(), ViewFlag(view), 0)
                     : RegDeleteKeyW(HKEY_LOCAL_MACHINE, subKey.c_str());
}

// Windows refuses to delete a key with subkeys as "access denied", which would send an
// administrator looking for rights they already have.
bool HasSubkeys(const std::wstring& subKey, RegistryView view) {
  HKEY opened = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, subKey.c_str(), 0, KEY_QUERY_VALUE | ViewFlag(view), &opened) != ERROR_SUCCESS)
    return false;
  win32::UniqueHkey key(opened);
  DWORD subkeys = 0;
  return RegQueryInfoKeyW(key.get(), nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, nullptr, nullptr, nullptr,
                          nullptr, nullptr) == ERROR_SUCCESS &&
         subkeys > 0;
}

}  // namespace

// The 64-bit view by default: the 64-bit shell never reads what a 32-bit program writes to its own view.
void RegistryWriteDefaultString(const std::wstring& subKey, const std::wstring& value, RegistryView view) {
  win32::UniqueHkey key;
  DWORD disposition = 0;
  HKEY made = nullptr;
  LONG r = RegCreateKeyExW(HKEY_LOCAL_MACHINE, subKey.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                           KEY_SET_VALUE | ViewFlag(view), nullptr, &made, &disposition);
  if (r != ERROR_SUCCESS) RaiseRegistry(r, L"Cannot create", subKey, view);
  key.reset(made);
  const RegistryValue bytes = RegistryString(value);
  r = RegSetValueExW(key.get(), nullptr, 0, REG_SZ, bytes.data.data(), static_cast<DWORD>(bytes.data.size()));
  key.reset();
  if (r != ERROR_SUCCESS) {
    // A key made by this call goes again, so a failure leaves the registry as it was.
    if (disposition == REG_CREATED_NEW_KEY) DeleteMachineKey(subKey, view);
    RaiseRegistry(r, L"Cannot write", subKey, view);
  }
}

bool RegistryDeleteKeyIfPresent(const std::wstring& subKey, RegistryView view) {
  // An empty name would be the root itself.
  if (subKey.empty()) RaiseRegistry(ERROR_INVALID_PARAMETER, L"Cannot delete", subKey, view);
  const LONG r = DeleteMachineKey(subKey, view);
  if (r == ERROR_FILE_NOT_FOUND) return false;
  if (r == ERROR_ACCESS_DENIED && HasSubkeys(subKey, view))
    RaiseRegistry(ERROR_KEY_HAS_CHILDREN, L"Cannot delete", subKey, view, RegistryRoot::kLocalMachine,
                  L"the key has subkeys, which are left in place");
  if (r != ERROR_SUCCESS) RaiseRegistry(r, L"Cannot delete", subKey, view);
  return true;
}

void RegistryDeleteKey(const std::wstring& subKey) {
  if (!RegistryDeleteKeyIfPresent(subKey, RegistryView::k64))
    RaiseRegistry(ERROR_FILE_NOT_FOUND, L"Cannot delete", subKey, RegistryView::k64);
}

std::optional<RegistryValue> RegistryRead(RegistryRoot root, const std::wstring& subKey, const std::wstring& name,
                                          RegistryView view) {
  const win32::UniqueHkey key = win32::OpenKeyIfPresent(root, subKey, KEY_QUERY_VALUE, view, L"Cannot read");
  if (!key) return std::nullopt;
  const wchar_t* valueName = name.empty() ? nullptr : name.c_str();
  RegistryValue value;
  LONG r = ERROR_SUCCESS;
  // The value may grow between asking for its size and reading it: ask again, a few times.
  for (int attempt = 0; attempt < 4; ++attempt) {
    DWORD type = REG_NONE, size = 0;
    r = RegQueryValueExW(key.get(), valueName, nullptr, &type, nullptr, &size);
    if (r == ERROR_FILE_NOT_FOUND) return std::nullopt;
    if (r != ERROR_SUCCESS) break;
    value.data.resize(size);
    r = RegQueryValueExW(key.get(), valueName, nullptr, &type, value.data.empty() ? nullptr : value.data.data(), &size);
    if (r == ERROR_MORE_DATA) continue;
    if (r == ERROR_FILE_NOT_FOUND) return std::nullopt;
    if (r != ERROR_SUCCESS) break;
    value.type = type;
    value.data.resize(size);
    return value;
  }
  RaiseRegistry(r, L"Cannot read", subKey, view, root);
}

bool IsWindows64Bit() {
#ifdef _WIN64
  return true;
#else
  // IsWow64Process came with XP SP2: looked up, not imported, so older systems still start the program.
  using IsWow64 = BOOL(WINAPI*)(HANDLE, PBOOL);
  HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
  const auto isWow64 =
      kernel ? reinterpret_cast<IsWow64>(reinterpret_cast<void*>(GetProcAddress(kernel, "IsWow64Process"))) : nullptr;
  BOOL wow64 = FALSE;
  return isWow64 && isWow64(GetCurrentProcess(), &wow64) && wow64;
#endif
}

}  // namespace kv::backend
