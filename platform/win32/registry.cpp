// The machine-wide registry, on the 64-bit view where there is one.
#include <windows.h>

#include "platform/backend.h"
#include "platform/errors.h"
#include "platform/win32/errors.h"
#include "platform/win32/handles.h"

namespace kv::backend {

namespace {

[[noreturn]] void RaiseRegistry(LONG code, const wchar_t* action, const std::wstring& subKey) {
  Raise(win32::HresultOf(static_cast<DWORD>(code)), std::wstring(action) + L" \"HKEY_LOCAL_MACHINE\\" + subKey +
                                                        L"\": " + win32::SystemMessage(static_cast<DWORD>(code)));
}

// RegDeleteKeyEx exists from Vista on; older systems have one registry view only.
LONG DeleteMachineKey(const std::wstring& subKey) {
  using DeleteKeyEx = LONG(WINAPI*)(HKEY, LPCWSTR, REGSAM, DWORD);
  static const auto deleteKeyEx = [] {
    HMODULE advapi = GetModuleHandleW(L"advapi32.dll");
    return advapi ? reinterpret_cast<DeleteKeyEx>(reinterpret_cast<void*>(GetProcAddress(advapi, "RegDeleteKeyExW")))
                  : nullptr;
  }();
  return deleteKeyEx ? deleteKeyEx(HKEY_LOCAL_MACHINE, subKey.c_str(), KEY_WOW64_64KEY, 0)
                     : RegDeleteKeyW(HKEY_LOCAL_MACHINE, subKey.c_str());
}

}  // namespace

// The 64-bit view always: the 64-bit shell never reads what a 32-bit program writes to its own view.
void RegistryWriteDefaultString(const std::wstring& subKey, const std::wstring& value) {
  win32::UniqueHkey key;
  DWORD disposition = 0;
  HKEY made = nullptr;
  LONG r = RegCreateKeyExW(HKEY_LOCAL_MACHINE, subKey.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                           KEY_SET_VALUE | KEY_WOW64_64KEY, nullptr, &made, &disposition);
  if (r != ERROR_SUCCESS) RaiseRegistry(r, L"Cannot create", subKey);
  key.reset(made);
  const DWORD bytes = static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t));
  r = RegSetValueExW(key.get(), nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()), bytes);
  key.reset();
  if (r != ERROR_SUCCESS) {
    // A key made by this call goes again, so a failure leaves the registry as it was.
    if (disposition == REG_CREATED_NEW_KEY) DeleteMachineKey(subKey);
    RaiseRegistry(r, L"Cannot write", subKey);
  }
}

void RegistryDeleteKey(const std::wstring& subKey) {
  if (subKey.empty()) RaiseRegistry(ERROR_INVALID_PARAMETER, L"Cannot delete", subKey);
  const LONG r = DeleteMachineKey(subKey);
  if (r != ERROR_SUCCESS) RaiseRegistry(r, L"Cannot delete", subKey);
}

}  // namespace kv::backend
