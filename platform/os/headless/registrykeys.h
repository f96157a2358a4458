#pragma once
// The headless registry: a store per root and view, links between keys, and the failures a test
// asked for. Internal to platform/os/headless.
#include <optional>
#include <string>

#include "platform/base/errors.h"
#include "platform/os/headless/registrycontrols.h"
#include "platform/os/registry.h"

namespace kv::headless::internal {

struct RegistryState {
  RegistryStore stores[3][2];  // [root][view]
  bool windows64 = true;
  RegistryFailure failure = RegistryFailure::kNone;
  int error = kErrSystemAccessDenied;
  std::optional<backend::RegistryView> failureView;
  void Reset() { *this = RegistryState(); }
};
RegistryState& Registry();

// Like Windows: 32-bit Windows has one view, whichever is asked for.
RegistryStore& Store(backend::RegistryRoot root, backend::RegistryView view);

// Raises the error a test asked for when this kind of call is to fail in this view.
void FailIfAsked(RegistryFailure failure, const wchar_t* action, backend::RegistryRoot root, const std::wstring& subKey,
                 backend::RegistryView view);
// A write in this view is to report success and change nothing.
bool WriteLost(backend::RegistryView view);

// Where a path leads once the links on it are followed (the last part's only when asked).
struct ResolvedKey {
  RegistryStore* store;
  std::wstring key;  // lower case
};
ResolvedKey ResolveKey(backend::RegistryRoot root, const std::wstring& subKey, backend::RegistryView view,
                       bool followLast);

}  // namespace kv::headless::internal
