#pragma once
// Test controls of the headless registry: in memory, per root and view, with failures on request.
#include <map>
#include <optional>
#include <string>

#include "platform/base/errors.h"
#include "platform/os/registry.h"

namespace kv::headless {

// A symbolic link's target, as Windows keeps one: an absolute key, in the 64-bit view.
struct RegistryLinkTarget {
  backend::RegistryRoot root = backend::RegistryRoot::kLocalMachine;
  std::wstring path;  // lower case
};
// For each root and view, key path (lower case) -> the key's values by lower-case name, "" naming
// the default value; a key is there when it or a subkey is listed. On 32-bit Windows
// (SetWindows64Bit(false); 64-bit after Reset) the two views are one.
struct RegistryKey {
  std::map<std::wstring, backend::RegistryValue> values;
  // A link: a path through this key reaches the target instead, as on Windows.
  std::optional<RegistryLinkTarget> link;
  // Shorthands for a key whose default value is a REG_SZ text.
  RegistryKey& operator=(const std::wstring& defaultText);
  friend bool operator==(const RegistryKey& key, const std::wstring& defaultText);
};
using RegistryStore = std::map<std::wstring, RegistryKey>;
RegistryStore& RegistryKeys(backend::RegistryRoot root = backend::RegistryRoot::kLocalMachine,
                            backend::RegistryView view = backend::RegistryView::k64);
void SetWindows64Bit(bool windows64);
// Makes one kind of registry call fail with an error number (access denied unless given), in the
// view named or in both. kWriteLost reports success and changes nothing, as a write redirected by
// Windows' registry virtualization does.
enum class RegistryFailure { kNone, kCreate, kWrite, kDelete, kRead, kWriteLost };
void FailRegistry(RegistryFailure failure, int error = kErrSystemAccessDenied,
                  std::optional<backend::RegistryView> view = std::nullopt);

}  // namespace kv::headless
