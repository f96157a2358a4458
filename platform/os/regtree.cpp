// Deleting a whole key by its path, the same on both backends: the parent is opened without
// following links, and the key deleted from it.
#include "platform/os/backend.h"
#include "platform/base/errors.h"

namespace kv::backend {

bool RegistryDeleteTree(RegistryRoot root, const std::wstring& subKey, RegistryView view) {
  const size_t slash = subKey.find_last_of(L'\\');
  const std::wstring parent = slash == std::wstring::npos ? L"" : subKey.substr(0, slash);
  const std::wstring name = slash == std::wstring::npos ? subKey : subKey.substr(slash + 1);
  if (name.empty()) Raise(kErrInvalidCall, RegistryError(L"Cannot delete", root, subKey, view, L"no key is named"));
  const auto key = RegistryOpenNoLinks(root, parent, view);
  return key && key->DeleteSubtree(name);
}

}  // namespace kv::backend
