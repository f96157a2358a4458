#pragma once
// The registry roots and views as Windows names them, for the two files that open keys.
#include <windows.h>

#include "platform/os/registry.h"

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

}  // namespace kv::win32
