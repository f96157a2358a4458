#pragma once
// The registry roots and views as Windows names them, and opening a key, for the two files that
// open keys.
#include <windows.h>

#include <string>

#include "platform/base/errors.h"
#include "platform/os/registry.h"
#include "platform/os/win32/errors.h"
#include "platform/os/win32/handles.h"

namespace kv::win32 {

inline HKEY RootKey(backend::RegistryRoot root) {
  return root == backend::RegistryRoot::kCurrentUser ? HKEY_CURRENT_USER
         : root == backend::RegistryRoot::kUsers     ? HKEY_USERS
                                                     : HKEY_LOCAL_MACHINE;
}

// Ignored by 32-bit Windows, which has one view.
inline REGSAM ViewFlag(backend::RegistryView view) {
  return view == backend::RegistryView::k32 ? KEY_WOW64_32KEY : KEY_WOW64_64KEY;
}

// An absent key is an answer (an empty handle), not a failure; any other failure raises, saying
// what could not be done to which key.
inline UniqueHkey OpenKeyIfPresent(backend::RegistryRoot root, const std::wstring& subKey, REGSAM access,
                                   backend::RegistryView view, const wchar_t* action) {
  HKEY opened = nullptr;
  const LONG r = RegOpenKeyExW(RootKey(root), subKey.c_str(), 0, access | ViewFlag(view), &opened);
  if (r == ERROR_FILE_NOT_FOUND) return UniqueHkey();
  if (r != ERROR_SUCCESS)
    Raise(HresultOf(static_cast<DWORD>(r)),
          backend::RegistryError(action, root, subKey, view, SystemMessage(static_cast<DWORD>(r))));
  return UniqueHkey(opened);
}

}  // namespace kv::win32
