// The headless registry: in memory, with failures a test can ask for.
#include "platform/base/names.h"
#include "platform/os/headless/registrykeys.h"

namespace kv {

namespace headless::internal {

// One registry state for the process, created on first use and shared by every registry call and
// test control.
RegistryState& Registry() {
  static RegistryState registry;
  return registry;
}

// The first index is the root's enum value, the second 0 for the 64-bit view and 1 for the 32-bit
// one. With windows64 false both views map to index 0, so they share one store.
RegistryStore& Store(backend::RegistryRoot root, backend::RegistryView view) {
  if (!Registry().windows64) view = backend::RegistryView::k64;
  return Registry().stores[static_cast<int>(root)][view == backend::RegistryView::k32];
}

void FailIfAsked(RegistryFailure failure, const wchar_t* action, backend::RegistryRoot root, const std::wstring& subKey,
                 backend::RegistryView view) {
  const RegistryState& r = Registry();
  // Only the failure kind set by FailRegistry matches; an unset failureView matches both views.
  // The message text depends only on whether the error is access denied.
  if (r.failure != failure || (r.failureView && *r.failureView != view)) return;
  Raise(r.error, backend::RegistryError(action, root, subKey, view,
                                        r.error == kErrSystemAccessDenied ? L"Access is denied." : L"Failed."));
}

// Uses the same view rule as FailIfAsked, so a lost write can be limited to one view.
bool WriteLost(backend::RegistryView view) {
  const RegistryState& r = Registry();
  return r.failure == RegistryFailure::kWriteLost && (!r.failureView || *r.failureView == view);
}

// Walks the lower-cased path prefix by prefix. A prefix that is a link replaces itself with the
// target, the rest of the path is appended, and the walk restarts on the target root's 64-bit
// store. With a link at "a\b" to "x\y", "a\b\c" becomes "x\y\c" and is scanned again.
ResolvedKey ResolveKey(backend::RegistryRoot root, const std::wstring& subKey, backend::RegistryView view,
                       bool followLast) {
  RegistryStore* store = &Store(root, view);
  std::wstring key = Lower(subKey);
  // Windows gives up on a chain of links this long, a loop among them included.
  for (int hops = 0; hops < 32; ++hops) {
    bool followed = false;
    for (size_t at = 0;;) {
      const size_t end = key.find(L'\\', at);
      const bool last = end == std::wstring::npos;
      auto it = store->find(key.substr(0, last ? key.size() : end));
      // A link on the final part is followed only with followLast, so a delete can remove the link
      // key itself instead of its target.
      if (it != store->end() && it->second.link && (!last || followLast)) {
        const RegistryLinkTarget target = *it->second.link;
        key = target.path + (last ? L"" : key.substr(end));
        store = &Store(target.root, backend::RegistryView::k64);
        followed = true;
        break;
      }
      if (last) break;
      at = end + 1;
    }
    // A pass that met no link ends the walk; the key may or may not be listed in the store.
    if (!followed) return {store, key};
  }
  // Reached after 32 followed links, which is how a loop of links ends up here.
  Raise(backend::kErrRegistryLink, backend::RegistryError(L"Cannot open", root, subKey, view,
                                                          L"The name of the file cannot be resolved by the system."));
}

}  // namespace headless::internal

using namespace headless::internal;

namespace backend {

namespace {

// upper_bound of "key\" gives the first entry after that string; it is a subkey only if it begins
// with "key\". For "a" with entries "a" and "a\b", it finds "a\b" and returns true.
bool HasSubkeys(const headless::RegistryStore& store, const std::wstring& key) {
  auto it = store.upper_bound(key + L"\\");
  return it != store.end() && it->first.compare(0, key.size() + 1, key + L"\\") == 0;
}

}  // namespace

void RegistryWriteDefaultString(const std::wstring& subKey, const std::wstring& value, RegistryView view) {
  using F = headless::RegistryFailure;
  // Failures are checked before the lost write and before any lookup, so a failing call changes
  // nothing.
  FailIfAsked(F::kCreate, L"Cannot create", RegistryRoot::kLocalMachine, subKey, view);
  FailIfAsked(F::kWrite, L"Cannot write", RegistryRoot::kLocalMachine, subKey, view);
  if (WriteLost(view)) return;
  // Always the local-machine root. operator[] creates the key's entry when it is not yet listed.
  const auto at = ResolveKey(RegistryRoot::kLocalMachine, subKey, view, true);
  (*at.store)[at.key].values[L""] = RegistryString(value);
}

bool RegistryDeleteKeyIfPresent(const std::wstring& subKey, RegistryView view) {
  // An empty path names the root, which is refused before any failure check.
  if (subKey.empty()) Raise(kErrInvalidCall, L"Cannot delete the root key");
  FailIfAsked(headless::RegistryFailure::kDelete, L"Cannot delete", RegistryRoot::kLocalMachine, subKey, view);
  // A link on the last part is not followed, so deleting a link key removes the link entry, not
  // its target.
  const auto at = ResolveKey(RegistryRoot::kLocalMachine, subKey, view, false);
  auto& store = *at.store;
  const std::wstring& key = at.key;
  // A key with subkeys raises and is left untouched; nothing is erased.
  if (HasSubkeys(store, key))
    Raise(kErrSystemKeyHasSubkeys, RegistryError(L"Cannot delete", RegistryRoot::kLocalMachine, subKey, view,
                                                 L"the key has subkeys, which are left in place"));
  // False when the key was not listed, for example when it existed only as a parent of other
  // entries.
  return store.erase(key) > 0;
}

// Only the 64-bit view, and a key that is not there raises instead of returning false.
void RegistryDeleteKey(const std::wstring& subKey) {
  if (!RegistryDeleteKeyIfPresent(subKey, RegistryView::k64))
    Raise(kErrSystemFileNotFound, RegistryError(L"Cannot delete", RegistryRoot::kLocalMachine, subKey,
                                                RegistryView::k64, L"The system cannot find the file specified."));
}

std::optional<RegistryValue> RegistryRead(RegistryRoot root, const std::wstring& subKey, const std::wstring& name,
                                          RegistryView view) {
  // The same nullopt comes back for a missing key and a missing value. The value name is
  // lower-cased, so lookups ignore case.
  FailIfAsked(headless::RegistryFailure::kRead, L"Cannot read", root, subKey, view);
  const auto at = ResolveKey(root, subKey, view, true);
  auto key = at.store->find(at.key);
  if (key == at.store->end()) return std::nullopt;
  auto value = key->second.values.find(Lower(name));
  if (value == key->second.values.end()) return std::nullopt;
  return value->second;
}

bool IsWindows64Bit() { return Registry().windows64; }

// Goes straight to the current user's 64-bit store, with no failure checks, no lost write and no
// link resolution.
void SaveSetting(const std::wstring& application, const std::wstring& section, const std::wstring& key,
                 const std::wstring& value) {
  Store(RegistryRoot::kCurrentUser, RegistryView::k64)[Lower(SettingsKey(application, section))].values[Lower(key)] =
      RegistryString(value);
}

}  // namespace backend

namespace headless {

// Only the default value is set; other values and any link on the key stay.
RegistryKey& RegistryKey::operator=(const std::wstring& defaultText) {
  values[L""] = backend::RegistryString(defaultText);
  return *this;
}

// True only when a default value exists, is REG_SZ and has exactly this text.
bool operator==(const RegistryKey& key, const std::wstring& defaultText) {
  auto value = key.values.find(L"");
  return value != key.values.end() && value->second.type == backend::kRegSz &&
         backend::RegistryText(value->second) == defaultText;
}

// Goes through Store, so on 32-bit Windows both views return the same map.
RegistryStore& RegistryKeys(backend::RegistryRoot root, backend::RegistryView view) { return Store(root, view); }
void SetWindows64Bit(bool windows64) { Registry().windows64 = windows64; }

// Each call replaces the last; kNone turns failures off. The view limits where the failure
// applies.
void FailRegistry(RegistryFailure failure, int error, std::optional<backend::RegistryView> view) {
  Registry().failure = failure;
  Registry().error = error;
  Registry().failureView = view;
}

}  // namespace headless

}  // namespace kv
